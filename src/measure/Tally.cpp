#include "measure/Tally.h"
#include "measure/Parallel.h"

#include <limits>

namespace {

template <Channel ch>
void tallyKernel(PixelRows px, const TallyArea& area, Histogram256& hist, bool mark, int kara,
                 int made) {
    // Four partial counts keep neighbouring equal pixels from waiting on each other.
    std::array<std::array<std::uint32_t, 256>, 4> part{};
    const int width = area.right - area.left;
    auto flush = [&] {
        for (auto& p : part)
            for (size_t d = 0; d < 256; ++d) hist[d] += p[d], p[d] = 0;
    };
    // Flush before any 32-bit partial count could wrap.
    const int rowsPerFlush =
        std::max(1, int((std::numeric_limits<std::uint32_t>::max() / 4) / std::max(1, width)));
    for (int y = area.top, n = 0; y < area.bottom; ++y, ++n) {
        if (n == rowsPerFlush) flush(), n = 0;
        QRgb* row = px.row(y) + area.left;
        int x = 0;
        if (!mark) {
            for (; x + 4 <= width; x += 4) {
                for (int k = 0; k < 4; ++k) {
                    const QRgb p = row[x + k];
                    ++part[size_t(k)][size_t(densityOf(qRed(p), qGreen(p), qBlue(p), ch))];
                }
            }
            for (; x < width; ++x) {
                const QRgb p = row[x];
                ++part[0][size_t(densityOf(qRed(p), qGreen(p), qBlue(p), ch))];
            }
        } else {
            for (; x < width; ++x) {
                const QRgb p = row[x];
                const int d = densityOf(qRed(p), qGreen(p), qBlue(p), ch);
                ++part[0][size_t(d)];
                if (d >= kara && d <= made) row[x] = kYellowPixel;
            }
        }
    }
    flush();
}

} // namespace

void tallyRows(PixelRows px, const TallyArea& area, Channel ch, Histogram256& hist, bool mark,
               int kara, int made) {
    if (area.right <= area.left || area.bottom <= area.top) return;
    switch (ch) {
    case Channel::Red:
        tallyKernel<Channel::Red>(px, area, hist, mark, kara, made);
        break;
    case Channel::Green:
        tallyKernel<Channel::Green>(px, area, hist, mark, kara, made);
        break;
    case Channel::Blue:
        tallyKernel<Channel::Blue>(px, area, hist, mark, kara, made);
        break;
    default:
        tallyKernel<Channel::Average>(px, area, hist, mark, kara, made);
        break;
    }
}

void tallyParallel(PixelRows px, const TallyArea& area, Channel ch, Histogram256& hist, bool mark,
                   int kara, int made) {
    const int width = std::max(1, area.right - area.left);
    // A slice of fewer than about 128k pixels costs more to hand out than to count.
    auto slices = sliceRows(area.top, area.bottom, std::max(1, (1 << 17) / width));
    std::vector<Histogram256> parts(slices.size());
    forEachSlice(slices, [&](const RowSlice& s) {
        TallyArea piece = area;
        piece.top = s.begin;
        piece.bottom = s.end;
        parts[size_t(s.index)].fill(0);
        tallyRows(px, piece, ch, parts[size_t(s.index)], mark, kara, made);
    });
    for (const auto& p : parts)
        for (size_t d = 0; d < 256; ++d) hist[d] += p[d];
}

Folded fold(const Histogram256& hist, int kara, int made) {
    Folded f;
    std::array<std::uint64_t, 52> bins{};
    for (size_t d = 0; d < 256; ++d) {
        bins[d / 5] += hist[d];
        f.ten += double(hist[d]);
        if (int(d) >= kara && int(d) <= made) f.kazu += double(hist[d]);
    }
    for (size_t i = 0; i < 52; ++i)
        f.dosu[i] =
            Long(std::min<std::uint64_t>(bins[i], std::uint64_t(std::numeric_limits<Long>::max())));
    return f;
}
