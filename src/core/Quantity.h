#pragma once
// What can be measured of a pixel's 8-bit R, G, B besides the four channels:
// vegetation indices, chromatic coordinates, ratios, HSV and CIE L*a*b*. Every
// quantity but L*a*b* is a ratio of whole numbers, kept exact so that a rule
// decides each colour without rounding.

#include "core/Tally.h"

#include <QString>
#include <algorithm>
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

// CIE L*, a* or b* of a colour, in doubles.
QuantityValue labValue(Quantity q, int r, int g, int b);
// The same for the 256 blues of a red and a green, from a table of cube roots:
// cheaper, within labQuickBound of labValue's, NaN where the table does not reach.
void labQuickRow(Quantity q, int r, int g, double* out);
double labQuickBound(Quantity q);

namespace detail {
inline QuantityValue ratio(std::int64_t num, std::int64_t den) {
    if (den < 0) num = -num, den = -den;
    return {num, den, 0, true};
}
} // namespace detail

// The quantity of one colour, or nothing where it has none (black for the
// ratios to a sum, G = 0 for R/G and B/G, grey for the hue). Inline, so that a
// loop over colours for one quantity is compiled for it alone.
inline std::optional<QuantityValue> valueOf(Quantity q, int r, int g, int b) {
    using detail::ratio;
    const int sum = r + g + b;
    switch (q) {
    case Quantity::Average:
        return ratio(densityOf(r, g, b, Channel::Average), 1);
    case Quantity::Red:
        return ratio(r, 1);
    case Quantity::Green:
        return ratio(g, 1);
    case Quantity::Blue:
        return ratio(b, 1);
    case Quantity::ExG:
        return ratio(2 * g - r - b, 1);
    case Quantity::ExR:
        return ratio(14 * r - 10 * g, 10);
    case Quantity::ExGR:
        return ratio(30 * g - 24 * r - 10 * b, 10);
    case Quantity::ChromR:
        if (sum == 0) return std::nullopt;
        return ratio(r, sum);
    case Quantity::ChromG:
        if (sum == 0) return std::nullopt;
        return ratio(g, sum);
    case Quantity::ChromB:
        if (sum == 0) return std::nullopt;
        return ratio(b, sum);
    case Quantity::NExG:
        if (sum == 0) return std::nullopt;
        return ratio(2 * g - r - b, sum);
    case Quantity::GLI:
        if (2 * g + r + b == 0) return std::nullopt;
        return ratio(2 * g - r - b, 2 * g + r + b);
    case Quantity::NGRDI:
        if (g + r == 0) return std::nullopt;
        return ratio(g - r, g + r);
    case Quantity::VARI:
        if (g + r - b == 0) return std::nullopt;
        return ratio(g - r, g + r - b);
    case Quantity::RG:
        if (g == 0) return std::nullopt;
        return ratio(r, g);
    case Quantity::BG:
        if (g == 0) return std::nullopt;
        return ratio(b, g);
    case Quantity::Hue: {
        const int mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
        if (d == 0) return std::nullopt;
        // 60 degrees a sixth of the circle, from red through green and blue.
        if (mx == r) return ratio(60 * (g - b) + (g < b ? 360 * d : 0), d);
        if (mx == g) return ratio(60 * (b - r) + 120 * d, d);
        return ratio(60 * (r - g) + 240 * d, d);
    }
    case Quantity::Saturation: {
        const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
        return mx == 0 ? ratio(0, 1) : ratio(mx - mn, mx);
    }
    case Quantity::Value:
        return ratio(std::max({r, g, b}), 1);
    case Quantity::LStar:
    case Quantity::AStar:
    case Quantity::BStar:
        return labValue(q, r, g, b);
    }
    return std::nullopt;
}

// The graph's level of a value, 0 to 255: level k holds [lo + k w, lo + (k+1) w)
// with w = (hi - lo) / 256, decided exactly; values past either end fall in the
// end levels. For the channels and V a level is the value itself.
int levelOf(Quantity q, const QuantityValue& v);
// Where level k starts, exactly (w has at most eight decimals): as text.
QString levelStartText(Quantity q, int k);
