// Real units: the units and their conversions against a table written here, the
// scale from a known area or length, and the reference region a rule finds.

#include "core/Reference.h"
#include "core/Scale.h"
#include "core/Units.h"

#include <QPainter>
#include <QTest>
#include <cmath>

class TestUnits : public QObject {
    Q_OBJECT

  private slots:
    // The area of a pixel count, from each length unit to each area unit: the
    // metres of each unit as the standards give them, written here.
    void conversions_data() {
        QTest::addColumn<QString>("scale");
        QTest::addColumn<double>("count");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("want");
        QTest::newRow("10 px/cm, 100 px in mm2") << "10/cm" << 100.0 << "mm2" << 100.0;
        QTest::newRow("10 px/cm, 100 px in cm2") << "10/cm" << 100.0 << "cm2" << 1.0;
        QTest::newRow("2 px/m, 40000 px in ha") << "2/m" << 40000.0 << "ha" << 1.0;
        QTest::newRow("1 px/km, 5 px in km2") << "1/km" << 5.0 << "km2" << 5.0;
        QTest::newRow("1 px/km, 1 px in ha") << "1/km" << 1.0 << "ha" << 100.0;
        QTest::newRow("1 px/in, 144 px in ft2") << "1/in" << 144.0 << "ft2" << 1.0;
        QTest::newRow("1 px/ft, 43560 px in acre") << "1/ft" << 43560.0 << "acre" << 1.0;
        QTest::newRow("100 px/mm, 1e4 px in mm2") << "100/mm" << 1e4 << "mm²" << 1.0;
        QTest::newRow("1 px/in, 1 px in cm2") << "1/in" << 1.0 << "cm2" << 6.4516;
        QTest::newRow("118.11 px/cm, 1 px in in2")
            << "118.11 px/cm" << 1.0 << "in2" << std::pow(1 / 118.11 / 2.54, 2);
    }
    void conversions() {
        QFETCH(QString, scale);
        QFETCH(double, count);
        QFETCH(QString, unit);
        QFETCH(double, want);
        const auto s = parseScale(scale);
        const auto u = areaUnitNamed(unit);
        QVERIFY(s && u);
        const double got = areaOf(count, *s, *u);
        QVERIFY2(
            std::abs(got - want) <= 1e-12 * std::max(1.0, want),
            qPrintable(QStringLiteral("%1, want %2").arg(got, 0, 'g', 17).arg(want, 0, 'g', 17)));
    }

    // Areas as the window shows them: four significant digits, trailing zeros kept,
    // rounding carried into the next digit.
    void fourDigits_data() {
        QTest::addColumn<double>("v");
        QTest::addColumn<QString>("text");
        QTest::newRow("36") << 36.0 << "36.00";
        QTest::newRow("100") << 100.0 << "100.0";
        QTest::newRow("0.3") << 0.3 << "0.3000";
        QTest::newRow("small") << 0.0012344 << "0.001234";
        QTest::newRow("round up") << 9.99951 << "10.00";
        QTest::newRow("carry to thousands") << 999.96 << "1000";
        QTest::newRow("thousands") << 1234.5 << "1235"; // half away from zero
        QTest::newRow("large") << 123456.0 << "123500";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative") << -2.5 << "-2.500";
    }
    void fourDigits() {
        QFETCH(double, v);
        QFETCH(QString, text);
        QCOMPARE(::fourDigits(v), text);
    }

    void parsing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("scale"); // a scale, else an area
        QTest::addColumn<bool>("ok");
        QTest::newRow("118.11/cm") << "118.11/cm" << true << true;
        QTest::newRow("118.11 px/cm") << "118.11 px/cm" << true << true;
        QTest::newRow("zero pixels") << "0/cm" << true << false;
        QTest::newRow("unknown unit") << "12/parsec" << true << false;
        QTest::newRow("no unit") << "12" << true << false;
        QTest::newRow("25km2") << "25km2" << false << true;
        QTest::newRow("4 cm²") << "4 cm²" << false << true;
        QTest::newRow("1acre") << "1acre" << false << true;
        QTest::newRow("negative area") << "-3m2" << false << false;
        QTest::newRow("a length for an area") << "3m" << false << false;
    }
    void parsing() {
        QFETCH(QString, text);
        QFETCH(bool, scale);
        QFETCH(bool, ok);
        QCOMPARE(scale ? bool(parseScale(text)) : bool(parseArea(text)), ok);
    }

    // A known area or length gives back what it was given.
    void scalesFromWhatIsKnown() {
        const auto s = scaleFromArea(1000.0 * 500.0, *parseArea(QStringLiteral("25km2")));
        QVERIFY(s);
        QCOMPARE(QLatin1String(s->unit.name), QLatin1String("km"));
        const AreaUnit km2 = *areaUnitNamed(QStringLiteral("km2"));
        QVERIFY(std::abs(areaOf(500000, *s, km2) - 25) < 1e-12);
        QVERIFY(std::abs(areaOf(250000, *s, km2) - 12.5) < 1e-12);
        const auto acre = scaleFromArea(43560, *parseArea(QStringLiteral("1acre")));
        QVERIFY(acre && std::abs(acre->pixelsPerUnit - 1) < 1e-12); // 43560 ft² an acre
        const auto line = scaleFromLength(236.22, 2, *lengthUnitNamed(QStringLiteral("cm")));
        QVERIFY(line && std::abs(line->pixelsPerUnit - 118.11) < 1e-12);
        QVERIFY(!scaleFromArea(0, *parseArea(QStringLiteral("1m2"))));
        QVERIFY(!scaleFromLength(10, 0, *lengthUnitNamed(QStringLiteral("m"))));
    }

    // A photo-like picture: a leaf (a disc) and a reference square drawn with
    // smooth edges over soil with noise. The measured area stays within 1 % of
    // the true one, at several sizes of the reference.
    void photoLikeWithinOnePercent_data() {
        QTest::addColumn<int>("side"); // the reference's side in pixels
        QTest::newRow("30 px") << 30;
        QTest::newRow("60 px") << 60;
        QTest::newRow("120 px") << 120;
    }
    void photoLikeWithinOnePercent() {
        QFETCH(int, side);
        const double radius = 2.5 * side; // the leaf's radius: two and a half reference sides
        QImage img(int(8 * side), int(6 * side), QImage::Format_RGB32);
        img.fill(qRgb(120, 90, 60));
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(40, 180, 30));
            p.drawEllipse(QPointF(5 * side, 3 * side), radius, radius);
            p.setBrush(QColor(230, 20, 20));
            p.drawRect(QRectF(0.5 * side + 0.3, 0.5 * side + 0.6, side, side));
        }
        unsigned seed = 7;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                seed = seed * 1103515245u + 12345u;
                const int n = int((seed >> 16) % 13) - 6; // +-6 of noise
                const QRgb c = img.pixel(x, y);
                img.setPixel(x, y,
                             qRgb(std::clamp(qRed(c) + n, 0, 255),
                                  std::clamp(qGreen(c) + n, 0, 255),
                                  std::clamp(qBlue(c) + n, 0, 255)));
            }
        // Halfway between the colours on each side of the edges.
        const auto leaf = RuleTable::compile(*Rule::parse(QStringLiteral("G >= 135"), nullptr));
        const auto red =
            RuleTable::compile(*Rule::parse(QStringLiteral("R >= 175 and G <= 55"), nullptr));
        const auto ref = largestRegion(img, *red, std::nullopt);
        QVERIFY(ref && !ref->touchesEdge && compact(*ref));
        const auto scale = scaleFromArea(double(ref->pixels), *parseArea(QStringLiteral("4cm2")));
        QVERIFY(scale);
        const double area = areaOf(double(countRule(img, *leaf, std::nullopt).meets), *scale,
                                   *areaUnitNamed(QStringLiteral("cm2")));
        const double truth = M_PI * std::pow(radius / side * 2, 2); // 2 cm a reference side
        QVERIFY2(std::abs(area - truth) / truth < 0.01,
                 qPrintable(QStringLiteral("%1 cm², want %2").arg(area).arg(truth)));
    }

    // The largest region meeting a rule: corners join it, the edge is told, and a
    // picture without the colour has none.
    void referenceRegion() {
        const auto red =
            RuleTable::compile(*Rule::parse(QStringLiteral("R > 200 and G < 60"), nullptr));
        QImage img(200, 120, QImage::Format_RGB32);
        img.fill(qRgb(30, 140, 40));
        auto paint = [&](QRect r) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) img.setPixel(x, y, qRgb(230, 20, 20));
        };
        paint(QRect(50, 30, 20, 20));  // the reference: 400 pixels
        paint(QRect(120, 80, 15, 15)); // a smaller one
        paint(QRect(70, 50, 1, 1));    // joined across the square's corner: 401
        paint(QRect(0, 0, 18, 18));    // on the edge, smaller
        auto found = largestRegion(img, *red, std::nullopt);
        QVERIFY(found);
        QCOMPARE(found->pixels, std::uint64_t(401));
        QCOMPARE(found->box, QRect(50, 30, 21, 21));
        QVERIFY(!found->touchesEdge);
        QVERIFY(compact(*found));
        // Searched in a rectangle that cuts it, it touches the rectangle's edge.
        found = largestRegion(img, *red, QRect(60, 20, 50, 40));
        QVERIFY(found && found->touchesEdge);
        // A thin line is no reference.
        QImage line(100, 100, QImage::Format_RGB32);
        line.fill(qRgb(0, 0, 0));
        for (int x = 10; x < 90; ++x) line.setPixel(x, 50, qRgb(230, 20, 20));
        found = largestRegion(line, *red, std::nullopt);
        QVERIFY(found && !compact(*found));
        line.fill(qRgb(0, 0, 0));
        QVERIFY(!largestRegion(line, *red, std::nullopt));
        // A picture large enough for every thread: a disc across many row slices
        // and a diagonal chain from its right, each pixel joined only across a corner.
        QImage big(3000, 2400, QImage::Format_RGB32);
        big.fill(qRgb(30, 140, 40));
        std::uint64_t disc = 0;
        for (int y = 0; y < big.height(); ++y)
            for (int x = 0; x < big.width(); ++x) {
                const qint64 dx = x - 1500, dy = y - 1100;
                if (dx * dx + dy * dy <= 900 * 900) {
                    big.setPixel(x, y, qRgb(230, 20, 20));
                    ++disc;
                }
            }
        std::uint64_t chain = 0;
        for (int i = 0; i < 500; ++i, ++chain) big.setPixel(2401 + i, 1100 + i, qRgb(230, 20, 20));
        found = largestRegion(big, *red, std::nullopt);
        QVERIFY(found);
        QCOMPARE(found->pixels, disc + chain);
        QCOMPARE(found->box, QRect(600, 200, 2301, 1801));
    }
};

QTEST_MAIN(TestUnits)
#include "test_units.moc"
