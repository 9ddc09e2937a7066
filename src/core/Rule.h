#pragma once
// Colour rules: conditions on quantities, all of which must hold, decided exactly
// and once per 24-bit colour, then looked up by a scan.

#include "core/Quantity.h"
#include "core/Threshold.h"

#include <QImage>
#include <QRect>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// A threshold as written: mantissa / 10^scale, so that 0.95 is 95 / 100 exactly.
struct Decimal {
    std::int64_t mantissa = 0;
    int scale = 0;
    static std::optional<Decimal> parse(const QString& text);
    QString text() const;
    double toDouble() const;
    // As a quantity's exact value, mantissa / 10^scale.
    QuantityValue value() const;
};

struct Condition {
    enum class Op { Between, Less, LessEq, Greater, GreaterEq };
    Quantity q = Quantity::Average;
    Op op = Op::Between;
    Decimal a, b; // Between: a <= q <= b; otherwise q op a
    // Whether a value meets it: ratios by whole-number cross-multiplication.
    bool holds(const QuantityValue& v) const;
    QString text() const;
};

// Each condition is decided for all 2^24 colours, so a rule holds at most this
// many; a text of more is refused before any of them is read.
constexpr int kMaxConditions = 100;

struct Rule {
    QString name; // a preset's name; empty for one the user wrote
    std::vector<Condition> conditions;
    // Its one quantity is cut anew for each picture by Otsu's method and counted
    // from the cut to the top, as --auto otsu does (a picture of one level has no
    // cut, and is counted by neither front-end).
    bool otsuEach = false;

    // "R/G < 0.95 and B/G < 0.95 and ExG > 20"
    QString text() const;
    // Conditions joined by "and"; on a fault, nullopt and a message naming the part.
    // `tooMany`: refused for holding more than kMaxConditions.
    static std::optional<Rule> parse(const QString& text, QString* error, bool* tooMany = nullptr);
    // "canopeo", "exg-otsu" (ExG cut per picture), or a quantity's name for that
    // quantity over its range.
    static std::optional<Rule> preset(const QString& name);
    static QStringList presetNames();
};

// A rule decided for all 2^24 colours: two bits a colour, side by side so that
// a scan reads one word a pixel: "meets the rule" and "some quantity of the rule
// has no value here" (4 MB in all).
class RuleTable {
  public:
    // Built on every core of the global thread pool.
    static std::shared_ptr<const RuleTable> compile(const Rule& rule);
    // Bit 0: meets the rule; bit 1: has no value.
    unsigned decision(QRgb c) const {
        const std::uint32_t i = c & 0xFFFFFFu;
        return unsigned(m_bits[i >> 5] >> (2 * (i & 31))) & 3u;
    }
    bool meets(QRgb c) const { return decision(c) & 1u; }
    bool noValue(QRgb c) const { return decision(c) & 2u; }

  private:
    std::vector<std::uint64_t> m_bits;
};

struct RuleCount {
    std::uint64_t meets = 0, total = 0, noValue = 0;
    RuleCount& operator+=(const RuleCount& o) {
        meets += o.meets, total += o.total, noValue += o.noValue;
        return *this;
    }
};

// Adds the rule's count of row[x0, x1) to c.
void countRuleRun(const QRgb* row, int x0, int x1, const RuleTable& table, RuleCount& c);

// The rule's count of an RGB32 picture, or of a rectangle of it (corners
// ordered, right and bottom outside, clipped to the picture).
RuleCount countRule(const QImage& picture, const RuleTable& table,
                    const std::optional<QRect>& rect);

// A rule's decision and a quantity's level for every colour in one 16-bit word,
// so that the window's pass reads one word a pixel: the level in bits 0-7, bit 8
// for "the quantity has no value", bits 9 and 10 as the rule table's two bits.
class RuleLevels {
  public:
    static std::shared_ptr<const RuleLevels> combine(const RuleTable& rule,
                                                     const LevelTable& levels);
    std::uint16_t word(QRgb c) const { return m_words[c & 0xFFFFFFu]; }

  private:
    std::vector<std::uint16_t> m_words;
};

// The window's pass of a rule over an area inside a picture: the count, the
// histogram of a quantity's levels over the same pixels (those with a value),
// and the marks, 0xFF where the rule is met, when a mask is given.
RuleCount rulePass(const QImage& picture, const RuleLevels& table, const TallyArea& area,
                   Histogram256& hist, const MarkRows& marks);

// The rule the window scans with: the first condition's quantity over the
// slider levels [lo, hi] in place of the first condition, the rest as they are.
Rule withLevelRange(const Rule& rule, int lo, int hi);
