#pragma once
// Lines in whole pixels, for a box's drawing and for the outline over it. Each
// pixel of the line inside [0, w) x [0, h) goes to put(x, y) exactly once, so
// that a line drawn twice in xor leaves no trace; the result is their bounds.

#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace plot {

// A one-pixel line with both end points; dotted lines alternate two on, two off.
template <class Put>
QRect thinLine(int w, int h, int x0, int y0, int x1, int y1, bool dotted, Put put) {
    const qint64 dx = qint64(x1) - x0, dy = qint64(y1) - y0;
    const qint64 n = std::max(std::llabs(dx), std::llabs(dy));
    // Only the steps that can land inside are walked.
    qint64 tLo = 0, tHi = n;
    auto clip = [&](qint64 start, qint64 d, int size) {
        if (d == 0) {
            if (start < 0 || start >= size) tHi = -1;
            return;
        }
        double a = double(-1 - start) * double(n) / double(d);
        double b = double(size - start) * double(n) / double(d);
        if (a > b) std::swap(a, b);
        tLo = std::max(tLo, qint64(std::floor(a)) - 1);
        tHi = std::min(tHi, qint64(std::ceil(b)) + 1);
    };
    clip(x0, dx, w);
    clip(y0, dy, h);
    int minX = w, minY = h, maxX = -1, maxY = -1;
    auto divRound = [](qint64 num, qint64 den) { // floor((num + den / 2) / den), den > 0
        const qint64 q = num + den / 2;
        return q >= 0 ? q / den : -((-q + den - 1) / den);
    };
    for (qint64 t = tLo; t <= tHi; ++t) {
        if (dotted && (t & 2) != 0) continue;
        const qint64 x = n == 0 ? x0 : x0 + divRound(t * dx, n);
        const qint64 y = n == 0 ? y0 : y0 + divRound(t * dy, n);
        if (x < 0 || y < 0 || x >= w || y >= h) continue;
        const int ix = int(x), iy = int(y);
        put(ix, iy);
        minX = std::min(minX, ix), maxX = std::max(maxX, ix);
        minY = std::min(minY, iy), maxY = std::max(maxY, iy);
    }
    return maxX < 0 ? QRect() : QRect(QPoint(minX, minY), QPoint(maxX, maxY));
}

// A round pen of the given width: every pixel whose centre lies within width/2
// of the segment.
template <class Put>
QRect wideLine(int w, int h, int x0, int y0, int x1, int y1, int width, Put put) {
    const double r = width / 2.0;
    const double r2 = r * r + 1e-9;
    const int reach = int(std::ceil(r));
    const int top = std::max(0, std::min(y0, y1) - reach);
    const int bottom = std::min(h - 1, std::max(y0, y1) + reach);
    const double dx = double(x1) - x0, dy = double(y1) - y0;
    const double len2 = dx * dx + dy * dy;
    int minX = w, maxX = -1;
    for (int y = top; y <= bottom; ++y) {
        // The points of the segment within reach of this row bound the columns to test.
        double tA = 0, tB = 1;
        if (dy != 0) {
            tA = (y - reach - y0) / dy;
            tB = (y + reach - y0) / dy;
            if (tA > tB) std::swap(tA, tB);
            tA = std::clamp(tA, 0.0, 1.0);
            tB = std::clamp(tB, 0.0, 1.0);
        }
        const double xa = x0 + tA * dx, xb = x0 + tB * dx;
        const int left = std::max(0, int(std::floor(std::min(xa, xb))) - reach);
        const int right = std::min(w - 1, int(std::ceil(std::max(xa, xb))) + reach);
        for (int x = left; x <= right; ++x) {
            double t = len2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / len2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            const double ex = x - (x0 + t * dx), ey = y - (y0 + t * dy);
            if (ex * ex + ey * ey > r2) continue;
            put(x, y);
            minX = std::min(minX, x), maxX = std::max(maxX, x);
        }
    }
    return maxX < 0 ? QRect() : QRect(minX, top, maxX - minX + 1, bottom - top + 1);
}

} // namespace plot
