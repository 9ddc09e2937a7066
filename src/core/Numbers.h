#pragma once
// The number rules every handler shares: 16-bit Integers, 32-bit Longs, flags,
// conversions and the printed and hexadecimal forms of numbers.

#include <QString>
#include <cmath>
#include <cstdint>
#include <limits>

using Integer = std::int16_t;
using Long = std::int32_t;
using Flag = Integer; // 0 off, -1 on

constexpr Flag kOn = -1;
constexpr Flag kOff = 0;

// Conversion to Integer: nearest, a half to the even neighbour. A value outside
// -32768..32767 would be a run-time failure; we saturate instead so that a
// pointer dragged far off the window can never end the program. NaN gives 0.
inline Integer CInt(double v) {
    if (std::isnan(v)) return 0;
    const double r = std::nearbyint(v); // default rounding mode: ties to even
    if (r <= -32768.0) return std::numeric_limits<Integer>::min();
    if (r >= 32767.0) return std::numeric_limits<Integer>::max();
    return static_cast<Integer>(r);
}

// The same rule for 32-bit values (sizes and loop bounds of the scan).
inline Long CLng(double v) {
    if (std::isnan(v)) return 0;
    const double r = std::nearbyint(v);
    if (r <= -2147483648.0) return std::numeric_limits<Long>::min();
    if (r >= 2147483647.0) return std::numeric_limits<Long>::max();
    return static_cast<Long>(r);
}

// Int(): rounds down, saturating like CInt.
inline Integer IntOf(double v) {
    return CInt(std::floor(v));
}

// Hex(): upper-case digits without leading zeros; a negative value gives the
// eight digits of its 32-bit two's complement.
inline QString Hex(Long v) {
    return QString::number(static_cast<std::uint32_t>(v), 16).toUpper();
}

// Right("00000000" & Hex(v), n).
inline QString HexPadded(Long v, int n) {
    return (QStringLiteral("00000000") + Hex(v)).right(n);
}

// A number as Print writes it: a blank in place of a non-negative sign, the
// digits, a blank after it (" 13291 ", "-3 ").
inline QString PrintForm(double v) {
    const QString digits = QString::number(std::fabs(v), 'f', 0);
    return (v < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + digits + QStringLiteral(" ");
}

// A number joined to a string: the digits with a minus sign only ("81056", "-3").
inline QString StrForm(double v) {
    return QString::number(v, 'f', 0);
}

// Colour values are 0x00BBGGRR, as the rest of the system keeps them.
constexpr Long RGB(int r, int g, int b) {
    return Long(r) | (Long(g) << 8) | (Long(b) << 16);
}
constexpr int RedOf(Long c) {
    return c & 0xFF;
}
constexpr int GreenOf(Long c) {
    return (c >> 8) & 0xFF;
}
constexpr int BlueOf(Long c) {
    return (c >> 16) & 0xFF;
}
