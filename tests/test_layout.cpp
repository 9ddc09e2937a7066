// The window as laid out: every control, its order, its groups, the scroll-bar
// events, the fonts and the built-in pictures.

#include "Support.h"

#include <QApplication>
#include <QFontInfo>
#include <QImageReader>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QtEndian>

namespace {
QRect px(int l, int t, int w, int h) {
    return QRect(tw(l), tw(t), tw(w), tw(h));
}

QString textOf(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    return {};
}

int channelCount(const QImage& img, int channel, int lo, QRect area = {}) {
    if (area.isNull()) area = img.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            n += (channel == 0 ? qRed(p) : channel == 1 ? qGreen(p) : qBlue(p)) >= lo;
        }
    return n;
}
} // namespace

class TestLayout : public QObject {
    Q_OBJECT
    std::unique_ptr<frm1> w;

    QWidget* control(const QString& name) {
        frm1& f = *w;
        const QMap<QString, QWidget*> all = {
            {"txt1(3)", f.txt1[3]},   {"txt1(2)", f.txt1[2]},     {"txt1(1)", f.txt1[1]},
            {"txt1(0)", f.txt1[0]},   {"picMain", f.picMain},     {"fra1", f.fra1},
            {"chk1", f.chk1},         {"cmdRet", f.cmdRet},       {"hscl2", f.hscl2},
            {"hscl1(1)", f.hscl1[1]}, {"hscl1(0)", f.hscl1[0]},   {"opt1(3)", f.opt1[3]},
            {"opt1(2)", f.opt1[2]},   {"opt1(1)", f.opt1[1]},     {"cmdSyo", f.cmdSyo},
            {"cmdDai", f.cmdDai},     {"picSen", f.picSen},       {"cmdEND", f.cmdEND},
            {"cmdScan", f.cmdScan},   {"cmdHiraku", f.cmdHiraku}, {"picIro", f.picIro},
            {"picGraph", f.picGraph}, {"lbl4", f.lbl4},           {"ProgressBar1", f.ProgressBar1},
            {"opt1(0)", f.opt1[0]},   {"fra2", f.fra2},           {"opt2(4)", f.opt2[4]},
            {"opt2(3)", f.opt2[3]},   {"opt2(2)", f.opt2[2]},     {"opt2(1)", f.opt2[1]},
            {"opt2(0)", f.opt2[0]},   {"Line1(1)", f.Line1[1]},   {"Line1(0)", f.Line1[0]},
            {"lbl3", f.lbl3},         {"lbl1(0)", f.lbl1[0]},     {"lbl1(3)", f.lbl1[3]},
            {"lbl2", f.lbl2},         {"lbl1(1)", f.lbl1[1]},     {"lbl1(2)", f.lbl1[2]},
            {"picSub2", f.picSub2},   {"picSub1", f.picSub1},     {"lblPath", f.lblPath},
            {"window", w.get()}};
        return all.value(name);
    }

  private slots:
    void initTestCase() {
        w = openWindow();
        QApplication::setActiveWindow(w.get());
    }

    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<bool>("visible");
        auto row = [](const char* n, const char* k, const char* c, QRect g, const char* t = "",
                      const char* tip = "", bool v = true) {
            QTest::newRow(n) << QString(n) << QString(k) << QString(c) << g << QString::fromUtf8(t)
                             << QString::fromUtf8(tip) << v;
        };
        row("txt1(3)", "TextBox", "window", px(1680, 4440, 735, 1605));
        row("txt1(2)", "TextBox", "window", px(6000, 2400, 3015, 2175));
        row("txt1(1)", "TextBox", "window", px(6000, 360, 3015, 1850));
        row("txt1(0)", "TextBox", "window", px(3120, 4800, 5415, 1416));
        row("picMain", "PictureBox", "window", px(1800, 200, 4140, 4530), "",
            "Shift+ドラッグでスキャン範囲指定、Shift+クリックで消");
        row("fra1", "Frame", "window", px(150, 120, 1470, 5350));
        row("chk1", "CheckBox", "fra1", px(1200, 3600, 132, 252), "",
            "チェックで選択濃度の結果を黄色に替えます");
        row("cmdRet", "CommandButton", "fra1", px(1080, 4250, 270, 300), "戻",
            "1度だけ豚肉の画が出ます");
        row("hscl2", "HScrollBar", "fra1", px(100, 4400, 920, 132));
        row("hscl1(1)", "HScrollBar", "fra1", px(240, 2208, 1092, 110));
        row("hscl1(0)", "HScrollBar", "fra1", px(100, 2076, 1092, 110));
        row("opt1(3)", "OptionButton", "fra1", px(150, 2952, 180, 180), "", "青の量");
        row("opt1(2)", "OptionButton", "fra1", px(150, 2772, 180, 180), "", "緑の量");
        row("opt1(1)", "OptionButton", "fra1", px(150, 2592, 180, 180), "", "赤の量");
        row("cmdSyo", "CommandButton", "fra1", px(1060, 4650, 290, 252), "小",
            "10%小さくします（Shiftで50%)");
        row("cmdDai", "CommandButton", "fra1", px(740, 4650, 290, 252), "大", "10%大きくします");
        row("picSen", "PictureBox", "fra1", px(100, 1776, 1250, 240), "",
            "下のバーで濃度範囲を設定");
        row("cmdEND", "CommandButton", "fra1", px(100, 4980, 1250, 252), "終了", "終わります");
        row("cmdScan", "CommandButton", "fra1", px(120, 3612, 1008, 252), "スキャン",
            "ピクセル単位でスキャンします");
        row("cmdHiraku", "CommandButton", "fra1", px(100, 4650, 590, 252), "開く",
            "画像を取込みます");
        row("picIro", "PictureBox", "fra1", px(100, 3156, 1250, 250), "",
            "RGB(0.0.0)は黒、（255.255.255）は白です");
        row("picGraph", "PictureBox", "fra1", px(100, 200, 1250, 1476));
        row("lbl4", "Label", "picGraph", px(0, 120, 1212, 972).translated(2, 2),
            "ここをクリックすると、グラフを消して文字だけになります");
        row("ProgressBar1", "QProgressBar", "fra1", px(100, 1770, 1250, 240), "", "",
            false); // moved at start-up
        row("opt1(0)", "OptionButton", "fra1", px(60, 2376, 680, 180), "RGB=");
        row("fra2", "Frame", "fra1", px(150, 4000, 1212, 200));
        for (int i = 4; i >= 0; --i) {
            const char* tips[] = {"白", "赤", "緑", "青", "黒"};
            const QByteArray n = QStringLiteral("opt2(%1)").arg(i).toLatin1();
            QTest::newRow(n.constData()) << QString(n) << "OptionButton"
                                         << "fra2" << px(250 * i, 0, 150, 180) << "Option2"
                                         << QString::fromUtf8(tips[i]) << true;
        }
        row("Line1(1)", "LineControl", "fra1",
            QRect(QPoint(tw(50), tw(4600)), QPoint(tw(1400), tw(4600))));
        row("Line1(0)", "LineControl", "fra1",
            QRect(QPoint(tw(50), tw(3950)), QPoint(tw(1400), tw(3950))));
        row("lbl3", "Label", "fra1", px(120, 4200, 1032, 228), "白：太さ＝0", "ペンの直径");
        row("lbl1(0)", "Label", "fra1", px(800, 2364, 648, 168));
        row("lbl1(3)", "Label", "fra1", px(480, 2940, 804, 204), "B=");
        row("lbl2", "Label", "fra1", px(96, 3396, 1296, 204), "X=     Y=");
        row("lbl1(1)", "Label", "fra1", px(480, 2580, 804, 204), "R=");
        row("lbl1(2)", "Label", "fra1", px(480, 2760, 804, 204), "G=");
        row("picSub2", "PictureBox", "window", px(3960, 2520, 5160, 3810), "", "", false);
        row("picSub1", "PictureBox", "window", px(1680, 4440, 970, 490), "", "", false);
        row("lblPath", "Label", "window", QRect(), "Path取得用", "", false);
    }
    void controls() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, container);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QFETCH(QString, tip);
        QFETCH(bool, visible);
        QWidget* c = control(name);
        QVERIFY(c);
        QCOMPARE(QString(c->metaObject()->className()), kind);
        QCOMPARE(c->parentWidget(), control(container));
        // The hidden boxes take their pictures' sizes; the label sizes itself to its caption.
        if (name != "picSub2" && name != "picSub1" && name != "lblPath")
            QCOMPARE(c->geometry(), geometry);
        QCOMPARE(textOf(c), text);
        QCOMPARE(c->toolTip(), tip);
        QCOMPARE(c->isVisible(), visible);
    }

    void window() {
        QCOMPARE(w->windowTitle(), QStringLiteral("Pixanta"));
        QCOMPARE(w->size(), QSize(609, 421));
        QCOMPARE(w->geometry().topLeft(), QPoint(138, 97));
        QCOMPARE(w->palette().color(QPalette::Window), QColor(192, 255, 192));
        QVERIFY(!w->windowIcon().isNull());
        // Fixed layout: resizing moves nothing.
        const QRect before = w->cmdScan->geometry();
        w->resize(800, 600);
        QCOMPARE(w->cmdScan->geometry(), before);
        w->resize(609, 421);
        // Boxes and colours.
        QCOMPARE(w->picMain->Picture().size(), QSize(272, 298));
        QCOMPARE(w->picSub2->Picture().size(), QSize(340, 250));
        QCOMPARE(w->picMain->ScaleMode(), int(PictureBox::Pixels));
        QVERIFY(w->picMain->AutoRedraw() && w->picMain->AutoSize());
        QCOMPARE(w->picMain->DrawMode(), int(PictureBox::XorPen));
        QCOMPARE(w->picMain->ForeColor(), 0x0000FFFF);
        QCOMPARE(w->picMain->cursor().shape(), Qt::CrossCursor);
        QCOMPARE(w->picSen->ForeColor(), 0x00FF0000);
        QVERIFY(!w->picGraph->AutoRedraw());
        QVERIFY(w->picSen->AutoRedraw() && w->picIro->AutoRedraw());
        QCOMPARE(w->hscl1[0]->maximum(), 255);
        QCOMPARE(w->hscl1[1]->pageStep(), 10);
        QCOMPARE(w->hscl2->maximum(), 100);
        QVERIFY(!w->chk1->isChecked());
        QVERIFY(w->opt1[0]->isChecked() && w->opt2[0]->isChecked());
    }

    void stacking() {
        // The first listed of overlapping windowed controls lies above.
        QWidget* top = w->childAt(tw(1800) + 5, tw(4530));
        QVERIFY(top == w->txt1[3] || top->parentWidget() == w->txt1[3]);
        // Labels lie beneath the windowed controls of their container.
        QCOMPARE(w->fra1->childAt(tw(700), 226), w->picIro); // where the two overlap
        QCOMPARE(w->fra1->childAt(tw(700), tw(3500)), w->lbl2);
    }

    void tabOrderAndFocus() {
        QTRY_COMPARE(QApplication::focusWidget(), w->cmdScan);
        const QList<QWidget*> expected = {
            w->cmdScan, w->hscl1[0], w->hscl1[1], w->opt1[0], w->cmdHiraku, w->cmdDai, w->cmdSyo,
            w->cmdEND,  w->picIro,   w->picMain,  w->txt1[0], w->picGraph,  w->picSen, w->hscl2,
            w->opt2[0], w->cmdRet,   w->txt1[1],  w->txt1[2], w->txt1[3],   w->chk1};
        // Tab visits them in this order (option groups are one stop, at the one that is on).
        for (int i = 1; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected[i]);
        }
        w->cmdScan->setFocus();
    }

    void optionGroupsAreIndependent() {
        w->opt1[2]->click();
        w->opt2[3]->click();
        QVERIFY(w->opt1[2]->isChecked() && w->opt2[3]->isChecked());
        QVERIFY(!w->opt1[0]->isChecked() && !w->opt2[0]->isChecked());
        w->opt1[3]->click();
        QVERIFY(w->opt2[3]->isChecked());
        int on = 0;
        for (auto* o : w->opt1) on += o->isChecked();
        QCOMPARE(on, 1);
        w->opt1[0]->click();
        w->opt2[0]->click();
    }

    void lbl4SwallowsPointerEvents() {
        QSignalSpy moves(w->picGraph, &PictureBox::MouseMove);
        QSignalSpy presses(w->picGraph, &PictureBox::MouseDown);
        QWindow* win = w->windowHandle();
        const QPoint overLabel = w->lbl4->mapTo(w.get(), QPoint(20, 20));
        const QPoint belowLabel = w->picGraph->mapTo(w.get(), QPoint(20, 85));
        QTest::mouseMove(win, overLabel);
        QTest::mouseClick(win, Qt::LeftButton, {}, overLabel);
        QCOMPARE(moves.count(), 0);
        QCOMPARE(presses.count(), 0);
        QTest::mouseMove(win, belowLabel);
        QTRY_VERIFY(moves.count() > 0);
        w->lbl4->hide();
        QTest::mouseClick(win, Qt::LeftButton, {}, overLabel);
        QCOMPARE(presses.count(), 1);
        w->lbl4->show();
    }

    void scrollBarAssignment() {
        HScrollBar bar(7);
        bar.setRange(0, 255);
        int seen = -1;
        QObject::connect(&bar, &HScrollBar::Change, [&](int index) {
            QCOMPARE(index, 7);
            seen = bar.Value(); // raised inside the assignment, value already set
        });
        QSignalSpy changes(&bar, &HScrollBar::Change);
        bar.assignValue(40);
        QCOMPARE(seen, 40); // before assignValue returned
        QCOMPARE(changes.count(), 1);
        bar.assignValue(40); // equal value: nothing
        QCOMPARE(changes.count(), 1);
    }

    void scrollBarUser() {
        HScrollBar* bar = w->hscl1[0];
        bar->assignValue(100);
        QSignalSpy changes(bar, &HScrollBar::Change);
        QSignalSpy scrolls(bar, &HScrollBar::Scroll);
        QStyleOptionSlider opt;
        opt.initFrom(bar);
        opt.orientation = Qt::Horizontal;
        opt.minimum = bar->minimum(), opt.maximum = bar->maximum();
        opt.sliderPosition = opt.sliderValue = bar->value();
        opt.pageStep = bar->pageStep(), opt.singleStep = 1;
        auto rectOf = [&](QStyle::SubControl sc) {
            return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, sc, bar);
        };
        QTest::mouseClick(bar, Qt::LeftButton, {}, rectOf(QStyle::SC_ScrollBarAddLine).center());
        QCOMPARE(bar->Value(), 101); // an arrow click moves by 1
        QTest::mouseClick(bar, Qt::LeftButton, {}, rectOf(QStyle::SC_ScrollBarSubLine).center());
        QCOMPARE(bar->Value(), 100);
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 12, bar->height() / 2));
        QCOMPARE(bar->Value(), 110); // a click in the track moves by 10
        QCOMPARE(changes.count(), 3);
        bar->setFocus();
        QTest::keyClick(bar, Qt::Key_Right);
        QCOMPARE(bar->Value(), 111);
        QTest::keyClick(bar, Qt::Key_PageDown);
        QCOMPARE(bar->Value(), 121);
        QTest::keyClick(bar, Qt::Key_Left);
        QCOMPARE(bar->Value(), 120);
        QCOMPARE(scrolls.count(), 0);
        // Dragging the thumb raises Scroll at every step and Change at the end.
        opt.sliderPosition = opt.sliderValue = bar->value();
        const QPoint thumb = rectOf(QStyle::SC_ScrollBarSlider).center();
        const int before = int(changes.count());
        QTest::mousePress(bar, Qt::LeftButton, {}, thumb);
        for (int dx = 2; dx <= 10; dx += 2) {
            QMouseEvent move(QEvent::MouseMove, QPointF(thumb + QPoint(-dx, 0)),
                             bar->mapToGlobal(QPointF(thumb + QPoint(-dx, 0))), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(bar, &move);
        }
        QVERIFY(scrolls.count() >= 3);
        QCOMPARE(int(changes.count()), before);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, thumb + QPoint(-10, 0));
        QCOMPARE(int(changes.count()), before + 1);
        QVERIFY(bar->Value() < 120);
        bar->assignValue(0);
        w->cmdScan->setFocus();
    }

    void japaneseFonts() {
        for (const QString& family :
             {QStringLiteral("MS UI Gothic"), QStringLiteral("ＭＳ Ｐゴシック")}) {
            const QFont f = uiFont(family, 9);
            const QFontMetrics fm(f);
            QVERIFY2(fm.inFontUcs4(0x30B9) && fm.inFontUcs4(0x8089),
                     qPrintable(QFontInfo(f).family()));
        }
    }

    void builtInPictures() {
        const auto map = picture::load(QStringLiteral(":/assets/map.jpg"));
        QVERIFY(map && map->size() == QSize(272, 298));
        const int lake = channelCount(*map, 2, 240);
        const double ratio = lake / 81056.0;
        QVERIFY2(ratio >= 0.160 && ratio <= 0.169, qPrintable(QString::number(ratio)));
        // The southern basin holds about 7 % of the lake.
        const double south = channelCount(*map, 2, 240, QRect(96, 214, 42, 66)) / double(lake);
        QVERIFY2(south > 0.06 && south < 0.08, qPrintable(QString::number(south)));

        const auto pork = picture::load(QStringLiteral(":/assets/pork.jpg"));
        QVERIFY(pork && pork->size() == QSize(340, 250));
        const int meat = channelCount(*pork, 0, 60), fat = channelCount(*pork, 2, 170);
        QVERIFY2(std::abs(meat - 35100) <= 702, qPrintable(QString::number(meat)));
        QVERIFY2(std::abs(fat - 10300) <= 309, qPrintable(QString::number(fat)));
        const double share = double(fat) / meat;
        QVERIFY2(share >= 0.285 && share <= 0.295, qPrintable(QString::number(share)));

        QFile ico(QStringLiteral(":/assets/pixanta.ico"));
        QVERIFY(ico.open(QIODevice::ReadOnly));
        const QByteArray bytes = ico.readAll();
        QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 4), quint16(1)); // one image
        QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 6 + 16 + 14), quint16(4)); // 4 bits
        const QImage icon = QImageReader(QStringLiteral(":/assets/pixanta.ico")).read();
        QCOMPARE(icon.size(), QSize(32, 32));
        QCOMPARE(icon.pixel(0, 0), qRgb(0, 0, 0));       // black frame
        QCOMPARE(icon.pixel(3, 28), qRgb(0, 255, 0));    // green square
        QCOMPARE(icon.pixel(13, 10), qRgb(0, 255, 255)); // light-blue lake
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) QCOMPARE(qAlpha(icon.pixel(x, y)), 255);
    }
};

QTEST_MAIN(TestLayout)
#include "test_layout.moc"
