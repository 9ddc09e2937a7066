/*
 * Draws a requested rectangle of a picture box enlarged or reduced, and converts positions between
 * box pixels and display pixels. At a device scale of 1 or more, render copies box pixels straight
 * from the look; below that it copies from a cached reduction, which refreshReduced first brings
 * up to date. setScale invalidates that cache and lookChanged collects the area to redo, so a
 * change to the look or its marks has to be announced before the next render. The outline, regions
 * and guides go over the pixels last and are not cached.
 */
#include "window/BoxView.h"
#include "core/Parallel.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

qint64 floorDiv(qint64 a, qint64 b) { // b > 0
    // Plain division truncates towards zero and would put -1 / 3 at 0. Here it gives -((1 + 2) /
    // 3) = -1, so positions left of or above the view do not land on box pixel 0.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

qint64 ceilDiv(qint64 a, qint64 b) { // b > 0
    return -floorDiv(-a, b);
}

// A reduced view: each display pixel is the mean of the box pixels whose centres
// fall inside it, so a pixel changed in the box changes one display pixel.
struct Reduction {
    qint64 num, den;
    // The first box pixel whose centre lies at or after display pixel d.
    qint64 start(qint64 d) const {
        // Solves (2v + 1) * num >= 2 * den * d for the smallest v. At 2/5, display pixels 0, 1 and
        // 2 start at box pixels 0, 2 and 5. One pixel's end is the next one's start, so runs
        // neither overlap nor leave gaps; holder has to keep the same centre rule.
        return std::max<qint64>(0, ceilDiv(2 * den * d - num, 2 * num));
    }
    // The display pixel holding the centre of box pixel v.
    qint64 holder(qint64 v) const { return floorDiv((2 * v + 1) * num, 2 * den); }
};

template <bool marked> inline quint64 sumRun(const QRgb* in, const uchar* marks, int from, int to) {
    quint64 acc = 0;
    for (int x = from; x < to; ++x) {
        // The unmarked instantiation never reads marks, which is null there.
        const quint64 p = marked && marks[x] ? BoxOverlays::kYellow : in[x];
        // Blue stays at bit 0, green moves from bit 8 to 21 and red from 16 to 42, so one addition
        // sums all three. The masks drop the alpha byte.
        acc += (p & 0xFF) | ((p & 0xFF00) << 13) | ((p & 0xFF0000) << 26);
    }
    return acc;
}

void reduceInto(const QImage& look, const BoxOverlays& over, QImage& out, const QRect& display,
                Reduction red, QRgb back) {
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
            // Both ends are cut to the look's height, so a display row past it gets an empty
            // range.
            const int y0 = int(std::min<qint64>(look.height(), red.start(dy)));
            const int y1 = int(std::min<qint64>(look.height(), red.start(dy + 1)));
            std::fill(sum.begin(), sum.end(), 0u);
            for (int y = y0; y < y1; ++y) {
                const auto* in = reinterpret_cast<const QRgb*>(look.constScanLine(y));
                const uchar* marks = over.markRow(y);
                for (size_t i = 0; i < sum.size(); ++i)
                    sum[i] += marks ? sumRun<true>(in, marks, colStart[i], colStart[i + 1])
                                    : sumRun<false>(in, marks, colStart[i], colStart[i + 1]);
            }
            auto* row = reinterpret_cast<QRgb*>(out.scanLine(dy)) + area.x();
            for (size_t i = 0; i < sum.size(); ++i) {
                const quint64 n = quint64(y1 - y0) * quint64(colStart[i + 1] - colStart[i]);
                // The reduced size rounds up, so its last pixel may hold no centre: 3 box pixels
                // at 3/4 make 3 columns, and the third would start at box pixel 3, past the end.
                if (n == 0) {
                    row[i] = back;
                    continue;
                }
                // Adding half the count rounds to nearest: a sum of 5 over 2 pixels gives (5 + 1)
                // / 2 = 3.
                const quint64 v = sum[i], half = n / 2;
                row[i] = qRgb(int(((v >> 42) + half) / n), int((((v >> 21) & 0x1FFFFF) + half) / n),
                              int(((v & 0x1FFFFF) + half) / n));
            }
        }
    });
}

} // namespace

BoxView::Scale BoxView::normalised(Scale s) {
    s.num = std::max(1, s.num);
    s.den = std::max(1, s.den);
    const int g = std::gcd(s.num, s.den);
    s = {s.num / g, s.den / g};
    // An enlargement loses its fraction: 5/2 becomes 2/1.
    if (s.num > s.den && s.den != 1) s = {s.num / s.den, 1};
    // At most 64 x 64 box pixels in a display pixel: their sums must fit the reduction's words.
    if (s.den > 64 * qint64(s.num)) s = {1, 64};
    return s;
}

bool BoxView::setScale(Scale s) {
    // Normalising before the comparison means that 2/4 set over 1/2 returns false and keeps the
    // cache.
    s = normalised(s);
    if (s == m_scale) return false;
    m_scale = s;
    m_valid = false;
    if (s.num >= s.den) m_reduced = QImage(); // no reduced view to keep
    return true;
}

QSize BoxView::extent(QSize inner) const {
    return QSize(int(ceilDiv(qint64(inner.width()) * m_scale.num, m_scale.den)),
                 int(ceilDiv(qint64(inner.height()) * m_scale.num, m_scale.den)));
}

QRect BoxView::toDisplay(const QRect& box) const {
    if (box.isNull()) return {};
    // The far edge rounds up, so every display pixel a box pixel touches is in.
    auto lo = [this](int v) { return floorDiv(qint64(v) * m_scale.num, m_scale.den); };
    // QRect's right and bottom are inclusive, hence the + 1 before scaling and the - 1 after: at
    // 1/3, box pixels 2 to 3 give display pixels 0 to 1.
    auto hi = [this](int v) { return ceilDiv(qint64(v) * m_scale.num, m_scale.den); };
    // The limits keep the corners within int, and the rectangle's width and height too.
    auto fit = [](qint64 v) { return int(std::clamp<qint64>(v, -1000000000, 1000000000)); };
    return QRect(QPoint(fit(lo(box.left())), fit(lo(box.top()))),
                 QPoint(fit(hi(box.right() + 1) - 1), fit(hi(box.bottom() + 1) - 1)));
}

QPointF BoxView::toBox(QPointF display) const {
    return m_scale == Scale{} ? display : display * m_scale.den / m_scale.num;
}

QPoint BoxView::holder(QPoint box) const {
    const Reduction r{m_scale.num, m_scale.den};
    return QPoint(int(r.holder(box.x())), int(r.holder(box.y())));
}

void BoxView::lookChanged(const QRect& box) {
    // An invalid cache is redone whole anyway. Otherwise changes gather in one bounding rectangle,
    // so two distant ones also redo what lies between them.
    if (!m_valid) return;
    if (box.isNull())
        m_valid = false;
    else
        m_stale |= box;
}

void BoxView::refreshReduced(const QImage& look, const BoxOverlays& over, Scale device, QRgb back) {
    const Reduction red{device.num, device.den};
    const QSize size(int(ceilDiv(qint64(look.width()) * device.num, device.den)),
                     int(ceilDiv(qint64(look.height()) * device.num, device.den)));
    if (!m_valid || !(m_reducedAt == device) || m_reduced.size() != size) {
        m_reduced = QImage(size, QImage::Format_RGB32);
        reduceInto(look, over, m_reduced, m_reduced.rect(), red, back);
        // After a failed allocation the cache stays invalid, and the next call tries again.
        m_valid = !m_reduced.isNull();
        m_reducedAt = device;
        m_stale = QRect();
        return;
    }
    if (m_stale.isNull()) return;
    const QRect& s = m_stale;
    const QRect display(QPoint(int(red.holder(s.left())), int(red.holder(s.top()))),
                        QPoint(int(red.holder(s.right())), int(red.holder(s.bottom()))));
    reduceInto(look, over, m_reduced, display, red, back);
    m_stale = QRect();
}

QImage BoxView::render(const QImage& look, const BoxOverlays& over, const QRect& display, int k,
                       QRgb back) {
    QImage part(display.size() * k, QImage::Format_RGB32);
    if (part.isNull()) return part;
    part.fill(back);
    if (look.isNull()) return part;
    const QRect device(display.topLeft() * k, display.size() * k);
    // k can lift a reduction to full detail: 1/2 at k = 2 is 2/2, and the pixels are copied
    // unreduced.
    const qint64 num = qint64(m_scale.num) * k, den = m_scale.den;
    if (num >= den) { // enlarged on the device, or as it is: each pixel its own square
        const QRect from(
            QPoint(int(floorDiv(device.left() * den, num)), int(floorDiv(device.top() * den, num))),
            QPoint(int(floorDiv(qint64(device.right()) * den, num)),
                   int(floorDiv(qint64(device.bottom()) * den, num))));
        const QRect src = from.intersected(look.rect());
        if (!src.isEmpty()) {
            // Marks are painted on a copy of the visible part, which leaves the look itself
            // unmarked.
            QImage piece = look.copy(src);
            over.paintMarks(piece, src.topLeft());
            // The source column for each image column, worked out once for all rows; -1 leaves the
            // background. At scale 3 and k = 1, device columns 7 to 10 take box pixels 2, 2, 3, 3.
            std::vector<int> col(size_t(part.width()), -1);
            for (int x = 0; x < part.width(); ++x) {
                const qint64 bx = floorDiv(qint64(device.left() + x) * den, num);
                if (bx >= src.left() && bx <= src.right()) col[size_t(x)] = int(bx) - src.left();
            }
            for (int y = 0; y < part.height(); ++y) {
                const qint64 by = floorDiv(qint64(device.top() + y) * den, num);
                if (by < src.top() || by > src.bottom()) continue;
                const auto* in =
                    reinterpret_cast<const QRgb*>(piece.constScanLine(int(by) - src.top()));
                auto* out = reinterpret_cast<QRgb*>(part.scanLine(y));
                for (size_t x = 0; x < col.size(); ++x)
                    if (col[x] >= 0) out[x] = in[col[x]];
            }
        }
    } else {
        const qint64 g = std::gcd(num, den);
        refreshReduced(look, over, Scale{int(num / g), int(den / g)}, back);
        const QRect have = device.intersected(m_reduced.rect());
        for (int y = have.top(); y <= have.bottom(); ++y)
            std::copy_n(reinterpret_cast<const QRgb*>(m_reduced.constScanLine(y)) + have.left(),
                        have.width(),
                        reinterpret_cast<QRgb*>(part.scanLine(y - device.top())) +
                            (have.left() - device.left()));
    }
    // Lines are drawn after the reduction, so averaging does not fade them.
    if (over.hasOutline()) {
        std::array<QLine, 4> lines = over.outline();
        for (QLine& l : lines) l = QLine(holder(l.p1()), holder(l.p2()));
        BoxOverlays::drawOutline(part, display.topLeft(), k, lines);
    }
    if (over.hasRegions())
        BoxOverlays::drawRegions(part, display.topLeft(), k, over.regionLines(),
                                 over.regionNumbers(), [this](QPoint p) { return holder(p); });
    if (over.hasGuides()) {
        std::vector<QLine> lines = over.guides();
        for (QLine& l : lines) l = QLine(holder(l.p1()), holder(l.p2()));
        BoxOverlays::drawGuides(part, display.topLeft(), k, lines);
    }
    return part;
}
