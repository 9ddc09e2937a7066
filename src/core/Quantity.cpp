/*
 * Describes the colour quantities a picture can be measured in, and turns their values into one of
 * 256 levels and a level back into the text of its lower bound. One table holds each quantity's
 * name, formula and range, and the lookups and level functions all read it. The L*a*b* quantities
 * have two paths: labValue computes one colour in full, while labQuickRow fills a row of 256 blues
 * from a cube-root table, with labQuickBound giving the most it may be off. The tables are built
 * on first use and not changed afterwards.
 */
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

// The two branches meet at t = (6/29)^3, about 0.008856, where both give 6/29. At t = 0 the
// straight part gives 4/29, which makes L* 116 * 4/29 - 16 = 0 for black.
double labF(double t) {
    constexpr double d = 6.0 / 29.0;
    return t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0 / 29.0;
}

// The false marks the value as not a fraction, so levelOf reads the double and leaves the 0/1
// alone.
QuantityValue real(double v) {
    return {0, 1, v, false};
}

} // namespace

const std::vector<QuantityInfo>& quantities() {
    // infoOf uses the enum value as an index, so the rows must stand in the enum's order. Ranges
    // are whole numbers wide enough for the formula: ExR runs from -255 to 357 and is given -256
    // to 360. The ratios R/G and B/G can pass their upper end of 4, and levelOf then puts them in
    // the last level.
    static const std::vector<QuantityInfo> all = {
        {Quantity::Average, "avg", "(R + G + B) / 3, rounded to nearest", 0, 256},
        {Quantity::Red, "R", "R", 0, 256},
        {Quantity::Green, "G", "G", 0, 256},
        {Quantity::Blue, "B", "B", 0, 256},
        {Quantity::ExG, "ExG", "2G - R - B", -510, 512},
        {Quantity::ExR, "ExR", "1.4R - G", -256, 360},
        {Quantity::ExGR, "ExGR", "ExG - ExR = 3G - 2.4R - B", -868, 766},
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
        {Quantity::Value, "V", "max(R, G, B)", 0, 256},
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
    // Case has to count, since "R" is the red level and "r" its share of the sum.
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

namespace {

// The cube-root part of L*a*b*'s f from a table, linear between its points:
// within 2e-8 of cbrt above (6/29)^3, exact below it.
constexpr double kLabTop = 1.02;
constexpr int kLabSteps = 1 << 16;
const std::vector<double>& cubeRoots() {
    static const std::vector<double> table = [] {
        // Two entries more than the steps: a t just under kLabTop may round to index 65536, and
        // the interpolation then reads 65537.
        std::vector<double> t(size_t(kLabSteps) + 2);
        for (size_t i = 0; i < t.size(); ++i) t[i] = std::cbrt(kLabTop * double(i) / kLabSteps);
        return t;
    }();
    return table;
}

// False means t is beyond the table and *f is not set. White comes to about 1 on each axis, so the
// top of 1.02 leaves a margin over 8-bit colours.
bool quickF(double t, double* f) {
    constexpr double d = 6.0 / 29.0;
    if (t <= d * d * d) {
        *f = t / (3 * d * d) + 4.0 / 29.0;
        return true;
    }
    if (t >= kLabTop) return false;
    const double at = t * (kLabSteps / kLabTop);
    const auto i = size_t(at);
    const double frac = at - double(i);
    const auto& c = cubeRoots();
    *f = c[i] + (c[i + 1] - c[i]) * frac;
    return true;
}

} // namespace

double labQuickBound(Quantity q) {
    constexpr double e = 5e-8; // the table's error on f, with room to spare
    // The error on f is scaled as the formulas scale it. L* takes f once, times 116; a* is 500
    // times a difference of two f's, so both errors may add up to 1000; b* likewise gives 2 * 200
    // = 400.
    return q == Quantity::LStar ? 116 * e : q == Quantity::AStar ? 1000 * e : 400 * e;
}

// `out` must have room for 256 values, one for each blue, and r and g must be 0 to 255 because
// they index the table. A value the table cannot give is NaN, which the caller has to test for.
void labQuickRow(Quantity q, int r, int g, double* out) {
    const auto& lin = linear();
    const double R = lin[size_t(r)], G = lin[size_t(g)];
    // The red and green parts once for the row of blues.
    const double x0 = 0.4124564 * R + 0.3575761 * G, y0 = 0.2126729 * R + 0.7151522 * G;
    const double z0 = 0.0193339 * R + 0.1191920 * G;
    for (int b = 0; b < 256; ++b) {
        const double B = lin[size_t(b)];
        double fx = 0, fy = 0, fz = 0;
        // All three quantities need fy, but fx serves only a* and fz only b*, so each is worked
        // out just in its own branch.
        bool ok = quickF(y0 + 0.0721750 * B, &fy);
        if (q == Quantity::LStar) {
            out[b] = ok ? 116 * fy - 16 : std::nan("");
        } else if (q == Quantity::AStar) {
            ok = ok && quickF((x0 + 0.1804375 * B) * (1 / 0.95047), &fx);
            out[b] = ok ? 500 * (fx - fy) : std::nan("");
        } else {
            ok = ok && quickF((z0 + 0.9503041 * B) * (1 / 1.08883), &fz);
            out[b] = ok ? 200 * (fy - fz) : std::nan("");
        }
    }
}

QuantityValue labValue(Quantity q, int r, int g, int b) {
    const auto& lin = linear();
    const double R = lin[size_t(r)], G = lin[size_t(g)], B = lin[size_t(b)];
    // The divisors are the white point, equal to the sums of the coefficients, so white gives x =
    // y = z = 1 and with it L* = 100 and a* and b* near 0.
    const double x = (0.4124564 * R + 0.3575761 * G + 0.1804375 * B) / 0.95047;
    const double y = 0.2126729 * R + 0.7151522 * G + 0.0721750 * B;
    const double z = (0.0193339 * R + 0.1191920 * G + 0.9503041 * B) / 1.08883;
    if (q == Quantity::LStar) return real(116 * labF(y) - 16);
    if (q == Quantity::AStar) return real(500 * (labF(x) - labF(y)));
    return real(200 * (labF(y) - labF(z)));
}

int levelOf(Quantity q, const QuantityValue& v) {
    const QuantityInfo& i = infoOf(q);
    const std::int64_t span = i.hi - i.lo;
    std::int64_t k = 0;
    if (v.exact) {
        // floor((num / den - lo) * 256 / span), in whole numbers
        const std::int64_t top = (v.num - std::int64_t(i.lo) * v.den) * 256, bottom = span * v.den;
        // C++ division cuts towards zero, so a negative value is rounded up in size first: -1 / 4
        // becomes -((1 + 3) / 4) = -1.
        k = top >= 0 ? top / bottom : -((-top + bottom - 1) / bottom);
    } else {
        k = std::int64_t(std::floor((v.real - i.lo) * 256.0 / double(span)));
    }
    // The upper end itself comes to 256, as a GLI of 1 does, and is counted in level 255.
    return int(std::clamp<std::int64_t>(k, 0, 255));
}

QString levelStartText(Quantity q, int k) {
    const QuantityInfo& i = infoOf(q);
    // lo + k * span / 256 = n / 256, and 1 / 256 is 0.00390625 exactly.
    const std::int64_t n = std::int64_t(i.lo) * 256 + std::int64_t(k) * (i.hi - i.lo);
    // The sign is taken off first so that quotient and remainder both belong to the size of the
    // number. For ExG and k = 1, n = -129538, which splits into 506 and 2/256.
    const std::int64_t a = n < 0 ? -n : n;
    QString s = (n < 0 ? QStringLiteral("-") : QString()) + QString::number(a / 256);
    if (const std::int64_t frac = (a % 256) * 390625; frac != 0) {
        // The zeros in front hold the decimal place: 2 * 390625 = 781250 becomes "00781250", and
        // with the last zero dropped the text is "-506.0078125".
        QString digits = QString::number(frac).rightJustified(8, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0'))) digits.chop(1);
        s += QLatin1Char('.') + digits;
    }
    return s;
}
