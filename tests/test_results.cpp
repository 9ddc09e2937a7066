// Results to take away: the result and the histogram copied as text, the bin's
// exact count under the pointer, a typed range and Ctrl+Z.

#include "Support.h"

#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolTip>

namespace {

// One scan for copyResult. The corners of rect go to Xf, Yf and Xn, Yn as they stand, so right may
// be smaller than left, and both may lie outside the 60 by 50 picture; a null rect leaves those
// four fields untouched.
struct Case {
    QRect rect; // as dragged; null: none
    // Indexes opt1 and the channel names alike: 0 average, 1 red, 2 green, 3 blue.
    int channel;
    // Lower and upper density of the range, both counted as inside it.
    int kara, made;
};

// n / d to the given number of decimals, halves to the even neighbour, in whole numbers.
QString decimals(qint64 n, qint64 d, int places) {
    // Expects n >= 0, d > 0 and n * scale within 64 bits. The remainder is doubled and held
    // against d, so a tie is seen exactly: 1/8 to two places gives q = 12 with r2 = 8 = d, and the
    // even 12 stays (0.12); 3/8 gives 37 with the same tie and goes up to 0.38.
    qint64 scale = 1;
    for (int i = 0; i < places; ++i) scale *= 10;
    qint64 q = n * scale / d;
    const qint64 r2 = 2 * (n * scale % d);
    if (r2 > d || (r2 == d && q % 2 == 1)) ++q;
    // The fraction is padded with zeros to its full width; q = 105 at two places must read 1.05,
    // not 1.5.
    return QStringLiteral("%1.%2").arg(q / scale).arg(q % scale, places, 10, QLatin1Char('0'));
}

// Drops just the one empty piece that a closing line break leaves behind. Blank lines further up
// stay in place, which copyHistogram needs because it finds its lines by index.
QStringList rows(const QString& text) {
    QStringList out = text.split(QLatin1Char('\n'));
    if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
    return out;
}

void pressKeys(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods) {
    QTest::keyClick(w, key, mods);
}

} // namespace
// Lets a Case travel through the data table as a QVariant. The macro specialises a Qt template and
// so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Case)

class TestResults : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

  private slots:
    // Each scan, then Ctrl+C: one header and one row, a column per field, read back.
    void copyResult_data() {
        QTest::addColumn<Case>("c");
        QTest::newRow("whole picture, average") << Case{QRect(), 0, 0, 255};
        // Dragged from the lower right to the upper left. The copy must give the corners in order,
        // 5,3,30,20, which makes 25 * 17 = 425 pixels.
        QTest::newRow("rectangle, red") << Case{QRect(QPoint(30, 20), QPoint(5, 3)), 1, 60, 200};
        QTest::newRow("past the edges, green")
            << Case{QRect(QPoint(-4, -6), QPoint(70, 55)), 2, 100, 255};
        QTest::newRow("blue, nothing in range") << Case{QRect(), 3, 1, 1};
        QTest::newRow("all in range") << Case{QRect(QPoint(1, 1), QPoint(9, 9)), 3, 0, 255};
        // Both x corners clamp to 60, the picture's width, so the field reads 60,5,60,20. No pixel
        // is measured, and the ratio and the percentage must then be empty.
        QTest::newRow("wholly outside") << Case{QRect(QPoint(70, 5), QPoint(90, 20)), 3, 0, 255};
    }
    // Scans with the row's settings, copies, and compares the copied row with a count made here
    // pixel by pixel. The expected fields come from the Case and the picture, not from the window,
    // so an error in the window cannot cancel itself out.
    void copyResult() {
        QFETCH(Case, c);
        auto w = openWindow();
        const QImage pic = patterned(60, 50, 3);
        w->picMain->setPicture(pic);
        w->opt1[size_t(c.channel)]->setChecked(true);
        w->hscl1[1]->assignValue(c.made);
        w->hscl1[0]->assignValue(c.kara);
        if (!c.rect.isNull())
            w->Xf = Integer(c.rect.left()), w->Yf = Integer(c.rect.top()),
            w->Xn = Integer(c.rect.right()), w->Yn = Integer(c.rect.bottom());
        w->cmdScan_Click();
        // Settings changed after the scan do not reach the copy.
        w->opt1[(size_t(c.channel) + 1) % 4]->setChecked(true);
        w->hscl1[0]->assignValue(7);
        // Empties the clipboard first, so that a shortcut that does nothing fails on the number of
        // lines instead of passing on older text.
        QGuiApplication::clipboard()->clear();
        pressKeys(w.get(), Qt::Key_C, Qt::ControlModifier);
        const QStringList lines = rows(QGuiApplication::clipboard()->text());
        QCOMPARE(lines.size(), 2);
        const QStringList head = lines[0].split(QLatin1Char('\t'));
        const QStringList row = lines[1].split(QLatin1Char('\t'));
        QCOMPARE(head.size(), 11);
        QCOMPARE(row.size(), 11);
        QCOMPARE(head[0], QStringLiteral("画像"));

        // Without a rectangle the whole picture counts and the field holds a word instead of four
        // numbers. A rectangle covering everything still gives numbers: the row past the edges
        // expects 0,0,60,50.
        QRect area = pic.rect();
        QString rect = QStringLiteral("全体");
        if (!c.rect.isNull()) {
            // A drag may run in either direction, so the corners are put in order before they are
            // clipped.
            const int x0 = std::min(c.rect.left(), c.rect.right()),
                      x1 = std::max(c.rect.left(), c.rect.right());
            const int y0 = std::min(c.rect.top(), c.rect.bottom()),
                      y1 = std::max(c.rect.top(), c.rect.bottom());
            // What was measured: the rectangle clipped to the picture.
            const int cx0 = std::clamp(x0, 0, pic.width()), cx1 = std::clamp(x1, cx0, pic.width());
            const int cy0 = std::clamp(y0, 0, pic.height()),
                      cy1 = std::clamp(y1, cy0, pic.height());
            // The right and bottom corners are exclusive: x from 5 to 30 measures columns 5 to 29.
            // Since cx1 is clamped from cx0 upwards, and cy1 likewise, neither width nor height
            // can turn negative.
            area = QRect(cx0, cy0, cx1 - cx0, cy1 - cy0);
            rect = QStringLiteral("%1,%2,%3,%4").arg(cx0).arg(cy0).arg(cx1).arg(cy1);
        }
        qint64 in = 0, total = 0;
        // Bounded by top + height because QRect::bottom() is one less than that.
        for (int y = area.top(); y < area.top() + area.height(); ++y)
            for (int x = area.left(); x < area.left() + area.width(); ++x) {
                const int d = testDensity(pic.pixel(x, y), c.channel);
                ++total;
                in += d >= c.kara && d <= c.made;
            }
        const char* channels[] = {"平均", "赤", "緑", "青"};
        // In the order of the copied columns. The percentage is rounded from the counts
        // themselves, not from the ratio already rounded: 1 of 3 gives 0.333333 and 33.33. A total
        // of 0 leaves both empty and keeps decimals from dividing by zero.
        const QStringList want = {QStringLiteral("地図"),
                                  QStringLiteral("60"),
                                  QStringLiteral("50"),
                                  QString::fromUtf8(channels[c.channel]),
                                  QString::number(c.kara),
                                  QString::number(c.made),
                                  rect,
                                  QString::number(in),
                                  QString::number(total),
                                  total ? decimals(in, total, 6) : QString(),
                                  total ? decimals(in * 100, total, 2) : QString()};
        QCOMPARE(row, want);
    }

    void copyResultEdges() {
        auto w = openWindow();
        // A marker text: Ctrl+C before a scan must leave the clipboard as it was, not clear it.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        pressKeys(w.get(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before")); // no scan yet
        // The source follows the picture: a file by its name, the swap's pork.
        const QString path = writeFile(dir.filePath(QStringLiteral("湖\tの地図.bmp")),
                                       encoded(solid(8, 6, qRgb(1, 2, 3)), "BMP"));
        // Answers the file dialog from the test, so cmdHiraku_Click gets the path without a user.
        // The lambda refers to path, which must outlive the click.
        w->CommonDialog1.scriptedAnswer = [&](const CommonDialog&) { return QStringList{path}; };
        w->cmdHiraku_Click();
        w->cmdScan_Click();
        pressKeys(w.get(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(rows(QGuiApplication::clipboard()->text())[1].split(QLatin1Char('\t')).mid(0, 3),
                 QStringList(
                     {QStringLiteral("湖 の地図.bmp"), QStringLiteral("8"), QStringLiteral("6")}));
        w->cmdRet_Click();
        w->cmdScan_Click();
        pressKeys(w.get(), Qt::Key_C, Qt::ControlModifier);
        // The line break in front ties the name to the start of a row, and the tabs tie 340 and
        // 250 to the width and height columns.
        QVERIFY(
            QGuiApplication::clipboard()->text().contains(QStringLiteral("\n豚肉\t340\t250\t")));
        w->cmdRet_Click(); // back to the file's picture
        w->cmdScan_Click();
        pressKeys(w.get(), Qt::Key_C, Qt::ControlModifier);
        QVERIFY(QGuiApplication::clipboard()->text().contains(
            QStringLiteral("\n湖 の地図.bmp\t8\t6\t")));
    }

    // Ctrl+Shift+C: the exact counts, 256 densities and then the 52 bins.
    void copyHistogram() {
        // Counts the green values of the clipped rectangle here and checks the copied text line by
        // line. The rectangle keeps 50 by 50 of its 80 by 80 pixels, 2500 in all.
        auto w = openWindow();
        QImage pic = patterned(300, 200, 8);
        w->picMain->setPicture(pic);
        w->opt1[2]->setChecked(true);
        w->Xf = 250, w->Yf = 150, w->Xn = 330, w->Yn = 230; // past two edges
        w->cmdScan_Click();
        pressKeys(w.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        const QStringList lines = rows(QGuiApplication::clipboard()->text());
        // A header, 256 densities, a blank line, a second header, 52 bins: 311 lines. Density d is
        // thus at index 1 + d, the blank line at 257 and bin i at 259 + i; a change of layout
        // moves these indexes too.
        QCOMPARE(lines.size(), 1 + 256 + 1 + 1 + 52);
        std::array<qint64, 256> want{};
        for (int y = 150; y < 230; ++y)
            for (int x = 250; x < 330; ++x)
                if (pic.rect().contains(x, y)) ++want[size_t(qGreen(pic.pixel(x, y)))];
        qint64 sum = 0;
        for (int d = 0; d < 256; ++d) {
            QCOMPARE(lines[1 + d], QStringLiteral("%1\t%2").arg(d).arg(want[size_t(d)]));
            sum += lines[1 + d].split(QLatin1Char('\t'))[1].toLongLong();
        }
        // Ties the copied column to the total the window itself keeps from the scan.
        QCOMPARE(double(sum), w->ten);
        QCOMPARE(lines[1 + 256], QString());
        for (int i = 0; i < 52; ++i) {
            qint64 n = 0;
            // Bins are five densities wide, but 256 is not a multiple of five: bin 50 covers 250
            // to 254, and bin 51 would run to 259, so it is cut to 255 alone.
            for (int d = 5 * i; d <= std::min(255, 5 * i + 4); ++d) n += want[size_t(d)];
            const QString span = i == 51 ? QStringLiteral("255")
                                         : QStringLiteral("%1～%2").arg(5 * i).arg(5 * i + 4);
            QCOMPARE(lines[259 + i], span + QStringLiteral("\t") + QString::number(n));
        }
    }

    // The tool tip names the bin of the density the ruler strip reads at the same
    // place (x - 22 to the nearest, halves to even, 0 left of 22 and 255 right of
    // 277), with its exact count.
    void graphTip_data() {
        QTest::addColumn<float>("x");
        QTest::addColumn<QString>("want");
        // 22.5 - 22 is a half and goes to the even neighbour 0. The next two rows lie on either
        // side of a bin edge: 4.4 reads 4 and stays in the first bin, 4.6 reads 5 and enters the
        // second.
        QTest::newRow("22.5 reads 0") << 22.5f << QStringLiteral("0～4: 0");
        QTest::newRow("26.4 reads 4") << 26.4f << QStringLiteral("0～4: 0");
        QTest::newRow("26.6 reads 5") << 26.6f << QStringLiteral("5～9: 0");
        QTest::newRow("271.6 reads 250") << 271.6f << QStringLiteral("250～254: 4,020");
        QTest::newRow("276.6 reads 255") << 276.6f << QStringLiteral("255: 12,345");
        QTest::newRow("left of the axis reads 0") << 10.0f << QStringLiteral("0～4: 0");
        QTest::newRow("right of the axis reads 255") << 290.0f << QStringLiteral("255: 12,345");
    }
    void graphTip() {
        QFETCH(float, x);
        QFETCH(QString, want);
        auto w = openWindow();
        QImage pic(12345 + 4020, 1, QImage::Format_RGB32);
        // The first 12345 pixels are white. The other 4020 have red 250 to 254 over green and blue
        // of 250, so their averages run from 250 to about 251.3 and all fall into the bin 250 to
        // 254. Both counts exceed 999, so the tip must show the thousands separator.
        for (int i = 0; i < pic.width(); ++i)
            pic.setPixel(i, 0, i < 12345 ? qRgb(255, 255, 255) : qRgb(250 + i % 5, 250, 250));
        w->picMain->setPicture(pic);
        QCOMPARE(w->graphTipAt(x), QString()); // no tip before a scan
        w->cmdScan_Click();
        QCOMPARE(w->graphTipAt(x), want);
    }

    // Through Qt's delivery at the device pixels of screen scales 1, 1.5 and 2:
    // the tip's bin holds the density the ruler strip shows for the pointer, and
    // the tip stays above the pointer, off the ruler strip.
    void graphTipAgreesWithTheRuler_data() {
        QTest::addColumn<double>("screen");
        QTest::newRow("1") << 1.0;
        QTest::newRow("1.5") << 1.5;
        QTest::newRow("2") << 2.0;
    }
    void graphTipAgreesWithTheRuler() {
        QFETCH(double, screen);
        auto w = openWindow();
        w->picMain->setPicture(solid(10, 10, qRgb(255, 255, 255)));
        w->cmdScan_Click();
        RealMouse m{w->picGraph};
        // The width inside the two borders, which stands for the 300 units of the graph's own
        // scale.
        const double inner = w->picGraph->width() - 2 * PictureBox::kBorder;
        int checked = 0;
        // Steps through device pixels, not widget units: at a screen scale of 1.5, d = 37 is the
        // position 24.67. The 2 units at either edge are left out.
        for (int d = int(2 * screen); d < int((w->picGraph->width() - 2) * screen); ++d) {
            const QPointF at(d / screen, 40.0 + std::fmod(d, 3.0) / screen);
            m.move(at);
            const double X = (at.x() - PictureBox::kBorder) * 300 / inner;
            const int read = X < 22 ? 0 : X > 277 ? 255 : int(std::nearbyint(X - 22));
            // The help event carries whole pixels, while the move before it delivered the
            // fraction. The expected bin comes from the fractional point, so a tip worked out from
            // the rounded one could land in the neighbouring bin near an edge.
            const QPoint rounded = at.toPoint();
            QHelpEvent help(QEvent::ToolTip, rounded, w->picGraph->mapToGlobal(rounded));
            QApplication::sendEvent(w->picGraph, &help);
            const int bin = read / 5;
            const QString span = bin == 51 ? QStringLiteral("255")
                                           : QStringLiteral("%1～%2").arg(5 * bin).arg(5 * bin + 4);
            // All 100 pixels of the picture are white, so the last bin holds 100 and the others 0.
            QCOMPARE(QToolTip::text(),
                     span + QStringLiteral(": ") + QString::number(bin == 51 ? 100 : 0));
            ++checked;
        }
        // Guards against a loop that hardly ran, as it would on a collapsed widget.
        QVERIFY(checked >= 75);
        // Qt's tool tip window has no public class, so it is looked up among the top-level widgets
        // by its class name.
        QWidget* tip = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel") && top->isVisible()) tip = top;
        QVERIFY(tip);
        QVERIFY(tip->geometry().bottom() < w->picGraph->mapToGlobal(QPoint(0, 40)).y());
        QVERIFY(tip->geometry().bottom() < w->picSen->mapToGlobal(QPoint(0, 0)).y());
    }

    // A double-click on the ruler strip types the range; the range rule holds.
    void typedRange_data() {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("lower");
        QTest::addColumn<int>("upper");
        QTest::addColumn<int>("kara");
        QTest::addColumn<int>("made");
        QTest::newRow("OK") << true << 240 << 250 << 240 << 250;
        QTest::newRow("cancel") << false << 240 << 250 << 0 << 255;
        // The lower bound wins: an upper bound of 100 under a lower one of 200 is raised to 200.
        QTest::newRow("upper below lower") << true << 200 << 100 << 200 << 200;
    }
    void typedRange() {
        QFETCH(bool, ok);
        QFETCH(int, lower);
        QFETCH(int, upper);
        QFETCH(int, kara);
        QFETCH(int, made);
        auto w = openWindow();
        QStringList labels;
        // The modal dialog keeps the double-click call from returning, so the timer fills in the
        // dialog from inside its event loop. It has to be running before the click.
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d) return;
            auto* lo = d->findChild<QSpinBox*>(QStringLiteral("下限"));
            auto* hi = d->findChild<QSpinBox*>(QStringLiteral("上限"));
            // Without the two spin boxes the dialog is closed again, so the test fails on the
            // empty labels below instead of hanging.
            if (!lo || !hi) return d->reject();
            labels << QString::number(lo->value()) << QString::number(hi->value());
            lo->setValue(lower);
            hi->setValue(upper);
            if (ok)
                d->accept();
            else
                d->reject();
        });
        poll.start(20);
        RealMouse m{w->picSen};
        m.doubleClick(RealMouse::onBox(30, 5));
        poll.stop();
        // The dialog must open with the current range, and just once: a second one would add two
        // more labels.
        QCOMPARE(labels, QStringList({QStringLiteral("0"), QStringLiteral("255")}));
        QCOMPARE(QList<int>({w->kara, w->made}), QList<int>({kara, made}));
        QCOMPARE(QList<int>({w->hscl1[0]->Value(), w->hscl1[1]->Value()}),
                 QList<int>({kara, made}));
    }

    // Ctrl+Z takes the stroke back exactly as a Shift+click does.
    void ctrlZ() {
        // Builds a window with one stroke drawn and a rectangle set. Called twice, it gives two
        // equal starting points, one to undo by key and one by mouse.
        auto stroked = [] {
            auto w = openWindow();
            w->picMain->setPicture(patterned(60, 50, 4));
            w->picSub1->setPicture(w->picMain->Picture());
            w->hscl2->assignValue(4);
            RealMouse m{w->picMain};
            RealMouse::stamp += 10000;
            m.press(RealMouse::onBox(5, 5));
            m.move(RealMouse::onBox(20, 30));
            m.release(RealMouse::onBox(20, 30));
            w->Xf = 3, w->Yf = 4, w->Xn = 10, w->Yn = 12;
            return w;
        };
        auto a = stroked(), b = stroked();
        // Makes sure the stroke left a mark; otherwise the comparisons below would hold with
        // nothing to take back.
        QVERIFY(a->picMain->Image() != a->picMain->Picture());
        a->activateWindow(); // shortcuts belong to the active window
        QVERIFY(QTest::qWaitForWindowActive(a.get()));
        pressKeys(a.get(), Qt::Key_Z, Qt::ControlModifier);
        RealMouse m{b->picMain};
        RealMouse::stamp += 10000;
        m.press(RealMouse::onBox(33, 21), Qt::ShiftModifier);
        m.release(RealMouse::onBox(33, 21), Qt::ShiftModifier);
        QCOMPARE(a->picMain->Image(), b->picMain->Image());
        // picSub1 got the picture before the stroke, so this shows that the stroke is really gone
        // and not merely that both ways agree.
        QCOMPARE(a->picMain->Image(), a->picSub1->Image());
        QCOMPARE(QList<int>({a->Xf, a->Yf, a->Xn, a->Yn}), QList<int>({0, 0, 0, 0}));
        QCOMPARE(QList<int>({b->Xf, b->Yf, b->Xn, b->Yn}), QList<int>({0, 0, 0, 0}));
        QCOMPARE(a->haniSwth, kOff);
    }
};

QTEST_MAIN(TestResults)
#include "test_results.moc"
