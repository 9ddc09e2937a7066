// Colour rules: every one of the 2^24 colours decided as the test's own formulas,
// written here from the quantities' definitions, decide it; the rule text and its
// faults; a rule's count of a picture.

#include "core/Rule.h"
#include "core/Threshold.h"

#include <QElapsedTimer>
#include <QTest>
#include <QtConcurrent/QtConcurrentMap>
#include <cmath>
#include <numeric>

namespace {

// The test's decision for one colour: {meets, has no value}.
using Decide = std::function<std::pair<bool, bool>(int r, int g, int b)>;

// x/y against p/q exactly (y, q > 0), apart from the product's arithmetic.
int cmpFrac(long long x, long long y, long long p, long long q) {
    // Turning both signs keeps the value and makes cross-multiplying preserve the order. VARI
    // needs this: (10, 20, 40) has 10 / -10, which becomes -10 / 10, and against 1/2 compares -20
    // with 10, so it is smaller. The caller rules out y == 0 beforehand.
    if (y < 0) x = -x, y = -y;
    const long long l = x * q, rr = p * y;
    return l < rr ? -1 : l > rr ? 1 : 0;
}

// The cube root and the straight line meet at t = (6/29)^3, where both give 6/29, so it does not
// matter which branch takes the boundary.
long double labF(long double t) {
    const long double d = 6.0L / 29.0L;
    return t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0L / 29.0L;
}
// Undoes the sRGB curve for a channel of 0 to 255. The limit 0.04045 lies between 10/255 and
// 11/255, so values up to 10 take the straight part and those from 11 the power.
long double toLinear(int c) {
    const long double v = c / 255.0L;
    return v <= 0.04045L ? v / 12.92L : std::pow((v + 0.055L) / 1.055L, 2.4L);
}
// Goes from sRGB to XYZ and on to L*, a*, b*, in that order in the array. The rows of the matrix
// add up to the white point 0.95047, 1 and 1.08883, so white comes out as 100, 0, 0 and greys have
// a* and b* of zero, up to rounding.
std::array<long double, 3> lab(int r, int g, int b) {
    const long double R = toLinear(r), G = toLinear(g), B = toLinear(b);
    const long double X = 0.4124564L * R + 0.3575761L * G + 0.1804375L * B;
    const long double Y = 0.2126729L * R + 0.7151522L * G + 0.0721750L * B;
    const long double Z = 0.0193339L * R + 0.1191920L * G + 0.9503041L * B;
    const long double fx = labF(X / 0.95047L), fy = labF(Y), fz = labF(Z / 1.08883L);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// Hue in degrees as a fraction over (max - min), from the definition of HSV.
std::pair<int, int> hue(int r, int g, int b) {
    // Hue is num / d. For a grey d is 0 and there is no hue, so the callers sort greys out first.
    // When two channels share the maximum, red is taken before green and green before blue.
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    double h6 = 0; // sixths, only to choose the sector as the textbook does
    int num = 0;
    if (mx == r) {
        num = 60 * (g - b);
        h6 = double(g - b) / d;
        // Keeps the hue within 0 to 360: (255, 0, 128) gives 60 * -128 = -7680, plus 360 * 255
        // makes 84120, and over 255 that is about 329.9 degrees.
        if (h6 < 0) num += 360 * d;
    } else if (mx == g) {
        num = 60 * (b - r) + 120 * d;
    } else {
        num = 60 * (r - g) + 240 * d;
    }
    return {num, d};
}

// Histograms to cut: sums of bell curves (centre, width, height), a flat floor.
Histogram256 bells(std::initializer_list<std::array<double, 3>> curves, double floor = 0) {
    Histogram256 h{};
    for (int i = 0; i < 256; ++i) {
        double v = floor;
        for (const auto& [c, w, top] : curves)
            v += top * std::exp(-0.5 * (i - c) * (i - c) / (w * w));
        // Rounded to whole counts, so with no floor the levels far from every centre become truly
        // empty. That gives the triangle method a first and a last occupied level inside the
        // scale.
        h[size_t(i)] = std::uint64_t(std::llround(v));
    }
    return h;
}

// Otsu's cut as the textbook states it: the t whose classes [0, t) and [t, 256)
// have the least weighted variance within them; the first such t.
std::optional<int> testOtsu(const Histogram256& h) {
    // A cut needs two occupied levels, one for either class; with fewer there is no result.
    int levels = 0;
    for (auto c : h) levels += c > 0;
    if (levels < 2) return std::nullopt;
    double best = 1e300;
    int cut = -1;
    for (int t = 1; t < 256; ++t) {
        double n0 = 0, n1 = 0, s0 = 0, s1 = 0;
        for (int i = 0; i < 256; ++i)
            (i < t ? n0 : n1) += double(h[size_t(i)]),
                (i < t ? s0 : s1) += double(h[size_t(i)]) * i;
        // An empty class has no mean, and dividing by its count would spoil the comparison.
        if (n0 == 0 || n1 == 0) continue;
        const double m0 = s0 / n0, m1 = s1 / n1;
        double within = 0;
        for (int i = 0; i < 256; ++i) {
            const double m = i < t ? m0 : m1;
            within += double(h[size_t(i)]) * (i - m) * (i - m);
        }
        // The small margin keeps rounding noise from passing for an improvement, so the first of
        // equal cuts stands. With counts at levels 10 and 200 alone, every t from 11 to 200 has a
        // variance of 0 within the classes, and 11 is kept.
        if (within < best * (1 - 1e-12)) best = within, cut = t;
    }
    return cut;
}

// The triangle method by its geometry, in whole numbers: the line from the
// peak (the first highest level) to the far end of the longer side, and the
// first level whose point lies farthest below it.
std::optional<int> testTriangle(const Histogram256& h) {
    // peak may start at 0 even when level 0 is empty, since the first occupied level has a higher
    // count and replaces it. The strict comparison later keeps the first of equal peaks.
    int first = -1, last = -1, peak = 0, levels = 0;
    for (int i = 0; i < 256; ++i)
        if (h[size_t(i)] > 0) {
            if (first < 0) first = i;
            last = i, ++levels;
            if (h[size_t(i)] > h[size_t(peak)]) peak = i;
        }
    if (levels < 2) return std::nullopt;
    // Equal distances go to the upper side. With two occupied levels at least one side has a
    // length, so dx below is above 0.
    const bool above = last - peak >= peak - first;
    const long long end = above ? last : first, hp = static_cast<long long>(h[size_t(peak)]);
    const long long dx = std::llabs(end - peak);
    long long best = -1;
    int at = peak;
    for (int i = std::min<int>(peak, int(end)); i <= std::max<int>(peak, int(end)); ++i) {
        // (line height - count) * dx, the line falling from hp at the peak to 0 at the end
        const long long gap =
            hp * (dx - std::llabs(i - peak)) - static_cast<long long>(h[size_t(i)]) * dx;
        // The peak itself has a gap of 0 and beats the starting -1, so at is set whenever the peak
        // is reached without a better level.
        if (gap > best) best = gap, at = i;
    }
    // The result is the first level of the upper class. On the upper side the level found opens
    // that class; on the lower side it closes the lower class, hence the 1. Counts of 5 at level
    // 10 and 7 at 200 have their largest gap, 7 * 189 = 1323, at 199, which gives 200. The clamp
    // leaves both classes at least one level of the scale.
    return std::clamp(above ? at : at + 1, 1, 255);
}

} // namespace

// Carries the deciding function itself through the data table, so the rule and its expected answer
// sit in one row.
Q_DECLARE_METATYPE(Decide)
Q_DECLARE_METATYPE(Histogram256)

class TestRules : public QObject {
    Q_OBJECT

  private slots:
    void everyColour_data() {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<Decide>("decide");
        // The text is both the row's name and the rule under test. The functions multiply
        // fractions out where they can, so that a colour exactly on a limit is decided without
        // rounding.
        auto row = [](const char* text, Decide d) {
            QTest::newRow(text) << QString::fromUtf8(text) << d;
        };
        // The name of a preset, which everyColour looks up instead of parsing. The factors 100 and
        // 95 stand for a ratio below 0.95, and green 0 leaves both ratios without a value.
        row("canopeo", [](int r, int g, int b) {
            return std::pair{g > 0 && 100 * r < 95 * g && 100 * b < 95 * g && 2 * g - r - b > 20,
                             g == 0};
        });
        row("ExG >= 0", [](int r, int g, int b) { return std::pair{2 * g >= r + b, false}; });
        // Ten times 1.4R - G, to stay in whole numbers.
        row("ExR >= 0", [](int r, int g, int) { return std::pair{14 * r >= 10 * g, false}; });
        row("-10 <= ExGR <= 10", [](int r, int g, int b) {
            const int v10 = 30 * g - 24 * r - 10 * b; // ten times 3G - 2.4R - B
            return std::pair{-100 <= v10 && v10 <= 100, false};
        });
        // The share of red in the sum. Black has a sum of 0 and so no value, and a colour with no
        // value does not meet the rule either.
        row("r >= 0.5", [](int r, int g, int b) {
            const int s = r + g + b;
            return std::pair{s > 0 && 2 * r >= s, s == 0};
        });
        row("g < 0.4", [](int r, int g, int b) {
            const int s = r + g + b;
            return std::pair{s > 0 && 10 * g < 4 * s, s == 0};
        });
        row("b > 0.25", [](int r, int g, int b) {
            const int s = r + g + b;
            return std::pair{s > 0 && 4 * b > s, s == 0};
        });
        row("nExG <= 0.1", [](int r, int g, int b) {
            const int s = r + g + b;
            return std::pair{s > 0 && cmpFrac(2 * g - r - b, s, 1, 10) <= 0, s == 0};
        });
        // The denominator is positive for every colour but black, so the sign of the numerator
        // alone decides.
        row("GLI > 0", [](int r, int g, int b) {
            const int d = 2 * g + r + b;
            return std::pair{d > 0 && 2 * g - r - b > 0, d == 0};
        });
        row("-0.2 <= NGRDI <= 0.2", [](int r, int g, int) {
            const int d = g + r;
            return std::pair{
                d > 0 && cmpFrac(g - r, d, -2, 10) >= 0 && cmpFrac(g - r, d, 2, 10) <= 0, d == 0};
        });
        // Here the denominator G + R - B can be negative as well as 0. Blue equal to R + G, as in
        // (10, 20, 30), has no value; beyond that the sign flips, which is why the comparison goes
        // through cmpFrac.
        row("VARI < 0.5", [](int r, int g, int b) {
            const int d = g + r - b;
            return std::pair{d != 0 && cmpFrac(g - r, d, 1, 2) < 0, d == 0};
        });
        row("VARI >= -1.5", [](int r, int g, int b) {
            const int d = g + r - b;
            return std::pair{d != 0 && cmpFrac(g - r, d, -3, 2) >= 0, d == 0};
        });
        row("R/G <= 1", [](int r, int g, int) { return std::pair{g > 0 && r <= g, g == 0}; });
        row("B/G >= 0.5", [](int, int g, int b) { return std::pair{g > 0 && 2 * b >= g, g == 0}; });
        row("H >= 120", [](int r, int g, int b) {
            if (r == g && g == b) return std::pair{false, true};
            const auto [n, d] = hue(r, g, b);
            return std::pair{n >= 120 * d, false};
        });
        row("60 <= H <= 180", [](int r, int g, int b) {
            if (r == g && g == b) return std::pair{false, true};
            const auto [n, d] = hue(r, g, b);
            return std::pair{60 * d <= n && n <= 180 * d, false};
        });
        // Both sides are doubled to keep the half degree whole: n / d < 30.5 is 2n < 61d.
        row("H < 30.5", [](int r, int g, int b) {
            if (r == g && g == b) return std::pair{false, true};
            const auto [n, d] = hue(r, g, b);
            return std::pair{2 * n < 61 * d, false};
        });
        // Black fails this rule but is not reported as having no value, unlike in the rules that
        // divide by the sum of the channels.
        row("S > 0.5", [](int r, int g, int b) {
            const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
            return std::pair{mx > 0 && 2 * (mx - mn) > mx, false};
        });
        row("V <= 100", [](int r, int g, int b) {
            return std::pair{std::max({r, g, b}) <= 100, false};
        });
        // The average is rounded before it is compared: a sum of 383 gives 127.67 and counts as
        // 128, a sum of 382 gives 127.33 and does not. Thirds are never exactly a half, so ties do
        // not arise.
        row("avg >= 128", [](int r, int g, int b) {
            return std::pair{std::lround((r + g + b) / 3.0) >= 128, false};
        });
        row("L* > 50", [](int r, int g, int b) { return std::pair{lab(r, g, b)[0] > 50, false}; });
        row("-10 <= a* <= 10", [](int r, int g, int b) {
            const long double a = lab(r, g, b)[1];
            return std::pair{-10 <= a && a <= 10, false};
        });
        row("b* < -20", [](int r, int g, int b) {
            return std::pair{lab(r, g, b)[2] < -20, false};
        });
        // A missing value in one condition marks the whole rule: black already fails R > 200, yet
        // it must be reported as having no value because B/G has none.
        row("R > 200 and G < 50 and B/G <= 2", [](int r, int g, int b) {
            return std::pair{r > 200 && g < 50 && g > 0 && b <= 2 * g, g == 0};
        });
    }
    void everyColour() {
        QFETCH(QString, rule);
        QFETCH(Decide, decide);
        QString why;
        const auto parsed =
            rule == QLatin1String("canopeo") ? Rule::preset(rule) : Rule::parse(rule, &why);
        QVERIFY2(parsed, qPrintable(why));
        QElapsedTimer t;
        t.start();
        const auto table = RuleTable::compile(*parsed);
        qInfo("compiled in %lld ms", static_cast<long long>(t.elapsed()));
        // One piece of work per red value, each covering 65536 colours, so the full sweep is
        // spread over the processor's cores.
        std::vector<int> reds(256);
        std::iota(reds.begin(), reds.end(), 0);
        // Workers return the first wrong colour as text, or an empty string, and the checks run
        // afterwards on the test's own thread. The table is read by several threads at once, so
        // meets and noValue must not change it.
        const std::vector<QString> wrong =
            QtConcurrent::blockingMapped<std::vector<QString>>(reds, [&](int r) -> QString {
                for (int g = 0; g < 256; ++g)
                    for (int b = 0; b < 256; ++b) {
                        const auto [meets, none] = decide(r, g, b);
                        const QRgb c = qRgb(r, g, b);
                        if (table->meets(c) != meets || table->noValue(c) != none)
                            return QStringLiteral("(%1, %2, %3): meets %4 no value %5, want %6 %7")
                                .arg(r)
                                .arg(g)
                                .arg(b)
                                .arg(table->meets(c))
                                .arg(table->noValue(c))
                                .arg(meets)
                                .arg(none);
                    }
                return {};
            });
        for (const QString& w : wrong) QVERIFY2(w.isEmpty(), qPrintable(w));
    }

    // Each quantity's level boundaries are exact: the value where level k starts
    // (as its text says) is in level k, a thousandth of its last digit below it in level k - 1.
    void levelBoundaries() {
        for (const QuantityInfo& info : quantities()) {
            // Relies on the order of the enumeration: LStar and whatever follows it are skipped.
            if (info.q >= Quantity::LStar) continue; // L*a*b* are not ratios
            // Starts at 1 because the check needs a level k - 1 below the boundary.
            for (int k = 1; k < 256; ++k) {
                const auto d = Decimal::parse(levelStartText(info.q, k));
                QVERIFY2(d, qPrintable(levelStartText(info.q, k)));
                std::int64_t den = 1;
                for (int i = 0; i < d->scale; ++i) den *= 10;
                const QuantityValue at{d->mantissa, den, 0, true};
                // Scaling both parts by 1000 leaves room to go just under the boundary: 0.25 is 25
                // / 100, and the value below it is 24999 / 100000.
                const QuantityValue below{d->mantissa * 1000 - 1, den * 1000, 0, true};
                QVERIFY2(
                    levelOf(info.q, at) == k && levelOf(info.q, below) == k - 1,
                    qPrintable(
                        QStringLiteral("%1 level %2 at %3").arg(info.name).arg(k).arg(d->text())));
            }
        }
    }

    // The suggested cuts, against the test's own Otsu and triangle, and η.
    void cuts_data() {
        QTest::addColumn<Histogram256>("h");
        QTest::newRow("two peaks") << bells({{60, 12, 5000}, {180, 20, 2500}});
        // The floor of 3 leaves no level empty, so the occupied range is the full scale.
        QTest::newRow("two peaks, close") << bells({{100, 15, 3000}, {140, 10, 4000}}, 3);
        // This row and the next put the long tail on opposite sides of the peak, so both
        // directions of the triangle method are used.
        QTest::newRow("one peak, tail up") << bells({{40, 8, 9000}, {120, 60, 300}});
        QTest::newRow("one peak, tail down") << bells({{220, 6, 7000}, {120, 50, 200}});
        Histogram256 two{};
        // Small enough to follow by hand: Otsu cuts at 11, the triangle at 200, and η is 1 because
        // neither class varies within itself.
        two[10] = 5, two[200] = 7;
        QTest::newRow("two levels") << two;
        Histogram256 one{};
        one[77] = 1000;
        QTest::newRow("one level") << one;
        QTest::newRow("empty") << Histogram256{};
    }
    void cuts() {
        QFETCH(Histogram256, h);
        const auto otsu = otsuCut(h);
        const auto tri = triangleCut(h);
        const auto wantOtsu = testOtsu(h), wantTri = testTriangle(h);
        QCOMPARE(bool(otsu), bool(wantOtsu));
        QCOMPARE(bool(tri), bool(wantTri));
        // Both methods lack a cut under the same condition, fewer than two occupied levels, so
        // past this point tri holds a value as well.
        if (!otsu) return;
        QCOMPARE(otsu->level, *wantOtsu);
        QCOMPARE(tri->level, *wantTri);
        // η: between-class over total variance, computed here from the classes.
        double n = 0, s = 0, s2 = 0, n0 = 0, s0 = 0;
        for (int i = 0; i < 256; ++i) {
            const double c = double(h[size_t(i)]);
            n += c, s += c * i, s2 += c * i * i;
            if (i < otsu->level) n0 += c, s0 += c * i;
        }
        // Mean of the squares less the square of the mean. The next line multiplies the two class
        // shares by the squared distance of the class means; both classes are occupied at a valid
        // cut, so nothing is divided by 0.
        const double total = s2 / n - (s / n) * (s / n);
        const double between = (n0 / n) * (1 - n0 / n) * std::pow(s0 / n0 - (s - s0) / (n - n0), 2);
        QVERIFY(std::abs(otsu->eta - between / total) < 1e-9);
        QVERIFY(otsu->eta > 0 && otsu->eta <= 1);
    }

    // The text of a rule as it reads back, and faults that name their part.
    void texts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("back"); // empty: refused
        QTest::addColumn<QString>("names");
        // The written-out 2G-R-B is recognised as ExG and comes back under that name, with uniform
        // spacing.
        QTest::newRow("three conditions") << "R/G<0.95 and B/G<0.95 and 2G-R-B>20"
                                          << "R/G < 0.95 and B/G < 0.95 and ExG > 20" << QString();
        QTest::newRow("a range") << "0.1 <= GLI <= 0.35"
                                 << "0.1 <= GLI <= 0.35" << QString();
        // A comma joins conditions as "and" does, and the one-character signs come back as >= and
        // <=.
        QTest::newRow("signs and symbols") << "a* ≥ -12.5, L* ≤ 60"
                                           << "a* >= -12.5 and L* <= 60" << QString();
        QTest::newRow("unknown quantity") << "R/G<0.95 and Q/G<1" << QString() << "Q/G<1";
        QTest::newRow("not a number") << "ExG > twenty" << QString() << "ExG > twenty";
        QTest::newRow("range upside down") << "5 <= ExG <= 1" << QString() << "5 <= ExG <= 1";
        QTest::newRow("range with <") << "1 <= ExG < 5" << QString() << "1 <= ExG < 5";
        QTest::newRow("empty condition") << "ExG > 1 and " << QString() << "ExG > 1 and";
        QTest::newRow("too many digits") << "R/G < 0.1234567891" << QString() << "0.1234567891";
    }
    void texts() {
        QFETCH(QString, text);
        QFETCH(QString, back);
        QFETCH(QString, names);
        QString why;
        const auto rule = Rule::parse(text, &why);
        QCOMPARE(bool(rule), !back.isEmpty());
        if (rule) {
            QCOMPARE(rule->text(), back);
            // The text a rule gives must parse again and give the same text, so a rule can be
            // stored as text without drifting.
            QCOMPARE(Rule::parse(rule->text(), nullptr)->text(), back);
        } else {
            QVERIFY2(why.contains(names), qPrintable(why));
        }
    }

    // A rule's count of a picture: the test's count of the same pixels, with the
    // colours that have no value counted apart; a rectangle clipped to the picture.
    void countsAPicture() {
        // Green is 0 at the first pixel and at others, so the picture also has colours with no
        // value.
        QImage img(301, 257, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, qRgb((x * 7) & 0xFF, (y * 3 + x) & 0xFF, (x ^ y) & 0xFF));
        const auto rule = Rule::preset(QStringLiteral("canopeo"));
        const auto table = RuleTable::compile(*rule);
        for (const std::optional<QRect>& rect :
             {std::optional<QRect>(), std::optional<QRect>(QRect(-20, 10, 150, 400))}) {
            // The second rectangle keeps columns 0 to 129 and rows 10 to 256, so 130 * 247 = 32110
            // pixels. The loops below include right() and bottom(), since QRect gives the last
            // pixel inside.
            const QRect in = rect.value_or(img.rect()) & img.rect();
            std::uint64_t meets = 0, none = 0;
            for (int y = in.top(); y <= in.bottom(); ++y)
                for (int x = in.left(); x <= in.right(); ++x) {
                    const QRgb p = img.pixel(x, y);
                    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
                    none += g == 0;
                    meets += g > 0 && 100 * r < 95 * g && 100 * b < 95 * g && 2 * g - r - b > 20;
                }
            const RuleCount c = countRule(img, *table, rect);
            QCOMPARE(c.meets, meets);
            QCOMPARE(c.noValue, none);
            // The total takes in the colours with no value, though they are counted apart.
            QCOMPARE(c.total, std::uint64_t(in.width()) * std::uint64_t(in.height()));
        }
    }
};

// No window is opened here, and QImage works without a GUI application, so the core application is
// enough.
QTEST_GUILESS_MAIN(TestRules)
#include "test_rules.moc"
