#pragma once
// The reference object of a picture: the largest connected region of pixels that
// meet a rule, with what tells whether it can be trusted as a scale.

#include "core/Rule.h"

#include <QImage>
#include <QRect>
#include <cstdint>
#include <optional>
#include <vector>

struct ReferenceRegion {
    std::uint64_t pixels = 0;
    QRect box;                // its bounding box
    bool touchesEdge = false; // on the edge of the area searched: it may go on beyond
    double fill = 0;          // pixels over the box's area: 1 for an upright square
};

// The largest region of pixels meeting the rule, neighbours counted across
// corners too, inside the rectangle (corners ordered, right and bottom outside,
// clipped) or the whole picture; none when no pixel meets it.
std::optional<ReferenceRegion> largestRegion(const QImage& picture, const RuleTable& rule,
                                             const std::optional<QRect>& rect);

// Whether a region is compact enough to stand for a square or a disc seen from
// above: it fills at least half its box and the box is at most 3 times as long
// as it is wide.
bool compact(const ReferenceRegion& r);

// How far each reference's size is from the median of a run's references, as a
// fraction (+0.21: 21 % more pixels); none for fewer than 3, which have no median
// to go by. Beyond kReferenceDrift either way the camera moved, or the reference
// is not the one meant.
struct ReferenceDrift {
    double median = 0;
    std::vector<double> off; // one a size, in their order
};
std::optional<ReferenceDrift> referenceDrift(const std::vector<std::uint64_t>& sizes);
constexpr double kReferenceDrift = 0.05;
