/*
 * Turns a rule's text into a decision for every 24-bit colour and counts a picture's pixels by
 * looking those decisions up. Rule::parse and Rule::preset give conditions with decimal bounds,
 * and RuleTable::compile tries each condition on all 16777216 colours, so the number of conditions
 * costs time there and not per pixel. countRule uses that table alone; rulePass uses the words
 * RuleLevels::combine makes from it and a LevelTable, to get a histogram and marks in the same
 * pass. Parallel jobs write only to their own red level or slice, and slices are summed
 * afterwards.
 */
#include "core/Rule.h"

#include "core/Parallel.h"
#include "core/Tally.h"

#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentMap>
#include <cmath>
#include <numeric>
#include <type_traits>
#include <utility>

namespace {

// Exact up to n = 18 in 64 bits; Decimal::parse gives scales of 9 at most.
std::int64_t tenTo(int n) {
    std::int64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// The sign of v - d: exact for ratios (den > 0), in doubles for L*a*b*.
int compare(const QuantityValue& v, const Decimal& d) {
    if (!v.exact) {
        const double x = d.toDouble();
        return v.real < x ? -1 : v.real > x ? 1 : 0;
    }
    // Cross-multiplied to avoid division: 19/20 against 0.95 is 19 * 100 against 95 * 20, equal,
    // so "< 0.95" does not hold. A parsed mantissa stays below 10^15, which leaves room in 64 bits
    // for denominators up to about 9000.
    const std::int64_t left = v.num * tenTo(d.scale), right = d.mantissa * v.den;
    return left < right ? -1 : left > right ? 1 : 0;
}

// Ranges do not come through here: Condition::text writes both of their signs itself.
QString opText(Condition::Op op) {
    switch (op) {
    case Condition::Op::Less:
        return QStringLiteral("<");
    case Condition::Op::LessEq:
        return QStringLiteral("<=");
    case Condition::Op::Greater:
        return QStringLiteral(">");
    case Condition::Op::GreaterEq:
        return QStringLiteral(">=");
    default:
        return QStringLiteral("<=");
    }
}

std::optional<Condition::Op> opNamed(const QString& s) {
    if (s == QLatin1String("<")) return Condition::Op::Less;
    if (s == QLatin1String("<=") || s == QStringLiteral("≤")) return Condition::Op::LessEq;
    if (s == QLatin1String(">")) return Condition::Op::Greater;
    if (s == QLatin1String(">=") || s == QStringLiteral("≥")) return Condition::Op::GreaterEq;
    return std::nullopt;
}

std::optional<Condition> parseCondition(const QString& text, QString* error) {
    // Groups: 1 the low end, 2 its sign, 3 the quantity, 4 the sign after it, 5 the last number.
    // The number pattern is loose on purpose of the match only; Decimal::parse decides, so "1.2.3"
    // is reported as not a number and not as a badly formed condition.
    static const QRegularExpression re(
        QStringLiteral("^\\s*(?:([-+]?[0-9.]+)\\s*(<=|≤)\\s*)?([^<>≤≥\\s]+)\\s*(<=|>=|<|>|≤|≥)\\s*("
                       "[-+]?[0-9.]+)\\s*$"));
    auto fail = [&](const QString& why) -> std::optional<Condition> {
        if (error) *error = QStringLiteral("in '%1': %2").arg(text.trimmed(), why);
        return std::nullopt;
    };
    const auto m = re.match(text);
    if (!m.hasMatch())
        return fail(QStringLiteral("not 'Q < v', 'Q <= v', 'Q > v', 'Q >= v' or 'lo <= Q <= hi'"));
    const auto q = quantityNamed(m.captured(3));
    if (!q) return fail(QStringLiteral("unknown quantity '%1'").arg(m.captured(3)));
    Condition c;
    c.q = *q;
    const auto last = Decimal::parse(m.captured(5));
    if (!last) return fail(QStringLiteral("'%1' is not a number").arg(m.captured(5)));
    // Group 1 is empty for a single comparison, and then the bound goes into a and b is left
    // unused.
    if (!m.captured(1).isEmpty()) {
        const auto first = Decimal::parse(m.captured(1));
        if (!first) return fail(QStringLiteral("'%1' is not a number").arg(m.captured(1)));
        // opNamed has a value here because the pattern admits only the six signs it knows. A range
        // with another second sign, as in "0.1 <= R/G < 0.9", is refused, since Between includes
        // both ends.
        if (*opNamed(m.captured(4)) != Condition::Op::LessEq)
            return fail(QStringLiteral("a range is written 'lo <= Q <= hi'"));
        // Equal ends pass, giving a range of a single value.
        if (first->toDouble() > last->toDouble())
            return fail(QStringLiteral("the range's low end is above its high end"));
        c.op = Condition::Op::Between;
        c.a = *first;
        c.b = *last;
    } else {
        c.op = *opNamed(m.captured(4));
        c.a = *last;
    }
    return c;
}

} // namespace

std::optional<Decimal> Decimal::parse(const QString& text) {
    // Six digits before the point and nine after keep the mantissa within 15 digits, which both a
    // 64-bit integer and a double hold exactly. Forms such as ".5", "5." and "1e3" are refused.
    static const QRegularExpression re(QStringLiteral("^([-+]?)([0-9]{1,6})(?:\\.([0-9]{1,9}))?$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    Decimal d;
    d.scale = int(m.captured(3).size());
    // The digits are joined without the point and the scale remembers its place: "-0.95" becomes
    // mantissa -95 with scale 2. Trailing zeros survive, so "0.50" is written back as 0.50.
    d.mantissa = (m.captured(2) + m.captured(3)).toLongLong();
    if (m.captured(1) == QLatin1String("-")) d.mantissa = -d.mantissa;
    return d;
}

QString Decimal::text() const {
    // The sign is set aside first, because -5 / 100 is 0 in integers and would lose it: mantissa
    // -5 with scale 2 must read -0.05.
    const std::int64_t p = tenTo(scale), a = mantissa < 0 ? -mantissa : mantissa;
    QString s = QString::number(a / p);
    if (scale > 0)
        s += QLatin1Char('.') + QString::number(a % p).rightJustified(scale, QLatin1Char('0'));
    return mantissa < 0 ? QLatin1Char('-') + s : s;
}

double Decimal::toDouble() const {
    return double(mantissa) / double(tenTo(scale));
}

QuantityValue Decimal::value() const {
    return {mantissa, tenTo(scale), toDouble(), true};
}

// Takes a value that exists; a colour without one is handled by the caller before this. Both ends
// of Between count as inside.
bool Condition::holds(const QuantityValue& v) const {
    switch (op) {
    case Op::Between:
        return compare(v, a) >= 0 && compare(v, b) <= 0;
    case Op::Less:
        return compare(v, a) < 0;
    case Op::LessEq:
        return compare(v, a) <= 0;
    case Op::Greater:
        return compare(v, a) > 0;
    case Op::GreaterEq:
        return compare(v, a) >= 0;
    }
    return false;
}

// Written in the forms parseCondition reads.
QString Condition::text() const {
    const QString name = QLatin1String(infoOf(q).name);
    if (op == Op::Between)
        return a.text() + QStringLiteral(" <= ") + name + QStringLiteral(" <= ") + b.text();
    return name + QLatin1Char(' ') + opText(op) + QLatin1Char(' ') + a.text();
}

QString Rule::text() const {
    QStringList parts;
    for (const Condition& c : conditions) parts << c.text();
    return parts.join(QStringLiteral(" and "));
}

std::optional<Rule> Rule::parse(const QString& text, QString* error, bool* tooMany) {
    // The word "and" needs space on both sides, so it is not found inside a name; "&&" and ","
    // need none.
    static const QRegularExpression joint(QStringLiteral("\\s+and\\s+|&&|,"),
                                          QRegularExpression::CaseInsensitiveOption);
    Rule rule;
    const QStringList parts = text.split(joint);
    // Checked before any condition is parsed. tooMany is set only here and left as it was on every
    // other path, so the caller must start it at false.
    if (parts.size() > kMaxConditions) {
        if (error) *error = QStringLiteral("more than %1 conditions").arg(kMaxConditions);
        if (tooMany) *tooMany = true;
        return std::nullopt;
    }
    // Splitting an empty text still gives one empty part, so it fails here and a parsed rule has
    // at least one condition. "a,,b" fails the same way.
    for (const QString& part : parts) {
        if (part.trimmed().isEmpty()) {
            if (error) *error = QStringLiteral("in '%1': an empty condition").arg(text.trimmed());
            return std::nullopt;
        }
        const auto c = parseCondition(part, error);
        if (!c) return std::nullopt;
        rule.conditions.push_back(*c);
    }
    return rule;
}

QStringList Rule::presetNames() {
    QStringList names = {QStringLiteral("canopeo"), QStringLiteral("exg-otsu")};
    for (const QuantityInfo& i : quantities()) names << QLatin1String(i.name);
    return names;
}

// Fixed names are tried first, without regard to case, and any other name must be a quantity,
// which gives a rule over that quantity's whole range.
std::optional<Rule> Rule::preset(const QString& name) {
    if (name.compare(QLatin1String("canopeo"), Qt::CaseInsensitive) == 0) {
        // Canopeo's published default for green canopy.
        auto rule = parse(QStringLiteral("R/G < 0.95 and B/G < 0.95 and ExG > 20"), nullptr);
        // The result is used unchecked, so the text above must stay one that parse accepts.
        rule->name = QStringLiteral("Canopeo");
        return rule;
    }
    if (name.compare(QLatin1String("exg-otsu"), Qt::CaseInsensitive) == 0 ||
        name == QStringLiteral("ExG（大津）")) {
        // Leaf cover where Canopeo's fixed ratios miss sunlit yellow-green leaves.
        auto rule = preset(QStringLiteral("ExG"));
        rule->name = QStringLiteral("ExG（大津）");
        // The condition is still the whole ExG range; no threshold is worked out here, only the
        // flag is set.
        rule->otsuEach = true;
        return rule;
    }
    const auto q = quantityNamed(name);
    if (!q) return std::nullopt;
    const QuantityInfo& i = infoOf(*q);
    Rule rule;
    rule.name = QLatin1String(i.name);
    Condition c;
    c.q = *q;
    // The ends go through text, so a quantity's lo and hi must print in a form Decimal::parse
    // takes: no exponent and at most six digits before the point.
    c.a = *Decimal::parse(QString::number(i.lo));
    c.b = *Decimal::parse(QString::number(i.hi));
    rule.conditions.push_back(c);
    return rule;
}

namespace {

// One condition over the 65536 colours of a red level, the quantity chosen once
// for the loop: each colour's two bits, "fails" (cleared from meets) and "no value".
template <Quantity Q> void decideLevel(const Condition& c, int r, std::uint64_t* words) {
    for (int g = 0; g < 256; ++g)
        for (int b = 0; b < 256; ++b) {
            // A word holds 32 colours of two bits each: green 1, blue 2 is colour 258, in word 8
            // at shift 4.
            const int i = g << 8 | b;
            std::uint64_t& w = words[i >> 5];
            const int shift = 2 * (i & 31);
            const auto v = valueOf(Q, r, g, b);
            // No value makes the pair binary 10. Bits are only ever cleared from "meets" and added
            // to "no value", so the conditions act as a logical and, and their order does not
            // change the result.
            if (!v)
                w = (w & ~(std::uint64_t(1) << shift)) | (std::uint64_t(2) << shift);
            else if (!c.holds(*v))
                w &= ~(std::uint64_t(1) << shift);
        }
}

// L*a*b*: decided from the quick value where it lies clear of every bound of
// the condition, from the exact one where it might not.

template <Quantity Q> void decideLab(const Condition& c, int r, std::uint64_t* words) {
    // The margin is twice the quick value's bound. A single comparison has one bound, so b2
    // repeats a and the test below serves both kinds.
    const double e = 2 * labQuickBound(Q), a = c.a.toDouble();
    const double b2 = c.op == Condition::Op::Between ? c.b.toDouble() : a;
    double row[256];
    for (int g = 0; g < 256; ++g) {
        labQuickRow(Q, r, g, row);
        for (int b = 0; b < 256; ++b) {
            const int i = g << 8 | b;
            const double v = row[b];
            // A NaN from the quick row also goes to the exact value. Near a bound the quick error
            // could change the answer, so only values further than e from both bounds are decided
            // from it.
            const bool quick = !std::isnan(v) && std::abs(v - a) > e && std::abs(v - b2) > e;
            const QuantityValue value =
                quick ? QuantityValue{0, 1, v, false} : labValue(Q, r, g, b);
            // Only the "meets" bit is touched, as labValue gives a value for every colour.
            if (!c.holds(value)) words[i >> 5] &= ~(std::uint64_t(1) << (2 * (i & 31)));
        }
    }
}
// These specialisations must stand before decideFor, whose use of decideLevel would otherwise
// instantiate the general template for them.
template <> void decideLevel<Quantity::LStar>(const Condition& c, int r, std::uint64_t* words) {
    decideLab<Quantity::LStar>(c, r, words);
}
template <> void decideLevel<Quantity::AStar>(const Condition& c, int r, std::uint64_t* words) {
    decideLab<Quantity::AStar>(c, r, words);
}
template <> void decideLevel<Quantity::BStar>(const Condition& c, int r, std::uint64_t* words) {
    decideLab<Quantity::BStar>(c, r, words);
}

// Turns the quantity known at run time into a template argument: the fold compares it with each
// number in the sequence and runs the one loop that matches.
template <int... Qs>
void decideFor(const Condition& c, int r, std::uint64_t* words, std::integer_sequence<int, Qs...>) {
    ((int(c.q) == Qs ? decideLevel<Quantity(Qs)>(c, r, words) : void()), ...);
}

} // namespace

// Two bits for each of 2^24 colours, in 2^19 words of 64 bits: 4 MiB. In the starting pattern each
// pair is binary 01, "meets" set and "no value" clear.
std::shared_ptr<const RuleTable> RuleTable::compile(const Rule& rule) {
    auto table = std::make_shared<RuleTable>();
    // Every colour meets an empty rule; each condition clears what fails it.
    table->m_bits.assign(size_t(1) << 19, 0x5555555555555555u);
    std::vector<int> reds(256);
    std::iota(reds.begin(), reds.end(), 0);
    // One red level a job: its 65536 colours fill 2048 words alone.
    QtConcurrent::blockingMap(reds, [&rule, t = table.get()](int r) {
        std::uint64_t* words = t->m_bits.data() + size_t(r) * 2048;
        // The sequence runs from 0 to BStar, so BStar must remain the last quantity: one placed
        // after it would match no loop and its condition would clear nothing.
        for (const Condition& c : rule.conditions)
            decideFor(c, r, words, std::make_integer_sequence<int, int(Quantity::BStar) + 1>{});
    });
    return table;
}

void countRuleRun(const QRgb* row, int x0, int x1, const RuleTable& table, RuleCount& c) {
    // Four lookups in flight at once, each decision counted in a bin of its own
    // lane: the table is larger than the cache, and one count would wait on the last.
    std::array<std::array<std::uint32_t, 4>, 4> bins{};
    int x = x0;
    for (; x + 4 <= x1; x += 4) {
        ++bins[0][table.decision(row[x])];
        ++bins[1][table.decision(row[x + 1])];
        ++bins[2][table.decision(row[x + 2])];
        ++bins[3][table.decision(row[x + 3])];
    }
    // The up to three pixels left over go to the first lane; the lanes are summed below, so it
    // does not matter which.
    for (; x < x1; ++x) ++bins[0][table.decision(row[x])];
    for (const auto& b : bins) {
        // Bit 0 of a decision is "meets" and bit 1 "no value", so decisions 1 and 3 add to the
        // first sum and 2 and 3 to the second. Decision 0, a plain failure, shows only in the
        // total.
        c.meets += std::uint64_t(b[1]) + b[3];
        c.noValue += std::uint64_t(b[2]) + b[3];
    }
    // A run with x1 at or before x0 enters neither loop and must add 0, not a negative length
    // turned into a huge unsigned one.
    c.total += std::uint64_t(std::max(0, x1 - x0));
}

RuleCount countRule(const QImage& picture, const RuleTable& table,
                    const std::optional<QRect>& rect) {
    // Without a rectangle the whole picture is counted; clipping then keeps the rows and columns
    // read within the picture.
    const QRect r = rect.value_or(picture.rect());
    const TallyArea a =
        clipArea(r.x(), r.y(), r.width(), r.height(), picture.width(), picture.height());
    const PixelRows rows = PixelRows::reading(picture);
    auto slices = sliceRows(a.top, a.bottom, 64);
    std::vector<RuleCount> parts(slices.size());
    forEachSlice(slices, [&](const RowSlice& s) {
        RuleCount c;
        for (int y = s.begin; y < s.end; ++y) countRuleRun(rows.row(y), a.left, a.right, table, c);
        // Counted in a local and stored once at the slice's own index, so the slices need no lock.
        parts[size_t(s.index)] = c;
    });
    RuleCount all;
    for (const RuleCount& c : parts) all += c;
    return all;
}

std::shared_ptr<const RuleLevels> RuleLevels::combine(const RuleTable& rule,
                                                      const LevelTable& levels) {
    auto t = std::make_shared<RuleLevels>();
    // One 16-bit word for each 24-bit colour.
    t->m_words.resize(size_t(1) << 24);
    std::vector<int> reds(256);
    std::iota(reds.begin(), reds.end(), 0);
    QtConcurrent::blockingMap(reds, [&rule, &levels, w = t->m_words.data()](int r) {
        for (std::uint32_t i = std::uint32_t(r) << 16, end = i + 65536; i < end; ++i) {
            const int l = levels.level(i);
            // Bits 0 to 7 are the level, bit 8 "no level", bits 9 and 10 the rule's decision.
            // Level 37 meeting the rule is 37 + 512 = 549; no level and no value is 256 + 1024 =
            // 1280. A level above 255 would spill into the flags.
            w[i] = std::uint16_t((l < 0 ? 0x100u : unsigned(l)) | rule.decision(i) << 9);
        }
    });
    return t;
}

RuleCount rulePass(const QImage& picture, const RuleLevels& table, const TallyArea& a,
                   Histogram256& hist, const MarkRows& marks) {
    const PixelRows rows = PixelRows::reading(picture);
    auto slices = sliceRows(a.top, a.bottom, 64);
    std::vector<std::pair<RuleCount, Histogram256>> parts(slices.size());
    forEachSlice(slices, [&](const RowSlice& s) {
        RuleCount& c = parts[size_t(s.index)].first;
        Histogram256& h = parts[size_t(s.index)].second;
        h.fill(0);
        // Each word's 11 bits counted as they are (level, no level, meets, no
        // value), in two histograms taken in turn: neighbours often share a word,
        // and one count would wait on the last. Meets and no value are summed
        // from the bins, not per pixel.
        std::array<std::array<std::uint32_t, 2048>, 2> bins{};
        std::uint64_t meets = 0, none = 0;
        auto flush = [&] {
            for (size_t i = 0; i < 2048; ++i) {
                const std::uint64_t n = std::uint64_t(bins[0][i]) + bins[1][i];
                if (i & 0x200u) meets += n;
                if (i & 0x400u) none += n;
                // The histogram takes every pixel that has a level, whether or not it meets the
                // rule.
                if (!(i & 0x100u)) h[i & 0xFFu] += n;
            }
            // Emptied after each flush, so that the last flush adds nothing twice when a slice
            // ends on a 1024-row step.
            bins = {};
        };
        auto pass = [&](int y, auto marking) {
            const QRgb* row = rows.row(y);
            // Marks are addressed by the picture's own x and y, so base stands for pixel (0, 0)
            // even when the area starts further in.
            uchar* mark = marking ? marks.base + marks.stride * y : nullptr;
            int x = a.left;
            for (; x + 2 <= a.right; x += 2) {
                const unsigned w0 = table.word(row[x]), w1 = table.word(row[x + 1]);
                ++bins[0][w0];
                ++bins[1][w1];
                if constexpr (decltype(marking)::value) {
                    // 0 - 1 wraps to all ones, so a pixel that meets the rule is marked 255 and
                    // any other 0, without a branch.
                    mark[x] = uchar(0u - ((w0 >> 9) & 1u));
                    mark[x + 1] = uchar(0u - ((w1 >> 9) & 1u));
                }
            }
            for (; x < a.right; ++x) {
                const unsigned w = table.word(row[x]);
                ++bins[0][w];
                if constexpr (decltype(marking)::value) mark[x] = uchar(0u - ((w >> 9) & 1u));
            }
        };
        for (int y = s.begin; y < s.end; ++y) {
            // The choice is made once a row; each version of the loop is compiled with or without
            // the mark writes.
            if (marks.base)
                pass(y, std::true_type{});
            else
                pass(y, std::false_type{});
            if ((y - s.begin) % 1024 == 1023) flush(); // 32-bit counts never fill
        }
        flush();
        c.meets = meets, c.noValue = none;
        c.total = std::uint64_t(s.end - s.begin) * std::uint64_t(std::max(0, a.right - a.left));
    });
    RuleCount all;
    // The caller's histogram is replaced, not added to.
    hist.fill(0);
    for (const auto& [c, h] : parts) {
        all.meets += c.meets, all.total += c.total, all.noValue += c.noValue;
        for (size_t i = 0; i < 256; ++i) hist[i] += h[i];
    }
    return all;
}

// Replaces the first condition by the levels lo to hi, both included, and keeps the others as they
// are. Levels 10 to 20 become Q >= start(10) and Q < start(21). Only the name and conditions are
// carried over, and a rule without conditions comes back without any.
Rule withLevelRange(const Rule& rule, int lo, int hi) {
    Rule out;
    out.name = rule.name;
    if (rule.conditions.empty()) return out;
    // Only the first condition's quantity is used; its own sign and bounds are dropped.
    const Quantity q = rule.conditions.front().q;
    // Level k holds [start(k), start(k + 1)); the end levels hold what lies past them.
    if (lo > 0)
        out.conditions.push_back(
            {q, Condition::Op::GreaterEq, *Decimal::parse(levelStartText(q, lo)), {}});
    // Level 255 is left open above, as level 0 is below, so values past the scale's ends stay in
    // the end levels.
    if (hi < 255)
        out.conditions.push_back(
            {q, Condition::Op::Less, *Decimal::parse(levelStartText(q, hi + 1)), {}});
    if (out.conditions.empty()) // the whole range: only the value must exist
        out.conditions.push_back(
            {q, Condition::Op::GreaterEq, *Decimal::parse(QStringLiteral("-999999")), {}});
    for (size_t i = 1; i < rule.conditions.size(); ++i)
        out.conditions.push_back(rule.conditions[i]);
    return out;
}
