// A PNG read row by row with libpng, for pictures counted band by band. Only the
// layouts whose pixels are plainly those of Qt's whole-picture reading are taken:
// 8 bits a sample (16 where opaque), not interlaced, transparency only in a
// palette, no EXIF; the rest is read whole by Qt.

#include "core/LoadFormats.h"
#include "core/Picture.h"

#include <QRgba64>
#include <csetjmp>
#include <png.h>
#include <vector>

namespace picture::detail {
namespace {

struct Reader {
    QFile* file = nullptr;
    bool ranOut = false;
};

void readBytes(png_structp png, png_bytep out, size_t n) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    if (r->file->read(reinterpret_cast<char*>(out), qint64(n)) != qint64(n)) {
        r->ranOut = true;
        png_error(png, "cut off");
    }
}

void quiet(png_structp, png_const_charp) {}

// Everything that must outlive a jump back to setjmp lives here.
struct Job {
    png_structp png = nullptr;
    png_infop info = nullptr;
    Reader reader;
    QImage band;
    std::vector<quint16> samples; // a row of 16-bit samples
    QString why;                  // empty when the layout is only left to Qt
    ~Job() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Reads the header and, with `band`, every row; false with job.why on a fault,
// false without one for a layout left to Qt.
bool run(Job& job, QFile& file, int rows, const std::function<void(int, int)>* begin,
         const std::function<void(QImage&, QPoint)>* band) {
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, quiet);
    if (!job.png) return false;
    job.info = png_create_info_struct(job.png);
    if (!job.info) return false;
    if (setjmp(png_jmpbuf(job.png))) {
        job.why = job.reader.ranOut ? QStringLiteral("cut off") : QStringLiteral("corrupt PNG");
        return false;
    }
    job.reader.file = &file;
    png_set_read_fn(job.png, &job.reader, readBytes);
    png_read_info(job.png, job.info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(job.png, job.info, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
    const bool transparent = png_get_valid(job.png, job.info, PNG_INFO_tRNS) != 0;
    bool turned = false;
#ifdef PNG_eXIf_SUPPORTED
    turned = png_get_valid(job.png, job.info, PNG_INFO_eXIf) != 0;
#endif
    const bool plain = colour == PNG_COLOR_TYPE_RGB || colour == PNG_COLOR_TYPE_RGB_ALPHA ||
                       colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA ||
                       colour == PNG_COLOR_TYPE_PALETTE;
    // 16 bits a sample only where they are opaque: Qt makes 8 of them to the nearest.
    const bool wide = depth == 16 && !transparent &&
                      (colour == PNG_COLOR_TYPE_RGB || colour == PNG_COLOR_TYPE_GRAY);
    if ((depth != 8 && !wide) || interlace != PNG_INTERLACE_NONE || !plain || turned || w == 0 ||
        h == 0 || (transparent && colour != PNG_COLOR_TYPE_PALETTE))
        return false;
    const bool alpha = (colour & PNG_COLOR_MASK_ALPHA) || transparent;
    // Every layout to B, G, R, A samples: an RGB32 or ARGB32 row on this byte order,
    // or 16-bit ones, to be made 8.
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(job.png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(job.png);
    if (transparent) png_set_tRNS_to_alpha(job.png);
    if (!alpha) png_set_filler(job.png, wide ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(job.png);
    if (wide && Q_BYTE_ORDER == Q_LITTLE_ENDIAN) png_set_swap(job.png); // to the host's order
    png_read_update_info(job.png, job.info);
    if (png_get_rowbytes(job.png, job.info) != size_t(w) * (wide ? 8 : 4)) return false;
    if (!band) return true; // the header was all that was asked
    (*begin)(int(w), int(h));
    const int n = std::max(1, std::min(rows, int(h)));
    if (wide) job.samples.resize(size_t(w) * 4);
    job.band = QImage(int(w), n, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (job.band.isNull()) {
        job.why = QStringLiteral("no memory for the picture");
        return false;
    }
    for (int y = 0; y < int(h); y += n) {
        const int m = std::min(n, int(h) - y);
        for (int k = 0; k < m; ++k) {
            if (!wide) {
                png_read_row(job.png, job.band.scanLine(k), nullptr);
                continue;
            }
            png_read_row(job.png, reinterpret_cast<png_bytep>(job.samples.data()), nullptr);
            auto* out = reinterpret_cast<QRgb*>(job.band.scanLine(k));
            const quint16* in = job.samples.data();
            for (png_uint_32 x = 0; x < w; ++x, in += 4)
                out[x] = QRgba64::fromRgba64(in[2], in[1], in[0], 0xFFFF).toArgb32();
        }
        if (m != n) job.band = job.band.copy(0, 0, int(w), m);
        (*band)(job.band, QPoint(0, y));
    }
    png_read_end(job.png, nullptr);
    return true;
}

} // namespace

bool pngBands(QFile& file) {
    const qint64 at = file.pos();
    Job job;
    const bool ok = file.seek(0) && run(job, file, 0, nullptr, nullptr);
    file.seek(at);
    return ok;
}

bool streamPng(QFile& file, int rows, const std::function<void(int, int)>& begin,
               const std::function<void(QImage&, QPoint)>& band, QString* why) {
    Job job;
    const bool ok = file.seek(0) && run(job, file, rows, &begin, &band);
    if (!ok && why) *why = job.why.isEmpty() ? QStringLiteral("corrupt PNG") : job.why;
    return ok;
}

} // namespace picture::detail
