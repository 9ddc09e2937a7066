#include "core/BigImage.h"
#include "core/LoadFormats.h"
#include "core/Picture.h"

#include <QtEndian>
#include <QtGlobal>
#include <csetjmp>
#include <cstdio>
#include <functional>
#include <jpeglib.h>
// After jpeglib.h: which codes jerror.h defines depends on jconfig.h.
#include <jerror.h>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "RGB32 rows are written as B, G, R, X bytes");

namespace picture::detail {
namespace {

// Progressive files with more scans than this are refused, as libjpeg-turbo's
// own tools do: each scan is a pass over the whole picture, so a few thousand
// tiny scans would keep the window waiting for half a minute.
constexpr int kMaxScans = 100;
constexpr size_t kChunk = 64 * 1024;

struct Source {
    jpeg_source_mgr pub;
    QFile* file;
    JOCTET buffer[kChunk];
    bool ranOut;
};

struct ErrorManager {
    jpeg_error_mgr pub;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Everything that must survive a jump back to setjmp lives here, outside the
// frame that calls it.
struct Job {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    Source src;
    QImage image; // the whole picture, or the band being filled
    QString why;
    // Band by band: rows at a time, each band handed over as it is full.
    int bandRows = 0;
    std::function<void(int, int)> begin;
    std::function<void(QImage&, QPoint)> band;
};

void initSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<Source*>(cinfo->src);
    const qint64 got = src->file->read(reinterpret_cast<char*>(src->buffer), qint64(kChunk));
    if (got <= 0) {
        // Out of data before the decoder was done: the file was cut off.
        src->ranOut = true;
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        src->pub.next_input_byte = src->buffer;
        src->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = size_t(got);
    return TRUE;
}

void skipInput(j_decompress_ptr cinfo, long count) {
    auto* src = reinterpret_cast<Source*>(cinfo->src);
    if (count <= 0) return;
    auto n = size_t(count);
    while (n > src->pub.bytes_in_buffer) {
        n -= src->pub.bytes_in_buffer;
        src->pub.bytes_in_buffer = 0;
        fillInput(cinfo);
        if (src->ranOut) return;
    }
    src->pub.next_input_byte += n;
    src->pub.bytes_in_buffer -= n;
}

void termSource(j_decompress_ptr) {}

[[noreturn]] void failWith(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void errorExit(j_common_ptr cinfo) {
    failWith(cinfo);
}

// What each of libjpeg's warnings means for the picture. A file opens only when
// every row was decoded from its own data: a warning that the data ran out, that
// rows are missing, that the entropy-coded data is corrupt or that the header
// does not fit the data refuses it. Warnings about bytes and metadata the decoder
// steps over open it, as djpeg decodes such files to the same pixels.
struct WarningVerdict {
    int code;
    bool opens;
    const char* reason;
};
constexpr WarningVerdict kWarnings[] = {
    {JWRN_EXTRANEOUS_DATA, true, "stray bytes where a marker was due, stepped over"},
    {JWRN_JFIF_MAJOR, true, "a JFIF version number only"},
    {JWRN_ADOBE_XFORM, true, "an Adobe colour-transform code; the colours follow the components"},
    {JWRN_BOGUS_ICC, true, "a broken ICC profile, which is not used"},
    {JWRN_JPEG_EOF, false, "the file ends before the picture does"},
    {JWRN_HIT_MARKER, false, "a scan's data ends early: the rest would be invented"},
    {JWRN_MUST_RESYNC, false, "a restart marker is missing: rows are lost"},
    {JWRN_HUFF_BAD_CODE, false, "corrupt Huffman-coded data"},
    {JWRN_ARITH_BAD_CODE, false, "corrupt arithmetic-coded data"},
    {JWRN_NOT_SEQUENTIAL, false, "the header's scan parameters do not fit the data"},
    {JWRN_BOGUS_PROGRESSION, false, "the scans do not build the picture in order"},
    {JWRN_TOO_MUCH_DATA, false, "more rows asked for than the picture has"},
};

// Trace messages (level 0 and up) never refuse; an unknown warning does.
void emitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    const int code = cinfo->err->msg_code;
    for (const WarningVerdict& w : kWarnings)
        if (w.code == code) {
            if (w.opens) return;
            break;
        }
    failWith(cinfo);
}

// Arithmetic-coded data may legally end before a scan does (the decoder then
// reads zeros), but a file whose end comes before a scan's last row has been cut
// or lies in its header: those rows would be invented. A scan's data that ends at
// the next scan's marker is a refinement's zeros and is sound.
[[noreturn]] void endedEarly(j_decompress_ptr d) {
    auto* err = reinterpret_cast<ErrorManager*>(d->err);
    qsnprintf(err->message, sizeof err->message, "the file ends at row %u of %u of a scan",
              d->input_iMCU_row * unsigned(d->max_v_samp_factor) * DCTSIZE, d->image_height);
    std::longjmp(err->jump, 1);
}
bool endsBeforeScan(const jpeg_decompress_struct& d) {
    // Huffman data is read ahead: its decoder may meet the end marker while whole
    // rows are still in its bit buffer, and a cut Huffman file runs out instead.
    return d.arith_code && d.input_scan_number > 0 && d.unread_marker == JPEG_EOI &&
           d.input_iMCU_row < d.total_iMCU_rows;
}

void progress(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (endsBeforeScan(*d)) endedEarly(d);
    if (d->input_scan_number > kMaxScans) {
        auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        qsnprintf(err->message, sizeof err->message, "more than %d scans", kMaxScans);
        std::longjmp(err->jump, 1);
    }
}

// Every block of every component costs at least one bit of Huffman-coded data
// in the first scan that carries it, so a header that promises more blocks than
// the file has bits is refused before the decoder sets up its buffers (for a
// progressive file, the whole picture's coefficients).
bool plausible(const jpeg_decompress_struct& c, qint64 bytesLeft) {
    if (c.arith_code) return true;
    qint64 blocks = 0;
    for (int i = 0; i < c.num_components; ++i)
        blocks += qint64(c.comp_info[i].width_in_blocks) * c.comp_info[i].height_in_blocks;
    return blocks <= bytesLeft * 8;
}

// Returns false with job.why set; all objects with destructors are in job.
bool decode(Job& job) {
    jpeg_decompress_struct& cinfo = job.cinfo;
    cinfo.err = jpeg_std_error(&job.err.pub);
    job.err.pub.error_exit = errorExit;
    job.err.pub.emit_message = emitMessage;
    if (setjmp(job.err.jump)) {
        if (job.src.ranOut)
            job.why = QStringLiteral("cut off");
        else
            job.why = QString::fromLatin1(job.err.message);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    job.src.pub.init_source = initSource;
    job.src.pub.fill_input_buffer = fillInput;
    job.src.pub.skip_input_data = skipInput;
    job.src.pub.resync_to_restart = jpeg_resync_to_restart;
    job.src.pub.term_source = termSource;
    job.src.pub.bytes_in_buffer = 0;
    job.src.pub.next_input_byte = nullptr;
    cinfo.src = &job.src.pub;
    job.err.progress.progress_monitor = progress;
    cinfo.progress = &job.err.progress;

    jpeg_read_header(&cinfo, TRUE);
    // Band by band, any size libjpeg takes, but for a progressive file, whose
    // coefficients libjpeg holds whole.
    if ((!job.bandRows || cinfo.progressive_mode) && !fits(cinfo.image_width, cinfo.image_height)) {
        job.why = QStringLiteral("picture too large");
        return false;
    }
    const qint64 left =
        job.src.file->size() - job.src.file->pos() + qint64(job.src.pub.bytes_in_buffer);
    if (!plausible(cinfo, left)) {
        job.why = QStringLiteral("less data than the header promises");
        return false;
    }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.do_fancy_upsampling = TRUE;
    jpeg_start_decompress(&cinfo);
    const int height = int(cinfo.output_height), band = job.bandRows ? job.bandRows : height;
    job.image = job.bandRows
                    ? QImage(int(cinfo.output_width), std::min(band, height), QImage::Format_RGB32)
                    : bigImage(int(cinfo.output_width), height, QImage::Format_RGB32);
    if (job.image.isNull()) {
        job.why = QStringLiteral("no memory for the picture");
        return false;
    }
    if (job.begin) job.begin(int(cinfo.output_width), height);
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = int(cinfo.output_scanline);
        if (job.bandRows && y > 0 && y % band == 0)
            job.band(job.image, QPoint(0, y - band)); // full
        auto* row = job.image.scanLine(y % band);
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;
        if (endsBeforeScan(cinfo)) endedEarly(&cinfo);
        if (cmyk) {
            // Inverted (Adobe) CMYK, folded into RGB as Qt's reader does, in place
            // from the left: each pixel's four bytes become its BGRX bytes.
            auto* px = reinterpret_cast<QRgb*>(row);
            for (JDIMENSION x = 0; x < cinfo.output_width; ++x) {
                const uchar* in = row + 4 * x;
                const int k = in[3];
                px[x] = qRgb(k * in[0] / 255, k * in[1] / 255, k * in[2] / 255);
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    if (job.src.ranOut) {
        job.why = QStringLiteral("cut off");
        return false;
    }
    if (job.bandRows && height > 0) { // the last band, perhaps short
        const int last = (height - 1) / band * band;
        if (height - last != band)
            job.image = job.image.copy(0, 0, job.image.width(), height - last);
        job.band(job.image, QPoint(0, last));
    }
    return true;
}

} // namespace

std::optional<QImage> readJpeg(QFile& file, QString* why) {
    auto job = std::make_unique<Job>();
    job->src.file = &file;
    job->src.ranOut = false;
    const bool ok = decode(*job);
    jpeg_destroy_decompress(&job->cinfo);
    if (!ok) {
        if (why) *why = job->why;
        return std::nullopt;
    }
    return std::move(job->image);
}

bool streamJpeg(QFile& file, int rows, const std::function<void(int, int)>& begin,
                const std::function<void(QImage&, QPoint)>& band, QString* why) {
    auto job = std::make_unique<Job>();
    job->src.file = &file;
    job->src.ranOut = false;
    job->bandRows = std::max(1, rows);
    job->begin = begin;
    job->band = band;
    const bool ok = decode(*job);
    jpeg_destroy_decompress(&job->cinfo);
    if (!ok && why) *why = job->why;
    return ok;
}

// The orientation tag (1 to 8) of the main picture: IFD0 of the first APP1 that is
// an EXIF segment, whatever APP1s (XMP, say) come before it; 1 when there is none.
// The thumbnail's IFD1 never turns the main picture.
int jpegOrientation(QFile& file) {
    if (!file.seek(2)) return 1;
    for (int segments = 0; segments < 4096; ++segments) {
        char c = 0;
        // Stray bytes and fill bytes up to the next marker, as the decoder steps over them.
        do
            if (!file.getChar(&c)) return 1;
        while (c != '\xFF');
        do
            if (!file.getChar(&c)) return 1;
        while (c == '\xFF');
        const auto marker = uchar(c);
        if (marker == 0xDA || marker == 0xD9) return 1; // the pixels start: no EXIF before
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0) continue;
        const QByteArray len = file.read(2);
        if (len.size() != 2) return 1;
        const int length = (uchar(len[0]) << 8 | uchar(len[1])) - 2;
        if (length < 0) return 1;
        if (marker != 0xE1) {
            if (!file.seek(file.pos() + length)) return 1;
            continue;
        }
        const QByteArray body = file.read(length);
        if (!body.startsWith(QByteArrayView("Exif\0\0", 6))) continue;
        const QByteArray tiff = body.mid(6);
        if (tiff.size() < 8) return 1;
        const bool le = tiff.startsWith("II");
        if (!le && !tiff.startsWith("MM")) return 1;
        auto u16 = [&](qsizetype at) -> quint32 {
            if (at < 0 || at + 2 > tiff.size()) return 0;
            return le ? qFromLittleEndian<quint16>(tiff.constData() + at)
                      : qFromBigEndian<quint16>(tiff.constData() + at);
        };
        auto u32 = [&](qsizetype at) -> quint32 {
            if (at < 0 || at + 4 > tiff.size()) return 0;
            return le ? qFromLittleEndian<quint32>(tiff.constData() + at)
                      : qFromBigEndian<quint32>(tiff.constData() + at);
        };
        const qsizetype ifd0 = qsizetype(u32(4));
        const quint32 count = u16(ifd0);
        for (quint32 k = 0; k < count; ++k) {
            const qsizetype e = ifd0 + 2 + qsizetype(k) * 12;
            if (e + 12 > tiff.size()) break;
            if (u16(e) == 0x0112 && u16(e + 2) == 3) {
                const quint32 v = u16(e + 8);
                return v >= 1 && v <= 8 ? int(v) : 1;
            }
        }
        return 1; // the EXIF segment holds none for the main picture
    }
    return 1;
}

} // namespace picture::detail
