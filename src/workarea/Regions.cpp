// Regions drawn on the work area in their mode (Ctrl+E): a drag a rectangle,
// clicks a polygon, a right-button drag a freehand shape; with Shift, an
// exclusion. They are outlines over the picture, numbered, never part of it.
// Outside the mode every press selects, paints or clears as it always has.

#include "window/frm1.h"

#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr QRgb kRegion = 0xFF00FFFFu;  // cyan
constexpr QRgb kExclude = 0xFFFF3030u; // red
constexpr QRgb kDrawing = 0xFFFFFF00u; // yellow while it is drawn

QPointF centre(float X, float Y) {
    return QPointF(std::floor(double(X)) + 0.5, std::floor(double(Y)) + 0.5);
}

// A coordinate's pixel, kept within 2^28 of the origin (far past any picture, and
// far from int's ends): a shape may reach to the doubles' ends.
int pixelAt(double v) {
    return int(std::clamp(std::floor(v), -268435456.0, 268435456.0));
}

QPoint pixelOf(const QPointF& p) {
    return QPoint(pixelAt(p.x()), pixelAt(p.y()));
}

void outline(std::vector<BoxOverlays::Outline>& out, const std::vector<QPointF>& points,
             bool closed, QRgb colour) {
    for (size_t i = 0; i + (closed ? 0 : 1) < points.size(); ++i)
        out.push_back(
            {QLine(pixelOf(points[i]), pixelOf(points[(i + 1) % points.size()])), colour});
}

void outline(std::vector<BoxOverlays::Outline>& out, const Shape& s, QRgb colour) {
    if (s.rect) { // through the edge pixels of [x0, x1) x [y0, y1)
        const QRectF& r = *s.rect;
        const QPoint a = pixelOf(r.topLeft());
        const QPoint b(pixelAt(std::ceil(r.right())) - 1, pixelAt(std::ceil(r.bottom())) - 1);
        outline(out, {QPointF(a), QPointF(b.x(), a.y()), QPointF(b), QPointF(a.x(), b.y())}, true,
                colour);
        return;
    }
    for (const auto& ring : s.rings) outline(out, ring, true, colour);
}

QPoint cornerOf(const Shape& s) {
    if (s.rect) return pixelOf(s.rect->topLeft());
    return s.rings.empty() ? QPoint() : pixelOf(s.rings.front().front());
}
} // namespace

void frm1::showRegions() {
    std::vector<BoxOverlays::Outline> lines;
    std::vector<BoxOverlays::Number> numbers;
    for (size_t i = 0; i < regions.size(); ++i) {
        const QRgb colour = regions[i].exclude ? kExclude : kRegion;
        outline(lines, regions[i].shape, colour);
        numbers.push_back({cornerOf(regions[i].shape), int(i + 1), colour});
    }
    if (regionDraw == RegionDraw::Polygon || regionDraw == RegionDraw::Freehand)
        outline(lines, regionPoints, false, kDrawing);
    if (regionDraw == RegionDraw::Rectangle && !regionPoints.empty())
        outline(lines, Shape::ofRect(QRectF(QPointF(regionFrom), regionPoints.back()).normalized()),
                kDrawing);
    picMain->setRegions(std::move(lines), std::move(numbers));
}

void frm1::regionDown(int Button, int Shift, float X, float Y) {
    regionPress = true;
    if (regionDraw == RegionDraw::Polygon) { // another corner, or the first again to close
        if (pixelOf(centre(X, Y)) == pixelOf(regionPoints.front()) && regionPoints.size() >= 3)
            return closePolygon();
        regionFrom = pixelOf(centre(X, Y));
        return;
    }
    regionExclude = Shift & 1;
    regionFrom = pixelOf(centre(X, Y));
    regionPoints.clear();
    regionDraw = Button == 2 ? RegionDraw::Freehand : RegionDraw::Rectangle;
    if (regionDraw == RegionDraw::Freehand) regionPoints.push_back(centre(X, Y));
}

void frm1::regionMove(float X, float Y) {
    const QPointF at = centre(X, Y);
    if (regionDraw == RegionDraw::Freehand) {
        if (pixelOf(at) != pixelOf(regionPoints.back())) regionPoints.push_back(at);
    } else if (regionDraw == RegionDraw::Rectangle) {
        regionPoints = {QPointF(pixelOf(at))};
    } else {
        return;
    }
    showRegions();
}

void frm1::regionUp(float X, float Y) {
    regionPress = false;
    const QPoint at = pixelOf(centre(X, Y));
    if (regionDraw == RegionDraw::Rectangle && at != regionFrom) {
        // Corners as the selection has them: the far one's pixel outside.
        regions.push_back({QString(),
                           Shape::ofRect(QRectF(QPointF(regionFrom), QPointF(at)).normalized()),
                           regionExclude});
        regionDraw = RegionDraw::None;
        regionLast = true;
    } else if (regionDraw == RegionDraw::Rectangle || regionDraw == RegionDraw::Polygon) {
        if (regionDraw == RegionDraw::Rectangle) regionPoints.clear(); // the drag's far corner
        if (at == regionFrom) { // a click: a polygon's corner at the pixel's centre
            regionPoints.push_back(centre(X, Y));
            regionDraw = RegionDraw::Polygon;
        } else if (regionPoints.empty()) {
            regionDraw = RegionDraw::None;
        }
    } else if (regionDraw == RegionDraw::Freehand) {
        return finishShape();
    }
    showRegions();
}

void frm1::closePolygon() {
    if (regionDraw == RegionDraw::Polygon) finishShape();
}

// The points drawn become a region (three at the least), and drawing stops.
void frm1::finishShape() {
    if (regionPoints.size() >= 3) {
        regions.push_back({QString(), Shape::ofPolygon(regionPoints), regionExclude});
        regionLast = true;
        picMain->clearMarks(); // they counted other regions
    }
    regionDraw = RegionDraw::None;
    regionPoints.clear();
    showRegions();
}

void frm1::toggleRegionMode() {
    if (QGuiApplication::mouseButtons() != Qt::NoButton) return;
    endMeasuringLine();
    regionMode = !regionMode;
    regionDraw = RegionDraw::None;
    regionPoints.clear();
    picMain->setMousePointer(2); // the work area's cross, in the mode and after it
    showRuleCaption();           // the caption says the mode is on
    showRegions();
}

// Esc: the line's mode, else the polygon being drawn, else the regions' mode.
void frm1::cancelGesture() {
    if (measuringLine) return endMeasuringLine();
    if (regionDraw == RegionDraw::Polygon) {
        regionDraw = RegionDraw::None;
        regionPoints.clear();
        return showRegions();
    }
    if (regionMode) return toggleRegionMode();
    stopFolderRun(); // the pictures being measured in the background
}

void frm1::clearRegions() {
    if (QGuiApplication::mouseButtons() != Qt::NoButton) return;
    regions.clear();
    regionDraw = RegionDraw::None;
    regionPoints.clear();
    regionLast = false;
    picMain->clearMarks();
    showRegions();
}

void frm1::takeBack() {
    if (QGuiApplication::mouseButtons() != Qt::NoButton) return;
    if ((regionLast || regionMode) && !regions.empty()) {
        regions.pop_back();
        regionLast = !regions.empty();
        picMain->clearMarks();
        return showRegions();
    }
    if (regionMode) return; // nothing to take back; a press here would draw
    undoStroke();
}

// 「大」 and 「小」: the regions go with the picture's pixels.
void frm1::regionsResampled(QSize before, QSize after) {
    if (regions.empty() || before.isEmpty()) return;
    const double fx = double(after.width()) / before.width(),
                 fy = double(after.height()) / before.height();
    // Every coordinate stays finite, however far out it was, and a rectangle's
    // corners as near as a read one's.
    auto scaled = [](double v, double f, double most = std::numeric_limits<double>::max()) {
        return std::clamp(v * f, -most, most);
    };
    for (NamedRegion& r : regions) {
        if (r.shape.rect) {
            const QRectF& q = *r.shape.rect;
            r.shape.rect = QRectF(
                QPointF(scaled(q.left(), fx, kMaxCorner), scaled(q.top(), fy, kMaxCorner)),
                QPointF(scaled(q.right(), fx, kMaxCorner), scaled(q.bottom(), fy, kMaxCorner)));
        }
        for (auto& ring : r.shape.rings)
            for (QPointF& p : ring) p = QPointF(scaled(p.x(), fx), scaled(p.y(), fy));
    }
    showRegions();
}
