#pragma once
// JPEG files written by libjpeg itself, for what Qt's writer cannot make
// (arithmetic-coded ones), and segments and sizes put into them.

#include <QByteArray>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

inline QByteArray libjpegFile(const QImage& picture, bool arithmetic, bool progressive,
                              int quality = 90) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = JDIMENSION(rgb.width());
    c.image_height = JDIMENSION(rgb.height());
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    c.arith_code = arithmetic ? TRUE : FALSE;
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        auto* row = const_cast<JSAMPLE*>(rgb.constScanLine(int(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    QByteArray out(reinterpret_cast<const char*>(mem), qsizetype(size));
    std::free(mem);
    return out;
}

// A JPEG with a segment (APPn, COM...) put right after its start marker.
inline QByteArray withSegment(const QByteArray& jpeg, char marker, const QByteArray& body) {
    QByteArray seg;
    seg.append('\xFF').append(marker);
    const int len = int(body.size()) + 2;
    seg.append(char(len >> 8)).append(char(len & 0xFF)).append(body);
    return jpeg.left(2) + seg + jpeg.mid(2);
}

// An Exif APP1 segment holding one orientation tag, as a camera writes it.
inline QByteArray withOrientation(const QByteArray& jpeg, int orientation) {
    QByteArray exif("Exif\0\0II*\0\x08\0\0\0", 14); // little-endian TIFF, IFD at 8
    exif.append("\x01\0", 2);                       // one entry
    exif.append("\x12\x01\x03\0\x01\0\0\0", 8);     // 0x0112, SHORT, count 1
    exif.append(char(orientation)).append(QByteArray(3, '\0'));
    exif.append(QByteArray(4, '\0')); // no next IFD
    return withSegment(jpeg, '\xE1', exif);
}

// The JPEG with the size in its frame header (SOF0 to SOF2) changed: a header
// that promises more than the file holds.
inline QByteArray withFrameSize(QByteArray jpeg, int width, int height) {
    for (qsizetype i = 2; i + 9 < jpeg.size(); ++i)
        if (uchar(jpeg[i]) == 0xFF && uchar(jpeg[i + 1]) >= 0xC0 && uchar(jpeg[i + 1]) <= 0xC2) {
            jpeg[i + 5] = char(height >> 8), jpeg[i + 6] = char(height & 0xFF);
            jpeg[i + 7] = char(width >> 8), jpeg[i + 8] = char(width & 0xFF);
            break;
        }
    return jpeg;
}
