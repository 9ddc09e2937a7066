/*
 * Turns unit names and typed text into numbers and back through two fixed tables. A parser matches
 * the text against the shared number pattern, looks the unit up by name and holds the number to
 * the header's limits; failing at any of these gives nullopt. Conversions go through metres or
 * square metres, so units of different systems mix freely. The area table also decides which
 * length unit scaleFromArea answers in.
 */
#include "core/Units.h"

#include <QLocale>
#include <QRegularExpression>
#include <array>
#include <cmath>

namespace {

constexpr std::array<LengthUnit, 6> kLengths = {
    {{"mm", 0.001}, {"cm", 0.01}, {"m", 1.0}, {"km", 1000.0}, {"in", 0.0254}, {"ft", 0.3048}}};

// Each area unit with the length unit its scale is kept in.
struct AreaEntry {
    AreaUnit unit;
    const char* length;
};
const std::array<AreaEntry, 8> kAreas = {{{{"mm2", "mm²", 1e-6}, "mm"},
                                          {{"cm2", "cm²", 1e-4}, "cm"},
                                          {{"m2", "m²", 1.0}, "m"},
                                          {{"ha", "ha", 1e4}, "m"},
                                          {{"km2", "km²", 1e6}, "km"},
                                          {{"in2", "in²", 0.0254 * 0.0254}, "in"},
                                          {{"ft2", "ft²", 0.3048 * 0.3048}, "ft"},
                                          {{"acre", "acre", 4046.8564224}, "ft"}}};

// The one capture group here makes the unit group 2 in both parsers. A sign or a bare leading
// point is not matched: "0.5" and "1e-3" are numbers, ".5" and "-2" are not.
const QString kNumber = QStringLiteral("([0-9]+(?:\\.[0-9]+)?(?:[eE][-+]?[0-9]+)?)");

} // namespace

std::optional<LengthUnit> lengthUnitNamed(const QString& name) {
    for (const LengthUnit& u : kLengths)
        if (name == QLatin1String(u.name)) return u;
    return std::nullopt;
}

std::vector<LengthUnit> lengthUnits() {
    return {kLengths.begin(), kLengths.end()};
}

std::vector<AreaUnit> areaUnits() {
    std::vector<AreaUnit> all;
    for (const AreaEntry& e : kAreas) all.push_back(e.unit);
    return all;
}

std::optional<AreaUnit> areaUnitNamed(const QString& name) {
    // The plain name and the shown form both match, in exact case; the shown form holds "²" in
    // UTF-8, hence fromUtf8.
    for (const AreaEntry& e : kAreas)
        if (name == QLatin1String(e.unit.name) || name == QString::fromUtf8(e.unit.shown))
            return e.unit;
    return std::nullopt;
}

QString PixelScale::text() const {
    return QStringLiteral("%1 px/%2")
        .arg(QString::number(pixelsPerUnit, 'g', 10), QLatin1String(unit.name));
}

QString PixelScale::exactText() const {
    return QStringLiteral("%1 px/%2")
        .arg(QString::number(pixelsPerUnit, 'g', QLocale::FloatingPointShortest),
             QLatin1String(unit.name));
}

std::optional<PixelScale> parseScale(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^\\s*") + kNumber +
                                       QStringLiteral("\\s*(?:px)?\\s*/\\s*([a-z]+)\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const auto unit = lengthUnitNamed(m.captured(2));
    const double ppu = m.captured(1).toDouble();
    // Written as a negated range so that a NaN would fail too; an overflowing "1e999" is also
    // refused here.
    if (!unit || !(ppu >= kMinPixelsPerUnit && ppu <= kMaxPixelsPerUnit)) return std::nullopt;
    return PixelScale{ppu, *unit};
}

std::optional<AreaValue> parseArea(const QString& text) {
    // The unit may hold digits, so a bare "12" matches as the number 1 and the unit "2"; the name
    // lookup below then refuses it.
    static const QRegularExpression re(QStringLiteral("^\\s*") + kNumber +
                                       QStringLiteral("\\s*([a-z²0-9]+)\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const auto unit = areaUnitNamed(m.captured(2));
    const double v = m.captured(1).toDouble();
    if (!unit || !(v >= kMinArea && v <= kMaxArea)) return std::nullopt;
    return AreaValue{v, *unit};
}

std::optional<PixelScale> scaleFromArea(double pixels, const AreaValue& area) {
    if (!(pixels > 0) || !(area.value > 0)) return std::nullopt;
    for (const AreaEntry& e : kAreas)
        if (QLatin1String(e.unit.name) == QLatin1String(area.unit.name)) {
            // Dereferenced without a check: every length named in kAreas must also be in kLengths.
            const LengthUnit unit = *lengthUnitNamed(QLatin1String(e.length));
            // The area in square length units, and so many pixels to a square unit.
            const double squares =
                area.value * area.unit.squareMetres / (unit.metres * unit.metres);
            // A scale is per length, hence the root: 10000 pixels on 4 cm² are 2500 to a square
            // centimetre, so 50 px/cm.
            return PixelScale{std::sqrt(pixels / squares), unit};
        }
    return std::nullopt;
}

std::optional<PixelScale> scaleFromLength(double pixels, double length, const LengthUnit& unit) {
    if (!(pixels > 0) || !(length > 0)) return std::nullopt;
    return PixelScale{pixels / length, unit};
}

double areaOf(double count, const PixelScale& scale, const AreaUnit& unit) {
    // The way back from scaleFromArea: at 50 px/cm a pixel is 0.0002 m wide, so 10000 pixels cover
    // 0.0004 m², which is 4 cm².
    const double metresPerPixel = scale.unit.metres / scale.pixelsPerUnit;
    return count * metresPerPixel * metresPerPixel / unit.squareMetres;
}
