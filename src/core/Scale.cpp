/*
 * Works out a picture's scale from the sources that are set, and writes areas as text. A later
 * source replaces an earlier one: the given scale, then the known area, then the reference with
 * its real area. scaleOfPicture starts from scaleOfSize's result and adds the reference step,
 * which needs the pixels.
 */
#include "core/Scale.h"

#include <cmath>

PictureScale scaleOfSize(QSize picture, const ScaleSource& source,
                         const std::optional<QRect>& rect) {
    PictureScale out;
    if (source.given) out.scale = source.given;
    if (source.knownArea) {
        const QRect whole(QPoint(0, 0), picture);
        const QRect in = rect ? (*rect & whole) : whole;
        out.scale = scaleFromArea(double(in.width()) * in.height(), *source.knownArea);
    }
    return out;
}

PictureScale scaleOfPicture(const QImage& picture, const ScaleSource& source,
                            const std::optional<QRect>& rect) {
    PictureScale out = scaleOfSize(picture.size(), source, rect);
    if (source.reference && source.referenceArea) {
        // Cleared first, so that a reference not found or on the edge leaves no scale instead of
        // falling back to another source.
        out.scale.reset();
        const auto ref = largestRegion(picture, *source.reference, std::nullopt);
        if (!ref) {
            out.fault = ScaleFault::NoReference;
            return out;
        }
        out.reference = ref;
        if (ref->touchesEdge) { // it may go on beyond the picture: no scale from it
            out.fault = ScaleFault::ReferenceOnEdge;
            return out;
        }
        out.scale = scaleFromArea(double(ref->pixels), *source.referenceArea);
        out.thin = !compact(*ref);
    }
    return out;
}

AreaUnit squareOf(const LengthUnit& unit) {
    // Needs a unit whose name with "2" added, as "m2" for "m", is known to areaUnitNamed.
    return *areaUnitNamed(QLatin1String(unit.name) + QLatin1Char('2'));
}

AreaUnit areaUnitOf(const ScaleSource& source) {
    if (source.areaUnit) return *source.areaUnit;
    if (source.knownArea) return source.knownArea->unit;
    if (source.referenceArea) return source.referenceArea->unit;
    if (source.given) return squareOf(source.given->unit);
    return squareOf(LengthUnit{"m", 1.0});
}

QString areaText(double area) {
    return QString::number(area, 'g', 15);
}

QString fourDigits(double v) {
    if (!std::isfinite(v)) return QStringLiteral("?");
    if (v == 0) return QStringLiteral("0");
    // The power of ten of the first digit, after rounding to four digits.
    int e = int(std::floor(std::log10(std::fabs(v))));
    double r = std::round(v / std::pow(10.0, e - 3));
    // Rounding can carry into a fifth digit: 99.996 has e = 1 and r = 10000, so e becomes 2, r
    // 1000 and the text "100.0".
    if (std::fabs(r) >= 10000) {
        ++e;
        r = std::round(v / std::pow(10.0, e - 3));
    }
    if (e >= 3) return QString::number(r * std::pow(10.0, e - 3), 'f', 0);
    return QString::number(r * std::pow(10.0, e - 3), 'f', 3 - e);
}
