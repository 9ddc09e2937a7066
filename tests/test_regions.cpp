// Regions: which pixels a rectangle or a polygon holds (its centre inside, a
// centre on a left or top edge in, on a right or bottom edge out), checked
// against the test's own exact crossing count; exclusions, grids, no-data and
// the counts of many regions in one go.

#include "core/Region.h"
#include "core/Rule.h"

#include <QProcess>
#include <QTest>
#include <cmath>
#include <random>

namespace {

using Ring = std::vector<QPointF>;

// The test's own membership: centre (x + 0.5, y + 0.5) inside by an even count
// of crossings to its right, in whole numbers (coordinates are quarters), a
// crossing counted for an edge that has one end at or above the centre's line
// and the other below it, and only when it lies strictly right of the centre.
bool inside(const std::vector<Ring>& rings, int x, int y) {
    const qint64 cx = 4 * qint64(x) + 2, cy = 4 * qint64(y) + 2;
    bool in = false;
    for (const Ring& ring : rings)
        for (size_t i = 0; i < ring.size(); ++i) {
            const QPointF& p = ring[i];
            const QPointF& q = ring[(i + 1) % ring.size()];
            const qint64 ax = qRound64(4 * p.x()), ay = qRound64(4 * p.y());
            const qint64 bx = qRound64(4 * q.x()), by = qRound64(4 * q.y());
            if ((ay <= cy) == (by <= cy)) continue;
            // x of the crossing > cx  <=>  (ax - cx)(by - ay) + (cy - ay)(bx - ax) > 0 when by > ay
            const qint64 s = (ax - cx) * (by - ay) + (cy - ay) * (bx - ax);
            if (by > ay ? s > 0 : s < 0) in = !in;
        }
    return in;
}

QString firstMismatch(const PixelSet& set, const std::function<bool(int, int)>& want, int w,
                      int h) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (set.contains(x, y) != want(x, y))
                return QStringLiteral("(%1, %2): set %3").arg(x).arg(y).arg(set.contains(x, y));
    return {};
}

// Python's membership of every pixel of a w x h picture, row by row as '0' and
// '1', in exact fractions: each coordinate read as the double it is, a crossing
// counted as the test's own loop above counts it. Rectangles as [x0, x1) x [y0, y1)
// of their corners in order.
QByteArray exactMembership(const QString& text, int w, int h) {
    static const char* script = R"(
import re, sys
from fractions import Fraction as F
text, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
nums = lambda s: [F(float(v)) for v in re.findall(r'[-+]?[0-9.]+(?:e[-+]?[0-9]+)?', s)]
out = []
if text.upper().startswith('POLYGON'):
    rings = []
    for r in re.findall(r'\(([^()]*)\)', text):
        v = nums(r)
        rings.append(list(zip(v[0::2], v[1::2])))
    for y in range(h):
        cy = F(2 * y + 1, 2)
        row = ''
        for x in range(w):
            cx = F(2 * x + 1, 2)
            inside = False
            for ring in rings:
                for (ax, ay), (bx, by) in zip(ring, ring[1:] + ring[:1]):
                    if (ay <= cy) == (by <= cy):
                        continue
                    if ax + (cy - ay) * (bx - ax) / (by - ay) > cx:
                        inside = not inside
            row += '1' if inside else '0'
        out.append(row)
else:
    x0, y0, x1, y1 = nums(text)
    x0, x1, y0, y1 = min(x0, x1), max(x0, x1), min(y0, y1), max(y0, y1)
    for y in range(h):
        cy = F(2 * y + 1, 2)
        out.append(''.join('1' if x0 <= F(2 * x + 1, 2) < x1 and y0 <= cy < y1 else '0'
                           for x in range(w)))
sys.stdout.write(''.join(out))
)";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script),
                                                 text, QString::number(w), QString::number(h)});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) return {};
    return p.readAllStandardOutput();
}

} // namespace

class TestRegions : public QObject {
    Q_OBJECT
  private slots:
    void polygonMembership_data() {
        QTest::addColumn<QString>("wkt");
        QTest::newRow("triangle") << "POLYGON((3 2, 37.25 9.5, 11.75 28))";
        QTest::newRow("convex pentagon") << "POLYGON((20 1, 38 14, 31 29.5, 9 29.5, 2 14))";
        QTest::newRow("concave L") << "POLYGON((2 2, 30 2, 30 10, 12 10, 12 28, 2 28))";
        QTest::newRow("star, self-crossing") << "POLYGON((20 1, 27 29, 3 11, 37 11, 13 29))";
        QTest::newRow("past every edge") << "POLYGON((-10 -5, 55 3, 30 50, -4 20))";
        QTest::newRow("edges through centres")
            << "POLYGON((2.5 2.5, 30.5 2.5, 30.5 20.5, 16.5 6.5, 2.5 20.5))";
        QTest::newRow("diagonal through centres") << "POLYGON((0.5 0.5, 20.5 20.5, 0.5 20.5))";
        QTest::newRow("vertex on a centre line") << "POLYGON((10 4.5, 20 14.5, 10 24.5, 0 14.5))";
        QTest::newRow("ring with a hole")
            << "POLYGON((2 2, 38 2, 38 28, 2 28, 2 2), (10.5 8.5, 30.5 8.5, 30.5 20.5, 10.5 20.5))";
        QTest::newRow("horizontal edges on centre lines")
            << "POLYGON((4 3.5, 34 3.5, 34 25.5, 4 25.5))";
    }
    void polygonMembership() {
        QFETCH(QString, wkt);
        QString why;
        const auto shape = parseShape(wkt, &why);
        QVERIFY2(shape, qPrintable(why));
        const int w = 40, h = 30;
        const PixelSet set = PixelSet::of(*shape, w, h);
        const QString miss = firstMismatch(
            set, [&](int x, int y) { return inside(shape->rings, x, y); }, w, h);
        QVERIFY2(miss.isEmpty(), qPrintable(miss));
        std::uint64_t n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) n += inside(shape->rings, x, y);
        QCOMPARE(set.count(), n);
        QVERIFY(n > 0);
    }

    // Random polygons of up to twelve points on a quarter-pixel lattice, crossing
    // themselves and the picture's edges.
    void randomPolygons() {
        std::mt19937 rng(20261231);
        std::uniform_int_distribution<int> coord(-40, 4 * 50), count(3, 12);
        for (int trial = 0; trial < 300; ++trial) {
            Ring ring;
            for (int i = count(rng); i > 0; --i)
                ring.emplace_back(coord(rng) / 4.0, coord(rng) / 4.0);
            const Shape shape = Shape::ofPolygon(ring);
            const PixelSet set = PixelSet::of(shape, 41, 37);
            const QString miss = firstMismatch(
                set, [&](int x, int y) { return inside(shape.rings, x, y); }, 41, 37);
            QVERIFY2(miss.isEmpty(),
                     qPrintable(QStringLiteral("trial %1 %2").arg(trial).arg(miss)));
        }
    }

    // A rectangle holds the pixels whose centres lie in [x0, x1) x [y0, y1): with
    // whole corners, columns x0 to x1 - 1 as --rect has them.
    void rectangles_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("pixels"); // the test's own
        QTest::newRow("whole corners") << "3,4,13,9" << QRect(3, 4, 10, 5);
        QTest::newRow("corners given backwards") << "13,9,3,4" << QRect(3, 4, 10, 5);
        QTest::newRow("on centres") << "2.5,1.5,6.5,4.5" << QRect(2, 1, 4, 3);
        QTest::newRow("just past centres") << "2.51,1.49,6.51,4.49" << QRect(3, 1, 4, 3);
        QTest::newRow("past the picture") << "-5,-5,100,3" << QRect(0, 0, 20, 3);
        QTest::newRow("empty") << "4,4,4,9" << QRect();
        QTest::newRow("outside") << "30,0,40,5" << QRect();
    }
    void rectangles() {
        QFETCH(QString, text);
        QFETCH(QRect, pixels);
        const auto shape = parseShape(text, nullptr);
        QVERIFY(shape);
        const PixelSet set = PixelSet::of(*shape, 20, 12);
        const QString miss = firstMismatch(
            set, [&](int x, int y) { return pixels.contains(x, y); }, 20, 12);
        QVERIFY2(miss.isEmpty(), qPrintable(miss));
    }

    // Coordinates anywhere in the doubles' range: each pixel's membership is the
    // exact one, however far the shape reaches past the picture or how close an
    // edge passes a centre, and no arithmetic overflows on the way.
    void farCoordinates_data() {
        QTest::addColumn<QString>("shape");
        QTest::newRow("square of the largest doubles")
            << "POLYGON((-1.7e308 -1.7e308, 1.7e308 -1.7e308, 1.7e308 1.7e308, -1.7e308 1.7e308))";
        QTest::newRow("edge from one end of the range to the other")
            << "POLYGON((-1.7e308 5.5, 1.7e308 10.5, 3 1.7e308))";
        QTest::newRow("steep edge of huge ends")
            << "POLYGON((5 -1e308, 10 1e308, 38 1e308, 38 -1e308))";
        QTest::newRow("diagonal through centres from afar")
            << "POLYGON((-1e300 -1e300, 1e300 1e300, 1e300 -1e300))";
        QTest::newRow("huge and subnormal")
            << "POLYGON((5e-324 -1e308, 20.5 1e308, 1.7e308 -3e-310))";
        QTest::newRow("leaning past centres by a few ulps")
            << "POLYGON((10.5 -0.5, 10.500000000000002 29.5, 30.5 29.5, 30.5 -0.5))";
        QTest::newRow("edge a hair off a centre from afar")
            << "POLYGON((-1e20 -1e20, 1.0000000000000002e20 1e20, 1e20 -1e20))";
        QTest::newRow("thin sliver far out")
            << "POLYGON((-1.6e308 12.25, 1.6e308 12.75, 1.6e308 12.5))";
        QTest::newRow("rectangle of the largest doubles") << "-1.7e308,-1.7e308,1.7e308,1.7e308";
        QTest::newRow("rectangle reversed across the range")
            << "1.7976931348623157e308,1.7976931348623157e308,-1.7976931348623157e308,-1."
               "7976931348623157e308";
        QTest::newRow("rectangle to the far right") << "20.5,-1e308,1e308,1e308";
    }
    void farCoordinates() {
        QFETCH(QString, shape);
        QString why;
        const auto s = parseShape(shape, &why);
        QVERIFY2(s, qPrintable(why));
        const int w = 40, h = 30;
        const QByteArray want = exactMembership(shape, w, h);
        QCOMPARE(want.size(), qsizetype(w * h));
        const PixelSet set = PixelSet::of(*s, w, h);
        const QString miss = firstMismatch(
            set, [&](int x, int y) { return want[y * w + x] == '1'; }, w, h);
        QVERIFY2(miss.isEmpty(), qPrintable(miss));
        QCOMPARE(set.count(), std::uint64_t(want.count('1')));
    }

    // Exclusions overlapping each other and the region: every pixel of the
    // region in none of them, once.
    void overlappingExclusions() {
        const Shape region =
            *parseShape(QStringLiteral("POLYGON((1 1, 45 3, 40 33, 4 28))"), nullptr);
        const std::vector<Shape> cuts = {
            *parseShape(QStringLiteral("5,5,25,20"), nullptr),
            *parseShape(QStringLiteral("POLYGON((15 10, 42 12, 30 31))"), nullptr),
            *parseShape(QStringLiteral("20,15,22,40"), nullptr), // inside the other two
        };
        PixelSet set = PixelSet::of(region, 48, 36);
        for (const Shape& c : cuts) set = set.minus(PixelSet::of(c, 48, 36));
        auto want = [&](int x, int y) {
            if (!inside(region.rings, x, y)) return false;
            const QRectF centre(x + 0.5, y + 0.5, 0, 0);
            if (QRectF(5, 5, 20, 15).contains(centre.topLeft()) && x + 0.5 < 25 && y + 0.5 < 20)
                return false;
            if (inside(cuts[1].rings, x, y)) return false;
            if (x + 0.5 >= 20 && x + 0.5 < 22 && y + 0.5 >= 15) return false;
            return true;
        };
        const QString miss = firstMismatch(set, want, 48, 36);
        QVERIFY2(miss.isEmpty(), qPrintable(miss));
    }

    // The union of overlapping and touching sets holds each of their pixels once.
    void unionOnce() {
        const std::vector<Shape> shapes = {
            *parseShape(QStringLiteral("2,2,20,12"), nullptr),
            *parseShape(QStringLiteral("POLYGON((10 5, 30 8, 15 25))"), nullptr),
            *parseShape(QStringLiteral("20,2,24,12"), nullptr), // touches the first
        };
        std::vector<PixelSet> sets;
        for (const Shape& s : shapes) sets.push_back(PixelSet::of(s, 32, 28));
        const PixelSet all = PixelSet::unite(sets);
        auto want = [&](int x, int y) {
            for (const PixelSet& s : sets)
                if (s.contains(x, y)) return true;
            return false;
        };
        const QString miss = firstMismatch(all, want, 32, 28);
        QVERIFY2(miss.isEmpty(), qPrintable(miss));
        std::uint64_t n = 0;
        for (int y = 0; y < 28; ++y)
            for (int x = 0; x < 32; ++x) n += want(x, y);
        QCOMPARE(all.count(), n);
        for (size_t i = 1; i < all.runs().size(); ++i) // apart and in order
            QVERIFY(all.runs()[i - 1].y < all.runs()[i].y ||
                    all.runs()[i - 1].x1 < all.runs()[i].x0);
    }

    // A grid's cells cover its area exactly once; with a margin each is smaller by it.
    void gridCoversOnce_data() {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("rows");
        QTest::newRow("7x3 over 101x37") << QRect(0, 0, 101, 37) << 7 << 3;
        QTest::newRow("4x4 over a rectangle") << QRect(13, 5, 50, 29) << 4 << 4;
        QTest::newRow("more cells than columns") << QRect(0, 0, 5, 9) << 8 << 2;
    }
    void gridCoversOnce() {
        QFETCH(QRect, area);
        QFETCH(int, cols);
        QFETCH(int, rows);
        const int w = 120, h = 60;
        const auto cells = gridCells({cols, rows, 0}, area);
        QCOMPARE(int(cells.size()), cols * rows);
        std::vector<int> covered(size_t(w * h));
        for (const NamedRegion& c : cells) {
            const PixelSet set = PixelSet::of(c.shape, w, h);
            for (const PixelRun& r : set.runs())
                for (int x = r.x0; x < r.x1; ++x) ++covered[size_t(r.y * w + x)];
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                QVERIFY2(covered[size_t(y * w + x)] == int(area.contains(x, y)),
                         qPrintable(QStringLiteral("(%1, %2) covered %3 times")
                                        .arg(x)
                                        .arg(y)
                                        .arg(covered[size_t(y * w + x)])));
        QCOMPARE(cells.front().name, QStringLiteral("r1c1"));
        QCOMPARE(cells.back().name, QStringLiteral("r%1c%2").arg(rows).arg(cols));
        // A margin of 2: each cell two pixels in from each of its edges.
        const auto inner = gridCells({cols, rows, 2}, area);
        for (size_t i = 0; i < cells.size(); ++i) {
            const QRectF a = *cells[i].shape.rect, b = *inner[i].shape.rect;
            if (a.width() > 4 && a.height() > 4) QCOMPARE(b, a.adjusted(2, 2, -2, -2));
        }
    }

    // Many regions counted at once, on a picture large enough for every thread:
    // each region's histogram is the test's own count of its pixels, and no-data
    // pixels (alpha 0, or the no-data colour) are in none of them.
    void countsOfManyRegions() {
        const int w = 1500, h = 1100;
        QImage read(w, h, QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int v = (x * 7 + y * 3) & 0xFF;
                QRgb p = qRgba(v, (x + 2 * y) & 0xFF, 200, 255);
                if ((x / 37 + y / 41) % 9 == 0) p = qRgba(v, 10, 10, 0);  // transparent
                if ((x / 53 + y / 29) % 11 == 0) p = qRgba(1, 2, 3, 255); // the no-data colour
                read.setPixel(x, y, p);
            }
        QImage counted = read.convertToFormat(QImage::Format_RGB32);
        RegionPlan plan;
        plan.grid = GridSpec{10, 10, 3};
        plan.regions.push_back(
            {QStringLiteral("blob"),
             *parseShape(QStringLiteral("POLYGON((100 80, 1400 200, 900 1050, 60 700))"), nullptr),
             false});
        plan.regions.push_back({QStringLiteral("label"),
                                *parseShape(QStringLiteral("200,150,500,300"), nullptr), true});
        plan.nodata = NoData{true, QRgb(0x010203)};
        const auto counts = countRegions(read, counted, plan, Channel::Green, {});
        QCOMPARE(counts.size(), size_t(101));
        QCOMPARE(counts[0].name, QStringLiteral("blob"));
        const auto blob = plan.regions[0].shape.rings;
        auto noData = [&](int x, int y) {
            const QRgb p = read.pixel(x, y);
            return qAlpha(p) == 0 || (p & 0xFFFFFF) == 0x010203u;
        };
        auto label = [](int x, int y) { return x >= 200 && x < 500 && y >= 150 && y < 300; };
        for (size_t i = 0; i < counts.size(); i += 13) { // the blob and every 13th cell
            Histogram256 want{};
            std::uint64_t pixels = 0, nodata = 0;
            QRect cell;
            if (i > 0) {
                const int c = int(i - 1) % 10, r = int(i - 1) / 10;
                cell = QRect(QPoint(c * w / 10 + 3, r * h / 10 + 3),
                             QPoint((c + 1) * w / 10 - 3 - 1, (r + 1) * h / 10 - 3 - 1));
            }
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const bool in = i == 0 ? inside(blob, x, y) : cell.contains(x, y);
                    if (!in || label(x, y)) continue;
                    ++pixels;
                    if (noData(x, y))
                        ++nodata;
                    else
                        ++want[size_t(qGreen(counted.pixel(x, y)))];
                }
            QCOMPARE(counts[i].pixels, pixels);
            QCOMPARE(counts[i].nodata, nodata);
            QVERIFY(counts[i].hist == want);
        }
        // The same with a rule: its count of the pixels that count.
        const auto table = RuleTable::compile(*Rule::parse(QStringLiteral("G > 128"), nullptr));
        const auto ruled = countRegions(read, counted, plan, Channel::Green, {table.get()});
        for (size_t i = 0; i < ruled.size(); ++i) {
            std::uint64_t above = 0;
            for (int d = 129; d < 256; ++d) above += counts[i].hist[size_t(d)];
            QCOMPARE(ruled[i].rules.at(0).meets, above);
            QCOMPARE(ruled[i].rules.at(0).total, counts[i].pixels - counts[i].nodata);
        }
    }

    void faults_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("why");
        QTest::newRow("one field")
            << QByteArray("name,shape\nleaf\n")
            << "line 2: expected name,shape or name,shape,exclude (quote a shape with commas)";
        QTest::newRow("unquoted rectangle")
            << QByteArray("leaf,1,2,3,4\n")
            << "line 1: expected name,shape or name,shape,exclude (quote a shape with commas)";
        QTest::newRow("not a number")
            << QByteArray("name,shape\na,\"1,2,x,4\"\n") << "line 2: 'x' is not a number";
        QTest::newRow("open quote")
            << QByteArray("a,\"1,2,3,4\n") << "line 1: a quote is not closed";
        QTest::newRow("two points") << QByteArray("a,\"POLYGON((1 1, 2 2))\"\n")
                                    << "line 1: a ring needs three points or more";
        QTest::newRow("bad point")
            << QByteArray("a,\"POLYGON((1 1, 2, 3 3))\"\n") << "line 1: '2' is not a point \"x y\"";
        QTest::newRow("no rings") << QByteArray("a,POLYGON(1 1 2 2)\n")
                                  << "line 1: a POLYGON needs its rings in brackets";
        QTest::newRow("bad kind")
            << QByteArray("a,\"1,2,3,4\",include\n")
            << "line 1: the third field is 'exclude' or nothing, not 'include'";
        QTest::newRow("empty") << QByteArray("name,shape\n\n") << "no region in the file";
        QByteArray many = "name,shape\n";
        for (int i = 0; i <= 10000; ++i) many += "r,\"0,0,1,1\"\n";
        QTest::newRow("too many regions") << many << "line 10002: more than 10000 regions";
        QByteArray points = "name,shape\nbig,\"POLYGON((";
        for (int i = 0; i < 1000001; ++i)
            points += QByteArray::number(i % 1000) + " " + QByteArray::number(i / 1000) + ", ";
        points += "0 0))\"\n";
        QTest::newRow("too many points")
            << points << "line 2: more than 1000000 points in all the shapes";
    }
    void faults() {
        QFETCH(QByteArray, file);
        QFETCH(QString, why);
        QString got;
        QVERIFY(!parseRegionFile(file, &got));
        QCOMPARE(got, why);
    }
};

QTEST_GUILESS_MAIN(TestRegions)
#include "test_regions.moc"
