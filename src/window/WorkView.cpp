/*
 * Keeps the box's view, two scroll bars and the window's caption in step. Zooming ends in the
 * box's setView() and scrolling in its setViewOrigin(); the box's viewChanged signal then leads to
 * relayout(), which limits the view to the room, places the bars and rewrites the caption. A
 * resize of the window takes the same path through the event filter. Because relayout() itself
 * changes the box and the bars, a busy flag and blocked bar signals keep it from calling itself in
 * a circle.
 */
#include "window/WorkView.h"

#include <QApplication>
#include <QStyle>
#include <QWheelEvent>
#include <cmath>

// The box's place and the window's size are read once, here, so both must be laid out before this
// is built. m_laidOut is worked out from m_corner, which relies on m_corner being declared first
// in the class.
WorkView::WorkView(QWidget* window, PictureBox* box)
    : QObject(window), m_window(window), m_box(box), m_corner(box->pos()),
      m_laidOut(window->width() - m_corner.x(), window->height() - m_corner.y()),
      m_h(new QScrollBar(Qt::Horizontal, window)), m_v(new QScrollBar(Qt::Vertical, window)) {
    for (QScrollBar* bar : {m_h, m_v}) {
        bar->setFocusPolicy(Qt::NoFocus); // the Tab cycle stays as laid out
        bar->hide();
        // Just above the box: the help boxes stay on top of both.
        bar->stackUnder(box);
        box->stackUnder(bar);
        bar->setSingleStep(20);
    }
    // Each bar sets its own axis and hands the other back as the box has it.
    connect(m_h, &QScrollBar::valueChanged, this,
            [this](int x) { m_box->setViewOrigin(QPoint(x, m_box->viewOrigin().y())); });
    connect(m_v, &QScrollBar::valueChanged, this,
            [this](int y) { m_box->setViewOrigin(QPoint(m_box->viewOrigin().x(), y)); });
    connect(m_box, &PictureBox::viewChanged, this, &WorkView::relayout);
    m_window->installEventFilter(this);
    m_box->installEventFilter(this);
    relayout();
}

const std::vector<WorkView::Scale>& WorkView::steps() {
    // Kept in ascending order: step() takes the first larger entry from the front, or the first
    // smaller one from the back.
    static const std::vector<Scale> list = {{1, 16}, {1, 8}, {1, 4}, {1, 3}, {1, 2}, {2, 3},
                                            {1, 1},  {2, 1}, {3, 1}, {4, 1}, {8, 1}, {16, 1}};
    return list;
}

QString WorkView::caption(Scale scale) {
    const QString name = QStringLiteral("Pixanta");
    if (scale == Scale{}) return name;
    // In hundredths of a per cent, halves rounded up, trailing zeros dropped.
    const qint64 hundredths = (qint64(20000) * scale.num + scale.den) / (2 * qint64(scale.den));
    QString percent = QString::number(hundredths / 100);
    if (const qint64 part = hundredths % 100; part != 0)
        percent += QLatin1Char('.') + QString::number(part % 10 ? part : part / 10)
                                          .rightJustified(part % 10 ? 2 : 1, QLatin1Char('0'));
    return name + QStringLiteral(" - ") + percent + QStringLiteral("%");
}

void WorkView::setCaptionLead(const QString& lead) {
    m_lead = lead;
    showCaption();
}

// The program's name, the lead, then the view scale's part.
void WorkView::showCaption() {
    const QString name = QStringLiteral("Pixanta");
    // caption() starts with the name as well; cutting it off leaves only the scale's part, or
    // nothing at 100 %, so the lead can stand between.
    m_window->setWindowTitle(name + m_lead + caption(m_box->viewScale()).mid(name.size()));
}

// Zero or negative once the window is smaller than the box's corner; relayout() and fitScale()
// each guard against that.
QSize WorkView::room() const {
    return QSize(m_window->width() - m_corner.x(), m_window->height() - m_corner.y());
}

void WorkView::relayout() {
    if (m_busy) return; // the box's own answer to what is set here
    m_busy = true;
    const int t = m_window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_h);
    const int b = 2 * PictureBox::kBorder;
    const QSize whole = m_box->viewExtent() + QSize(b, b);
    const QSize space = room();
    // A picture that fits the room as laid out, at 100 %, is the classic window's:
    // a smaller window simply cuts it off, as it cuts off every control.
    const bool classic = m_box->viewScale() == Scale{} && whole.width() <= m_laidOut.width() &&
                         whole.height() <= m_laidOut.height();
    bool needH = !classic && whole.width() > space.width();
    bool needV = !classic && whole.height() > space.height();
    // A bar takes its thickness from the other direction and can make the second bar necessary.
    // With t = 16, a room of 500 x 400 and a view of 600 x 390, the width asks for a bar, and 390
    // no longer fits in the 384 left.
    if (needH && !needV) needV = whole.height() > space.height() - t;
    if (needV && !needH) needH = whole.width() > space.width() - t;
    // The lower bound b + 1 leaves one pixel inside the borders however small the room gets. The
    // classic case passes an invalid size in place of a limit.
    const QSize limit = classic ? QSize()
                                : QSize(std::max(b + 1, space.width() - (needV ? t : 0)),
                                        std::max(b + 1, space.height() - (needH ? t : 0)));
    m_box->setViewLimit(limit);
    // Read back only after the limit is set, so that the bars show what the box holds under it.
    const QSize shown = m_box->shownInner(), extent = m_box->viewExtent();
    const QPoint origin = m_box->viewOrigin();
    // With both bars up, each ends where the other begins, as the limit has already lost their
    // thickness.
    const QSize along = classic ? space : limit;
    m_h->setGeometry(m_corner.x(), m_window->height() - t, along.width(), t);
    m_v->setGeometry(m_window->width() - t, m_corner.y(), t, along.height());
    auto sync = [](QScrollBar* bar, bool need, int extentLength, int shownLength, int at) {
        // Without this, setting the range or value would send the position back to the box through
        // valueChanged. The range comes before the value, because a scroll bar clamps its value to
        // the range it has at that moment.
        const QSignalBlocker quiet(bar);
        bar->setRange(0, std::max(0, extentLength - shownLength));
        bar->setPageStep(std::max(1, shownLength));
        bar->setValue(at);
        bar->setVisible(need);
    };
    sync(m_h, needH, extent.width(), shown.width(), origin.x());
    sync(m_v, needV, extent.height(), shown.height(), origin.y());
    showCaption();
    m_busy = false;
}

QPointF WorkView::centre() const {
    const QSize shown = m_box->shownInner();
    return QPointF(PictureBox::kBorder + shown.width() / 2.0,
                   PictureBox::kBorder + shown.height() / 2.0);
}

void WorkView::zoomAt(Scale scale, QPointF boxPos) {
    const Scale now = m_box->viewScale();
    const QPointF inner = boxPos - QPointF(PictureBox::kBorder, PictureBox::kBorder);
    // The point is turned into unscaled box pixels, then the origin is chosen that puts that pixel
    // back under it. From 100 % at origin 0, a point 100 inside the border goes to 2/1 with origin
    // 200 - 100 = 100. At 1/2 it would be 50 - 100 = -50, handed to the box as it is.
    const QPointF onBox = (inner + QPointF(m_box->viewOrigin())) * now.den / now.num;
    const QPointF origin = onBox * scale.num / scale.den - inner;
    m_box->setView(scale, QPoint(int(std::lround(origin.x())), int(std::lround(origin.y()))));
}

// A fitted scale may lie between two steps: from 0.4, up goes to 1/2 and down to 1/3. The small
// tolerance keeps rounding from taking the present step for the next one. Past either end of the
// list nothing changes.
void WorkView::step(int direction, QPointF about) {
    const double now = m_box->viewScale().value();
    const auto& list = steps();
    if (direction > 0) {
        for (const Scale& s : list)
            if (s.value() > now * (1 + 1e-9)) return zoomAt(s, about);
    } else {
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (it->value() < now * (1 - 1e-9)) return zoomAt(*it, about);
    }
}

namespace {
bool gestureUnderWay() {
    return QGuiApplication::mouseButtons() != Qt::NoButton;
}
} // namespace

void WorkView::zoomIn() {
    if (gestureUnderWay()) return;
    m_fitting = false;
    step(+1, centre());
}

void WorkView::zoomOut() {
    if (gestureUnderWay()) return;
    m_fitting = false;
    step(-1, centre());
}

void WorkView::actualSize() {
    if (gestureUnderWay()) return;
    // Choosing a scale by hand ends the fitting, so reset() opens the next picture at 100 %. A
    // press refused above leaves that choice alone.
    m_fitting = false;
    zoomAt(Scale{}, centre());
}

void WorkView::fitByKey() {
    if (gestureUnderWay()) return;
    // Set even when there is no room to fit into now; reset() tries again with the next picture
    // and falls back to 100 %.
    m_fitting = true;
    fit();
}

void WorkView::reset() {
    const auto s = m_fitting ? fitScale() : std::nullopt;
    m_box->setView(s.value_or(Scale{}), QPoint(0, 0));
}

std::optional<WorkView::Scale> WorkView::fitScale() const {
    const int b = 2 * PictureBox::kBorder;
    const QSize inner = m_box->boxSize() - QSize(b, b);
    const QSize space = room() - QSize(b, b);
    if (inner.width() <= 0 || inner.height() <= 0 || space.width() <= 0 || space.height() <= 0)
        return std::nullopt;
    if (inner.width() <= space.width() && inner.height() <= space.height()) {
        // Enlarged by a whole number only, so pixels stay equal squares.
        return Scale{
            std::clamp(std::min(space.width() / inner.width(), space.height() / inner.height()), 1,
                       16),
            1};
    }
    // Compares the two ratios by cross-multiplying, in 64 bits so that the products cannot
    // overflow, and takes the smaller one. For 2000 x 1000 in 800 x 600, 800000 <= 1200000 picks
    // the width: 800/2000, or 40 %.
    if (qint64(space.width()) * inner.height() <= qint64(space.height()) * inner.width())
        return PictureBox::ViewScale{space.width(), inner.width()};
    return PictureBox::ViewScale{space.height(), inner.height()};
}

void WorkView::fit() {
    if (const auto s = fitScale()) m_box->setView(*s, QPoint(0, 0));
}

bool WorkView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Resize) {
        // Not consumed: the event still goes on to the window's own handling.
        relayout();
    } else if (watched == m_box && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        if (wheel->modifiers() & Qt::ControlModifier) {
            if (wheel->buttons() != Qt::NoButton) return true; // as for the keys
            m_wheelZoom += delta.y() != 0 ? delta.y() : delta.x();
            // Fine wheels and touchpads send less than the 120 of a full notch, so turns add up:
            // three of 50 make 150, which is one step with 30 kept for later.
            while (std::abs(m_wheelZoom) >= 120) {
                const int direction = m_wheelZoom > 0 ? 1 : -1;
                m_wheelZoom -= 120 * direction;
                m_fitting = false;
                step(direction, wheel->position());
            }
        } else {
            // Shift turns the wheel sideways; a sideways wheel is sideways already.
            const bool sideways = (wheel->modifiers() & Qt::ShiftModifier) || delta.y() == 0;
            const int turn = delta.y() != 0 ? delta.y() : delta.x();
            QScrollBar* bar = sideways ? m_h : m_v;
            const int lines = QApplication::wheelScrollLines();
            // A positive turn scrolls back towards the start, hence the minus. One notch at 3
            // lines moves 120 * 3 * 20 / 120 = 60 pixels, and the bar clamps the result to its
            // range.
            bar->setValue(bar->value() - turn * lines * bar->singleStep() / 120);
        }
        wheel->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
