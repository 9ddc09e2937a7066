/*
 * Keeps the outline, guides, region outlines and scan marks that lie over a picture box, and draws
 * them onto images handed in by the caller. Bounds and clear methods return box pixels, so that a
 * caller can tell what area a change touches. The mark mask passes back and forth: takeMask gives
 * it up for writing, setMarks takes it back, and m_rows says how many rows from the top are shown.
 */
#include "window/BoxOverlays.h"
#include "core/BigImage.h"
#include "window/Plot.h"

#include <algorithm>
#include <utility>

void BoxOverlays::setOutline(QPoint a, QPoint b) {
    // In the order the band's four lines are drawn, so that corners xor alike.
    m_outline = {QLine(a.x(), a.y(), a.x(), b.y()), QLine(a.x(), a.y(), b.x(), a.y()),
                 QLine(b.x(), a.y(), b.x(), b.y()), QLine(a.x(), b.y(), b.x(), b.y())};
    m_hasOutline = true;
}

QRect BoxOverlays::outlineBounds() const {
    if (!m_hasOutline) return {};
    QRect r;
    for (const QLine& l : m_outline) r |= QRect(l.p1(), l.p2()).normalized();
    return r;
}

QRect BoxOverlays::clearOutline() {
    // Taken before the flag falls, as outlineBounds is empty without it.
    const QRect r = outlineBounds();
    m_hasOutline = false;
    return r;
}

void BoxOverlays::drawOutline(QImage& onto, QPoint origin, int k,
                              const std::array<QLine, 4>& lines) {
    // Rounded up so that a cut-off display pixel at the edge is still drawn: 101 image pixels at k
    // = 2 make 51, the last one clipped to a single column.
    const int w = (onto.width() + k - 1) / k, h = (onto.height() + k - 1) / k;
    for (const QLine& line : lines) {
        const QLine l = line.translated(-origin);
        plot::thinLine(w, h, l.x1(), l.y1(), l.x2(), l.y2(), true, [&](int x, int y) {
            for (int j = y * k; j < std::min(onto.height(), (y + 1) * k); ++j) {
                auto* row = reinterpret_cast<QRgb*>(onto.scanLine(j));
                for (int i = x * k; i < std::min(onto.width(), (x + 1) * k); ++i)
                    row[i] ^= 0x00FFFFFFu;
            }
        });
    }
}

QRect BoxOverlays::regionBounds() const {
    QRect r;
    for (const Outline& o : m_regionLines) r |= QRect(o.line.p1(), o.line.p2()).normalized();
    // Only the starting pixel is counted. The figures reach further, by display pixels whose size
    // in box pixels is not known here.
    for (const Number& n : m_regionNumbers) r |= QRect(n.at, QSize(1, 1));
    return r;
}

QRect BoxOverlays::guideBounds() const {
    QRect r;
    for (const QLine& l : m_guides) r |= QRect(l.p1(), l.p2()).normalized();
    return r;
}

QRect BoxOverlays::clearGuides() {
    const QRect r = guideBounds();
    m_guides.clear();
    return r;
}

void BoxOverlays::drawGuides(QImage& onto, QPoint origin, int k, std::span<const QLine> lines) {
    std::vector<Outline> solid;
    for (const QLine& l : lines) solid.push_back({l, kGuide});
    // The lines are already in display pixels, so the map changes nothing.
    drawRegions(onto, origin, k, solid, {}, [](QPoint p) { return p; });
}

QImage BoxOverlays::takeMask(QSize size, bool cleared) {
    // Moved out rather than copied, so that writing to the mask does not make QImage duplicate
    // shared memory.
    QImage mask = std::exchange(m_marks, QImage());
    m_rows = 0;
    // A null image has size 0 x 0 and would match an empty box by size alone.
    if (mask.size() == size && !mask.isNull()) {
        if (cleared) mask.fill(0);
        return mask;
    }
    mask = QImage(); // freed before the new one is taken
    return zeroedImage(size.width(), size.height(), QImage::Format_Grayscale8);
}

void BoxOverlays::setMarks(QImage mask, int rows) {
    m_marks = std::move(mask);
    m_rows = std::clamp(rows, 0, m_marks.height());
}

QRect BoxOverlays::clearMarks() {
    const QRect r = m_rows > 0 ? QRect(0, 0, m_marks.width(), m_rows) : QRect();
    // Hides the marks but leaves their bytes set, so a later scan of only part of the box must ask
    // takeMask for a cleared mask.
    m_rows = 0;
    return r;
}

QRect BoxOverlays::dropMarks() {
    const QRect r = clearMarks();
    m_marks = QImage();
    return r;
}

void BoxOverlays::paintMarks(QImage& part, QPoint at) const {
    if (m_rows <= 0) return;
    // Clipped to the rows shown, since rows below m_rows may hold old or unfinished marks.
    const QRect area = QRect(at, part.size()).intersected(QRect(0, 0, m_marks.width(), m_rows));
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* m = m_marks.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(part.scanLine(y - at.y()));
        for (int x = area.left(); x <= area.right(); ++x)
            if (m[x]) out[x - at.x()] = kYellow;
    }
}
