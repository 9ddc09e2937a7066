// The picture box's view: what part of the box the screen shows, and at what scale.
// Everything here is display only; the box's pixels, scale and size stay as they are.

#include "window/PictureBox.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numeric>

QSize PictureBox::viewExtent() const {
    return m_view.extent(innerSize());
}

QSize PictureBox::shownInner() const {
    return QSize(std::max(0, width() - 2 * kBorder), std::max(0, height() - 2 * kBorder));
}

QRect PictureBox::toWidget(const QRect& box) const {
    return m_view.toDisplay(box).translated(QPoint(kBorder, kBorder) - viewOrigin());
}

QPoint PictureBox::reachEdges(QPoint box) const {
    if (viewScale().num >= viewScale().den) return box;
    const QSize inner = innerSize(), extent = viewExtent();
    const ViewScale s = viewScale();
    // Whether the box pixel reaches into the last display pixel of its axis.
    auto last = [&](int v, int shown) {
        return (qint64(v) + 1) * s.num > qint64(shown - 1) * s.den;
    };
    return QPoint(last(box.x(), extent.width()) ? std::max(box.x(), inner.width()) : box.x(),
                  last(box.y(), extent.height()) ? std::max(box.y(), inner.height()) : box.y());
}

void PictureBox::setView(ViewScale scale, QPoint origin) {
    const bool rescaled = m_view.setScale(scale);
    const QPoint before = viewOrigin();
    m_view.setOrigin(origin);
    applyView();
    // The screen follows every step, also where the box's size stays the same.
    if (rescaled || viewOrigin() != before) update();
}

void PictureBox::setViewLimit(QSize outer) {
    if (outer == m_limit) return;
    m_limit = outer;
    applyView();
}

void PictureBox::setBoxSize(QSize outer) {
    if (m_viewSized)
        m_box = outer;
    else
        resize(outer);
    applyView();
}

void PictureBox::applyView() {
    const QSize box = boxSize();
    const QSize extent = viewExtent();
    QSize want = extent + QSize(2 * kBorder, 2 * kBorder);
    if (!m_limit.isEmpty()) want = want.boundedTo(m_limit);
    const QSize shown = (want - QSize(2 * kBorder, 2 * kBorder)).expandedTo(QSize(0, 0));
    const QPoint at = viewOrigin();
    const QPoint origin(std::clamp(at.x(), 0, std::max(0, extent.width() - shown.width())),
                        std::clamp(at.y(), 0, std::max(0, extent.height() - shown.height())));
    const bool moved = origin != at;
    m_view.setOrigin(origin);
    const QSize before = size();
    if (viewScale() == ViewScale{} && want == box) {
        if (m_viewSized) { // the box shows whole again, at its own size
            m_viewSized = false;
            resize(box);
        }
    } else {
        if (!m_viewSized) {
            m_box = box;
            m_viewSized = true;
        }
        if (size() != want) resize(want);
    }
    if (moved || size() != before) update();
    emit viewChanged();
}

void PictureBox::lookChanged(const QRect& box) {
    m_view.lookChanged(box);
}

std::optional<QPoint> PictureBox::pixelUnderPointer() const {
    const QSize shown = shownInner();
    if (!m_pointerIn || !QRectF(kBorder, kBorder, shown.width(), shown.height()).contains(m_dragAt))
        return std::nullopt;
    const QPointF at = scalePoint(m_dragAt);
    const QPoint pixel(int(std::floor(at.x())), int(std::floor(at.y())));
    if (!QRect(QPoint(0, 0), innerSize()).contains(pixel)) return std::nullopt;
    return pixel;
}

void PictureBox::notePointer(QPointF widgetPos) {
    m_dragAt = widgetPos;
    m_pointerIn = QRectF(rect()).contains(widgetPos);
}

void PictureBox::followPointer(QMouseEvent* event) {
    m_dragAt = exactPosition(event);
    m_pointerIn = QRectF(rect()).contains(m_dragAt);
    m_dragButtons = event->buttons();
    const QSize shown = shownInner(), extent = viewExtent();
    const bool scrollable = extent.width() > shown.width() || extent.height() > shown.height();
    const QRectF inside(kBorder, kBorder, shown.width(), shown.height());
    if (m_dragButtons != Qt::NoButton && !m_gestureOffBox && scrollable &&
        !inside.contains(m_dragAt)) {
        if (!m_autoScroll.isActive()) m_autoScroll.start();
    } else {
        m_autoScroll.stop();
    }
}

// While a held pointer stays past the shown edge the view scrolls towards it,
// faster the farther out it is, and the pointer's new place is reported.
void PictureBox::autoScrollStep() {
    if (QGuiApplication::mouseButtons() == Qt::NoButton) {
        m_autoScroll.stop();
        return;
    }
    auto push = [](double at, double low, double high) {
        if (at < low) return -std::min(64, 4 + int(low - at));
        if (at >= high) return std::min(64, 4 + int(at - high));
        return 0;
    };
    const QSize shown = shownInner();
    const QPoint step(push(m_dragAt.x(), kBorder, kBorder + shown.width()),
                      push(m_dragAt.y(), kBorder, kBorder + shown.height()));
    const QPoint before = viewOrigin();
    setViewOrigin(before + step);
    if (viewOrigin() == before) return;
    const QPointF at = scalePoint(m_dragAt);
    emit MouseMove(buttonCode(m_dragButtons), shiftCode(QGuiApplication::keyboardModifiers()),
                   float(at.x()), float(at.y()));
}
