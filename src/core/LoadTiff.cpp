#include "core/LoadFormats.h"
#include "core/Parallel.h"
#include "core/Picture.h"
#include "core/Platform.h"

#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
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
// An Orientation outside 1 to 8 is no fault of the pixels: libtiff keeps the
// default of 1, as the EXIF path reads such a tag.
int keepError(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
    auto* why = static_cast<QString*>(user);
    if (why->isEmpty()) {
        char text[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral" // libtiff's own format
        std::vsnprintf(text, sizeof text, fmt, ap);
#pragma GCC diagnostic pop
        static const QRegularExpression orientation(
            QStringLiteral("(^|: )Bad value \\d+ for \"?Orientation\"? tag$"));
        const QString said = QString::fromLocal8Bit(text);
        if (!orientation.match(said).hasMatch()) *why = said;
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

// The most pixels a strip read as one band may hold (64 MB as RGBA); a file of
// larger strips is read whole.
constexpr qint64 kBandPixels = qint64(16) << 20;
// What the threads of one picture hold at once, their bands' pixels and buffers.
constexpr qint64 kStreamBytes = qint64(64) << 20;
// The pixels of the band a decoded strip or tile is handed on in.
constexpr qint64 kPassPixels = qint64(256) << 10;
// What the tables of tiles (or strips) of all of a picture's threads may take:
// libtiff holds 16 bytes an entry, and reads a BigTIFF's 8-byte entries beside them.
constexpr qint64 kTableBytes = qint64(256) << 20;
constexpr qint64 kTableEntryBytes = 24;

// An open first page: the size is judged before any pixel buffer exists.
struct OpenTiff {
    QString error; // libtiff's own message, kept by its handler
    std::unique_ptr<TIFFOpenOptions, OptionsFree> options;
    std::unique_ptr<TIFF, Closer> tif;
    uint32_t width = 0, height = 0, units = 0;
    uint16_t photometric = 0xFFFF, turn = ORIENTATION_TOPLEFT, bits = 0, samples = 1,
             planar = PLANARCONFIG_CONTIG;
    bool grey16() const {
        return bits == 16 && samples == 1 &&
               (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE);
    }
    // 8-bit RGB or grey, one plane: its samples are the pixels libtiff's RGBA
    // reader would give, so they are taken as decoded.
    bool plain8() const {
        return bits == 8 && planar == PLANARCONFIG_CONTIG &&
               ((photometric == PHOTOMETRIC_RGB && samples == 3) ||
                (photometric == PHOTOMETRIC_MINISBLACK && samples == 1));
    }
};

// Reads the first page's header through an open handle; false with the reason.
// `any`: no limit on the size (the caller never holds the picture whole).
bool openWith(OpenTiff& t, thandle_t handle, TIFFReadWriteProc read, TIFFSeekProc seek,
              TIFFSizeProc size, bool any, QString* why) {
    auto fail = [why, &t](const QString& reason) {
        if (why) *why = t.error.isEmpty() ? reason : t.error;
        return false;
    };
    t.options.reset(TIFFOpenOptionsAlloc());
    TIFFOpenOptionsSetErrorHandlerExtR(t.options.get(), keepError, &t.error);
    TIFFOpenOptionsSetWarningHandlerExtR(t.options.get(), quiet, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(t.options.get(), tmsize_t(kMaxPixels) * 8);
    // Band by band the file is read, not mapped: its pages are not held either.
    // The tables of tiles are read when first needed ("D"), once their size is judged.
    t.tif.reset(TIFFClientOpenExt("picture", any ? "rmD" : "rD", handle, read, writeProc, seek,
                                  closeProc, size, mapProc, unmapProc, t.options.get()));
    if (!t.tif) return fail(QStringLiteral("corrupt TIFF"));
    TIFFGetField(t.tif.get(), TIFFTAG_IMAGEWIDTH, &t.width);
    TIFFGetField(t.tif.get(), TIFFTAG_IMAGELENGTH, &t.height);
    if (t.width == 0 || t.height == 0) return fail(QStringLiteral("no size"));
    TIFFGetField(t.tif.get(), TIFFTAG_PHOTOMETRIC, &t.photometric);
    TIFFGetFieldDefaulted(t.tif.get(), TIFFTAG_ORIENTATION, &t.turn);
    TIFFGetFieldDefaulted(t.tif.get(), TIFFTAG_BITSPERSAMPLE, &t.bits);
    TIFFGetFieldDefaulted(t.tif.get(), TIFFTAG_SAMPLESPERPIXEL, &t.samples);
    TIFFGetFieldDefaulted(t.tif.get(), TIFFTAG_PLANARCONFIG, &t.planar);
    // Every plane's tiles (or strips), counted from the size in 64 bits before any
    // table is read.
    qint64 units = 1;
    if (TIFFIsTiled(t.tif.get())) {
        uint32_t across = 0, down = 0;
        TIFFGetField(t.tif.get(), TIFFTAG_TILEWIDTH, &across);
        TIFFGetField(t.tif.get(), TIFFTAG_TILELENGTH, &down);
        if (across > 0 && down > 0)
            units =
                (qint64(t.width) + across - 1) / across * ((qint64(t.height) + down - 1) / down);
    } else {
        uint32_t rows = 0;
        TIFFGetFieldDefaulted(t.tif.get(), TIFFTAG_ROWSPERSTRIP, &rows);
        if (rows > 0) units = (qint64(t.height) + rows - 1) / rows;
    }
    if (t.planar == PLANARCONFIG_SEPARATE) units *= std::max<qint64>(t.samples, 1);
    if (units > kMaxTiffUnits)
        return fail(QStringLiteral("more than %1 tiles or strips").arg(kMaxTiffUnits));
    t.units = uint32_t(units);
    if (!any && !fits(t.width, t.height)) return fail(QStringLiteral("picture too large"));
    return true;
}

// True when a tile or strip has no data where the file says it is (offset or
// length 0): libtiff would read it as zeros, a count of pixels never stored.
bool missing(TIFF* tif, uint32_t unit) {
    int err = 0;
    const uint64_t at = TIFFGetStrileOffsetWithErr(tif, unit, &err);
    if (err != 0 || at == 0) return true;
    return TIFFGetStrileByteCountWithErr(tif, unit, &err) == 0 || err != 0;
}

// Any tile or strip of the page without its data.
bool anyMissing(const OpenTiff& t) {
    for (uint32_t i = 0; i < t.units; ++i)
        if (missing(t.tif.get(), i)) return true;
    return false;
}

const QString kMissing = QStringLiteral("a tile or strip without data (offset or length 0)");

bool openTiff(QFile& file, OpenTiff& t, bool any, QString* why) {
    if (paletteWithoutMap(file)) {
        if (why) *why = QStringLiteral("palette TIFF without a colour map");
        return false;
    }
    if (!file.seek(0)) {
        if (why) *why = QStringLiteral("cannot be read");
        return false;
    }
    return openWith(t, &file, readProc, seekProc, sizeProc, any, why);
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

// The tiles of a tiled page, or the strips of one in strips, in rows as stored.
struct Units {
    uint32_t across = 0, down = 0; // a unit's columns and rows
    uint32_t columns = 1, count = 0;
    bool tiled = false;
    QRect at(uint32_t i, const OpenTiff& t) const {
        const uint32_t x = (i % columns) * across, y = (i / columns) * down;
        return QRect(int(x), int(y), int(std::min(across, t.width - x)),
                     int(std::min(down, t.height - y)));
    }
};

std::optional<Units> unitsOf(const OpenTiff& t) {
    Units u;
    u.tiled = TIFFIsTiled(t.tif.get());
    if (u.tiled) {
        TIFFGetField(t.tif.get(), TIFFTAG_TILEWIDTH, &u.across);
        TIFFGetField(t.tif.get(), TIFFTAG_TILELENGTH, &u.down);
    } else {
        u.across = t.width;
        TIFFGetFieldDefaulted(t.tif.get(), TIFFTAG_ROWSPERSTRIP, &u.down);
        u.down = std::min(u.down, t.height);
    }
    if (u.across == 0 || u.down == 0 || qint64(u.across) * u.down > kBandPixels)
        return std::nullopt; // a few huge strips (or tiles) are read whole, if at all
    u.columns = (t.width + u.across - 1) / u.across;
    const qint64 n = qint64(u.columns) * ((t.height + u.down - 1) / u.down);
    if (n > qint64(UINT32_MAX)) return std::nullopt;
    u.count = uint32_t(n);
    return u;
}

// The file read by position through a handle of each thread's own, so that
// several can read at once.
struct At {
    QFile* file = nullptr;
    qint64 pos = 0, size = 0;
};
tmsize_t readAt(thandle_t h, void* into, tmsize_t n) {
    auto* a = static_cast<At*>(h);
    const qint64 got = platform::readAt(*a->file, static_cast<char*>(into), qint64(n), a->pos);
    if (got > 0) a->pos += got;
    return tmsize_t(std::max<qint64>(got, 0));
}
toff_t seekAt(thandle_t h, toff_t offset, int whence) {
    auto* a = static_cast<At*>(h);
    qint64 to = qint64(offset);
    if (whence == SEEK_CUR) to += a->pos;
    if (whence == SEEK_END) to += a->size;
    if (to < 0) return toff_t(-1);
    a->pos = to;
    return toff_t(to);
}
toff_t sizeAt(thandle_t h) {
    return toff_t(static_cast<At*>(h)->size);
}

// One thread's reading: its own handle, opened at its first unit.
struct Reader {
    At at;
    OpenTiff t;
    TIFFRGBAImage rgba{};
    bool open = false, rgbaBegun = false;
    std::vector<uint8_t> samples;
    QImage raw;
    ~Reader() {
        if (rgbaBegun) TIFFRGBAImageEnd(&rgba);
    }
    bool start(const At& file, QString* why) {
        at = file;
        open = true;
        if (!openWith(t, &at, readAt, seekAt, sizeAt, true, why)) return false;
        if (t.plain8()) return true;
        rgbaBegun = beginRgba(t, rgba, why);
        return rgbaBegun;
    }
    // The unit's pixels as read, given on in bands: RGB32, or ARGB32 when the page
    // has alpha. A decoded strip is handed on a few rows at a time.
    bool read(const Units& u, uint32_t i, QString* why,
              const std::function<void(const QImage&, QPoint)>& give) {
        const QRect r = u.at(i, t);
        auto fail = [&](const QString& reason) {
            if (why) *why = t.error.isEmpty() ? reason : t.error;
            return false;
        };
        const uint16_t planes = t.planar == PLANARCONFIG_SEPARATE ? t.samples : 1;
        for (uint16_t p = 0; p < planes; ++p) {
            const uint32_t unit =
                u.tiled ? TIFFComputeTile(t.tif.get(), uint32_t(r.x()), uint32_t(r.y()), 0, p)
                        : TIFFComputeStrip(t.tif.get(), uint32_t(r.y()), p);
            if (missing(t.tif.get(), unit)) return fail(kMissing);
        }
        if (t.plain8()) {
            const tmsize_t size = u.tiled ? TIFFTileSize(t.tif.get()) : TIFFStripSize(t.tif.get());
            const size_t line = size_t(u.across) * t.samples;
            if (size < tmsize_t(line) * r.height()) return fail(QStringLiteral("corrupt TIFF"));
            samples.resize(size_t(size));
            const tmsize_t got =
                u.tiled ? TIFFReadEncodedTile(
                              t.tif.get(),
                              TIFFComputeTile(t.tif.get(), uint32_t(r.x()), uint32_t(r.y()), 0, 0),
                              samples.data(), size)
                        : TIFFReadEncodedStrip(t.tif.get(),
                                               TIFFComputeStrip(t.tif.get(), uint32_t(r.y()), 0),
                                               samples.data(), size);
            const size_t need = line * size_t(r.height() - 1) + size_t(r.width()) * t.samples;
            if (got < 0 || size_t(got) < need || !t.error.isEmpty())
                return fail(QStringLiteral("corrupt or cut off TIFF data"));
            const int rows = std::clamp(int(kPassPixels / r.width()), 1, r.height());
            for (int y0 = 0; y0 < r.height(); y0 += rows) {
                const int n = std::min(rows, r.height() - y0);
                // Qt's own conversion, with its vector code: R, G, B bytes (or grey)
                // to the RGB32 words every count reads.
                const QImage as(samples.data() + line * size_t(y0), r.width(), n, qsizetype(line),
                                t.samples == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
                const QImage rgb = as.convertToFormat(QImage::Format_RGB32);
                if (rgb.isNull()) return fail(QStringLiteral("no memory for the picture"));
                give(rgb, r.topLeft() + QPoint(0, y0));
            }
            return true;
        }
        // libtiff gives premultiplied RGBA, one 32-bit word a pixel, red in its low byte.
        if (raw.size() != r.size()) raw = QImage(r.size(), QImage::Format_RGBA8888_Premultiplied);
        if (raw.isNull()) return fail(QStringLiteral("no memory for the picture"));
        rgba.row_offset = r.y();
        rgba.col_offset = r.x();
        if (!TIFFRGBAImageGet(&rgba, reinterpret_cast<uint32_t*>(raw.bits()), uint32_t(r.width()),
                              uint32_t(r.height())) ||
            !t.error.isEmpty())
            return fail(QStringLiteral("corrupt or cut off TIFF data"));
        give(raw.convertToFormat(rgba.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32),
             r.topLeft());
        return true;
    }
};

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
    if (anyMissing(t)) return fail(kMissing);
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

bool tiffBands(QFile& file, int* orientation) {
    OpenTiff t;
    const qint64 at = file.pos();
    const bool ok = openTiff(file, t, true, nullptr) && !t.grey16() && unitsOf(t);
    if (ok) *orientation = t.turn;
    t.tif.reset();
    file.seek(at);
    return ok;
}

bool streamTiff(QFile& file, const Bands& how, const std::function<void(int, int, int)>& begin,
                const std::function<void(const QImage&, QPoint, int)>& band, QString* why) {
    OpenTiff first;
    if (!openTiff(file, first, true, why)) return false;
    const std::optional<Units> units = unitsOf(first);
    if (first.grey16() || !units) {
        if (why) *why = QStringLiteral("not read in bands");
        return false;
    }
    const int parts = std::max(1, how.parts);
    const uint32_t taken = units->count > uint32_t(how.part)
                               ? (units->count - uint32_t(how.part) - 1) / uint32_t(parts) + 1
                               : 0;
    // As many threads as the picture's size pays for and the memory bound allows:
    // a unit's samples (and libtiff's own copy of them, as stored) and a pass of
    // 8-bit pixels, or libtiff's RGBA of the unit, converted and shown over white.
    const qint64 unitPixels = qint64(units->across) * units->down;
    const qint64 unitBytes =
        first.plain8() ? unitPixels * first.samples * 2 + kPassPixels * 8 : unitPixels * 12;
    const qint64 pixels = qint64(first.width) * first.height;
    // Each thread's handle holds the tables: together within kTableBytes, whatever
    // the number of cores (one thread at least).
    const qint64 tables = std::max<qint64>(qint64(first.units) * kTableEntryBytes, 1);
    const int workers =
        int(std::clamp<qint64>(std::min({qint64(how.threads), qint64(taken), pixels >> 22,
                                         kStreamBytes / unitBytes, kTableBytes / tables}),
                               1, 256));
    begin(int(first.width), int(first.height), workers);
    const At file0{&file, 0, file.size()};
    first.tif.reset();

    std::atomic<uint32_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex lock;
    QString fault;
    auto work = [&](int w) {
        Reader reader;
        QString why1;
        for (uint32_t k; !stop.load(std::memory_order_relaxed) &&
                         (k = next.fetch_add(1, std::memory_order_relaxed)) < taken;) {
            const uint32_t i = uint32_t(how.part) + k * uint32_t(parts);
            const bool ok =
                (reader.open || reader.start(file0, &why1)) &&
                reader.read(*units, i, &why1, [&](const QImage& b, QPoint at) { band(b, at, w); });
            if (!ok) {
                const std::lock_guard<std::mutex> g(lock);
                if (!stop.exchange(true))
                    fault = why1.isEmpty() ? QStringLiteral("corrupt TIFF") : why1;
                return;
            }
        }
    };
    forEachWorker(workers, work);
    if (stop.load()) {
        if (why) *why = fault;
        return false;
    }
    return true;
}

} // namespace picture::detail
