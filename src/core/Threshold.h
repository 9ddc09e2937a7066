#pragma once
// A quantity's 256-level histogram of a picture, and the cuts suggested for it:
// Otsu's and the triangle method.

#include "core/Quantity.h"
#include "core/Tally.h"

#include <QImage>
#include <QRect>
#include <memory>
#include <optional>
#include <vector>

// A quantity's level for all 2^24 colours (a byte each), and a bit for the
// colours that have no value.
class LevelTable {
  public:
    static std::shared_ptr<const LevelTable> compile(Quantity q); // on every core
    Quantity quantity() const { return m_q; }
    // The level 0 to 255, or -1 where the colour has no value.
    int level(QRgb c) const {
        const std::uint32_t i = c & 0xFFFFFFu;
        return (m_none[i >> 6] >> (i & 63)) & 1u ? -1 : m_level[i];
    }

  private:
    Quantity m_q = Quantity::Average;
    std::vector<std::uint8_t> m_level;
    std::vector<std::uint64_t> m_none;
};

// The histogram of the levels of a picture or a rectangle of it (corners
// ordered, right and bottom outside, clipped); noValue counts the colours
// without a value, which are in no level.
// Adds the levels of the area's pixels (inside the rows) to hist, those without
// a value to noValue; on the calling thread.
void countLevels(const PixelRows& rows, const TallyArea& area, const LevelTable& table,
                 Histogram256& hist, std::uint64_t& noValue);

Histogram256 levelHistogram(const QImage& picture, const LevelTable& table,
                            const std::optional<QRect>& rect, std::uint64_t* noValue);

struct Cut {
    int level = 0;  // the first level of the upper class
    double eta = 0; // Otsu's separability: between-class over total variance
};

// Otsu's cut: the level t (1 to 255) that makes the variance between [0, t) and
// [t, 256) largest, the first such; none for an empty histogram or one level.
std::optional<Cut> otsuCut(const Histogram256& h);

// The triangle method: the line from the highest level to the far end of the
// longer side; the cut is the first level farthest from that line, counted to
// the upper class when the longer side lies above the peak, else the level after
// it. None for an empty histogram or one level.
std::optional<Cut> triangleCut(const Histogram256& h);

// Otsu's separability of the split [0, t) | [t, 256); 0 when the total variance is 0.
double separability(const Histogram256& h, int t);
