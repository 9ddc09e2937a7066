/*
 * Decides whether a BMP is complete before another reader decodes it, without keeping any pixels.
 * bmpIsWhole reads the header from the file's current position and tests size, depth, compression,
 * palette and pixel offset. Uncompressed rows then need only a sum against the file size, while
 * run-length data has no predictable length and is walked code by code through Bytes. The file
 * position is left wherever the check stopped, so the caller has to seek before decoding.
 */
#include "core/LoadFormats.h"
#include "core/Picture.h"

#include <QtEndian>
#include <array>

namespace picture::detail {
namespace {

// Reads a file forward through a small buffer.
class Bytes {
  public:
    explicit Bytes(QFile& file) : m_file(file) {}
    bool get(quint8& out) {
        if (m_at == m_end && !refill()) return false;
        out = m_buf[size_t(m_at++)];
        return true;
    }
    bool skip(qint64 n) {
        // A skip may span several buffers: each pass uses up what is buffered, then refills, so
        // running out midway returns false.
        while (n > 0) {
            if (m_at == m_end && !refill()) return false;
            const qint64 step = std::min<qint64>(n, m_end - m_at);
            m_at += int(step);
            n -= step;
        }
        return true;
    }

  private:
    bool refill() {
        const qint64 got = m_file.read(reinterpret_cast<char*>(m_buf.data()), qint64(m_buf.size()));
        // A read error and the end of the file both count as no more data.
        if (got <= 0) return false;
        m_at = 0;
        m_end = int(got);
        return true;
    }
    QFile& m_file;
    std::array<quint8, 64 * 1024> m_buf{};
    // Equal positions mean an empty buffer, so the first get or skip triggers a refill.
    int m_at = 0, m_end = 0;
};

// Walks run-length data to its end: the end-of-picture code, or past the last row.
bool rleIsWhole(Bytes& in, qint64 height, bool fourBit) {
    qint64 y = 0;
    for (;;) {
        quint8 count = 0, code = 0;
        if (!in.get(count) || !in.get(code)) return false;
        // The second byte was the run's colour and is already consumed, so nothing more belongs to
        // this code.
        if (count > 0) continue; // a run of one colour
        switch (code) {
        case 0: // end of line
            if (++y >= height) return true;
            break;
        case 1: // end of picture
            return true;
        case 2: { // a jump right and down
            quint8 dx = 0, dy = 0;
            if (!in.get(dx) || !in.get(dy)) return false;
            // Only rows are tracked; dx is read just to keep the stream in step.
            y += dy;
            if (y >= height) return true;
            break;
        }
        default: { // literal pixels, padded to a whole 16-bit word
            // Five literal pixels take 3 bytes at four bits, padded to 4, or 5 bytes at eight
            // bits, padded to 6.
            const qint64 bytes = fourBit ? (code + 1) / 2 : code;
            if (!in.skip(bytes + (bytes & 1))) return false;
            break;
        }
        }
    }
}

} // namespace

bool bmpIsWhole(QFile& file, QString* why) {
    auto fail = [why](const char* reason) {
        if (why) *why = QString::fromLatin1(reason);
        return false;
    };
    std::array<uchar, 14 + 124> h{};
    // A small file may fill only part of the buffer, so got is checked before the fields are used.
    const qint64 got = file.read(reinterpret_cast<char*>(h.data()), qint64(h.size()));
    const qint64 fileSize = file.size();
    if (got < 14 + 12 || h[0] != 'B' || h[1] != 'M') return fail("not a BMP");
    const qint64 offBits = qFromLittleEndian<quint32>(h.data() + 10);
    const qint64 headerSize = qFromLittleEndian<quint32>(h.data() + 14);
    qint64 width = 0, height = 0;
    int bits = 0;
    quint32 compression = 0, colours = 0;
    int entry = 4;          // bytes per palette entry
    if (headerSize == 12) { // OS/2 1.x: unsigned 16-bit sizes
        width = qFromLittleEndian<quint16>(h.data() + 18);
        height = qFromLittleEndian<quint16>(h.data() + 20);
        bits = qFromLittleEndian<quint16>(h.data() + 24);
        entry = 3;
    } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 64 ||
               headerSize == 108 || headerSize == 124) {
        // The last field read below ends at byte 50, inside these 54.
        if (got < 14 + 40) return fail("cut off in its header");
        width = qFromLittleEndian<qint32>(h.data() + 18);
        height = qFromLittleEndian<qint32>(h.data() + 22);
        bits = qFromLittleEndian<quint16>(h.data() + 28);
        compression = qFromLittleEndian<quint32>(h.data() + 30);
        colours = qFromLittleEndian<quint32>(h.data() + 46);
    } else {
        return fail("unknown BMP header");
    }
    // A negative height is a top-down picture; sizes are judged in 64 bits.
    const bool topDown = height < 0;
    // In 64 bits even the lowest 32-bit height, -2147483648, can be negated without overflow.
    const qint64 rows = topDown ? -height : height;
    if (!fits(width, rows)) return fail(width <= 0 || rows <= 0 ? "no size" : "picture too large");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return fail("unknown bit depth");
    const bool rle8 = compression == 1 && bits == 8, rle4 = compression == 2 && bits == 4;
    const bool fields = compression == 3 && (bits == 16 || bits == 32);
    if (compression != 0 && !rle8 && !rle4 && !fields) return fail("unknown compression");
    if ((rle8 || rle4) && topDown) return fail("top-down run-length data");
    // A colour count of zero means the full palette for the depth, for example 16 entries at 4
    // bits.
    const qint64 paletteSize = bits <= 8 ? (colours ? qint64(colours) : (qint64(1) << bits)) : 0;
    if (paletteSize > 256) return fail("palette too large");
    if (14 + headerSize + paletteSize * entry > fileSize) return fail("cut off in its palette");
    if (offBits < 14 + headerSize || offBits >= fileSize)
        return fail("pixel data outside the file");

    if (rle8 || rle4) {
        // The header read went past or stopped short of the pixel data, and Bytes starts at the
        // file's current position.
        if (!file.seek(offBits)) return fail("cut off");
        Bytes in(file);
        return rleIsWhole(in, rows, rle4) ? true : fail("run-length data cut off");
    }
    // Rows are padded to four bytes: 5 pixels at 24 bits are 120 bits, giving 151 / 32 * 4 = 16
    // bytes.
    const qint64 rowBytes = (width * bits + 31) / 32 * 4;
    if (offBits + rowBytes * rows > fileSize) return fail("cut off in its rows");
    return true;
}

} // namespace picture::detail
