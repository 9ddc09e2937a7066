// Check images and contact sheets from pixanta-measure: every counted pixel of
// the area yellow and nothing else changed (away from the outlines drawn), the
// size asked for, never a picture written over, and the sheets of 100 tiles.

#include "Support.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

constexpr QRgb kYellow = 0xFFFFFF00u;

struct Outlined {
    QRectF box; // a band of 3 pixels around each of its edges is not compared
};

bool nearEdge(const QRectF& r, int x, int y) {
    const double cx = x + 0.5, cy = y + 0.5;
    const bool inY = cy > r.top() - 3 && cy < r.bottom() + 3;
    const bool inX = cx > r.left() - 3 && cx < r.right() + 3;
    return (inY && (std::abs(cx - r.left()) < 3 || std::abs(cx - r.right()) < 3)) ||
           (inX && (std::abs(cy - r.top()) < 3 || std::abs(cy - r.bottom()) < 3));
}

} // namespace

class TestChecks : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QImage field;
    QString fieldPath;

  private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        field = patterned(900, 700, 3);
        fieldPath = writeFile(dir.filePath(QStringLiteral("field.png")), encoded(field, "PNG"));
    }

    // The check image at full size, as PNG: a counted pixel of the area is yellow,
    // every other pixel as it was; the yellow ones are the row's count.
    void everyCountedPixelAndNothingElse_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("lo");
        QTest::addColumn<int>("hi");
        QTest::addColumn<QRect>("area"); // right and bottom outside; null: the whole picture
        QTest::addColumn<bool>("regions");
        QTest::newRow("average, whole picture")
            << QStringList{"--range", "60-180"} << 0 << 60 << 180 << QRect() << false;
        QTest::newRow("green, a rectangle past the edge")
            << QStringList{"--channel", "green", "--range", "100-255", "--rect", "950,20,300,500"}
            << 2 << 100 << 255 << QRect(QPoint(300, 20), QPoint(899, 499)) << false;
        QTest::newRow("red, a grid of regions")
            << QStringList{"--channel", "red", "--range", "0-90", "--grid", "3x2:10"} << 1 << 0
            << 90 << QRect() << true;
    }
    void everyCountedPixelAndNothingElse() {
        QFETCH(QStringList, options);
        QFETCH(int, channel);
        QFETCH(int, lo);
        QFETCH(int, hi);
        QFETCH(QRect, area);
        QFETCH(bool, regions);
        const QString out = dir.filePath(QStringLiteral("full-%1").arg(QTest::currentDataTag()));
        const Run run = measure(options + QStringList{"--format", "jsonl", "--marks", out,
                                                      "--marks-format", "png", fieldPath});
        QCOMPARE(run.status, 0);
        const QImage check = QImage(QDir(out).filePath(QStringLiteral("field.png")))
                                 .convertToFormat(QImage::Format_RGB32);
        QCOMPARE(check.size(), field.size()); // 900 is below 1600: never scaled up
        // The cells of a 3x2 grid with a margin of 10, as the README gives the edges.
        std::vector<QRectF> cells;
        if (regions)
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 3; ++c)
                    cells.emplace_back(QPointF(c * 900 / 3 + 10, r * 700 / 2 + 10),
                                       QPointF((c + 1) * 900 / 3 - 10, (r + 1) * 700 / 2 - 10));
        std::uint64_t yellow = 0, expectedCount = 0;
        int differ = 0;
        for (int y = 0; y < field.height(); ++y)
            for (int x = 0; x < field.width(); ++x) {
                bool inside = area.isNull() || area.contains(x, y);
                bool skip = !area.isNull() && nearEdge(QRectF(area), x, y);
                if (regions) {
                    inside = false;
                    for (const QRectF& c : cells) {
                        inside = inside || c.contains(x + 0.5, y + 0.5);
                        skip = skip || nearEdge(c, x, y);
                    }
                }
                // The outlines lie just outside what they bound, on all four sides:
                // every pixel inside is as counted, the last column and row too.
                skip = skip && !inside;
                const QRgb p = field.pixel(x, y);
                const int d = testDensity(p, channel);
                const bool counted = inside && d >= lo && d <= hi;
                expectedCount += counted;
                if (skip) continue;
                const QRgb want = counted ? kYellow : (p | 0xFF000000u);
                yellow += check.pixel(x, y) == kYellow;
                differ += check.pixel(x, y) != want;
            }
        QCOMPARE(differ, 0);
        QVERIFY(yellow > 1000);
        double rows = 0;
        for (const QJsonObject& o : jsonRows(run.out))
            rows += o[QStringLiteral("count")].toDouble();
        QCOMPARE(rows, double(expectedCount));
    }

    // Scaled to --marks-size on the long side, never up, and never over a file
    // that is not one of ours; a second run writes over its own.
    void sizeAndNames() {
        const QString out = dir.filePath(QStringLiteral("named"));
        QDir().mkpath(out);
        // A photo of the user's in the folder, named as the check image would be.
        const QByteArray theirs = encoded(solid(20, 10, qRgb(1, 2, 3)), "JPEG");
        writeFile(QDir(out).filePath(QStringLiteral("field.jpg")), theirs);
        const QString small = writeFile(dir.filePath(QStringLiteral("small.png")),
                                        encoded(solid(40, 30, qRgb(9, 9, 9)), "PNG"));
        for (int round = 0; round < 2; ++round) {
            const Run run = measure({"--marks", out, "--marks-size", "200", fieldPath, small});
            QCOMPARE(run.status, 0);
        }
        QFile kept(QDir(out).filePath(QStringLiteral("field.jpg")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), theirs);
        QCOMPARE(QImage(QDir(out).filePath(QStringLiteral("field-2.jpg"))).size(), QSize(200, 156));
        QCOMPARE(QImage(QDir(out).filePath(QStringLiteral("small.jpg"))).size(), QSize(40, 30));
        QStringList names = QDir(out).entryList(QDir::Files, QDir::Name);
        QCOMPARE(names, QStringList({"field-2.jpg", "field.jpg", "small.jpg"}));
        // The picture's own folder: the picture stays.
        const QString inFolder = dir.filePath(QStringLiteral("own"));
        QDir().mkpath(inFolder);
        const QByteArray photo = encoded(field, "JPEG");
        writeFile(QDir(inFolder).filePath(QStringLiteral("p.jpg")), photo);
        QCOMPARE(measure({"--marks", inFolder, inFolder}).status, 0);
        QFile same(QDir(inFolder).filePath(QStringLiteral("p.jpg")));
        QVERIFY(same.open(QIODevice::ReadOnly));
        QCOMPARE(same.readAll(), photo);
        QVERIFY(QFile::exists(QDir(inFolder).filePath(QStringLiteral("p-2.jpg"))));
    }

    // 105 pictures make a sheet of 100 tiles and one of 5; a file that could not be
    // measured gets a grey tile; a sheet is never written over another file.
    void contactSheets() {
        const QString pics = dir.filePath(QStringLiteral("many"));
        QDir().mkpath(pics);
        for (int i = 0; i < 104; ++i)
            writeFile(
                QDir(pics).filePath(QStringLiteral("p%1.png").arg(i, 3, 10, QLatin1Char('0'))),
                encoded(solid(64, 48, qRgb(i, 255 - i, 30)), "PNG"));
        writeFile(QDir(pics).filePath(QStringLiteral("p104.png")), // cut off
                  encoded(field, "PNG").left(200));
        const QString sheet = dir.filePath(QStringLiteral("sheet.png"));
        const Run run = measure({"--channel", "red", "--range", "0-50", "--sheet", sheet, pics});
        QCOMPARE(run.status, 1); // the bad file
        const QImage first(sheet), second(dir.filePath(QStringLiteral("sheet-2.png")));
        QCOMPARE(first.size(), QSize(10 * 320, 10 * 262));
        QCOMPARE(second.size(), QSize(5 * 320, 262)); // p100 to p103, and p104's tile
        // A tile of red 0..50 is all yellow; p104's is grey.
        QCOMPARE(first.pixel(160, 110), kYellow);
        QCOMPARE(second.pixel(4 * 320 + 160, 110) & 0xFFFFFFu, 0xC8C8C8u);
        const QByteArray theirs = "a file of the user's";
        const QString taken = writeFile(dir.filePath(QStringLiteral("taken.jpg")), theirs);
        const Run refused = measure({"--sheet", taken, fieldPath});
        QCOMPARE(refused.status, 3);
        QVERIFY(refused.err.contains(QStringLiteral("not writing over")));
        QFile f(taken);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), theirs);
    }

    // A folder that cannot be made stops the run with status 3, said.
    void unwritable() {
        const QString file = writeFile(dir.filePath(QStringLiteral("plain")), "x");
        const Run run = measure({"--marks", file + QStringLiteral("/sub"), fieldPath});
        QCOMPARE(run.status, 3);
        QVERIFY2(run.err.contains(QStringLiteral("cannot make the folder")), qPrintable(run.err));
        QCOMPARE(measure({"--marks", dir.path(), "--auto-pooled", "otsu", fieldPath}).status, 2);
    }
};

QTEST_MAIN(TestChecks)
#include "test_checks.moc"
