// Every laid-out caption, label and help text whole in its box, at screen scales
// 1, 1.5 and 2: the checks run in a child process for each scale, as the scale is
// fixed when the application starts.

#include "Support.h"

#include <QPainter>
#include <QProcess>
#include <QStyleOptionButton>

namespace {

double emOf(const QFont& f) {
    return f.pointSizeF() * 96.0 / 72.0;
}

// The marks a Japanese line may not start with, and those it may not end with.
const QString kClosing =
    QStringLiteral("。、，．）」』】〕｣！？!?,.)]}%％ーぁぃぅぇぉっゃゅょァィゥェォッャュョ・：；");
const QString kOpening = QStringLiteral("（「『【〔｢([{");

struct Box {
    QWidget* widget;
    QString text;
    QRectF room; // where the text may go, in the widget
};

// Ink, as dark pixels, of an image painted on light green.
QImage inkOf(const QImage& im) {
    QImage out(im.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x)
            out.scanLine(y)[x] = qGray(im.pixel(x, y)) < 128 ? 255 : 0;
    return out;
}
int differing(const QImage& a, const QImage& b, int* inkCount) {
    int differ = 0, ink = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            differ += a.constScanLine(y)[x] != b.constScanLine(y)[x];
            ink += b.constScanLine(y)[x] != 0;
        }
    *inkCount = ink;
    return differ;
}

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
    QList<Box> buttons() {
        QList<Box> out;
        for (auto* b : {w->cmdScan, w->cmdHiraku, w->cmdDai, w->cmdSyo, w->cmdEND, w->cmdRet})
            out << Box{b, b->text(), buttonRoom(b, QStyle::SE_PushButtonContents)};
        out << Box{w->opt1[0], w->opt1[0]->text(),
                   buttonRoom(w->opt1[0], QStyle::SE_RadioButtonContents)};
        return out;
    }
    // Each readout at the widest text it shows.
    QList<std::pair<Label*, QString>> readouts() {
        QList<std::pair<Label*, QString>> out;
        out << std::pair{w->lbl2, QStringLiteral("X=1277  Y=1084")};
        for (int i = 1; i < 4; ++i)
            out << std::pair{w->lbl1[size_t(i)],
                             w->lbl1[size_t(i)]->text().left(2) + QStringLiteral(" 255")};
        out << std::pair{w->lbl1[0], QStringLiteral("FFFFFF")};
        out << std::pair{w->lbl3, QStringLiteral("白：太さ＝100")};
        return out;
    }

  private slots:
    void init() { w = openWindow(); }
    void cleanup() { w.reset(); }

    // Both classic faces are proportional; so is what stands in for them.
    void proportionalFaces() {
        for (const QString& family :
             {QStringLiteral("MS UI Gothic"), QStringLiteral("ＭＳ Ｐゴシック")}) {
            const QFont f = uiFont(family, 9.75);
            const QFontMetricsF fm(f, w.get());
            QVERIFY2(fm.horizontalAdvance(QStringLiteral("i")) <
                         fm.horizontalAdvance(QStringLiteral("W")) * 0.6,
                     qPrintable(QFontInfo(f).family()));
            QVERIFY2(fm.horizontalAdvance(QStringLiteral("り")) <
                         fm.horizontalAdvance(QStringLiteral("ム")),
                     qPrintable(QFontInfo(f).family()));
            QVERIFY(fm.inFontUcs4(0x30B9) && fm.inFontUcs4(0x8089));
        }
    }

    // Button and option captions fit their room as they are.
    void captionsWhole() {
        for (const Box& b : buttons()) {
            const QFontMetricsF fm(b.widget->font(), b.widget);
            const double width = fm.horizontalAdvance(b.text);
            QVERIFY2(width <= b.room.width() && fm.height() <= b.room.height() + 0.5,
                     qPrintable(QStringLiteral("%1: %2x%3 in %4x%5")
                                    .arg(b.text)
                                    .arg(width)
                                    .arg(fm.height())
                                    .arg(b.room.width())
                                    .arg(b.room.height())));
        }
    }

    // A readout at its widest is drawn whole inside its box: in its own font where
    // that fits, else condensed (never below 85 %) to the box's width, never cut.
    void readoutsWhole() {
        for (const auto& [label, text] : readouts()) {
            label->setText(text);
            const QRectF room(label->contentsRect());
            const QFont own = label->font();
            const double natural = QFontMetricsF(own, label).horizontalAdvance(text);
            const QFont shown = label->shownFont();
            const double drawnWidth = QFontMetricsF(shown, label).horizontalAdvance(text);
            QVERIFY2(
                drawnWidth <= room.width(),
                qPrintable(
                    QStringLiteral("%1: %2 in %3").arg(text).arg(drawnWidth).arg(room.width())));
            if (natural <= room.width())
                QCOMPARE(shown, own);
            else
                QVERIFY2(drawnWidth >= 0.85 * natural, qPrintable(text));
            QCOMPARE(shown.pointSizeF(), own.pointSizeF());
            // What is on the screen: the test's own drawing of the text in that font.
            const QImage drawn = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QImage want(drawn.size(), QImage::Format_RGB32);
            want.setDevicePixelRatio(drawn.devicePixelRatio());
            want.fill(qRgb(192, 255, 192));
            {
                QPainter p(&want);
                p.setFont(shown);
                p.setPen(Qt::black);
                p.drawText(room, int(label->alignment()) | Qt::TextSingleLine, text);
            }
            int ink = 0;
            const int differ = differing(inkOf(drawn), inkOf(want), &ink);
            QVERIFY(ink > 20);
            QVERIFY2(differ * 50 < ink,
                     qPrintable(QStringLiteral("%1: %2 of %3").arg(text).arg(differ).arg(ink)));
            // Nothing reaches the box's far edge (both, for a centred text), as a
            // cut glyph would.
            const QImage in = inkOf(drawn);
            const bool centred = label->alignment() & Qt::AlignHCenter;
            for (int y = 0; y < in.height(); ++y)
                QVERIFY2(!(centred && in.constScanLine(y)[0]) &&
                             !in.constScanLine(y)[in.width() - 1],
                         qPrintable(text));
        }
    }

    // The help texts, the pork's and the graph's word-wrapped label: every line
    // within the box's width, broken only where the next piece did not fit and never
    // before a closing mark or after an opening one, lines one em apart, all within
    // the box, which keeps its laid-out place and size.
    void wrappedTextsWhole_data() {
        QTest::addColumn<int>("box"); // -1 for lbl4
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("laidOut");
        QTest::addColumn<int>("lines");
        const QRect rects[4] = {QRect(208, 320, 361, 94), QRect(400, 24, 201, 123),
                                QRect(400, 160, 201, 145), QRect(112, 296, 49, 107)};
        const int lines[4] = {6, 9, 9, 6};
        for (int i = 0; i < 4; ++i)
            QTest::newRow(qPrintable(QStringLiteral("txt1(%1)").arg(i)))
                << i << helpText(i) << rects[i] << lines[i];
        QTest::newRow("pork") << 0 << porkHelpText() << rects[0] << 7;
        QTest::newRow("lbl4") << -1
                              << QStringLiteral(
                                     "ここをクリックすると、グラフを消して文字だけになります")
                              << QRect(2, 10, 81, 65) << 4; // inside the graph's border
    }
    void wrappedTextsWhole() {
        QFETCH(int, box);
        QFETCH(QString, text);
        QFETCH(QRect, laidOut);
        QFETCH(int, lines);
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
        QCOMPARE(widget->geometry(), laidOut);
        const QFontMetricsF fm(widget->font(), widget);
        const double em = emOf(widget->font());
        QCOMPARE(shown->lineHeight(), em);
        size_t at = 0;
        for (const QString& paragraph : text.split(QStringLiteral("\r\n"))) {
            QString joined;
            do {
                QVERIFY(at < shown->lines().size());
                const ClassicText::Line& line = shown->lines()[at];
                QCOMPARE(line.y, double(at) * em);
                QString ink = line.text;
                while (ink.endsWith(QLatin1Char(' '))) ink.chop(1);
                const double inkWidth = fm.horizontalAdvance(ink);
                QVERIFY2(
                    inkWidth <= width + 0.01,
                    qPrintable(
                        QStringLiteral("%1 wide in %2: %3").arg(inkWidth).arg(width).arg(ink)));
                QVERIFY2(
                    line.text.isEmpty() || !kClosing.contains(line.text.front()) ||
                        joined.isEmpty(),
                    qPrintable(
                        QStringLiteral("a line starts with a closing mark: %1").arg(line.text)));
                QVERIFY2(
                    ink.isEmpty() || !kOpening.contains(ink.back()) ||
                        joined.size() + line.text.size() == paragraph.size(),
                    qPrintable(
                        QStringLiteral("a line ends with an opening mark: %1").arg(line.text)));
                joined += line.text;
                ++at;
                if (joined.size() < paragraph.size()) {
                    // The next character, with the closing marks that may not start a
                    // line, did not fit.
                    // A run of ASCII letters and digits is one word.
                    auto ascii = [](QChar c) { return c.unicode() < 0x80 && c.isLetterOrNumber(); };
                    qsizetype end = joined.size() + 1;
                    if (ascii(paragraph[joined.size()]))
                        while (end < paragraph.size() && ascii(paragraph[end])) ++end;
                    while (end < paragraph.size() && kClosing.contains(paragraph[end])) ++end;
                    const QString unit = paragraph.mid(joined.size(), end - joined.size());
                    QVERIFY2(fm.horizontalAdvance(ink + unit) > width - 0.01,
                             qPrintable(QStringLiteral("broken early: %1|%2").arg(ink, unit)));
                }
            } while (joined.size() < paragraph.size());
            QCOMPARE(joined, paragraph);
        }
        QCOMPARE(int(at), int(shown->lines().size()));
        QCOMPARE(int(at), lines);
        QVERIFY2(double(at) * em <= room + 1e-9,
                 qPrintable(QStringLiteral("%1 lines high in %2").arg(double(at) * em).arg(room)));
        QCOMPARE(widget->font().pointSizeF(), 9.75); // set in its own size: no need to fit
    }

    // What is drawn: the ink of each word-wrapped text is the test's own drawing of
    // its lines one em apart.
    void drawnAsLaidOut_data() {
        QTest::addColumn<int>("box"); // -1 for lbl4, 4 for the pork's
        for (int i = -1; i < 5; ++i) QTest::newRow(qPrintable(QString::number(i))) << i;
    }
    void drawnAsLaidOut() {
        QFETCH(int, box);
        QWidget* widget;
        QPointF origin;
        QStringList lines;
        QFont font;
        if (box < 0) {
            widget = w->lbl4;
            font = widget->font();
            origin = w->lbl4->contentsRect().topLeft();
            const ClassicText shown = w->lbl4->shownText();
            for (const auto& line : shown.lines()) lines << line.text;
        } else {
            TextBox* t = w->txt1[size_t(std::min(box, 3))];
            if (box == 4) t = w->txt1[0], t->setText(porkHelpText());
            widget = t->viewport();
            font = t->font();
            origin = QPointF(TextBox::kMargin, TextBox::kMargin);
            for (const auto& line : t->shownText().lines()) lines << line.text;
        }
        const QImage drawn = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QImage own(drawn.size(), QImage::Format_RGB32);
        own.setDevicePixelRatio(drawn.devicePixelRatio());
        own.fill(qRgb(192, 255, 192)); // the light green both lie on
        {
            QPainter p(&own);
            p.setFont(font);
            p.setPen(Qt::black);
            const double em = emOf(font);
            const QFontMetricsF fm(font, widget);
            for (int i = 0; i < lines.size(); ++i)
                p.drawText(origin + QPointF(0, i * em + fm.ascent()), lines[i]);
        }
        int ink = 0;
        const int differ = differing(inkOf(drawn), inkOf(own), &ink);
        QVERIFY(ink > 100);
        QVERIFY2(differ * 50 < ink, qPrintable(QStringLiteral("%1 of %2").arg(differ).arg(ink)));
        // The last line's ink ends above the box's bottom edge.
        const QImage in = inkOf(drawn);
        for (int x = 0; x < in.width(); ++x) QVERIFY(!in.constScanLine(in.height() - 1)[x]);
    }

    // A closing mark that would fall at the start of a line takes the character
    // before it along; an opening mark at a line's end goes to the next.
    void japaneseBreaks_data() {
        QTest::addColumn<QString>("mark");
        for (const char* m :
             {"。", "、", "」", "）", "！", "？", "ー", "っ", "ょ", "・", "「", "（"})
            QTest::newRow(m) << QString::fromUtf8(m);
    }
    void japaneseBreaks() {
        QFETCH(QString, mark);
        TextBox* t = w->txt1[1];
        const QFontMetricsF fm(t->font(), t);
        const double width = t->width() - 2 * TextBox::kMargin;
        // A closing mark just past the first line's end; an opening one just at it.
        const bool opening = kOpening.contains(mark);
        const QString next = opening ? mark + QStringLiteral("い") : mark;
        QString run;
        while (fm.horizontalAdvance(run + next) <= width) run += QStringLiteral("あ");
        const QString text = run + next + QStringLiteral("う");
        t->setText(text);
        const auto& lines = t->shownText().lines();
        QVERIFY(lines.size() >= 2);
        QString joined;
        for (const auto& line : lines) joined += line.text;
        QCOMPARE(joined, text);
        QVERIFY2(!kClosing.contains(lines[1].text.front()), qPrintable(lines[1].text));
        QVERIFY2(!kOpening.contains(lines[0].text.back()), qPrintable(lines[0].text));
        QVERIFY(fm.horizontalAdvance(lines[0].text) <= width + 0.01);
    }

    // A text too long for its box with the font at hand is set smaller; the box
    // stays as laid out.
    void tooLongTextFitsItsBox() {
        TextBox* t = w->txt1[3];
        const QRect before = t->geometry();
        QString text;
        for (int i = 0; i < 2; ++i) text += helpText(3) + QStringLiteral("\r\n");
        t->setText(text);
        QCOMPARE(t->geometry(), before);
        QVERIFY(t->shownText().height() <= t->height() - 2 * TextBox::kMargin);
        QVERIFY(t->shownText().lineHeight() < emOf(t->font()));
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
