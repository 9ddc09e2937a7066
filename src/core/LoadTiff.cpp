#include "core/LoadFormats.h"
#include "core/Picture.h"

#include <QtEndian>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <memory>
#include <tiffio.h>
#include <vector>

namespace picture::detail {
namespace {

// libtiff reads through the open file, and maps it: its tile reader fails on
// uncompressed tiles without a mapping, and a mapping costs only what is read.
tmsize_t readProc(thandle_t h, void* into, tmsize_t n) {
    return tmsize_t(static_cast<QFile*>(h)->read(static_cast<char*>(into), qint64(n)));
}
tmsize_t writeProc(thandle_t, void*, tmsize_t) {
    return 0;
}
toff_t seekProc(thandle_t h, toff_t offset, int whence) {
    auto* f = static_cast<QFile*>(h);
    qint64 to = qint64(offset);
    if (whence == SEEK_CUR) to += f->pos();
    if (whence == SEEK_END) to += f->size();
    return to >= 0 && f->seek(to) ? toff_t(to) : toff_t(-1);
}
int closeProc(thandle_t) {
    return 0;
}
toff_t sizeProc(thandle_t h) {
    return toff_t(static_cast<QFile*>(h)->size());
}
int mapProc(thandle_t h, void** base, toff_t* size) {
    auto* f = static_cast<QFile*>(h);
    uchar* p = f->size() > 0 ? f->map(0, f->size()) : nullptr;
    if (!p) return 0;
    *base = p;
    *size = toff_t(f->size());
    return 1;
}
void unmapProc(thandle_t h, void* base, toff_t) {
    static_cast<QFile*>(h)->unmap(static_cast<uchar*>(base));
}

// The first error libtiff reports is the reason given; warnings are stepped over.
int keepError(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
    auto* why = static_cast<QString*>(user);
    if (why->isEmpty()) {
        char text[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral" // libtiff's own format
        std::vsnprintf(text, sizeof text, fmt, ap);
#pragma GCC diagnostic pop
        *why = QString::fromLocal8Bit(text);
    }
    return 1;
}
int quiet(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct Closer {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
struct OptionsFree {
    void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};
struct RgbaEnd {
    TIFFRGBAImage* img;
    ~RgbaEnd() { TIFFRGBAImageEnd(img); }
};

// 16-bit grey read sample by sample: libtiff's RGBA reader drops the low byte, and
// every format here makes 8 bits of 16 as v / 257 to the nearest.
bool readGrey16(TIFF* tif, QImage& img, bool minIsWhite) {
    const auto w = uint32_t(img.width()), h = uint32_t(img.height());
    auto put = [&](uint32_t x, uint32_t y, uint16_t v) {
        const int g = (v + 128) / 257;
        const int d = minIsWhite ? 255 - g : g;
        reinterpret_cast<QRgb*>(img.scanLine(int(y)))[x] = qRgb(d, d, d);
    };
    if (TIFFIsTiled(tif)) {
        uint32_t tw = 0, th = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
        const tmsize_t size = TIFFTileSize(tif);
        if (tw == 0 || th == 0 || size < tmsize_t(tw) * th * 2) return false;
        std::vector<uint16_t> tile(size_t(size) / 2);
        for (uint32_t ty = 0; ty < h; ty += th)
            for (uint32_t tx = 0; tx < w; tx += tw) {
                if (TIFFReadTile(tif, tile.data(), tx, ty, 0, 0) < 0) return false;
                for (uint32_t y = ty; y < std::min(h, ty + th); ++y)
                    for (uint32_t x = tx; x < std::min(w, tx + tw); ++x)
                        put(x, y, tile[size_t(y - ty) * tw + (x - tx)]);
            }
        return true;
    }
    const tmsize_t size = TIFFScanlineSize(tif);
    if (size < tmsize_t(w) * 2) return false;
    std::vector<uint16_t> row(size_t(size) / 2 + 1);
    for (uint32_t y = 0; y < h; ++y) {
        if (TIFFReadScanline(tif, row.data(), y, 0) < 0) return false;
        for (uint32_t x = 0; x < w; ++x) put(x, y, row[x]);
    }
    return true;
}

// True when the first directory, as written, is a palette picture without its
// colour map: libtiff would quietly read such a file as grey.
bool paletteWithoutMap(QFile& file) {
    if (!file.seek(0)) return false;
    const QByteArray h = file.read(16);
    if (h.size() < 8) return false;
    const bool le = h.startsWith("II");
    auto u16 = [le](const char* p) {
        return le ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
    };
    auto u32 = [le](const char* p) {
        return le ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
    };
    auto u64 = [le](const char* p) {
        return le ? qFromLittleEndian<quint64>(p) : qFromBigEndian<quint64>(p);
    };
    const bool big = u16(h.constData() + 2) == 43; // BigTIFF
    if (big && h.size() < 16) return false;
    const quint64 at = big ? u64(h.constData() + 8) : u32(h.constData() + 4);
    if (at > quint64(file.size()) || !file.seek(qint64(at))) return false;
    const QByteArray n = file.read(big ? 8 : 2);
    if (n.size() != (big ? 8 : 2)) return false;
    const quint64 count = std::min<quint64>(big ? u64(n.constData()) : u16(n.constData()), 4096);
    const int entry = big ? 20 : 12;
    const QByteArray entries = file.read(qint64(count) * entry);
    bool palette = false, map = false;
    for (qsizetype i = 0; i + entry <= entries.size(); i += entry) {
        const char* e = entries.constData() + i;
        const quint16 tag = u16(e), type = u16(e + 2);
        const char* value = e + (big ? 12 : 8);
        if (tag == TIFFTAG_PHOTOMETRIC)
            palette = (type == TIFF_SHORT ? u16(value) : u32(value)) == PHOTOMETRIC_PALETTE;
        if (tag == TIFFTAG_COLORMAP) map = true;
    }
    return palette && !map;
}

// The most pixels a band of a TIFF holds (64 MB as RGBA): past it, a row of tiles
// is read tile by tile.
constexpr qint64 kBandPixels = qint64(16) << 20;

// An open first page: the size is judged before any pixel buffer exists.
struct OpenTiff {
    QString error; // libtiff's own message, kept by its handler
    std::unique_ptr<TIFFOpenOptions, OptionsFree> options;
    std::unique_ptr<TIFF, Closer> tif;
    uint32_t width = 0, height = 0;
    uint16_t photometric = 0xFFFF, turn = ORIENTATION_TOPLEFT, bits = 0, samples = 1;
    bool grey16() const {
        return bits == 16 && samples == 1 &&
               (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE);
    }
};

// Opens the file's first page; false with the reason. `any`: no limit on the size
// (the caller never holds the picture whole).
bool openTiff(QFile& file, OpenTiff& t, bool any, QString* why) {
    auto fail = [why, &t](const QString& reason) {
        if (why) *why = t.error.isEmpty() ? reason : t.error;
        return false;
    };
    if (paletteWithoutMap(file)) return fail(QStringLiteral("palette TIFF without a colour map"));
    if (!file.seek(0)) return fail(QStringLiteral("cannot be read"));
    t.options.reset(TIFFOpenOptionsAlloc());
    TIFFOpenOptionsSetErrorHandlerExtR(t.options.get(), keepError, &t.error);
    TIFFOpenOptionsSetWarningHandlerExtR(t.options.get(), quiet, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(t.options.get(), tmsize_t(kMaxPixels) * 8);
    // Band by band the file is read, not mapped: its pages are not held either.
    t.tif.reset(TIFFClientOpenExt("picture", any ? "rm" : "r", &file, readProc, writeProc, seekProc,
                                  closeProc, sizeProc, mapProc, unmapProc, t.options.get()));
    if (!t.tif) return fail(QStringLiteral("corrupt TIFF"));
    TIFFGetField(t.tif.get(), TIFFTAG_IMAGEWIDTH, &t.width);
    TIFFGetField(t.tif.get(), TIFFTAG_IMAGELENGTH, &t.height);
    if (t.width == 0 || t.height == 0) return fail(QStringLiteral("no size"));
    if (!any && !fits(t.width, t.height)) return fail(QStringLiteral("picture too large"));
    TIFFGetField(t.tif.get(), TIFFTAG_PHOTOMETRIC, &t.photometric);
    TIFFGetFieldDefaulted(t.tif.get(), TIFFTAG_ORIENTATION, &t.turn);
    TIFFGetFieldDefaulted(t.tif.get(), TIFFTAG_BITSPERSAMPLE, &t.bits);
    TIFFGetFieldDefaulted(t.tif.get(), TIFFTAG_SAMPLESPERPIXEL, &t.samples);
    return true;
}

bool beginRgba(OpenTiff& t, TIFFRGBAImage& rgba, QString* why) {
    char message[1024] = {};
    if (!TIFFRGBAImageOK(t.tif.get(), message) ||
        !TIFFRGBAImageBegin(&rgba, t.tif.get(), 1, message)) {
        if (why) *why = QString::fromLocal8Bit(message);
        return false;
    }
    // Rows as stored: the orientation is applied afterwards, as for every format.
    rgba.req_orientation = ORIENTATION_TOPLEFT;
    rgba.orientation = ORIENTATION_TOPLEFT;
    return true;
}

} // namespace

// The first page through libtiff's RGBA reader, which knows strips and tiles, 1 to
// 16 bits, planar layouts, palettes, YCbCr and CMYK. The size is judged before any
// pixel buffer exists, and any read error refuses the file.
std::optional<QImage> readTiff(QFile& file, int* orientation, QString* why) {
    OpenTiff t;
    if (!openTiff(file, t, false, why)) return std::nullopt;
    auto fail = [why, &t](const QString& reason) -> std::optional<QImage> {
        if (why) *why = t.error.isEmpty() ? reason : t.error;
        return std::nullopt;
    };
    *orientation = t.turn;
    if (t.grey16()) {
        QImage img(int(t.width), int(t.height), QImage::Format_RGB32);
        if (img.isNull()) return fail(QStringLiteral("no memory for the picture"));
        if (!readGrey16(t.tif.get(), img, t.photometric == PHOTOMETRIC_MINISWHITE) ||
            !t.error.isEmpty())
            return fail(QStringLiteral("corrupt or cut off TIFF data"));
        return img;
    }
    TIFFRGBAImage rgba{};
    if (!beginRgba(t, rgba, why)) return std::nullopt;
    const RgbaEnd end{&rgba};
    // libtiff gives premultiplied RGBA, one 32-bit word a pixel, red in its low byte.
    QImage img(int(t.width), int(t.height), QImage::Format_RGBA8888_Premultiplied);
    if (img.isNull()) return fail(QStringLiteral("no memory for the picture"));
    if (!TIFFRGBAImageGet(&rgba, reinterpret_cast<uint32_t*>(img.bits()), t.width, t.height))
        return fail(QStringLiteral("corrupt or cut off TIFF data"));
    if (!t.error.isEmpty()) return fail(t.error);
    return rgba.alpha ? img.convertToFormat(QImage::Format_ARGB32)
                      : img.convertToFormat(QImage::Format_RGB32);
}

std::optional<int> tiffBands(QFile& file, int* orientation) {
    OpenTiff t;
    const qint64 at = file.pos();
    const bool ok = openTiff(file, t, true, nullptr);
    std::optional<int> rows;
    if (ok && !t.grey16()) {
        uint32_t n = 0;
        if (TIFFIsTiled(t.tif.get()))
            TIFFGetField(t.tif.get(), TIFFTAG_TILELENGTH, &n);
        else
            TIFFGetFieldDefaulted(t.tif.get(), TIFFTAG_ROWSPERSTRIP, &n);
        n = std::min(n, t.height);
        // A band is a strip or a row of tiles (or each tile of a row that would be
        // too large), each read once; a file of a few huge strips is read whole.
        if (n > 0 && (TIFFIsTiled(t.tif.get()) || qint64(n) * t.width <= kBandPixels))
            rows = int(n);
        *orientation = t.turn;
    }
    t.tif.reset();
    file.seek(at);
    return rows;
}

bool streamTiff(QFile& file, int rows, const std::function<void(int, int)>& begin,
                const std::function<void(const QImage&, QPoint)>& band, QString* why) {
    OpenTiff t;
    if (!openTiff(file, t, true, why)) return false;
    auto fail = [why, &t](const QString& reason) {
        if (why) *why = t.error.isEmpty() ? reason : t.error;
        return false;
    };
    TIFFRGBAImage rgba{};
    if (!beginRgba(t, rgba, why)) return false;
    const RgbaEnd end{&rgba};
    begin(int(t.width), int(t.height));
    // Whole rows, or tile by tile where a row of tiles is too large.
    uint32_t across = t.width;
    if (TIFFIsTiled(t.tif.get()) && qint64(rows) * t.width > kBandPixels)
        TIFFGetField(t.tif.get(), TIFFTAG_TILEWIDTH, &across);
    if (across == 0) return fail(QStringLiteral("corrupt TIFF"));
    QImage raw(int(across), rows, QImage::Format_RGBA8888_Premultiplied);
    if (raw.isNull()) return fail(QStringLiteral("no memory for the picture"));
    for (uint32_t y = 0; y < t.height; y += uint32_t(rows))
        for (uint32_t x = 0; x < t.width; x += across) {
            const auto n = std::min(uint32_t(rows), t.height - y);
            const auto m = std::min(across, t.width - x);
            rgba.row_offset = int(y);
            rgba.col_offset = int(x);
            if (m != across) raw = QImage(int(m), rows, QImage::Format_RGBA8888_Premultiplied);
            if (raw.isNull()) return fail(QStringLiteral("no memory for the picture"));
            if (!TIFFRGBAImageGet(&rgba, reinterpret_cast<uint32_t*>(raw.bits()), m, n) ||
                !t.error.isEmpty())
                return fail(QStringLiteral("corrupt or cut off TIFF data"));
            const QImage part = n == uint32_t(rows) ? raw : raw.copy(0, 0, raw.width(), int(n));
            // As the whole picture is measured: its alpha shown over white.
            band(flattened(rgba.alpha ? part.convertToFormat(QImage::Format_ARGB32)
                                      : part.convertToFormat(QImage::Format_RGB32)),
                 QPoint(int(x), int(y)));
            if (m != across) raw = QImage(int(across), rows, QImage::Format_RGBA8888_Premultiplied);
        }
    return true;
}

} // namespace picture::detail
