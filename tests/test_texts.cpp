// Every laid-out caption, label and help text whole in its box, at screen scales
// 1, 1.5 and 2: the checks run in a child process for each scale, as the scale is
// fixed when the application starts.

#include "Support.h"

#include <QPainter>
#include <QProcess>
#include <QStyleOptionButton>

namespace {

// The classic fonts' advance: half an em for half-width characters (ASCII and the
// half-width forms), a whole em for every other character.
bool halfWidth(char32_t c) {
    return (c >= 0x20 && c <= 0x7E) || (c >= 0xFF61 && c <= 0xFF9F);
}
double classicWidth(const QString& text, double em) {
    double w = 0;
    for (char32_t c : text.toUcs4()) w += halfWidth(c) ? em / 2 : em;
    return w;
}
double emOf(const QFont& f) {
    return f.pointSizeF() * 96.0 / 72.0;
}

struct Box {
    QWidget* widget;
    QString text;
    QRectF room; // where the text may go, in the widget
};

} // namespace

class TextChecks : public QObject {
    Q_OBJECT
    std::unique_ptr<frm1> w;

    QRectF buttonRoom(QAbstractButton* b, QStyle::SubElement part) {
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        return QRectF(b->style()->subElementRect(part, &opt, b));
    }
    QList<Box> singleLines() {
        QList<Box> out;
        auto label = [&](QLabel* l, const QString& text) {
            out << Box{l, text, QRectF(l->contentsRect())};
        };
        // The widest each readout shows.
        label(w->lbl2, QStringLiteral("X=1277  Y=1084"));
        for (int i = 1; i < 4; ++i)
            label(w->lbl1[size_t(i)], w->lbl1[size_t(i)]->text().left(2) + QStringLiteral(" 255"));
        label(w->lbl1[0], QStringLiteral("FFFFFF"));
        label(w->lbl3, QStringLiteral("白：太さ＝100"));
        for (auto* b : {w->cmdScan, w->cmdHiraku, w->cmdDai, w->cmdSyo, w->cmdEND, w->cmdRet})
            out << Box{b, b->text(), buttonRoom(b, QStyle::SE_PushButtonContents)};
        out << Box{w->opt1[0], w->opt1[0]->text(),
                   buttonRoom(w->opt1[0], QStyle::SE_RadioButtonContents)};
        return out;
    }

  private slots:
    void init() { w = openWindow(); }
    void cleanup() { w.reset(); }

    // The substitutes advance as the classic fonts do, at each size the layout uses.
    void classicAdvances() {
        const QString sample =
            QStringLiteral("X=1277  Y=1084 ｢B｣･(上辺60km＋下辺)×高さ66÷2＝3993。～");
        for (const QString& family :
             {QStringLiteral("MS UI Gothic"), QStringLiteral("ＭＳ Ｐゴシック")})
            for (double pt : {7.5, 9.0, 9.75}) {
                const QFont f = uiFont(family, pt);
                const QFontMetricsF fm(f, w.get());
                QCOMPARE(fm.horizontalAdvance(sample), classicWidth(sample, emOf(f)));
            }
    }

    // One-line captions and readouts, at their widest, within their boxes.
    void captionsWhole() {
        for (const Box& b : singleLines()) {
            const QFontMetricsF fm(b.widget->font(), b.widget);
            const double width = fm.horizontalAdvance(b.text);
            QVERIFY2(qFuzzyCompare(width, classicWidth(b.text, emOf(b.widget->font()))),
                     qPrintable(b.text));
            QVERIFY2(width <= b.room.width() && fm.height() <= b.room.height() + 0.5,
                     qPrintable(QStringLiteral("%1: %2x%3 in %4x%5")
                                    .arg(b.text)
                                    .arg(width)
                                    .arg(fm.height())
                                    .arg(b.room.width())
                                    .arg(b.room.height())));
        }
    }

    // The help texts and the graph's word-wrapped label: every line within the box's
    // width, every break forced by it, lines one em apart, and all of them within
    // the box's height, which grows only for a text that needs more room.
    void wrappedTextsWhole_data() {
        QTest::addColumn<int>("box"); // -1 for lbl4
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("laidOutHeight");
        const int heights[4] = {94, 123, 145, 107};
        for (int i = 0; i < 4; ++i)
            QTest::newRow(qPrintable(QStringLiteral("txt1(%1)").arg(i)))
                << i << helpText(i) << heights[i];
        QTest::newRow("pork") << 0 << porkHelpText() << 94;
        QTest::newRow("lbl4") << -1
                              << QStringLiteral(
                                     "ここをクリックすると、グラフを消して文字だけになります")
                              << 65;
    }
    // What is drawn: the ink of a word-wrapped label and of a help box is the
    // test's own drawing of their lines one em apart.
    void drawnAsLaidOut_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("lbl4") << QStringLiteral("lbl4");
        QTest::newRow("txt1(3)") << QStringLiteral("txt1(3)");
    }
    void drawnAsLaidOut() {
        QFETCH(QString, name);
        QWidget* widget;
        QPointF origin;
        QStringList lines;
        if (name == QStringLiteral("lbl4")) {
            widget = w->lbl4;
            origin = w->lbl4->contentsRect().topLeft();
            // Six full-width characters fit in 81 pixels at 13 a character.
            lines = QStringList{QStringLiteral("ここをクリッ"), QStringLiteral("クすると、グ"),
                                QStringLiteral("ラフを消して"), QStringLiteral("文字だけにな"),
                                QStringLiteral("ります")};
        } else {
            widget = w->txt1[3]->viewport();
            origin = QPointF(TextBox::kMargin, TextBox::kMargin);
            for (const auto& line : w->txt1[3]->shownText().lines()) lines << line.text;
        }
        const QImage drawn = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QImage own(drawn.size(), QImage::Format_RGB32);
        own.setDevicePixelRatio(drawn.devicePixelRatio());
        own.fill(
            qRgb(192, 255, 192)); // the light green both lie on, as antialiasing blends into it
        {
            QPainter p(&own);
            p.setFont(widget->font());
            p.setPen(Qt::black);
            const double em = emOf(widget->font());
            const QFontMetricsF fm(widget->font(), widget);
            for (int i = 0; i < lines.size(); ++i)
                p.drawText(origin + QPointF(0, i * em + fm.ascent()), lines[i]);
        }
        int differ = 0, ink = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const bool a = qGray(drawn.pixel(x, y)) < 128, b = qGray(own.pixel(x, y)) < 128;
                differ += a != b;
                ink += b;
            }
        QVERIFY(ink > 100);
        QVERIFY2(differ * 50 < ink, qPrintable(QStringLiteral("%1 of %2").arg(differ).arg(ink)));
    }

    void wrappedTextsWhole() {
        QFETCH(int, box);
        QFETCH(QString, text);
        QFETCH(int, laidOutHeight);
        QWidget* widget;
        const ClassicText* shown;
        ClassicText labelText; // a label lays its text out afresh when asked
        double width, room;
        if (box >= 0) {
            TextBox* t = w->txt1[size_t(box)];
            t->setText(text);
            widget = t;
            shown = &t->shownText();
            width = t->width() - 2 * TextBox::kMargin;
            room = t->height() - 2 * TextBox::kMargin;
        } else {
            Label* l = w->lbl4;
            QCOMPARE(l->text(), text);
            widget = l;
            labelText = l->shownText();
            shown = &labelText;
            width = l->contentsRect().width();
            room = l->contentsRect().height();
        }
        const double em = emOf(widget->font());
        QCOMPARE(shown->lineHeight(), em);
        // Lines in order, paragraph by paragraph.
        size_t at = 0;
        for (const QString& paragraph : text.split(QStringLiteral("\r\n"))) {
            QString joined;
            do {
                QVERIFY(at < shown->lines().size());
                const ClassicText::Line& line = shown->lines()[at];
                QCOMPARE(line.y, double(at) * em);
                QString ink = line.text;
                while (ink.endsWith(QLatin1Char(' '))) ink.chop(1);
                QVERIFY2(qFuzzyCompare(1 + line.width, 1 + classicWidth(ink, em)), qPrintable(ink));
                QVERIFY2(
                    line.width <= width + 1e-9,
                    qPrintable(
                        QStringLiteral("%1 wide in %2: %3").arg(line.width).arg(width).arg(ink)));
                joined += line.text;
                ++at;
                if (joined.size() < paragraph.size()) {
                    // The next line's first character, with the closing marks that
                    // may not start a line, did not fit.
                    qsizetype end = joined.size() + 1;
                    while (end < paragraph.size() &&
                           QStringLiteral("。、）」』｣！？，．%％").contains(paragraph[end]))
                        ++end;
                    const QString unit = paragraph.mid(joined.size(), end - joined.size());
                    QVERIFY2(classicWidth(ink + unit, em) > width,
                             qPrintable(QStringLiteral("broken early: %1|%2").arg(ink, unit)));
                }
            } while (joined.size() < paragraph.size());
            QCOMPARE(joined, paragraph);
        }
        QCOMPARE(at, shown->lines().size());
        const double needed = double(at) * em;
        QVERIFY2(needed <= room + 1e-9,
                 qPrintable(QStringLiteral("%1 lines high in %2").arg(needed).arg(room)));
        // A box grows only for a text that needs it, and stays inside the window.
        if (box >= 0) {
            QCOMPARE(widget->height(), std::max(laidOutHeight, int(std::ceil(needed)) + 2));
            QVERIFY(widget->geometry().bottom() < w->height());
        }
    }
};

class TextScales : public QObject {
    Q_OBJECT
  private slots:
    void atScale_data() {
        QTest::addColumn<QString>("scale");
        for (const char* s : {"1", "1.5", "2"}) QTest::newRow(s) << QString(s);
    }
    void atScale() {
        QFETCH(QString, scale);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        env.insert(QStringLiteral("PIXANTA_TEXT_CHECKS"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(120000));
        const QByteArray out = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 out.constData());
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("PIXANTA_TEXT_CHECKS")) {
        TextChecks checks;
        return QTest::qExec(&checks, argc, argv);
    }
    TextScales scales;
    return QTest::qExec(&scales, argc, argv);
}

#include "test_texts.moc"
