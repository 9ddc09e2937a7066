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
#include <cstdint>
#include <optional>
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

// "x0,y0,x1,y1" or a WKT "POLYGON((x y, x y, ...), (hole...))"; none and the
// reason when it cannot be read.
std::optional<Shape> parseShape(const QString& text, QString* why);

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
// with commas is quoted. None, with "line N: reason", when a line is wrong.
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
// area itself when there is none), its pixels those of its shape inside the area
// less every exclusion, the no-data among them counted apart and the rest
// counted by the channel, or by each rule when rules are given, in one go over
// every core. `read` is the picture as read (its alpha), `counted` as counted.
std::vector<RegionCount> countRegions(const QImage& read, const QImage& counted,
                                      const RegionPlan& plan, Channel ch,
                                      const std::vector<const RuleTable*>& rules);

// Counts every set's runs over every core: the work is cut into pieces of about
// a quarter megapixel (a run is never split), each piece's runs counted by
// countRuns(acc, begin, end) into an Acc of its own, and the pieces added up set
// by set (Acc has += and starts empty).
template <class Acc, class CountRuns>
std::vector<Acc> tallySets(const std::vector<PixelSet>& sets, CountRuns countRuns) {
    struct Piece {
        size_t set, begin, end;
        Acc acc{};
    };
    std::vector<Piece> pieces;
    for (size_t i = 0; i < sets.size(); ++i) {
        const auto& runs = sets[i].runs();
        std::uint64_t pixels = 0;
        size_t begin = 0;
        for (size_t j = 0; j < runs.size(); ++j) {
            pixels += std::uint64_t(runs[j].x1 - runs[j].x0);
            if (pixels >= (1u << 18)) {
                pieces.push_back({i, begin, j + 1, Acc{}});
                begin = j + 1, pixels = 0;
            }
        }
        if (begin < runs.size()) pieces.push_back({i, begin, runs.size(), Acc{}});
    }
    auto work = [&](Piece& p) {
        const PixelRun* runs = sets[p.set].runs().data();
        countRuns(p.acc, runs + p.begin, runs + p.end);
    };
    if (pieces.size() > 1)
        QtConcurrent::blockingMap(pieces, work);
    else
        for (Piece& p : pieces) work(p);
    std::vector<Acc> out(sets.size());
    for (const Piece& p : pieces) out[p.set] += p.acc;
    return out;
}
