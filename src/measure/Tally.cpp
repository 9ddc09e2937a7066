/*
 * Counts how many pixels of an area have each of 256 densities in one channel, and can paint those
 * from kara to made yellow on the way. tallyPass cuts the area into chunks of whole rows, which
 * the calling thread and pool helpers take from one shared counter. Each chunk goes through
 * tallyRows into its own histogram, so counting needs no lock; the calling thread alone reports
 * progress and adds the chunks up. countArea uses splitArea for a rectangle that may reach past
 * the picture, and fold reduces a histogram to 52 bars and two totals.
 */
#include "measure/Tally.h"
#include <QElapsedTimer>
#include <QSemaphore>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <memory>

#include <limits>

namespace {

// Adds to hist without clearing it. Without marks it only counts; with marks on the same memory as
// px it paints in place; with marks elsewhere it writes each pixel of the area there, so that part
// of the target needs no copy beforehand.
template <Channel ch>
void tallyKernel(PixelRows px, PixelRows marks, const TallyArea& area, Histogram256& hist, int kara,
                 int made) {
    const bool mark = marks.base != nullptr;
    const bool copying = mark && marks.base != px.base;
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
    // n is the number of rows counted since the last flush. At width 4000 a flush comes every
    // 268435 rows, under 2^30 pixels, so even a picture of one density cannot wrap a partial
    // count.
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
        } else if (!copying) {
            for (; x < width; ++x) {
                const QRgb p = row[x];
                const int d = densityOf(qRed(p), qGreen(p), qBlue(p), ch);
                ++part[size_t(x & 3)][size_t(d)];
                // The density was taken from the pixel before this overwrites it; counting the
                // same rows again would count the yellow.
                if (d >= kara && d <= made) row[x] = kYellowPixel;
            }
        } else {
            // Read from the shared picture, write every pixel of the marked one.
            QRgb* out = marks.row(y) + area.left;
            for (; x < width; ++x) {
                const QRgb p = row[x];
                const int d = densityOf(qRed(p), qGreen(p), qBlue(p), ch);
                ++part[size_t(x & 3)][size_t(d)];
                out[x] = (d >= kara && d <= made) ? kYellowPixel : p;
            }
        }
    }
    flush();
}

} // namespace

// Picks the kernel once per call, so that the channel is a constant inside the pixel loops. Any
// channel but the three colours counts as Average.
void tallyRows(PixelRows px, PixelRows marks, const TallyArea& area, Channel ch, Histogram256& hist,
               int kara, int made) {
    if (area.right <= area.left || area.bottom <= area.top) return;
    switch (ch) {
    case Channel::Red:
        tallyKernel<Channel::Red>(px, marks, area, hist, kara, made);
        break;
    case Channel::Green:
        tallyKernel<Channel::Green>(px, marks, area, hist, kara, made);
        break;
    case Channel::Blue:
        tallyKernel<Channel::Blue>(px, marks, area, hist, kara, made);
        break;
    default:
        tallyKernel<Channel::Average>(px, marks, area, hist, kara, made);
        break;
    }
}

// Returns only when all rows are counted, and adds to what hist already holds. onFrame runs on the
// calling thread; its counts cover this pass only, not hist's earlier contents.
void tallyPass(PixelRows px, PixelRows marks, const TallyArea& area, Channel ch, Histogram256& hist,
               int kara, int made, int watchColumn, qint64 frameMs,
               const std::function<void(const PassFrame&)>& onFrame) {
    const int width = area.right - area.left, rows = area.bottom - area.top;
    if (width <= 0 || rows <= 0) return;
    // About 256k pixels a chunk: long enough to pay for taking it, short enough
    // for a frame every 16 ms even on one core.
    const int chunkRows = std::max(1, (1 << 18) / width);
    // Rounded up, so the last chunk may be short: 3000 rows of 4000 pixels give 65 rows a chunk
    // and 47 chunks, the last with 10 rows.
    const int chunks = (rows + chunkRows - 1) / chunkRows;
    std::vector<Histogram256> counts(static_cast<size_t>(chunks));
    std::vector<QRgb> watched(static_cast<size_t>(chunks));
    std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[size_t(chunks)]);
    for (int i = 0; i < chunks; ++i) done[size_t(i)].store(false, std::memory_order_relaxed);
    const bool watch = watchColumn >= area.left && watchColumn < area.right;
    std::atomic<int> next{0};

    // Takes the next chunk and counts it; false when none is left.
    auto countOne = [&] {
        // Each thread's last call steps past the end, so next can finish above chunks. Relaxed
        // order is enough, since only the uniqueness of i matters here.
        const int i = next.fetch_add(1, std::memory_order_relaxed);
        if (i >= chunks) return false;
        TallyArea piece = area;
        piece.top = area.top + i * chunkRows;
        piece.bottom = std::min(area.bottom, piece.top + chunkRows);
        auto& c = counts[size_t(i)];
        c.fill(0);
        // Read before the count, which may paint this very pixel yellow when marking in place.
        if (watch) watched[size_t(i)] = px.row(piece.bottom - 1)[watchColumn];
        tallyRows(px, marks, piece, ch, c, kara, made);
        // Release pairs with the acquire in showFrame: whoever sees true also sees this chunk's
        // finished counts and watched pixel.
        done[size_t(i)].store(true, std::memory_order_release);
        return true;
    };

    QThreadPool* pool = QThreadPool::globalInstance();
    const int helpers = std::min(chunks, std::max(1, pool->maxThreadCount())) - 1;
    QSemaphore finished;
    // The helpers use this call's locals by reference, so the function must not return before each
    // has released the semaphore. One that starts late finds no chunk and still releases.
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
        // Chunks may finish out of order; this stops at the first unfinished one, and each is
        // added to prefix once.
        while (shown < chunks && done[size_t(shown)].load(std::memory_order_acquire)) {
            for (size_t d = 0; d < 256; ++d) prefix[d] += counts[size_t(shown)][d];
            ++shown;
        }
        // No frame without new rows, and none for the complete area: the caller has the final
        // result as soon as the pass returns.
        if (shown == before || shown == chunks) return;
        onFrame({std::min(area.bottom, area.top + shown * chunkRows) - 1, prefix,
                 watched[size_t(shown - 1)]});
    };
    while (countOne()) showFrame();
    while (!finished.tryAcquire(helpers, int(std::clamp<qint64>(frameMs, 1, 16)))) showFrame();
    // Safe to read without checking done, since all helpers have released by now.
    for (const auto& c : counts)
        for (size_t d = 0; d < 256; ++d) hist[d] += c[d];
}

// Splits a rectangle into its part inside the picture and a count of pixels outside. With x0 -10,
// w 100, h 20 on a 50 x 20 picture, inside spans columns 0 to 50, 1000 pixels, and outside is 2000
// - 1000 = 1000.
ScanArea splitArea(qint64 x0, qint64 y0, qint64 w, qint64 h, int pictureWidth, int pictureHeight) {
    ScanArea a;
    if (w <= 0 || h <= 0) return a;
    a.inside.left = int(std::clamp<qint64>(x0, 0, pictureWidth));
    a.inside.right = int(std::clamp<qint64>(x0 + w, 0, pictureWidth));
    a.inside.top = int(std::clamp<qint64>(y0, 0, pictureHeight));
    a.inside.bottom = int(std::clamp<qint64>(y0 + h, 0, pictureHeight));
    a.anyInside = a.inside.left < a.inside.right && a.inside.top < a.inside.bottom;
    const qint64 in =
        a.anyInside ? qint64(a.inside.right - a.inside.left) * (a.inside.bottom - a.inside.top) : 0;
    a.outside = std::uint64_t(w * h - in);
    return a;
}

Histogram256 countArea(const QImage& picture, Channel ch, const QRect& rect) {
    const QRect r = rect.isNull() ? picture.rect() : rect;
    const ScanArea a =
        splitArea(r.x(), r.y(), r.width(), r.height(), picture.width(), picture.height());
    Histogram256 hist{};
    // Pixels beyond the picture count as density 255.
    hist[255] += a.outside;
    if (a.anyInside)
        tallyPass(PixelRows::reading(picture), {}, a.inside, ch, hist, 0, 255, -1, 0, {});
    return hist;
}

Folded fold(const Histogram256& hist, int kara, int made) {
    Folded f;
    std::array<std::uint64_t, 52> bins{};
    for (size_t d = 0; d < 256; ++d) {
        // Five densities a bar: 0 to 4 go to bar 0, while bar 51 holds 255 alone.
        bins[d / 5] += hist[d];
        f.ten += double(hist[d]);
        if (int(d) >= kara && int(d) <= made) f.kazu += double(hist[d]);
    }
    for (size_t i = 0; i < 52; ++i)
        f.dosu[i] =
            Long(std::min<std::uint64_t>(bins[i], std::uint64_t(std::numeric_limits<Long>::max())));
    return f;
}
