#pragma once
// Check images: a picture with the pixels a measure counted painted yellow (as
// the window marks them) and its regions outlined, scaled down for a person to
// look at; and contact sheets of them, one tile a picture.

#include "core/Region.h"
#include "core/Rule.h"
#include "core/Threshold.h"

#include <QImage>
#include <QString>
#include <optional>
#include <vector>

// Whether a pixel counts: a channel's range, a rule, or a quantity's levels from
// a cut up.
struct CountTest {
    Channel channel = Channel::Average;
    int lo = 0, hi = 255;
    const RuleTable* rule = nullptr;
    const LevelTable* levels = nullptr;
    int fromLevel = 256;
    bool counts(QRgb c) const {
        if (rule) return rule->meets(c);
        if (levels) return levels->level(c) >= fromLevel;
        const int d = densityOf(qRed(c), qGreen(c), qBlue(c), channel);
        return d >= lo && d <= hi;
    }
};

struct CheckOutline {
    Shape shape;
    QRgb colour;
};
constexpr QRgb kCheckMark = 0xFFFFFF00u;    // yellow, as the window's marks
constexpr QRgb kCheckRegion = 0xFF00FFFFu;  // cyan, as the window's regions
constexpr QRgb kCheckExclude = 0xFFFF3030u; // red, as the window's exclusions
constexpr QRgb kCheckRect = 0xFFFF00FFu;    // magenta: the rectangle measured

struct CheckImage {
    QImage painted;                      // the picture's size, the counted pixels yellow
    std::uint64_t counted = 0, area = 0; // the yellow pixels, and those of the area
};

// Paints each pixel of `area` that the test counts.
CheckImage checkImage(const QImage& picture, const CountTest& test, const PixelSet& area);
// The painted picture scaled so that its long side is at most maxSide (never up),
// with the outlines (in picture pixels) drawn over it at that size, two pixels
// wide, so that they stay visible however small it is.
QImage outlinedCheck(const QImage& painted, const std::vector<CheckOutline>& outlines, int maxSide);

// A contact sheet: tiles of tileWidth x tileHeight in `columns` columns, each a
// check image fitted above its caption line; needs a QGuiApplication (fonts).
struct SheetTile {
    QImage image; // null for a file that could not be measured
    QString caption;
};
QImage contactSheet(const std::vector<SheetTile>& tiles, int columns, int tileWidth,
                    int tileHeight);
