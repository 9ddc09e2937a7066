/*
 * Counts how often each density occurs in an area of a picture and can mark the pixels in range.
 * tallyPass cuts the area into chunks of rows that threads take from a shared counter; each chunk
 * goes through tallyRows to countRow and has a histogram of its own, so no counting needs a lock.
 * RunCounter feeds countRow directly, one run at a time. Results are added to the caller's
 * histogram, which must therefore be cleared beforehand if a fresh count is wanted.
 */
#include "core/Tally.h"
#include <QElapsedTimer>
#include <QSemaphore>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <memory>

#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

using Parts = std::array<std::array<std::uint32_t, 256>, 4>;

// One pixel the plain way: for the ends of a row, and where there is no SSE2.
template <Channel ch, bool mark>
inline void onePixel(const QRgb* in, uchar* marks, int x, std::uint32_t* part, int kara, int made) {
    const QRgb p = in[x];
    const int d = densityOf(qRed(p), qGreen(p), qBlue(p), ch);
    ++part[d];
    if constexpr (mark) marks[x] = (d >= kara && d <= made) ? 0xFF : 0;
}

#ifdef __SSE2__
// Sixteen pixels at a time: densities into bytes, which are then counted and,
// with marks, tested against the range byte by byte.
template <Channel ch> inline __m128i keyOf(__m128i p) {
    const __m128i byte = _mm_set1_epi32(0xFF);
    if constexpr (ch == Channel::Red) return _mm_and_si128(_mm_srli_epi32(p, 16), byte);
    if constexpr (ch == Channel::Green) return _mm_and_si128(_mm_srli_epi32(p, 8), byte);
    if constexpr (ch == Channel::Blue) return _mm_and_si128(p, byte);
    // The average's key is the sum plus 1, at most 766; the division by 3 waits until the keys are
    // in 16-bit lanes.
    const __m128i rb =
        _mm_add_epi32(_mm_and_si128(_mm_srli_epi32(p, 16), byte), _mm_and_si128(p, byte));
    return _mm_add_epi32(_mm_add_epi32(rb, _mm_and_si128(_mm_srli_epi32(p, 8), byte)),
                         _mm_set1_epi32(1));
}

// Eight keys to eight densities in 16-bit lanes; t / 3 is (t * 43691) >> 17 for t < 2^15.
template <Channel ch> inline __m128i densities(__m128i keysA, __m128i keysB) {
    const __m128i k = _mm_packs_epi32(keysA, keysB);
    if constexpr (ch != Channel::Average) return k;
    // The high half of the product is already a shift by 16, so one more bit makes 17. White: 766
    // * 43691 has the high half 510, and half of that is 255. The constant is negative as a short,
    // but this multiply reads it as unsigned.
    return _mm_srli_epi16(_mm_mulhi_epu16(k, _mm_set1_epi16(short(43691))), 1);
}

template <Channel ch, bool mark>
void countRow(const QRgb* in, uchar* marks, int width, Parts& part, int kara, int made) {
    // Both bounds must lie in 0..255, since they are cut to a byte here.
    const __m128i lo = _mm_set1_epi8(char(kara)), hi = _mm_set1_epi8(char(made));
    constexpr int kBlock = 2048;
    alignas(16) std::uint8_t d[kBlock];
    for (int b = 0; b < width; b += kBlock) {
        const int n = std::min(kBlock, width - b);
        const QRgb* src = in + b;
        int i = 0;
        for (; i + 16 <= n; i += 16) {
            __m128i key[4];
            for (int k = 0; k < 4; ++k)
                key[k] =
                    keyOf<ch>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 4 * k)));
            const __m128i dens =
                _mm_packus_epi16(densities<ch>(key[0], key[1]), densities<ch>(key[2], key[3]));
            _mm_store_si128(reinterpret_cast<__m128i*>(d + i), dens);
            // SSE2 has no unsigned byte comparison, so max(dens, lo) == dens stands for dens >=
            // lo, and min likewise for the upper bound. Equality yields 0xFF, which is the mark
            // itself.
            if constexpr (mark) { // kara <= d <= made, unsigned
                const __m128i in_range =
                    _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(dens, lo), dens),
                                  _mm_cmpeq_epi8(_mm_min_epu8(dens, hi), dens));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(marks + b + i), in_range);
            }
        }
        // i is a multiple of 16 here, so steps of four end exactly at i and leave nothing over.
        int j = 0;
        for (; j + 4 <= i; j += 4) {
            ++part[0][d[j]];
            ++part[1][d[j + 1]];
            ++part[2][d[j + 2]];
            ++part[3][d[j + 3]];
        }
        // The last pixels, at most 15 and only in a row's final block, since 2048 is a multiple of
        // 16.
        for (; i < n; ++i)
            onePixel<ch, mark>(src, mark ? marks + b : nullptr, i, part[size_t(i & 3)].data(), kara,
                               made);
    }
}
#else
template <Channel ch, bool mark>
void countRow(const QRgb* in, uchar* marks, int width, Parts& part, int kara, int made) {
    for (int x = 0; x < width; ++x)
        onePixel<ch, mark>(in, marks, x, part[size_t(x & 3)].data(), kara, made);
}
#endif

template <Channel ch, bool mark>
void tallyKernel(PixelRows px, MarkRows marks, const TallyArea& area, Histogram256& hist, int kara,
                 int made) {
    // Four partial counts keep neighbouring equal pixels from waiting on each other.
    Parts part{};
    const int width = area.right - area.left;
    // Empties the partial counts as it adds them, so it can run many times without counting a
    // pixel twice.
    auto flush = [&] {
        for (auto& p : part)
            for (size_t d = 0; d < 256; ++d) hist[d] += p[d], p[d] = 0;
    };
    // Flush before any 32-bit partial count could wrap.
    const int rowsPerFlush = std::max(
        1, int((std::numeric_limits<std::uint32_t>::max() / 4) / unsigned(std::max(1, width))));
    for (int y = area.top, n = 0; y < area.bottom; ++y, ++n) {
        // Tested before the row is counted. At width 4000 the limit is 268435 rows, low enough
        // even if all those pixels fell into one count.
        if (n == rowsPerFlush) flush(), n = 0;
        const QRgb* row = px.row(y) + area.left;
        uchar* out = mark ? marks.row(y) + area.left : nullptr;
        countRow<ch, mark>(row, out, width, part, kara, made);
    }
    flush();
}

template <Channel ch>
void tallyChannel(PixelRows px, MarkRows marks, const TallyArea& area, Histogram256& hist, int kara,
                  int made) {
    // Whether to mark is settled once here, so the pixel loops carry no test for it.
    if (marks.base == nullptr)
        tallyKernel<ch, false>(px, marks, area, hist, kara, made);
    else
        tallyKernel<ch, true>(px, marks, area, hist, kara, made);
}

} // namespace

void tallyRows(PixelRows px, MarkRows marks, const TallyArea& area, Channel ch, Histogram256& hist,
               int kara, int made) {
    // The area must already lie inside the picture, as clipArea makes it: nothing further down
    // checks the bounds.
    if (area.right <= area.left || area.bottom <= area.top) return;
    switch (ch) {
    case Channel::Red:
        tallyChannel<Channel::Red>(px, marks, area, hist, kara, made);
        break;
    case Channel::Green:
        tallyChannel<Channel::Green>(px, marks, area, hist, kara, made);
        break;
    case Channel::Blue:
        tallyChannel<Channel::Blue>(px, marks, area, hist, kara, made);
        break;
    default:
        tallyChannel<Channel::Average>(px, marks, area, hist, kara, made);
        break;
    }
}

void RunCounter::add(const QRgb* row, int x0, int x1) {
    const int width = x1 - x0;
    if (width <= 0) return;
    // The limit is on pixels held in all four parts together, so it holds whatever their colours
    // are.
    if (m_pending + std::uint64_t(width) > std::numeric_limits<std::uint32_t>::max() / 4)
        addTo(m_done); // before any partial count could wrap
    switch (m_ch) {
    case Channel::Red:
        countRow<Channel::Red, false>(row + x0, nullptr, width, m_part, 0, 255);
        break;
    case Channel::Green:
        countRow<Channel::Green, false>(row + x0, nullptr, width, m_part, 0, 255);
        break;
    case Channel::Blue:
        countRow<Channel::Blue, false>(row + x0, nullptr, width, m_part, 0, 255);
        break;
    default:
        countRow<Channel::Average, false>(row + x0, nullptr, width, m_part, 0, 255);
        break;
    }
    m_pending += std::uint64_t(width);
}

void RunCounter::addTo(Histogram256& hist) {
    for (auto& p : m_part)
        for (size_t d = 0; d < 256; ++d) hist[d] += p[d], p[d] = 0;
    m_pending = 0;
    // When add() empties the partial counts into m_done itself, this step must be skipped: it
    // would add m_done to itself and then clear it, losing the earlier counts.
    if (&hist != &m_done)
        for (size_t d = 0; d < 256; ++d) hist[d] += m_done[d], m_done[d] = 0;
}

void tallyPass(PixelRows px, MarkRows marks, const TallyArea& area, Channel ch, Histogram256& hist,
               int kara, int made, qint64 frameMs,
               const std::function<void(const PassFrame&)>& onFrame, int chunkPixels) {
    const int width = area.right - area.left, rows = area.bottom - area.top;
    if (width <= 0 || rows <= 0) return;
    // At width 4000 a chunk is 262144 / 4000 = 65 rows, so 3000 rows make 47 chunks, the last of
    // 10 rows. A picture wider than chunkPixels still gets one row a chunk.
    const int chunkRows = std::max(1, chunkPixels / width);
    const int chunks = (rows + chunkRows - 1) / chunkRows;
    std::vector<Histogram256> counts(static_cast<size_t>(chunks));
    std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[size_t(chunks)]);
    for (int i = 0; i < chunks; ++i) done[size_t(i)].store(false, std::memory_order_relaxed);
    std::atomic<int> next{0};

    // Takes the next chunk and counts it; false when none is left.
    auto countOne = [&] {
        // Each thread gets a different index even with relaxed order; the counter runs past chunks
        // as threads find nothing left.
        const int i = next.fetch_add(1, std::memory_order_relaxed);
        if (i >= chunks) return false;
        TallyArea piece = area;
        piece.top = area.top + i * chunkRows;
        piece.bottom = std::min(area.bottom, piece.top + chunkRows);
        auto& c = counts[size_t(i)];
        c.fill(0);
        tallyRows(px, marks, piece, ch, c, kara, made);
        // Release pairs with the acquire in showFrame: once the flag is seen, the chunk's counts
        // are complete and can be read while other chunks are still being counted.
        done[size_t(i)].store(true, std::memory_order_release);
        return true;
    };

    QThreadPool* pool = QThreadPool::globalInstance();
    // One less than the threads wanted, as the calling thread counts too; a single chunk starts no
    // helper.
    const int helpers = std::min(chunks, std::max(1, pool->maxThreadCount())) - 1;
    // The helpers use this function's locals by reference, so it must not return before each has
    // released once, even one that started too late to find a chunk.
    QSemaphore finished;
    for (int t = 0; t < helpers; ++t)
        pool->start([&] {
            while (countOne()) {
            }
            finished.release();
        });

    // The calling thread counts too, and between its chunks shows the rows that
    // are counted without a gap from the top.
    Histogram256 prefix{};
    int shown = 0;
    QElapsedTimer frame;
    frame.start();
    auto showFrame = [&] {
        if (!onFrame || frame.elapsed() < frameMs) return;
        frame.restart();
        const int before = shown;
        // Chunks may finish out of order; this stops at the first unfinished one, so the prefix
        // has no gap and each chunk enters it once.
        while (shown < chunks && done[size_t(shown)].load(std::memory_order_acquire)) {
            for (size_t d = 0; d < 256; ++d) prefix[d] += counts[size_t(shown)][d];
            ++shown;
        }
        // No frame without new rows, nor for the complete count, which the caller finds in hist on
        // return.
        if (shown == before || shown == chunks) return;
        onFrame({std::min(area.bottom, area.top + shown * chunkRows) - 1, prefix});
    };
    while (countOne()) showFrame();
    while (!finished.tryAcquire(helpers, int(std::clamp<qint64>(frameMs, 1, 16)))) showFrame();
    // All helpers have finished here, so the counts are read without looking at the flags. They
    // are summed afresh, since the prefix may have stopped short.
    for (const auto& c : counts)
        for (size_t d = 0; d < 256; ++d) hist[d] += c[d];
}

// Sums are in 64 bits, so a far corner beyond int does not overflow. In a picture 100 wide, x0 =
// -10 and w = 30 give [0, 20), and x0 = 150 gives the empty [100, 100). A negative size counts as
// 0.
TallyArea clipArea(qint64 x0, qint64 y0, qint64 w, qint64 h, int pictureWidth, int pictureHeight) {
    TallyArea a;
    a.left = int(std::clamp<qint64>(x0, 0, pictureWidth));
    a.right = int(std::clamp<qint64>(x0 + std::max<qint64>(w, 0), a.left, pictureWidth));
    a.top = int(std::clamp<qint64>(y0, 0, pictureHeight));
    a.bottom = int(std::clamp<qint64>(y0 + std::max<qint64>(h, 0), a.top, pictureHeight));
    return a;
}

Histogram256 countArea(const QImage& picture, Channel ch, const std::optional<QRect>& rect) {
    const QRect r = rect.value_or(picture.rect());
    const TallyArea a =
        clipArea(r.x(), r.y(), r.width(), r.height(), picture.width(), picture.height());
    Histogram256 hist{};
    // With no marks the range 0..255 decides nothing, and with no callback no frame is shown.
    tallyPass(PixelRows::reading(picture), {}, a, ch, hist, 0, 255, 0, {});
    return hist;
}

Folded fold(const Histogram256& hist, int kara, int made) {
    Folded f;
    std::array<std::uint64_t, 52> bins{};
    for (size_t d = 0; d < 256; ++d) {
        bins[d / 5] += hist[d];
        f.ten += double(hist[d]);
        if (int(d) >= kara && int(d) <= made) f.kazu += double(hist[d]);
    }
    // Only the bins are limited to Long; ten and kazu are doubles and keep larger counts.
    for (size_t i = 0; i < 52; ++i)
        f.dosu[i] =
            Long(std::min<std::uint64_t>(bins[i], std::uint64_t(std::numeric_limits<Long>::max())));
    return f;
}
