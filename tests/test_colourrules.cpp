// Colour rules in the window: chosen with Ctrl+R, counted as pixanta-measure
// counts them, shown in the caption, copied with Ctrl+C, ended by a channel
// option; the sliders move the first quantity; Ctrl+T suggests a cut.

#include "PilDecode.h"
#include "Support.h"
#include "graph/RuleDialog.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Ten columns a colour: leaf, soil, black (no R/G), R/G exactly 0.95, R/G 0.94
// with ExG 96, a grey. Canopeo takes the leaf and the 0.94 columns.
QImage cover() {
    const QList<QRgb> colours = {qRgb(40, 120, 30), qRgb(120, 90, 60), qRgb(0, 0, 0),
                                 qRgb(95, 100, 10), qRgb(94, 100, 10), qRgb(128, 128, 128)};
    QImage img(10 * int(colours.size()), 7, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, colours[x / 10]);
    return img;
}

} // namespace

class TestColourRules : public QObject {
    Q_OBJECT
    std::unique_ptr<frm1> w;
    QTemporaryDir dir;

    void openPicture(const QImage& img, const QString& name) {
        openInWindow(*w, dir.filePath(name), img);
    }
    void chooseRule(const std::function<void(RuleDialog&)>& answer) {
        w->ruleDialogAnswer = answer;
        QTest::keyClick(w->windowHandle(), Qt::Key_R, Qt::ControlModifier);
    }

  private slots:
    void init() {
        w = openWindow();
        QApplication::setActiveWindow(w.get());
    }
    void cleanup() { w.reset(); }

    // Canopeo from the dialog's presets: the window's count is pixanta-measure's.
    void sameCountAsTheCommandLine() {
        openPicture(cover(), QStringLiteral("cover.png"));
        chooseRule([](RuleDialog& d) { d.presets->setCurrentRow(0); });
        QCOMPARE(w->windowTitle(), QStringLiteral("Pixanta - 規則: Canopeo"));
        for (auto* o : w->opt1) QVERIFY(!o->isChecked()); // no channel is in use
        for (int marks : {0, 1}) {
            w->chk1->setChecked(marks);
            w->cmdScan_Click();
            const QJsonObject row = measured({QStringLiteral("--rule"), QStringLiteral("canopeo"),
                                              dir.filePath(QStringLiteral("cover.png"))});
            QCOMPARE(w->kazu, row[QStringLiteral("count")].toDouble());
            QCOMPARE(w->ten, row[QStringLiteral("total")].toDouble());
            QCOMPARE(w->kazu, 140.0);
            QCOMPARE(double(w->ruleNoValue), row[QStringLiteral("novalue")].toDouble());
        }
        // The marks are the pixels the rule takes, over the picture, never in it.
        int yellow = 0;
        const QImage look = w->picMain->ScreenLook();
        for (int y = 0; y < look.height(); ++y)
            for (int x = 0; x < look.width(); ++x) yellow += look.pixel(x, y) == qRgb(255, 255, 0);
        QCOMPARE(yellow, 140);
        QCOMPARE(w->picMain->Image(), cover());
        // Ctrl+C's row names the rule in the channel's place, and what had no value.
        QTest::keyClick(w->windowHandle(), Qt::Key_C, Qt::ControlModifier);
        const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
        const QStringList header = lines[0].split(QLatin1Char('\t'));
        const QStringList values = lines[1].split(QLatin1Char('\t'));
        QCOMPARE(values[header.indexOf(QStringLiteral("規則"))],
                 QStringLiteral("R/G < 0.95 and B/G < 0.95 and ExG > 20"));
        QCOMPARE(values[header.indexOf(QStringLiteral("値なし"))], QStringLiteral("70"));
        QCOMPARE(values[header.indexOf(QStringLiteral("指定色"))], QStringLiteral("140"));
    }

    // A real photo of leaves (tests/data): Canopeo in the window, marks on and
    // off, counts what pixanta-measure counts and what the test's own integer
    // form of the rule counts on PIL's decode of the file.
    void realPhotoSameCount() {
        const QString path = QStringLiteral(TEST_DATA "/ladybird-cover.jpg");
        w->CommonDialog1.scriptedAnswer = [path](const CommonDialog&) { return QStringList{path}; };
        w->cmdHiraku_Click();
        QCOMPARE(w->picMain->Image().size(), QSize(480, 300));
        chooseRule([](RuleDialog& d) { d.presets->setCurrentRow(0); });
        const QImage pil = pilDecode(path);
        QVERIFY(!pil.isNull());
        double own = 0; // R/G < 0.95, B/G < 0.95, 2G - R - B > 20, with G > 0
        for (int y = 0; y < pil.height(); ++y)
            for (int x = 0; x < pil.width(); ++x) {
                const QRgb p = pil.pixel(x, y);
                const int r = qRed(p), g = qGreen(p), b = qBlue(p);
                own += g > 0 && 100 * r < 95 * g && 100 * b < 95 * g && 2 * g - r - b > 20;
            }
        const QJsonObject row =
            measured({QStringLiteral("--rule"), QStringLiteral("canopeo"), path});
        for (int marks : {0, 1}) {
            w->chk1->setChecked(marks);
            w->cmdScan_Click();
            QCOMPARE(w->kazu, own);
            QCOMPARE(w->kazu, row[QStringLiteral("count")].toDouble());
            QCOMPARE(w->ten, 480.0 * 300.0);
        }
        QVERIFY(own > 0.5 * 144000 && own < 144000); // leaves, and not only leaves
    }

    // The sliders move the first quantity over its levels; the ruler speaks its
    // units; a channel option ends the rule and the window is as it was.
    void slidersAndTheChannelOptions() {
        openPicture(cover(), QStringLiteral("cover.png"));
        chooseRule([](RuleDialog& d) {
            d.text->setText(QStringLiteral("R/G <= 2 and G > 0"));
            emit d.text->textEdited(d.text->text());
        });
        QCOMPARE(w->windowTitle(), QStringLiteral("Pixanta - 規則: R/G <= 2 and G > 0"));
        QCOMPARE(w->picSen->toolTip(), QStringLiteral("下のバーでR/Gの範囲を設定"));
        // R/G spreads 0 to 4 over 256 levels of 1/64: 0.95 is in level 60.
        QCOMPARE(QList<int>({w->kara, w->made}), QList<int>({0, 128}));
        w->cmdScan_Click();
        QCOMPARE(w->kazu, 350.0); // all but black
        // The graph's levels are R/G's, 1/64 each, of every pixel with a value,
        // counted or not: the test's own, from whole numbers.
        Histogram256 levels{};
        for (QRgb c : {qRgb(40, 120, 30), qRgb(120, 90, 60), qRgb(0, 0, 0), qRgb(95, 100, 10),
                       qRgb(94, 100, 10), qRgb(128, 128, 128)})
            if (qGreen(c) > 0) levels[size_t(std::min(255, 64 * qRed(c) / qGreen(c)))] += 70;
        QCOMPARE(w->lastScan->hist, levels);
        for (int i = 0; i < 52; ++i) {
            std::uint64_t bin = 0;
            for (int d = 5 * i; d < std::min(256, 5 * i + 5); ++d) bin += levels[size_t(d)];
            QCOMPARE(std::uint64_t(w->dosu[size_t(i)]), bin);
        }
        w->hscl1[1]->assignValue(60); // R/G below 61/64 = 0.953125: 0.95 and 0.94 are in
        w->hscl1[0]->assignValue(39); // from 39/64 = 0.609375: the leaf's 1/3 is out
        w->cmdScan_Click();
        QCOMPARE(w->kazu, 140.0); // the 0.95 and the 0.94 columns
        QCOMPARE(w->lastScan->rule, QStringLiteral("R/G >= 0.609375 and R/G < 0.953125 and G > 0"));
        // A channel option ends the rule: the caption, the ruler and the scan as before.
        RealMouse{w->opt1[2]}.press(QPointF(4, 4));
        RealMouse{w->opt1[2]}.release(QPointF(4, 4));
        QVERIFY(w->opt1[2]->isChecked());
        QVERIFY(!w->colourRule);
        QCOMPARE(w->windowTitle(), QStringLiteral("Pixanta"));
        QCOMPARE(w->picSen->toolTip(), QStringLiteral("下のバーで濃度範囲を設定"));
        // The rule's levels mean nothing to a channel: its full range again.
        QCOMPARE(std::pair(w->hscl1[0]->Value(), w->hscl1[1]->Value()), std::pair(0, 255));
        QCOMPARE(std::pair(int(w->kara), int(w->made)), std::pair(0, 255));
        w->hscl1[1]->assignValue(60);
        w->hscl1[0]->assignValue(39);
        w->cmdScan_Click();
        double greens = 0; // green densities 39 to 60 in the picture: none
        for (QRgb c : {qRgb(40, 120, 30), qRgb(120, 90, 60), qRgb(0, 0, 0), qRgb(95, 100, 10),
                       qRgb(94, 100, 10), qRgb(128, 128, 128)})
            greens += (qGreen(c) >= 39 && qGreen(c) <= 60) ? 70 : 0;
        QCOMPARE(w->kazu, greens);
        QVERIFY(w->lastScan->rule.isEmpty());
    }

    // In rule mode the typed range and the graph's tip speak the quantity's units.
    void unitsOfTheQuantity() {
        openPicture(cover(), QStringLiteral("cover.png"));
        chooseRule([](RuleDialog& d) {
            d.text->setText(QStringLiteral("R/G <= 4"));
            emit d.text->textEdited(d.text->text());
        });
        QStringList shown;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d) return;
            auto* lo = d->findChild<QSpinBox*>(QStringLiteral("下限"));
            auto* hi = d->findChild<QSpinBox*>(QStringLiteral("上限"));
            if (!lo || !hi) return d->reject();
            shown << lo->text() << hi->text();
            lo->findChild<QLineEdit*>()->setText(QStringLiteral("0.5"));
            hi->findChild<QLineEdit*>()->setText(QStringLiteral("1"));
            lo->interpretText(), hi->interpretText();
            d->accept();
        });
        poll.start(20);
        RealMouse m{w->picSen};
        m.doubleClick(RealMouse::onBox(30, 5));
        poll.stop();
        QCOMPARE(shown, QStringList({QStringLiteral("0"), QStringLiteral("4")}));
        // 0.5 starts level 32; 1 starts level 64, so the upper end is level 63.
        QCOMPARE(QList<int>({w->kara, w->made}), QList<int>({32, 63}));
        w->cmdScan_Click();
        QCOMPARE(w->kazu, 140.0); // R/G in [0.5, 1): 0.95 and 0.94; the grey's 1 is out
        const QString tip = w->graphTipAt(float(22 + 60)); // the bin of levels 60 to 64
        QVERIFY2(tip.startsWith(QStringLiteral("0.9375～1.015625 R/G: ")), qPrintable(tip));
    }

    // The dialog: a fault disables OK and names the part it cannot read.
    void dialogNamesTheFault() {
        RuleDialog d(w.get(), std::nullopt);
        auto* ok = d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        QVERIFY(ok->isEnabled()); // the first preset
        d.text->setText(QStringLiteral("R/G < 0.95 and Q/G < 1"));
        emit d.text->textEdited(d.text->text());
        QVERIFY(!ok->isEnabled());
        QVERIFY2(d.readBack->text().contains(QStringLiteral("Q/G < 1")),
                 qPrintable(d.readBack->text()));
        d.text->setText(QStringLiteral("0.1 <= GLI <= 0.3"));
        emit d.text->textEdited(d.text->text());
        QVERIFY(ok->isEnabled());
        QCOMPARE(d.readBack->text(), QStringLiteral("規則：0.1 <= GLI <= 0.3"));
    }

    // Ctrl+T: Otsu's cut of the last scan's histogram, to the top of the range.
    void suggestedCut() {
        QImage img(50, 10, QImage::Format_RGB32);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 50; ++x)
                img.setPixel(x, y, x < 30 ? qRgb(9, 50, 9) : qRgb(9, 200, 9));
        openPicture(img, QStringLiteral("two greens.png"));
        w->opt1[2]->setChecked(true);
        w->cmdScan_Click();
        QTest::keyClick(w->windowHandle(), Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(QList<int>({w->kara, w->made}), QList<int>({51, 255}));
        QVERIFY2(w->windowTitle().contains(QStringLiteral("推奨")), qPrintable(w->windowTitle()));
        w->cmdScan_Click();
        QCOMPARE(w->kazu, 200.0);
    }
};

QTEST_MAIN(TestColourRules)
#include "test_colourrules.moc"
