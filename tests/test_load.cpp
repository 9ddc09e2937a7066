// Loading picture files: read whole by the decoder or refused, identical to Qt's
// own decode, bounded in memory and time. Links the measuring core alone.

#include "core/BigImage.h"
#include "core/Picture.h"
#include "core/Platform.h"

#include "JpegFixtures.h"
#include "MemoryStatus.h"
#include "PilDecode.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <zlib.h>

namespace {

QImage noisy(int w, int h, unsigned seed) {
    QImage img(w, h, QImage::Format_RGB32);
    unsigned s = seed;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            s = s * 1103515245u + 12345u;
            img.setPixel(x, y, qRgb(int(s >> 24), (x * 5 + y) & 0xFF, int((s >> 16) & 0xFF)));
        }
    return img;
}

QByteArray jpegOf(const QImage& img, bool progressive, int quality = 90) {
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, "jpeg");
    w.setQuality(quality);
    w.setProgressiveScanWrite(progressive);
    w.write(img);
    return out;
}

QByteArray encoded(const QImage& img, const char* format) {
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return out;
}

// An APP1 segment as cameras write it, carrying a whole JPEG thumbnail (with its
// own scan start and end marker), put right after the start marker.
QByteArray withThumbnail(const QByteArray& jpeg) {
    return withSegment(jpeg, '\xE1',
                       QByteArray("Exif\0\0MM\0*\0\0\0\x08", 14) + jpegOf(noisy(40, 30, 3), false));
}

// djpeg's decode (its defaults: the accurate integer transform, smooth upsampling)
// as RGB32; a null image when djpeg refuses the file or is missing.
QImage djpegDecode(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("djpeg"), {QStringLiteral("-ppm"), path});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) return {};
    const QByteArray ppm = p.readAllStandardOutput();
    QImage img;
    if (!img.loadFromData(ppm, "PPM")) return {};
    return img.convertToFormat(QImage::Format_RGB32);
}

// Bytes put in before the first marker found from an offset.
QByteArray insertedBefore(const QByteArray& j, QByteArrayView marker, qsizetype from,
                          const QByteArray& bytes) {
    const qsizetype at = j.indexOf(marker, from);
    return j.left(at) + bytes + j.mid(at);
}

// The decode Qt's own reader gives, as RGB32.
// A RIFF chunk: its name, its size, its payload padded to an even length.
QByteArray riffChunk(const char* name, const QByteArray& payload) {
    QByteArray c(name, 4);
    char size[4];
    qToLittleEndian<quint32>(quint32(payload.size()), size);
    c += QByteArray(size, 4) + payload;
    if (payload.size() % 2) c += '\0';
    return c;
}

QByteArray le24(int v) {
    const char b[3] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF)};
    return QByteArray(b, 3);
}

// An animated WebP on a canvas: one frame per still WebP given (its image chunks
// reused), placed at an even offset, the first over the transparent canvas.
QByteArray animatedWebp(QSize canvas, const QList<std::pair<QPoint, QByteArray>>& frames) {
    QByteArray body = riffChunk("VP8X", QByteArray(1, '\x12') + QByteArray(3, '\0') +
                                            le24(canvas.width() - 1) + le24(canvas.height() - 1));
    body += riffChunk("ANIM", QByteArray(6, '\0'));
    for (const auto& [at, still] : frames) {
        WebPBitstreamFeatures f{};
        WebPGetFeatures(reinterpret_cast<const uint8_t*>(still.constData()), size_t(still.size()),
                        &f);
        const QByteArray image = still.mid(still.mid(12, 4) == "VP8X" ? 30 : 12);
        body += riffChunk("ANMF", le24(at.x() / 2) + le24(at.y() / 2) + le24(f.width - 1) +
                                      le24(f.height - 1) + le24(100) + QByteArray(1, '\0') + image);
    }
    QByteArray riff = riffChunk("RIFF", "WEBP" + body);
    return riff;
}

// A TIFF written with libtiff as the test lays it out; the samples of pixel
// (x, y) come from the picture given (grey from its red, 16 bits as v * 257 + 1).
struct TiffLayout {
    int bits = 8;
    int photometric = PHOTOMETRIC_RGB;
    bool tiled = false, planar = false, colourMap = true;
    int compression = COMPRESSION_NONE;
    int orientation = 1;
};

QByteArray tiffLaidOut(const QImage& img, const TiffLayout& l, const QString& path) {
    TIFF* t = TIFFOpen(path.toLocal8Bit().constData(), "w");
    if (!t) return {};
    const int w = img.width(), h = img.height();
    const bool rgb = l.photometric == PHOTOMETRIC_RGB;
    const int spp = rgb ? 3 : 1;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, l.bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, l.photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, l.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, l.compression);
    TIFFSetField(t, TIFFTAG_ORIENTATION, l.orientation);
    if (l.photometric == PHOTOMETRIC_PALETTE && l.colourMap) {
        std::vector<uint16_t> r(256), g(256), b(256);
        for (int i = 0; i < 256; ++i) {
            r[size_t(i)] = uint16_t(i * 257);
            g[size_t(i)] = uint16_t((255 - i) * 257);
            b[size_t(i)] = uint16_t(((i * 7) & 0xFF) * 257);
        }
        TIFFSetField(t, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    }
    const int tile = 16;
    if (l.tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, tile);
        TIFFSetField(t, TIFFTAG_TILELENGTH, tile);
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 7);
    }
    auto sample = [&](int x, int y, int c) -> int {
        const QRgb p = img.pixel(x, y);
        const int v = c == 0 ? qRed(p) : c == 1 ? qGreen(p) : qBlue(p);
        // 16 bits: some round up, some down
        return l.bits == 16 ? v * 257 + (x & 1 && v < 255 ? 128 : 0) : v;
    };
    const int bps = l.bits / 8;
    const int planes = l.planar ? spp : 1, perPixel = l.planar ? 1 : spp;
    auto fill = [&](std::vector<uint8_t>& buf, int x0, int y0, int bw, int bh, int plane) {
        for (int y = 0; y < bh; ++y)
            for (int x = 0; x < bw; ++x)
                for (int c = 0; c < perPixel; ++c) {
                    const int xx = std::min(x0 + x, w - 1), yy = std::min(y0 + y, h - 1);
                    const int v = sample(xx, yy, l.planar ? plane : c);
                    const size_t at =
                        (size_t(y) * size_t(bw) + size_t(x)) * size_t(perPixel) + size_t(c);
                    if (bps == 2)
                        reinterpret_cast<uint16_t*>(buf.data())[at] = uint16_t(v);
                    else
                        buf[at] = uint8_t(v);
                }
    };
    for (int plane = 0; plane < planes; ++plane) {
        if (l.tiled) {
            std::vector<uint8_t> buf(size_t(tile * tile * perPixel * bps));
            for (int y = 0; y < h; y += tile)
                for (int x = 0; x < w; x += tile) {
                    fill(buf, x, y, tile, tile, plane);
                    TIFFWriteTile(t, buf.data(), uint32_t(x), uint32_t(y), 0, uint16_t(plane));
                }
        } else {
            std::vector<uint8_t> buf(size_t(w * perPixel * bps));
            for (int y = 0; y < h; ++y) {
                fill(buf, 0, y, w, 1, plane);
                TIFFWriteScanline(t, buf.data(), uint32_t(y), uint16_t(plane));
            }
        }
    }
    TIFFClose(t);
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QImage qtDecode(const QByteArray& bytes) {
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader r(&buf);
    return r.read().convertToFormat(QImage::Format_RGB32);
}

// A progressive JPEG from a scan script.
QByteArray progressiveWith(std::vector<jpeg_scan_info> script);

// A valid progressive JPEG of nearly two thousand scans: for each component and
// each AC coefficient, a first scan and nine refinements.
QByteArray manyScans() {
    std::vector<jpeg_scan_info> script;
    script.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});
    for (int c = 0; c < 3; ++c)
        for (int k = 1; k < 64; ++k) {
            script.push_back({1, {c, 0, 0, 0}, k, k, 0, 9});
            for (int al = 8; al >= 0; --al) script.push_back({1, {c, 0, 0, 0}, k, k, al + 1, al});
        }
    return progressiveWith(std::move(script));
}

// A valid progressive JPEG of exactly n scans (66 to 129): the DC scan, one AC
// scan for each of two components, the third's coefficients one a scan, the
// first n - 66 of them in two passes of successive approximation.
QByteArray scansExactly(int n) {
    std::vector<jpeg_scan_info> script;
    script.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});
    script.push_back({1, {1, 0, 0, 0}, 1, 63, 0, 0});
    script.push_back({1, {2, 0, 0, 0}, 1, 63, 0, 0});
    for (int k = 1; k < 64; ++k) {
        if (k <= n - 66) {
            script.push_back({1, {0, 0, 0, 0}, k, k, 0, 1});
            script.push_back({1, {0, 0, 0, 0}, k, k, 1, 0});
        } else {
            script.push_back({1, {0, 0, 0, 0}, k, k, 0, 0});
        }
    }
    return progressiveWith(std::move(script));
}

QByteArray progressiveWith(std::vector<jpeg_scan_info> script) {
    const QImage img = noisy(64, 64, 5).convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = 64, c.image_height = 64, c.input_components = 3, c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    c.scan_info = script.data();
    c.num_scans = int(script.size());
    jpeg_start_compress(&c, TRUE);
    for (int y = 0; y < 64; ++y) {
        JSAMPROW row = const_cast<uchar*>(img.constScanLine(y));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    QByteArray out(reinterpret_cast<char*>(mem), qsizetype(size));
    jpeg_destroy_compress(&c);
    free(mem);
    return out;
}

// Hand-made BMPs whose every byte the test knows.
void le16(QByteArray& b, int v) {
    b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}
void le32(QByteArray& b, qint64 v) {
    for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}
QByteArray bmpHeader(qint64 width, qint64 height, int bits, int compression, int colours,
                     qint64 dataSize) {
    QByteArray b("BM");
    const qint64 off = 14 + 40 + 4 * colours;
    le32(b, off + dataSize), le32(b, 0), le32(b, off);
    le32(b, 40), le32(b, width), le32(b, height), le16(b, 1), le16(b, bits), le32(b, compression);
    le32(b, dataSize), le32(b, 3780), le32(b, 3780), le32(b, colours), le32(b, 0);
    for (int i = 0; i < colours; ++i) // index i is (i*16, 255-i*16, i) in blue, green, red order
        b.append(char(i)).append(char(255 - i * 16)).append(char(i * 16)).append('\0');
    return b;
}
QRgb paletteColour(int i) {
    return qRgb(i * 16, 255 - i * 16, i);
}
// 16 x 4 pixels, index (x / 4 + y) % 16; rows bottom-up. Runs of four, end of line,
// end of picture.
QByteArray rleBmp(bool fourBit) {
    QByteArray data;
    for (int y = 3; y >= 0; --y) {
        for (int run = 0; run < 4; ++run) {
            const int i = (run + y) % 16;
            data.append(char(4)).append(char(fourBit ? (i << 4 | i) : i));
        }
        data.append('\0').append('\0');
    }
    data.append('\0').append('\1');
    return bmpHeader(16, 4, fourBit ? 4 : 8, fourBit ? 2 : 1, 16, data.size()) + data;
}
QByteArray os2Bmp() { // 5 x 3, 24 bits, rows padded to 16 bytes
    QByteArray b("BM");
    le32(b, 14 + 12 + 16 * 3), le32(b, 0), le32(b, 14 + 12);
    le32(b, 12), le16(b, 5), le16(b, 3), le16(b, 1), le16(b, 24);
    for (int y = 2; y >= 0; --y) {
        for (int x = 0; x < 5; ++x) b.append(char(x * 40)).append(char(y * 80)).append(char(7));
        b.append(QByteArray(1, '\0'));
    }
    return b;
}

// A PNG's header chunk with a new size and its checksum made good again.
QByteArray pngSized(QByteArray png, quint32 w, quint32 h) {
    qToBigEndian<quint32>(w, png.data() + 16);
    qToBigEndian<quint32>(h, png.data() + 20);
    const auto crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17));
    qToBigEndian<quint32>(crc, png.data() + 29);
    return png;
}

// Sets a 32-bit little-endian field of a copy.
QByteArray patched(QByteArray b, int at, qint64 v) {
    qToLittleEndian<quint32>(quint32(v), b.data() + at);
    return b;
}

// An EXIF segment as cameras lay it out: IFD0 for the main picture, then IFD1
// for the thumbnail, each with an orientation tag when one is given (0: none).
QByteArray exifSegment(bool bigEndian, int main, int thumbnail) {
    auto u16 = [bigEndian](int v) {
        char b[2];
        bigEndian ? qToBigEndian<quint16>(quint16(v), b) : qToLittleEndian<quint16>(quint16(v), b);
        return QByteArray(b, 2);
    };
    auto u32 = [bigEndian](quint32 v) {
        char b[4];
        bigEndian ? qToBigEndian<quint32>(v, b) : qToLittleEndian<quint32>(v, b);
        return QByteArray(b, 4);
    };
    auto ifd = [&](int orientation, quint32 next) {
        // A resolution unit first, so the orientation is not the only entry.
        QByteArray d = u16(orientation ? 2 : 1);
        d += u16(0x0128) + u16(3) + u32(1) + u16(2) + u16(0);
        if (orientation) d += u16(0x0112) + u16(3) + u32(1) + u16(orientation) + u16(0);
        return d + u32(next);
    };
    QByteArray tiff = (bigEndian ? QByteArray("MM") : QByteArray("II")) + u16(42) + u32(8);
    const QByteArray first = ifd(main, 0);
    tiff += ifd(main, quint32(8 + first.size())) + ifd(thumbnail, 0);
    return QByteArray("Exif\0\0", 6) + tiff;
}

// Where a shown pixel comes from in the stored picture, for each orientation tag.
QPoint storedPoint(int orientation, int x, int y, int w, int h) {
    switch (orientation) {
    case 2:
        return {w - 1 - x, y}; // mirrored
    case 3:
        return {w - 1 - x, h - 1 - y}; // half a turn
    case 4:
        return {x, h - 1 - y}; // flipped
    case 5:
        return {y, x}; // mirrored, then a quarter anticlockwise
    case 6:
        return {y, h - 1 - x}; // a quarter clockwise
    case 7:
        return {w - 1 - y, h - 1 - x}; // mirrored, then a quarter clockwise
    case 8:
        return {w - 1 - y, x}; // a quarter anticlockwise
    default:
        return {x, y};
    }
}

// A TIFF file; with an orientation, the picture is stored with that tag.
QByteArray tiffOf(const QImage& img, int orientation = 1) {
    // Qt's transformations in the order of the tag's values 1 to 8.
    constexpr QImageIOHandler::Transformation kTags[8] = {
        QImageIOHandler::TransformationNone,
        QImageIOHandler::TransformationMirror,
        QImageIOHandler::TransformationRotate180,
        QImageIOHandler::TransformationFlip,
        QImageIOHandler::TransformationFlipAndRotate90,
        QImageIOHandler::TransformationRotate90,
        QImageIOHandler::TransformationMirrorAndRotate90,
        QImageIOHandler::TransformationRotate270};
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, "tiff");
    writer.setTransformation(kTags[orientation - 1]);
    writer.write(img);
    return out;
}

} // namespace

Q_DECLARE_METATYPE(TiffLayout)

class TestLoad : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    int files = 0;

    QString file(const QByteArray& bytes, const char* ext = "img") {
        const QString path = dir.filePath(QStringLiteral("f%1.%2").arg(++files).arg(ext));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
        return path;
    }

  private slots:
    // What the window and every count depend on: the same pixels as Qt's reader.
    void decodesAsQtDoes_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QImage img = noisy(203, 97, 1);
        QTest::newRow("baseline") << jpegOf(img, false);
        QTest::newRow("baseline q40") << jpegOf(img, false, 40);
        QTest::newRow("progressive") << jpegOf(img, true);
        QTest::newRow("grayscale") << jpegOf(img.convertToFormat(QImage::Format_Grayscale8), false);
        QTest::newRow("grayscale progressive")
            << jpegOf(img.convertToFormat(QImage::Format_Grayscale8), true);
        QTest::newRow("thumbnail") << withThumbnail(jpegOf(img, false));
        QTest::newRow("bytes after the end") << jpegOf(img, false) + QByteArray(5000, 'x');
        QTest::newRow("large APP segment")
            << withSegment(jpegOf(img, false), '\xEF', QByteArray(65000, '\xFF'));
        QTest::newRow("markers in a comment")
            << withSegment(jpegOf(img, true), '\xFE', QByteArray("\xFF\xDA\x00\x08\xFF\xD9", 6));
        QFile map(QStringLiteral(SOURCE_DIR "/assets/map.jpg"));
        QVERIFY(map.open(QIODevice::ReadOnly));
        QTest::newRow("start map") << map.readAll();
        QTest::newRow("png") << encoded(img, "PNG");
        QTest::newRow("bmp") << encoded(img, "BMP");
        QTest::newRow("rle8 bmp") << rleBmp(false);
        QTest::newRow("rle4 bmp") << rleBmp(true);
        QTest::newRow("os2 bmp") << os2Bmp();
        QTest::newRow("tiff rgb") << tiffOf(img);
        QTest::newRow("tiff grayscale") << tiffOf(img.convertToFormat(QImage::Format_Grayscale8));
        QTest::newRow("tiff palette")
            << tiffOf(img.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither));
        QTest::newRow("tiff 16-bit") << tiffOf(img.convertToFormat(QImage::Format_RGBX64));
        QTest::newRow("webp lossless") << encoded(img, "WEBP");
        const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
        if (!convert.isEmpty()) {
            const QString png = file(encoded(img, "PNG"), "png");
            const QString cmyk = dir.filePath(QStringLiteral("cmyk.jpg"));
            QCOMPARE(QProcess::execute(convert, {png, QStringLiteral("-colorspace"),
                                                 QStringLiteral("CMYK"), cmyk}),
                     0);
            QFile f(cmyk);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QTest::newRow("cmyk") << f.readAll();
        }
    }
    void decodesAsQtDoes() {
        QFETCH(QByteArray, bytes);
        QString why;
        const auto got = picture::load(file(bytes), &why);
        QVERIFY2(got, qPrintable(why));
        const QImage want = qtDecode(bytes);
        QVERIFY(!want.isNull());
        QCOMPARE(got->convertToFormat(QImage::Format_RGB32), want);
    }

    // WebP through libwebp: still, lossy, with alpha, and an animation's first frame
    // on its canvas, each as PIL decodes it.
    void webpAsPilDecodes_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QImage img = noisy(61, 47, 3);
        QImage alpha = img.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < alpha.height(); ++y)
            for (int x = 0; x < alpha.width(); ++x)
                alpha.setPixel(x, y, (alpha.pixel(x, y) & 0xFFFFFF) | uint((x * 4) & 0xFF) << 24);
        auto lossy = [](const QImage& i) {
            QByteArray out;
            QBuffer buf(&out);
            buf.open(QIODevice::WriteOnly);
            i.save(&buf, "WEBP", 80);
            return out;
        };
        QTest::newRow("lossless") << encoded(img, "WEBP");
        QTest::newRow("lossy") << lossy(img);
        QTest::newRow("lossless with alpha") << encoded(alpha, "WEBP");
        QTest::newRow("lossy with alpha") << lossy(alpha);
        QTest::newRow("lossless with trailing bytes")
            << encoded(img, "WEBP") + QByteArray(999, 'z');
        QTest::newRow("animation, frame at an offset")
            << animatedWebp(QSize(90, 70), {{QPoint(10, 6), encoded(img, "WEBP")},
                                            {QPoint(0, 0), encoded(noisy(90, 70, 9), "WEBP")}});
        QTest::newRow("animation, lossy frame with alpha")
            << animatedWebp(QSize(61, 47), {{QPoint(0, 0), lossy(alpha)}});
    }
    void webpAsPilDecodes() {
        QFETCH(QByteArray, bytes);
        const QString path = file(bytes, "webp");
        QString why;
        const auto got = picture::load(path, &why);
        QVERIFY2(got, qPrintable(why));
        const QImage want = pilDecode(path);
        QVERIFY(!want.isNull());
        QCOMPARE(got->convertToFormat(QImage::Format_ARGB32), want);
    }

    // Bytes after the container's declared end are never read: a valid WebP
    // followed by a GiB of zeros opens at the cost of its picture.
    void webpTailNotRead() {
        const QImage img = noisy(64, 64, 8);
        const QString path = file(encoded(img, "WEBP"), "webp");
        const QImage want = pilDecode(path);
        QVERIFY(QFile::resize(path, qint64(1) << 30)); // sparse: no disk is used
        QVERIFY(resetPeak());
        const long before = statusKb("VmHWM:");
        QString why;
        const auto got = picture::load(path, &why);
        const long grownKb = statusKb("VmHWM:") - before;
        QVERIFY2(got, qPrintable(why));
        QCOMPARE(got->convertToFormat(QImage::Format_ARGB32), want);
        QVERIFY2(grownKb < 10 * 1024, qPrintable(QString::number(grownKb)));
        QFile::remove(path);
    }

    // TIFF layouts through libtiff, against the samples the test wrote and against
    // PIL's decode of the same file.
    void tiffLayouts_data() {
        QTest::addColumn<TiffLayout>("layout");
        auto row = [](const char* name, TiffLayout l) { QTest::newRow(name) << l; };
        row("rgb strips", {});
        row("rgb tiles", {.tiled = true});
        row("rgb planar strips", {.planar = true});
        row("rgb planar tiles", {.tiled = true, .planar = true});
        row("rgb lzw tiles", {.tiled = true, .compression = COMPRESSION_LZW});
        row("rgb deflate planar", {.planar = true, .compression = COMPRESSION_ADOBE_DEFLATE});
        row("rgb packbits", {.compression = COMPRESSION_PACKBITS});
        row("rgb 16-bit strips", {.bits = 16});
        row("rgb 16-bit tiles", {.bits = 16, .tiled = true});
        row("rgb 16-bit planar lzw", {.bits = 16, .planar = true, .compression = COMPRESSION_LZW});
        row("grey", {.photometric = PHOTOMETRIC_MINISBLACK});
        row("grey tiles", {.photometric = PHOTOMETRIC_MINISBLACK, .tiled = true});
        row("grey, white is zero", {.photometric = PHOTOMETRIC_MINISWHITE});
        row("grey 16-bit", {.bits = 16, .photometric = PHOTOMETRIC_MINISBLACK});
        row("grey 16-bit tiles lzw", {.bits = 16,
                                      .photometric = PHOTOMETRIC_MINISBLACK,
                                      .tiled = true,
                                      .compression = COMPRESSION_LZW});
        row("palette", {.photometric = PHOTOMETRIC_PALETTE});
        row("palette tiles", {.photometric = PHOTOMETRIC_PALETTE, .tiled = true});
    }
    void tiffLayouts() {
        QFETCH(TiffLayout, layout);
        const QImage img = noisy(45, 37, 4);
        const QString path = dir.filePath(QStringLiteral("layout.tif"));
        QVERIFY(!tiffLaidOut(img, layout, path).isEmpty());
        QString why;
        const auto got = picture::load(path, &why);
        QVERIFY2(got, qPrintable(why));
        QCOMPARE(got->size(), img.size());
        auto eight = [&](int v, int x) {
            const int wide = v * 257 + (x & 1 && v < 255 ? 128 : 0);
            return layout.bits == 16 ? int(std::lround(wide / 257.0)) : v;
        };
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = img.pixel(x, y);
                int r = eight(qRed(p), x), g = eight(qGreen(p), x), b = eight(qBlue(p), x);
                if (layout.photometric == PHOTOMETRIC_MINISBLACK) g = b = r;
                if (layout.photometric == PHOTOMETRIC_MINISWHITE) r = g = b = 255 - r;
                if (layout.photometric == PHOTOMETRIC_PALETTE) {
                    const int i = qRed(p);
                    r = i, g = 255 - i, b = (i * 7) & 0xFF;
                }
                QCOMPARE(got->pixel(x, y) | 0xFF000000u, qRgb(r, g, b));
            }
        // PIL reads 16-bit colour its own way (the high byte); the rest must agree.
        if (layout.bits == 8 || layout.photometric != PHOTOMETRIC_RGB) {
            const QImage pil = pilDecode(path);
            if (layout.bits == 8) QCOMPARE(got->convertToFormat(QImage::Format_ARGB32), pil);
        }
    }

    // Each documented limit exactly at the limit, and one past it. Plain pictures
    // compress to little: a 10000 x 10000 grey PNG is about 120 KB.
    void limits_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("loads");
        auto grey = [](int w, int h) {
            QImage img(w, h, QImage::Format_Grayscale8);
            img.fill(140);
            return img;
        };
        QTest::newRow("png 32767 wide") << encoded(grey(32767, 1), "PNG") << true;
        QTest::newRow("png 32768 wide") << encoded(grey(32768, 1), "PNG") << false;
        QTest::newRow("png 32767 high") << encoded(grey(1, 32767), "PNG") << true;
        QTest::newRow("png 32768 high") << encoded(grey(1, 32768), "PNG") << false;
        QTest::newRow("png 10000 x 10000") << encoded(grey(10000, 10000), "PNG") << true;
        QTest::newRow("png 10000 x 10001") << encoded(grey(10000, 10001), "PNG") << false;
        QTest::newRow("jpeg 32767 wide") << jpegOf(grey(32767, 8), false) << true;
        QTest::newRow("jpeg 32768 wide") << jpegOf(grey(32768, 8), false) << false;
        QTest::newRow("jpeg 10000 x 10000") << jpegOf(grey(10000, 10000), false) << true;
        QTest::newRow("jpeg 10001 x 10000") << jpegOf(grey(10001, 10000), false) << false;
        QTest::newRow("bmp 32767 high") << encoded(grey(1, 32767), "BMP") << true;
        QTest::newRow("bmp 32768 high") << encoded(grey(1, 32768), "BMP") << false;
        const QString tif = dir.filePath(QStringLiteral("limit.tif"));
        const TiffLayout deflate{.photometric = PHOTOMETRIC_MINISBLACK,
                                 .compression = COMPRESSION_ADOBE_DEFLATE};
        QTest::newRow("tiff 32767 wide") << tiffLaidOut(grey(32767, 1), deflate, tif) << true;
        QTest::newRow("tiff 32768 wide") << tiffLaidOut(grey(32768, 1), deflate, tif) << false;
        QTest::newRow("tiff 10000 x 10000")
            << tiffLaidOut(grey(10000, 10000), deflate, tif) << true;
        QTest::newRow("tiff 10000 x 10001")
            << tiffLaidOut(grey(10000, 10001), deflate, tif) << false;
        const QByteArray dot = encoded(noisy(2, 2, 1), "WEBP");
        QTest::newRow("webp canvas 10000 x 10000")
            << animatedWebp(QSize(10000, 10000), {{QPoint(0, 0), dot}}) << true;
        QTest::newRow("webp canvas 10000 x 10001")
            << animatedWebp(QSize(10000, 10001), {{QPoint(0, 0), dot}}) << false;
        // 16 bits a sample: the reader's allocation must take 100 million pixels
        // at 8 bytes each.
        QImage deep(10000, 10000, QImage::Format_RGBX64);
        deep.fill(QColor::fromRgba64(30000, 40000, 50000));
        QTest::newRow("16-bit png 10000 x 10000") << encoded(deep, "PNG") << true;
        deep = QImage();
        QTest::newRow("progressive jpeg of 100 scans") << scansExactly(100) << true;
        QTest::newRow("progressive jpeg of 101 scans") << scansExactly(101) << false;
    }
    void limits() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, loads);
        QVERIFY(!bytes.isEmpty());
        QString why;
        const auto got = picture::load(file(bytes), &why);
        QVERIFY2(bool(got) == loads, qPrintable(why));
        if (!loads) QVERIFY(why.contains(QLatin1String("large")) || why.contains("scans"));
    }

    // Markers and segments across the decoder's 64 KB read buffer: a comment
    // sized so that the next marker's first byte falls just before, on and just
    // after the buffer's end.
    void segmentsAcrossTheReadBuffer_data() {
        QTest::addColumn<int>("at"); // where the next marker starts
        for (int at : {65534, 65535, 65536, 65537, 65539})
            QTest::newRow(qPrintable(QString::number(at))) << at;
    }
    void segmentsAcrossTheReadBuffer() {
        QFETCH(int, at);
        for (bool progressive : {false, true}) {
            const QByteArray clean = jpegOf(noisy(90, 70, 3), progressive);
            const QByteArray bytes = withSegment(clean, '\xFE', QByteArray(at - 6, 'c'));
            QCOMPARE(uchar(bytes[at]), uchar(0xFF));
            const auto got = picture::load(file(bytes));
            const auto want = picture::load(file(clean));
            QVERIFY(got && want);
            QCOMPARE(*got, *want);
        }
    }

    // A TIFF that libtiff opens but whose pixels are missing is refused. PIL
    // writes the directory before the pixels, so a cut leaves the directory whole.
    void tiffRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QString path = dir.filePath(QStringLiteral("refused.tif"));
        QTest::newRow("palette without a colour map") << tiffLaidOut(
            noisy(64, 48, 5), {.photometric = PHOTOMETRIC_PALETTE, .colourMap = false}, path);
        for (const char* mode : {"RGB", "L", "I;16"}) {
            QProcess py;
            py.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys; from PIL import Image; "
                                     "Image.new(sys.argv[1], (64, 48), 200).save(sys.argv[2])"),
                      QString::fromLatin1(mode), path});
            QVERIFY(py.waitForFinished() && py.exitCode() == 0);
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray whole = f.readAll();
            QVERIFY(picture::load(path)); // whole, it opens
            QTest::newRow(QByteArray(mode) + ", cut at two thirds")
                << whole.left(whole.size() * 2 / 3);
        }
    }
    void tiffRefused() {
        QFETCH(QByteArray, bytes);
        QVERIFY(!bytes.isEmpty());
        QString why;
        QVERIFY(!picture::load(file(bytes, "tif"), &why));
        QVERIFY(!why.isEmpty());
    }

    // Photos stand as the camera meant: each orientation tag turns the stored
    // picture, read here without the tag, into the one shown.
    void upright_data() {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("tiff");
        for (bool tiff : {false, true})
            for (int o = 1; o <= 8; ++o)
                QTest::newRow(
                    qPrintable(QStringLiteral("%1 %2").arg(tiff ? "tiff" : "jpeg").arg(o)))
                    << o << tiff;
    }
    void upright() {
        QFETCH(int, orientation);
        QFETCH(bool, tiff);
        const QImage picture = noisy(37, 21, 5);
        const QByteArray plain = tiff ? tiffOf(picture) : jpegOf(picture, false);
        const auto stored = picture::load(file(plain));
        const auto shown = picture::load(
            file(tiff ? tiffOf(picture, orientation) : withOrientation(plain, orientation)));
        QVERIFY(stored && shown);
        const int w = stored->width(), h = stored->height();
        QCOMPARE(shown->size(), orientation >= 5 ? QSize(h, w) : QSize(w, h));
        for (int y = 0; y < shown->height(); ++y)
            for (int x = 0; x < shown->width(); ++x)
                QCOMPARE(shown->pixel(x, y), stored->pixel(storedPoint(orientation, x, y, w, h)));
    }

    // The orientation comes from the EXIF segment among every APP1, from the main
    // picture's IFD0 only, as PIL's exif_transpose turns the same file.
    void exifOrientationAsPil_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("turn");       // the orientation that applies
        QTest::addColumn<QByteArray>("pil"); // what PIL reads instead, when not the file
        const QByteArray plain = jpegOf(noisy(37, 21, 5), false);
        const QByteArray xmp = QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) +
                               "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
        auto app1 = [](const QByteArray& jpeg, const QByteArray& body) {
            return withSegment(jpeg, '\xE1', body);
        };
        // withSegment puts each new segment first: the last added comes first.
        QTest::newRow("xmp before exif")
            << app1(app1(plain, exifSegment(false, 6, 0)), xmp) << 6 << QByteArray();
        QTest::newRow("xmp after exif")
            << app1(app1(plain, xmp), exifSegment(false, 8, 0)) << 8 << QByteArray();
        QTest::newRow("orientation only in the thumbnail's ifd")
            << app1(plain, exifSegment(false, 0, 6)) << 1 << QByteArray();
        QTest::newRow("main and thumbnail differ")
            << app1(plain, exifSegment(false, 3, 6)) << 3 << QByteArray();
        QTest::newRow("big-endian, xmp first")
            << app1(app1(plain, exifSegment(true, 5, 0)), xmp) << 5 << QByteArray();
        // PIL refuses stray bytes; the decoder steps over them: as the clean file.
        const QByteArray clean = app1(plain, exifSegment(false, 7, 2));
        QTest::newRow("stray bytes before the exif")
            << clean.left(2) + QByteArray("\x00\x12\x34", 3) + clean.mid(2) << 7 << clean;
    }
    void exifOrientationAsPil() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, turn);
        QFETCH(QByteArray, pil);
        const QString path = file(bytes, "jpg");
        QString why;
        const auto got = picture::load(path, &why);
        QVERIFY2(got, qPrintable(why));
        const QImage want = pilDecode(pil.isEmpty() ? path : file(pil, "jpg"), true);
        QVERIFY(!want.isNull());
        QCOMPARE(got->size(), turn >= 5 ? QSize(21, 37) : QSize(37, 21));
        QCOMPARE(got->convertToFormat(QImage::Format_ARGB32), want);
    }

    // 16-bit samples become 8 bits as Qt converts them: v / 257 to the nearest.
    void sixteenBitSamples() {
        const QList<int> samples = {0, 128, 129, 385, 386, 32767, 32768, 65406, 65407, 65535};
        const int n = int(samples.size());
        QImage rgb(n, 1, QImage::Format_RGBX64), grey(n, 1, QImage::Format_Grayscale16);
        for (int x = 0; x < n; ++x) {
            const auto v = quint16(samples[x]);
            rgb.setPixelColor(x, 0, QColor::fromRgba64(v, quint16(65535 - v), v));
            reinterpret_cast<quint16*>(grey.scanLine(0))[x] = v;
        }
        const auto fromRgb = picture::load(file(tiffOf(rgb)));
        const auto fromGrey = picture::load(file(tiffOf(grey)));
        QVERIFY(fromRgb && fromGrey);
        auto eight = [](int v) { return int(std::lround(v / 257.0)); };
        for (int x = 0; x < n; ++x) {
            const int v = samples[x];
            const QRgb p = picture::flattened(*fromRgb).pixel(x, 0);
            QCOMPARE(QList<int>({qRed(p), qGreen(p), qBlue(p)}),
                     QList<int>({eight(v), eight(65535 - v), eight(v)}));
            QCOMPARE(qRed(picture::flattened(*fromGrey).pixel(x, 0)), eight(v));
        }
    }

    // The hand-made BMPs, against the pixels the test wrote.
    void bmpPixels() {
        for (bool four : {false, true}) {
            const auto img = picture::load(file(rleBmp(four)));
            QVERIFY(img);
            QCOMPARE(img->size(), QSize(16, 4));
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 16; ++x)
                    QCOMPARE(img->pixel(x, y) | 0xFF000000u, paletteColour((x / 4 + y) % 16));
        }
        const auto os2 = picture::load(file(os2Bmp()));
        QVERIFY(os2);
        QCOMPARE(os2->size(), QSize(5, 3));
        QCOMPARE(os2->pixel(4, 0) | 0xFF000000u, qRgb(7, 0, 160));
        QCOMPARE(os2->pixel(0, 2) | 0xFF000000u, qRgb(7, 160, 0));
    }

    // Files short of what their header promises, or lying in it, in every format.
    void refused_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QImage img = noisy(300, 200, 2);
        for (bool progressive : {false, true})
            for (bool thumb : {false, true}) {
                QByteArray j = jpegOf(img, progressive);
                if (thumb) j = withThumbnail(j);
                // The main image's own markers, after any thumbnail.
                const qsizetype sof = j.indexOf(
                    progressive ? QByteArrayView("\xFF\xC2", 2) : QByteArrayView("\xFF\xC0", 2),
                    thumb ? j.lastIndexOf(QByteArrayView("\xFF\xD9", 2), j.size() - 3) : 0);
                const qsizetype sos = j.indexOf(QByteArrayView("\xFF\xDA", 2), sof);
                const QByteArray name = QByteArray(progressive ? "progressive" : "baseline") +
                                        (thumb ? " with thumbnail" : "");
                QTest::newRow(name + " cut in the header") << j.left(sof + 6);
                QTest::newRow(name + " cut in the first scan") << j.left(sos + 40);
                QTest::newRow(name + " cut in the middle") << j.left((sos + j.size()) / 2);
                QTest::newRow(name + " cut before the end marker") << j.left(j.size() - 2);
            }
        // Whole files whose data the decoder finds corrupt.
        QByteArray marker = jpegOf(img, false);
        const qsizetype mid = marker.size() / 2;
        marker[mid] = '\xFF', marker[mid + 1] = '\xD3'; // a restart marker where none belongs
        QTest::newRow("a stray marker in the data") << marker;
        // A comment that holds a scan start and an end marker, then a cut image.
        const QByteArray commented =
            withSegment(jpegOf(img, false), '\xFE', QByteArray("\xFF\xDA\x00\x08\xFF\xD9", 6));
        QTest::newRow("markers in a comment, cut") << commented.left(commented.size() * 2 / 3);
        // A frame header for 10000 x 10000 with no image data after it.
        QByteArray huge = jpegOf(noisy(16, 16, 4), false);
        const qsizetype sof = huge.indexOf(QByteArrayView("\xFF\xC0", 2));
        qToBigEndian<quint16>(10000, huge.data() + sof + 5);
        qToBigEndian<quint16>(10000, huge.data() + sof + 7);
        QTest::newRow("jpeg 10000x10000 without data") << huge;
        QTest::newRow("jpeg 40000 wide") << [&] {
            QByteArray b = jpegOf(noisy(16, 16, 4), false);
            qToBigEndian<quint16>(40000, b.data() + b.indexOf(QByteArrayView("\xFF\xC0", 2)) + 7);
            return b;
        }();

        const QImage pal = img.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
        const QByteArray gif = encoded(pal, "GIF").isEmpty() ? QByteArray() : encoded(pal, "GIF");
        const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
        QByteArray realGif = gif;
        if (realGif.isEmpty() && !convert.isEmpty()) {
            const QString png = file(encoded(img, "PNG"), "png");
            const QString out = dir.filePath(QStringLiteral("real.gif"));
            QProcess::execute(convert, {png, out});
            QFile f(out);
            if (f.open(QIODevice::ReadOnly)) realGif = f.readAll();
        }
        QVERIFY(!realGif.isEmpty());
        QTest::newRow("gif cut") << realGif.left(realGif.size() / 2);
        QTest::newRow("gif cut, trailer after it")
            << realGif.left(realGif.size() / 2) + QByteArray("\0;", 2);
        QTest::newRow("gif without its last block terminator")
            << realGif.left(realGif.size() - 2) + QByteArray(";");
        QByteArray lzw = realGif;
        const qsizetype desc = lzw.indexOf(',', 13);
        const bool localPalette = (uchar(lzw[desc + 9]) & 0x80) != 0;
        const qsizetype codeSize =
            desc + 10 + (localPalette ? 3 * (2 << (uchar(lzw[desc + 9]) & 7)) : 0);
        lzw[codeSize] = char(12);
        QTest::newRow("gif with LZW code size 12") << lzw;
        QByteArray wideGif = realGif;
        qToLittleEndian<quint16>(40000, wideGif.data() + 6);
        QTest::newRow("gif 40000 wide") << wideGif;

        QTest::newRow("rle8 cut") << rleBmp(false).left(54 + 64 + 10);
        QTest::newRow("rle4 cut") << rleBmp(true).left(54 + 64 + 10);
        QTest::newRow("os2 cut in its rows") << os2Bmp().left(14 + 12 + 20);
        const QByteArray bmp = encoded(img, "BMP");
        QTest::newRow("bmp cut") << bmp.left(bmp.size() - 1);
        QTest::newRow("bmp width -2^31") << patched(bmp, 18, qint64(1) << 31);
        QTest::newRow("bmp height -2^31") << patched(bmp, 22, qint64(1) << 31);
        QTest::newRow("bmp width 2^31-1") << patched(bmp, 18, 0x7FFFFFFF);
        QTest::newRow("bmp 10001 x 10000") << patched(patched(bmp, 18, 10001), 22, 10000);
        QTest::newRow("bmp offset 2^32-1") << patched(bmp, 10, 0xFFFFFFFF);
        QTest::newRow("bmp header size 2^32-1") << patched(bmp, 14, 0xFFFFFFFF);
        QTest::newRow("bmp 2^32-1 colours") << patched(rleBmp(false), 46, 0xFFFFFFFF);
        QTest::newRow("bmp 2^31 bytes of rle data")
            << patched(patched(rleBmp(false), 34, 0x80000000), 2, 0xFFFFFFFF).left(70);
        QTest::newRow("top-down rle") << patched(rleBmp(false), 22, -4);

        const QByteArray png = encoded(img, "PNG");
        QTest::newRow("png cut in its data") << png.left(png.size() / 2);
        QTest::newRow("png cut before its end chunk") << png.left(png.size() - 12);
        QTest::newRow("png 40000 wide") << pngSized(png, 40000, 20);

        const QByteArray tiff = tiffOf(img), webp = encoded(img, "WEBP");
        QTest::newRow("tiff cut at two thirds") << tiff.left(tiff.size() * 2 / 3);
        QTest::newRow("tiff cut in its header") << tiff.left(6);
        QTest::newRow("webp cut at two thirds") << webp.left(webp.size() * 2 / 3);
        QTest::newRow("webp cut in its header") << webp.left(16);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("just text, not a picture");
    }
    void refused() {
        QFETCH(QByteArray, bytes);
        QVERIFY(!picture::load(file(bytes)));
    }

    // Files that cameras and editors write, on which the decoder only warns about
    // what it steps over, open with djpeg's pixels, those of the clean file.
    void harmlessWarningsOpen_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("clean");
        const QImage img = noisy(301, 203, 7);
        for (int kind = 0; kind < 3; ++kind) {
            const QByteArray j = kind == 0   ? jpegOf(img, false)
                                 : kind == 1 ? jpegOf(img, true)
                                             : libjpegFile(img, true, false);
            const QByteArray name = kind == 0   ? "baseline"
                                    : kind == 1 ? "progressive"
                                                : "arithmetic";
            const QByteArray stray("\x00\x12\x34\x56", 4);
            QTest::newRow(name + ", 4 stray bytes after the start marker")
                << j.left(2) + stray + j.mid(2) << j;
            QTest::newRow(name + ", 4 stray bytes before the frame header")
                << insertedBefore(j,
                                  QByteArrayView(kind == 1   ? "\xFF\xC2"
                                                 : kind == 2 ? "\xFF\xC9"
                                                             : "\xFF\xC0",
                                                 2),
                                  2, stray)
                << j;
            QTest::newRow(name + ", 4 stray bytes before the first scan")
                << insertedBefore(j, QByteArrayView("\xFF\xDA", 2), 2, stray) << j;
            QTest::newRow(name + ", 4 stray bytes before the end marker")
                << j.left(j.size() - 2) + stray + j.right(2) << j;
            QTest::newRow(name + ", fill bytes before a marker")
                << insertedBefore(j, QByteArrayView("\xFF\xDA", 2), 2, QByteArray(5, '\xFF')) << j;
            QTest::newRow(name + ", two full APP segments and a comment")
                << withSegment(withSegment(withSegment(j, '\xEF', QByteArray(65533, 'a')), '\xE2',
                                           QByteArray(65533, '\xFF')),
                               '\xFE', QByteArray("made by hand"))
                << j;
            QTest::newRow(name + ", data after the end marker")
                << j + QByteArray(70000, '\x5A') + QByteArray("\xFF\xD8\xFF", 3) << j;
        }
    }
    void harmlessWarningsOpen() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, clean);
        const QString path = file(bytes, "jpg");
        QString why;
        const auto got = picture::load(path, &why);
        QVERIFY2(got, qPrintable(why));
        const QImage want = djpegDecode(file(clean, "jpg"));
        QVERIFY(!want.isNull());
        QCOMPARE(got->convertToFormat(QImage::Format_RGB32), want);
        const QImage same = djpegDecode(path);
        if (!same.isNull()) QCOMPARE(same, want);
    }

    // Files whose data ran out, cut at many points, with and without an end marker
    // put after the cut: Huffman-coded and arithmetic-coded alike are refused.
    void cutFilesRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QImage img = noisy(640, 480, 9);
        for (int kind = 0; kind < 4; ++kind) {
            const bool arithmetic = kind >= 2, progressive = kind % 2 == 1;
            const QByteArray j = libjpegFile(img, arithmetic, progressive);
            const QByteArray name = QByteArray(arithmetic ? "arithmetic" : "huffman") +
                                    (progressive ? " progressive" : " sequential");
            const qsizetype sos = j.indexOf(QByteArrayView("\xFF\xDA", 2));
            // An arithmetic-coded scan may end in its last row of blocks, where the
            // encoder leaves out its final zeros: a cut there cannot be told apart.
            for (int k = 1; k <= (arithmetic ? 11 : 12); ++k) {
                const qsizetype at = sos + 20 + (j.size() - 4 - sos - 20) * k / 12;
                const QByteArray cut = j.left(at);
                QTest::newRow(name + " cut at " + QByteArray::number(at)) << cut;
                QTest::newRow(name + " cut at " + QByteArray::number(at) + ", end marker")
                    << cut + QByteArray("\xFF\xD9", 2);
            }
        }
        // 16 x 16 of data under a header that says 2336 x 32280.
        QByteArray lying = libjpegFile(noisy(16, 16, 3), true, false);
        const qsizetype sof = lying.indexOf(QByteArrayView("\xFF\xC9", 2));
        qToBigEndian<quint16>(32280, lying.data() + sof + 5);
        qToBigEndian<quint16>(2336, lying.data() + sof + 7);
        QTest::newRow("arithmetic, header of 75 megapixels over 16 x 16") << lying;
    }
    void cutFilesRefused() {
        QFETCH(QByteArray, bytes);
        QString why;
        QVERIFY(!picture::load(file(bytes, "jpg"), &why));
        QVERIFY(!why.isEmpty());
    }

    // Whole arithmetic-coded photos open as djpeg decodes them, progressive ones
    // too, whose refinement scans end early at the next scan's marker.
    // A smooth picture has no fine detail: its scans of the highest frequencies end
    // in their first rows.
    void arithmeticOpens_data() {
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<bool>("smooth");
        QTest::newRow("sequential") << false << false;
        QTest::newRow("progressive") << true << false;
        QTest::newRow("progressive, smooth") << true << true;
    }
    void arithmeticOpens() {
        QFETCH(bool, progressive);
        QFETCH(bool, smooth);
        QImage img(1000, 700, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(
                    x, y,
                    smooth ? qRgb(x * 255 / 999, y * 255 / 699, (x + y) * 255 / 1698)
                           : qRgb((x * 7 + y) & 0xFF, (x / 3 + y * y / 90) & 0xFF, (x ^ y) & 0xFF));
        const QString path = file(libjpegFile(img, true, progressive, 75), "jpg");
        QString why;
        const auto got = picture::load(path, &why);
        QVERIFY2(got, qPrintable(why));
        QCOMPARE(got->convertToFormat(QImage::Format_RGB32), djpegDecode(path));
    }

    // No file keeps the caller waiting: a file of two thousand scans is refused quickly.
    void manyScansRefused() {
        const QString path = file(manyScans());
        QVERIFY(!qtDecode(manyScans()).isNull()); // a valid file, as far as Qt is concerned
        QElapsedTimer t;
        t.start();
        QString why;
        QVERIFY(!picture::load(path, &why));
        QVERIFY2(why.contains(QStringLiteral("scans")), qPrintable(why));
        QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
    }

    // Refused files of any size cost a few MB at most: the header is judged
    // first and the file is never read whole into memory.
    void refusedWithoutReadingWhole_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("size");
        QTest::newRow("1 GiB of zeros") << QByteArray() << (qint64(1) << 30);
        QTest::newRow("2 GiB of zeros") << QByteArray() << (qint64(2) << 30);
        // 100 million and 2 pixels, 24 bits: 300 MB of rows.
        QTest::newRow("bmp over the area limit")
            << bmpHeader(50000001, 2, 24, 0, 0, 300000008) << qint64(54 + 300000008);
        QTest::newRow("png over the area limit")
            << pngSized(encoded(noisy(8, 8, 1), "PNG"), 20000, 20000) << (qint64(1) << 30);
        // A progressive frame header for 10000 x 10000 with no data: refused before
        // the decoder allocates its whole-picture buffers (300 MB; the sanitizer
        // build's shadow memory shows them).
        QByteArray prog = jpegOf(noisy(16, 16, 4), true);
        const qsizetype sof2 = prog.indexOf(QByteArrayView("\xFF\xC2", 2));
        qToBigEndian<quint16>(10000, prog.data() + sof2 + 5);
        qToBigEndian<quint16>(10000, prog.data() + sof2 + 7);
        QTest::newRow("progressive 10000x10000 without data") << prog << qint64(0);
        QByteArray jpg = jpegOf(noisy(16, 16, 4), false);
        const qsizetype sof = jpg.indexOf(QByteArrayView("\xFF\xC0", 2));
        qToBigEndian<quint16>(30000, jpg.data() + sof + 5);
        qToBigEndian<quint16>(30000, jpg.data() + sof + 7);
        QTest::newRow("jpeg over the area limit") << jpg << (qint64(1) << 30);
        const QByteArray frame = encoded(noisy(1, 1, 2), "WEBP");
        QTest::newRow("animated webp on a 16383 x 16383 canvas")
            << animatedWebp(QSize(16383, 16383), {{QPoint(0, 0), frame}}) << qint64(0);
        QTest::newRow("animated webp on a 10000 x 10000 canvas, no frame")
            << animatedWebp(QSize(10000, 10000), {}) << qint64(0);
        QByteArray liar = encoded(noisy(8, 8, 2), "WEBP");
        qToLittleEndian<quint32>(quint32(1) << 30, liar.data() + 4);
        QTest::newRow("webp declaring a GiB of data") << liar << (qint64(1) << 30) + 8;
    }
    void refusedWithoutReadingWhole() {
        QFETCH(QByteArray, head);
        QFETCH(qint64, size);
        const QString path = file(head, "bmp");
        if (size > 0) QVERIFY(QFile::resize(path, size)); // sparse: no disk is used
        QVERIFY(resetPeak());
        const long before = statusKb("VmHWM:");
        QElapsedTimer t;
        t.start();
        QVERIFY(!picture::load(path));
        const long grownKb = statusKb("VmHWM:") - before;
        QVERIFY2(grownKb < 8 * 1024, qPrintable(QString::number(grownKb)));
        QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
        QFile::remove(path);
    }

    // A cut-off file that declares a huge picture holds no more memory than its data fills.
    void cutHugeJpegStaysSmall() {
        QImage big(4000, 3000, QImage::Format_RGB32);
        big.fill(qRgb(20, 90, 200));
        const QByteArray j = jpegOf(big, false);
        const QString path = file(j.left(j.size() / 10));
        QVERIFY(resetPeak());
        const long before = statusKb("VmHWM:");
        QVERIFY(!picture::load(path));
        const long grownKb = statusKb("VmHWM:") - before;
        // The whole picture would be 48 MB.
        QVERIFY2(grownKb < 16 * 1024, qPrintable(QString::number(grownKb)));
    }

    // A thread that keeps picture memory decodes its next picture into the last
    // one's, with exactly the pixels a fresh decode gives; a cleared picture and a
    // thread that does not keep get fresh memory.
    void keptMemory() {
        if (platform::portable()) QSKIP("a portable build maps no 2 MB pages, so it keeps none");
        auto pattern = [](int w, int h, int seed) {
            QImage img(w, h, QImage::Format_RGB32);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    img.setPixel(x, y,
                                 qRgb((x * 7 + seed) & 255, (y * 3 + x) & 255, (x ^ y) & 255));
            return img;
        };
        const QImage a = pattern(4000, 3000, 1), b = pattern(3900, 2900, 2);
        const QString pa = file(jpegOf(a, false)), pb = file(jpegOf(b, false));
        QImage freshB;
        const uchar* firstAt = nullptr;
        const uchar* secondAt = nullptr;
        bool zeroed = true;
        std::unique_ptr<QThread> other(QThread::create([&] { freshB = *picture::load(pb); }));
        other->start();
        other->wait();
        QImage keptB;
        std::unique_ptr<QThread> keeping(QThread::create([&] {
            keepPictureMemory();
            {
                const QImage first = *picture::load(pa);
                firstAt = first.constBits();
            }
            keptB = *picture::load(pb);
            secondAt = keptB.constBits();
            const uchar* bAt = keptB.constBits();
            keptB = keptB.copy(); // freed here: kept again
            const QImage cleared = zeroedImage(4000, 3000, QImage::Format_RGB32);
            zeroed = cleared.constBits() != bAt;
            for (int y = 0; zeroed && y < cleared.height(); y += 7) {
                const auto* row = reinterpret_cast<const quint32*>(cleared.constScanLine(y));
                zeroed = std::all_of(row, row + cleared.width(), [](quint32 v) { return v == 0; });
            }
        }));
        keeping->start();
        keeping->wait();
        QCOMPARE(secondAt, firstAt);
        QVERIFY(zeroed);
        QCOMPARE(keptB, freshB);
    }

    void pathsThatAreNoPicture() {
        QString why;
        QVERIFY(!picture::load(QStringLiteral("/no/such/file.jpg"), &why));
        QVERIFY(!picture::load(dir.path(), &why));
        const auto empty = picture::load(QString());
        QVERIFY(empty && empty->isNull());
    }

  private:
    // Lets the peak figure measure from here on.
    static bool resetPeak() {
        QFile f(QStringLiteral("/proc/self/clear_refs"));
        return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
    }
};

QTEST_MAIN(TestLoad)
#include "test_load.moc"
