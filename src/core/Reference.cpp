/*
 * Reduces the searched area to a byte mask of pixels that meet a rule, in parallel, then
 * flood-fills that mask serially to find the largest connected region. The mask is both the fill's
 * input and its record of visits, so each pixel joins one region at most. Two further functions
 * work on results alone: one judges a region's proportions, the other compares pixel counts with
 * their median.
 */
#include "core/Reference.h"

#include "core/Parallel.h"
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
    auto slices = sliceRows(0, h, std::max(1, (1 << 18) / w)); // a quarter megapixel a thread
    forEachSlice(slices, [&](const RowSlice& s) {
        for (int y = s.begin; y < s.end; ++y) {
            // Rows are read as QRgb without conversion, so the picture must hold 32-bit pixels.
            const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(a.top + y));
            std::uint8_t* out = open.data() + size_t(y) * size_t(w);
            for (int x = 0; x < w; ++x) out[x] = rule.meets(row[a.left + x]);
        }
    });
    std::optional<ReferenceRegion> best;
    // A scan-line fill: a run is closed whole and seeds the runs that touch it in
    // the rows above and below (across corners too), so the stack holds runs.
    std::vector<std::pair<int, int>> stack;
    auto at = [&](int x, int y) -> std::uint8_t& {
        return open[size_t(y) * size_t(w) + size_t(x)];
    };
    for (int sy = 0; sy < h; ++sy)
        for (int sx = 0; sx < w; ++sx) {
            if (!at(sx, sy)) continue;
            ReferenceRegion region;
            int x0 = w, y0 = h, x1 = -1, y1 = -1;
            stack.assign(1, {sx, sy});
            while (!stack.empty()) {
                const auto [x, y] = stack.back();
                stack.pop_back();
                // Two runs can seed the same neighbour; whichever seed is popped second finds it
                // closed already.
                if (!at(x, y)) continue;
                int lo = x, hi = x;
                while (lo > 0 && at(lo - 1, y)) --lo;
                while (hi + 1 < w && at(hi + 1, y)) ++hi;
                for (int i = lo; i <= hi; ++i) at(i, y) = 0;
                region.pixels += std::uint64_t(hi - lo + 1);
                x0 = std::min(x0, lo), x1 = std::max(x1, hi), y0 = std::min(y0, y),
                y1 = std::max(y1, y);
                for (int ny : {y - 1, y + 1}) {
                    if (ny < 0 || ny >= h) continue;
                    // The window reaches one pixel past each end of the run, which is what joins
                    // regions across corners. Only a pixel that starts an open stretch within the
                    // window is pushed.
                    for (int i = std::max(0, lo - 1); i <= std::min(w - 1, hi + 1); ++i)
                        if (at(i, ny) && (i == std::max(0, lo - 1) || !at(i - 1, ny)))
                            stack.emplace_back(i, ny); // one seed a run
                }
            }
            if (best && region.pixels <= best->pixels) continue; // the first of equals stays
            region.box = QRect(QPoint(a.left + x0, a.top + y0), QPoint(a.left + x1, a.top + y1));
            region.touchesEdge = x0 == 0 || y0 == 0 || x1 == w - 1 || y1 == h - 1;
            // Multiplied as doubles, since width times height of a large box could overflow an
            // int.
            region.fill =
                double(region.pixels) / (double(region.box.width()) * region.box.height());
            best = region;
        }
    return best;
}

bool compact(const ReferenceRegion& r) {
    const double longSide = std::max(r.box.width(), r.box.height());
    const double shortSide = std::min(r.box.width(), r.box.height());
    // A box of 30 by 10 passes the length test and one of 31 by 10 does not.
    return r.fill >= 0.5 && longSide <= 3 * shortSide;
}

std::optional<ReferenceDrift> referenceDrift(const std::vector<std::uint64_t>& sizes) {
    if (sizes.size() < 3) return std::nullopt;
    std::vector<std::uint64_t> sorted = sizes;
    // Sorts only as far as the middle needs. An even count takes the upper of the two middle
    // sizes: the third smallest of four. Sizes 100, 110 and 125 have the median 110, and 100 is
    // off by about -0.09.
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
    ReferenceDrift d;
    d.median = double(sorted[sorted.size() / 2]);
    for (std::uint64_t n : sizes) d.off.push_back((double(n) - d.median) / d.median);
    return d;
}
