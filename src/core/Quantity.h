#pragma once
// What can be measured of a pixel's 8-bit R, G, B besides the four channels:
// vegetation indices, chromatic coordinates, ratios, HSV and CIE L*a*b*. Every
// quantity but L*a*b* is a ratio of whole numbers, kept exact so that a rule
// decides each colour without rounding.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

enum class Quantity {
    Average,
    Red,
    Green,
    Blue, // the channels
    ExG,
    ExR,
    ExGR, // excess green and red
    ChromR,
    ChromG,
    ChromB,
    NExG, // chromatic coordinates, normalised ExG
    GLI,
    NGRDI,
    VARI,
    RG,
    BG, // indices and ratios
    Hue,
    Saturation,
    Value, // HSV
    LStar,
    AStar,
    BStar, // CIE L*a*b* (sRGB, D65)
};

struct QuantityInfo {
    Quantity q;
    const char* name;    // as written in rules and on the command line
    const char* formula; // as the README gives it
    int lo, hi;          // the graph's range: 256 levels split [lo, hi) evenly
};

const std::vector<QuantityInfo>& quantities();
const QuantityInfo& infoOf(Quantity q);
std::optional<Quantity> quantityNamed(const QString& name);

// A value: num / den with den > 0 for the exact quantities, real for L*a*b*.
struct QuantityValue {
    std::int64_t num = 0, den = 1;
    double real = 0;
    bool exact = true;
    double toDouble() const { return exact ? double(num) / double(den) : real; }
};

// The quantity of one colour, or nothing where it has none (black for the
// ratios to a sum, G = 0 for R/G and B/G, grey for the hue).
std::optional<QuantityValue> valueOf(Quantity q, int r, int g, int b);

// The graph's level of a value, 0 to 255: level k holds [lo + k w, lo + (k+1) w)
// with w = (hi - lo) / 256, decided exactly; values past either end fall in the
// end levels. For the channels and V a level is the value itself.
int levelOf(Quantity q, const QuantityValue& v);
// Where level k starts, exactly (w has at most eight decimals): as text.
QString levelStartText(Quantity q, int k);
