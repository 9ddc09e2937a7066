#include "core/Reference.h"

#include "core/Tally.h"

#include <algorithm>
#include <vector>

std::optional<ReferenceRegion> largestRegion(const QImage& picture, const RuleTable& rule,
                                             const std::optional<QRect>& rect) {
    const QRect r = rect.value_or(picture.rect());
    const TallyArea a =
        clipArea(r.x(), r.y(), r.width(), r.height(), picture.width(), picture.height());
    const int w = a.right - a.left, h = a.bottom - a.top;
    if (w <= 0 || h <= 0) return std::nullopt;
    // 1: meets the rule, not yet visited; 0: does not, or visited.
    std::vector<std::uint8_t> open(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(a.top + y));
        for (int x = 0; x < w; ++x)
            open[size_t(y) * size_t(w) + size_t(x)] = rule.meets(row[a.left + x]);
    }
    std::optional<ReferenceRegion> best;
    std::vector<std::uint32_t> stack;
    for (size_t start = 0; start < open.size(); ++start) {
        if (!open[start]) continue;
        ReferenceRegion region;
        int x0 = w, y0 = h, x1 = -1, y1 = -1;
        open[start] = 0;
        stack.assign(1, std::uint32_t(start));
        while (!stack.empty()) {
            const std::uint32_t i = stack.back();
            stack.pop_back();
            const int x = int(i % std::uint32_t(w)), y = int(i / std::uint32_t(w));
            ++region.pixels;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const size_t n = size_t(ny) * size_t(w) + size_t(nx);
                    if (open[n]) open[n] = 0, stack.push_back(std::uint32_t(n));
                }
        }
        if (best && region.pixels <= best->pixels) continue; // the first of equals stays
        region.box = QRect(QPoint(a.left + x0, a.top + y0), QPoint(a.left + x1, a.top + y1));
        region.touchesEdge = x0 == 0 || y0 == 0 || x1 == w - 1 || y1 == h - 1;
        region.fill = double(region.pixels) / (double(region.box.width()) * region.box.height());
        best = region;
    }
    return best;
}

bool compact(const ReferenceRegion& r) {
    const double longSide = std::max(r.box.width(), r.box.height());
    const double shortSide = std::min(r.box.width(), r.box.height());
    return r.fill >= 0.5 && longSide <= 3 * shortSide;
}
