#include "core/Quantity.h"

#include "core/Tally.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// sRGB's transfer curve undone, per 8-bit level.
const std::array<double, 256>& linear() {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            t[size_t(i)] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table;
}

double labF(double t) {
    constexpr double d = 6.0 / 29.0;
    return t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0 / 29.0;
}

QuantityValue ratio(std::int64_t num, std::int64_t den) {
    if (den < 0) num = -num, den = -den;
    return {num, den, 0, true};
}

QuantityValue real(double v) {
    return {0, 1, v, false};
}

} // namespace

const std::vector<QuantityInfo>& quantities() {
    static const std::vector<QuantityInfo> all = {
        {Quantity::Average, "avg", "(R + G + B) / 3, rounded to nearest", 0, 255},
        {Quantity::Red, "R", "R", 0, 255},
        {Quantity::Green, "G", "G", 0, 255},
        {Quantity::Blue, "B", "B", 0, 255},
        {Quantity::ExG, "ExG", "2G - R - B", -510, 510},
        {Quantity::ExR, "ExR", "1.4R - G", -255, 357},
        {Quantity::ExGR, "ExGR", "ExG - ExR = 3G - 2.4R - B", -867, 765},
        {Quantity::ChromR, "r", "R / (R + G + B)", 0, 1},
        {Quantity::ChromG, "g", "G / (R + G + B)", 0, 1},
        {Quantity::ChromB, "b", "B / (R + G + B)", 0, 1},
        {Quantity::NExG, "nExG", "2g - r - b = (2G - R - B) / (R + G + B)", -1, 2},
        {Quantity::GLI, "GLI", "(2G - R - B) / (2G + R + B)", -1, 1},
        {Quantity::NGRDI, "NGRDI", "(G - R) / (G + R)", -1, 1},
        {Quantity::VARI, "VARI", "(G - R) / (G + R - B)", -1, 1},
        {Quantity::RG, "R/G", "R / G", 0, 4},
        {Quantity::BG, "B/G", "B / G", 0, 4},
        {Quantity::Hue, "H", "HSV hue in degrees, 0 <= H < 360", 0, 360},
        {Quantity::Saturation, "S", "(max - min) / max; 0 for black", 0, 1},
        {Quantity::Value, "V", "max(R, G, B)", 0, 255},
        {Quantity::LStar, "L*", "CIE L* (sRGB curve, D65)", 0, 100},
        {Quantity::AStar, "a*", "CIE a* (sRGB curve, D65)", -128, 128},
        {Quantity::BStar, "b*", "CIE b* (sRGB curve, D65)", -128, 128},
    };
    return all;
}

const QuantityInfo& infoOf(Quantity q) {
    return quantities()[size_t(q)];
}

std::optional<Quantity> quantityNamed(const QString& name) {
    for (const QuantityInfo& i : quantities())
        if (name == QLatin1String(i.name)) return i.q;
    // The spellings users reach for first.
    if (name == QLatin1String("2G-R-B")) return Quantity::ExG;
    if (name == QLatin1String("red")) return Quantity::Red;
    if (name == QLatin1String("green")) return Quantity::Green;
    if (name == QLatin1String("blue")) return Quantity::Blue;
    if (name == QLatin1String("average")) return Quantity::Average;
    return std::nullopt;
}

std::optional<QuantityValue> valueOf(Quantity q, int r, int g, int b) {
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
    case Quantity::BStar: {
        const auto& lin = linear();
        const double R = lin[size_t(r)], G = lin[size_t(g)], B = lin[size_t(b)];
        const double x = (0.4124564 * R + 0.3575761 * G + 0.1804375 * B) / 0.95047;
        const double y = 0.2126729 * R + 0.7151522 * G + 0.0721750 * B;
        const double z = (0.0193339 * R + 0.1191920 * G + 0.9503041 * B) / 1.08883;
        if (q == Quantity::LStar) return real(116 * labF(y) - 16);
        if (q == Quantity::AStar) return real(500 * (labF(x) - labF(y)));
        return real(200 * (labF(y) - labF(z)));
    }
    }
    return std::nullopt;
}
