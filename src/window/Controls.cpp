/*
 * Adapts Qt widgets to indexed events and draws by hand what their styles do not give. An
 * application-wide event filter records which widget took the focus by keyboard; showsFocusMark
 * reads that record, and the scroll bar, text box, option button and check box consult it when
 * they paint. The scroll bar sorts its value changes into Scroll and Change in valueMoved,
 * depending on whether the thumb is held and whether assignValue is running. The text box lays its
 * text out when text, size or font changes and only draws it when painting, while a word-wrapped
 * label lays it out at each paint. watchFocusReasons needs an existing QApplication, and until it
 * has run no focus mark appears.
 */
#include "window/Controls.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <cmath>

// The lowest byte is red and the third is blue, the reverse of QRgb: 0xFF8040 gives red 64, green
// 128, blue 255. The top byte is ignored.
QColor colourOf(std::int32_t c) {
    const auto v = static_cast<std::uint32_t>(c);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// Opens its own painter, so it has to be called from the widget's paint event with no other
// painter active on it.
void paintFocusMark(QWidget* w) {
    QPainter p(w);
    p.setPen(QPen(QColor(0, 0, 0), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so without
    // the - 1 the right and bottom edges would be cut off.
    p.drawRect(w->rect().adjusted(0, 0, -1, -1));
}

namespace {
// The widget that took the focus by the keyboard last, while it keeps it.
QPointer<QWidget> keyboardFocus;

struct FocusReasons : QObject {
    // An application filter sees the event before the widget does, so the record is already right
    // when the widget repaints for its new focus. A click, a call from the program or the window
    // becoming active clears it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            const bool keys = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
            keyboardFocus = keys ? static_cast<QWidget*>(watched) : nullptr;
        }
        // The event is only observed; returning true would keep the focus change from the widget.
        return false;
    }
};
} // namespace

bool showsFocusMark(const QWidget* w) {
    // Losing the focus does not clear the record, so the focus itself is tested as well.
    return w->hasFocus() && keyboardFocus == w;
}

void watchFocusReasons() {
    static FocusReasons* watcher = nullptr;
    // Later calls do nothing, while a call made before the application exists leaves watcher null
    // and can be repeated.
    if (watcher || !qApp) return;
    watcher = new FocusReasons;
    watcher->setParent(qApp);
    qApp->installEventFilter(watcher);
}

void setBackground(QWidget* w, std::int32_t bbggrr) {
    // Qt widgets differ in the role they fill their background from: Window for plain ones, Base
    // for text fields, Button for buttons. Setting all three makes the colour hold for each kind.
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colourOf(bbggrr));
    pal.setColor(QPalette::Base, colourOf(bbggrr));
    pal.setColor(QPalette::Button, colourOf(bbggrr));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// ---------------------------------------------------------------- scroll bar

namespace {
QStyle* slimStyle();
}

HScrollBar::HScrollBar(int index, QWidget* parent)
    : QScrollBar(Qt::Horizontal, parent), m_index(index) {
    // setStyle does not take ownership, which lets all bars share one style object.
    setStyle(slimStyle());
    setFocusPolicy(Qt::StrongFocus); // like every control with a tab index
    setSingleStep(1);
    // With tracking on, valueChanged comes during a drag and not just at its end; Scroll depends
    // on that.
    setTracking(true);
    connect(this, &QAbstractSlider::valueChanged, this, &HScrollBar::valueMoved);
    connect(this, &QAbstractSlider::sliderReleased, this, [this] {
        // A thumb pressed and released without moving raises nothing. The flag is cleared before
        // the signal, so a handler sees the drag as finished.
        if (!m_scrolled) return;
        m_scrolled = false;
        emit Change(m_index); // the end of a thumb drag
    });
}

void HScrollBar::keyPressEvent(QKeyEvent* event) {
    // Left and Up take 1 off, Right and Down add 1; Page Up and Down move by the large change.
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        // triggerAction keeps the value within the range, so a key pressed at either end changes
        // nothing and raises no Change.
        triggerAction(SliderSingleStepSub);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        triggerAction(SliderSingleStepAdd);
        break;
    case Qt::Key_PageUp:
        triggerAction(SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        triggerAction(SliderPageStepAdd);
        break;
    case Qt::Key_Home:
        triggerAction(SliderToMinimum);
        break;
    case Qt::Key_End:
        triggerAction(SliderToMaximum);
        break;
    default:
        QScrollBar::keyPressEvent(event);
        return;
    }
    // Accepting keeps a handled key from going on to the parent widget; other keys are left to the
    // base class to accept or ignore.
    event->accept();
}

void HScrollBar::assignValue(int v) {
    // A count rather than a flag, because a Change handler may assign again: the inner call goes
    // from 1 to 2 and back to 1, and the outer assignment still counts as running.
    ++m_assigning;
    setValue(v);
    --m_assigning;
}

void HScrollBar::valueMoved(int) {
    // Dragging through 3, 4 and 5 raises Scroll three times and then one Change at the release.
    // Keys, arrow clicks and assignments raise Change at once, even an assignment made by a Scroll
    // handler while the thumb is held.
    if (isSliderDown() && m_assigning == 0) {
        m_scrolled = true;
        emit Scroll(m_index);
    } else {
        emit Change(m_index);
    }
}

namespace {
// Arrow buttons as wide as the bar is high, so that a slim bar keeps its arrows
// where the hit test finds them.
class SlimScrollStyle : public QProxyStyle {
  public:
    SlimScrollStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int pixelMetric(PixelMetric m, const QStyleOption* opt, const QWidget* w) const override {
        // A bar 8 pixels high gets arrows 8 wide, and one below 5 pixels still gets 5. Without a
        // widget to measure, the base style decides.
        if (m == PM_ScrollBarExtent && w) return std::max(5, w->height());
        if (m == PM_ScrollBarSliderMin) return 5;
        return QProxyStyle::pixelMetric(m, opt, w);
    }
    int styleHint(StyleHint h, const QStyleOption* opt, const QWidget* w,
                  QStyleHintReturn* r) const override {
        // Transient bars fade out when idle; this one has to stay visible.
        if (h == SH_ScrollBar_Transient) return 0;
        return QProxyStyle::styleHint(h, opt, w, r);
    }
};

QStyle* slimStyle() {
    // The pointer clears itself when the application deletes the style, so a later call makes a
    // new one instead of returning a dead object.
    static QPointer<QStyle> style;
    if (!style) {
        style = new SlimScrollStyle;
        style->setParent(qApp);
    }
    return style;
}
} // namespace

void HScrollBar::paintEvent(QPaintEvent*) {
    // Slim bars are drawn by hand at the rectangles the style hit-tests.
    QPainter p(this);
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    auto sub = [&](QStyle::SubControl sc) {
        // Asking the style for each rectangle keeps the drawn parts and the clickable ones the
        // same.
        return style()->subControlRect(QStyle::CC_ScrollBar, &opt, sc, this);
    };
    p.fillRect(rect(), QColor(224, 224, 224));
    auto arrow = [&](QRect box, bool left) {
        p.setPen(QColor(120, 120, 120));
        p.setBrush(QColor(240, 240, 240));
        p.drawRect(box.adjusted(0, 0, -1, -1));
        const int cy = box.center().y(), cx = box.center().x();
        // Half the triangle's height, at least 1 so that it shows on the slimmest bar. A box 10
        // high gives 4, so the arrow spans 4 pixels above and below the centre line.
        const int h = std::max(1, box.height() / 2 - 1);
        QPolygon tri;
        if (left)
            tri << QPoint(cx - h / 2, cy) << QPoint(cx + h / 2 + 1, cy - h)
                << QPoint(cx + h / 2 + 1, cy + h);
        else
            tri << QPoint(cx + h / 2 + 1, cy) << QPoint(cx - h / 2, cy - h)
                << QPoint(cx - h / 2, cy + h);
        p.setBrush(QColor(40, 40, 40));
        p.setPen(Qt::NoPen);
        p.drawPolygon(tri);
    };
    arrow(sub(QStyle::SC_ScrollBarSubLine), true);
    arrow(sub(QStyle::SC_ScrollBarAddLine), false);
    const QRect thumb = sub(QStyle::SC_ScrollBarSlider);
    p.setBrush(isSliderDown() ? QColor(170, 170, 170) : QColor(200, 200, 200));
    p.setPen(QColor(110, 110, 110));
    p.drawRect(thumb.adjusted(0, 0, -1, -1));
    if (showsFocusMark(this)) {
        p.setPen(QPen(QColor(0, 0, 0), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(thumb.adjusted(1, 1, -2, -2));
    }
}

// ------------------------------------------------------------------ text box

TextBox::TextBox(int index, QWidget* parent) : QPlainTextEdit(parent), m_index(index) {
    setFrameShape(QFrame::NoFrame);
    setReadOnly(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // This has to follow setReadOnly, which sets interaction flags of its own that allow selecting
    // with the mouse.
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::ArrowCursor);
}

// The text edit's own document stays empty: the text is drawn with the classic
// line height, which Qt's plain-text layout does not offer.
void TextBox::paintEvent(QPaintEvent*) {
    {
        // The inner block ends this painter before paintFocusMark opens another on the same
        // viewport.
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::Text));
        m_shown.draw(p, QPointF(kMargin, kMargin));
    }
    if (showsFocusMark(this)) paintFocusMark(viewport());
}

void TextBox::layOut() {
    // The box's own size: a hidden box's viewport hears of it only when shown.
    const double width = contentsRect().width() - 2 * kMargin;
    const double room = contentsRect().height() - 2 * kMargin;
    // The box keeps its laid-out size; a text too long for it (a font with wider
    // glyphs than the layout's) is set a quarter point smaller until it fits.
    QFont f = font();
    // The search works on a copy of the font and starts from the full size each time, so the text
    // grows back when the box or the text allows it.
    m_shown.set(m_text, f, width);
    // At 9 points it tries 8.75, 8.5 and so on, and stops at 6 even if the text is still too tall.
    // A font sized in pixels reports -1 points and is never shrunk.
    while (m_shown.height() > room && f.pointSizeF() > kSmallestPoints) {
        f.setPointSizeF(f.pointSizeF() - 0.25);
        m_shown.set(m_text, f, width);
    }
    viewport()->update();
}

void TextBox::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    layOut();
}

void TextBox::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) layOut();
}

void TextBox::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    // The focus mark runs along the viewport's edge, so the whole viewport is repainted, here and
    // when the focus goes.
    viewport()->update();
}

void TextBox::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    viewport()->update();
}

void TextBox::setText(const QString& text) {
    m_text = text;
    layOut();
}

void TextBox::mouseReleaseEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseReleaseEvent(event);
    // Releasing outside the box cancels the click. The button is not checked, so each one clicks.
    if (viewport()->rect().contains(event->position().toPoint())) emit Click(m_index);
}

// --------------------------------------------------------------------- label

Label::Label(QWidget* parent) : QLabel(parent) {
    setAttribute(Qt::WA_NoMousePropagation);
    // Without tracking, moves with no button held would not be delivered to the label.
    setMouseTracking(true);
    setTransparent(true);
}

void Label::setTransparent(bool on) {
    setAutoFillBackground(!on);
}

void Label::setAutoSize(bool on) {
    m_autoSize = on;
    // Switching it off leaves the label at its current size.
    if (on) adjustSize();
}

void Label::setCaption(const QString& text) {
    setText(text);
    if (m_autoSize) adjustSize();
}

ClassicText Label::shownText() const {
    ClassicText shown;
    shown.set(text(), font(), contentsRect().width());
    // Built anew on each call, so it cannot lag behind the text, font or width; the result is
    // moved out, since its layouts have a single owner.
    return shown;
}

QFont Label::shownFont() const {
    QFont f = font();
    if (wordWrap() || text().isEmpty()) return f;
    const double wide = QFontMetricsF(f, this).horizontalAdvance(text());
    if (wide <= contentsRect().width()) return f;
    // Narrowed, not cut: the glyphs drawn condensed, a pixel clear of each side.
    const double room = contentsRect().width() - 2;
    // With 100 pixels for a caption 120 wide, room is 98 and the search starts at 81 percent. Each
    // step is measured again because glyph widths need not shrink in exact proportion. A caption
    // that would need 50 percent or less keeps its font unchanged.
    for (int stretch = int(std::floor(100.0 * room / wide)); stretch > 50; --stretch) {
        f.setStretch(stretch);
        if (QFontMetricsF(f, this).horizontalAdvance(text()) <= room) break;
    }
    return f;
}

void Label::paintEvent(QPaintEvent* e) {
    const QFont f = shownFont();
    // Unwrapped text in the label's own font is left to QLabel; only wrapped or condensed text is
    // drawn here.
    if (!wordWrap() && f == font()) return QLabel::paintEvent(e);
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    if (wordWrap()) return shownText().draw(p, contentsRect().topLeft());
    p.setFont(f);
    p.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, text());
}

// Accepting all four mouse events makes them end at the label instead of passing to its container.
void Label::mousePressEvent(QMouseEvent* e) {
    e->accept();
}
void Label::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
}
void Label::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
}
void Label::mouseDoubleClickEvent(QMouseEvent* e) {
    e->accept();
}

// ------------------------------------------------------------ command button

CommandButton::CommandButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent) {
    setFocusPolicy(Qt::StrongFocus);
    // In a dialog, an auto-default button would be pressed by Enter when it has the focus.
    setAutoDefault(false);
}

void CommandButton::setFaceColour(std::int32_t bbggrr) {
    const QColor c = colourOf(bbggrr);
    // The sheet's own focus rule takes the place of paintFocusMark, so here the dotted border
    // follows the focus however it arrived. darker(125) brings the pressed face down to 80 percent
    // of its brightness.
    setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: black;"
                                 " border: 1px solid #404040; border-radius: 0px; padding: 0px; }"
                                 "QPushButton:pressed { background-color: %2; }"
                                 "QPushButton:focus { border: 1px dotted black; }")
                      .arg(c.name(), c.darker(125).name()));
}

void CommandButton::mousePressEvent(QMouseEvent* e) {
    const auto b = e->button();
    const int button = b == Qt::LeftButton     ? 1
                       : b == Qt::RightButton  ? 2
                       : b == Qt::MiddleButton ? 4
                                               : 0;
    const auto m = e->modifiers();
    // A sum of bits: Shift and Ctrl together give 3.
    const int shift = ((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::ControlModifier) ? 2 : 0) |
                      ((m & Qt::AltModifier) ? 4 : 0);
    // The handler may delete the button, so the pointer is tested before the object is touched
    // again.
    QPointer<CommandButton> self(this);
    emit MouseDown(button, shift, float(e->position().x() * 15), float(e->position().y() * 15));
    // A handler that showed a modal message outlived the press: the button was
    // released over the message, so the button is not left pressed down.
    if (!self || !(QGuiApplication::mouseButtons() & e->button())) return;
    QPushButton::mousePressEvent(e);
}

void CommandButton::mouseDoubleClickEvent(QMouseEvent* e) {
    // Calls the base press directly: QWidget's default would go through the override above and
    // raise MouseDown a second time.
    QPushButton::mousePressEvent(e);
}

// ------------------------------------------------------------- option button

OptionButton::OptionButton(int index, QWidget* parent) : QRadioButton(parent), m_index(index) {
    setStyleSheet(QStringLiteral("QRadioButton { spacing: 1px; }"
                                 "QRadioButton::indicator { width: 8px; height: 8px; }"));
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        // toggled also comes from the button being switched off, so this test leaves one Click per
        // switch. A change made by the program counts, a click on the option already on does not.
        if (on) emit Click(m_index);
    });
}

void OptionButton::paintEvent(QPaintEvent* event) {
    QRadioButton::paintEvent(event);
    if (showsFocusMark(this)) paintFocusMark(this);
}

void groupOptions(QWidget* container, std::initializer_list<OptionButton*> options) {
    auto* group = new QButtonGroup(container);
    group->setExclusive(true);
    // Each button's id in the group is its Index.
    for (auto* o : options) group->addButton(o, o->Index());
}

CheckBox::CheckBox(QWidget* parent) : QCheckBox(parent) {
    setStyleSheet(QStringLiteral("QCheckBox { spacing: 0px; }"
                                 "QCheckBox::indicator { width: 8px; height: 8px; }"));
}

void CheckBox::paintEvent(QPaintEvent* event) {
    QCheckBox::paintEvent(event);
    if (showsFocusMark(this)) paintFocusMark(this);
}

Frame::Frame(bool border, QWidget* parent) : QFrame(parent) {
    setFrameShape(border ? QFrame::Box : QFrame::NoFrame);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
}

LineControl::LineControl(QPoint from, QPoint to, std::int32_t bbggrr, QWidget* parent)
    : QWidget(parent), m_colour(colourOf(bbggrr)) {
    const QRect box = QRect(from, to).normalized();
    setGeometry(box.x(), box.y(), box.width(), box.height());
    // The ends are kept relative to the widget's own corner, where painting starts at (0, 0): a
    // line from (10, 20) to (30, 20) makes a widget 21 by 1 and is drawn from (0, 0) to (20, 0).
    m_from = from - box.topLeft();
    m_to = to - box.topLeft();
    // The widget covers the whole rectangle around a slanted line, so clicks there have to pass
    // through to what lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LineControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(m_colour);
    p.drawLine(m_from, m_to);
}
