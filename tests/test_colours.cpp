// Colours read and written in the right channel order. Every fixture's red, green
// and blue differ, so that a swap of two of them shows: each decoder, whole and
// band by band, 8 and 16 bits, opaque, with alpha and with a palette's
// transparency, against PIL's decode (or, for 16 bits, the samples the test
// wrote itself); and each option of pixanta-measure that takes a colour.

#include "PilDecode.h"
#include "Support.h"

#include <QTemporaryDir>

namespace {

// The fixture's colours and alpha, as the generator below writes them.
QRgb colourAt(int x, int y) {
    // The sum for blue can go below zero, and C++ keeps the sign in a remainder where Python does
    // not, hence the added 256 and the second remainder. At (0, 69) it is 200 - 207 = -7, which
    // becomes 249, the same as the script's value. The formulas must stay equal to the script's
    // rgb().
    return qRgb((37 + 3 * x + y) % 256, (90 + x + 2 * y) % 256,
                ((200 + 5 * x - 3 * y) % 256 + 256) % 256);
}
int alphaAt(int x, int y) {
    // The order of the tests matters: the transparent diagonals come first, so (11, 0), whose
    // product is also a multiple of 7, gets 0 and not 255. (7, 1) gets 255, and (1, 1) falls
    // through to 7 + 3 = 10. The script's alpha() makes the same choices in the same order.
    return (x + y) % 11 == 0 ? 0 : (x * y) % 7 == 0 ? 255 : (x * 7 + y * 3) % 256;
}

// Written by PIL and ImageMagick; 16-bit samples by the script itself, each
// 257 v + d with |d| <= 100, so that v is their nearest 8 bits.
const char* kGenerator = R"(
import struct, sys, zlib, os, subprocess
from PIL import Image
out = sys.argv[1]; W, H = 90, 70
def rgb(x, y): return ((37 + 3*x + y) % 256, (90 + x + 2*y) % 256, (200 + 5*x - 3*y) % 256)
def alpha(x, y): return 0 if (x + y) % 11 == 0 else 255 if (x * y) % 7 == 0 else (x * 7 + y * 3) % 256
im = Image.new('RGB', (W, H)); im.putdata([rgb(x, y) for y in range(H) for x in range(W)])
ima = Image.new('RGBA', (W, H)); ima.putdata([rgb(x, y) + (alpha(x, y),) for y in range(H) for x in range(W)])
p = lambda n: os.path.join(out, n)
im.save(p('rgb8.png')); ima.save(p('rgba8.png'))
im.convert('L').save(p('grey8.png')); ima.convert('LA').save(p('greya8.png'))
pal = [((i * 53 + 20) % 256, (i * 29 + 90) % 256, (i * 97 + 160) % 256) for i in range(48)]
pi = Image.new('P', (W, H)); pi.putpalette([c for t in pal for c in t])
pi.putdata([(x // 6 + 3 * (y // 9)) % 48 for y in range(H) for x in range(W)])
pi.save(p('palette.png'))
pi.save(p('palette-trns.png'), transparency=bytes([0 if i % 5 == 0 else 128 if i % 5 == 1 else 255 for i in range(48)]))
pi.save(p('palette.gif')); pi.save(p('palette-trns.gif'), transparency=7)
pi.save(p('palette.tif'))
im.save(p('rgb-trns.png'), transparency=rgb(0, 0)); im.convert('L').save(p('grey-trns.png'), transparency=101)
im.save(p('rgb.jpg'), quality=95, subsampling=0); im.save(p('rgb420.jpg'), quality=90, subsampling=2)
im.save(p('progressive.jpg'), quality=92, progressive=True); im.convert('L').save(p('grey.jpg'), quality=95)
im.save(p('rgb24.bmp')); ima.save(p('rgba32.bmp'))
im.save(p('rgb8.tif')); ima.save(p('rgba8.tif'))
im.save(p('lossless.webp'), lossless=True); ima.save(p('alpha.webp'), lossless=True)
def wide(x, y, c): return 257 * c + ((x * 31 + y * 17) % 201 - 100)
def png16(name, ctype, samples):
    rows = b''
    for y in range(H):
        rows += b'\0' + b''.join(struct.pack('>H', max(0, min(65535, v))) for v in samples(y))
    def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, 16, ctype, 0, 0, 0))
    data += chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b'')
    open(p(name), 'wb').write(data)
png16('rgb16.png', 2, lambda y: [wide(x, y, c) for x in range(W) for c in rgb(x, y)])
png16('rgba16.png', 6, lambda y: [wide(x, y, c) for x in range(W) for c in rgb(x, y) + (alpha(x, y),)])
png16('grey16.png', 0, lambda y: [wide(x, y, rgb(x, y)[0]) for x in range(W)])
def magick(src, dst, *opts): subprocess.run(['convert', p(src), *opts, p(dst)], check=True)
magick('rgb8.png', 'strips.tif', '-define', 'tiff:rows-per-strip=8')
magick('rgba8.png', 'tiles-alpha.tif', '-define', 'tiff:tile-geometry=32x32')
magick('rgb16.png', 'rgb16.tif', '-define', 'tiff:rows-per-strip=8')
magick('rgba16.png', 'rgba16.tif', '-define', 'tiff:tile-geometry=32x32')
magick('grey16.png', 'grey16.tif')
)";

// Where the truth for a fixture comes from. Pil asks PIL to decode the file; the three others are
// for 16-bit files and are worked out from colourAt and alphaAt without opening them, so they hold
// only for pictures the script made from those formulas.
enum class Want { Pil, Wide, WideAlpha, WideGrey };

// The expected picture, straight (not premultiplied) ARGB.
QImage expected(const QString& path, Want want) {
    // The path matters only here. The result may be null when there is no decode, so callers check
    // it before comparing.
    if (want == Want::Pil) return pilDecode(path);
    // The size repeats the script's W and H; if one changes without the other, firstDifference
    // reports a difference of size.
    QImage img(90, 70, QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = colourAt(x, y);
            // The script writes only the red value as the grey sample, so red stands in all three
            // channels. At (0, 0) red is 37 and the sample 257 * 37 - 100 = 9409, which is 36.6 in
            // 8 bits and so 37 to the nearest.
            if (want == Want::WideGrey)
                img.setPixel(x, y, qRgb(qRed(c), qRed(c), qRed(c)));
            else
                img.setPixel(x, y,
                             want == Want::WideAlpha
                                 ? qRgba(qRed(c), qGreen(c), qBlue(c), alphaAt(x, y))
                                 : c);
        }
    return img;
}

// Over white, as the test counts it.
int overWhite(int c, int a) {
    // The 127 makes the integer division round to the nearest. Colour 100 at alpha 128 gives
    // (12800 + 32385 + 127) / 255 = 177. Alpha 255 gives the colour back unchanged, and alpha 0
    // gives 255 whatever the colour, so the hidden colour of a transparent pixel never counts.
    return (c * a + 255 * (255 - a) + 127) / 255;
}

// The first pixel where the two differ by more than `tolerance` in a channel
// (colours compared over white where there is alpha, alpha compared exactly unless
// only what is shown over white counts); empty when none does.
QString firstDifference(const QImage& gotIn, const QImage& wantIn, int tolerance,
                        bool alphaToo = true) {
    // Sizes are settled first because the loops below use one picture's bounds to read both.
    if (gotIn.size() != wantIn.size())
        return QStringLiteral("size %1x%2, not %3x%4")
            .arg(gotIn.width())
            .arg(gotIn.height())
            .arg(wantIn.width())
            .arg(wantIn.height());
    // Both go to one straight format, so that palette, grey and RGB pictures compare by value;
    // those without alpha get 255.
    const QImage got = gotIn.convertToFormat(QImage::Format_ARGB32);
    const QImage want = wantIn.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x) {
            const QRgb g = got.pixel(x, y), w = want.pixel(x, y);
            const int ga = qAlpha(g), wa = qAlpha(w);
            bool bad = alphaToo && ga != wa;
            // A wrong alpha already decides the pixel, so the channels are then skipped.
            for (int ch = 0; ch < 3 && !bad; ++ch) {
                const int gc = ch == 0 ? qRed(g) : ch == 1 ? qGreen(g) : qBlue(g);
                const int wc = ch == 0 ? qRed(w) : ch == 1 ? qGreen(w) : qBlue(w);
                // Where the wanted pixel is not opaque, one more step is allowed, as two blends
                // over white may round differently. With tolerance 0, an opaque pixel must match
                // exactly, while one of alpha 128 may be 1 off once blended.
                bad = std::abs(overWhite(gc, ga) - overWhite(wc, wa)) >
                      tolerance + (wa < 255 ? 1 : 0);
            }
            // Only the first bad pixel in row order is reported, its values as eight hex digits:
            // alpha, red, green, blue.
            if (bad)
                return QStringLiteral("(%1, %2): %3, want %4")
                    .arg(x)
                    .arg(y)
                    .arg(g, 8, 16, QLatin1Char('0'))
                    .arg(w, 8, 16, QLatin1Char('0'));
        }
    // An empty string means the pictures agree, so callers test isEmpty() and print the text
    // otherwise.
    return {};
}

} // namespace

// The tests share one temporary directory. initTestCase fills it once, before any of them, and the
// tests then read the fixtures by name; noDataColour and the check-image test add files of their
// own under other names.
class TestColours : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString at(const QString& name) const { return dir.filePath(name); }

  private slots:
    // Qt Test runs this before the tests and skips them all if it fails, so none of them meets a
    // half-written set of fixtures.
    void initTestCase() {
        QVERIFY(dir.isValid());
        QProcess p;
        // With -c, Python puts the directory in sys.argv[1], where the script looks for it. The
        // script is a raw string, so escapes such as \x89 and \0 reach Python as text and are read
        // there.
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"), QString::fromLatin1(kGenerator), dir.path()});
        QVERIFY(p.waitForFinished(120000));
        // An exception in the script, including one from a convert that fails under check=True,
        // ends it with a non-zero code; its traceback then becomes the failure's message.
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    }

    // Each decoder's reading, whole and band by band, is PIL's (or the written
    // 16-bit samples made 8 to the nearest), and the two paths agree pixel for
    // pixel; a file the bands cannot take is refused by them, never misread.
    void decodersKeepTheChannels_data() {
        QTest::addColumn<QString>("file");
        // The enum travels as an int, a type that Qt Test's columns already know, and is cast back
        // to Want in the test.
        QTest::addColumn<int>("want");
        QTest::addColumn<int>("tolerance"); // JPEG: another build of the same IDCT
        // Whether streaming must take the file. False is an expectation too: the test then
        // requires a refusal.
        QTest::addColumn<bool>("bands");
        struct Row {
            const char* name;
            const char* file;
            Want want;
            int tolerance;
            bool bands;
        };
        // Support for bands depends on the exact kind of file, not on the format alone: a PNG
        // palette's transparency is taken but a single transparent colour is not, and 16 bits with
        // alpha is taken from the TIFF but not from the PNG.
        const Row rows[] = {
            {"JPEG 4:4:4", "rgb.jpg", Want::Pil, 1, true},
            {"JPEG 4:2:0", "rgb420.jpg", Want::Pil, 1, true},
            {"JPEG progressive", "progressive.jpg", Want::Pil, 1, true},
            {"JPEG grey", "grey.jpg", Want::Pil, 1, true},
            {"PNG RGB 8, opaque", "rgb8.png", Want::Pil, 0, true},
            {"PNG RGBA 8, alpha", "rgba8.png", Want::Pil, 0, true},
            {"PNG grey 8", "grey8.png", Want::Pil, 0, true},
            {"PNG grey and alpha 8", "greya8.png", Want::Pil, 0, true},
            {"PNG palette, opaque", "palette.png", Want::Pil, 0, true},
            {"PNG palette transparency", "palette-trns.png", Want::Pil, 0, true},
            {"PNG RGB, a transparent colour", "rgb-trns.png", Want::Pil, 0, false},
            {"PNG grey, a transparent grey", "grey-trns.png", Want::Pil, 0, false},
            {"PNG RGB 16", "rgb16.png", Want::Wide, 0, true},
            {"PNG RGBA 16", "rgba16.png", Want::WideAlpha, 0, false},
            {"PNG grey 16", "grey16.png", Want::WideGrey, 0, true},
            {"GIF palette", "palette.gif", Want::Pil, 0, false},
            {"GIF palette transparency", "palette-trns.gif", Want::Pil, 0, false},
            {"BMP 24 bits", "rgb24.bmp", Want::Pil, 0, false},
            {"BMP 32 bits with alpha", "rgba32.bmp", Want::Pil, 0, false},
            {"TIFF RGB 8", "rgb8.tif", Want::Pil, 0, true},
            {"TIFF RGB 8 in strips of 8", "strips.tif", Want::Pil, 0, true},
            {"TIFF RGBA 8", "rgba8.tif", Want::Pil, 0, true},
            {"TIFF RGBA 8 in tiles", "tiles-alpha.tif", Want::Pil, 0, true},
            {"TIFF palette", "palette.tif", Want::Pil, 0, true},
            {"TIFF RGB 16", "rgb16.tif", Want::Wide, 0, true},
            {"TIFF RGBA 16 in tiles", "rgba16.tif", Want::WideAlpha, 0, true},
            {"TIFF grey 16", "grey16.tif", Want::WideGrey, 0, false},
            {"WebP lossless", "lossless.webp", Want::Pil, 0, false},
            {"WebP lossless with alpha", "alpha.webp", Want::Pil, 0, false},
        };
        // The values must follow the order of the columns above. Qt Test checks their types only,
        // so want and tolerance, both ints, could change places unnoticed.
        for (const Row& r : rows)
            QTest::newRow(r.name) << QString::fromLatin1(r.file) << int(r.want) << r.tolerance
                                  << r.bands;
    }
    void decodersKeepTheChannels() {
        QFETCH(QString, file);
        QFETCH(int, want);
        QFETCH(int, tolerance);
        QFETCH(bool, bands);
        const QString path = at(file);
        const QImage truth = expected(path, Want(want));
        QVERIFY2(!truth.isNull(), "no independent decode");
        QString why;
        const std::optional<QImage> whole = picture::load(path, &why);
        QVERIFY2(whole.has_value(), qPrintable(why));
        const QString wholeDiff = firstDifference(*whole, truth, tolerance);
        QVERIFY2(wholeDiff.isEmpty(), qPrintable(QStringLiteral("whole: ") + wholeDiff));

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The query about orientation must agree with stream() on which files can be read in
        // bands; both are held to the same column.
        QCOMPARE(picture::streamOrientation(f).has_value(), bands);
        QImage assembled;
        int rowsGiven = 0;
        const bool streamed = picture::stream(
            f, picture::Bands{16},
            [&](int w, int h, int) {
                // Starting from transparent black makes a pixel that no band delivers show up: its
                // alpha of 0 differs from that of any pixel that is not fully transparent.
                assembled = QImage(w, h, QImage::Format_ARGB32);
                assembled.fill(0);
            },
            [&](const QImage& band, QPoint where, int) {
                // Each band is placed by its own top-left corner, so the test relies neither on
                // the order of the bands nor on their being as wide as the picture.
                for (int y = 0; y < band.height(); ++y)
                    for (int x = 0; x < band.width(); ++x)
                        assembled.setPixel(where.x() + x, where.y() + y, band.pixel(x, y));
                // Pieces side by side cover the same rows, so only those that start at column 0
                // are counted. The sum must come to the picture's height, which also catches rows
                // delivered twice with the same pixels.
                if (where.x() == 0) rowsGiven += band.height();
            },
            &why);
        QCOMPARE(streamed, bands);
        // A refused file has passed once the refusal is confirmed; there is no assembled picture
        // to compare.
        if (!bands) return;
        QCOMPARE(rowsGiven, truth.height());
        const QString bandDiff = firstDifference(assembled, truth, tolerance);
        QVERIFY2(bandDiff.isEmpty(), qPrintable(QStringLiteral("bands: ") + bandDiff));
        // The tolerance is 0 even for JPEG. Each path may be 1 away from PIL, so without this the
        // two could be 2 apart and still pass.
        const QString pathsDiff = firstDifference(assembled, *whole, 0);
        QVERIFY2(pathsDiff.isEmpty(), qPrintable(QStringLiteral("bands and whole: ") + pathsDiff));
    }

    // --nodata's colour, in both its forms, leaves out exactly the pixels of that
    // colour, not those with its red and blue the other way round; on a picture
    // read whole, band by band and tile by tile.
    void noDataColour_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QRgb>("means");
        // Each colour comes with the value it must be read as: #0A14FA is 10, 20, 250. The third
        // and fourth forms are the first two with red and blue exchanged, and since both colours
        // are in the picture, a swapped reading would leave out the wrong blocks.
        const std::pair<const char*, QRgb> forms[] = {{"#0A14FA", qRgb(10, 20, 250)},
                                                      {"10,20,250", qRgb(10, 20, 250)},
                                                      {"#FA140A", qRgb(250, 20, 10)},
                                                      {"250,20,10", qRgb(250, 20, 10)},
                                                      {"#14FA0A", qRgb(20, 250, 10)}};
        // These files do not exist yet when the rows are made; noDataColour writes all three anew
        // for each row.
        for (const char* file : {"nodata.bmp", "nodata.png", "nodata.tif"})
            for (const auto& [colour, means] : forms)
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(file, colour)))
                    << QString::fromLatin1(file) << QString::fromLatin1(colour) << means;
    }
    void noDataColour() {
        QFETCH(QString, file);
        QFETCH(QString, colour);
        QFETCH(QRgb, means);
        // Blocks of colours that are one another's channels swapped, in unequal numbers.
        const QRgb kinds[] = {qRgb(10, 20, 250), qRgb(250, 20, 10), qRgb(20, 10, 250),
                              qRgb(10, 250, 20), qRgb(20, 250, 10), qRgb(250, 10, 20),
                              qRgb(90, 140, 200)};
        QImage img(64, 48, QImage::Format_RGB32);
        // The index mixes blocks 5 wide and 7 high with a fine pattern of period 3. At (12, 8) it
        // is 2 + 1 + 96 % 3 = 3, the colour (10, 250, 20).
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, kinds[(x / 5 + y / 7 + (x * y) % 3) % 7]);
        const QString png = writeFile(at(QStringLiteral("nodata.png")), encoded(img, "PNG"));
        writeFile(at(QStringLiteral("nodata.bmp")), encoded(img, "BMP"));
        // The old TIFF goes first, so that a failed conversion cannot leave the previous row's
        // file to be measured.
        QFile::remove(at(QStringLiteral("nodata.tif")));
        QCOMPARE(QProcess::execute(QStringLiteral("convert"),
                                   {png, QStringLiteral("-define"),
                                    QStringLiteral("tiff:tile-geometry=16x16"),
                                    at(QStringLiteral("nodata.tif"))}),
                 0);
        // The test's own counts: pixels of the no-data colour, and those among the rest whose blue
        // is in 200-255. A no-data pixel with blue 250 belongs to the first only. The range
        // includes its ends, so (90, 140, 200) counts.
        int own = 0, blue = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = img.pixel(x, y);
                if (p == means)
                    ++own;
                else
                    blue += qBlue(p) >= 200;
            }
        // Without such pixels, an option that did nothing would pass, and so would a missing
        // "nodata" field, which reads as 0.
        QVERIFY(own > 0);
        const QJsonObject row =
            measured({QStringLiteral("--nodata"), colour, QStringLiteral("--channel"),
                      QStringLiteral("blue"), QStringLiteral("--range"), QStringLiteral("200-255"),
                      at(file)});
        QCOMPARE(row[QStringLiteral("nodata")].toDouble(), double(own));
        QCOMPARE(row[QStringLiteral("total")].toDouble(), double(64 * 48 - own));
        QCOMPARE(row[QStringLiteral("count")].toDouble(), double(blue));
    }

    // A check image (PNG) is the picture, its counted pixels yellow and the others
    // in their own colours, red where red was.
    void checkImageKeepsTheChannels_data() {
        QTest::addColumn<QString>("file");
        for (const char* f : {"rgb8.png", "rgb24.bmp", "strips.tif", "tiles-alpha.tif", "rgba8.png",
                              "palette-trns.png", "palette-trns.gif", "lossless.webp"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    void checkImageKeepsTheChannels() {
        QFETCH(QString, file);
        const QImage truth = pilDecode(at(file));
        QVERIFY(!truth.isNull());
        // Each fixture has its own directory, emptied before the run, so the single file expected
        // below can only be this run's.
        QDir marks(at(QStringLiteral("marks-") + file));
        marks.removeRecursively();
        QVERIFY(marks.mkpath(QStringLiteral(".")));
        const Run run =
            measure({QStringLiteral("--marks"), marks.path(), QStringLiteral("--marks-format"),
                     QStringLiteral("png"), QStringLiteral("--channel"), QStringLiteral("red"),
                     QStringLiteral("--range"), QStringLiteral("0-100"), at(file)});
        QCOMPARE(run.status, 0);
        const QStringList written = marks.entryList(QDir::Files);
        QCOMPARE(written.size(), 1);
        const QImage check = pilDecode(marks.filePath(written.front()));
        QCOMPARE(check.size(), truth.size());
        // What the test expects: over white where there is alpha, then the marks.
        QImage want(truth.size(), QImage::Format_ARGB32);
        for (int y = 0; y < truth.height(); ++y)
            for (int x = 0; x < truth.width(); ++x) {
                const QRgb p = truth.pixel(x, y);
                const int a = qAlpha(p);
                // Blending comes before the cut, because the range applies to the colour as seen
                // over white. Red 40 at alpha 128 becomes 147 and stays unmarked, though the
                // stored 40 lies within 0-100.
                const QRgb flat =
                    qRgb(overWhite(qRed(p), a), overWhite(qGreen(p), a), overWhite(qBlue(p), a));
                want.setPixel(x, y, qRed(flat) <= 100 ? qRgb(255, 255, 0) : flat);
            }
        // The 1 allows for rounding in the blend. Alpha is compared as well, and the wanted
        // picture is opaque throughout, so the check image must be too.
        const QString diff = firstDifference(check, want, 1);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // The window shows each picture in its own colours, and its marks over them,
    // as the test decodes and marks it itself.
    void windowShowsTheChannels_data() {
        QTest::addColumn<QString>("file");
        for (const char* f :
             {"rgb8.png", "rgb.jpg", "rgba8.png", "palette-trns.png", "palette-trns.gif",
              "rgb24.bmp", "rgba8.tif", "alpha.webp", "rgb16.png"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    void windowShowsTheChannels() {
        QFETCH(QString, file);
        const QString path = at(file);
        // The 16-bit file is compared with the script's own values, as in the decoder test, and
        // not with PIL's decode.
        const QImage truth =
            file == QLatin1String("rgb16.png") ? expected(path, Want::Wide) : pilDecode(path);
        QVERIFY(!truth.isNull());
        const int tolerance = file.endsWith(QLatin1String(".jpg")) ? 1 : 0;
        auto w = openWindow();
        // The answer to the file dialog has to be in place before the click that opens the
        // picture.
        w->CommonDialog1.scriptedAnswer = [path](const CommonDialog&) { return QStringList{path}; };
        w->cmdHiraku_Click();
        QCOMPARE(w->picMain->Image().size(), truth.size());
        // The truth over white, needed for the cut on red; firstDifference does its own blending,
        // so truth itself is passed to it.
        QImage flat(truth.size(), QImage::Format_RGB32);
        for (int y = 0; y < truth.height(); ++y)
            for (int x = 0; x < truth.width(); ++x) {
                const QRgb p = truth.pixel(x, y);
                const int a = qAlpha(p);
                flat.setPixel(
                    x, y,
                    qRgb(overWhite(qRed(p), a), overWhite(qGreen(p), a), overWhite(qBlue(p), a)));
            }
        // Takes a new grab at each call, once before the scan and once after, and cuts off the
        // box's border so that (0, 0) is the picture's first pixel.
        auto inner = [&] {
            return onScreen(w->picMain)
                .copy(QRect(QPoint(PictureBox::kBorder, PictureBox::kBorder), truth.size()));
        };
        // A grab of the screen has no transparency to compare, so alpha is left out and only the
        // colours over white count.
        QString diff = firstDifference(inner(), truth, tolerance, false);
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("shown: ") + diff));
        // Red 0 to 100, marked: yellow there, the picture's colours elsewhere.
        RealMouse{w->opt1[1]}.press(QPointF(4, 4));
        RealMouse{w->opt1[1]}.release(QPointF(4, 4));
        w->hscl1[0]->assignValue(0);
        w->hscl1[1]->assignValue(100);
        w->chk1->setChecked(true);
        w->cmdScan_Click();
        const QImage look = w->picMain->Image(); // the decoded pixels, as counted
        // This keeps the truth's alpha, which firstDifference blends; the yellow is written opaque
        // and so stays pure yellow.
        QImage marked = truth;
        for (int y = 0; y < flat.height(); ++y)
            for (int x = 0; x < flat.width(); ++x) {
                // Near the cut a JPEG's other decode may fall the other side of it.
                if (tolerance && std::abs(qRed(look.pixel(x, y)) - qRed(flat.pixel(x, y))) > 1)
                    QFAIL("the window's decode is not PIL's");
                // For a JPEG the cut follows the window's own red, just shown to be within 1 of
                // PIL's. If PIL has 100 and the window 101, the window leaves the pixel unmarked,
                // and a cut on PIL's value would wrongly expect yellow.
                const int r = tolerance ? qRed(look.pixel(x, y)) : qRed(flat.pixel(x, y));
                if (r <= 100) marked.setPixel(x, y, qRgb(255, 255, 0));
            }
        diff = firstDifference(inner(), marked, tolerance, false);
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("marked: ") + diff));
    }
};

// The class with Q_OBJECT is defined in a .cpp, so the output of moc is included after it.
QTEST_MAIN(TestColours)
#include "test_colours.moc"
