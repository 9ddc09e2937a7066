// The picture's far edges as well as its near ones: each rule about the edge
// (a reference that touches it, no-data pixels along it, a rectangle clipped to
// it) at the left, right, top and bottom and at the four corners, in a picture
// read whole (BMP), band by band (PNG) and tile by tile (TIFF), whose last band
// and tiles are short. Expected values are the test's own counts.

#include "Support.h"

#include <QTemporaryDir>

namespace {

constexpr int kW = 70, kH = 50; // bands of 32 rows and tiles of 16: the last ones short

// Where a thing of size (w, h) stands for a placement, `in` pixels from the edges
// the placement names (the others centred).
QRect placed(const QString& where, QSize s, int in) {
    int x = (kW - s.width()) / 2, y = (kH - s.height()) / 2;
    if (where.contains(QLatin1String("left"))) x = in;
    if (where.contains(QLatin1String("right"))) x = kW - s.width() - in;
    if (where.contains(QLatin1String("top"))) y = in;
    if (where.contains(QLatin1String("bottom"))) y = kH - s.height() - in;
    return QRect(QPoint(x, y), s);
}

const char* const kPlaces[] = {"left",     "right",     "top",         "bottom",
                               "top left", "top right", "bottom left", "bottom right"};

// Channels that all differ; red varies so that a range takes some of them.
QImage ground() {
    QImage img(kW, kH, QImage::Format_RGB32);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            img.setPixel(x, y, qRgb((x * 7 + y * 3) % 150, 120 + (x + y) % 40, 200 - x % 30));
    return img;
}

} // namespace

class TestEdges : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // The picture in the three forms; their paths.
    QStringList written(const QImage& img, const QString& name) {
        const QString png =
            writeFile(dir.filePath(name + QStringLiteral(".png")), encoded(img, "PNG"));
        const QString bmp =
            writeFile(dir.filePath(name + QStringLiteral(".bmp")), encoded(img, "BMP"));
        const QString tif = dir.filePath(name + QStringLiteral(".tif"));
        QFile::remove(tif);
        const int made = QProcess::execute(
            QStringLiteral("convert"),
            {png, QStringLiteral("-define"), QStringLiteral("tiff:tile-geometry=16x16"), tif});
        if (made != 0) return {};
        return {bmp, png, tif};
    }

    static void placesAsRows() {
        QTest::addColumn<QString>("where");
        for (const char* p : kPlaces) QTest::newRow(p) << QString::fromLatin1(p);
    }

  private slots:
    // A reference that touches an edge is an error, wherever the edge; one pixel in,
    // it is found whole, and its box and pixels are the test's.
    void referenceAtEveryEdge_data() { placesAsRows(); }
    void referenceAtEveryEdge() {
        QFETCH(QString, where);
        for (int in : {0, 1}) {
            QImage img = ground();
            const QRect ref = placed(where, QSize(9, 7), in);
            for (int y = ref.top(); y <= ref.bottom(); ++y)
                for (int x = ref.left(); x <= ref.right(); ++x)
                    img.setPixel(x, y, qRgb(230, 40, 70));
            const QStringList files = written(img, QStringLiteral("ref"));
            QCOMPARE(files.size(), 3);
            for (const QString& file : files) {
                const QJsonObject row =
                    measured({QStringLiteral("--reference"), QStringLiteral("R > 200 and G < 100"),
                              QStringLiteral("--reference-area"), QStringLiteral("63cm2"), file});
                const QString label = QStringLiteral("%1, %2 in, %3").arg(where).arg(in).arg(file);
                QVERIFY2(row[QStringLiteral("ref_pixels")].toDouble() == 63, qPrintable(label));
                const QString box = QStringLiteral("%1 %2 %3 %4") // x y width height
                                        .arg(ref.left())
                                        .arg(ref.top())
                                        .arg(ref.width())
                                        .arg(ref.height());
                QVERIFY2(row[QStringLiteral("ref_box")].toString() == box,
                         qPrintable(label + QStringLiteral(": box ") +
                                    row[QStringLiteral("ref_box")].toString()));
                if (in == 0) {
                    QVERIFY2(row[QStringLiteral("error")].toString() ==
                                 QStringLiteral("the reference touches the picture's edge"),
                             qPrintable(label));
                } else {
                    QVERIFY2(row[QStringLiteral("error")].isNull(), qPrintable(label));
                    // 63 cm² over 63 pixels: the picture's area is its pixels in cm².
                    QVERIFY2(qAbs(row[QStringLiteral("total_area")].toDouble() - kW * kH) < 1e-6,
                             qPrintable(label));
                }
            }
        }
    }

    // No-data pixels along an edge, or in a corner, are left out of the total
    // and only they are; the count is the test's of the rest.
    void noDataAtEveryEdge_data() { placesAsRows(); }
    void noDataAtEveryEdge() {
        QFETCH(QString, where);
        QImage img = ground();
        const bool corner = where.contains(QLatin1Char(' '));
        // A line along the edge, or a pixel in the corner.
        const bool across = where == QLatin1String("top") || where == QLatin1String("bottom");
        const QSize size = corner ? QSize(1, 1) : across ? QSize(kW, 1) : QSize(1, kH);
        const QRect gone = placed(where, size, 0);
        const QRgb nodata = qRgb(12, 200, 77);
        for (int y = gone.top(); y <= gone.bottom(); ++y)
            for (int x = gone.left(); x <= gone.right(); ++x) img.setPixel(x, y, nodata);
        int nodataOwn = 0, countOwn = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const QRgb p = img.pixel(x, y);
                if (p == nodata)
                    ++nodataOwn;
                else
                    countOwn += qRed(p) <= 60;
            }
        QCOMPARE(nodataOwn, gone.width() * gone.height());
        const QStringList files = written(img, QStringLiteral("nodata"));
        QCOMPARE(files.size(), 3);
        for (const QString& file : files) {
            const QJsonObject row =
                measured({QStringLiteral("--nodata"), QStringLiteral("12,200,77"),
                          QStringLiteral("--channel"), QStringLiteral("red"),
                          QStringLiteral("--range"), QStringLiteral("0-60"), file});
            const QString label = where + QStringLiteral(", ") + file;
            QVERIFY2(row[QStringLiteral("nodata")].toDouble() == nodataOwn, qPrintable(label));
            QVERIFY2(row[QStringLiteral("total")].toDouble() == kW * kH - nodataOwn,
                     qPrintable(label));
            QVERIFY2(row[QStringLiteral("count")].toDouble() == countOwn, qPrintable(label));
        }
    }

    // A rectangle past an edge or a corner counts only the picture's pixels
    // inside it; one wholly past it counts none.
    void rectangleClippedAtEveryEdge_data() {
        QTest::addColumn<QRect>("rect"); // corners as given: right and bottom outside
        QTest::newRow("past the left") << QRect(QPoint(-9, 10), QPoint(20, 30));
        QTest::newRow("past the right") << QRect(QPoint(50, 10), QPoint(95, 30));
        QTest::newRow("past the top") << QRect(QPoint(10, -12), QPoint(40, 20));
        QTest::newRow("past the bottom") << QRect(QPoint(10, 30), QPoint(40, 80));
        QTest::newRow("past the top left") << QRect(QPoint(-5, -5), QPoint(8, 9));
        QTest::newRow("past the top right") << QRect(QPoint(60, -5), QPoint(90, 9));
        QTest::newRow("past the bottom left") << QRect(QPoint(-5, 41), QPoint(8, 60));
        QTest::newRow("past the bottom right") << QRect(QPoint(61, 41), QPoint(80, 60));
        QTest::newRow("the far edges exactly") << QRect(QPoint(33, 17), QPoint(70, 50));
        QTest::newRow("the last column") << QRect(QPoint(69, 0), QPoint(70, 50));
        QTest::newRow("the last row") << QRect(QPoint(0, 49), QPoint(70, 50));
        QTest::newRow("over all of it") << QRect(QPoint(-3, -3), QPoint(75, 55));
        QTest::newRow("wholly past the right") << QRect(QPoint(70, 5), QPoint(90, 20));
        QTest::newRow("wholly past the bottom") << QRect(QPoint(5, 50), QPoint(20, 60));
    }
    void rectangleClippedAtEveryEdge() {
        QFETCH(QRect, rect);
        const QImage img = ground();
        // The test's own clipping: corners as given, the far ones outside.
        const int x0 = std::max(rect.left(), 0), y0 = std::max(rect.top(), 0);
        const int x1 = std::min(rect.right(), kW), y1 = std::min(rect.bottom(), kH);
        int total = 0, count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) ++total, count += qRed(img.pixel(x, y)) <= 60;
        const QStringList files = written(img, QStringLiteral("rect"));
        QCOMPARE(files.size(), 3);
        const QString r = QStringLiteral("%1,%2,%3,%4")
                              .arg(rect.left())
                              .arg(rect.top())
                              .arg(rect.right())
                              .arg(rect.bottom());
        for (const QString& file : files) {
            const QJsonObject row = measured(
                {QStringLiteral("--rect"), r, QStringLiteral("--channel"), QStringLiteral("red"),
                 QStringLiteral("--range"), QStringLiteral("0-60"), file});
            QVERIFY2(row[QStringLiteral("error")].isNull(), qPrintable(file));
            QVERIFY2(row[QStringLiteral("total")].toDouble() == total, qPrintable(file));
            QVERIFY2(row[QStringLiteral("count")].toDouble() == count, qPrintable(file));
        }
    }
};

QTEST_MAIN(TestEdges)
#include "test_edges.moc"
