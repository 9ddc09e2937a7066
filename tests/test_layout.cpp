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
// Push buttons, check boxes and option buttons all answer through QAbstractButton. Anything that
// is neither a button nor a label gives a null string, which compares equal to the empty text
// column in controls(), so a text box's contents are not checked there.
QString textOf(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    return {};
}

// Counts the pixels whose channel (0 red, 1 green, otherwise blue) is at least lo. A null area
// means the whole picture; another area must lie inside it. QRect's right() and bottom() are
// inclusive, hence the <=: QRect(96, 214, 42, 66) covers columns 96 to 137 and rows 214 to 279.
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

// What a control shows as its background: a picture box's back colour, a button's
// face as drawn, the filled background of the rest; 0 when it lets its container show.
QRgb backgroundOf(QWidget* w) {
    if (auto* box = qobject_cast<PictureBox*>(w)) return toQRgb(box->BackColor());
    // A push button is also a QAbstractButton, so this test must come before the next one. The
    // pixel is read from the drawn widget, and its alpha is forced to 255 so that it can equal a
    // qRgb() value.
    if (qobject_cast<QPushButton*>(w)) return w->grab().toImage().pixel(2, 2) | 0xFF000000u;
    if (qobject_cast<QAbstractButton*>(w)) // right of the indicator
        return w->grab().toImage().pixel(w->width() - 1, 0) | 0xFF000000u;
    // 0 cannot be mistaken for a colour: every opaque QRgb has 0xFF in its top byte, even black.
    if (!w->autoFillBackground()) return 0;
    return w->palette().color(w->backgroundRole()).rgb();
}
} // namespace

// The tests share one window, opened by initTestCase(). Qt Test runs the slots in the order they
// are declared, so tests put back what later ones start from: the focus on cmdScan, the first
// option of both groups, the window's size, the starting picture. The _data slots fill tables, and
// the slot of the same name without the suffix then runs once for each row.
class TestLayout : public QObject {
    Q_OBJECT
    std::unique_ptr<frm1> w;

    // Turns the names used in the tables into widgets of the shared window, so it may only be
    // called once w is set. The window has an entry too, because controls() looks up the expected
    // parent by the same route.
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
        // An unknown name gives a null pointer, which controls() catches before it uses the
        // widget.
        return all.value(name);
    }

  private slots:
    void initTestCase() {
        w = openWindow();
        // QApplication::focusWidget() reports the focus of the active window, so the focus tests
        // depend on this.
        QApplication::setActiveWindow(w.get());
    }

    // The name serves both as the row's tag and as the key for control(). Geometries are relative
    // to the container, not to the window.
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
        row("txt1(3)", "TextBox", "window", QRect(112, 296, 49, 107));
        row("txt1(2)", "TextBox", "window", QRect(400, 160, 201, 145));
        row("txt1(1)", "TextBox", "window", QRect(400, 24, 201, 123));
        row("txt1(0)", "TextBox", "window", QRect(208, 320, 361, 94));
        row("picMain", "PictureBox", "window", QRect(120, 13, 276, 302), "",
            "Shift+ドラッグでスキャン範囲指定、Shift+クリックで消");
        row("fra1", "Frame", "window", QRect(10, 8, 98, 357));
        row("chk1", "CheckBox", "fra1", QRect(80, 240, 9, 17), "",
            "チェックで選択濃度の結果を黄色に替えます");
        row("cmdRet", "CommandButton", "fra1", QRect(72, 283, 18, 20), "戻",
            "1度だけ豚肉の画が出ます");
        row("hscl2", "HScrollBar", "fra1", QRect(7, 293, 61, 9));
        row("hscl1(1)", "HScrollBar", "fra1", QRect(16, 147, 73, 7));
        row("hscl1(0)", "HScrollBar", "fra1", QRect(7, 138, 73, 7));
        row("opt1(3)", "OptionButton", "fra1", QRect(10, 197, 12, 12), "", "青の量");
        row("opt1(2)", "OptionButton", "fra1", QRect(10, 185, 12, 12), "", "緑の量");
        row("opt1(1)", "OptionButton", "fra1", QRect(10, 173, 12, 12), "", "赤の量");
        row("cmdSyo", "CommandButton", "fra1", QRect(71, 310, 19, 17), "小",
            "10%小さくします（Shiftで50%)");
        row("cmdDai", "CommandButton", "fra1", QRect(49, 310, 19, 17), "大", "10%大きくします");
        row("picSen", "PictureBox", "fra1", QRect(7, 118, 83, 16), "", "下のバーで濃度範囲を設定");
        row("cmdEND", "CommandButton", "fra1", QRect(7, 332, 83, 17), "終了", "終わります");
        row("cmdScan", "CommandButton", "fra1", QRect(8, 241, 67, 17), "スキャン",
            "ピクセル単位でスキャンします");
        row("cmdHiraku", "CommandButton", "fra1", QRect(7, 310, 39, 17), "開く",
            "画像を取込みます");
        row("picIro", "PictureBox", "fra1", QRect(7, 210, 83, 17), "",
            "RGB(0.0.0)は黒、（255.255.255）は白です");
        row("picGraph", "PictureBox", "fra1", QRect(7, 13, 83, 98));
        // The shift gives (2, 10, 81, 65) inside picGraph, so the label covers rows 10 to 74 of a
        // box 98 high. Two later tests aim their clicks below it.
        row("lbl4", "Label", "picGraph", QRect(0, 8, 81, 65).translated(2, 2),
            "ここをクリックすると、グラフを消して文字だけになります");
        // This is the same rectangle as picSen's. The bar must start hidden, or the two would lie
        // on top of each other.
        row("ProgressBar1", "QProgressBar", "fra1", QRect(7, 118, 83, 16), "", "",
            false); // moved at start-up
        row("opt1(0)", "OptionButton", "fra1", QRect(4, 158, 45, 12), "RGB=");
        row("fra2", "Frame", "fra1", QRect(10, 267, 81, 13));
        // The tables are indexed by the option's number, not by the order of the rows: i = 4 comes
        // first and takes left edge 67 and the last tip. The gaps are 17, 16, 17 and 17, so the
        // edges are listed rather than computed.
        for (int i = 4; i >= 0; --i) {
            const char* tips[] = {"白", "赤", "緑", "青", "黒"};
            const int lefts[] = {0, 17, 33, 50, 67};
            const QByteArray n = QStringLiteral("opt2(%1)").arg(i).toLatin1();
            QTest::newRow(n.constData()) << QString(n) << "OptionButton"
                                         << "fra2" << QRect(lefts[i], 0, 10, 12) << "Option2"
                                         << QString::fromUtf8(tips[i]) << true;
        }
        // A QRect made from two points includes both, so this line is 91 wide and 1 high.
        row("Line1(1)", "LineControl", "fra1", QRect(QPoint(3, 307), QPoint(93, 307)));
        row("Line1(0)", "LineControl", "fra1", QRect(QPoint(3, 263), QPoint(93, 263)));
        row("lbl3", "Label", "fra1", QRect(8, 280, 69, 15), "白：太さ＝0", "ペンの直径");
        row("lbl1(0)", "Label", "fra1", QRect(53, 158, 43, 11));
        row("lbl1(3)", "Label", "fra1", QRect(32, 196, 54, 14), "B=");
        row("lbl2", "Label", "fra1", QRect(6, 226, 86, 14), "X=     Y=");
        row("lbl1(1)", "Label", "fra1", QRect(32, 172, 54, 14), "R=");
        row("lbl1(2)", "Label", "fra1", QRect(32, 184, 54, 14), "G=");
        row("picSub2", "PictureBox", "window", QRect(264, 168, 344, 254), "", "", false);
        row("picSub1", "PictureBox", "window", QRect(112, 296, 65, 33), "", "", false);
        // The empty rectangle only fills the column; controls() skips the geometry of this label.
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
        // The name comes from the meta-object, so a control class without its own Q_OBJECT would
        // report its base class here.
        QCOMPARE(QString(c->metaObject()->className()), kind);
        QCOMPARE(c->parentWidget(), control(container));
        // The hidden boxes take their pictures' sizes; the label sizes itself to its caption.
        if (name != "picSub2" && name != "picSub1" && name != "lblPath")
            QCOMPARE(c->geometry(), geometry);
        QCOMPARE(textOf(c), text);
        QCOMPARE(c->toolTip(), tip);
        // isVisible() is true only when every ancestor is shown as well, so a true row also
        // vouches for its containers.
        QCOMPARE(c->isVisible(), visible);
    }

    // 「戻」 and 「戻」 again change pictures and texts, never a control's place.
    void swapsMoveNothing() {
        // A second window takes the clicks, so the shared one keeps its start-up pictures and
        // texts.
        auto f = openWindow();
        // Lists the geometry of all descendants, nested ones too, for comparison by position. Left
        // out are the three controls that size themselves to their contents, whatever lies inside
        // picMain, and every QScrollBar.
        auto places = [&] {
            QList<QRect> out;
            for (QWidget* c : f->findChildren<QWidget*>())
                if (c != f->picSub1 && c != f->picSub2 && c != f->lblPath &&
                    !f->picMain->isAncestorOf(c) && !qobject_cast<QScrollBar*>(c))
                    out << c->geometry();
            return out;
        };
        const QList<QRect> laidOut = places();
        f->cmdRet_Click();
        // Proves that the first call really swapped the contents; without it, unchanged places
        // would prove nothing.
        QCOMPARE(f->txt1[0]->Text(), porkHelpText());
        QCOMPARE(places(), laidOut);
        f->cmdRet_Click();
        QCOMPARE(places(), laidOut);
        // The second window must be gone before the shared one is made active again for the focus
        // tests that follow.
        f.reset();
        QApplication::setActiveWindow(w.get());
    }

    // Fonts and colours as laid out; point size 0 is the toolkit's default font.
    void looks_data() {
        // Three values have a special meaning in this table: an empty family stands for the
        // default font, background 0 for a control that lets its container show, and drawing -1
        // for a drawing colour that is not checked.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("points");
        QTest::addColumn<QRgb>("background");
        QTest::addColumn<int>("drawing");
        const QRgb lightGreen = qRgb(192, 255, 192), green = qRgb(0, 255, 0),
                   white = qRgb(255, 255, 255);
        const QString ui = QStringLiteral("MS UI Gothic");
        auto row = [](const char* n, const QString& f, double pt, QRgb bg, int drawing = -1) {
            QTest::newRow(n) << QString(n) << f << pt << bg << drawing;
        };
        for (const char* t : {"txt1(0)", "txt1(1)", "txt1(2)", "txt1(3)"})
            row(t, ui, 9.75, lightGreen);
        row("window", {}, 0, lightGreen);
        row("picMain", {}, 0, white, 0x00FFFF);
        row("fra1", {}, 0, lightGreen);
        row("chk1", {}, 0, lightGreen);
        row("cmdRet", ui, 7.5, green);
        for (const char* o : {"opt1(0)", "opt1(1)", "opt1(2)", "opt1(3)"})
            row(o, ui, 7.5, lightGreen);
        for (const char* b : {"cmdSyo", "cmdDai", "cmdEND", "cmdScan", "cmdHiraku"})
            row(b, ui, 9, green);
        row("picSen", ui, 9, white, 0xFF0000);
        row("picIro", {}, 0, white);
        row("picGraph", ui, 9, white); // start-up's range drawing has made it grey
        row("lbl4", QStringLiteral("ＭＳ Ｐゴシック"), 9.75, 0);
        row("fra2", {}, 0, lightGreen);
        for (const char* o : {"opt2(0)", "opt2(1)", "opt2(2)", "opt2(3)", "opt2(4)"})
            row(o, {}, 0, lightGreen);
        row("lbl3", ui, 7.5, lightGreen);
        row("lbl1(0)", ui, 7.5, 0);
        for (const char* l : {"lbl1(1)", "lbl1(2)", "lbl1(3)", "lbl2"}) row(l, ui, 9, 0);
        row("picSub2", {}, 0, white);
        row("picSub1", {}, 0, white);
    }
    void looks() {
        QFETCH(QString, name);
        QFETCH(QString, family);
        QFETCH(double, points);
        QFETCH(QRgb, background);
        QFETCH(int, drawing);
        QWidget* c = control(name);
        if (!family.isEmpty()) {
            // family() returns the name that was asked for, not the face the system found for it.
            // Whether that face can show Japanese is left to japaneseFonts().
            QCOMPARE(c->font().family(), family);
            QCOMPARE(c->font().pointSizeF(), points);
            QCOMPARE(c->font().weight(), QFont::Normal);
        } else {
            // The points column is not used here: the row's 0 is no real size, so the
            // application's own font gives the expected value.
            QCOMPARE(c->font().pointSizeF(), QApplication::font().pointSizeF());
        }
        QCOMPARE(backgroundOf(c), background);
        // Only the rows for picMain and picSen give a drawing colour, and both are picture boxes,
        // so the cast cannot yield null.
        if (drawing >= 0) QCOMPARE(qobject_cast<PictureBox*>(c)->ForeColor(), drawing);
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
        // Later tests look up controls by window coordinates and expect this size.
        w->resize(609, 421);
        // Boxes and colours.
        QCOMPARE(w->picMain->Picture().size(), QSize(272, 298));
        // The built-in pork picture is 340 x 250 and the map 272 x 298, as builtInPictures()
        // checks. The boxes in the controls table are 4 larger each way: 344 x 254 and 276 x 302.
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
        // tabOrderAndFocus() lists these two options as the stops of their groups, so it depends
        // on both being on.
        QVERIFY(w->opt1[0]->isChecked() && w->opt2[0]->isChecked());
    }

    void stacking() {
        // The first listed of overlapping windowed controls lies above.
        QWidget* top = w->childAt(125, 302);
        // The point lies in txt1(3), which starts at (112, 296), and in picMain, which reaches
        // down to row 314. childAt() may return the text box's inner viewport instead of the box,
        // hence the second condition.
        QVERIFY(top == w->txt1[3] || top->parentWidget() == w->txt1[3]);
        // Labels lie beneath the windowed controls of their container.
        QCOMPARE(w->fra1->childAt(47, 226), w->picIro); // where the two overlap
        // In fra1, picIro covers rows 210 to 226 and lbl2 rows 226 to 239. Row 226 is the only one
        // they share, and row 233 belongs to the label alone.
        QCOMPARE(w->fra1->childAt(47, 233), w->lbl2);
        // A picture that grows the work area under the help texts: they stay on top.
        const QImage start = w->picMain->Picture();
        // At its start size picMain ends at column 395 and row 314, so the first two points below
        // are outside it. With 500 x 400 pixels it reaches under both text boxes, while (300, 300)
        // lies above txt1(0) and left of txt1(2) and so still hits the picture.
        w->picMain->setPicture(solid(500, 400, qRgb(1, 2, 3)));
        QCOMPARE(w->childAt(300, 330), w->txt1[0]->viewport());
        QCOMPARE(w->childAt(450, 200), w->txt1[2]->viewport());
        QCOMPARE(w->childAt(300, 300), w->picMain);
        w->picMain->setPicture(start);
    }

    void tabOrderAndFocus() {
        // The focus arrives through window events, so the test waits for it instead of reading it
        // once.
        QTRY_COMPARE(QApplication::focusWidget(), w->cmdScan);
        const QList<QWidget*> expected = {
            w->cmdScan, w->hscl1[0], w->hscl1[1], w->opt1[0], w->cmdHiraku, w->cmdDai, w->cmdSyo,
            w->cmdEND,  w->picIro,   w->picMain,  w->txt1[0], w->picGraph,  w->picSen, w->hscl2,
            w->opt2[0], w->cmdRet,   w->txt1[1],  w->txt1[2], w->txt1[3],   w->chk1};
        // Tab visits them in this order (option groups are one stop, at the one that is on).
        for (int i = 1; i < expected.size(); ++i) {
            // The key goes to whichever control has the focus, as from a real keyboard. A text box
            // that took Tab as input would end the walk. Starting at 1, the 20 stops need 19 key
            // presses.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected[i]);
        }
        w->cmdScan->setFocus();
    }

    // Every stop of the Tab cycle shows that it has the focus.
    void focusIsVisible() {
        const QList<QWidget*> stops = {
            w->cmdScan, w->hscl1[0], w->hscl1[1], w->opt1[0], w->cmdHiraku, w->cmdDai, w->cmdSyo,
            w->cmdEND,  w->picIro,   w->picMain,  w->txt1[0], w->picGraph,  w->picSen, w->hscl2,
            w->opt2[0], w->cmdRet,   w->txt1[1],  w->txt1[2], w->txt1[3],   w->chk1};
        // Failures are gathered so that one run names every stop without a mark; a 9 in the list,
        // for example, is picMain.
        QStringList unmarked;
        for (QWidget* c : stops) {
            w->setFocus(); // the window itself: no control has it
            QApplication::processEvents();
            const QImage without = c->grab().toImage();
            // The reason matters: as the next test shows, picture boxes draw their mark for the
            // keyboard but not for a click.
            c->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            QVERIFY(c->hasFocus());
            if (c->grab().toImage() == without) unmarked << QString::number(stops.indexOf(c));
        }
        QCOMPARE(unmarked, QStringList()); // the Tab stops, counted from 0, that show nothing
        w->cmdScan->setFocus();
    }

    // A click gives the focus without a mark; Tab and Shift+Tab bring the mark.
    void focusMarkOnlyByTheKeyboard() {
        w->txt1_Click(0); // the help boxes lie over the work area
        for (PictureBox* box : {w->picMain, w->picGraph}) {
            w->setFocus();
            QApplication::processEvents();
            const QImage without = onScreen(box);
            RealMouse m{box};
            // Ten pixels above the bottom edge is row 88 in picGraph, clear of lbl4, which would
            // otherwise swallow the click.
            const QPointF at(box->width() / 2.0, box->height() - 10.0);
            m.press(at), m.release(at);
            RealMouse::stamp += 10000;
            QVERIFY(box->hasFocus());
            // Only the top two rows are compared, where the border is. The click may change what
            // the box shows further in, and that must not count as a focus mark.
            QCOMPARE(onScreen(box).copy(0, 0, box->width(), 2),
                     without.copy(0, 0, box->width(), 2));
            // Away by Tab and back by Shift+Tab: now the border is marked.
            QTest::keyClick(box, Qt::Key_Tab);
            // Shift+Tab is sent to the control that Tab has just reached, so the focus returns by
            // the keyboard alone.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
            QVERIFY(onScreen(box).copy(0, 0, box->width(), 2) !=
                    without.copy(0, 0, box->width(), 2));
        }
        w->cmdScan->setFocus();
    }

    // Options exclude each other only within their own group. Different indexes are used in the
    // two groups, so a mix-up between them would show.
    void optionGroupsAreIndependent() {
        w->opt1[2]->click();
        w->opt2[3]->click();
        QVERIFY(w->opt1[2]->isChecked() && w->opt2[3]->isChecked());
        QVERIFY(!w->opt1[0]->isChecked() && !w->opt2[0]->isChecked());
        w->opt1[3]->click();
        QVERIFY(w->opt2[3]->isChecked());
        // Each checked option adds 1, so two at once or none at all both fail.
        int on = 0;
        for (auto* o : w->opt1) on += o->isChecked();
        QCOMPARE(on, 1);
        // Back to the start-up choice that other tests expect.
        w->opt1[0]->click();
        w->opt2[0]->click();
    }

    void lbl4SwallowsPointerEvents() {
        QSignalSpy moves(w->picGraph, &PictureBox::MouseMove);
        QSignalSpy presses(w->picGraph, &PictureBox::MouseDown);
        // Events go to the native window, so Qt itself picks the widget under the pointer. Sent
        // straight to picGraph, they would bypass the label and prove nothing.
        QWindow* win = w->windowHandle();
        const QPoint overLabel = w->lbl4->mapTo(w.get(), QPoint(20, 20));
        const QPoint belowLabel = w->picGraph->mapTo(w.get(), QPoint(20, 85));
        QTest::mouseMove(win, overLabel);
        QTest::mouseClick(win, Qt::LeftButton, {}, overLabel);
        QCOMPARE(moves.count(), 0);
        QCOMPARE(presses.count(), 0);
        QTest::mouseMove(win, belowLabel);
        QTRY_VERIFY(moves.count() > 0);
        // With the label hidden, the same point must reach picGraph. This shows that the earlier
        // zero was the label's doing and not a badly aimed click.
        w->lbl4->hide();
        QTest::mouseClick(win, Qt::LeftButton, {}, overLabel);
        QCOMPARE(presses.count(), 1);
        w->lbl4->show();
    }

    // Uses a bar of its own that is never shown. The number given to the constructor must come
    // back as the argument of Change.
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
        // The handler has to run as a direct call: a queued signal would leave seen at -1 here.
        QCOMPARE(seen, 40); // before assignValue returned
        QCOMPARE(changes.count(), 1);
        bar.assignValue(40); // equal value: nothing
        QCOMPARE(changes.count(), 1);
    }

    void scrollBarUser() {
        HScrollBar* bar = w->hscl1[0];
        // Set before the spies exist, so that this Change is not counted among the user's.
        bar->assignValue(100);
        QSignalSpy changes(bar, &HScrollBar::Change);
        QSignalSpy scrolls(bar, &HScrollBar::Scroll);
        // The style computes the places of arrows and thumb from this option, so it has to mirror
        // the bar's range, value and steps.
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
        // Twelve pixels from the right end, which is x = 61 on a bar 73 wide: the click must miss
        // both the arrow and the thumb.
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 12, bar->height() / 2));
        QCOMPARE(bar->Value(), 110); // a click in the track moves by 10
        // One Change for each click: 100 to 101, back to 100, then to 110.
        QCOMPARE(changes.count(), 3);
        bar->setFocus();
        QTest::keyClick(bar, Qt::Key_Right);
        QCOMPARE(bar->Value(), 111);
        QTest::keyClick(bar, Qt::Key_PageDown);
        QCOMPARE(bar->Value(), 121);
        QTest::keyClick(bar, Qt::Key_Left);
        QCOMPARE(bar->Value(), 120);
        // Neither clicks nor keys may raise Scroll; it belongs to dragging alone.
        QCOMPARE(scrolls.count(), 0);
        // Dragging the thumb raises Scroll at every step and Change at the end.
        opt.sliderPosition = opt.sliderValue = bar->value();
        // rectOf() reads opt, which has just been given the current value of 120. With the old
        // value the press would be aimed at where the thumb used to be.
        const QPoint thumb = rectOf(QStyle::SC_ScrollBarSlider).center();
        const int before = int(changes.count());
        QTest::mousePress(bar, Qt::LeftButton, {}, thumb);
        // Five moves, each 2 pixels further left than the last. The events are built by hand so
        // that they carry the pressed left button, which makes them a drag.
        for (int dx = 2; dx <= 10; dx += 2) {
            QMouseEvent move(QEvent::MouseMove, QPointF(thumb + QPoint(-dx, 0)),
                             bar->mapToGlobal(QPointF(thumb + QPoint(-dx, 0))), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(bar, &move);
        }
        QVERIFY(scrolls.count() >= 3);
        QCOMPARE(int(changes.count()), before);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, thumb + QPoint(-10, 0));
        // However many steps the drag took, letting go raises a single Change.
        QCOMPARE(int(changes.count()), before + 1);
        QVERIFY(bar->Value() < 120);
        bar->assignValue(0);
        w->cmdScan->setFocus();
    }

    void japaneseFonts() {
        for (const QString& family :
             {QStringLiteral("MS UI Gothic"), QStringLiteral("ＭＳ Ｐゴシック")}) {
            // Any substitute for the named font will do, provided it has a katakana letter
            // (U+30B9) and a kanji (U+8089). On failure the message names the face actually used.
            const QFont f = uiFont(family, 9);
            const QFontMetrics fm(f);
            QVERIFY2(fm.inFontUcs4(0x30B9) && fm.inFontUcs4(0x8089),
                     qPrintable(QFontInfo(f).family()));
        }
    }

    void builtInPictures() {
        const auto map = picture::load(QStringLiteral(":/assets/map.jpg"));
        QVERIFY(map && map->size() == QSize(272, 298));
        // A pixel counts as lake when its blue is at least 240. The divisor below is the whole
        // picture, 272 x 298 = 81056, so the accepted share is about 12969 to 13698 pixels.
        const int lake = channelCount(*map, 2, 240);
        const double ratio = lake / 81056.0;
        QVERIFY2(ratio >= 0.160 && ratio <= 0.169, qPrintable(QString::number(ratio)));
        // The southern basin holds about 7 % of the lake.
        const double south = channelCount(*map, 2, 240, QRect(96, 214, 42, 66)) / double(lake);
        QVERIFY2(south > 0.06 && south < 0.08, qPrintable(QString::number(south)));

        const auto pork = picture::load(QStringLiteral(":/assets/pork.jpg"));
        QVERIFY(pork && pork->size() == QSize(340, 250));
        const int meat = channelCount(*pork, 0, 60), fat = channelCount(*pork, 2, 170);
        // The margins are 2 % of 35100 and, on the next line, 3 % of 10300.
        QVERIFY2(std::abs(meat - 35100) <= 702, qPrintable(QString::number(meat)));
        QVERIFY2(std::abs(fat - 10300) <= 309, qPrintable(QString::number(fat)));
        const double share = double(fat) / meat;
        // The nominal counts give 10300 / 35100, about 0.293. This range is narrower than the two
        // margins allow together: 10609 / 34398 would pass both and fail here.
        QVERIFY2(share >= 0.285 && share <= 0.295, qPrintable(QString::number(share)));

        QFile ico(QStringLiteral(":/assets/pixanta.ico"));
        QVERIFY(ico.open(QIODevice::ReadOnly));
        const QByteArray bytes = ico.readAll();
        // An ICO file starts with a 6-byte header, whose image count is at offset 4, followed by a
        // 16-byte entry for each image. With one image and its bitmap header directly after, the
        // bit depth is at 6 + 16 + 14 = 36.
        QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 4), quint16(1)); // one image
        QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 6 + 16 + 14), quint16(4)); // 4 bits
        const QImage icon = QImageReader(QStringLiteral(":/assets/pixanta.ico")).read();
        QCOMPARE(icon.size(), QSize(32, 32));
        QCOMPARE(icon.pixel(0, 0), qRgb(0, 0, 0));       // black frame
        QCOMPARE(icon.pixel(3, 28), qRgb(0, 255, 0));    // green square
        QCOMPARE(icon.pixel(13, 10), qRgb(0, 255, 255)); // light-blue lake
        // No pixel may be transparent, so the icon fills its whole square.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) QCOMPARE(qAlpha(icon.pixel(x, y)), 255);
    }
};

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(TestLayout)
#include "test_layout.moc"
