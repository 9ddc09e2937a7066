/*
 * Gives each 24-bit colour a level of a quantity, counts a picture's levels and picks a cut
 * between them. LevelTable::compile does the costly evaluation once, so that counting is a lookup
 * a pixel; colours without a value are counted apart and never reach the histogram. otsuCut and
 * triangleCut work on that histogram alone. Both put levels below the cut on one side and the cut
 * and above on the other, and report separability for it.
 */
#include "core/Threshold.h"

#include "core/Parallel.h"

#include <QtConcurrent/QtConcurrentMap>
#include <numeric>

std::shared_ptr<const LevelTable> LevelTable::compile(Quantity q) {
    auto t = std::make_shared<LevelTable>();
    t->m_q = q;
    t->m_level.assign(size_t(1) << 24, 0);
    t->m_none.assign(size_t(1) << 18, 0);
    std::vector<int> reds(256);
    std::iota(reds.begin(), reds.end(), 0);
    // One red level a job: its 65536 colours alone in their part of each table.
    QtConcurrent::blockingMap(reds, [q, t = t.get()](int r) {
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b) {
                // The index equals the low 24 bits of a QRgb. Colour (1, 2, 3) is 66051: word
                // 1032, bit 3 of m_none. A red level fills 1024 whole words there, so no two jobs
                // write to the same one.
                const std::uint32_t i =
                    std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
                if (const auto v = valueOf(q, r, g, b))
                    t->m_level[i] = std::uint8_t(levelOf(q, *v));
                else
                    t->m_none[i >> 6] |= std::uint64_t(1) << (i & 63);
            }
    });
    return t;
}

void countLevels(const PixelRows& rows, const TallyArea& area, const LevelTable& table,
                 Histogram256& hist, std::uint64_t& noValue) {
    for (int y = area.top; y < area.bottom; ++y) {
        const QRgb* row = rows.row(y);
        for (int x = area.left; x < area.right; ++x) {
            // A negative level means no value; it must be tested before it serves as an index.
            const int l = table.level(row[x]);
            if (l < 0)
                ++noValue;
            else
                ++hist[size_t(l)];
        }
    }
}

Histogram256 levelHistogram(const QImage& picture, const LevelTable& table,
                            const std::optional<QRect>& rect, std::uint64_t* noValue) {
    const QRect r = rect.value_or(picture.rect());
    const TallyArea a =
        clipArea(r.x(), r.y(), r.width(), r.height(), picture.width(), picture.height());
    const PixelRows rows = PixelRows::reading(picture);
    auto slices = sliceRows(a.top, a.bottom, 64);
    std::vector<std::pair<Histogram256, std::uint64_t>> parts(slices.size());
    forEachSlice(slices, [&](const RowSlice& s) {
        // Each slice writes only its own entry, so the threads need no lock; the entries are added
        // up afterwards.
        auto& [h, none] = parts[size_t(s.index)];
        h.fill(0);
        none = 0;
        countLevels(rows, {a.left, a.right, s.begin, s.end}, table, h, none);
    });
    Histogram256 all{};
    std::uint64_t none = 0;
    for (const auto& [h, n] : parts) {
        for (size_t i = 0; i < 256; ++i) all[i] += h[i];
        none += n;
    }
    if (noValue) *noValue = none;
    return all;
}

// The share of the total variance that lies between the two sides of t. Ten pixels at level 0 and
// ten at 100, cut at 50, give 0.25 * 10000 / 2500 = 1.
double separability(const Histogram256& h, int t) {
    double n = 0, sum = 0, sum2 = 0, n0 = 0, sum0 = 0;
    for (int i = 0; i < 256; ++i) {
        const double c = double(h[size_t(i)]);
        n += c, sum += c * i, sum2 += c * i * i;
        if (i < t) n0 += c, sum0 += c * i;
    }
    if (n == 0) return 0;
    const double mean = sum / n, total = sum2 / n - mean * mean;
    // A single level or an empty side would divide by zero below, so it scores 0.
    if (total <= 0 || n0 == 0 || n0 == n) return 0;
    const double m0 = sum0 / n0, m1 = (sum - sum0) / (n - n0);
    const double w0 = n0 / n, w1 = 1 - w0;
    return w0 * w1 * (m0 - m1) * (m0 - m1) / total;
}

std::optional<Cut> otsuCut(const Histogram256& h) {
    // Whole-number sums: the between-class variance compared exactly enough in
    // long double for counts of a few billion pixels.
    long double n = 0, sum = 0;
    int levels = 0;
    for (int i = 0; i < 256; ++i) {
        n += h[size_t(i)], sum += static_cast<long double>(h[size_t(i)]) * i;
        levels += h[size_t(i)] > 0;
    }
    if (levels < 2) return std::nullopt;
    long double n0 = 0, sum0 = 0, best = -1;
    int cut = 1;
    for (int t = 1; t < 256; ++t) {
        n0 += h[size_t(t - 1)], sum0 += static_cast<long double>(h[size_t(t - 1)]) * (t - 1);
        const long double n1 = n - n0;
        if (n0 == 0 || n1 == 0) continue;
        const long double d = sum0 / n0 - (sum - sum0) / n1;
        // This is the between-class variance times n squared, a constant factor that leaves the
        // maximum where it is.
        const long double between = n0 * n1 * d * d;
        // A tie keeps the lowest cut: with only levels 10 and 200 filled, each t from 11 to 200
        // scores the same and 11 is taken.
        if (between > best) best = between, cut = t;
    }
    return Cut{cut, separability(h, cut)};
}

std::optional<Cut> triangleCut(const Histogram256& h) {
    int first = -1, last = -1, peak = 0, levels = 0;
    for (int i = 0; i < 256; ++i) {
        if (h[size_t(i)] == 0) continue;
        if (first < 0) first = i;
        last = i;
        ++levels;
        if (h[size_t(i)] > h[size_t(peak)]) peak = i;
    }
    if (levels < 2) return std::nullopt;
    const bool above = last - peak >= peak - first; // the longer side
    const int end = above ? last : first;
    // Distance from the line (peak, h[peak]) to (end, 0), up to a constant factor.
    const double hp = double(h[size_t(peak)]);
    // Never 0: with two levels or more, the longer side has some length.
    const double dx = end - peak;
    double best = -1;
    int at = peak;
    for (int i = std::min(peak, end); i <= std::max(peak, end); ++i) {
        // With a peak of 1000 at level 100 and the end at 200, a count of 100 at level 120 gives
        // 200 + 100 - 1000 = -700, as the line stands at 800 there.
        const double d = hp * (i - peak) / dx + double(h[size_t(i)]) - hp; // below the line: < 0
        const double dist = -d;
        if (dist > best) best = dist, at = i;
    }
    // The level found goes with the tail's far side when the tail is below, hence the + 1. The
    // clamp keeps the cut within the 1..255 that otsuCut also uses.
    const int cut = std::clamp(above ? at : at + 1, 1, 255);
    return Cut{cut, separability(h, cut)};
}
