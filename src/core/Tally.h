#pragma once
// The counting core of a scan: densities, a 256-count histogram of a block of
// rows, and its folding into the 52 bins and the in-range count.

#include "core/Numbers.h"

#include <QImage>
#include <QRect>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

enum class Channel { Average, Red, Green, Blue };

// Density of a colour in a channel; the average rounds to nearest ((sum + 1) / 3).
constexpr int densityOf(int r, int g, int b, Channel ch) {
    switch (ch) {
    case Channel::Red:
        return r;
    case Channel::Green:
        return g;
    case Channel::Blue:
        return b;
    default:
        return (r + g + b + 1) / 3;
    }
}

using Histogram256 = std::array<std::uint64_t, 256>;

struct TallyArea {
    int left = 0, right = 0; // columns [left, right) inside the picture
    int top = 0, bottom = 0; // rows [top, bottom) inside the picture
};

// The rows of an RGB32 picture. Taken once on the calling thread, so that the
// workers never touch the QImage itself.
struct PixelRows {
    uchar* base = nullptr;
    qsizetype stride = 0;
    static PixelRows reading(const QImage& img) {
        return {const_cast<uchar*>(img.constBits()), img.bytesPerLine()};
    }
    static PixelRows writing(QImage& img) { return {img.bits(), img.bytesPerLine()}; }
    QRgb* row(int y) const { return reinterpret_cast<QRgb*>(base + stride * y); }
};

// The part of a scanned rectangle (x0, y0, w, h: corners ordered, right and
// bottom outside; anywhere, any size) that lies inside a picture. Only picture
// pixels are counted: a rectangle wholly outside is empty. Each side is clipped
// on its own, so a rectangle of width 0 keeps its rows.
TallyArea clipArea(qint64 x0, qint64 y0, qint64 w, qint64 h, int pictureWidth, int pictureHeight);

// The whole count of a rectangle of an RGB32 picture, clipped to it (the whole
// picture without one): the histogram the window's scan makes, without marks.
Histogram256 countArea(const QImage& picture, Channel ch, const std::optional<QRect>& rect);

// Where a pass says which pixels it counted in range: one byte a pixel, 0xFF for
// in range and 0 for out, rows of a mask of the picture's size. A mask is all
// the marks cost: the picture itself is never written.
struct MarkRows {
    uchar* base = nullptr;
    qsizetype stride = 0;
    static MarkRows of(QImage& mask) { return {mask.bits(), mask.bytesPerLine()}; }
    uchar* row(int y) const { return base + stride * y; }
};

// Counts the densities of the area's pixels into hist; with marks, writes every
// pixel's byte of the area there.
void tallyRows(PixelRows px, MarkRows marks, const TallyArea& area, Channel ch, Histogram256& hist,
               int kara, int made);

// One row's run of pixels [x0, x1), as regions are made of.
struct PixelRun {
    int y, x0, x1;
};

// Densities counted run by run, in partial counts kept between runs, and added
// to a histogram at the end: a region's runs of many rows cost no more a pixel
// than a scan's rows.
class RunCounter {
  public:
    explicit RunCounter(Channel ch = Channel::Average) : m_ch(ch) {}
    void add(const QRgb* row, int x0, int x1);
    void addTo(Histogram256& hist); // and starts again

  private:
    Channel m_ch;
    std::array<std::array<std::uint32_t, 256>, 4> m_part{};
    std::uint64_t m_pending = 0; // pixels in the partial counts
    Histogram256 m_done{};       // what they held before they could wrap
};

// What a long pass shows while it runs: the rows counted from the top without a
// gap, and their counts.
struct PassFrame {
    int lastRow;
    const Histogram256& counts;
};

// About 256k pixels a chunk: long enough to pay for taking it, short enough for
// a frame every 16 ms even on one core.
constexpr int kTallyChunkPixels = 1 << 18;

// The same in one pass over every core: threads take chunks of rows (of about
// chunkPixels) from a shared counter, the calling thread among them, and every
// frameMs the calling thread calls onFrame (never from another thread).
void tallyPass(PixelRows px, MarkRows marks, const TallyArea& area, Channel ch, Histogram256& hist,
               int kara, int made, qint64 frameMs,
               const std::function<void(const PassFrame&)>& onFrame,
               int chunkPixels = kTallyChunkPixels);

struct Folded {
    std::array<Long, 52> dosu{};
    double ten = 0;
    double kazu = 0;
};

// Bin i takes densities 5i..5i+4, bin 51 density 255 alone; a bin saturates at the Long limit.
Folded fold(const Histogram256& hist, int kara, int made);
