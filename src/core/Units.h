#pragma once
// Real units for areas: lengths and areas with their names, a scale kept as
// pixels per length unit, and the area of a pixel count in any area unit.

#include <QString>
#include <optional>
#include <vector>

struct LengthUnit {
    const char* name; // mm, cm, m, km, in, ft
    double metres;    // one unit in metres
};

struct AreaUnit {
    const char* name;  // mm2, cm2, m2, ha, km2, in2, ft2, acre
    const char* shown; // as the window writes it: mm², ha, acre...
    double squareMetres;
};

std::optional<LengthUnit> lengthUnitNamed(const QString& name);
// Every unit, in the order lists show them.
std::vector<LengthUnit> lengthUnits();
std::vector<AreaUnit> areaUnits();
// "cm2", "cm²", "ha", "acre"...
std::optional<AreaUnit> areaUnitNamed(const QString& name);

// A scale: so many pixels to one length unit (a double, as the user gave it).
struct PixelScale {
    double pixelsPerUnit = 0;
    LengthUnit unit{"m", 1.0};
    // "118.11 px/cm" as the rows write it
    QString text() const;
    // To every digit: parseScale gives the same double back.
    QString exactText() const;
};

// The numbers a scale and an area may be, so that every area of a picture's
// pixels in every unit is a finite, nonzero number.
constexpr double kMinPixelsPerUnit = 1e-9, kMaxPixelsPerUnit = 1e9;
constexpr double kMinArea = 1e-9, kMaxArea = 1e12;

// "118.11/cm": pixels per unit, from kMinPixelsPerUnit to kMaxPixelsPerUnit.
std::optional<PixelScale> parseScale(const QString& text);

struct AreaValue {
    double value = 0;
    AreaUnit unit{"m2", "m²", 1.0};
};
// "25km2", "4 cm²": a number from kMinArea to kMaxArea and an area unit.
std::optional<AreaValue> parseArea(const QString& text);

// The scale that makes `pixels` pixels cover the known area; in the area's own
// length unit (km for km2, m for ha, ft for acre...).
std::optional<PixelScale> scaleFromArea(double pixels, const AreaValue& area);
// The scale that makes a line of `pixels` pixels as long as `length` units.
std::optional<PixelScale> scaleFromLength(double pixels, double length, const LengthUnit& unit);

// The area of `count` pixels at the scale, in the unit.
double areaOf(double count, const PixelScale& scale, const AreaUnit& unit);
