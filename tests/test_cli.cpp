// pixanta-measure, run as a user runs it: its rows against what the window's
// scan prints for the same file and settings, bad files, exit statuses, shards,
// odd names and a long list through standard input.

#include "JpegFixtures.h"
#include "MemoryStatus.h"
#include "Support.h"
#include "core/Platform.h"
#include "core/Result.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

namespace {

// Runs the program with arguments given as bytes (names need not be UTF-8).
Run measureBytes(const QByteArrayList& args) {
    // Hands the arguments to a small Python program as hex digits, since QProcess takes them as
    // QString, which cannot carry an arbitrary byte. Python turns each back into bytes and execv
    // replaces it with the measuring program, so the exit status and both outputs read below are
    // that program's own. The byte E9 alone, which is not valid UTF-8, travels as the text "e9".
    QStringList hex = {QStringLiteral("-c"),
                       QStringLiteral("import os,sys; os.execv(sys.argv[1], [sys.argv[1]] + "
                                      "[bytes.fromhex(a) for a in sys.argv[2:]])"),
                       QStringLiteral(MEASURE_BINARY)};
    // The hex words follow the binary's path, so in Python sys.argv[1] is the program and
    // sys.argv[2:] are its arguments. An empty argument becomes an empty hex word and comes out as
    // empty bytes again.
    for (const QByteArray& a : args) hex << QString::fromLatin1(a.toHex());
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), hex);
    p.waitForFinished(120000);
    // A run ended by a signal gives -1, a value no normal exit status has, so a comparison with 0,
    // 1, 2 or 3 fails. Both outputs are read as UTF-8, which relies on the program escaping the
    // bytes of a name that are not UTF-8; nameBytes undoes that escaping.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The bytes a printed path names: \xHH is a byte, \\ a backslash, and in TSV
// \t, \n, \r a tab, line feed, carriage return.
QByteArray nameBytes(const QString& printed, bool tsv = false) {
    // Works on UTF-8 bytes, not characters: a letter of several bytes passes through the last
    // branch byte by byte and comes out unchanged, while the escapes are plain ASCII and cannot
    // occur inside such a letter.
    const QByteArray u = printed.toUtf8();
    QByteArray out;
    for (qsizetype i = 0; i < u.size(); ++i) {
        // At the last byte there is no next one, and a NUL stands in for it. It matches none of
        // the escapes, so a backslash at the very end is copied as it is and nothing past the end
        // is read.
        const char next = i + 1 < u.size() ? u[i + 1] : '\0';
        // The doubled backslash has to be tested before the other escapes. A file whose name holds
        // the text \x41 is printed as \\x41; taking the pair first gives a backslash and then the
        // plain text x41. Tested later, the second backslash could be read as the start of a byte
        // escape and the name would come back with an A in it.
        if (u[i] == '\\' && next == '\\') {
            out += '\\';
            ++i;
        } else if (tsv && u[i] == '\\' && (next == 't' || next == 'n' || next == 'r')) {
            // Reached for TSV alone. In the other formats a backslash before t, n or r falls
            // through to the last branch and stays as printed.
            out += next == 't' ? '\t' : next == 'n' ? '\n' : '\r';
            ++i;
        } else if (u[i] == '\\' && i + 3 < u.size() && u[i + 1] == 'x') {
            // Takes the two hex digits after the x as one byte: for \xE9 they give 233. Four
            // characters are used up, three by the step here and one by the loop's own increment.
            // The test for i + 3 above makes sure that both digits are there.
            out += char(u.mid(i + 2, 2).toInt(nullptr, 16));
            i += 3;
        } else {
            out += u[i];
        }
    }
    return out;
}

// Gives an empty array when the file cannot be opened, the same as for an empty file. tilesMerge
// and mergeRefuses use it to make shortened copies of files they have just written.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// How writeTiff lays a picture out: tiles of `tile`, or strips of `strip` rows.
struct TiffLayout {
    // A tile size above 0 selects tiles, and then strip is not looked at; with 0 the picture is
    // written as strips. The TIFF standard wants tile sides that are multiples of 16, which the
    // 256 and 64 used in these tests are.
    int tile = 0, strip = 0;
    bool alpha = false;   // RGBA, alpha unassociated
    bool deflate = false; // else uncompressed
};

// A TIFF written by libtiff itself (ImageMagick's policy refuses large pictures).
bool writeTiff(const QString& path, const QImage& img, const TiffLayout& how) {
    // encodeName turns the path into the bytes the file system uses, which is what libtiff opens.
    // A false from here or from the end of the function means that the file must not be used, so
    // the callers wrap the call in QVERIFY.
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!t) return false;
    const int spp = how.alpha ? 4 : 3;
    // TIFFSetField takes a variable number of arguments and reads each at the width its tag calls
    // for, with no conversion by the compiler. The casts give that width; a plain int or enum in
    // their place would only work by luck of the platform. The tags have to be set before the
    // first tile or line is written, as libtiff fixes the layout then.
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(img.width()));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(img.height()));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(spp));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    // The samples of a pixel lie next to each other, R G B and then alpha, which is the order in
    // which put fills the buffers below.
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(t, TIFFTAG_COMPRESSION,
                 uint16_t(how.deflate ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_NONE));
    if (how.alpha) {
        // The tag takes a count and a pointer to that many values. It tells readers that the
        // fourth sample is an alpha by which the colours have not been multiplied, in keeping with
        // the unpremultiplied ARGB32 pixels written below.
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
    }
    // Writes one pixel as 3 or 4 single bytes. A QRgb is a number with alpha in its top byte, so
    // copying its memory would give the bytes in another order on a little-endian machine.
    auto put = [&](uchar* o, QRgb p) {
        o[0] = uchar(qRed(p)), o[1] = uchar(qGreen(p)), o[2] = uchar(qBlue(p));
        if (how.alpha) o[3] = uchar(qAlpha(p));
    };
    // Both formats hold a pixel in 32 bits, which is what lets the loops below read a scan line as
    // an array of QRgb. Any other format that came in, such as 8-bit grey, would be misread by
    // that cast.
    const QImage src =
        img.convertToFormat(how.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    bool ok = true;
    if (how.tile > 0) {
        const int n = how.tile;
        TIFFSetField(t, TIFFTAG_TILEWIDTH, uint32_t(n));
        TIFFSetField(t, TIFFTAG_TILELENGTH, uint32_t(n));
        // One buffer serves for all tiles. For tiles of 256 without alpha it holds 256 x 256 x 3 =
        // 196608 bytes.
        std::vector<uchar> tile(size_t(n * n * spp));
        for (int ty = 0; ty < src.height(); ty += n)
            for (int tx = 0; tx < src.width(); tx += n) {
                // Tiles at the right and bottom edges are filled only in part, yet are written at
                // full size. Clearing first keeps the pixels of the tile before out of the unused
                // part. With a width of 70000 and tiles of 256 the last of 274 columns begins at
                // 69888 and holds 112 columns of the picture.
                std::fill(tile.begin(), tile.end(), uchar(0));
                for (int y = ty; y < std::min(ty + n, src.height()); ++y) {
                    // The row is indexed by the picture's x, while the tile buffer is indexed by x
                    // - tx and y - ty, so the two meet at the tile's top left corner.
                    const auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
                    for (int x = tx; x < std::min(tx + n, src.width()); ++x)
                        put(&tile[size_t(((y - ty) * n + (x - tx)) * spp)], row[x]);
                }
                // libtiff finds the tile from the picture coordinates of a pixel in it, here its
                // top left one; the two zeros are the depth and the sample plane, unused for a
                // flat picture with interleaved samples. After one failure ok stays false and the
                // && skips further writes.
                ok = ok && TIFFWriteTile(t, tile.data(), uint32_t(tx), uint32_t(ty), 0, 0) >= 0;
            }
    } else {
        // Lines are written from the top down, one at a time, and libtiff gathers them into strips
        // of this many rows. The last strip may be shorter: 3400 rows in strips of 40 come out
        // even, other heights need not.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(how.strip));
        std::vector<uchar> line(size_t(src.width() * spp));
        for (int y = 0; y < src.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
            for (int x = 0; x < src.width(); ++x) put(&line[size_t(x * spp)], row[x]);
            ok = ok && TIFFWriteScanline(t, line.data(), uint32_t(y), 0) >= 0;
        }
    }
    // Closing also writes out what libtiff still holds and the directory that describes the
    // picture, so the file can be read only after this. It is done whether or not a tile or line
    // failed, as the handle would otherwise stay open.
    TIFFClose(t);
    return ok;
}

// One row of sameAsTheWindow: the same file, channel, range and rectangle are put both to the
// command line and to the window. Each value is kept as a user would give it, so that clipping and
// the ordering of corners are left to the two programs being compared.
struct Setup {
    // A name within the shared temporary folder, of one of the pictures initTestCase writes.
    QString file;
    QString channel; // avg, red, green, blue
    // Both ends belong to the range: 255 to 255 asks for the single density 255.
    int lo, hi;
    // QRect built from two points keeps them as given, even when the second lies left of or above
    // the first: from (100, 80) and (-7, 130) right() is -7. The rectangle is therefore used only
    // as a holder of four numbers; its width would not mean what it does elsewhere.
    QRect rect; // corners as dragged (left, top, right, bottom); null: none
};

} // namespace
// Lets Qt Test keep a Setup in a table column and QFETCH take it out again. The macro has to stand
// at global scope, outside the unnamed namespace in which the type is declared.
Q_DECLARE_METATYPE(Setup)

class TestCli : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Writes into the one folder that lasts as long as the test object, so names are shared among
    // the tests. halves.bmp, for one, is written by rectangles and by severalRanges with different
    // pixels; a test should write the file it needs itself and not count on what another left,
    // except for the pictures of initTestCase.
    QString fixture(const QString& name, const QByteArray& bytes) {
        return writeFile(dir.filePath(name), bytes);
    }

  private slots:
    // Qt Test runs this once before the other slots. The names given here are what Setup::file
    // refers to, and base.jpg, of 120 x 90 pixels, also serves the tests of options and exit
    // statuses, so a change of its size changes the expected areas in numbersAtTheEdges.
    void initTestCase() {
        const QImage base = patterned(120, 90, 6);
        fixture(QStringLiteral("base.jpg"), encoded(base, "JPEG"));
        fixture(QStringLiteral("gray.jpg"),
                encoded(base.convertToFormat(QImage::Format_Grayscale8), "JPEG"));
        // Brought down to a palette first, as a GIF picture holds at most 256 colours, and then
        // back to RGB32, so that the picture passed on has no more colours than a palette can
        // hold.
        const QImage pal = base.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither)
                               .convertToFormat(QImage::Format_RGB32);
        fixture(QStringLiteral("palette.gif"), gifOf(pal));
        const QByteArray bmp = encoded(base, "BMP");
        fixture(QStringLiteral("bottom-up.bmp"), bmp);
        QByteArray topDown = bmp;
        // Offset 22 is the height in a BMP's header, a signed little-endian number: 14 bytes of
        // file header and 8 of the next. A negative height says that the rows are stored from the
        // top down. The pixel rows are not moved, so the same bytes now show the picture upside
        // down, and a reader that ignored the sign would count other pixels in a rectangle.
        qToLittleEndian<qint32>(-90, topDown.data() + 22);
        fixture(QStringLiteral("top-down.bmp"), topDown);
        QImage alpha(50, 40, QImage::Format_ARGB32);
        // The transparent pixels carry black. Read without regard to alpha they have density 0,
        // and laid over white 255; the row for this picture asks for 255 to 255, which tells the
        // two readings apart. The single opaque pixel averages (200 + 10 + 10) / 3, about 73, and
        // is outside that range either way.
        alpha.fill(qRgba(0, 0, 0, 0));
        alpha.setPixel(3, 3, qRgba(200, 10, 10, 255));
        fixture(QStringLiteral("transparent.png"), encoded(alpha, "PNG"));
    }

    // A JPEG, TIFF or PNG is counted band by band as it is decoded, never held
    // whole; its rows are the whole-picture path's, which the same pixels take
    // from a lossless WebP.
    void bandsAsTheWholePicture_data() {
        // Each row is used in one of two ways. An orientation above 0 makes a JPEG with that
        // orientation and leaves the last column empty; 0 makes a TIFF or PNG with the convert
        // options in the last column. The options column goes unchanged to both runs that are
        // compared.
        QTest::addColumn<QStringList>("options");
        // 0: a TIFF or PNG made by ImageMagick with these options from the same pixels
        QTest::addColumn<int>("orientation");
        // The last item is the output format as ImageMagick writes it before a file name, such as
        // "PNG:"; the test joins the path to it. It must stay last, and its beginning also decides
        // whether the file is named .png or .tif.
        QTest::addColumn<QStringList>("tiff");
        QTest::newRow("PNG, RGB") << QStringList{"--channel", "red",    "--range",
                                                 "30-220",    "--rect", "3,40,299,170"}
                                  << 0 << QStringList{"-define", "png:color-type=2", "PNG:"};
        // The word -alpha has a second use here: the test body looks for it in the list and then
        // paints transparent pixels into the source picture. A row that only set an RGBA type
        // without it would test an opaque picture.
        QTest::newRow("PNG, RGBA over white")
            << QStringList{"--range", "150-255"} << 0
            << QStringList{"-alpha", "on", "-define", "png:color-type=6", "PNG:"};
        QTest::newRow("PNG, grey and alpha, regions")
            << QStringList{"--range", "100-255", "--grid", "2x2"} << 0
            << QStringList{"-alpha",           "on",  "-colorspace", "Gray", "-define",
                           "png:color-type=4", "PNG:"};
        QTest::newRow("PNG, a palette with transparency")
            << QStringList{"--channel", "green", "--range", "0-128"} << 0
            << QStringList{"-alpha", "on", "-colors", "200", "PNG8:"};
        // The rectangle is placed across the strips. With 16 rows a strip, row 31 is the last of
        // the second strip, and the end at 197 lies inside the thirteenth, so the first and last
        // strips touched are used in part.
        QTest::newRow("TIFF strips of 16 rows, green in a rectangle")
            << QStringList{"--channel", "green", "--range", "90-200", "--rect", "13,31,290,197"}
            << 0 << QStringList{"-define", "tiff:rows-per-strip=16", "TIFF:"};
        QTest::newRow("TIFF strips of 7 rows with alpha, shown over white")
            << QStringList{"--range", "150-255"} << 0
            << QStringList{"-alpha", "on", "-define", "tiff:rows-per-strip=7", "TIFF:"};
        // The picture of 301 x 203 needs 5 x 4 tiles of 64, the last ones partly empty, and the
        // edges of a 3 x 2 grid with a margin do not fall on those of the tiles, so a region
        // collects its count from several tiles.
        QTest::newRow("TIFF tiles of 64, regions")
            << QStringList{"--channel", "blue", "--range", "50-180", "--grid", "3x2:3"} << 0
            << QStringList{"-define", "tiff:tile-geometry=64x64", "TIFF:"};
        // Rows 33 to 94 start one row below a tile edge at 32 and end one row short of the edge at
        // 96. Counting from the wrong end of a tile, or one row too many, would show.
        QTest::newRow("BigTIFF tiles of 32, Canopeo")
            << QStringList{"--rule", "canopeo", "--rect", "0,33,301,95"} << 0
            << QStringList{"-define", "tiff:tile-geometry=32x32", "TIFF64:"};
        // An 8-bit value v is v x 257 in 16 bits and comes back exactly, however it is rounded.
        // The factor 0.77 moves samples between those steps: 101 becomes 25957 and then about
        // 19987, which is 77.8 steps, so rounding to the nearest gives 78 and cutting off gives
        // 77. The histogram of 256 counts then shows a difference of a single level.
        QTest::newRow("PNG, 16 bits of RGB, made 8 to the nearest")
            << QStringList{"--channel", "green", "--range", "40-190", "--histogram=256"} << 0
            << QStringList{"-depth", "16",      "-evaluate",        "multiply",
                           "0.77",   "-define", "png:color-type=2", "PNG:"};
        QTest::newRow("PNG, 16 bits of grey, a grid")
            << QStringList{"--grid", "2x2", "--histogram=256"} << 0
            << QStringList{"-depth",      "16",   "-evaluate", "multiply",         "0.61",
                           "-colorspace", "Gray", "-define",   "png:color-type=0", "PNG:"};
        QTest::newRow("PNG, RGB, a no-data colour")
            << QStringList{"--nodata", "70,70,254", "--range", "0-200"} << 0
            << QStringList{"-define", "png:color-type=2", "PNG:"};
        QTest::newRow("PNG, RGBA, no-data where transparent")
            << QStringList{"--nodata", "alpha", "--range", "150-255"} << 0
            << QStringList{"-alpha", "on", "-define", "png:color-type=6", "PNG:"};
        QTest::newRow("TIFF tiles with alpha, no-data where transparent, a grid")
            << QStringList{"--nodata", "alpha", "--grid", "2x2", "--channel", "red"} << 0
            << QStringList{"-alpha", "on", "-define", "tiff:tile-geometry=64x64", "TIFF:"};
        // #4646FE is the colour 70,70,254 of the PNG row above in its other notation, so both ways
        // of writing a no-data colour are run.
        QTest::newRow("TIFF strips, a no-data colour, Canopeo in a rectangle")
            << QStringList{"--nodata", "#4646FE", "--rule", "canopeo", "--rect", "3,3,280,200"} << 0
            << QStringList{"-define", "tiff:rows-per-strip=5", "TIFF:"};
        QTest::newRow("green, a rectangle across bands")
            << QStringList{"--channel", "green", "--range", "90-200", "--rect", "13,31,290,197"}
            << 1 << QStringList();
        QTest::newRow("Canopeo in a band's rows")
            << QStringList{"--rule", "canopeo", "--rect", "0,33,301,95"} << 1 << QStringList();
        // The first minus sign belongs to the number and the second one separates: -20-10 runs
        // from -20 to 10. The two ranges meet at 10, and each has its own count.
        QTest::newRow("a quantity's two ranges")
            << QStringList{"--channel", "ExG", "--range", "-20-10", "--range", "10-80"} << 1
            << QStringList();
        QTest::newRow("a suggested cut")
            << QStringList{"--channel", "red", "--auto", "otsu"} << 1 << QStringList();
        QTest::newRow("a known area of a rectangle, 256 counts")
            << QStringList{"--known-area", "2m2", "--rect", "5,5,250,170", "--histogram=256"} << 1
            << QStringList();
        // Made here, not in the test body, because its path has to stand in the row's options. The
        // left rectangle and the wedge overlap in columns 140 to 149, and the excluded lane, rows
        // 95 to 109, runs through both, so a row of pixels may belong to two regions or to none.
        const QString plots = fixture(
            QStringLiteral("band-plots.csv"),
            "name,shape\nleft,\"0,0,150,203\"\nwedge,\"POLYGON((140 10, 300 40, 200 190))\"\n"
            "lane,\"0,95,301,110\",exclude\n");
        QTest::newRow("regions across bands, an exclusion")
            << QStringList{"--channel", "blue", "--range", "50-180", "--regions", plots} << 1
            << QStringList();
        QTest::newRow("Canopeo in a grid's cells within a rectangle")
            << QStringList{"--rule", "canopeo", "--grid", "3x2:3", "--rect", "7,9,290,190"} << 1
            << QStringList();
        // The rows with orientation 6 and 8 store a picture of 301 x 203 that is shown as 203 x
        // 301.
        QTest::newRow("turned a quarter: upright size")
            << QStringList{"--range", "0-120"} << 6 << QStringList();
        // The rectangle ends at row 280, which exists only in the upright picture, 301 rows tall;
        // the stored one has 203. Applied to the stored pixels it would be clipped to another
        // size, and the totals would differ.
        QTest::newRow("turned, with a rectangle on the upright picture")
            << QStringList{"--range", "0-120", "--rect", "10,20,150,280"} << 8 << QStringList();
    }
    // Compares two routes through the program. The file under test is read whole once by
    // picture::load, those pixels are stored in a lossless WebP, and both files are measured with
    // the same options; after the path is taken out the JSON rows must be equal in every field.
    void bandsAsTheWholePicture() {
        QFETCH(QStringList, options);
        QFETCH(int, orientation);
        QFETCH(QStringList, tiff);
        QString banded;
        QImage upright;
        if (orientation > 0) {
            const QByteArray jpeg =
                withOrientation(encoded(patterned(301, 203, 8), "JPEG"), orientation);
            banded = fixture(QStringLiteral("banded.jpg"), jpeg);
            // The reference has to start from the decoded file, not from the pattern that was
            // encoded, since JPEG changes pixel values. The loaded picture is upright, as the next
            // line checks: orientations 5 to 8 swap width and height.
            upright = *picture::load(banded);
            QCOMPARE(upright.size(), orientation >= 5 ? QSize(203, 301) : QSize(301, 203));
        } else { // a TIFF or PNG made by ImageMagick
            upright = patterned(301, 203, 8);
            if (tiff.contains(QStringLiteral("-alpha"))) {
                upright = upright.convertToFormat(QImage::Format_ARGB32);
                // Every third row gets an alpha that grows with x, from 0 at the left through 100
                // at x = 50 to 238 at x = 119. The picture thus holds wholly transparent, partly
                // transparent and opaque pixels, which the no-data rows and those shown over white
                // have to tell apart.
                for (int y = 0; y < upright.height(); y += 3)
                    for (int x = 0; x < 120; ++x)
                        upright.setPixel(x, y, qRgba(x, 40, 200, (x * 2) & 255));
            }
            const QString png = fixture(QStringLiteral("tiff-source.png"), encoded(upright, "PNG"));
            banded = dir.filePath(tiff.back().startsWith(QLatin1String("PNG"))
                                      ? QStringLiteral("banded.png")
                                      : QStringLiteral("banded.tif"));
            // The name is used again by each row of the table. Removing the old file first means
            // that a conversion that wrote nothing cannot be hidden by the picture of the row
            // before.
            QFile::remove(banded);
            QStringList args = {png};
            // The source comes first, then the options without the last item, then that item with
            // the path joined on, as in "TIFF:" followed by the path of banded.tif.
            args << tiff.mid(0, tiff.size() - 1) << tiff.back() + banded;
            QCOMPARE(QProcess::execute(QStringLiteral("convert"), args), 0);
            // Read back after the conversion, because some rows change the pixels on the way: to
            // 200 colours, to grey, or by a factor. The source picture would no longer be the
            // right thing to compare with.
            upright = *picture::load(banded); // the whole-picture reading of it
        }
        // The same pixels in a lossless WebP, which is always read whole.
        const QString whole =
            fixture(QStringLiteral("banded-whole.webp"), encoded(upright, "WEBP"));
        // Checks the reference itself before it is relied on. If the WebP did not give back the
        // same pixels, a difference between the rows below would say nothing about reading in
        // bands.
        const QImage back = picture::flattened(*picture::load(whole)),
                     same = picture::flattened(upright);
        QCOMPARE(back.size(), same.size());
        int differ = 0; // pixels, whatever colour space the files name
        // Pixels are compared one by one, since comparing the two images as a whole could also
        // take in more than their pixel values.
        for (int y = 0; y < back.height(); ++y)
            for (int x = 0; x < back.width(); ++x) differ += back.pixel(x, y) != same.pixel(x, y);
        QCOMPARE(differ, 0);
        const QStringList jsonl = {QStringLiteral("--format"), QStringLiteral("jsonl")};
        QList<QJsonObject> a = jsonRows(measure(jsonl + options + QStringList{banded}).out),
                           b = jsonRows(measure(jsonl + options + QStringList{whole}).out);
        // Two empty lists would be equal as well, so a run that printed nothing has to be caught
        // here.
        QVERIFY(!a.isEmpty());
        for (QJsonObject& row : a) {
            // Two equal error rows would pass the comparison too, so an error is ruled out first;
            // that the other list has none then follows from their being equal.
            QVERIFY(row[QStringLiteral("error")].isNull());
            row.remove(QStringLiteral("path"));
        }
        // The path is the one field in which the two runs must differ, as they were given
        // different files.
        for (QJsonObject& row : b) row.remove(QStringLiteral("path"));
        QCOMPARE(a, b);
    }

    // A tiled TIFF whose row of tiles would be too large for a band (70000 pixels
    // wide, tiles of 256) is read tile by tile; a rectangle and a region that cross
    // tiles count what the test counts itself.
    void tileByTile() {
        // A row of tiles in this picture is 70000 x 256 pixels of 3 bytes, about 54 MB. The height
        // of 300 gives two rows of tiles, the lower one with 44 rows of the picture.
        QImage wide(70000, 300, QImage::Format_RGB32);
        for (int y = 0; y < wide.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(wide.scanLine(y));
            // The three channels follow different formulas in x and y, so taking the wrong tile,
            // row or channel changes the count. The picture is stored without loss, so the test
            // can count from this image directly.
            for (int x = 0; x < wide.width(); ++x)
                row[x] = qRgb((x * 13 + y * 7) & 255, (x / 3 + y * 5) & 255, (x ^ y) & 255);
        }
        // Written by libtiff itself: ImageMagick's policy refuses pictures this wide.
        const QString tif = dir.filePath(QStringLiteral("wide.tif"));
        QVERIFY(writeTiff(tif, wide, {256, 0, false, false}));

        // QRect counts its corner pixels in, while --rect leaves its right and bottom edges out.
        // Columns 1000 to 40999 and rows 100 to 279 are therefore 1000,100,41000,280 on the
        // command line, 40000 x 180 pixels.
        const QRect rect(QPoint(1000, 100), QPoint(40999, 279)); // crosses tiles both ways
        // Columns 20100 to 65299 and rows 10 to 289: it begins and ends inside tiles and crosses
        // the tile edge at row 256.
        const QString region =
            fixture(QStringLiteral("wide.csv"), "name,shape\nband,\"20100,10,65300,290\"\n");
        // Counts from the image in memory with the same inclusive ends, 90 and 200, as the range
        // given to the program. It shares no code with the band or tile reader, which makes it an
        // independent check. The channel number 2 is green.
        auto own = [&](const QRect& r) {
            double n = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const int d = testDensity(wide.pixel(x, y), 2);
                    n += d >= 90 && d <= 200;
                }
            return n;
        };
        const QStringList green = {"--format", "jsonl", "--channel", "green", "--range", "90-200"};
        const auto inRect =
            jsonRows(measure(green + QStringList{"--rect", "1000,100,41000,280", tif}).out);
        QCOMPARE(inRect.size(), 1);
        QCOMPARE(inRect[0][QStringLiteral("count")].toDouble(), own(rect));
        // The total is checked as well as the count: a tile left out or read twice could otherwise
        // be missed if none of its pixels were in the range.
        QCOMPARE(inRect[0][QStringLiteral("total")].toDouble(), 40000.0 * 180);
        const auto inRegion = jsonRows(measure(green + QStringList{"--regions", region, tif}).out);
        QCOMPARE(inRegion.size(), 1);
        QCOMPARE(inRegion[0][QStringLiteral("count")].toDouble(),
                 own(QRect(QPoint(20100, 10), QPoint(65299, 289))));
    }

    // The parts of one picture, each every N-th tile on its own, merged: the whole
    // run's output byte for byte, in every format, for channels and their
    // histograms, rules, regions, no-data and areas. The pictures are large
    // enough that each part's tiles are read by several threads.
    void tilesMerge_data() {
        // Each row is run once whole and once for each part, and the merged text is compared byte
        // for byte. The rows differ in output format and in the columns they add, because the
        // merge has to add up counts and work out again what is derived from them, such as ratios
        // and areas.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("parts");
        QTest::newRow("256 counts in a rectangle, a known area, CSV")
            << QStringList{"--histogram=256", "--rect", "100,50,4900,3300", "--known-area", "3ha"}
            << 3;
        // The two ranges, 0 to 100 and 101 to 255, share no density and leave none out, so their
        // counts add up to the total in each part as in the whole.
        QTest::newRow("two ranges of green, 52 bins, TSV")
            << QStringList{"--format", "tsv",     "--channel", "green",      "--range",
                           "0-100",    "--range", "101-255",   "--histogram"}
            << 4;
        QTest::newRow("Canopeo in a grid, no-data where transparent, a scale, JSON lines")
            << QStringList{"--format", "jsonl",    "--rule", "canopeo", "--grid",
                           "3x2:5",    "--nodata", "alpha",  "--scale", "118.11/cm"}
            << 5;
        // The excluded rectangle runs down the full height of the picture, columns 2000 to 2599,
        // and so cuts through tiles of many parts.
        QTest::newRow("a quantity's ranges, a region, a no-data colour")
            << QStringList{"--channel", "ExG",       "--range",          "-20-10",   "--range",
                           "10-80",     "--exclude", "2000,0,2600,3400", "--nodata", "70,70,254"}
            << 2;
        // With 1/1 the output has no columns that mark a part, and the merge is expected to refuse
        // it; the test body treats this row apart.
        QTest::newRow("one part: the whole") << QStringList{"--histogram"} << 1;
    }
    void tilesMerge() {
        QFETCH(QStringList, options);
        QFETCH(int, parts);
        QImage big = patterned(5000, 3400, 11);
        big = big.convertToFormat(QImage::Format_ARGB32);
        // Every seventh row, in every fifth column, gets an alpha of 0 or 128: x = 0 is
        // transparent, 5 and 10 are half-transparent, 15 is transparent again. These values reach
        // only the strip file, as the tiled one is written from a copy without alpha.
        for (int y = 0; y < big.height(); y += 7) // transparent lines, and half-transparent
            for (int x = 0; x < big.width(); ++x)
                if (x % 5 == 0)
                    big.setPixel(x, y, qRgba(x & 255, 90, 30, (x / 5) % 3 == 0 ? 0 : 128));
        const QString tiled = dir.filePath(QStringLiteral("merge-tiled.tif"));
        const QString strips = dir.filePath(QStringLiteral("merge-strips.tif"));
        // The two large files are the same for all rows of the table and are written once. Both
        // are made together, so the presence of the tiled one stands for both.
        if (!QFileInfo::exists(tiled)) {
            QVERIFY(
                writeTiff(tiled, big.convertToFormat(QImage::Format_RGB32), {256, 0, false, true}));
            QVERIFY(writeTiff(strips, big, {0, 40, true, false}));
        }
        // A prefix of the tiled file that cannot be measured to the end. It is named in the whole
        // run and in each part, so each of them ends with status 1 and the merge has an error row
        // to carry over.
        const QString broken = fixture(QStringLiteral("merge-cut.tif"),
                                       readAll(tiled).left(200000)); // cut in its tiles
        const QStringList files = {tiled, strips, broken};
        const Run whole = measure(options + files);
        QCOMPARE(whole.status, 1); // the cut file's row
        QStringList outputs;
        QList<double> partCounts;
        // Part numbers start at 1. Each part is given the same options and the same three files;
        // only --tiles differs.
        for (int k = 1; k <= parts; ++k) {
            const Run part = measure(
                options +
                QStringList{QStringLiteral("--tiles"), QStringLiteral("%1/%2").arg(k).arg(parts)} +
                files);
            QCOMPARE(part.status, 1);
            // The output of a part has to say which part it is, such as tiles 2/3, for that is how
            // the merge can order the parts and notice a missing one.
            QVERIFY(part.out.contains(QStringLiteral("tiles %1/%2").arg(k).arg(parts)) ||
                    parts == 1);
            outputs << fixture(QStringLiteral("part%1").arg(k), part.out.toUtf8());
        }
        // The parts are given last first. The merge must go by what the outputs say of themselves,
        // not by their place on the command line.
        std::reverse(outputs.begin(), outputs.end()); // any order
        const Run merged = measure(QStringList{QStringLiteral("--merge")} + outputs);
        if (parts == 1) { // no part columns: nothing to merge
            // Status 2 is that of a wrong use of the options, and the test ends here: the
            // comparison with the whole run has no meaning for a single part.
            QCOMPARE(merged.status, 2);
            return;
        }
        QCOMPARE(merged.status, 1);
        QCOMPARE(merged.err, QString());
        // The comparison is of text, so the order of rows, the number of decimals and the line
        // ends all have to agree with the whole run, not only the values.
        QCOMPARE(merged.out, whole.out);
        // and no part counted every tile
        const Run one = measure(
            options + QStringList{QStringLiteral("--tiles"), QStringLiteral("1/%1").arg(parts),
                                  QStringLiteral("--format"), QStringLiteral("jsonl"), tiled});
        const Run all = measure(
            options + QStringList{QStringLiteral("--format"), QStringLiteral("jsonl"), tiled});
        const QJsonObject a = jsonRows(one.out).first(), b = jsonRows(all.out).first();
        // Guards against parts that each count everything, which a faulty split could hide. With
        // two parts the first should have about half of the pixels; 0.6 leaves room for tiles of
        // unequal size at the edges and for no-data. This line is not reached for a single part.
        QVERIFY(a[QStringLiteral("total")].toDouble() <
                b[QStringLiteral("total")].toDouble() * 0.6);
    }

    // The shards of a folder merged: the whole run's rows in input order, a
    // region's rows and an unreadable file's among them.
    void shardsMerge() {
        QTemporaryDir folder;
        // Eleven files do not divide evenly by four shards: shard 1 has files 0, 4 and 8, shard 4
        // only 3 and 7. The merge must take rows in turn to restore the order. Each picture has
        // its own size, 40 + i by 30 + 2i, so rows put in the wrong place show; file 4 is
        // unreadable and falls to shard 1.
        for (int i = 0; i < 11; ++i)
            writeFile(folder.filePath(QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0'))),
                      i == 4 ? QByteArray("not a picture")
                             : encoded(patterned(40 + i, 30 + 2 * i, unsigned(i)), "PNG"));
        // One set of options for each output format. The grid adds four rows a picture, which have
        // to stay together in the merge, and the suggested cut adds columns that differ from
        // picture to picture.
        for (const QStringList& options :
             {QStringList{"--histogram", "--known-area", "2m2"},
              QStringList{"--format", "jsonl", "--grid", "2x2", "--channel", "blue"},
              QStringList{"--format", "tsv", "--auto", "otsu"}}) {
            const Run whole = measure(options + QStringList{folder.path()});
            QStringList outputs;
            for (int k = 1; k <= 4; ++k)
                outputs << fixture(
                    QStringLiteral("shard%1").arg(k),
                    measure(options + QStringList{QStringLiteral("--shard"),
                                                  QStringLiteral("%1/4").arg(k), folder.path()})
                        .out.toUtf8());
            // Shards 1 and 3 change places, so the order on the command line is not that of the
            // input.
            std::swap(outputs[0], outputs[2]);
            const Run merged = measure(QStringList{QStringLiteral("--merge")} + outputs);
            // The unreadable file must count in the merge as it did in the whole run, so the exit
            // statuses agree too.
            QCOMPARE(merged.status, whole.status);
            QCOMPARE(merged.out, whole.out);
        }
        // more shards than files: the empty ones are parts too
        const Run one = measure({QStringLiteral("--shard"), QStringLiteral("1/3"),
                                 folder.filePath(QStringLiteral("p00.png"))});
        // Shard 2 of 3 of a single file has nothing to measure. Its output is still needed:
        // without it the merge would have fewer outputs than parts.
        const Run none = measure({QStringLiteral("--shard"), QStringLiteral("2/3"),
                                  folder.filePath(QStringLiteral("p00.png"))});
        // The empty output of shard 2/3 is given twice and stands for 3/3 as well, as neither
        // holds a row. The result must be what the one file gives when it is measured without
        // shards.
        const Run merged =
            measure({QStringLiteral("--merge"), fixture(QStringLiteral("e1"), one.out.toUtf8()),
                     fixture(QStringLiteral("e2"), none.out.toUtf8()),
                     fixture(QStringLiteral("e3"), none.out.toUtf8())});
        QCOMPARE(merged.status, 0);
        QCOMPARE(merged.out, measure({folder.filePath(QStringLiteral("p00.png"))}).out);
    }

    // Outputs that do not make one run are refused, and nothing is written.
    void mergeRefuses_data() {
        // The names stand for files made in the test body: t1 to t3 are proper parts 1/3 to 3/3, w
        // is a whole run, and o2, h2, j2 and s2 are second parts that each differ from t2 in one
        // thing. No file is ever made under the name nothing.
        QTest::addColumn<QStringList>("outputs"); // of the parts made below
        QTest::addColumn<QString>("said");
        QTest::newRow("a part missing") << QStringList{"t1", "t2"} << "2 outputs given for 3 parts";
        QTest::newRow("a part twice") << QStringList{"t1", "t2", "t2"} << "the same part";
        QTest::newRow("other settings") << QStringList{"t1", "o2", "t3"} << "other settings";
        QTest::newRow("another histogram") << QStringList{"t1", "h2", "t3"} << "different columns";
        QTest::newRow("formats differ") << QStringList{"t1", "j2", "t3"} << "different formats";
        QTest::newRow("shards and tiles") << QStringList{"t1", "s2", "t3"} << "different splits";
        QTest::newRow("not a part") << QStringList{"w", "t2", "t3"} << "not the output of a part";
        QTest::newRow("cut off") << QStringList{"t1", "t2", "cut3"} << "cut off";
        QTest::newRow("missing") << QStringList{"t1", "t2", "nothing"} << "cannot read";
        // A word that starts with a dash is passed on as an option and not turned into a path.
        QTest::newRow("another option") << QStringList{"--jobs", "t1", "t2", "t3"} << "takes only";
    }
    void mergeRefuses() {
        QFETCH(QStringList, outputs);
        QFETCH(QString, said);
        const QString tif = dir.filePath(QStringLiteral("refuse.tif"));
        if (!QFileInfo::exists(tif))
            QVERIFY(writeTiff(tif, patterned(700, 500, 3), {64, 0, false, false}));
        // Measures only if the output is not there yet. The table has ten rows that use the same
        // parts, so the first row makes them and the others find them in the shared folder.
        auto part = [&](const QString& name, const QStringList& options) {
            if (!QFileInfo::exists(dir.filePath(name)))
                fixture(name, measure(options + QStringList{tif}).out.toUtf8());
        };
        const QStringList range = {"--range", "10-200", "--histogram"};
        for (int k = 1; k <= 3; ++k)
            part(QStringLiteral("t%1").arg(k),
                 range + QStringList{"--tiles", QStringLiteral("%1/3").arg(k)});
        // The range ends at 201 where the others end at 200. The columns are the same, so only the
        // settings written in the rows can give the difference away.
        part(QStringLiteral("o2"),
             QStringList{"--range", "10-201", "--histogram", "--tiles", "2/3"});
        part(QStringLiteral("h2"),
             QStringList{"--range", "10-200", "--histogram=256", "--tiles", "2/3"});
        part(QStringLiteral("j2"), range + QStringList{"--format", "jsonl", "--tiles", "2/3"});
        // Together with the picture that part adds, the same file is given three times, so that
        // shard 2 of 3 has a file of its own and its output has a row to be recognised by.
        part(QStringLiteral("s2"), range + QStringList{"--shard", "2/3", tif, tif});
        part(QStringLiteral("w"), range);
        // The last 7 bytes are gone, the final line end among them, so the last row is incomplete
        // while everything before it is whole.
        fixture(QStringLiteral("cut3"), readAll(dir.filePath(QStringLiteral("t3"))).chopped(7));
        QStringList args = {QStringLiteral("--merge")};
        for (const QString& o : outputs)
            args << (o.startsWith(QLatin1Char('-')) ? o : dir.filePath(o));
        const Run r = measure(args);
        // Three things belong to a refusal: status 2, nothing at all on standard output, so that a
        // half-made table cannot be taken for a result, and the reason on standard error.
        QCOMPARE(r.status, 2);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains(said), qPrintable(r.err));
    }

    // The README's way across machines, with GNU parallel, run against this host
    // (":" is the local machine for --sshlogin): the parts' merge is the whole.
    void partsWithGnuParallel() {
        const QString parallel = QStandardPaths::findExecutable(QStringLiteral("parallel"));
        QVERIFY2(!parallel.isEmpty(), "GNU parallel is installed by the test command");
        QTemporaryDir work;
        QVERIFY(writeTiff(work.filePath(QStringLiteral("map.tif")), patterned(2000, 1500, 5),
                          {256, 0, false, true}));
        const QString measureBin = QStringLiteral(MEASURE_BINARY);
        QProcess p;
        // The command names map.tif and the part files without a folder, so it has to run in the
        // temporary one. That also gives both outputs the same short path in their first column,
        // without which they could not be equal.
        p.setWorkingDirectory(work.path());
        // GNU parallel puts 1 to 4 in place of {}, also in --return, which fetches each output
        // back. The && holds back the merge unless all parts succeeded. Both %1 are replaced by
        // the single arg below, as Qt fills in each occurrence of a marker.
        p.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("parallel --sshlogin : --workdir . --return part{}.csv --cleanup "
                                "'%1 --tiles {}/4 --histogram map.tif > part{}.csv' ::: 1 2 3 4 "
                                "&& %1 --merge part*.csv")
                     .arg(measureBin)});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        const QString merged = QString::fromUtf8(p.readAllStandardOutput());
        QProcess whole;
        whole.setWorkingDirectory(work.path());
        whole.start(measureBin, {QStringLiteral("--histogram"), QStringLiteral("map.tif")});
        QVERIFY(whole.waitForFinished(60000));
        QCOMPARE(merged, QString::fromUtf8(whole.readAllStandardOutput()));
        // A fixed row besides the comparison, so that two equally wrong outputs do not pass: 2000
        // x 1500 is 3000000 pixels, and the range 0 to 255 counts them all.
        QVERIFY(merged.contains(QStringLiteral("map.tif,2000,1500,avg,0,255,3000000,3000000")));
    }

    // Bash completion offers every option --help names, and for the options that
    // take a word only words the program accepts, every quantity among them.
    void bashCompletion() {
        // Calls the completion function as bash would, without a terminal. After -c the first word
        // becomes $0, the script to source, and the rest become COMP_WORDS, with the program at
        // index 0. The last word is the one being completed: for --channel and an empty word
        // COMP_CWORD is 2.
        auto complete = [](const QStringList& words) {
            QProcess p;
            const QStringList args =
                QStringList{
                    QStringLiteral("-c"),
                    QStringLiteral("source \"$0\"; COMP_WORDS=(\"$@\"); "
                                   "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _pixanta_measure; "
                                   "printf '%s\\n' \"${COMPREPLY[@]}\""),
                    QStringLiteral(SOURCE_DIR "/packaging/pixanta-measure.bash"),
                    QStringLiteral(MEASURE_BINARY)} +
                words;
            p.start(QStringLiteral("bash"), args);
            p.waitForFinished();
            // With no suggestions printf still prints one empty line. Skipping empty parts turns
            // that into an empty list, which the check for each option below relies on.
            QStringList out = QString::fromUtf8(p.readAllStandardOutput())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            out.sort();
            return out;
        };
        const QString help = measure({QStringLiteral("--help")}).out;
        QStringList options; // every option at the start of a help line
        // Matches only at the start of a line, after exactly two blanks, so an option that is
        // mentioned inside a description is not taken. The short form is optional.
        static const QRegularExpression line(QStringLiteral("^  (-[a-z0-9], )?(--[a-z0-9-]+)"),
                                             QRegularExpression::MultilineOption);
        for (auto m = line.globalMatch(help); m.hasNext();) {
            const auto one = m.next();
            // The first group holds the short option with its comma and blank, as in "-j, "; its
            // first two characters are the option itself.
            if (!one.captured(1).isEmpty()) options << one.captured(1).left(2);
            options << one.captured(2);
        }
        options.removeDuplicates();
        options.sort();
        // Makes sure that the help was parsed at all. Had its layout changed, the list would be
        // empty and the loop below would pass without checking anything.
        QVERIFY(options.contains(QStringLiteral("--tiles")) &&
                options.contains(QStringLiteral("-j")));
        QStringList offered = complete({QStringLiteral("-")});
        for (const QString& o : options) QVERIFY2(offered.contains(o), qPrintable(o));
        // The quantities the help names for --channel, each offered for it and for --rule.
        const qsizetype at = help.indexOf(QStringLiteral("or a quantity:"));
        // Starts 15 characters on, past the 14 of "or a quantity:" and the white space after it,
        // and stops at the next opening bracket. simplified joins wrapped lines with single
        // blanks, so that one split gives the names.
        const QStringList quantities =
            help.mid(at + 15, help.indexOf(QLatin1Char('('), at) - at - 15).simplified().split(' ');
        // b* shows that the list was found, and is also the awkward one: an asterisk is a pattern
        // to the shell and has to come through the completion as itself.
        QVERIFY(quantities.contains(QStringLiteral("b*")));
        for (const QString& q : quantities) {
            QVERIFY2(complete({QStringLiteral("--channel"), QString()}).contains(q), qPrintable(q));
            QVERIFY2(complete({QStringLiteral("--rule"), QString()}).contains(q), qPrintable(q));
        }
        // The other direction: each word the completion offers must be accepted by the program.
        // --print-recipe is the run it is tried with, so no picture needs to be named.
        for (const char* name : {"--channel", "--rule", "--auto", "--auto-pooled", "--format",
                                 "--marks-format", "--area-unit", "--nodata"}) {
            const QString option = QString::fromLatin1(name);
            const QStringList words = complete({option, QString()});
            QVERIFY2(!words.isEmpty(), qPrintable(option));
            for (const QString& w : words) {
                QStringList args = {QStringLiteral("--print-recipe"), option, w};
                // A unit for areas is refused when nothing gives a scale, as realUnits checks, so
                // this option needs one beside it to be judged by its own word.
                if (option == QLatin1String("--area-unit"))
                    args << QStringLiteral("--scale") << QStringLiteral("10/cm");
                const Run r = measure(args);
                QVERIFY2(r.status == 0, qPrintable(option + QLatin1Char(' ') + w + r.err));
            }
        }
        // A beginning that fits one option only must give that one and nothing else.
        QCOMPARE(complete({QStringLiteral("--for")}), QStringList{QStringLiteral("--format")});
    }

    // Past the window's limits a baseline JPEG and a PNG are still measured, band by band; a
    // progressive one (whose coefficients libjpeg holds whole) is refused, and a
    // cut one is refused after its first bands.
    void bandsPastTheLimits() {
        // A single grey keeps both encoded files small for their 100.5 million pixels and makes
        // the expected count the plain product of the sides. The range of 190 to 210 leaves room
        // for what JPEG may change in the value 200.
        QImage flat(10050, 10000, QImage::Format_Grayscale8); // 100.5 million pixels
        flat.fill(200);
        const QString big = fixture(QStringLiteral("big.jpg"), encoded(flat, "JPEG"));
        const auto rows = jsonRows(measure({"--format", "jsonl", "--range", "190-210", big}).out);
        QCOMPARE(rows.size(), 1);
        // Counts of this size are compared as double, which holds whole numbers exactly up to 2 to
        // the power 53, far more than 100500000.
        QCOMPARE(rows[0][QStringLiteral("count")].toDouble(), 10050.0 * 10000);
        QCOMPARE(rows[0][QStringLiteral("total")].toDouble(), 10050.0 * 10000);
        const QString bigPng = fixture(QStringLiteral("big.png"), encoded(flat, "PNG"));
        const auto png = jsonRows(measure({"--format", "jsonl", "--range", "190-210", bigPng}).out);
        QCOMPARE(png.size(), 1);
        QCOMPARE(png[0][QStringLiteral("count")].toDouble(), 10050.0 * 10000);
        // Starts from a picture of 64 x 48, so no progressive file of 100 million pixels has to be
        // encoded for a refusal that depends on the stated size.
        const QByteArray small = libjpegFile(patterned(64, 48, 2), false, true);
        const QString progressive =
            fixture(QStringLiteral("big-progressive.jpg"), withFrameSize(small, 10050, 10000));
        const QByteArray photo = encoded(patterned(400, 300, 5), "JPEG");
        // Three fifths of the file's bytes: the header and the first part of the picture are
        // there, so decoding can begin and fails later on.
        const QString cut =
            fixture(QStringLiteral("cut-bands.jpg"), photo.left(photo.size() * 3 / 5));
        // Both files are measured in one run, so the refusal of the first must not keep the second
        // from getting its own row and reason.
        const auto refused = jsonRows(measure({"--format", "jsonl", progressive, cut}).out);
        QCOMPARE(refused.size(), 2);
        QCOMPARE(refused[0][QStringLiteral("error")].toString(),
                 QStringLiteral("picture too large"));
        QCOMPARE(refused[1][QStringLiteral("error")].toString(), QStringLiteral("cut off"));
    }

    // The command line's row is what the window's scan prints, in one test.
    void sameAsTheWindow_data() {
        // The rows choose what is likely to be read differently by the two programs: a palette,
        // grey, both row orders of BMP, transparency, and a rectangle dragged backwards out of the
        // picture.
        QTest::addColumn<Setup>("s");
        QTest::newRow("jpeg, average")
            << Setup{QStringLiteral("base.jpg"), QStringLiteral("avg"), 0, 255, {}};
        QTest::newRow("jpeg, blue 240-255")
            << Setup{QStringLiteral("base.jpg"), QStringLiteral("blue"), 240, 255, {}};
        // Dragged from (100, 80) to (-7, 130) over a picture of 120 x 90: the second corner is
        // left of the first, left of the picture and below it, so the corners have to be sorted
        // and then clipped.
        QTest::newRow("rectangle past the edges")
            << Setup{QStringLiteral("base.jpg"), QStringLiteral("green"), 100, 255,
                     QRect(QPoint(100, 80), QPoint(-7, 130))};
        QTest::newRow("grayscale jpeg")
            << Setup{QStringLiteral("gray.jpg"), QStringLiteral("red"), 50, 120, {}};
        QTest::newRow("palette gif")
            << Setup{QStringLiteral("palette.gif"), QStringLiteral("avg"), 60, 200, {}};
        QTest::newRow("bottom-up bmp")
            << Setup{QStringLiteral("bottom-up.bmp"), QStringLiteral("blue"), 240, 255,
                     QRect(QPoint(10, 5), QPoint(60, 50))};
        // The same settings as for the bottom-up file. As the rows of this one come out in
        // reverse, the rectangle holds other pixels, and both programs have to agree on which.
        QTest::newRow("top-down bmp")
            << Setup{QStringLiteral("top-down.bmp"), QStringLiteral("blue"), 240, 255,
                     QRect(QPoint(10, 5), QPoint(60, 50))};
        QTest::newRow("transparent png")
            << Setup{QStringLiteral("transparent.png"), QStringLiteral("avg"), 255, 255, {}};
    }
    void sameAsTheWindow() {
        QFETCH(Setup, s);
        const QString path = dir.filePath(s.file);
        QStringList args = {
            QStringLiteral("--format"),  QStringLiteral("jsonl"),
            QStringLiteral("--channel"), s.channel,
            QStringLiteral("--range"),   QStringLiteral("%1-%2").arg(s.lo).arg(s.hi)};
        // The four numbers are passed on as they were dragged, unsorted, as in 100,80,-7,130, for
        // the program to sort and clip.
        if (!s.rect.isNull())
            args << QStringLiteral("--rect")
                 << QStringLiteral("%1,%2,%3,%4")
                        .arg(s.rect.left())
                        .arg(s.rect.top())
                        .arg(s.rect.right())
                        .arg(s.rect.bottom());
        const Run r = measure(args << path);
        QCOMPARE(r.status, 0);
        const auto rows = jsonRows(r.out);
        QCOMPARE(rows.size(), 1);

        auto w = openWindow();
        // Answers the file dialog in place of a user and has to be set before the click that opens
        // the dialog.
        w->CommonDialog1.scriptedAnswer = [&](const CommonDialog&) { return QStringList{path}; };
        w->cmdHiraku_Click();
        // The position in this list is the index of the window's channel button, so the order must
        // be that of the buttons: average, red, green, blue.
        const QStringList channels = {QStringLiteral("avg"), QStringLiteral("red"),
                                      QStringLiteral("green"), QStringLiteral("blue")};
        w->opt1[size_t(channels.indexOf(s.channel))]->setChecked(true);
        w->hscl1[1]->assignValue(s.hi);
        w->hscl1[0]->assignValue(s.lo);
        // The corners go straight into the window's members, with no mouse drag played. Without a
        // rectangle in the row they are left as the new window has them.
        if (!s.rect.isNull())
            w->Xf = Integer(s.rect.left()), w->Yf = Integer(s.rect.top()),
            w->Xn = Integer(s.rect.right()), w->Yn = Integer(s.rect.bottom());
        w->cmdScan_Click();
        const QJsonObject row = rows[0];
        // The size is compared first, since a picture read at another size or turned otherwise
        // would make the counts below hard to interpret.
        QCOMPARE(row[QStringLiteral("width")].toInt(), w->picMain->Picture().width());
        QCOMPARE(row[QStringLiteral("height")].toInt(), w->picMain->Picture().height());
        QCOMPARE(row[QStringLiteral("count")].toDouble(), w->kazu);
        QCOMPARE(row[QStringLiteral("total")].toDouble(), w->ten);
        // The printed ratio line, character for character, as a JSON number.
        QVERIFY(row[QStringLiteral("ratio")].isDouble());
        // Takes the digits from the raw output. A parsed number would lose trailing zeros, so
        // 0.500000 could not be compared character for character with the text that the window
        // prints.
        static const QRegularExpression ratio(QStringLiteral("\"ratio\":([0-9.]+),"));
        QCOMPARE(QStringLiteral("＝") + ratio.match(r.out).captured(1),
                 resultItems(w->kazu, w->ten)[4].text);
        QVERIFY(row[QStringLiteral("percent")].isDouble());
        QVERIFY(row[QStringLiteral("error")].isNull());
    }

    // A rectangle is clipped to the picture: only its pixels are counted, and one
    // wholly outside or without width is empty, never the whole picture.
    void rectangles_data() {
        // The picture is 16 x 10, with columns 0 to 7 in range. A rectangle leaves out its right
        // and bottom edges: 2,1,12,5 holds columns 2 to 11 and rows 1 to 4, 40 pixels, of which
        // columns 2 to 7 count, 24.
        QTest::addColumn<QString>("rect");
        QTest::addColumn<int>("count"); // the blue left half is in range
        QTest::addColumn<int>("total");
        QTest::newRow("inside") << "2,1,12,5" << 6 * 4 << 10 * 4;
        QTest::newRow("past every edge") << "-5,-5,30,30" << 8 * 10 << 16 * 10;
        // Sorted and clipped this is columns 10 to 15 and rows 8 and 9, 12 pixels, all in the half
        // that is out of range.
        QTest::newRow("dragged backwards past the far corner") << "30,30,10,8" << 0 << 6 * 2;
        // Starts at column 16, the first one past the picture, so a clip that is off by one column
        // would give 10 pixels and not 0.
        QTest::newRow("wholly outside") << "16,0,40,10" << 0 << 0;
        QTest::newRow("no width") << "5,5,5,5" << 0 << 0;
        // The limits of a 16-bit signed number, the distance between which does not fit in 16
        // bits; the result must be the whole picture, 160 pixels and 80 of them blue.
        QTest::newRow("at the integer limits") << "-32768,-32768,32767,32767" << 80 << 160;
    }
    void rectangles() {
        QFETCH(QString, rect);
        QFETCH(int, count);
        QFETCH(int, total);
        // The background's blue of 200 lies below the range of 240 to 255 and the left half's 250
        // within it, so the count gives the number of left-half pixels. BMP stores both without
        // loss.
        QImage img = solid(16, 10, qRgb(200, 200, 200));
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 8; ++x) img.setPixel(x, y, qRgb(10, 20, 250));
        const QString path = fixture(QStringLiteral("halves.bmp"), encoded(img, "BMP"));
        const Run r =
            measure({QStringLiteral("--format"), QStringLiteral("jsonl"),
                     QStringLiteral("--channel"), QStringLiteral("blue"), QStringLiteral("--range"),
                     QStringLiteral("240-255"), QStringLiteral("--rect"), rect, path});
        QCOMPARE(r.status, 0);
        const auto rows = jsonRows(r.out);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][QStringLiteral("count")].toInt(), count);
        QCOMPARE(rows[0][QStringLiteral("total")].toInt(), total);
        // With no pixels there is nothing to divide by, and the ratio must not be a number. A null
        // and an empty text are both accepted for it.
        if (total == 0)
            QVERIFY(rows[0][QStringLiteral("ratio")].toString().isEmpty() ||
                    rows[0][QStringLiteral("ratio")].isNull());
    }

    // Bad files get a row with the reason; the rest go on; the exit status says so.
    void badFilesInAFolder() {
        QTemporaryDir folder;
        const QImage img = solid(20, 10, qRgb(10, 20, 250));
        // The digits at the start of the names fix the order of the rows, which the checks below
        // go by.
        writeFile(folder.filePath(QStringLiteral("1 good.bmp")), encoded(img, "BMP"));
        const QByteArray jpg = encoded(patterned(64, 48, 1), "JPEG");
        writeFile(folder.filePath(QStringLiteral("2 cut.jpg")), jpg.left(jpg.size() / 2));
        writeFile(folder.filePath(QStringLiteral("3 good.jpg")), jpg);
        writeFile(folder.filePath(QStringLiteral("4 text.txt")), "not a picture");
        // Holds text under a picture's name, unlike file 4, which is text by its name too. The
        // first has to fail as a picture, the second to be left out of the walk.
        writeFile(folder.filePath(QStringLiteral("5 named.jpg")), "not a picture either");
        QDir(folder.path()).mkdir(QStringLiteral("6 sub"));
        writeFile(folder.filePath(QStringLiteral("6 sub/7 inner.bmp")), encoded(img, "BMP"));
        // Without -r the folder 6 sub is not entered, so the inner picture is missing here and
        // appears only in the second run.
        const Run flat =
            measure({QStringLiteral("--format"), QStringLiteral("jsonl"), folder.path()});
        QCOMPARE(flat.status, 1);
        const auto rows = jsonRows(flat.out);
        QStringList names, errors;
        for (const auto& r : rows) {
            names << QFileInfo(r[QStringLiteral("path")].toString()).fileName();
            errors << r[QStringLiteral("error")].toString();
        }
        // By content or name: the text file is skipped and counted, the cut JPEG and
        // the text named as a JPEG are pictures that fail.
        QCOMPARE(names, QStringList({QStringLiteral("1 good.bmp"), QStringLiteral("2 cut.jpg"),
                                     QStringLiteral("3 good.jpg"), QStringLiteral("5 named.jpg")}));
        QVERIFY(errors[0].isEmpty() && !errors[1].isEmpty() && errors[2].isEmpty());
        QCOMPARE(errors[3], QStringLiteral("not a picture"));
        // A picture that failed has no count at all. A 0 would look like a measurement in which
        // nothing was in range.
        QVERIFY(rows[1][QStringLiteral("count")].isNull());
        QVERIFY2(flat.err.contains(QStringLiteral(": 1 file is not a picture, skipped")),
                 qPrintable(flat.err));
        const Run deep = measure({QStringLiteral("-r"), QStringLiteral("--format"),
                                  QStringLiteral("jsonl"), folder.path()});
        // The four rows from before and the one from the subfolder.
        QCOMPARE(jsonRows(deep.out).size(), 5);
        // A file named on the command line gets its row whatever it holds.
        const Run named = measure({folder.filePath(QStringLiteral("4 text.txt")),
                                   folder.filePath(QStringLiteral("1 good.bmp"))});
        QCOMPARE(named.status, 1);
        const QStringList lines = named.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The header and a row for each of the two files; the text file is not skipped this time,
        // and the picture after it is still measured.
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[1].endsWith(QStringLiteral(",not a picture")));
        // 20 x 10 pixels over the full range 0 to 255 give 200 of 200, a ratio of 1 and 100
        // percent.
        QVERIFY(lines[2].contains(QStringLiteral(",20,10,avg,0,255,200,200,1.000000,100.00,")));
    }

    void exitStatuses_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString good = QStringLiteral("base.jpg");
        QTest::newRow("all measured") << QStringList{good} << 0 << QString();
        QTest::newRow("a missing file")
            << QStringList{good, QStringLiteral("missing.jpg")} << 1 << QString();
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--nope"), good} << 2 << QStringLiteral("--nope");
        QTest::newRow("bad range")
            << QStringList{QStringLiteral("--range"), QStringLiteral("9-3"), good} << 2
            << QStringLiteral("--range");
        QTest::newRow("bad channel")
            << QStringList{QStringLiteral("--channel"), QStringLiteral("cyan"), good} << 2
            << QStringLiteral("--channel");
        QTest::newRow("bad shard")
            << QStringList{QStringLiteral("--shard"), QStringLiteral("4/3"), good} << 2
            << QStringLiteral("--shard");
        QTest::newRow("every file bad")
            << QStringList{QStringLiteral("missing.jpg"), QStringLiteral("also-missing.jpg")} << 1
            << QString();
        QTest::newRow("bad, then good")
            << QStringList{QStringLiteral("missing.jpg"), good, good} << 1 << QString();
        QTest::newRow("a folder with good and bad files")
            << QStringList{QStringLiteral("@mixed")} << 1 << QString();
        QTest::newRow("a folder of good files")
            << QStringList{QStringLiteral("@good")} << 0 << QString();
        QTest::newRow("an empty folder") << QStringList{QStringLiteral("@empty")} << 1
                                         << QStringLiteral("empty: no pictures found");
        QTest::newRow("a folder of no pictures, and a good file")
            << QStringList{QStringLiteral("@text"), good} << 1
            << QStringLiteral("text: no pictures found");
        // The fault comes after a file that could be measured, and the run must still end as a
        // wrong use of the options, with status 2.
        QTest::newRow("bad option after good files")
            << QStringList{good, QStringLiteral("--jobs"), QStringLiteral("0")} << 2
            << QStringLiteral("--jobs");
        QTest::newRow("no path") << QStringList{} << 2 << QStringLiteral("no PATH");
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << QString();
    }
    void exitStatuses() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, message);
        QTemporaryDir folders;
        // Made anew for each row of the table. The folder named empty stays without a file, and
        // the one named text gets a file that is no picture: both must say that no pictures were
        // found.
        for (const char* f : {"good", "mixed", "empty", "text"}) QDir(folders.path()).mkdir(f);
        writeFile(folders.filePath(QStringLiteral("text/notes.txt")), "not a picture\n");
        const QByteArray bmp = encoded(solid(3, 3, qRgb(5, 5, 5)), "BMP");
        writeFile(folders.filePath(QStringLiteral("good/a.bmp")), bmp);
        writeFile(folders.filePath(QStringLiteral("mixed/a.bmp")), bmp);
        // A BMP header takes 54 bytes, so at 40 it breaks off inside the header, while the first
        // bytes still mark the file as a BMP.
        writeFile(folders.filePath(QStringLiteral("mixed/b.bmp")), bmp.left(40)); // cut
        for (QString& a : args) {
            if (a.endsWith(QLatin1String(".jpg"))) a = dir.filePath(a);
            if (a.startsWith(QLatin1Char('@'))) a = folders.filePath(a.mid(1));
        }
        const Run r = measure(args);
        QCOMPARE(r.status, status);
        // For a wrong use of the options the whole of standard error is fixed: a first line with
        // the fault and exactly one more that points to the help. Anything printed after that
        // fails the comparison.
        if (status == 2) { // one line naming the fault, and where the usage is
            QVERIFY2(r.err.section(QLatin1Char('\n'), 0, 0).contains(message), qPrintable(r.err));
            QCOMPARE(r.err.section(QLatin1Char('\n'), 1),
                     QStringLiteral("see pixanta-measure --help\n"));
        } else if (!message.isEmpty()) {
            QVERIFY2(r.err.contains(message), qPrintable(r.err));
        }
    }

    // The header and the row for several ranges and a histogram, read back by a
    // CSV reader: names as --help gives them, numbers counted by the test.
    void severalRanges() {
        // Densities 5 (left half) and 25 (right half) in every channel.
        QImage img(10, 4, QImage::Format_RGB32);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 10; ++x)
                img.setPixel(x, y, x < 5 ? qRgb(5, 5, 5) : qRgb(25, 25, 25));
        const QString p = fixture(QStringLiteral("halves.bmp"), encoded(img, "BMP"));
        // The last range begins at 26, just above the density 25 of the right half, so it has to
        // come out as 0, while the second, 20 to 30, takes that half whole. Ranges may overlap, as
        // these two do.
        const Run r =
            measure({QStringLiteral("--range"), QStringLiteral("0-10"), QStringLiteral("--range"),
                     QStringLiteral("20-30"), QStringLiteral("--range"), QStringLiteral("26-255"),
                     QStringLiteral("--histogram"), p});
        QCOMPARE(r.status, 0);
        const auto table = tableRows(r.out, ',');
        QCOMPARE(table.size(), 2);
        QStringList want = {QStringLiteral("path"), QStringLiteral("width"),
                            QStringLiteral("height"), QStringLiteral("channel")};
        // The first range's columns carry no suffix and later ones are numbered from 2, so a table
        // with one range has the same names as the beginning of one with several.
        for (const QString& suffix : {QString(), QStringLiteral("_2"), QStringLiteral("_3")})
            for (const char* c : {"lo", "hi", "count", "total", "ratio", "percent"})
                want << QString::fromLatin1(c) + suffix;
        // 51 bins of five densities run from 0 to 4 up to 250 to 254. That leaves 255 alone in a
        // bin of its own, the 52nd.
        for (int b = 0; b < 51; ++b) want << QStringLiteral("bin_%1_%2").arg(5 * b).arg(5 * b + 4);
        want << QStringLiteral("bin_255") << QStringLiteral("error");
        QCOMPARE(table[0], want);
        const QStringList& row = table[1];
        QCOMPARE(row.size(), want.size());
        // Looks a value up by its column's name in the expected header, which has just been found
        // equal to the printed one.
        auto field = [&](const char* name) { return row[want.indexOf(QString::fromLatin1(name))]; };
        // Each half is 5 columns by 4 rows, 20 pixels.
        QCOMPARE(field("count"), QStringLiteral("20"));
        QCOMPARE(field("count_2"), QStringLiteral("20"));
        QCOMPARE(field("count_3"), QStringLiteral("0"));
        QCOMPARE(field("lo_3"), QStringLiteral("26"));
        QCOMPARE(field("ratio_2"), QStringLiteral("0.500000"));
        QCOMPARE(field("percent_3"), QStringLiteral("0.00"));
        // Density 5 is the lowest of its bin and 25 the lowest of its own, so a bin edge that is
        // off by one would move all 20 pixels to the neighbour.
        QCOMPARE(field("bin_5_9"), QStringLiteral("20"));
        QCOMPARE(field("bin_25_29"), QStringLiteral("20"));
        QCOMPARE(field("bin_0_4"), QStringLiteral("0"));
        QCOMPARE(field("error"), QString());
        // The same names, in the same order, as the keys of a JSON row.
        const Run j =
            measure({QStringLiteral("--format"), QStringLiteral("jsonl"), QStringLiteral("--range"),
                     QStringLiteral("0-10"), QStringLiteral("--range"), QStringLiteral("20-30"),
                     QStringLiteral("--range"), QStringLiteral("26-255"),
                     QStringLiteral("--histogram"), p});
        const QByteArray line = j.out.toUtf8().trimmed();
        QStringList keys;
        // Reads the keys from the text, because QJsonObject gives them back sorted and not in the
        // order written. Each closing quote followed by a colon ends a key, which begins after the
        // quote before it: in {"path": the colon's quote is at 6, the one before at 1, and the 4
        // characters between are the key.
        for (qsizetype at = 0; (at = line.indexOf("\":", at)) > 0; ++at)
            keys << QString::fromUtf8(line.mid(line.lastIndexOf('"', at - 1) + 1,
                                               at - line.lastIndexOf('"', at - 1) - 1));
        QCOMPARE(keys, want);
        QCOMPARE(QJsonDocument::fromJson(line).object()[QStringLiteral("count_2")].toInt(), 20);
    }

    // Rules: the preset, conditions added, a quantity's ranges, counted by the test
    // from the colours it painted; pixels without a value counted apart.
    void rules() {
        // Ten columns a colour: leaf, soil, black (no R/G), R/G exactly 0.95 (not
        // below it), R/G 0.94 with ExG 96 (leaf by the rule), a grey.
        const QList<QRgb> colours = {qRgb(40, 120, 30), qRgb(120, 90, 60), qRgb(0, 0, 0),
                                     qRgb(95, 100, 10), qRgb(94, 100, 10), qRgb(128, 128, 128)};
        // Six colours of ten columns and seven rows each, so every colour stands for 70 pixels and
        // the expected counts are multiples of that.
        QImage img(10 * int(colours.size()), 7, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, colours[x / 10]);
        const QString p = fixture(QStringLiteral("cover.png"), encoded(img, "PNG"));
        // Returns the exit status with the first row. If nothing was printed the row is an empty
        // object, so the checks on its fields fail instead of reading past the end of a list.
        auto rowOf = [&](const QStringList& args) {
            const Run r = measure(QStringList{QStringLiteral("--format"), QStringLiteral("jsonl")} +
                                  args + QStringList{p});
            const auto rows = jsonRows(r.out);
            return std::pair{r.status, rows.isEmpty() ? QJsonObject() : rows[0]};
        };
        {
            const auto [status, row] = rowOf({QStringLiteral("--rule"), QStringLiteral("canopeo")});
            QCOMPARE(status, 0);
            QCOMPARE(row[QStringLiteral("rule")].toString(),
                     QStringLiteral("R/G < 0.95 and B/G < 0.95 and ExG > 20"));
            // The leaf has R/G 0.33 and ExG 2 x 120 - 40 - 30 = 170, the fifth colour R/G 0.94 and
            // ExG 96: 2 x 70 pixels. The fourth has R/G of exactly 0.95, and the rule says below.
            QCOMPARE(row[QStringLiteral("count")].toInt(), 140); // leaf and the 0.94 column
            QCOMPARE(row[QStringLiteral("total")].toInt(), 420);
            // The black pixels have no R/G, as G is 0. They are reported apart but stay in the
            // total of 420, which is why the ratio is 140 / 420 and not 140 / 350.
            QCOMPARE(row[QStringLiteral("novalue")].toInt(), 70);
            QCOMPARE(row[QStringLiteral("ratio")].toDouble(), 0.333333);
        }
        {
            const auto [status, row] = rowOf(
                {QStringLiteral("--rule"), QStringLiteral("canopeo"), QStringLiteral("--where"),
                 QStringLiteral("G >= 110"), QStringLiteral("--rect"), QStringLiteral("5,0,60,4")});
            QCOMPARE(status, 0);
            QCOMPARE(row[QStringLiteral("rule")].toString(),
                     QStringLiteral("R/G < 0.95 and B/G < 0.95 and ExG > 20 and G >= 110"));
            // G >= 110 removes the fifth colour, whose green is 100, and leaves the leaf's 120.
            // The rectangle starts at column 5 and has 4 rows, so 5 columns of leaf remain.
            QCOMPARE(row[QStringLiteral("count")].toInt(), 5 * 4); // the leaf columns 5 to 9
            QCOMPARE(row[QStringLiteral("total")].toInt(), 55 * 4);
            QCOMPARE(row[QStringLiteral("novalue")].toInt(), 10 * 4);
        }
        {
            // GLI = (2G - R - B) / (2G + R + B): leaf 170/310, soil 0, 0.94 column 96/304,
            // the 0.95 column 95/305, grey 0; black has none.
            const auto [status, row] = rowOf({QStringLiteral("--channel"), QStringLiteral("GLI"),
                                              QStringLiteral("--range"), QStringLiteral("0.3-1"),
                                              QStringLiteral("--range"), QStringLiteral("-1-0")});
            QCOMPARE(status, 0);
            QCOMPARE(row[QStringLiteral("channel")].toString(), QStringLiteral("GLI"));
            // In 0.3 to 1 are the leaf at 0.548, the 0.94 colour at 0.316 and the 0.95 colour at
            // 0.311. In -1 to 0 are soil and grey, both exactly 0, so the upper end has to count
            // as inside.
            QCOMPARE(row[QStringLiteral("count")].toInt(), 3 * 70);
            QCOMPARE(row[QStringLiteral("count_2")].toInt(), 2 * 70);
            QCOMPARE(row[QStringLiteral("novalue_2")].toInt(), 70);
            // The range was written -1-0: the first dash is the sign and the second one separates
            // the two ends.
            QCOMPARE(row[QStringLiteral("lo_2")].toInt(), -1);
        }
    }

    // Faults in a rule end with status 2 and a message that names the part.
    void ruleFaults_data() {
        // The second column is the part of the arguments that the first line of the message has to
        // name. For a rule with several conditions it is the faulty condition alone, Q/G<1, and
        // not the valid one before it.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("names");
        QTest::newRow("unknown quantity")
            << QStringList{"--where", "R/G<0.95 and Q/G<1"} << QStringLiteral("Q/G<1");
        QTest::newRow("missing number")
            << QStringList{"--where", "ExG >"} << QStringLiteral("ExG >");
        QTest::newRow("unknown preset")
            << QStringList{"--rule", "leaves"} << QStringLiteral("leaves");
        QTest::newRow("range upside down")
            << QStringList{"--channel", "GLI", "--range", "0.5-0.1"} << QStringLiteral("0.5-0.1");
        // The last rows are valid options that do not go together: a rule already says what is
        // counted, so a channel, a range or a suggested cut beside it is refused.
        QTest::newRow("a channel and a rule")
            << QStringList{"--rule", "canopeo", "--channel", "red"} << QStringLiteral("--channel");
        QTest::newRow("a range and a rule")
            << QStringList{"--where", "ExG>1", "--range", "1-2"} << QStringLiteral("--range");
        QTest::newRow("a cut of a rule")
            << QStringList{"--rule", "canopeo", "--auto", "otsu"} << QStringLiteral("--auto");
        QTest::newRow("unknown method") << QStringList{"--auto", "mean"} << QStringLiteral("mean");
    }
    void ruleFaults() {
        QFETCH(QStringList, args);
        QFETCH(QString, names);
        const Run r = measure(args + QStringList{dir.filePath(QStringLiteral("base.jpg"))});
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.section(QLatin1Char('\n'), 0, 0).contains(names), qPrintable(r.err));
    }

    // Suggested cuts: each picture's own, and one pooled over the inputs.
    void suggestedCuts() {
        // Green 50 on three fifths, 200 on two fifths: any cut above 50 splits them
        // perfectly; Otsu's first is 51, and so is the triangle's.
        QImage img(50, 10, QImage::Format_RGB32);
        // 30 columns of green 50 and 20 of green 200, ten rows each. Red and blue are the same
        // everywhere, so only the green channel holds the two levels.
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 50; ++x)
                img.setPixel(x, y, x < 30 ? qRgb(9, 50, 9) : qRgb(9, 200, 9));
        const QString both = fixture(QStringLiteral("two greens.png"), encoded(img, "PNG"));
        const QString low =
            fixture(QStringLiteral("low.png"), encoded(solid(8, 5, qRgb(9, 50, 9)), "PNG"));
        const QString high =
            fixture(QStringLiteral("high.png"), encoded(solid(4, 5, qRgb(9, 200, 9)), "PNG"));
        for (const char* method : {"otsu", "triangle"}) {
            const Run r =
                measure({QStringLiteral("--format"), QStringLiteral("jsonl"),
                         QStringLiteral("--channel"), QStringLiteral("G"), QStringLiteral("--auto"),
                         QString::fromLatin1(method), both, low});
            QCOMPARE(r.status, 0);
            const auto rows = jsonRows(r.out);
            QCOMPARE(rows.size(), 2);
            QCOMPARE(rows[0][QStringLiteral("cut")].toInt(), 51);
            // eta is the share of the variance that lies between the two classes. Each class here
            // has a single value, so all of it does, and eta is exactly 1.
            QCOMPARE(rows[0][QStringLiteral("eta")].toDouble(), 1.0);
            // From the cut up: the 20 columns of green 200 by 10 rows. Green 50 lies just below
            // the cut of 51.
            QCOMPARE(rows[0][QStringLiteral("count")].toInt(), 200);
            QCOMPARE(rows[0][QStringLiteral("method")].toString(), QString::fromLatin1(method));
            // The second file holds one level and cannot be divided in two. Its cut and its count
            // are null, not 0, and the run still ends with status 0.
            QVERIFY(rows[1][QStringLiteral("cut")].isNull()); // one level: nothing to cut
            QVERIFY(rows[1][QStringLiteral("count")].isNull());
        }
        // Each of these two files alone has one level and no cut, as the loop above shows for the
        // first. Pooled, 40 pixels of green 50 and 20 of green 200 give one cut of 51 for both:
        // none of the first file's pixels reach it, and all 4 x 5 of the second's do.
        const Run pooled =
            measure({QStringLiteral("--format"), QStringLiteral("jsonl"),
                     QStringLiteral("--channel"), QStringLiteral("G"),
                     QStringLiteral("--auto-pooled"), QStringLiteral("otsu"), low, high});
        QCOMPARE(pooled.status, 0);
        const auto rows = jsonRows(pooled.out);
        QCOMPARE(rows.size(), 2);
        for (const auto& row : rows) {
            QCOMPARE(row[QStringLiteral("cut")].toInt(), 51);
            QCOMPARE(row[QStringLiteral("method")].toString(), QStringLiteral("pooled otsu"));
        }
        QCOMPARE(rows[0][QStringLiteral("count")].toInt(), 0);
        QCOMPARE(rows[1][QStringLiteral("count")].toInt(), 20);
    }

    // Areas in real units: a given scale, a known area, and each picture's own
    // reference square; a reference that is missing or cut is an error, a thin
    // one a warning, and one far from the run's median is named at the end.
    // Regions: a row a picture and region in the file's order, then the grid's;
    // exclusions out of every region; no-data (alpha 0, a colour) never counted;
    // read back with Python's csv module and QJsonDocument.
    void regions() {
        // 100 x 60: density (green) 200 on the left half, 50 on the right; a
        // transparent block 10..19 x 10..19, a no-data colour column at x = 90.
        QImage img(100, 60, QImage::Format_ARGB32);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 100; ++x) {
                // Later assignments win: the halves first, then the transparent block, then the
                // column at x = 90. The block lies in the left half and the column in the right,
                // so they do not meet.
                QRgb p = x < 50 ? qRgba(10, 200, 10, 255) : qRgba(10, 50, 10, 255);
                if (x >= 10 && x < 20 && y >= 10 && y < 20) p = qRgba(0, 0, 0, 0);
                if (x == 90) p = qRgba(1, 2, 3, 255);
                img.setPixel(x, y, p);
            }
        const QString pic = fixture(QStringLiteral("regions.png"), encoded(img, "PNG"));
        // Holds a plain name, a name with a comma that has to be quoted, a polygon, an exclusion
        // and a region off the picture. The first two overlap in columns 40 to 49, and a pixel
        // there belongs to both.
        const QString file = fixture(QStringLiteral("regions.csv"),
                                     "name,shape\n"
                                     "left,\"0,0,50,60\"\n"
                                     "\"a, comma\",\"POLYGON((40 0, 100 0, 100 60, 40 60))\"\n"
                                     "label,\"45,0,55,30\",exclude\n"
                                     "away,\"200,200,300,300\"\n");
        const Run r = measure({QStringLiteral("--channel"), QStringLiteral("green"),
                               QStringLiteral("--range"), QStringLiteral("100-255"),
                               QStringLiteral("--regions"), file, QStringLiteral("--exclude"),
                               QStringLiteral("0,50,100,60"), QStringLiteral("--nodata"),
                               QStringLiteral("alpha"), pic});
        // The other two regions are measured all the same, but the one off the picture makes the
        // run end with 1, as an unreadable file does.
        QCOMPARE(r.status, 1); // a region outside the picture is an error row
        const auto rows = tableRows(r.out, ',');
        // The header and three regions. The exclusion named label takes pixels away from the
        // others and has no row of its own.
        QCOMPARE(rows.size(), 4);
        const QStringList& head = rows[0];
        auto at = [&](int row, const char* col) {
            return rows[row][head.indexOf(QLatin1String(col))];
        };
        QCOMPARE(head.mid(3, 3), QStringList({"region", "region_pixels", "nodata"}));
        // left: 50 x 50 (the bottom strip excluded), less the label's 5 x 30; the
        // transparent 100 pixels are no data; all the rest has density 200.
        QCOMPARE(at(1, "region"), QStringLiteral("left"));
        // 2500 less 150 is 2350, the region's pixels after the exclusions. No-data pixels are
        // still among them and are taken off only for the total, 2250.
        QCOMPARE(at(1, "region_pixels"), QString::number(50 * 50 - 5 * 30));
        QCOMPARE(at(1, "nodata"), QStringLiteral("100"));
        QCOMPARE(at(1, "total"), QString::number(50 * 50 - 5 * 30 - 100));
        QCOMPARE(at(1, "count"), at(1, "total"));
        // "a, comma": columns 40..99, rows 0..49, less the label's 45..54 x 0..29;
        // the colour at x = 90 is counted: only alpha is no data in this run.
        QCOMPARE(at(2, "region"), QStringLiteral("a, comma"));
        // 3000 less 300 is 2700: the excluded label lies wholly inside this region, 10 columns by
        // 30 rows, while only half of its width reaches into the first one.
        QCOMPARE(at(2, "region_pixels"), QString::number(60 * 50 - 10 * 30));
        QCOMPARE(at(2, "nodata"), QStringLiteral("0"));
        // Only columns 40 to 49 are bright here: 500 pixels less the 150 under the label, 350.
        QCOMPARE(at(2, "count"), QString::number(10 * 50 - 5 * 30)); // x 40..49 less 45..49 x 0..29
        QCOMPARE(at(3, "region"), QStringLiteral("away"));
        QCOMPARE(at(3, "error"), QStringLiteral("the region holds no pixel of the picture"));
        QVERIFY(at(3, "count").isEmpty());

        // A grid over the --rect, the no-data colour, a rule, as JSON lines.
        const Run g = measure({QStringLiteral("--grid"), QStringLiteral("3x2"),
                               QStringLiteral("--rect"), QStringLiteral("40,0,100,60"),
                               QStringLiteral("--nodata"), QStringLiteral("#010203"),
                               QStringLiteral("--where"), QStringLiteral("G >= 100"),
                               QStringLiteral("--format"), QStringLiteral("jsonl"), pic});
        QCOMPARE(g.status, 0);
        const QList<QByteArray> lines = g.out.toUtf8().trimmed().split('\n');
        QCOMPARE(lines.size(), 6);
        std::uint64_t all = 0, nodata = 0, meets = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QJsonParseError e{};
            const QJsonObject o = QJsonDocument::fromJson(lines[i], &e).object();
            QVERIFY2(e.error == QJsonParseError::NoError, lines[i].constData());
            QCOMPARE(o[QStringLiteral("region")].toString(),
                     QStringLiteral("r%1c%2").arg(i / 3 + 1).arg(i % 3 + 1));
            QCOMPARE(o[QStringLiteral("region_pixels")].toInt(), 20 * 30); // 60 / 3 by 60 / 2
            all += std::uint64_t(o[QStringLiteral("region_pixels")].toInt());
            nodata += std::uint64_t(o[QStringLiteral("nodata")].toInt());
            meets += std::uint64_t(o[QStringLiteral("count")].toInt());
            // No-data pixels leave the total, unlike those without a value, which the rules test
            // finds still in it.
            QCOMPARE(o[QStringLiteral("total")].toInt(),
                     o[QStringLiteral("region_pixels")].toInt() -
                         o[QStringLiteral("nodata")].toInt());
        }
        // Sums over the cells find gaps and overlaps that a single cell would not show: 3600
        // pixels, each in one cell.
        QCOMPARE(all, std::uint64_t(60 * 60));   // the grid covers the rectangle once
        QCOMPARE(nodata, std::uint64_t(60));     // the column x = 90
        QCOMPARE(meets, std::uint64_t(10 * 60)); // G 200 in x 40..49
    }

    // @bad stands for the path of a file the test body writes, in the arguments as well as in the
    // message, since the temporary folder is not known here.
    void regionFaults_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("bad line") << QStringList{"--regions", "@bad"}
                                  << "--regions: @bad: line 2: 'x' is not a number";
        QTest::newRow("missing file") << QStringList{"--regions", "/nonexistent/r.csv"}
                                      << "--regions: cannot read /nonexistent/r.csv";
        QTest::newRow("bad grid")
            << QStringList{"--grid", "3by2"}
            << "--grid: '3by2' is not COLSxROWS or COLSxROWS:MARGIN with at most 10000 cells";
        QTest::newRow("a grid too large")
            << QStringList{"--grid", "9999x9999"}
            << "--grid: '9999x9999' is not COLSxROWS or COLSxROWS:MARGIN with at most 10000 cells";
        // 100 x 100 is exactly the limit of 10000 and would be accepted alone; the one exclusion
        // takes the sum over it. Regions, cells and exclusions share one limit.
        QTest::newRow("a grid and a file, too many")
            << QStringList{"--grid", "100x100", "--exclude", "0,0,1,1"}
            << "more than 10000 regions, cells and exclusions";
        QTest::newRow("bad exclusion")
            << QStringList{"--exclude", "1,2,3"}
            << "--exclude: '1,2,3': a shape is x0,y0,x1,y1 or POLYGON((x y, ...))";
        QTest::newRow("bad nodata") << QStringList{"--nodata", "white"}
                                    << "--nodata: 'white' is not alpha, #RRGGBB or R,G,B";
        QTest::newRow("auto") << QStringList{"--grid", "2x2", "--auto", "otsu"}
                              << "--auto and --auto-pooled cut whole pictures, not regions";
    }
    void regionFaults() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const QString bad = fixture(QStringLiteral("bad.csv"), "name,shape\nleaf,\"1,2,x,4\"\n");
        for (QString& a : args)
            if (a == QLatin1String("@bad")) a = bad;
        // Done after the loop over the arguments and with the same path, so that the message
        // expected is the one with the real file name.
        message.replace(QLatin1String("@bad"), bad);
        const Run r = measure(args + QStringList{dir.filePath(QStringLiteral("base.jpg"))});
        QCOMPARE(r.status, 2);
        // Compared from the beginning, with the program's name before it, so the message cannot be
        // preceded by anything else. What follows it is not compared.
        QVERIFY2(r.err.startsWith(QStringLiteral("pixanta-measure: ") + message),
                 qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }

    void realUnits() {
        // 200 x 100 of soil, a leaf of 60 x 60 pixels, a red square of s x s at (x, y).
        auto field = [&](const QString& name, int side, int x, int y) {
            // Soil is drawn first, then the leaf, then the red square, which would cover the leaf
            // if they met. Soil has a green of 90 and fails G >= 170, which the leaf's 180 meets;
            // only the square meets R > 200 and G < 60. With a side of 0 no square is drawn.
            QImage img(200, 100, QImage::Format_RGB32);
            img.fill(qRgb(120, 90, 60));
            for (int j = 10; j < 70; ++j)
                for (int i = 100; i < 160; ++i) img.setPixel(i, j, qRgb(40, 180, 30));
            for (int j = y; j < y + side; ++j)
                for (int i = x; i < x + side; ++i) img.setPixel(i, j, qRgb(230, 20, 20));
            return fixture(name, encoded(img, "PNG"));
        };
        // Three squares of 20 x 20 in different places, so that the run's median reference is 400
        // pixels. The next three are a larger one, one that starts at column 0 and so touches the
        // edge, and a picture without any.
        const QString a = field(QStringLiteral("ref a.png"), 20, 20, 20);
        const QString b = field(QStringLiteral("ref b.png"), 20, 30, 30);
        const QString c = field(QStringLiteral("ref c.png"), 20, 40, 40);
        const QString moved = field(QStringLiteral("ref moved.png"), 22, 20, 20);
        const QString cut = field(QStringLiteral("ref cut.png"), 20, 0, 40);
        const QString none = field(QStringLiteral("ref none.png"), 0, 0, 0);
        const QStringList leaf = {QStringLiteral("--where"), QStringLiteral("G >= 170")};
        const QStringList ref = {QStringLiteral("--reference"),
                                 QStringLiteral("R > 200 and G < 60"),
                                 QStringLiteral("--reference-area"), QStringLiteral("4cm2")};
        // The order of the files is that of the rows checked below by number: 1 to 3 are alike, 4
        // is the larger reference, 5 the cut one and 6 has none.
        const Run r = measure(leaf + ref + QStringList{a, b, c, moved, cut, none});
        QCOMPARE(r.status, 1);
        const auto rows = tableRows(r.out, ',');
        QCOMPARE(rows.size(), 7);
        const QStringList& head = rows[0];
        auto at = [&](int row, const char* col) {
            return rows[row][head.indexOf(QLatin1String(col))];
        };
        for (int i = 1; i <= 3; ++i) { // 400 pixels are 4 cm²: 10 px/cm, 3600 pixels 36 cm²
            QCOMPARE(at(i, "area").toDouble(), 36.0);
            // 20000 pixels at 100 pixels to the square centimetre.
            QCOMPARE(at(i, "total_area").toDouble(), 200.0);
            QCOMPARE(at(i, "area_unit"), QStringLiteral("cm²"));
            QCOMPARE(at(i, "scale"), QStringLiteral("10 px/cm"));
            QCOMPARE(at(i, "ref_pixels"), QStringLiteral("400"));
        }
        QCOMPARE(at(1, "ref_box"), QStringLiteral("20 20 20 20"));
        QCOMPARE(at(4, "ref_pixels"), QStringLiteral("484")); // 22 x 22: 21 % more
        // The areas follow each picture's own reference: with 484 pixels for 4 cm² the same leaf
        // of 3600 pixels comes to about 29.75 cm², not 36. The run still measures it, and only the
        // note on standard error points to the odd size.
        QVERIFY(std::abs(at(4, "area").toDouble() - 3600.0 * 4 / 484) < 1e-12);
        QCOMPARE(at(5, "error"), QStringLiteral("the reference touches the picture's edge"));
        QCOMPARE(at(6, "error"), QStringLiteral("no reference found"));
        for (int i : {5, 6}) { // the picture's counts stand; only its areas are not known
            QCOMPARE(QStringList({at(i, "width"), at(i, "height"), at(i, "count"), at(i, "total"),
                                  at(i, "ratio"), at(i, "percent")}),
                     QStringList({"200", "100", "3600", "20000", "0.180000", "18.00"}));
            QVERIFY(at(i, "area").isEmpty() && at(i, "total_area").isEmpty() &&
                    at(i, "scale").isEmpty());
        }
        QCOMPARE(at(5, "ref_pixels"), QStringLiteral("400")); // the one found, cut or not
        QVERIFY(at(6, "ref_pixels").isEmpty());
        QVERIFY2(r.err.contains(QStringLiteral("ref moved.png: the reference covers 484 pixels")),
                 qPrintable(r.err));
        // Named once, for the picture with 484 pixels; those at the median must not be mentioned.
        QCOMPARE(r.err.count(QStringLiteral("the reference covers")), 1);
        // With regions, each region's row keeps its counts and says the picture's
        // fault; one outside the picture says both.
        const QString halves = fixture(QStringLiteral("ref regions.csv"),
                                       "name,shape\nleft,\"0,0,100,100\"\nright,\"100,0,200,100\"\n"
                                       "away,\"300,300,400,400\"\n");
        const Run regional =
            measure(leaf + ref + QStringList{QStringLiteral("--regions"), halves, none});
        QCOMPARE(regional.status, 1);
        const auto byRegion = tableRows(regional.out, ',');
        QCOMPARE(byRegion.size(), 4);
        auto cellOf = [&](int row, const char* col) {
            return byRegion[row][byRegion[0].indexOf(QLatin1String(col))];
        };
        // The leaf covers columns 100 to 159, all in the right half, so the left one has 0 of
        // 10000 and the right 3600 of 10000. Without a reference the counts still stand.
        QCOMPARE(QStringList({cellOf(1, "count"), cellOf(1, "total"), cellOf(2, "count"),
                              cellOf(2, "total")}),
                 QStringList({"0", "10000", "3600", "10000"}));
        QCOMPARE(cellOf(1, "error"), QStringLiteral("no reference found"));
        QCOMPARE(cellOf(2, "error"), QStringLiteral("no reference found"));
        QVERIFY(cellOf(2, "area").isEmpty());
        // Two faults in one row, the region's first and then the picture's, joined by a semicolon.
        QCOMPARE(cellOf(3, "error"),
                 QStringLiteral("the region holds no pixel of the picture; no reference found"));
        QVERIFY(cellOf(3, "count").isEmpty());
        // The same rows as JSON lines: each one valid, the texts as strings.
        const Run j = measure(
            leaf + ref + QStringList{QStringLiteral("--format"), QStringLiteral("jsonl"), a, cut});
        const QList<QByteArray> lines = j.out.toUtf8().trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        for (const QByteArray& l : lines) {
            QJsonParseError e{};
            const QJsonObject o = QJsonDocument::fromJson(l, &e).object();
            QVERIFY2(e.error == QJsonParseError::NoError, l.constData());
            QCOMPARE(o[QStringLiteral("area_unit")].toString(), QStringLiteral("cm²"));
        }
        const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
        QCOMPARE(first[QStringLiteral("area")].toDouble(), 36.0);
        QCOMPARE(first[QStringLiteral("scale")].toString(), QStringLiteral("10 px/cm"));
        QCOMPARE(first[QStringLiteral("ref_box")].toString(), QStringLiteral("20 20 20 20"));
        QCOMPARE(first[QStringLiteral("ref_pixels")].toInt(), 400);
        QVERIFY(first[QStringLiteral("warning")].isNull());
        // A given scale, and a known area for the whole picture, in another unit.
        const Run given =
            measure(leaf + QStringList{QStringLiteral("--scale"), QStringLiteral("10/cm"),
                                       QStringLiteral("--area-unit"), QStringLiteral("mm2"), a});
        const auto g = tableRows(given.out, ',');
        // 10 pixels to the centimetre is 1 to the millimetre, so the 3600 pixels of the leaf are
        // 3600 mm².
        QCOMPARE(g[1][g[0].indexOf(QStringLiteral("area"))].toDouble(), 3600.0);
        const Run known =
            measure(leaf + QStringList{QStringLiteral("--known-area"), QStringLiteral("2m2"), a});
        const auto k = tableRows(known.out, ',');
        // 2 m² over 20000 pixels is 1 cm² a pixel, so 100 pixels to the metre; the leaf's 3600
        // pixels are 0.36 m².
        QCOMPARE(k[1][k[0].indexOf(QStringLiteral("area"))].toDouble(), 3600.0 / 20000 * 2);
        QCOMPARE(k[1][k[0].indexOf(QStringLiteral("scale"))], QStringLiteral("100 px/m"));
        // A thin reference is measured, with a warning.
        QImage thin(200, 100, QImage::Format_RGB32);
        thin.fill(qRgb(120, 90, 60));
        // A line of 100 pixels in length and 1 in height. It meets the reference rule and does not
        // touch the edge, but is nothing like a square, so the area is given together with a
        // warning.
        for (int i = 20; i < 120; ++i) thin.setPixel(i, 50, qRgb(230, 20, 20));
        const QString line = fixture(QStringLiteral("ref thin.png"), encoded(thin, "PNG"));
        const auto t = tableRows(measure(leaf + ref + QStringList{line}).out, ',');
        QVERIFY(t[1][t[0].indexOf(QStringLiteral("warning"))].contains(QStringLiteral("compact")));
        QVERIFY(!t[1][t[0].indexOf(QStringLiteral("area"))].isEmpty());
        // Faults in the options.
        for (const QStringList& bad :
             {QStringList{QStringLiteral("--reference"), QStringLiteral("R > 200")},
              QStringList{QStringLiteral("--scale"), QStringLiteral("10/cm"),
                          QStringLiteral("--known-area"), QStringLiteral("1m2")},
              QStringList{QStringLiteral("--scale"), QStringLiteral("10/parsec")},
              QStringList{QStringLiteral("--area-unit"), QStringLiteral("cm2")}})
            QCOMPARE(measure(bad + QStringList{a}).status, 2);
    }

    // Rows come in input order: named files where they stand, each folder's
    // pictures in name order, with -r its subfolders in their place by name.
    void rowOrder() {
        QTemporaryDir top;
        const QByteArray bmp = encoded(solid(2, 2, qRgb(1, 1, 1)), "BMP");
        QDir(top.path()).mkpath(QStringLiteral("f/m sub"));
        // Written in no particular order, so a listing in the order of creation would not pass.
        for (const char* n :
             {"z.bmp", "f/b.bmp", "f/a.bmp", "f/n.bmp", "f/m sub/x.bmp", "f/B upper.bmp", "y.bmp"})
            writeFile(top.filePath(QString::fromLatin1(n)), bmp);
        // z is named before f and y after it, so sorting all rows by name would fail: the order on
        // the command line holds between the arguments, name order only within a folder.
        const QStringList args = {top.filePath(QStringLiteral("z.bmp")),
                                  top.filePath(QStringLiteral("f")),
                                  top.filePath(QStringLiteral("y.bmp"))};
        // Eight jobs may finish small files in any order; the rows must wait for their turn.
        for (bool recursive : {false, true}) {
            const Run r =
                measure((recursive ? QStringList{QStringLiteral("-r")} : QStringList{}) +
                        QStringList{QStringLiteral("--jobs"), QStringLiteral("8")} + args);
            QCOMPARE(r.status, 0);
            QStringList got;
            const auto table = tableRows(r.out, ',');
            for (qsizetype i = 1; i < table.size(); ++i)
                got << QDir(top.path()).relativeFilePath(table[i][0]);
            // The upper-case B comes before the lower-case a, so names are compared by character
            // code and not by the rules of a language.
            QStringList want = {QStringLiteral("z.bmp"), QStringLiteral("f/B upper.bmp"),
                                QStringLiteral("f/a.bmp"), QStringLiteral("f/b.bmp")};
            // The subfolder stands where its own name falls, after b.bmp and before n.bmp, and not
            // before or after all the files.
            if (recursive) want << QStringLiteral("f/m sub/x.bmp");
            want << QStringLiteral("f/n.bmp") << QStringLiteral("y.bmp");
            QCOMPARE(got, want);
        }
    }

    // Shards of one input are disjoint and cover it all, in input order.
    void shardsPartition() {
        QTemporaryDir folder;
        // Ten files do not divide by three, so shard 1 has four and the others three.
        for (int i = 0; i < 10; ++i)
            writeFile(folder.filePath(QStringLiteral("p%1.bmp").arg(i)),
                      encoded(solid(4 + i, 3, qRgb(i, 0, 0)), "BMP"));
        QStringList seen;
        for (int k = 1; k <= 3; ++k) {
            const Run r =
                measure({QStringLiteral("--format"), QStringLiteral("jsonl"),
                         QStringLiteral("--shard"), QStringLiteral("%1/3").arg(k), folder.path()});
            QCOMPARE(r.status, 0);
            QStringList mine;
            for (const auto& row : jsonRows(r.out))
                mine << QFileInfo(row[QStringLiteral("path")].toString()).fileName();
            // Shard k takes files k - 1, k + 2 and so on: shard 1 has p0, p3, p6 and p9. Files are
            // dealt out one at a time, not in blocks.
            QStringList want;
            for (int i = k - 1; i < 10; i += 3) want << QStringLiteral("p%1.bmp").arg(i);
            QCOMPARE(mine, want);
            seen << mine;
        }
        seen.sort();
        // Ten names and none removed as a duplicate: together the shards hold each file exactly
        // once.
        QCOMPARE(seen.size(), 10);
        QCOMPARE(seen.removeDuplicates(), 0);
    }

    // NUL-separated names through standard input, blanks and line breaks in them.
    void nulSeparatedNames() {
        const QString a =
            fixture(QStringLiteral("with blanks.bmp"), encoded(solid(3, 2, qRgb(1, 1, 1)), "BMP"));
        const QString b =
            fixture(QStringLiteral("line\nbreak.bmp"), encoded(solid(5, 4, qRgb(2, 2, 2)), "BMP"));
        // The name ends in a carriage return and has no extension that tells a picture, so the
        // file is known by its content. A reader that strips a CR, as it might for lines ending in
        // CR LF, would look for a file that does not exist.
        const QString c =
            fixture(QStringLiteral("ends in cr\r"), encoded(solid(2, 2, qRgb(3, 3, 3)), "BMP"));
        // Each name is followed by a NUL, the last one too, which must not be taken as the start
        // of a fourth, empty name. The rows checked below are three.
        const QByteArray list =
            a.toLocal8Bit() + '\0' + b.toLocal8Bit() + '\0' + c.toLocal8Bit() + '\0';
        const Run r =
            measure({QStringLiteral("--files-from"), QStringLiteral("-"), QStringLiteral("-0"),
                     QStringLiteral("--format"), QStringLiteral("jsonl")},
                    list);
        QCOMPARE(r.status, 0);
        const auto rows = jsonRows(r.out);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0][QStringLiteral("path")].toString(), a);
        QCOMPARE(rows[1][QStringLiteral("path")].toString(), b);
        // The three pictures have 6, 20 and 4 pixels, so the totals also tell which file was
        // opened.
        QCOMPARE(rows[1][QStringLiteral("total")].toInt(), 20);
        QCOMPARE(rows[2][QStringLiteral("path")].toString(), c); // its CR is part of the name
        QCOMPARE(rows[2][QStringLiteral("total")].toInt(), 4);
        // As CSV the names with a line break or CR are quoted, and read back whole.
        const Run csv = measure(
            {QStringLiteral("--files-from"), QStringLiteral("-"), QStringLiteral("-0")}, list);
        const auto table = tableRows(csv.out, ',');
        QCOMPARE(table.size(), 4);
        QCOMPARE(QStringList({table[1][0], table[2][0], table[3][0]}), QStringList({a, b, c}));
    }

    // 10,000 paths through standard input stream: memory stays that of a few pictures.
    void longListStreams() {
        const QString p =
            fixture(QStringLiteral("square.bmp"), encoded(patterned(400, 400, 2), "BMP"));
        QByteArray list;
        // The same path each time, so the list is long while only one picture has to be written.
        // Repeated names are not merged: each is measured and gets a row.
        for (int i = 0; i < 10000; ++i) list += p.toLocal8Bit() + '\n';
        // Run from a fresh Python, whose only child it is: its peak is the program's
        // alone, not that of any other this test started.
        QProcess run;
        // The Python program passes its standard input and output on to the program, waits for it
        // and prints two numbers to standard error: the peak memory, in kilobytes on Linux, and
        // the exit status. --quiet is there so that nothing else comes before them.
        run.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-c"),
                   QStringLiteral("import resource, subprocess, sys\n"
                                  "r = subprocess.run(sys.argv[1:]).returncode\n"
                                  "peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss\n"
                                  "print(peak, r, file=sys.stderr)"),
                   QStringLiteral(MEASURE_BINARY), QStringLiteral("--files-from"),
                   QStringLiteral("-"), QStringLiteral("--jobs"), QStringLiteral("4"),
                   QStringLiteral("--quiet")});
        run.write(list);
        // Ends the list. Without it the program would go on waiting for further names and the run
        // would not finish.
        run.closeWriteChannel();
        QVERIFY(run.waitForFinished(120000));
        const QStringList ended =
            QString::fromUtf8(run.readAllStandardError()).split(QLatin1Char(' '));
        QCOMPARE(ended.value(1).trimmed(), QStringLiteral("0"));
        // The header and a row for each of the 10000 names.
        QCOMPARE(run.readAllStandardOutput().count('\n'), 10001);
        const long peakKb = ended.value(0).toLong();
        // Held whole, the 10,000 pictures would be 6.4 GB. The address sanitizer's
        // shadow and quarantine add a few hundred MB of their own.
        constexpr long limitKb = kAddressSanitizer ? 1024 * 1024 : 150 * 1024;
        // The test for more than 0 catches output that could not be read as a number, which toLong
        // turns into 0 and which would otherwise pass as very little memory.
        QVERIFY2(peakKb > 0 && peakKb < limitKb, qPrintable(QString::number(peakKb)));
    }
    // The first write that fails ends the run with a message and status 3; what
    // the reader got before it are whole rows.
    void writeFailuresEndTheRun_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("full disk") << QStringLiteral("full");
        QTest::newRow("closed") << QStringLiteral("closed");
        QTest::newRow("reader gone, SIGPIPE ignored") << QStringLiteral("pipe");
    }
    void writeFailuresEndTheRun() {
        QFETCH(QString, how);
        const QString p =
            fixture(QStringLiteral("small.bmp"), encoded(patterned(30, 20, 2), "BMP"));
        QProcess proc;
        // Writes to /dev/full fail as on a disk without space.
        if (how == QLatin1String("full")) proc.setStandardOutputFile(QStringLiteral("/dev/full"));
        if (how == QLatin1String("closed"))
            proc.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
        // The list stays open: a run that went on measuring would never end. A
        // signal ignored stays ignored in the programs the shell starts.
        const QStringList run = {QStringLiteral(MEASURE_BINARY), QStringLiteral("--files-from"),
                                 QStringLiteral("-")};
        // head ends after two lines, and the next write into the pipe fails. With SIGPIPE ignored
        // the program is not killed but gets the error and has to act on it. PIPESTATUS[0] passes
        // on its exit status, where that of the pipeline would be head's.
        if (how == QLatin1String("pipe"))
            proc.start(QStringLiteral("bash"),
                       QStringList{QStringLiteral("-c"),
                                   QStringLiteral("trap '' PIPE; \"$@\" | head -n 2; exit "
                                                  "${PIPESTATUS[0]}"),
                                   QStringLiteral("bash")}
                           << run);
        else
            proc.start(run[0], run.mid(1));
        QVERIFY(proc.waitForStarted());
        QByteArray names;
        // Enough names that output goes on well after the reader has left or the first write has
        // failed.
        for (int i = 0; i < 3000; ++i) names += p.toLocal8Bit() + '\n';
        proc.write(names);
        // The input channel is left open, so the program can only end by noticing the failed
        // write. The message is what a run that went on reading names would give.
        QVERIFY2(proc.waitForFinished(20000), "still running after its output failed");
        QCOMPARE(proc.exitStatus(), QProcess::NormalExit);
        QCOMPARE(proc.exitCode(), 3);
        const QString err = QString::fromLocal8Bit(proc.readAllStandardError());
        QVERIFY2(err.startsWith(QStringLiteral("pixanta-measure: cannot write the output: ")),
                 qPrintable(err));
        if (how == QLatin1String("pipe")) {
            const QList<QByteArray> lines = proc.readAllStandardOutput().split('\n');
            // Splitting two whole lines at the line ends gives three pieces, the last one empty; a
            // part of a third line would show there.
            QCOMPARE(lines.size(), 3); // head's two lines, each whole
            QCOMPARE(lines[1], p.toLocal8Bit() + ",30,20,avg,0,255,600,600,1.000000,100.00,");
        }
    }

    // Links that lead back: each real folder is walked once, the loop named once.
    void walkVisitsEachFolderOnce_data() {
        // Each link is written as its place and then its target, divided by an equals sign. A
        // relative target is read from the folder the link is in: a/to-b=../b leads from inside a
        // to its neighbour b.
        QTest::addColumn<QStringList>("links"); // "link=target" under the walked folder
        QTest::addColumn<int>("reported");
        QTest::newRow("a folder links to itself") << QStringList{QStringLiteral("a/self=.")} << 1;
        QTest::newRow("two folders link to each other")
            << QStringList{QStringLiteral("a/to-b=../b"), QStringLiteral("b/to-a=../a")} << 2;
        QTest::newRow("a link up to the top") << QStringList{QStringLiteral("a/top=..")} << 1;
        QTest::newRow("two links to one folder")
            << QStringList{QStringLiteral("x1=a"), QStringLiteral("x2=a")} << 2;
    }
    void walkVisitsEachFolderOnce() {
        QFETCH(QStringList, links);
        QFETCH(int, reported);
        QTemporaryDir top;
        QDir(top.path()).mkpath(QStringLiteral("a"));
        QDir(top.path()).mkpath(QStringLiteral("b"));
        const QByteArray bmp = encoded(solid(4, 3, qRgb(9, 9, 9)), "BMP");
        for (const char* f : {"a/1.bmp", "b/2.bmp", "3.bmp"})
            writeFile(top.filePath(QString::fromLatin1(f)), bmp);
        // symlink takes the target first and stores it as text, without looking whether it exists,
        // so the part after the equals sign goes in unchanged, while the link's own place is made
        // a full path.
        for (const QString& l : links)
            QVERIFY(
                ::symlink(
                    l.section(QLatin1Char('='), 1).toLocal8Bit().constData(),
                    top.filePath(l.section(QLatin1Char('='), 0, 0)).toLocal8Bit().constData()) ==
                0);
        const Run r = measure({QStringLiteral("-r"), QStringLiteral("--format"),
                               QStringLiteral("jsonl"), top.path()});
        // Coming upon a folder again is reported but is not a failure, so the status stays 0.
        QCOMPARE(r.status, 0);
        QStringList real;
        // A folder may be reached first through a link, and then the printed path runs through
        // that link. Resolving the links leaves the real files to be compared, and a file measured
        // twice would appear twice.
        for (const auto& row : jsonRows(r.out))
            real << QFileInfo(row[QStringLiteral("path")].toString()).canonicalFilePath();
        real.sort();
        QStringList want;
        for (const char* f : {"3.bmp", "a/1.bmp", "b/2.bmp"})
            want << QFileInfo(top.filePath(QString::fromLatin1(f))).canonicalFilePath();
        want.sort();
        QCOMPARE(real, want);
        QCOMPARE(r.err.count(QStringLiteral("folder already walked")), reported);
    }

    // FIFOs and devices are told by their kind and never opened: an error row each.
    void specialFilesNeverOpened() {
        QTemporaryDir top;
        const QByteArray fifo = top.filePath(QStringLiteral("pipe.jpg")).toLocal8Bit();
        // Opening a FIFO for reading waits until something writes to it, and nothing here does, so
        // a program that opened it would hang.
        QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
        QVERIFY(::symlink(fifo.constData(),
                          top.filePath(QStringLiteral("link to pipe")).toLocal8Bit()) == 0);
        // /dev/zero can be read without end. Here it stands for devices in general, reached
        // through a link, so the kind has to be that of the target.
        QVERIFY(::symlink("/dev/zero", top.filePath(QStringLiteral("zero")).toLocal8Bit()) == 0);
        writeFile(top.filePath(QStringLiteral("real.bmp")),
                  encoded(solid(2, 2, qRgb(1, 2, 3)), "BMP"));
        // Once found in a folder and once named on the command line: the two ways to a file must
        // both check its kind.
        for (const QStringList& args :
             {QStringList{top.path()},
              QStringList{QString::fromLocal8Bit(fifo), top.filePath(QStringLiteral("zero"))}}) {
            const Run r =
                measure(QStringList{QStringLiteral("--format"), QStringLiteral("jsonl")} << args);
            QCOMPARE(r.status, 1); // a hang would fail at the timeout, with -1
            int special = 0, measured = 0;
            for (const auto& row : jsonRows(r.out)) {
                if (row[QStringLiteral("error")].toString() == QLatin1String("not a file"))
                    ++special;
                else if (row[QStringLiteral("total")].toInt() == 4)
                    ++measured;
            }
            // The folder holds the FIFO, the link to it and the link to the device, and one real
            // picture of 2 x 2 pixels; the second run names only the FIFO and the device.
            QCOMPARE(special, args.size() == 1 ? 3 : 2);
            QCOMPARE(measured, args.size() == 1 ? 1 : 0);
        }
    }

    // Every name the system gives is measured and printed by the rule in --help.
    void namesAsBytes_data() {
        QTest::addColumn<QString>("format");
        QTest::newRow("csv") << QStringLiteral("csv");
        QTest::newRow("tsv") << QStringLiteral("tsv");
        QTest::newRow("jsonl") << QStringLiteral("jsonl");
    }
    void namesAsBytes() {
        if (platform::portable())
            QSKIP("a portable build names files as Qt does, in the system's encoding");
        QFETCH(QString, format);
        QTemporaryDir top;
        const QByteArray folder = top.path().toLocal8Bit() + '/';
        // Chosen against the escaping: bytes that are not UTF-8, a character cut short, quotes and
        // separators of CSV and TSV, line breaks, and names that hold the very texts of an escape,
        // such as \x41 or \t, and have to come back as those texts.
        const QByteArrayList names = {"latin1 \xE9t\xE9.bmp",
                                      "back\\slash.bmp",
                                      "\xE6\x97\xA5\xE6\x9C\xAC.bmp",
                                      "cut \xE6\x97.bmp",
                                      "lone \x80 and \xC0\xAF.bmp",
                                      "\\x41 literal.bmp",
                                      "quote \" in it.bmp",
                                      "comma, in it.bmp",
                                      "tab\tin it.bmp",
                                      "line\nfeed.bmp",
                                      "carriage\rreturn.bmp",
                                      "-leading dash.bmp",
                                      "\\t not a tab.bmp",
                                      "\"quoted\".bmp"};
        const QByteArray bmp = encoded(solid(3, 2, qRgb(7, 7, 7)), "BMP");
        QByteArrayList paths;
        for (const QByteArray& n : names) {
            paths << folder + n;
            // Written with the system's own calls, because a QString path could not carry the
            // names that are not valid UTF-8.
            const int fd = ::open((folder + n).constData(), O_WRONLY | O_CREAT, 0600);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, bmp.constData(), size_t(bmp.size())), ssize_t(bmp.size()));
            ::close(fd);
        }
        // Sorted by bytes, the order in which the folder's rows are expected; the second run gives
        // the paths in this order itself, so one list serves for both.
        std::sort(paths.begin(), paths.end());
        const QByteArrayList how = {"--format", format.toLatin1(), "--"};
        for (const QByteArrayList& args : {how + QByteArrayList{folder}, how + paths}) {
            const Run r = measureBytes(args);
            QCOMPARE(r.status, 0);
            QByteArrayList printed;
            if (format == QLatin1String("jsonl")) {
                for (const auto& row : jsonRows(r.out)) {
                    QCOMPARE(row[QStringLiteral("total")].toInt(), 6);
                    printed << nameBytes(row[QStringLiteral("path")].toString());
                }
            } else {
                const auto rows = tableRows(r.out, format == QLatin1String("csv") ? ',' : '\t');
                QVERIFY(!rows.isEmpty());
                for (qsizetype i = 1; i < rows.size(); ++i) {
                    // Column 7 is the total, after path, width, height, channel, lo, hi and count:
                    // 3 x 2 = 6 pixels show that the picture was opened and not merely named.
                    QCOMPARE(rows[i][7], QStringLiteral("6"));
                    printed << nameBytes(rows[i][0], format == QLatin1String("tsv"));
                }
            }
            // Compared as bytes after the escapes are undone, so every name has to be printed in a
            // way from which it can be recovered exactly.
            QCOMPARE(printed, paths);
        }
        // Without this the temporary folder could not be removed at the end, since the files in it
        // would remain.
        for (const QByteArray& path : paths) ::unlink(path.constData()); // Qt can't name them
    }

    // From standard input, a row leaves as soon as its file is done, not when
    // the next name arrives.
    void listRowsLeaveAtOnce() {
        const QString p =
            fixture(QStringLiteral("quick.bmp"), encoded(solid(5, 5, qRgb(3, 3, 3)), "BMP"));
        QProcess proc;
        proc.start(QStringLiteral(MEASURE_BINARY),
                   {QStringLiteral("--files-from"), QStringLiteral("-")});
        QVERIFY(proc.waitForStarted());
        QByteArray got;
        // The second name is sent only after the first row has come. A program that held a row
        // back until the next name or the end of the list would leave this loop waiting until its
        // time is up.
        for (int round = 1; round <= 2; ++round) {
            proc.write(p.toLocal8Bit() + '\n');
            QElapsedTimer wait;
            wait.start();
            // A read may bring only part of a line, so pieces are gathered until the expected
            // number of line ends is there, with a limit of 10 seconds. The header counts as a
            // line: two after the first round, three after the second.
            while (got.count('\n') < round + 1 && wait.elapsed() < 10000 &&
                   proc.waitForReadyRead(10000))
                got += proc.readAllStandardOutput();
            QCOMPARE(got.count('\n'), round + 1); // header and a row each
        }
        proc.closeWriteChannel();
        QVERIFY(proc.waitForFinished());
        QCOMPARE(proc.exitCode(), 0);
    }
    // Region files made to cost the reader: each is refused before what passes
    // the limit is held, naming its line, at a few times its own size; at a limit
    // exactly, it is measured.
    void hostileRegionFiles_data() {
        // The last column has two meanings: the message on standard error when the status is 2,
        // and the expected number of pixels of the region when it is 0.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said"); // on standard error, or the region's pixels when 0
        // Joins n points with commas as a POLYGON writes them; the function passed in gives the
        // text of point i.
        auto points = [](qint64 n, auto point) {
            QByteArray out;
            for (qint64 i = 0; i < n; ++i) out += (i ? ", " : "") + point(i);
            return out;
        };
        // Whole-number points in lines of 1000: i = 999 is "999 0" and i = 1000 is "0 1".
        auto grid = [](qint64 i) {
            return QByteArray::number(i % 1000) + ' ' + QByteArray::number(i / 1000);
        };
        QTest::newRow("polygon of 20 MB, past the points")
            << "name,shape\nbig,\"POLYGON((" + points(1400000, grid) + "))\"\n"
            << 2 << QStringLiteral("line 2: more than 1000000 points in all the shapes");
        // A rectangle's outline of exactly 1,000,000 points, the first again at the end.
        auto outline = [](qint64 i) {
            // Walks around the rectangle from (10, 10) to (110, 80), 250000 points to a side. i =
            // 300000 is on side 1 at a fifth of its length, so x is 110 and y is 10 + 70 x 0.2 =
            // 24. Each side stops short of the corner where the next begins, so no point comes
            // twice.
            const qint64 side = i / 250000, at = i % 250000;
            const double t = double(at) / 250000;
            const double x = side == 0   ? 10 + 100 * t
                             : side == 1 ? 110
                             : side == 2 ? 110 - 100 * t
                                         : 10;
            const double y = side == 0   ? 10
                             : side == 1 ? 10 + 70 * t
                             : side == 2 ? 80
                                         : 80 - 70 * t;
            // 17 significant digits are enough for a double to be read back exactly, so points
            // that belong on an edge stay on it and neighbours do not fall together.
            return QByteArray::number(x, 'g', 17) + ' ' + QByteArray::number(y, 'g', 17);
        };
        // 100 x 70 = 7000 pixels, as for the plain rectangle. The closing point repeats the first
        // one and must not count against the limit, which the file otherwise meets exactly.
        QTest::newRow("1,000,000 points, measured")
            << "name,shape\nbig,\"POLYGON((" + points(1000000, outline) + ", 10 10))\"\n"
            << 0 << QStringLiteral("7000");
        QTest::newRow("1,000,001 points in two shapes")
            << "name,shape\na,\"POLYGON((" + points(500000, outline) + "))\"\nb,\"POLYGON((" +
                   points(500001, outline) + "))\"\n"
            << 2 << QStringLiteral("line 3: more than 1000000 points in all the shapes");
        QTest::newRow("40 MB of zeros")
            << QByteArray(40 << 20, '\0') << 2 << QStringLiteral("more than 33554432 bytes");
        // Exactly 33554432 bytes, the largest size accepted, so the file gets as far as being
        // parsed and is refused for its first line. The row above, with 40 MB, is refused for its
        // size.
        QTest::newRow("32 MB of zeros, one line")
            << QByteArray(32 << 20, '\0') << 2 << QStringLiteral("line 1: expected name,shape");
        QTest::newRow("a million commas")
            << "a,\"" + QByteArray(1000000, ',') + "\"\n"
            << 2 << QStringLiteral("line 1: a shape is x0,y0,x1,y1 or POLYGON((x y, ...))");
        QTest::newRow("a million empty rings")
            << "a,\"POLYGON(" + QByteArray(1000000, '(') + QByteArray(1000000, ')') + ")\"\n"
            << 2 << QStringLiteral("line 1: a POLYGON needs its rings in brackets");
        QByteArray many = "name,shape\n";
        for (int i = 0; i < 10000; ++i) many += "r,\"POLYGON((0 0, 2 0, 2 2))\"\n";
        QTest::newRow("10,000 regions, then one more")
            << many + "last,\"0,0,1,1\"\n"
            << 2 << QStringLiteral("line 10002: more than 10000 regions");
    }
    void hostileRegionFiles() {
        QFETCH(QByteArray, file);
        QFETCH(int, status);
        QFETCH(QString, said);
        const QString regions = fixture(QStringLiteral("hostile.csv"), file);
        const QString picture =
            fixture(QStringLiteral("plot.bmp"), encoded(patterned(150, 100, 4), "BMP"));
        const PeakRun run = measurePeak({QStringLiteral("--regions"), regions, picture});
        QCOMPARE(run.status, status);
        if (status == 0) {
            const auto rows = tableRows(run.out, ',');
            QCOMPARE(rows.size(), 2);
            // Column 4 is the number of the region's pixels, after path, width, height and region.
            QCOMPARE(rows[1][4], said);
        } else {
            // The options are read before any picture is measured, so a refused file must leave
            // standard output empty, without even a header.
            QCOMPARE(run.out, QString());
            QVERIFY2(run.err.startsWith(
                         QStringLiteral("pixanta-measure: --regions: %1: %2").arg(regions, said)),
                     qPrintable(run.err.left(300)));
        }
        // A fixed allowance plus four times the file's size, in kilobytes: for the file of 32 MB
        // that is 64 + 128 = 192 MB. The build with the address sanitizer gets a larger fixed
        // part, as in longListStreams.
        const long limitKb = (kAddressSanitizer ? 1024 * 1024 : 64 * 1024) + 4 * file.size() / 1024;
        QVERIFY2(run.peakKb > 0 && run.peakKb < limitKb, qPrintable(QString::number(run.peakKb)));
    }

    // Numbers at the ends of their ranges, and past them: refused with the range,
    // or measured to finite areas and exact pixels.
    void numbersAtTheEdges_data() {
        // A row is either refused, with said filled in and the last two columns unused, or
        // measured, with said empty and a column and its value to look for. The test body goes by
        // whether said is empty.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");   // on standard error when refused
        QTest::addColumn<QString>("column"); // when measured: the first row's
        QTest::addColumn<double>("value");   // value there
        const double pixels = 120.0 * 90;    // base.jpg
        const QString s = QStringLiteral("--scale"), k = QStringLiteral("--known-area");
        QTest::newRow("scale of 1e-320 per cm")
            << QStringList{s, QStringLiteral("1e-320/cm")} << 2
            << QStringLiteral("--scale: '1e-320/cm' is not") << QString() << 0.0;
        QTest::newRow("scale below the range")
            << QStringList{s, QStringLiteral("9.9e-10/cm")} << 2
            << QStringLiteral("from 1e-09 to 1e+09") << QString() << 0.0;
        QTest::newRow("scale above the range") << QStringList{s, QStringLiteral("1.1e9/mm")} << 2
                                               << QStringLiteral("--scale") << QString() << 0.0;
        // At 1e-9 pixels to the kilometre a pixel is 1e9 km wide and covers 1e18 km². The two
        // factors of 1e6 cancel out, and the sum for the 10800 pixels is far beyond any
        // whole-number type but an ordinary double.
        QTest::newRow("scale at the bottom")
            << QStringList{s, QStringLiteral("1e-9/km")} << 0 << QString()
            << QStringLiteral("total_area") << pixels * 1e18 * 1e6 / 1e6; // km2
        // At 1e9 pixels to the millimetre a pixel covers 1e-18 mm², a result that must not be
        // rounded to 0.
        QTest::newRow("scale at the top")
            << QStringList{s, QStringLiteral("1e9/mm")} << 0 << QString()
            << QStringLiteral("total_area") << pixels * 1e-18;
        QTest::newRow("known area of 1e-320")
            << QStringList{k, QStringLiteral("1e-320m2")} << 2
            << QStringLiteral("--known-area: '1e-320m2'") << QString() << 0.0;
        QTest::newRow("known area past the top")
            << QStringList{k, QStringLiteral("1.1e12acre")} << 2
            << QStringLiteral("from 1e-09 to 1e+12") << QString() << 0.0;
        QTest::newRow("known area at the top") << QStringList{k, QStringLiteral("1e12acre")} << 0
                                               << QString() << QStringLiteral("total_area") << 1e12;
        QTest::newRow("known area at the bottom")
            << QStringList{k, QStringLiteral("1e-9mm2")} << 0 << QString()
            << QStringLiteral("total_area") << 1e-9;
        QTest::newRow("reference area of 0")
            << QStringList{QStringLiteral("--reference"), QStringLiteral("canopeo"),
                           QStringLiteral("--reference-area"), QStringLiteral("0cm2")}
            << 2 << QStringLiteral("--reference-area: '0cm2'") << QString() << 0.0;
        QTest::newRow("grid of 10,001 cells")
            << QStringList{QStringLiteral("--grid"), QStringLiteral("10001x1")} << 2
            << QStringLiteral("--grid: '10001x1' is not COLSxROWS or COLSxROWS:MARGIN with at most "
                              "10000 cells")
            << QString() << 0.0;
        // 10100 cells from two harmless numbers: the limit is on the product and not on either
        // side.
        QTest::newRow("grid of 100 x 101 cells")
            << QStringList{QStringLiteral("--grid"), QStringLiteral("100x101")} << 2
            << QStringLiteral("at most 10000 cells") << QString() << 0.0;
        // The corners are given in reverse and their distance is too large for a double. The
        // exclusion covers the whole picture, which leaves a region of 0 pixels; that is a result
        // with status 0 and not an error.
        QTest::newRow("region of the largest doubles")
            << QStringList{QStringLiteral("--exclude"),
                           QStringLiteral("1.7976931348623157e308,1.7976931348623157e308,"
                                          "-1.7976931348623157e308,-1.7976931348623157e308")}
            << 0 << QString() << QStringLiteral("region_pixels") << 0.0;
        // The upper edge runs from y = 5.5 to 10.5 over an enormous width, so over the picture it
        // lies at 8, its middle. What is below it is excluded, and rows 0 to 7, whose centres are
        // at most 7.5, remain: 8 x 120 pixels.
        QTest::newRow("exclusion reaching across the range")
            << QStringList{QStringLiteral("--exclude"),
                           QStringLiteral("POLYGON((-1.7e308 5.5, 1.7e308 10.5, 3 1.7e308))")}
            << 0 << QString() << QStringLiteral("region_pixels") << 8 * 120.0; // rows 0 to 7
    }
    void numbersAtTheEdges() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, said);
        QFETCH(QString, column);
        QFETCH(double, value);
        const Run run = measure(args + QStringList{dir.filePath(QStringLiteral("base.jpg"))});
        QCOMPARE(run.status, status);
        if (!said.isEmpty()) {
            QCOMPARE(run.out, QString());
            QVERIFY2(run.err.contains(said), qPrintable(run.err));
            return;
        }
        const auto rows = tableRows(run.out, ',');
        QVERIFY(rows.size() > 1);
        const qsizetype at = rows[0].indexOf(column);
        QVERIFY(at >= 0);
        bool ok = false;
        const double got = rows[1].value(at).toDouble(&ok);
        QVERIFY2(ok && std::isfinite(got), qPrintable(rows[1].join(QLatin1Char(','))));
        // The tolerance is relative, since the values reach from about 1e-14 to 1e22. For an
        // expected 0 it is 0 as well, so there the result has to be exact.
        QVERIFY2(std::fabs(got - value) <= 1e-12 * std::fabs(value),
                 qPrintable(QStringLiteral("%1 for %2").arg(got).arg(value)));
        for (const QStringList& r : rows.mid(1))
            for (const QString& field : r)
                QVERIFY2(!field.contains(QLatin1String("inf")) &&
                             !field.contains(QLatin1String("nan")),
                         qPrintable(r.join(QLatin1Char(','))));
    }

    // As many regions as a run may hold: a row each, in order, each with its own
    // counts (the test's own loop over the picture), the ones outside error rows in
    // their places.
    void manyRegionRows_data() {
        // The list of rectangles is what the test counts by itself, one for each expected row and
        // in the same order. A null rectangle marks a region outside the picture, whose row has to
        // be an error.
        QTest::addColumn<QByteArray>("file"); // a regions file, or none
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QList<QRect>>("cells"); // each row's pixels, in order; empty: outside
        QByteArray all = "name,shape\n", half = "name,shape\n", holes = "name,shape\n";
        QList<QRect> each, halves, gaps;
        for (int i = 0; i < 10000; ++i) {
            // Region i is column i alone, written 0 to 3 in height with the far edges left out,
            // which is QRect(i, 0, 1, 3) in terms of position and size.
            all += QByteArray::number(i) + ",\"" + QByteArray::number(i) + ",0," +
                   QByteArray::number(i + 1) + ",3\"\n";
            each << QRect(i, 0, 1, 3);
            // Odd regions are moved to column 20000 and beyond, past the picture's 10000, so that
            // error rows and measured ones take turns and a row lost or moved shows at once.
            const bool out = i % 2 == 1;
            holes += QByteArray::number(i) + ",\"" + QByteArray::number(out ? 20000 + i : i) +
                     ",0," + QByteArray::number(out ? 20001 + i : i + 1) + ",3\"\n";
            gaps << (out ? QRect() : QRect(i, 0, 1, 3));
        }
        for (int i = 0; i < 5000; ++i) {
            half += "h" + QByteArray::number(i) + ",\"" + QByteArray::number(2 * i) + ",1," +
                    QByteArray::number(2 * i + 2) + ",2\"\n";
            halves << QRect(2 * i, 1, 2, 1);
        }
        // The grid's cells come after all regions of the file, so their rectangles are appended in
        // a second loop. A cell is 10000 / 5000 = 2 columns wide and has the full height, while
        // the file's regions above take only the middle row.
        for (int i = 0; i < 5000; ++i) halves << QRect(2 * i, 0, 2, 3);
        QTest::newRow("10,000 regions of a file") << all << QStringList() << each;
        QTest::newRow("10,000 cells of a grid")
            << QByteArray() << QStringList{QStringLiteral("--grid"), QStringLiteral("10000x1")}
            << each;
        QTest::newRow("5,000 regions and 5,000 cells")
            << half << QStringList{QStringLiteral("--grid"), QStringLiteral("5000x1")} << halves;
        QTest::newRow("every other region outside") << holes << QStringList() << gaps;
    }
    void manyRegionRows() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, args);
        QFETCH(QList<QRect>, cells);
        // As wide as there are regions, so each column can have one of its own. Three rows keep it
        // small and still give a region of full height more than one possible count.
        const QImage img = patterned(10000, 3, 9);
        const QString picture = fixture(QStringLiteral("strip.bmp"), encoded(img, "BMP"));
        if (!file.isEmpty())
            args << QStringLiteral("--regions") << fixture(QStringLiteral("many.csv"), file);
        const Run run = measure(
            args + QStringList{QStringLiteral("--channel"), QStringLiteral("green"),
                               QStringLiteral("--range"), QStringLiteral("0-127"), picture});
        // One region outside the picture is enough for status 1, and none of them for 0.
        const bool outside =
            std::any_of(cells.begin(), cells.end(), [](const QRect& r) { return r.isNull(); });
        QCOMPARE(run.status, outside ? 1 : 0);
        const auto rows = tableRows(run.out, ',');
        QCOMPARE(rows.size(), cells.size() + 1);
        const QStringList& h = rows[0];
        const qsizetype pixels = h.indexOf(QStringLiteral("region_pixels")),
                        count = h.indexOf(QStringLiteral("count")),
                        error = h.indexOf(QStringLiteral("error"));
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const QStringList& r = rows[i + 1];
            const QRect& c = cells[i];
            // The row must be there with the reason and without a count; leaving it out would
            // shift all rows after it against the list.
            if (c.isNull()) {
                QCOMPARE(r[error], QStringLiteral("the region holds no pixel of the picture"));
                QCOMPARE(r[count], QString());
                continue;
            }
            int n = 0;
            // Counts from the picture in memory, with the upper end 127 included as in the range
            // given. BMP keeps the pixels unchanged, so the numbers have to agree exactly.
            for (int y = c.top(); y <= c.bottom(); ++y)
                for (int x = c.left(); x <= c.right(); ++x) n += qGreen(img.pixel(x, y)) <= 127;
            // All three fields are checked at once, and a failure prints the whole row with its
            // number, which in a table of 10000 rows is needed to find it.
            QVERIFY2(
                r[pixels] == QString::number(c.width() * c.height()) &&
                    r[count] == QString::number(n) && r[error].isEmpty(),
                qPrintable(QStringLiteral("row %1: %2").arg(i + 1).arg(r.join(QLatin1Char(',')))));
        }
    }
};

// Supplies main, which creates the application object the window in sameAsTheWindow needs and runs
// the private slots. The include after it brings in the code moc generates for this class; a class
// with Q_OBJECT in a .cpp file needs it there, after the class itself.
QTEST_MAIN(TestCli)
#include "test_cli.moc"
