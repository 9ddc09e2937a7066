/*
 * Writes a set of picture files into a folder and lists each with the outcome a load should have.
 * Most come from one 64 x 48 pattern, encoded once per format and then cut short or given false
 * header fields at fixed byte offsets, so those offsets depend on the headers the encoders write.
 * Some entries rely on earlier steps: the CMYK file is converted from deep.png, and the last file
 * is deleted once it is listed.
 */
#pragma once
// A corpus of hostile and unusual picture files, made on the spot (nothing is
// downloaded): empty, random, cut-off and lying files, odd but valid ones, and
// names with blanks and Japanese characters.

#include "Support.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>
#include <random>

// topLeft means something only while knownPixel is true. For Either, size applies if the file does
// load.
struct CorpusFile {
    QString path;
    enum Outcome { Loads, Fails, Either } outcome;
    QSize size;   // of a file that loads
    QRgb topLeft; // its top-left pixel as the work area shows it, when known
    bool knownPixel = false;
};

// A GIF whose two-colour palette is indexed with 3.
inline QByteArray gifOutOfRangeIndex() {
    QByteArray out("GIF89a");
    // Width and height are little-endian, and 0x80 announces a global palette of two entries. The
    // length is passed because the bytes contain zeros, which would end a plain string.
    out.append("\x04\x00\x02\x00\x80\x00\x00", 7); // 4 x 2, two colours
    out.append("\xFF\x00\x00\x00\x00\xFF", 6);     // red, blue
    out.append(",\x00\x00\x00\x00\x04\x00\x02\x00\x00", 10);
    out.append(char(2)); // minimum code size 2: clear 4, end 5
    // 3-bit codes: clear, then 3 (no such colour) eight times, end.
    quint32 acc = 0;
    int bits = 0;
    QByteArray codes;
    // Codes are packed from the lowest bit up. The codes 4, 3, 3 give 4 + 24 + 192 = 220, so the
    // byte 0xDC goes out and one bit waits for the next code.
    auto emit3 = [&](int code) {
        acc |= quint32(code) << bits;
        bits += 3;
        while (bits >= 8) codes.append(char(acc & 0xFF)), acc >>= 8, bits -= 8;
    };
    emit3(4);
    for (int i = 0; i < 8; ++i) emit3(3);
    emit3(5);
    // Ten codes make 30 bits: three whole bytes are out by now, and the last six bits need a
    // fourth.
    if (bits > 0) codes.append(char(acc & 0xFF));
    // One data block led by its length, then the empty block that ends the image data, then the
    // GIF trailer.
    out.append(char(codes.size())).append(codes).append('\0').append(';');
    return out;
}

inline std::vector<CorpusFile> makeCorpus(const QString& dir) {
    std::vector<CorpusFile> files;
    QDir(dir).mkpath(QStringLiteral("."));
    // The returned pointer is good only until the next entry is added, since the vector may then
    // move its elements. Callers fill in topLeft at once.
    auto add = [&](const QString& name, const QByteArray& bytes, CorpusFile::Outcome o,
                   QSize size = {}) {
        const QString path = writeFile(QDir(dir).filePath(name), bytes);
        files.push_back({path, o, size, 0, false});
        return &files.back();
    };
    const QImage base = patterned(64, 48, 11);
    // GIF holds at most 256 colours.
    const QImage base8 = base.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither)
                             .convertToFormat(QImage::Format_RGB32);
    // The GIF is made from the reduced picture, so its pixels can be compared exactly with base8.
    // JPEG is lossy, so its entries name no known pixel.
    const QByteArray jpg = encoded(base, "JPEG"), bmp = encoded(base, "BMP"), gif = gifOf(base8);
    const QByteArray png = encoded(base, "PNG");
    // The fixed seed gives the same random bytes on every run.
    std::mt19937 rng(77);
    auto randomBytes = [&](int n) {
        QByteArray b(n, '\0');
        for (auto& c : b) c = char(rng() & 0xFF);
        return b;
    };

    for (const char* ext : {"jpg", "gif", "bmp"}) {
        add(QStringLiteral("empty.%1").arg(ext), {}, CorpusFile::Fails);
        add(QStringLiteral("random.%1").arg(ext), randomBytes(4096), CorpusFile::Fails);
    }
    // The start-of-scan segment of a three-component JPEG is 14 bytes with its marker, so the cut
    // falls where the compressed data would begin.
    const qsizetype sos = jpg.indexOf(QByteArrayView("\xFF\xDA", 2));
    add(QStringLiteral("jpeg-after-header.jpg"), jpg.left(sos + 14), CorpusFile::Fails);
    add(QStringLiteral("jpeg-half.jpg"), jpg.left(jpg.size() / 2), CorpusFile::Fails);
    // 13 bytes of signature and screen descriptor plus 256 palette entries of 3 bytes: the cut is
    // just before the first image descriptor.
    add(QStringLiteral("gif-after-header.gif"), gif.left(13 + 768), CorpusFile::Fails);
    add(QStringLiteral("gif-half.gif"), gif.left(gif.size() / 2), CorpusFile::Fails);
    add(QStringLiteral("bmp-after-header.bmp"), bmp.left(54), CorpusFile::Fails);
    add(QStringLiteral("bmp-half.bmp"), bmp.left(bmp.size() / 2), CorpusFile::Fails);

    // A header claiming 100000 x 100000 pixels over only 4096 bytes of them; width is at byte 18,
    // height at 22.
    QByteArray hugeBmp = bmp.left(54 + 4096);
    qToLittleEndian<qint32>(100000, hugeBmp.data() + 18);
    qToLittleEndian<qint32>(100000, hugeBmp.data() + 22);
    add(QStringLiteral("huge-100000.bmp"), hugeBmp, CorpusFile::Fails);
    QByteArray hugeGif = gif;
    // The false size goes into the screen descriptor here and into the image descriptor below, so
    // the two agree.
    for (int at : {6, 8}) qToLittleEndian<quint16>(65535, hugeGif.data() + at);
    const qsizetype desc = 13 + 768;
    for (qsizetype at : {desc + 5, desc + 7}) qToLittleEndian<quint16>(65535, hugeGif.data() + at);
    add(QStringLiteral("huge-65535.gif"), hugeGif.left(hugeGif.size() / 3), CorpusFile::Fails);
    QByteArray hugeJpg = jpg;
    const qsizetype sof = hugeJpg.indexOf(QByteArrayView("\xFF\xC0", 2));
    // After the frame marker come two length bytes and one precision byte, which puts the height
    // at 5 and the width at 7, both big-endian.
    qToBigEndian<quint16>(65500, hugeJpg.data() + sof + 5);
    qToBigEndian<quint16>(65500, hugeJpg.data() + sof + 7);
    add(QStringLiteral("huge-65500.jpg"), hugeJpg, CorpusFile::Fails);

    QByteArray topDown = bmp;
    // A negative BMP height means the top row is stored first. The rows themselves were written
    // bottom first, so row 47 of base becomes the top.
    qToLittleEndian<qint32>(-48, topDown.data() + 22);
    auto* td = add(QStringLiteral("top-down.bmp"), topDown, CorpusFile::Loads, QSize(64, 48));
    td->topLeft = base.pixel(0, 47), td->knownPixel = true; // rows now read top first
    QByteArray zero = bmp;
    qToLittleEndian<qint32>(0, zero.data() + 22);
    add(QStringLiteral("zero-height.bmp"), zero, CorpusFile::Fails);

    add(QStringLiteral("index-out-of-range.gif"), gifOutOfRangeIndex(), CorpusFile::Either,
        QSize(4, 2));
    const QImage second = solid(64, 48, qRgb(9, 9, 9));
    auto* anim = add(QStringLiteral("animated.gif"), gifFrames({base8, second}), CorpusFile::Loads,
                     QSize(64, 48));
    // The first frame is the one expected, not the grey second.
    anim->topLeft = base8.pixel(0, 0), anim->knownPixel = true;
    QImage holes = base8.copy();
    holes.setPixel(0, 0, qRgb(1, 2, 3)); // the colour made transparent
    // gifFrames numbers colours in the order it meets them, so the pixel at (0, 0) has index 0,
    // the index passed as transparent.
    const QByteArray transparentGif = gifFrames({holes}, 0);
    auto* tg =
        add(QStringLiteral("transparent.gif"), transparentGif, CorpusFile::Loads, QSize(64, 48));
    tg->topLeft = qRgb(255, 255, 255), tg->knownPixel = true; // over the white background
    QImage alpha(40, 30, QImage::Format_ARGB32);
    alpha.fill(qRgba(0, 0, 0, 0));
    alpha.setPixel(5, 5, qRgba(255, 0, 0, 255));
    auto* tp = add(QStringLiteral("transparent.png"), encoded(alpha, "PNG"), CorpusFile::Loads,
                   QSize(40, 30));
    tp->topLeft = qRgb(255, 255, 255), tp->knownPixel = true;
    add(QStringLiteral("gray.jpg"),
        encoded(base.convertToFormat(QImage::Format_Grayscale8), "JPEG"), CorpusFile::Loads,
        QSize(64, 48));
    add(QStringLiteral("deep.png"), encoded(base.convertToFormat(QImage::Format_RGBA64), "PNG"),
        CorpusFile::Loads, QSize(64, 48));
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    const QString cmyk = QDir(dir).filePath(QStringLiteral("cmyk.jpg"));
    // Without the convert tool, or when it fails, the entry is left out, so the corpus can be one
    // file shorter.
    if (!convert.isEmpty() &&
        QProcess::execute(convert, {QDir(dir).filePath(QStringLiteral("deep.png")),
                                    QStringLiteral("-depth"), QStringLiteral("8"),
                                    QStringLiteral("-colorspace"), QStringLiteral("CMYK"), cmyk}) ==
            0)
        files.push_back({cmyk, CorpusFile::Loads, QSize(64, 48), 0, false});

    // A folder with a picture's name: the path exists but can't be read as a file.
    QDir(dir).mkpath(QStringLiteral("folder.jpg"));
    files.push_back(
        {QDir(dir).filePath(QStringLiteral("folder.jpg")), CorpusFile::Fails, {}, 0, false});
    auto* locked = add(QStringLiteral("locked.bmp"), bmp, CorpusFile::Either, QSize(64, 48));
    // Takes all permissions away. The outcome is Either because a privileged user can still read
    // the file.
    QFile::setPermissions(locked->path, QFileDevice::Permissions());
    // The folder has to exist first, as writeFile doesn't create it.
    QDir(dir).mkpath(QStringLiteral("写真 の フォルダ"));
    add(QStringLiteral("写真 の フォルダ/湖 の 地図.bmp"), bmp, CorpusFile::Loads, QSize(64, 48));
    add(QStringLiteral("with blanks.gif"), gif, CorpusFile::Loads, QSize(64, 48));
    add(QStringLiteral("valid.jpg"), jpg, CorpusFile::Loads, QSize(64, 48));
    add(QStringLiteral("valid.png"), png, CorpusFile::Loads, QSize(64, 48));
    // Wide enough that one enlargement passes the largest side.
    add(QStringLiteral("wide.bmp"), encoded(patterned(30000, 3, 4), "BMP"), CorpusFile::Loads,
        QSize(30000, 3));
    add(QStringLiteral("no such file.jpg"), {}, CorpusFile::Fails);
    // Only the file goes; its entry stays, naming a path that no longer exists.
    QFile::remove(files.back().path);
    return files;
}
