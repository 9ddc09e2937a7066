/*
 * Turns rectangles, WKT polygons, region files and grids into sets of pixels, and tallies a
 * picture over them. Text is parsed to shapes, and shapes become runs of pixels ordered by row and
 * then by left end, half-open in x; the set operations depend on that order. A plan's regions lose
 * whatever is excluded or outside its rectangle, then their no-data pixels are set apart, and what
 * remains is counted either by rules or as a histogram. A pixel belongs to a shape by its centre,
 * and polygon crossings too close to a centre for doubles are settled in whole numbers.
 */
#include "core/Region.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <functional>
#include <utility>

namespace {

// The first pixel whose centre lies at or right of x: ceil(x - 0.5).
int firstFrom(double x) {
    // An x of 2.5 gives pixel 2, whose centre is exactly there, and 2.6 gives 3. The clamp comes
    // before the cast because converting a double outside int's range is undefined.
    return int(std::clamp(std::ceil(x - 0.5), -2e9, 2e9));
}

// Plain comparisons depend on no locale and can take the bytes of UTF-8 text, which may be
// negative as char.
bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The result is a view into the same bytes, so it lives no longer than they do. Text of blanks
// alone comes back empty.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

QString qtext(std::string_view s) {
    // The length is passed because a view need not end in a null.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A finite number, the whole text (blanks around it aside).
std::optional<double> number(std::string_view s) {
    s = trimmed(s);
    // std::from_chars takes a minus but no plus, so one leading plus is dropped here. \"+-5\"
    // keeps its plus and is refused, as is a lone \"+\".
    if (s.size() > 1 && s.front() == '+' && s[1] != '-') s.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Parsing must reach the end, which refuses \"1.5x\", and the value must be finite, since
    // from_chars also reads \"inf\" and \"nan\".
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Adds the run [x0, x1) of row y, clipped to the width.
void addRun(std::vector<PixelRun>& runs, int y, int x0, int x1, int width) {
    // A run left empty or reversed by the clipping is dropped, so each run added here has x0 < x1.
    // At width 3, [-3, 4) becomes [0, 3).
    x0 = std::max(x0, 0), x1 = std::min(x1, width);
    if (x0 < x1) runs.push_back({y, x0, x1});
}

double corner(double v) {
    // Applied to the four numbers of a rectangle only; polygon points keep their values, however
    // large.
    return std::clamp(v, -kMaxCorner, kMaxCorner);
}

// The rings of a WKT polygon's text between its outer brackets, each point read as
// it comes, so that a ring past the points left is refused before it is held.
std::optional<Shape> polygonOf(std::string_view in, qint64 maxPoints, QString* why,
                               bool* pastPoints) {
    auto fail = [&](const QString& reason) -> std::optional<Shape> {
        if (why) *why = reason;
        return std::nullopt;
    };
    const QString brackets = QStringLiteral("a POLYGON needs its rings in brackets");
    auto past = [&] {
        if (pastPoints) *pastPoints = true;
        // maxPoints may be only what earlier shapes left over, while the message names the limit
        // for all of them together.
        return fail(QStringLiteral("more than %1 points in all the shapes").arg(kMaxPoints));
    };
    Shape s;
    qint64 points = 0;
    size_t i = 0;
    while (i < in.size()) {
        const char c = in[i];
        // Blanks and commas between rings are skipped alike.
        if (blank(c) || c == ',') {
            ++i;
            continue;
        }
        if (c != '(') return fail(brackets);
        // The next bracket of either kind has to be the closing one, so brackets inside a ring are
        // refused.
        const size_t close = in.find_first_of("()", i + 1);
        if (close == std::string_view::npos || in[close] != ')') return fail(brackets);
        std::vector<QPointF> ring;
        std::string_view rest = in.substr(i + 1, close - i - 1);
        // One pass a point; the last is the one with no comma after it. An empty ring still makes
        // one pass, and its empty pair is refused as no point.
        for (;;) {
            const size_t comma = rest.find(',');
            const std::string_view pair = trimmed(rest.substr(0, comma));
            // "x y": two numbers, blanks between them
            size_t gap = 0;
            while (gap < pair.size() && !blank(pair[gap])) ++gap;
            size_t second = gap;
            while (second < pair.size() && blank(pair[second])) ++second;
            // The start may equal the pair's size, so a lone \"5\" gives an empty y, which
            // number() refuses. In \"1 2 3\" the y is \"2 3\", which is refused too.
            const auto x = number(pair.substr(0, gap)), y = number(pair.substr(second));
            bool two = second < pair.size();
            for (size_t k = second; two && k < pair.size(); ++k) two = !blank(pair[k]);
            if (!two || !x || !y)
                return fail(QStringLiteral("'%1' is not a point \"x y\"").arg(qtext(pair)));
            // past the limit, the ring's closing point (its first again) aside
            if (points + qint64(ring.size()) > maxPoints) return past();
            ring.emplace_back(*x, *y);
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        // The closing point is optional and not stored; PixelSet::of joins the last point to the
        // first itself. It goes before the count, so two points and a repeat of the first do not
        // make a ring.
        if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
        if (ring.size() < 3) return fail(QStringLiteral("a ring needs three points or more"));
        points += qint64(ring.size());
        // The check inside the loop lets one point too many through, in case it closes the ring.
        // With 4 points left, a closed square of 5 written points passes, and an open ring of 5 is
        // refused here.
        if (points > maxPoints) return past();
        s.rings.push_back(std::move(ring));
        i = close + 1;
    }
    if (s.rings.empty()) return fail(brackets);
    return s;
}

// Whole numbers of any size, for the crossings of edges whose coordinates are too
// large, or too far apart, for a double to hold their products.
class Whole {
  public:
    // v * 2^shift, when that is whole.
    static Whole of(double v, int shift) {
        Whole w;
        if (v == 0) return w;
        int e = 0;
        const double f = std::frexp(std::fabs(v), &e);
        // frexp gives a fraction in [0.5, 1), so 53 bits hold all of a double's mantissa and the
        // conversion loses nothing.
        auto m = static_cast<std::uint64_t>(std::ldexp(f, 53)); // v = m * 2^(e - 53)
        int at = e - 53 + shift;
        // For 1.5 with shift 1, m is 0.75 * 2^53 and at is -51, so m ends as 3, which is 1.5 * 2.
        // A shift too small to make v whole would lose set bits here.
        for (; at < 0; ++at) m >>= 1; // only zeros go
        w.m_neg = v < 0;
        w.m_mag = {std::uint32_t(m), std::uint32_t(m >> 32)};
        w.trim();
        return w.shifted(at);
    }
    // The lowest power of two whose multiple v is.
    static int lowestBit(double v) {
        // Zero is a multiple of every power of two, so it must not limit the scale.
        if (v == 0) return std::numeric_limits<int>::max();
        int e = 0;
        const auto m = static_cast<std::uint64_t>(std::ldexp(std::frexp(std::fabs(v), &e), 53));
        // For 0.75, e is 0 and m is 3 * 2^51, so the result is -2: 0.75 is 3 * 2^-2.
        return e - 53 + std::countr_zero(m);
    }
    // Takes no negative count. Whole words of the shift become zero words at the low end and the
    // rest is shifted through: 35 bits are one zero word and a shift of 3.
    Whole shifted(int bits) const {
        if (m_mag.empty() || bits == 0) return *this;
        Whole w;
        w.m_neg = m_neg;
        w.m_mag.assign(size_t(bits / 32), 0);
        const int r = bits % 32;
        std::uint32_t carry = 0;
        for (const std::uint32_t d : m_mag) {
            // A shift by a multiple of 32 is handled apart, since shifting a 32-bit word right by
            // 32 is undefined.
            w.m_mag.push_back(r ? (d << r) | carry : d);
            carry = r ? d >> (32 - r) : 0;
        }
        if (carry) w.m_mag.push_back(carry);
        return w;
    }
    Whole operator-() const {
        Whole w = *this;
        // Zero stays without a sign, which operator>= relies on.
        if (!w.m_mag.empty()) w.m_neg = !w.m_neg;
        return w;
    }
    Whole operator+(const Whole& o) const {
        if (m_neg == o.m_neg) return signedOf(addMag(m_mag, o.m_mag), m_neg);
        // With opposite signs the smaller magnitude is taken from the larger, whose sign stays: 5
        // + -8 takes 5 from 8 and gives -3. subMag needs that order.
        const int c = cmpMag(m_mag, o.m_mag);
        if (c == 0) return {};
        return c > 0 ? signedOf(subMag(m_mag, o.m_mag), m_neg)
                     : signedOf(subMag(o.m_mag, m_mag), o.m_neg);
    }
    Whole operator-(const Whole& o) const { return *this + -o; }
    Whole operator*(const Whole& o) const {
        if (m_mag.empty() || o.m_mag.empty()) return {};
        std::vector<std::uint32_t> out(m_mag.size() + o.m_mag.size(), 0);
        for (size_t i = 0; i < m_mag.size(); ++i) {
            std::uint64_t carry = 0;
            for (size_t j = 0; j < o.m_mag.size(); ++j) {
                // This cannot overflow: the largest product of two words plus two more full words
                // is exactly 2^64 - 1.
                const std::uint64_t t = std::uint64_t(m_mag[i]) * o.m_mag[j] + out[i + j] + carry;
                out[i + j] = std::uint32_t(t);
                carry = t >> 32;
            }
            // Assigned rather than added, because no earlier round has reached this word.
            out[i + o.m_mag.size()] = std::uint32_t(carry);
        }
        return signedOf(std::move(out), m_neg != o.m_neg);
    }
    Whole times(std::int64_t k) const {
        Whole f;
        f.m_neg = k < 0;
        // Negated as unsigned, so that the lowest int64 value, which has no positive counterpart,
        // works too.
        const std::uint64_t a = k < 0 ? std::uint64_t(0) - std::uint64_t(k) : std::uint64_t(k);
        f.m_mag = {std::uint32_t(a), std::uint32_t(a >> 32)};
        f.trim();
        return *this * f;
    }
    bool operator>=(const Whole& o) const {
        // With different signs the one that is not negative is larger; zero counts as such.
        // Between two negatives the larger magnitude is the smaller number.
        if (m_neg != o.m_neg) return !m_neg;
        const int c = cmpMag(m_mag, o.m_mag);
        return m_neg ? c <= 0 : c >= 0;
    }
    // this / o to about 50 bits (o > 0), scaled by 2^-shift, kept within +-1e30.
    double ratio(const Whole& o, int shift) const {
        if (m_mag.empty()) return 0;
        auto top = [](const std::vector<std::uint32_t>& m, int* e) {
            double d = 0;
            // The top three words are enough: the highest is not zero, so they carry at least 65
            // significant bits, more than a double keeps. The bits of the words left out go into
            // e.
            const size_t from = m.size() > 3 ? m.size() - 3 : 0;
            for (size_t i = m.size(); i-- > from;) d = d * 4294967296.0 + m[i];
            *e = int(32 * from);
            return d;
        };
        int en = 0, ed = 0;
        const double q = top(m_mag, &en) / top(o.m_mag, &ed);
        const int e = en - ed - shift;
        // The exponent is tested first so that the result stays finite. The cap does not matter to
        // firstRight, which only needs to see that such a value is far outside the picture.
        const double v = e > 200 ? 1e30 : e < -400 ? 0 : std::min(1e30, std::ldexp(q, e));
        return m_neg ? -v : v;
    }

  private:
    bool m_neg = false;
    std::vector<std::uint32_t> m_mag; // lowest first, no zero on top

    void trim() {
        while (!m_mag.empty() && m_mag.back() == 0) m_mag.pop_back();
        // Zero has a single form, no words and no sign. The comparisons would go wrong with a
        // negative zero.
        if (m_mag.empty()) m_neg = false;
    }
    static Whole signedOf(std::vector<std::uint32_t> mag, bool neg) {
        Whole w;
        w.m_mag = std::move(mag);
        w.m_neg = neg;
        w.trim();
        return w;
    }
    static int cmpMag(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
        // More words means a larger number only because trim() leaves no zero word on top.
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
        for (size_t i = a.size(); i-- > 0;)
            if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
        return 0;
    }
    static std::vector<std::uint32_t> addMag(const std::vector<std::uint32_t>& a,
                                             const std::vector<std::uint32_t>& b) {
        std::vector<std::uint32_t> out;
        std::uint64_t carry = 0;
        for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
            // carry holds the whole sum for the moment, at most two full words and 1; its low half
            // is the digit and its high half the next carry.
            carry += std::uint64_t(i < a.size() ? a[i] : 0) + (i < b.size() ? b[i] : 0);
            out.push_back(std::uint32_t(carry));
            carry >>= 32;
        }
        if (carry) out.push_back(std::uint32_t(carry));
        return out;
    }
    static std::vector<std::uint32_t> subMag(const std::vector<std::uint32_t>& a,
                                             const std::vector<std::uint32_t>& b) { // a >= b
        std::vector<std::uint32_t> out;
        std::int64_t borrow = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            std::int64_t t = std::int64_t(a[i]) - (i < b.size() ? b[i] : 0) - borrow;
            // A negative digit borrows 2^32 from the next word. Taking 1 from the words {0, 1}
            // gives 0xFFFFFFFF with a borrow, then 0; signedOf trims that zero.
            borrow = t < 0;
            out.push_back(std::uint32_t(t + (borrow << 32)));
        }
        return out;
    }
};

// An edge of a polygon, its low end first (lo < hi), and where it crosses each
// pixel centre line lo <= cy < hi: the first pixel whose centre lies at or right
// of the crossing, decided exactly for any finite coordinates. Coordinates within
// 2^26 of the origin are worked in doubles, whose error there is far below the
// margin a decision is taken with; any other, or a crossing within that margin of
// a pixel centre, in whole numbers: the coordinates scaled by a power of two until
// they are whole, the crossing x = N / D with N = ax by - ay bx + cy (bx - ax)
// and D = by - ay, and a centre c at or right of it when c D >= N.
class Edge {
  public:
    // Ordering the ends makes the result independent of the direction a ring is walked. Two
    // polygons that share an edge therefore get the same crossings on it, with no pixel between
    // them lost or taken twice.
    Edge(QPointF a, QPointF b) : m_a(a.y() < b.y() ? a : b), m_b(a.y() < b.y() ? b : a) {
        constexpr double near = 67108864.0; // 2^26
        m_moderate = std::max({std::fabs(a.x()), std::fabs(a.y()), std::fabs(b.x()),
                               std::fabs(b.y())}) <= near;
    }
    double lo() const { return m_a.y(); }
    double hi() const { return m_b.y(); }

    // The first pixel of row y at or right of the crossing, within [0, width].
    int firstRight(int y, int width) {
        const double cy = y + 0.5;
        if (m_moderate) {
            const double x = m_a.x() + (cy - m_a.y()) * (m_b.x() - m_a.x()) / (m_b.y() - m_a.y());
            // A crossing clearly outside the picture needs no exact answer; the spare pixel on
            // each side covers the rounding in x.
            if (x < -1) return 0;
            if (x > width + 1) return width;
            // k is the candidate, taken only if x is clear of both its own centre and the one
            // before. For 3.2, k is 3, with 0.3 to the centre at 3.5 and 0.7 from 2.5, so it
            // stands. For 3.5 the first distance is 0 and whole numbers decide.
            const double k = std::ceil(x - 0.5);
            constexpr double margin = 1.0 / 65536;
            if (k + 0.5 - x >= margin && x - (k - 0.5) > margin)
                return std::clamp(int(k), 0, width);
        }
        // Built once an edge and kept, as it does not depend on the row.
        if (!m_exact) m_exact = std::make_unique<Exact>(exactForm());
        const Exact& e = *m_exact;
        // Only this term changes from row to row: the slope's part at the centre line, (2y + 1) /
        // 2.
        const Whole n = e.n0 + e.dx.times(2 * std::int64_t(y) + 1);
        const double x = n.ratio(e.d, 1); // x = n / 2d
        if (x < -1) return 0;
        if (x > width + 1) return width;
        // The checks above bound x, so the cast is in range.
        const auto k = std::int64_t(std::ceil(x - 0.5)); // the first within one of it
        auto right = [&](std::int64_t px) { return e.d.times(2 * px + 1) >= n; };
        // Tested from the left, so the first centre that passes is the answer. The approximate x
        // only picks the three candidates; the comparison of whole numbers decides.
        const std::int64_t first = right(k - 1) ? k - 1 : right(k) ? k : k + 1;
        return int(std::clamp<std::int64_t>(first, 0, width));
    }

  private:
    struct Exact {
        Whole n0, dx, d; // N at cy = 0, and (bx - ax) and D, as the comparison takes them
    };
    QPointF m_a, m_b;
    bool m_moderate = false;
    std::unique_ptr<Exact> m_exact; // made when first needed

    Exact exactForm() const {
        // Whole at 2^s with s >= 1, so that a centre's 2^s (k + 1/2) is whole too.
        int s = 1;
        // s grows until each coordinate times 2^s is whole: 0.75 needs 2. Zeros are skipped, as
        // lowestBit gives no usable power for them.
        for (const double v : {m_a.x(), m_a.y(), m_b.x(), m_b.y()})
            if (v != 0) s = std::max(s, -Whole::lowestBit(v));
        const Whole ax = Whole::of(m_a.x(), s), ay = Whole::of(m_a.y(), s);
        const Whole bx = Whole::of(m_b.x(), s), by = Whole::of(m_b.y(), s);
        // With c = (2k + 1) / 2 and cy = (2y + 1) / 2, at 2^s: c = (2k + 1) 2^(s-1).
        // c D >= N  <=>  (2k + 1) 2^(s-1) (by - ay) >= ax by - ay bx + (2y + 1) 2^(s-1) (bx - ax)
        Exact e;
        // Both sides of the comparison carry the factor 2^(2s), which cancels. For the edge (0,0)
        // to (1,2), s is 1, n0 is 0, dx is 2 and d is 4. Row 0 has n = 2 and x = 2 / 8 = 0.25, and
        // pixel 0 is the first right of it because 4 * 1 >= 2 while 4 * -1 is not.
        e.n0 = ax * by - ay * bx;
        e.dx = (bx - ax).shifted(s - 1);
        e.d = (by - ay).shifted(s - 1);
        return e;
    }
};

} // namespace

std::optional<Shape> parseShape(const QString& text, QString* why, qint64 maxPoints,
                                bool* pastPoints) {
    // Held in a local because the other overload works on a view of these bytes.
    const QByteArray utf8 = text.toUtf8();
    return parseShape(std::string_view(utf8.constData(), size_t(utf8.size())), why, maxPoints,
                      pastPoints);
}

std::optional<Shape> parseShape(std::string_view in, QString* why, qint64 maxPoints,
                                bool* pastPoints) {
    const std::string_view t = trimmed(in);
    auto fail = [&](const QString& reason) -> std::optional<Shape> {
        if (why) *why = reason;
        return std::nullopt;
    };
    // substr stops at the end of a shorter text, which then fails the comparison and is read as a
    // rectangle.
    const std::string_view word = t.substr(0, 7);
    if (QLatin1StringView(word.data(), qsizetype(word.size()))
            .compare(QLatin1String("POLYGON"), Qt::CaseInsensitive) == 0) {
        std::string_view rest = t.substr(7);
        while (!rest.empty() && blank(rest.front())) rest.remove_prefix(1);
        // The bracket must follow the word, blanks aside, so \"POLYGON Z (...)\" is refused.
        if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')')
            return fail(QStringLiteral("a POLYGON needs its rings in brackets"));
        // Only the outer pair is removed; the rings keep their own brackets for polygonOf.
        return polygonOf(rest.substr(1, rest.size() - 2), maxPoints, why, pastPoints);
    }
    if (std::count(t.begin(), t.end(), ',') != 3)
        return fail(QStringLiteral("a shape is x0,y0,x1,y1 or POLYGON((x y, ...))"));
    std::array<double, 4> v{};
    std::string_view rest = t;
    for (size_t i = 0; i < 4; ++i) {
        const size_t comma = rest.find(',');
        if ((comma == std::string_view::npos) != (i == 3))
            return fail(QStringLiteral("a shape is x0,y0,x1,y1 or POLYGON((x y, ...))"));
        const std::string_view part = rest.substr(0, comma);
        const auto n = number(part);
        if (!n) return fail(QStringLiteral("'%1' is not a number").arg(qtext(trimmed(part))));
        v[i] = corner(*n);
        if (comma != std::string_view::npos) rest.remove_prefix(comma + 1);
    }
    return Shape::ofRect(QRectF(QPointF(v[0], v[1]), QPointF(v[2], v[3])));
}

PixelSet PixelSet::of(const Shape& shape, int width, int height) {
    PixelSet out;
    if (shape.rect) {
        const QRectF& r = *shape.rect;
        // Both ends go through firstFrom, so a side from 1.5 to 3.5 covers pixels 1 and 2, and a
        // rectangle that starts at 3.5 takes up at 3 without overlap.
        const int y0 = std::max(0, firstFrom(r.top())),
                  y1 = std::min(height, firstFrom(r.bottom()));
        for (int y = y0; y < y1; ++y)
            addRun(out.m_runs, y, firstFrom(r.left()), firstFrom(r.right()), width);
        return out;
    }
    double top = 1e300, bottom = -1e300;
    for (const auto& ring : shape.rings)
        for (const QPointF& p : ring) top = std::min(top, p.y()), bottom = std::max(bottom, p.y());
    if (shape.rings.empty()) return out;
    const int y0 = std::max(0, firstFrom(top)), y1 = std::min(height, firstFrom(bottom));
    // The edges by where they start; a row looks only at those across it, so that
    // a shape of many points costs its points once, not once a row.
    std::vector<Edge> edges;
    for (const auto& ring : shape.rings)
        for (size_t i = 0; i < ring.size(); ++i) {
            const QPointF& a = ring[i];
            const QPointF& b = ring[(i + 1) % ring.size()];
            // Level edges are left out: they cross no centre line at a single point, and Edge
            // divides by the difference in y. The edges of all the rings go into one list, so a
            // ring inside another cuts a hole whichever way it is drawn.
            if (a.y() != b.y()) edges.emplace_back(a, b);
        }
    std::sort(edges.begin(), edges.end(),
              [](const Edge& l, const Edge& r) { return l.lo() < r.lo(); });
    // Pointers into edges, which must not grow or be sorted again from here on.
    std::vector<Edge*> across;
    size_t next = 0;
    std::vector<int> xs;
    for (int y = y0; y < y1; ++y) {
        const double cy = y + 0.5;
        while (next < edges.size() && edges[next].lo() <= cy) across.push_back(&edges[next++]);
        // Done after the new edges are taken in, because an edge that starts and ends between two
        // centre lines is added and must go again before it is asked for a crossing.
        std::erase_if(across, [cy](const Edge* e) { return e->hi() <= cy; });
        xs.clear();
        // Half-open in y: an edge ending on the centre line counts once. The
        // crossings' order is their pixels' order, ties alike.
        for (Edge* e : across) xs.push_back(e->firstRight(y, width));
        std::sort(xs.begin(), xs.end());
        // Closed rings cross a line an even number of times, so the crossings pair up as enter and
        // leave. A square from 0 to 10 with a hole from 3 to 6 gives 0, 3, 6, 10 and the runs [0,
        // 3) and [6, 10).
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            addRun(out.m_runs, y, xs[i], xs[i + 1], width);
    }
    // Runs of one row may touch (a ring inside another shares no edge): merge them.
    std::vector<PixelRun> merged;
    for (const PixelRun& r : out.m_runs) {
        if (!merged.empty() && merged.back().y == r.y && merged.back().x1 >= r.x0)
            merged.back().x1 = std::max(merged.back().x1, r.x1);
        else
            merged.push_back(r);
    }
    out.m_runs = std::move(merged);
    return out;
}

// Walks both sets once, side by side. That needs the runs of each in order of row and x, without
// overlap within a row.
PixelSet PixelSet::minus(const PixelSet& other) const {
    PixelSet out;
    size_t j = 0;
    const auto& b = other.m_runs;
    for (const PixelRun& a : m_runs) {
        while (j < b.size() && (b[j].y < a.y || (b[j].y == a.y && b[j].x1 <= a.x0))) ++j;
        int x = a.x0;
        // k looks ahead while j stays, since a run of b that reaches past this run may also cut
        // the next one.
        for (size_t k = j; k < b.size() && b[k].y == a.y && b[k].x0 < a.x1; ++k) {
            // Keeps the gap before each cut: [0, 10) less [2, 4) and [6, 12) leaves [0, 2) and [4,
            // 6), and x ends at 12, so nothing follows.
            if (b[k].x0 > x) out.m_runs.push_back({a.y, x, b[k].x0});
            x = std::max(x, b[k].x1);
        }
        if (x < a.x1) out.m_runs.push_back({a.y, x, a.x1});
    }
    return out;
}

PixelSet PixelSet::unite(const std::vector<PixelSet>& sets) {
    std::vector<PixelRun> all;
    for (const PixelSet& s : sets) all.insert(all.end(), s.m_runs.begin(), s.m_runs.end());
    // Sorting brings overlapping and touching runs together, so comparing with the last run kept
    // is enough to merge them.
    std::sort(all.begin(), all.end(), [](const PixelRun& a, const PixelRun& b) {
        return a.y != b.y ? a.y < b.y : a.x0 < b.x0;
    });
    PixelSet out;
    for (const PixelRun& r : all) {
        // The larger end is kept because a run can lie wholly inside the one before.
        if (!out.m_runs.empty() && out.m_runs.back().y == r.y && out.m_runs.back().x1 >= r.x0)
            out.m_runs.back().x1 = std::max(out.m_runs.back().x1, r.x1);
        else
            out.m_runs.push_back(r);
    }
    return out;
}

std::uint64_t PixelSet::count() const {
    std::uint64_t n = 0;
    // Counts each pixel once only as long as no two runs overlap.
    for (const PixelRun& r : m_runs) n += std::uint64_t(r.x1 - r.x0);
    return n;
}

bool PixelSet::contains(int x, int y) const {
    // Finds the first run of the row by halving, then tries only the runs of that row.
    const auto it = std::lower_bound(m_runs.begin(), m_runs.end(), y,
                                     [](const PixelRun& r, int row) { return r.y < row; });
    for (auto i = it; i != m_runs.end() && i->y == y; ++i)
        if (x >= i->x0 && x < i->x1) return true;
    return false;
}

namespace {
// One CSV line's fields, quotes as RFC 4180 has them; none when a quote is open.
std::optional<std::vector<QByteArray>> csvFields(std::string_view line) {
    std::vector<QByteArray> out;
    QByteArray field;
    bool quoted = false, wasQuoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one, and the second is stepped over.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"')
                field += c, ++i;
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"' &&
                   trimmed(std::string_view(field.constData(), size_t(field.size()))).empty() &&
                   !wasQuoted) {
            // Blanks before the opening quote are dropped with the clear. wasQuoted lets a field
            // open only one quoted part; a later quote is kept as text.
            quoted = wasQuoted = true, field.clear();
        } else if (c == ',') {
            out.push_back(std::exchange(field, {})), wasQuoted = false;
        } else {
            field += c;
        }
    }
    if (quoted) return std::nullopt;
    // The last field has no comma after it, so \"a,\" gives two fields, the second empty.
    out.push_back(field);
    return out;
}

// Borrows the array's bytes, which must outlive the view and stay unchanged.
std::string_view view(const QByteArray& b) {
    return {b.constData(), size_t(b.size())};
}
} // namespace

std::optional<std::vector<NamedRegion>> parseRegionFile(const QByteArray& text, QString* why) {
    std::vector<NamedRegion> regions;
    if (text.size() > kMaxRegionFileBytes) {
        if (why) *why = QStringLiteral("more than %1 bytes").arg(kMaxRegionFileBytes);
        return std::nullopt;
    }
    // Points used by the lines so far; each shape is given only what remains of the limit.
    qint64 points = 0;
    // Line by line in place: the file is held once.
    const std::string_view all = view(text);
    qsizetype n = 0;
    // n counts every line, blank ones and the header too, so that messages name the right one. The
    // test of n gives empty text one pass, after which it is reported as having no region.
    for (size_t at = 0; at < all.size() || n == 0; ++n) {
        // Without a further line break, find gives npos and the minimum turns it into the end of
        // the text.
        const size_t end = std::min(all.find('\n', at), all.size());
        std::string_view line = all.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto fail = [&](const QString& reason) -> std::optional<std::vector<NamedRegion>> {
            if (why) *why = QStringLiteral("line %1: %2").arg(n + 1).arg(reason);
            return std::nullopt;
        };
        if (trimmed(line).empty()) continue;
        const auto f = csvFields(line);
        if (!f) return fail(QStringLiteral("a quote is not closed"));
        // Only the very first line can be a header, and it is known by its second field alone.
        if (n == 0 && f->size() >= 2 &&
            QLatin1StringView(trimmed(view(f->at(1))).data(),
                              qsizetype(trimmed(view(f->at(1))).size()))
                    .compare(QLatin1String("shape"), Qt::CaseInsensitive) == 0)
            continue; // the header
        if (f->size() < 2 || f->size() > 3)
            return fail(QStringLiteral(
                "expected name,shape or name,shape,exclude (quote a shape with commas)"));
        const std::string_view kind = f->size() > 2 ? trimmed(view(f->at(2))) : std::string_view();
        if (!kind.empty() && kind != "exclude")
            return fail(QStringLiteral("the third field is 'exclude' or nothing, not '%1'")
                            .arg(qtext(kind)));
        // Checked before the shape is parsed, so a line over the limit costs no parsing.
        if (qsizetype(regions.size()) >= kMaxRegions)
            return fail(QStringLiteral("more than %1 regions").arg(kMaxRegions));
        QString reason;
        auto shape = parseShape(view(f->at(1)), &reason, kMaxPoints - points);
        if (!shape) return fail(reason);
        for (const auto& ring : shape->rings) points += qint64(ring.size());
        regions.push_back({qtext(trimmed(view(f->at(0)))), std::move(*shape), kind == "exclude"});
    }
    if (regions.empty()) {
        if (why) *why = QStringLiteral("no region in the file");
        return std::nullopt;
    }
    return regions;
}

std::optional<GridSpec> parseGrid(const QString& text) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{1,5})x(\\d{1,5})(?::(\\d{1,5}))?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    // Five digits at most, so toInt cannot overflow. A margin not given is an empty capture, which
    // reads as 0.
    GridSpec g{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()};
    // Multiplied in 64 bits: two numbers of five digits can exceed an int.
    if (g.cols < 1 || g.rows < 1 || qint64(g.cols) * g.rows > kMaxRegions) return std::nullopt;
    return g;
}

std::vector<NamedRegion> gridCells(const GridSpec& g, const QRect& area) {
    std::vector<NamedRegion> cells;
    auto edge = [](int from, int length, int i, int parts) {
        // Multiplying before dividing spreads the remainder over the cells, and each cell starts
        // where the one before ends: a length of 10 in 3 parts has its edges at 0, 3, 6 and 10.
        return from + int(std::int64_t(length) * i / parts);
    };
    for (int r = 0; r < g.rows; ++r)
        for (int c = 0; c < g.cols; ++c) {
            const int x0 = edge(area.left(), area.width(), c, g.cols) + g.margin;
            const int x1 = edge(area.left(), area.width(), c + 1, g.cols) - g.margin;
            const int y0 = edge(area.top(), area.height(), r, g.rows) + g.margin;
            const int y1 = edge(area.top(), area.height(), r + 1, g.rows) - g.margin;
            // A cell its margins use up is kept with no size, so the grid still yields rows times
            // cols regions, row by row.
            cells.push_back(
                {QStringLiteral("r%1c%2").arg(r + 1).arg(c + 1),
                 Shape::ofRect(QRectF(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0))), false});
        }
    return cells;
}

std::optional<NoData> parseNoData(const QString& text) {
    const QString t = text.trimmed();
    if (t == QLatin1String("alpha")) return NoData{true, std::nullopt};
    static const QRegularExpression hex(QStringLiteral("^#([0-9a-fA-F]{6})$"));
    static const QRegularExpression rgb(QStringLiteral("^(\\d{1,3}),(\\d{1,3}),(\\d{1,3})$"));
    if (const auto m = hex.match(t); m.hasMatch())
        return NoData{false, QRgb(m.captured(1).toUInt(nullptr, 16))};
    if (const auto m = rgb.match(t); m.hasMatch()) {
        const int r = m.captured(1).toInt(), g = m.captured(2).toInt(), b = m.captured(3).toInt();
        // The pattern lets three digits through up to 999, so the range is checked here.
        if (r > 255 || g > 255 || b > 255) return std::nullopt;
        // The same 24-bit layout as the hex form, with the top byte left 0: 255,128,0 gives
        // 0xFF8000. noDataOf masks the picture's top byte to match.
        return NoData{false, QRgb((r << 16) | (g << 8) | b)};
    }
    return std::nullopt;
}

PixelSet noDataOf(const QImage& read, const QImage& counted, const NoData& nodata) {
    std::vector<PixelRun> runs;
    // Converted to straight 32-bit ARGB so that qAlpha can read each pixel whatever the source
    // format. Without an alpha channel this stays null and no pixel counts as transparent. The
    // loop indexes it by the counted picture's rows and columns, so both pictures must have the
    // same size.
    const QImage alpha = nodata.alpha && read.hasAlphaChannel()
                             ? read.convertToFormat(QImage::Format_ARGB32)
                             : QImage();
    for (int y = 0; y < counted.height(); ++y) {
        const auto* c = reinterpret_cast<const QRgb*>(counted.constScanLine(y));
        const auto* a =
            alpha.isNull() ? nullptr : reinterpret_cast<const QRgb*>(alpha.constScanLine(y));
        int start = -1;
        // Goes one step past the last pixel, where none is false, so that a run reaching the right
        // edge is closed as well.
        for (int x = 0; x <= counted.width(); ++x) {
            const bool none =
                x < counted.width() && ((a && qAlpha(a[x]) == 0) ||
                                        (nodata.colour && (c[x] & 0xFFFFFFu) == *nodata.colour));
            if (none && start < 0) start = x;
            if (!none && start >= 0) runs.push_back({y, start, x}), start = -1;
        }
    }
    return PixelSet::ofRuns(std::move(runs));
}

namespace {
RegionSets setsOf(QSize size, const RegionPlan& plan, const std::function<PixelSet()>& noData) {
    const int w = size.width(), h = size.height();
    const QRect whole(QPoint(0, 0), size);
    // A rectangle that misses the picture leaves an empty area, and then every pixel is cut.
    const QRect area = plan.rect ? (*plan.rect & whole) : whole;
    std::vector<NamedRegion> named;
    // The first cut is everything outside the area, so that regions reaching beyond it lose those
    // pixels like any others excluded.
    std::vector<PixelSet> cuts = {PixelSet::of(Shape::ofRect(QRectF(whole)), w, h)
                                      .minus(PixelSet::of(Shape::ofRect(QRectF(area)), w, h))};
    for (const NamedRegion& n : plan.regions) {
        if (n.exclude)
            cuts.push_back(PixelSet::of(n.shape, w, h));
        else
            named.push_back(n);
    }
    if (plan.grid)
        for (NamedRegion& c : gridCells(*plan.grid, area)) named.push_back(std::move(c));
    // With neither regions nor a grid, the whole area is counted as one region.
    if (named.empty())
        named.push_back({QStringLiteral("picture"), Shape::ofRect(QRectF(area)), false});
    for (const Shape& e : plan.excludes) cuts.push_back(PixelSet::of(e, w, h));
    const PixelSet nodata = noData();
    // Each region's pixels, on every core: its shape's, less every cut, and the
    // no-data among them apart.
    std::erase_if(cuts, [](const PixelSet& c) { return c.empty(); });
    // Sized beforehand, so that each index writes only its own elements and the threads need no
    // lock.
    std::vector<RegionCount> out(named.size());
    std::vector<PixelSet> counted(named.size());
    parallelFor(named.size(), [&](size_t i) {
        RegionCount& c = out[i];
        c.name = named[i].name;
        PixelSet set = PixelSet::of(named[i].shape, w, h);
        // Taken before the cuts: a region emptied by excludes alone is not marked as outside the
        // picture.
        c.outside = set.empty();
        for (const PixelSet& cut : cuts) set = set.minus(cut);
        // Counted before the no-data goes and before set may be moved from. If 100 pixels lose 20
        // to cuts and 5 of the rest are no-data, pixels is 80, nodata is 5 and 75 are tallied.
        c.pixels = set.count();
        counted[i] = nodata.empty() ? std::move(set) : set.minus(nodata);
        c.nodata = c.pixels - counted[i].count();
    });
    return {std::move(out), std::move(counted)};
}
} // namespace

RegionSets regionSets(const QImage& read, const QImage& img, const RegionPlan& plan) {
    return setsOf(img.size(), plan,
                  [&] { return plan.nodata ? noDataOf(read, img, *plan.nodata) : PixelSet{}; });
}

RegionSets regionSets(QSize size, const RegionPlan& plan) {
    return setsOf(size, plan, [] { return PixelSet{}; });
}

std::vector<RegionCount> countRegions(const QImage& read, const QImage& img, const RegionPlan& plan,
                                      Channel ch, const std::vector<const RuleTable*>& rules) {
    RegionSets sets = regionSets(read, img, plan);
    countSets(img, sets, ch, rules);
    // Moved explicitly, since a member of a local is not moved on return by itself.
    return std::move(sets.regions);
}

void countSets(const QImage& img, RegionSets& sets, Channel ch,
               const std::vector<const RuleTable*>& rules) {
    // regions and counted go by the same index, so the results below land on the region whose
    // pixels were tallied.
    std::vector<RegionCount>& out = sets.regions;
    const std::vector<PixelSet>& counted = sets.counted;
    const PixelRows px = PixelRows::reading(img);
    if (!rules.empty()) {
        struct Counts {
            std::vector<RuleCount> c;
            Counts& operator+=(const Counts& o) {
                // Grows to the longer of the two, so that a default-made Counts, which is empty,
                // can take a sum.
                c.resize(std::max(c.size(), o.c.size()));
                for (size_t i = 0; i < o.c.size(); ++i) c[i] += o.c[i];
                return *this;
            }
        };
        const auto counts = tallySets<Counts>(
            counted, [&] { return Counts{std::vector<RuleCount>(rules.size())}; },
            [&](Counts& a, const PixelRun& run) {
                // Each rule has a count of its own, so a pixel that meets two rules is counted
                // under both.
                for (size_t i = 0; i < rules.size(); ++i)
                    countRuleRun(px.row(run.y), run.x0, run.x1, *rules[i], a.c[i]);
            },
            [&](Counts& a) {
                // Hands over the counts and leaves zeros of the same length, so that nothing is
                // added twice if the accumulator is used again.
                return std::exchange(a, Counts{std::vector<RuleCount>(rules.size())});
            });
        for (size_t i = 0; i < counts.size(); ++i) {
            out[i].rules = counts[i].c;
            // Gives one entry a rule even where a set had no runs and its sum stayed empty.
            out[i].rules.resize(rules.size());
        }
    } else {
        struct Hist {
            Histogram256 h{};
            Hist& operator+=(const Hist& o) {
                for (size_t d = 0; d < 256; ++d) h[d] += o.h[d];
                return *this;
            }
        };
        const auto counts = tallySets<Hist>(
            counted, [&] { return RunCounter(ch); },
            [&](RunCounter& c, const PixelRun& run) { c.add(px.row(run.y), run.x0, run.x1); },
            [](RunCounter& c) {
                // The counter's contents are added into a zeroed histogram, the form in which
                // partial results can be summed.
                Hist band;
                c.addTo(band.h);
                return band;
            });
        for (size_t i = 0; i < counts.size(); ++i) out[i].hist = counts[i].h;
    }
}
