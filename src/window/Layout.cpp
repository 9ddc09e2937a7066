// The window as laid out: every control's place, look and order.

#include "core/Picture.h"
#include "window/Fonts.h"
#include "window/frm1.h"

#include <QIcon>

namespace {

// Red sits in the lowest byte and blue in the third, the order toQRgb unpacks: 0x00FF8080 is red
// 128, green 128, blue 255. Written the web way round, red and blue would swap.
constexpr Long kLightGreen = 0x00C0FFC0;
constexpr Long kGreen = 0x0000FF00;
constexpr Long kDarkGreen = 0x0000C000;
constexpr Long kWhite = 0x00FFFFFF;
constexpr Long kYellow = 0x0000FFFF;
constexpr Long kBlue = 0x00FF0000;
constexpr Long kLightBlue = 0x00FF8080;

// These two names must match the ones registerFontSubstitutes gives fallbacks to, or its
// substitutes would not apply to the controls here.
const QString kUi = QStringLiteral("MS UI Gothic");
const QString kPGothic = QStringLiteral("ＭＳ Ｐゴシック");

// Positions count from the parent's top left corner, so a control in fra1 moves along with fra1.
void place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(tw(left), tw(top), tw(width), tw(height));
}

// Inside a picture box, places count from the inner corner, inside the border.
void placeInBox(QWidget* w, int left, int top, int width, int height) {
    // kBorder is already in widget pixels, so it is added outside tw().
    w->setGeometry(tw(left) + PictureBox::kBorder, tw(top) + PictureBox::kBorder, tw(width),
                   tw(height));
}

// The size is set before the colour because setBackColor rebuilds the box's image at its current
// inner size.
PictureBox* pictureBox(QWidget* parent, int left, int top, int width, int height) {
    auto* p = new PictureBox(parent);
    place(p, left, top, width, height);
    p->setBackColor(kWhite);
    return p;
}

// The parent owns the button. An empty tip leaves the tooltip unset, as for cmdRet.
CommandButton* button(QWidget* parent, const QString& caption, double pt, const QString& tip,
                      int left, int top, int width, int height) {
    auto* b = new CommandButton(caption, parent);
    place(b, left, top, width, height);
    b->setFont(uiFont(kUi, pt));
    b->setFaceColour(kGreen);
    if (!tip.isEmpty()) b->setToolTip(tip);
    return b;
}

Label* label(QWidget* parent, const QString& caption, double pt, int left, int top, int width,
             int height) {
    auto* l = new Label(parent);
    place(l, left, top, width, height);
    l->setText(caption);
    l->setFont(uiFont(kUi, pt));
    return l;
}

// Sets no font: buildLayout gives the opt1 buttons theirs in a later loop. The caption may be
// empty where a separate label stands beside the button.
OptionButton* option(int index, QWidget* parent, const QString& caption, const QString& tip,
                     int left, int top, int width, int height) {
    auto* o = new OptionButton(index, parent);
    place(o, left, top, width, height);
    o->setText(caption);
    if (!tip.isEmpty()) o->setToolTip(tip);
    setBackground(o, kLightGreen);
    return o;
}

} // namespace

// Beyond the classic window: the areas in real units, on the window's own
// background under the control panel, a place no control takes; made only once
// a scale is set, so that the window without one is as it was.
void frm1::placeAreaLabels() {
    // The labels are 200 high and 200 apart, so they stack without a gap: the first at 5490, the
    // second at 5690. The panel fra1 ends at 120 + 5350 = 5470, just above them. Each call makes
    // new labels and overwrites the pointers, so one call per window is enough.
    for (size_t i = 0; i < lblArea.size(); ++i) {
        lblArea[i] = label(this, QString(), 7.5, 150, 5490 + 200 * int(i), 1470, 200);
        lblArea[i]->lower();
    }
}

// Creates the controls and sets their looks first, then settles stacking and tab order in separate
// passes at the end, which need every listed pointer to be set. A control added here also needs a
// place in those lists, or its stacking and tab position follow from when it was created.
void frm1::buildLayout() {
    registerFontSubstitutes(); // before any control asks for its font
    setWindowTitle(QStringLiteral("Pixanta"));
    setAcceptDrops(true); // a picture file dropped on the window opens
    setWindowIcon(QIcon(QStringLiteral(":/assets/pixanta.ico")));
    setBackground(this, kLightGreen);
    // The inner area opens at its laid-out place on the screen.
    setGeometry(tw(2070), tw(1455), tw(9135), tw(6315));

    // ---- the window's own controls, listed from the top of the stacking order
    for (int i = 0; i < 4; ++i) {
        txt1[size_t(i)] = new TextBox(i, this);
        txt1[size_t(i)]->setFont(uiFont(kUi, 9.75));
        setBackground(txt1[size_t(i)], kLightGreen);
        // The viewport is a widget of its own inside the text box, so it gets the colour as well.
        setBackground(txt1[size_t(i)]->viewport(), kLightGreen);
    }
    place(txt1[3], 1680, 4440, 735, 1605);
    place(txt1[2], 6000, 2400, 3015, 2175);
    place(txt1[1], 6000, 360, 3015, 1850);
    place(txt1[0], 3120, 4800, 5415, 1416);

    picMain = pictureBox(this, 1800, 200, 4140, 4530);
    picMain->setForeColor(kYellow);
    picMain->setToolTip(QStringLiteral("Shift+ドラッグでスキャン範囲指定、Shift+クリックで消"));
    // In this mode scalePoint rounds mouse positions down to whole picture pixels, and drawing
    // coordinates are pixels too.
    picMain->setScaleMode(PictureBox::Pixels);
    picMain->setAutoRedraw(true);
    picMain->setAutoSize(true);
    // Drawing the same line twice restores what was below it. Yellow over white gives FFFFFF xor
    // FFFF00 = 0000FF, blue; the second pass gives FFFFFF again.
    picMain->setDrawMode(PictureBox::XorPen);
    picMain->setMousePointer(2);
    // Auto size is already on, so setPicture fits the box to the picture plus its border. If
    // loading fails, the box stays white at the size given above.
    if (auto start = picture::load(QStringLiteral(":/assets/map.jpg"))) picMain->setPicture(*start);

    fra1 = new Frame(true, this);
    place(fra1, 150, 120, 1470, 5350);
    setBackground(fra1, kLightGreen);

    picSub2 = pictureBox(this, 3960, 2520, 5160, 3810);
    picSub2->setScaleMode(PictureBox::Pixels);
    picSub2->setAutoRedraw(true);
    picSub2->setAutoSize(true);
    if (auto pork = picture::load(QStringLiteral(":/assets/pork.jpg"))) picSub2->setPicture(*pork);
    picSub2->hide();

    picSub1 = pictureBox(this, 1680, 4440, 970, 490);
    picSub1->setScaleMode(PictureBox::Pixels);
    picSub1->setAutoRedraw(true);
    picSub1->setAutoSize(true);
    picSub1->hide();

    // After the open command's own filter: every format the program opens, every file.
    CommonDialog1.MoreFilters = QStringLiteral("すべての画像|%1|すべてのファイル|*|")
                                    .arg(picture::usualNamePatterns().join(QLatin1Char(';')));

    lblPath = new Label(this);
    place(lblPath, 1680, 3960, 936, 228);
    lblPath->setFrameShape(QFrame::Box);
    lblPath->setAutoSize(true);
    lblPath->setCaption(QStringLiteral("Path取得用"));
    lblPath->hide();

    // ---- the control panel
    chk1 = new CheckBox(fra1);
    place(chk1, 1200, 3600, 132, 252);
    chk1->setToolTip(QStringLiteral("チェックで選択濃度の結果を黄色に替えます"));
    setBackground(chk1, kLightGreen);

    cmdRet = button(fra1, QStringLiteral("戻"), 7.5, {}, 1080, 4250, 270, 300);

    hscl2 = new HScrollBar(0, fra1);
    place(hscl2, 100, 4400, 920, 132);
    hscl2->setRange(0, 100);
    hscl2->setPageStep(10);
    hscl2->assignValue(1);

    for (int i = 0; i < 2; ++i) {
        hscl1[size_t(i)] = new HScrollBar(i, fra1);
        hscl1[size_t(i)]->setRange(0, 255);
        hscl1[size_t(i)]->setPageStep(10);
    }
    // Both bars lie under picSen, which ends at 1776 + 240 = 2016; its tip refers to them.
    place(hscl1[1], 240, 2208, 1092, 110);
    place(hscl1[0], 100, 2076, 1092, 110);

    const QFont small = uiFont(kUi, 7.5);
    // Indexes 1, 2 and 3 stand for red, green and blue. These buttons have no caption: lbl1 with
    // the same index shows the text to the right, 12 higher, such as 2592 for the button and 2580
    // for its label.
    opt1[3] = option(3, fra1, {}, QStringLiteral("青の量"), 150, 2952, 180, 180);
    opt1[2] = option(2, fra1, {}, QStringLiteral("緑の量"), 150, 2772, 180, 180);
    opt1[1] = option(1, fra1, {}, QStringLiteral("赤の量"), 150, 2592, 180, 180);

    cmdSyo = button(fra1, QStringLiteral("小"), 9, QStringLiteral("10%小さくします（Shiftで50%)"),
                    1060, 4650, 290, 252);
    cmdDai = button(fra1, QStringLiteral("大"), 9, QStringLiteral("10%大きくします"), 740, 4650,
                    290, 252);

    picSen = pictureBox(fra1, 100, 1776, 1250, 240);
    picSen->setForeColor(kBlue);
    picSen->setFont(uiFont(kUi, 9));
    picSen->setToolTip(QStringLiteral("下のバーで濃度範囲を設定"));
    picSen->setAutoRedraw(true);

    cmdEND =
        button(fra1, QStringLiteral("終了"), 9, QStringLiteral("終わります"), 100, 4980, 1250, 252);
    cmdScan = button(fra1, QStringLiteral("スキャン"), 9,
                     QStringLiteral("ピクセル単位でスキャンします"), 120, 3612, 1008, 252);
    cmdHiraku = button(fra1, QStringLiteral("開く"), 9, QStringLiteral("画像を取込みます"), 100,
                       4650, 590, 252);

    picIro = pictureBox(fra1, 100, 3156, 1250, 250);
    picIro->setToolTip(QStringLiteral("RGB(0.0.0)は黒、（255.255.255）は白です"));
    picIro->setAutoRedraw(true);

    picGraph = pictureBox(fra1, 100, 200, 1250, 1476);
    picGraph->setForeColor(kLightBlue);
    picGraph->setFont(uiFont(kUi, 9));
    // With this off, drawing goes to the screen copy alone: it is lost when the box is resized or
    // shown again, and Cls drops it without touching the persistent image.
    picGraph->setAutoRedraw(false);

    // A child of picGraph, not of the panel, so it lies over the graph area and is hidden together
    // with it.
    lbl4 = new Label(picGraph);
    placeInBox(lbl4, 0, 120, 1212, 972);
    lbl4->setFont(uiFont(kPGothic, 9.75));
    lbl4->setWordWrap(true);
    lbl4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbl4->setText(QStringLiteral("ここをクリックすると、グラフを消して文字だけになります"));

    ProgressBar1 = new QProgressBar(fra1);
    // picSen starts at 1776 and is stacked above the bar, so the bar's upper 96 stay clear of it
    // when it is shown.
    place(ProgressBar1, 24, 1680, 1250, 240);
    ProgressBar1->setOrientation(Qt::Horizontal);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();

    opt1[0] = option(0, fra1, QStringLiteral("RGB="), {}, 60, 2376, 680, 180);
    // Comes after opt1[0], the last of the four to be made, since this loop and the grouping read
    // all four pointers.
    for (auto* o : opt1) o->setFont(small);
    groupOptions(fra1, {opt1[0], opt1[1], opt1[2], opt1[3]});
    opt1[0]->setChecked(true);

    fra2 = new Frame(false, fra1);
    place(fra2, 150, 4000, 1212, 200);
    setBackground(fra2, kLightGreen);
    // Indexed like opt2: white, red, green, blue, black. The names appear only as tooltips, as all
    // five buttons share one caption.
    const char* penNames[5] = {"白", "赤", "緑", "青", "黒"};
    // Button i stands at 250 * i, so the last, black, covers 1000 to 1150 and still fits fra2's
    // width of 1212.
    for (int i = 4; i >= 0; --i)
        opt2[size_t(i)] = option(i, fra2, QStringLiteral("Option2"), QString::fromUtf8(penNames[i]),
                                 250 * i, 0, 150, 180);
    groupOptions(fra2, {opt2[0], opt2[1], opt2[2], opt2[3], opt2[4]});
    opt2[0]->setChecked(true);

    // The two lines divide the panel: this one at 4600 runs between cmdRet, which ends at 4550,
    // and the buttons at 4650; the one at 3950 runs between cmdScan, which ends at 3864, and fra2
    // at 4000.
    Line1[1] =
        new LineControl(QPoint(tw(50), tw(4600)), QPoint(tw(1400), tw(4600)), kDarkGreen, fra1);
    Line1[0] =
        new LineControl(QPoint(tw(50), tw(3950)), QPoint(tw(1400), tw(3950)), kDarkGreen, fra1);

    // The text starts with white because opt2[0] is the button checked above; change the two
    // together.
    lbl3 = label(fra1, QStringLiteral("白：太さ＝"), 7.5, 120, 4200, 1032, 228);
    lbl3->setTransparent(false);
    setBackground(lbl3, kLightGreen);
    lbl3->setToolTip(QStringLiteral("ペンの直径"));
    lbl1[0] = label(fra1, {}, 7.5, 800, 2364, 648, 168);
    lbl1[3] = label(fra1, QStringLiteral("B="), 9, 480, 2940, 804, 204);
    lbl2 = label(fra1, QStringLiteral("X=     Y="), 9, 96, 3396, 1296, 204);
    lbl2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lbl1[1] = label(fra1, QStringLiteral("R="), 9, 480, 2580, 804, 204);
    lbl1[2] = label(fra1, QStringLiteral("G="), 9, 480, 2760, 804, 204);

    // ---- stacking: the first listed of each container lies on top
    const std::initializer_list<QWidget*> windowOrder = {txt1[3], txt1[2], txt1[1], txt1[0],
                                                         picMain, fra1,    picSub2, picSub1};
    const std::initializer_list<QWidget*> panelOrder = {
        chk1,    cmdRet,   hscl2,        hscl1[1], hscl1[0], opt1[3], opt1[2],
        opt1[1], cmdSyo,   cmdDai,       picSen,   cmdEND,   cmdScan, cmdHiraku,
        picIro,  picGraph, ProgressBar1, opt1[0],  fra2};
    // Each raise() puts a widget above its siblings, so going backwards leaves the first listed on
    // top: picSub1 is raised first and txt1[3] last. The copies in this loop share the arrays of
    // the two named lists, which live until the function ends.
    for (auto order : {windowOrder, panelOrder})
        for (auto it = std::rbegin(order); it != std::rend(order); ++it) (*it)->raise();
    for (auto* o : opt2) o->raise(); // opt2(4), listed first, ends on top
    // Labels and lines are drawn on their container, beneath every windowed control.
    for (QWidget* w : std::initializer_list<QWidget*>{Line1[1], Line1[0], lbl3, lbl1[0], lbl1[3],
                                                      lbl2, lbl1[1], lbl1[2], lblPath})
        w->lower();

    // ---- tab order (labels, frames and hidden boxes take no focus)
    for (auto* p : {picMain, picSen, picIro, picGraph}) p->setFocusPolicy(Qt::StrongFocus);
    const std::initializer_list<QWidget*> tabs = {
        cmdScan, hscl1[0], hscl1[1], opt1[0], opt1[1], opt1[2],  opt1[3], cmdHiraku, cmdDai,
        cmdSyo,  cmdEND,   picIro,   picMain, txt1[0], picGraph, picSen,  hscl2,     opt2[0],
        opt2[1], opt2[2],  opt2[3],  opt2[4], cmdRet,  txt1[1],  txt1[2], txt1[3],   chk1};
    // Links each control to the next and stops before the last, so 27 controls take 26 calls. The
    // calls must run in list order, because each one places its second widget right after its
    // first.
    for (auto it = tabs.begin(); std::next(it) != tabs.end(); ++it)
        setTabOrder(*it, *std::next(it));
    // Keyboard use starts at the head of the tab chain; Qt applies this focus once the window
    // becomes active.
    cmdScan->setFocus();
}
