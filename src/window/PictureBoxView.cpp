// The picture box's view: what part of the box the screen shows, and at what scale.
// Everything here is display only; the box's pixels, scale and size stay as they are.

#include "measure/Parallel.h"
#include "window/PictureBox.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <numeric>

namespace {

qint64 floorDiv(qint64 a, qint64 b) { // b > 0
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

qint64 ceilDiv(qint64 a, qint64 b) { // b > 0
    return -floorDiv(-a, b);
}

// A reduced view: each display pixel is the mean of the box pixels whose centres
// fall inside it, so a pixel changed in the box changes one display pixel.
struct Reduction {
    int num, den;
    // The first box pixel whose centre lies at or after display pixel d.
    qint64 start(qint64 d) const {
        return std::max<qint64>(0, ceilDiv(2 * den * d - num, 2 * qint64(num)));
    }
    // The display pixel holding the centre of box pixel v.
    qint64 holder(qint64 v) const { return floorDiv((2 * v + 1) * num, 2 * qint64(den)); }
};

void reduceInto(const QImage& look, QImage& out, const QRect& display, Reduction red, QRgb back) {
    const QRect area = display.intersected(out.rect());
    if (area.isEmpty() || look.isNull()) return;
    // The first box column of each display column, and the end of the last.
    std::vector<int> colStart(size_t(area.width()) + 1);
    for (int i = 0; i <= area.width(); ++i)
        colStart[size_t(i)] = int(std::min<qint64>(look.width(), red.start(area.x() + i)));
    auto slices = sliceRows(area.top(), area.bottom() + 1, 4);
    forEachSlice(slices, [&](const RowSlice& s) {
        // Red, green and blue summed in one word, 21 bits each: room for 8000 pixels.
        std::vector<quint64> sum(size_t(area.width()));
        for (int dy = s.begin; dy < s.end; ++dy) {
            const int y0 = int(std::min<qint64>(look.height(), red.start(dy)));
            const int y1 = int(std::min<qint64>(look.height(), red.start(dy + 1)));
            std::fill(sum.begin(), sum.end(), 0u);
            for (int y = y0; y < y1; ++y) {
                const auto* in = reinterpret_cast<const QRgb*>(look.constScanLine(y));
                for (size_t i = 0; i < sum.size(); ++i) {
                    quint64 acc = 0;
                    for (int x = colStart[i]; x < colStart[i + 1]; ++x) {
                        const quint64 p = in[x];
                        acc += (p & 0xFF) | ((p & 0xFF00) << 13) | ((p & 0xFF0000) << 26);
                    }
                    sum[i] += acc;
                }
            }
            auto* row = reinterpret_cast<QRgb*>(out.scanLine(dy)) + area.x();
            for (size_t i = 0; i < sum.size(); ++i) {
                const quint64 n = quint64(y1 - y0) * quint64(colStart[i + 1] - colStart[i]);
                if (n == 0) {
                    row[i] = back;
                    continue;
                }
                const quint64 v = sum[i], half = n / 2;
                row[i] = qRgb(int(((v >> 42) + half) / n), int((((v >> 21) & 0x1FFFFF) + half) / n),
                              int(((v & 0x1FFFFF) + half) / n));
            }
        }
    });
}

} // namespace

QSize PictureBox::viewExtent() const {
    const QSize inner = innerSize();
    return QSize(int(ceilDiv(qint64(inner.width()) * m_view.num, m_view.den)),
                 int(ceilDiv(qint64(inner.height()) * m_view.num, m_view.den)));
}

QSize PictureBox::shownInner() const {
    return QSize(std::max(0, width() - 2 * kBorder), std::max(0, height() - 2 * kBorder));
}

QRect PictureBox::toWidget(const QRect& box) const {
    if (box.isNull()) return {};
    // The far edge rounds up, so every display pixel a box pixel touches is in.
    auto lo = [this](int v) { return floorDiv(qint64(v) * m_view.num, m_view.den); };
    auto hi = [this](int v) { return ceilDiv(qint64(v) * m_view.num, m_view.den); };
    auto fit = [](qint64 v) { return int(std::clamp<qint64>(v, -1000000000, 1000000000)); };
    const QPoint shift = QPoint(kBorder, kBorder) - m_origin;
    return QRect(QPoint(fit(lo(box.left())), fit(lo(box.top()))),
                 QPoint(fit(hi(box.right() + 1) - 1), fit(hi(box.bottom() + 1) - 1)))
        .translated(shift);
}

void PictureBox::setView(ViewScale scale, QPoint origin) {
    scale.num = std::max(1, scale.num);
    scale.den = std::max(1, scale.den);
    const int g = std::gcd(scale.num, scale.den);
    scale = {scale.num / g, scale.den / g};
    if (scale.num > scale.den && scale.den != 1) scale = {scale.num / scale.den, 1};
    // At most 64 x 64 box pixels in a display pixel: their sums must fit the reduction's words.
    if (scale.den > 64 * qint64(scale.num)) scale = {1, 64};
    const bool rescaled = !(scale == m_view);
    if (rescaled) {
        m_view = scale;
        lookChanged(QRect());
    }
    const QPoint before = m_origin;
    m_origin = origin;
    applyView();
    // The screen follows every step, also where the box's size stays the same.
    if (rescaled || m_origin != before) update();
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
    const QPoint origin(std::clamp(m_origin.x(), 0, std::max(0, extent.width() - shown.width())),
                        std::clamp(m_origin.y(), 0, std::max(0, extent.height() - shown.height())));
    const bool moved = origin != m_origin;
    m_origin = origin;
    const QSize before = size();
    if (m_view == ViewScale{} && want == box) {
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

QLine PictureBox::outlineOnDisplay(const QLine& l) const {
    // Through the display pixels that hold the corner pixels' centres.
    const Reduction r{m_view.num, m_view.den};
    return QLine(int(r.holder(l.x1())), int(r.holder(l.y1())), int(r.holder(l.x2())),
                 int(r.holder(l.y2())));
}

void PictureBox::paintAtView(QPainter& p, const QRect& damaged, const QImage& look) {
    if (damaged.isEmpty() || look.isNull()) return;
    const QRect display = damaged.translated(m_origin - QPoint(kBorder, kBorder));
    QImage part;
    if (m_view.num > m_view.den) { // enlarged by a whole number: sharp squares
        part = QImage(display.size(), QImage::Format_RGB32);
        part.fill(toQRgb(m_back));
        const double k = m_view.num;
        stretchNearest(
            look,
            QRectF(display.x() / k, display.y() / k, display.width() / k, display.height() / k),
            part, part.rect());
    } else {
        refreshReduced(look);
        if (!m_hasOutline) {
            p.drawImage(damaged.topLeft(), m_reduced, display);
            return;
        }
        part = m_reduced.copy(display);
    }
    drawOutline(part, display.topLeft(), true);
    p.drawImage(damaged.topLeft(), part);
}

void PictureBox::lookChanged(const QRect& box) {
    if (m_view.num >= m_view.den) { // no reduced view to keep
        m_reduced = QImage();
        m_reducedValid = false;
        m_reducedStale = QRect();
        return;
    }
    if (box.isNull())
        m_reducedValid = false;
    else
        m_reducedStale |= box;
}

void PictureBox::refreshReduced(const QImage& look) {
    const Reduction red{m_view.num, m_view.den};
    const QSize extent = viewExtent();
    if (!m_reducedValid || m_reduced.size() != extent) {
        m_reduced = QImage(extent, QImage::Format_RGB32);
        reduceInto(look, m_reduced, m_reduced.rect(), red, toQRgb(m_back));
        m_reducedValid = !m_reduced.isNull();
        m_reducedStale = QRect();
        return;
    }
    if (m_reducedStale.isNull()) return;
    const QRect& s = m_reducedStale;
    const QRect display(QPoint(int(red.holder(s.left())), int(red.holder(s.top()))),
                        QPoint(int(red.holder(s.right())), int(red.holder(s.bottom()))));
    reduceInto(look, m_reduced, display, red, toQRgb(m_back));
    m_reducedStale = QRect();
}

void PictureBox::followPointer(QMouseEvent* event) {
    m_dragAt = exactPosition(event);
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
    const QPoint before = m_origin;
    setViewOrigin(m_origin + step);
    if (m_origin == before) return;
    const QPointF at = scalePoint(m_dragAt);
    emit MouseMove(buttonCode(m_dragButtons), shiftCode(QGuiApplication::keyboardModifiers()),
                   float(at.x()), float(at.y()));
}
