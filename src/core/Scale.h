#pragma once
// How a picture gets its scale: given, from the known area of the picture (or of
// a rectangle of it), or from a reference object of known area found in it. One
// place for the window and the command line, so that both give the same numbers.

#include "core/Reference.h"
#include "core/Units.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>

struct ScaleSource {
    std::optional<PixelScale> given;
    std::optional<AreaValue> knownArea;         // of the picture, or of the rectangle
    std::shared_ptr<const RuleTable> reference; // the reference's rule, compiled
    std::optional<AreaValue> referenceArea;     // with a reference: its real area
    std::optional<AreaUnit> areaUnit;           // the unit areas are written in
    bool any() const { return given || knownArea || reference; }
};

// Why a picture got no scale from its reference: it is never guessed.
enum class ScaleFault { None, NoReference, ReferenceOnEdge };

struct PictureScale {
    std::optional<PixelScale> scale;
    std::optional<ReferenceRegion> reference; // the one the scale came from
    ScaleFault fault = ScaleFault::None;
    bool thin = false; // the reference is far from compact: measured, with a warning
};

// The picture's scale. A known area covers the rectangle (corners ordered, right
// and bottom outside, clipped) or the whole picture; a reference is looked for in
// the whole picture, the rectangle or not.
PictureScale scaleOfPicture(const QImage& picture, const ScaleSource& source,
                            const std::optional<QRect>& rect);

// The same for a picture of that size that is not held (a given scale or a known
// area; a reference needs the picture).
PictureScale scaleOfSize(QSize picture, const ScaleSource& source,
                         const std::optional<QRect>& rect);

// The unit areas are written in: the one asked for, else the known area's or the
// reference's, else the square of the scale's length unit.
AreaUnit areaUnitOf(const ScaleSource& source);
AreaUnit squareOf(const LengthUnit& unit);

// An area as rows write it: 15 significant digits, enough to give the double back.
QString areaText(double area);
// A number to 4 significant digits, trailing zeros kept: "36.00", "100.0", "0.001234",
// "1235", "123500"; as the window shows areas.
QString fourDigits(double v);
