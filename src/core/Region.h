#pragma once
// Regions of a picture: rectangles and polygons (a freehand shape is a polygon of
// its points) in picture pixel coordinates, where pixel (x, y) covers
// [x, x + 1) x [y, y + 1) and its centre is (x + 0.5, y + 0.5). A pixel belongs to
// a shape when its centre lies inside it: on a crossing count (even-odd, so that
// a shape crossing itself or a ring inside another is a hole), with a centre on
// a left or top edge inside and on a right or bottom edge outside, so that
// shapes sharing an edge share no pixel and a grid covers its area exactly once.

#include "core/Parallel.h"
#include "core/Rule.h"
#include "core/Tally.h"

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRgb>
#include <QString>
#include <QThreadPool>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

struct Shape {
    // A rectangle: its two corners, [x0, x1) x [y0, y1). A polygon: its rings of
    // vertices, each closed by itself.
    std::optional<QRectF> rect;
    std::vector<std::vector<QPointF>> rings;
    static Shape ofRect(QRectF r) { return Shape{r.normalized(), {}}; }
    static Shape ofPolygon(std::vector<QPointF> points) {
        return Shape{std::nullopt, {std::move(points)}};
    }
};

// What a run may hold, so that no file or option can ask for more memory or time
// than a picture's measure needs: regions (with a grid's cells and the
// exclusions), points of all their shapes, and the bytes of a regions file. Each
// is checked before what it bounds is read.
constexpr int kMaxRegions = 10000;
constexpr qint64 kMaxPoints = 1000000;
constexpr qint64 kMaxRegionFileBytes = 32 << 20;
// How far from the origin a rectangle's corners are kept: far past any picture,
// so that its width is finite and its pixels are the same.
constexpr double kMaxCorner = 4e9;

// "x0,y0,x1,y1" or a WKT "POLYGON((x y, x y, ...), (hole...))"; none and the
// reason when it cannot be read, or when it holds more than maxPoints points (the
// ones left of kMaxPoints). Every number is finite; a rectangle's corners are
// kept within 4e9 of the origin, far past any picture.
// `pastPoints`: refused for its points alone.
std::optional<Shape> parseShape(const QString& text, QString* why, qint64 maxPoints = kMaxPoints,
                                bool* pastPoints = nullptr);
std::optional<Shape> parseShape(std::string_view utf8, QString* why, qint64 maxPoints = kMaxPoints,
                                bool* pastPoints = nullptr);

// A set of pixels as runs in row order, none overlapping, inside the picture.
class PixelSet {
  public:
    static PixelSet of(const Shape& shape, int width, int height);
    // Runs already in row order and apart.
    static PixelSet ofRuns(std::vector<PixelRun> runs) {
        PixelSet s;
        s.m_runs = std::move(runs);
        return s;
    }
    // This set without the pixels of another.
    PixelSet minus(const PixelSet& other) const;
    // The pixels of any of the sets, each once.
    static PixelSet unite(const std::vector<PixelSet>& sets);
    std::uint64_t count() const;
    bool empty() const { return m_runs.empty(); }
    const std::vector<PixelRun>& runs() const { return m_runs; }
    bool contains(int x, int y) const;

  private:
    std::vector<PixelRun> m_runs;
};

struct NamedRegion {
    QString name;
    Shape shape;
    bool exclude = false; // taken out of every other region
};

// A CSV of name,shape[,exclude]: a header line "name,shape" is allowed; a shape
// with commas is quoted. None, with "line N: reason", when a line is wrong or
// passes a limit, or with the reason alone when the file is larger than
// kMaxRegionFileBytes.
std::optional<std::vector<NamedRegion>> parseRegionFile(const QByteArray& text, QString* why);

// COLSxROWS[:MARGIN]: cells of the area in row order, named r1c1, r1c2...; cell
// edges at area.left + floor(i * width / cols), each cell less MARGIN pixels on
// every side.
struct GridSpec {
    int cols = 1, rows = 1, margin = 0;
};
std::optional<GridSpec> parseGrid(const QString& text);
std::vector<NamedRegion> gridCells(const GridSpec& grid, const QRect& area);

// Pixels that never count: alpha 0 in the picture as read, or one colour.
struct NoData {
    bool alpha = false;
    std::optional<QRgb> colour; // 0xRRGGBB
};
std::optional<NoData> parseNoData(const QString& text);
// The no-data pixels of a picture as read (alpha kept) and as counted (RGB32).
PixelSet noDataOf(const QImage& read, const QImage& counted, const NoData& nodata);

// What a picture's regions are: named shapes, the grid's cells over the area
// (the rectangle, or the whole picture), the exclusions, the no-data pixels.
struct RegionPlan {
    std::vector<NamedRegion> regions; // exclusions among them are taken out of the others
    std::optional<GridSpec> grid;
    std::vector<Shape> excludes;
    std::optional<NoData> nodata;
    std::optional<QRect> rect; // corners ordered, right and bottom outside
};

struct RegionCount {
    QString name;
    std::uint64_t pixels = 0, nodata = 0; // its pixels in the area, and those of no data
    Histogram256 hist{};                  // the channel's densities of the others
    std::vector<RuleCount> rules;         // or each rule's count of them
    bool outside = false;                 // the shape holds no pixel of the picture
};

// Every region of the plan (in order: the named ones, then the grid's cells; the
// area itself when there is none) with the pixels that count in it: its shape's
// inside the area, less every exclusion and the no-data.
struct RegionSets {
    std::vector<RegionCount> regions; // names and pixel counts; no counts yet
    std::vector<PixelSet> counted;
};
RegionSets regionSets(const QImage& read, const QImage& counted, const RegionPlan& plan);
// The same for a picture of that size that is not held, without no-data.
RegionSets regionSets(QSize size, const RegionPlan& plan);
// Counts each set's pixels into its region: by the channel, or by each rule.
void countSets(const QImage& counted, RegionSets& sets, Channel ch,
               const std::vector<const RuleTable*>& rules);

// Every region of the plan (in order: the named ones, then the grid's cells; the
// area itself when there is none), its pixels those of its shape inside the area
// less every exclusion, the no-data among them counted apart and the rest
// counted by the channel, or by each rule when rules are given, in one go over
// every core. `read` is the picture as read (its alpha), `counted` as counted.
std::vector<RegionCount> countRegions(const QImage& read, const QImage& counted,
                                      const RegionPlan& plan, Channel ch,
                                      const std::vector<const RuleTable*>& rules);

// Counts every set's runs over every core: the rows are cut into bands, and in
// each band every set's runs are counted one set after the other (so that one
// set's partial counts stay in the cache) by countRun(counter, run) into a
// Counter made by start(); finish(counter) gives the band's Result for the set,
// and the bands' Results are added up set by set (Result has += and starts empty).
template <class Result, class Start, class CountRun, class Finish>
std::vector<Result> tallySets(const std::vector<PixelSet>& sets, Start start, CountRun countRun,
                              Finish finish) {
    int top = std::numeric_limits<int>::max(), bottom = -1;
    for (const PixelSet& s : sets)
        if (!s.empty())
            top = std::min(top, s.runs().front().y), bottom = std::max(bottom, s.runs().back().y);
    std::vector<Result> out(sets.size());
    if (bottom < top) return out;
    // Four bands a thread, taken as threads come free.
    const int threads = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    const int rows = bottom + 1 - top, step = std::max(8, rows / (4 * threads));
    std::vector<std::pair<int, int>> bands;
    for (int y = top; y <= bottom; y += step) bands.emplace_back(y, std::min(bottom + 1, y + step));
    std::vector<std::vector<std::pair<size_t, Result>>> parts(bands.size());
    parallelFor(bands.size(), [&](size_t k) {
        const auto [from, to] = bands[k];
        auto before = [](const PixelRun& r, int y) { return r.y < y; };
        auto counter = start();
        for (size_t i = 0; i < sets.size(); ++i) {
            const auto& runs = sets[i].runs();
            auto b = std::lower_bound(runs.begin(), runs.end(), from, before);
            const auto e = std::lower_bound(b, runs.end(), to, before);
            if (b == e) continue;
            for (; b != e; ++b) countRun(counter, *b);
            parts[k].emplace_back(i, finish(counter)); // and the counter starts again
        }
    });
    for (const auto& band : parts)
        for (const auto& [i, r] : band) out[i] += r;
    return out;
}
