// Areas in real units in the window: the 「縮尺」 dialog (Ctrl+K) with a known
// area, a line of known length drawn on the picture, or a reference in every
// picture; the areas under the panel, Ctrl+C's columns, the reference's frame
// over the picture and never in it, and the same numbers as pixanta-measure.

#include "Support.h"
#include "ViewRendering.h"
#include "measure/ScaleDialog.h"

#include <QClipboard>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {

constexpr QRgb kLeaf = 0xFF28A028u; // (40, 160, 40): red 40, in the red range 0 to 100
constexpr QRgb kRef = 0xFFE61414u;  // (230, 20, 20): the reference, red 230
constexpr QRgb kMagenta = 0xFFFF00FFu;

// White, a leaf of leaf x leaf pixels at (20, 20) and a reference of ref x ref
// pixels at (refX, 40).
QImage sheet(int w, int h, int leaf, int ref, int refX) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(qRgb(255, 255, 255));
    for (int y = 20; y < 20 + leaf; ++y)
        for (int x = 20; x < 20 + leaf; ++x) img.setPixel(x, y, kLeaf);
    for (int y = 40; y < 40 + ref; ++y)
        for (int x = refX; x < refX + ref; ++x) img.setPixel(x, y, kRef);
    return img;
}

QStringList copiedRow(frm1* w, QStringList* header) {
    QTest::keyClick(w->windowHandle(), Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
    *header = lines.value(0).split(QLatin1Char('\t'));
    return lines.value(1).split(QLatin1Char('\t'));
}

QString column(const QStringList& header, const QStringList& row, const QString& name) {
    const qsizetype i = header.indexOf(name);
    return i < 0 ? QStringLiteral("<none>") : row.value(i);
}

QStringList areaLines(frm1* w) {
    QStringList lines;
    for (Label* l : w->lblArea)
        if (l && l->isVisible() && !l->text().isEmpty()) lines << l->text();
    return lines;
}

void choose(QComboBox* box, const QString& name) {
    const int i = box->findData(name);
    QVERIFY2(i >= 0, qPrintable(name));
    box->setCurrentIndex(i);
}

// The frame one box pixel outside a box, one display pixel wide through the
// centres of the pixels it passes, on a view enlarged k times from the origin.
QImage framed(QImage view, QRect box, int k, QPoint origin) {
    const QRect f = box.adjusted(-1, -1, 1, 1);
    auto d = [k](int v) { return (2 * v + 1) * k / 2; };
    const QRect at(QPoint(d(f.left()), d(f.top())) - origin,
                   QPoint(d(f.right()), d(f.bottom())) - origin);
    for (int x = at.left(); x <= at.right(); ++x)
        for (int y : {at.top(), at.bottom()})
            if (view.rect().contains(x, y)) view.setPixel(x, y, kMagenta);
    for (int y = at.top(); y <= at.bottom(); ++y)
        for (int x : {at.left(), at.right()})
            if (view.rect().contains(x, y)) view.setPixel(x, y, kMagenta);
    return view;
}

} // namespace

class TestAreas : public QObject {
    Q_OBJECT
    std::unique_ptr<frm1> w;
    QTemporaryDir dir;

    QString openPicture(const QImage& img, const QString& name) {
        return openInWindow(*w, dir.filePath(name), img);
    }
    // The red channel from 0 to 100: the leaf, not the reference nor the paper.
    void leafRange() {
        RealMouse{w->opt1[1]}.press(QPointF(4, 4));
        RealMouse{w->opt1[1]}.release(QPointF(4, 4));
        w->hscl1[1]->assignValue(100);
        w->hscl1[0]->assignValue(0);
    }
    void setScale(const std::function<void(ScaleDialog&)>& answer) {
        w->scaleDialogAnswer = [answer](ScaleDialog& d) {
            answer(d);
            if (d.outcome() == ScaleDialog::Outcome::Cancelled && d.result() != QDialog::Accepted)
                d.ok->click();
        };
        QTest::keyClick(w->windowHandle(), Qt::Key_K, Qt::ControlModifier);
    }
    static void byReference(ScaleDialog& d, const QString& rule, const QString& area,
                            const QString& unit) {
        d.byReference->setChecked(true);
        d.referenceRule->setText(rule);
        d.referenceArea->setText(area);
        choose(d.referenceUnit, unit);
    }

  private slots:
    void init() {
        w = openWindow();
        QApplication::setActiveWindow(w.get());
    }
    void cleanup() { w.reset(); }

    // A known area of the whole picture or of the rectangle: the areas are the
    // counts times the test's own area a pixel, shown to four digits and copied whole.
    void knownArea_data() {
        QTest::addColumn<bool>("overRect");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("squareMetres"); // the unit, written in the test
        QTest::addColumn<QStringList>("shown");
        // 200 x 120 = 24000 pixels are 2 m2; the leaf's 3600 are 0.3 m2.
        QTest::newRow("picture") << false << "2"
                                 << "m2" << 1.0
                                 << QStringList{"面積 0.3000 m²", "総面積 2.000 m²",
                                                "縮尺 109.5 px/m"};
        // The rectangle's 100 x 60 = 6000 pixels are 1.5 acres; its 2400 leaf pixels 0.6.
        QTest::newRow("rectangle")
            << true << "1.5"
            << "acre" << 4046.8564224
            << QStringList{"面積 0.6000 acre", "総面積 1.500 acre", "縮尺 0.3030 px/ft"};
    }
    void knownArea() {
        QFETCH(bool, overRect);
        QFETCH(QString, area);
        QFETCH(QString, unit);
        QFETCH(double, squareMetres);
        QFETCH(QStringList, shown);
        openPicture(sheet(200, 120, 60, 20, 150), QStringLiteral("sheet.png"));
        leafRange();
        const double pixels = overRect ? 6000 : 24000, leaf = overRect ? 2400 : 3600;
        if (overRect) {
            Gesture g{w->picMain};
            g.press(0, 0, Qt::ShiftModifier);
            g.move(100, 60, Qt::ShiftModifier);
            g.release(100, 60, Qt::ShiftModifier);
        }
        setScale([&](ScaleDialog& d) {
            d.byArea->setChecked(true);
            d.areaOver->setCurrentIndex(overRect ? 1 : 0);
            d.areaValue->setText(area);
            choose(d.areaUnit, unit);
        });
        QVERIFY(w->scaleSet);
        QCOMPARE(areaLines(w.get()).first(), QStringLiteral("スキャンすると"));
        w->cmdScan_Click();
        QCOMPARE(w->kazu, leaf);
        QCOMPARE(w->ten, pixels);
        QCOMPARE(areaLines(w.get()), shown);
        QStringList header;
        const QStringList row = copiedRow(w.get(), &header);
        const double perPixel = area.toDouble() / pixels; // in the unit, the test's own
        QVERIFY(std::abs(column(header, row, "面積").toDouble() - leaf * perPixel) <=
                1e-12 * leaf * perPixel);
        QVERIFY(std::abs(column(header, row, "総面積").toDouble() - area.toDouble()) <=
                1e-12 * area.toDouble());
        QCOMPARE(column(header, row, "面積の単位"), shown[1].section(QLatin1Char(' '), 2));
        // The scale, in the area's length unit: pixels a length unit.
        const QString scale = column(header, row, "縮尺");
        const double ppu = scale.section(QLatin1Char(' '), 0, 0).toDouble();
        const double unitMetres = std::sqrt(unit == "acre" ? 0.3048 * 0.3048 : squareMetres);
        const double pxPerMetre = std::sqrt(pixels / (area.toDouble() * squareMetres));
        QVERIFY(std::abs(ppu - pxPerMetre * unitMetres) <= 1e-9 * ppu);
        QCOMPARE(w->picMain->Image(), sheet(200, 120, 60, 20, 150)); // nothing drawn into it
    }

    // The line of known length: entered from the dialog, drawn with a drag on the
    // work area (shown, never painted, whatever the pen), measured from pixel
    // centre to pixel centre, and the dialog back with its length.
    void lineOfKnownLength() {
        const QImage pic = sheet(200, 120, 60, 20, 150);
        openPicture(pic, QStringLiteral("sheet.png"));
        leafRange();
        w->hscl2->assignValue(5); // the pen is on: the line must not paint
        int answers = 0;
        QString pixelsOffered;
        w->scaleDialogAnswer = [&](ScaleDialog& d) {
            if (++answers == 1) {
                d.byLength->setChecked(true);
                d.drawLine->click();
            } else {
                pixelsOffered = d.linePixels->text();
                QVERIFY(d.byLength->isChecked());
                d.lengthValue->setText(QStringLiteral("5"));
                choose(d.lengthUnit, QStringLiteral("cm"));
                d.ok->click();
            }
        };
        QTest::keyClick(w->windowHandle(), Qt::Key_K, Qt::ControlModifier);
        QVERIFY(w->measuringLine);
        RealMouse m{w->picMain};
        m.press(RealMouse::onBox(10, 10));
        m.move(RealMouse::onBox(60, 10));
        // On the screen: the line in magenta over the picture, from 10 to 60 on row 10.
        QImage want = pic.copy(0, 0, 100, 30);
        for (int x = 10; x <= 60; ++x) want.setPixel(x, 10, kMagenta);
        const QImage shown =
            onScreen(w->picMain).copy(PictureBox::kBorder, PictureBox::kBorder, 100, 30);
        QVERIFY2(firstDifference(shown.convertToFormat(QImage::Format_RGB32), want).isEmpty(),
                 qPrintable(firstDifference(shown, want)));
        m.move(RealMouse::onBox(70, 70));
        m.release(RealMouse::onBox(70, 90)); // 60 across, 80 down: 100 pixels
        QTRY_COMPARE(answers, 2);
        QCOMPARE(pixelsOffered, QStringLiteral("100"));
        QVERIFY(!w->measuringLine);
        QVERIFY(w->picMain->guides().empty());
        QCOMPARE(w->picMain->Image(), pic); // the pen painted nothing, the line is gone
        QVERIFY(!w->picMain->hasOutline());
        w->cmdScan_Click();
        // 20 pixels a centimetre: the leaf's 3600 are 9 cm2, the picture's 24000 60 cm2.
        QCOMPARE(areaLines(w.get()),
                 QStringList({"面積 9.000 cm²", "総面積 60.00 cm²", "縮尺 20.00 px/cm"}));

        // Esc leaves the line's mode: the next drag paints again.
        w->scaleDialogAnswer = [](ScaleDialog& d) {
            d.byLength->setChecked(true);
            d.drawLine->click();
        };
        QTest::keyClick(w->windowHandle(), Qt::Key_K, Qt::ControlModifier);
        QVERIFY(w->measuringLine);
        QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
        QVERIFY(!w->measuringLine);
        m.press(RealMouse::onBox(30, 30)); // white on the leaf
        m.move(RealMouse::onBox(50, 30));
        m.release(RealMouse::onBox(50, 30));
        QVERIFY(w->picMain->Image() != pic);
    }

    // A reference in every picture: each picture's own scale from its own reference,
    // framed over the picture (one pixel outside it) and never counted; the numbers
    // are pixanta-measure's for the same file.
    void referenceInEveryPicture() {
        const QImage near = sheet(200, 120, 60, 20, 150); // 20 px a side: 10 px/cm
        const QImage far = sheet(300, 220, 120, 40, 200); // 40 px a side: 20 px/cm
        const QString nearPath = openPicture(near, QStringLiteral("near.png"));
        leafRange();
        w->chk1->setChecked(true);
        setScale([](ScaleDialog& d) {
            byReference(d, QStringLiteral("R > 200 and G < 60"), QStringLiteral("4"),
                        QStringLiteral("cm2"));
            QCOMPARE(d.readBack->text(),
                     QStringLiteral("この画像の基準物：400 画素、縮尺 10.00 px/cm"));
        });
        QCOMPARE(w->picMain->guides().size(), size_t(4)); // framed at once
        for (int k : {1, 3}) {
            w->view->zoomAt({k, 1}, QPointF(0, 0));
            w->cmdScan_Click();
            QCOMPARE(w->kazu, 3600.0);
            QCOMPARE(areaLines(w.get()),
                     QStringList({"面積 36.00 cm²", "総面積 240.0 cm²", "縮尺 10.00 px/cm"}));
            // The screen: the picture, the marks yellow over the leaf, the frame magenta.
            QImage look = near;
            for (int y = 20; y < 80; ++y)
                for (int x = 20; x < 80; ++x) look.setPixel(x, y, 0xFFFFFF00u);
            const QSize shownSize = w->picMain->shownInner();
            const QPoint origin = w->picMain->viewOrigin();
            const QImage want = framed(expectedView(look, {k, 1}, origin, shownSize),
                                       QRect(150, 40, 20, 20), k, origin);
            const QImage got =
                onScreen(w->picMain)
                    .copy(QRect(QPoint(PictureBox::kBorder, PictureBox::kBorder), shownSize))
                    .convertToFormat(QImage::Format_RGB32);
            QVERIFY2(firstDifference(got, want).isEmpty(), qPrintable(firstDifference(got, want)));
            QCOMPARE(w->picMain->Image(), near);
        }
        w->view->actualSize();
        QStringList header;
        QStringList row = copiedRow(w.get(), &header);
        const QJsonObject cli =
            measured({QStringLiteral("--channel"), QStringLiteral("red"), QStringLiteral("--range"),
                      QStringLiteral("0-100"), QStringLiteral("--reference"),
                      QStringLiteral("R > 200 and G < 60"), QStringLiteral("--reference-area"),
                      QStringLiteral("4cm2"), nearPath});
        QCOMPARE(column(header, row, "面積"), cli[QStringLiteral("area")].toVariant().toString());
        QCOMPARE(column(header, row, "総面積"),
                 cli[QStringLiteral("total_area")].toVariant().toString());
        QCOMPARE(column(header, row, "縮尺"), cli[QStringLiteral("scale")].toString());
        QCOMPARE(column(header, row, "面積").toDouble(), 36.0);

        // A picture taken from nearer: its own reference, its own scale, the same leaf.
        openPicture(far, QStringLiteral("far.png"));
        QVERIFY(w->picMain->guides().empty()); // the old picture's frame is gone
        QCOMPARE(areaLines(w.get()).value(0), QStringLiteral("スキャンすると")); // and its areas
        w->cmdScan_Click();
        QCOMPARE(w->kazu, 14400.0);
        QCOMPARE(areaLines(w.get()),
                 QStringList({"面積 36.00 cm²", "総面積 165.0 cm²", "縮尺 20.00 px/cm"}));

        // No reference, or one on the edge: said, never measured; the counts stay,
        // the reason is the row's エラー (the good rows' is empty).
        QCOMPARE(column(header, row, "エラー"), QString());
        openPicture(sheet(200, 120, 60, 0, 150), QStringLiteral("none.png"));
        w->cmdScan_Click();
        QCOMPARE(areaLines(w.get()), QStringList({"基準物が見つかりません", "面積は出せません"}));
        row = copiedRow(w.get(), &header);
        QCOMPARE(column(header, row, "指定色"), QStringLiteral("3600"));
        QCOMPARE(column(header, row, "総数"), QString::number(200 * 120));
        QCOMPARE(column(header, row, "面積"), QString());
        QCOMPARE(column(header, row, "総面積"), QString());
        QCOMPARE(column(header, row, "縮尺"), QString());
        QCOMPARE(column(header, row, "エラー"), QStringLiteral("基準物が見つかりません"));
        QCOMPARE(header.last(), QStringLiteral("エラー"));
        QVERIFY(w->picMain->guides().empty());
        openPicture(sheet(200, 120, 60, 20, 180), QStringLiteral("edge.png"));
        w->cmdScan_Click();
        QCOMPARE(areaLines(w.get()), QStringList({"基準物が端に接しています", "面積は出せません"}));
        QCOMPARE(w->picMain->guides().size(), size_t(4)); // the one it found, to be seen
        row = copiedRow(w.get(), &header);
        QCOMPARE(column(header, row, "指定色"), QStringLiteral("3600"));
        QCOMPARE(column(header, row, "面積"), QString());
        QCOMPARE(column(header, row, "縮尺"), QString());
        QCOMPARE(column(header, row, "エラー"), QStringLiteral("基準物が端に接しています"));
    }

    // Without a scale nothing shows and nothing changes; clearing it takes all away.
    void nothingWithoutAScale() {
        openPicture(sheet(200, 120, 60, 20, 150), QStringLiteral("sheet.png"));
        leafRange();
        w->cmdScan_Click();
        QStringList header;
        copiedRow(w.get(), &header);
        QCOMPARE(header.size(), 11);
        QVERIFY(!header.contains(QStringLiteral("面積")));
        for (Label* l : w->lblArea) QVERIFY(!l); // the window has no more controls than before
        setScale([](ScaleDialog& d) {
            QVERIFY(!d.clear->isEnabled());
            byReference(d, QStringLiteral("R > 200 and G < 60"), QStringLiteral("4"),
                        QStringLiteral("cm2"));
        });
        w->cmdScan_Click();
        copiedRow(w.get(), &header);
        QVERIFY(header.contains(QStringLiteral("面積")));
        setScale([](ScaleDialog& d) { d.clear->click(); });
        QVERIFY(!w->scaleSet);
        QVERIFY(w->picMain->guides().empty());
        for (Label* l : w->lblArea) QVERIFY(l && !l->isVisible());
        copiedRow(w.get(), &header);
        QCOMPARE(header.size(), 11); // the last scan's areas went with the scale
        // A cancelled dialog changes nothing; a fault keeps OK off.
        setScale([](ScaleDialog& d) {
            d.byArea->setChecked(true);
            d.areaValue->setText(QStringLiteral("-3"));
            QVERIFY(!d.ok->isEnabled());
            QCOMPARE(d.readBack->text(), QStringLiteral("面積を正の数で書いてください"));
            d.reject();
        });
        QVERIFY(!w->scaleSet);
    }

    // 「大」 and 「小」 resample the picture: a set scale follows, so that the
    // picture's real area stays what it was.
    void resampledPictureKeepsItsArea() {
        openPicture(sheet(200, 120, 60, 20, 150), QStringLiteral("sheet.png"));
        leafRange();
        setScale([](ScaleDialog& d) {
            d.byArea->setChecked(true);
            d.areaValue->setText(QStringLiteral("2"));
            choose(d.areaUnit, QStringLiteral("m2"));
        });
        w->cmdDai_Click();
        QCOMPARE(w->picMain->Image().size(), QSize(220, 132));
        w->cmdScan_Click();
        QStringList header;
        QStringList row = copiedRow(w.get(), &header);
        QVERIFY(std::abs(column(header, row, "総面積").toDouble() - 2.0) < 1e-12);
        w->cmdSyo_MouseDown(1, 1, 0, 0); // Shift: 50 %
        w->cmdScan_Click();
        row = copiedRow(w.get(), &header);
        QCOMPARE(w->ten, 110.0 * 66.0);
        QVERIFY(std::abs(column(header, row, "総面積").toDouble() - 2.0) < 1e-12);
    }
};

QTEST_MAIN(TestAreas)
#include "test_areas.moc"
