#pragma once
// The per-format readers behind picture::load. Each reads from an open file,
// judges the header before anything large is allocated, and fails on any sign
// of missing or corrupt data.

#include "core/Picture.h"
#include <QFile>
#include <QImage>
#include <QPoint>
#include <QString>
#include <functional>
#include <optional>

namespace picture::detail {

// Decodes a JPEG exactly as Qt's own reader does (same library, default IDCT
// and upsampling), into an RGB32 picture.
std::optional<QImage> readJpeg(QFile& file, QString* why);

// The same, band by band: `begin` gets the size, then `band` each band of `rows`
// rows (the last may be shorter) with the row it starts at, as it is decoded (it
// may swap the band for another of its size and format, to be filled next); the
// picture is never held whole, so it may be any size libjpeg takes. False, with
// why, as readJpeg would refuse the file (also after some bands).
bool streamJpeg(QFile& file, int rows, const std::function<void(int, int)>& begin,
                const std::function<void(QImage&, QPoint)>& band, QString* why);

// The orientation tag (1 to 8) in a JPEG's EXIF segment, for its main picture.
int jpegOrientation(QFile& file);

// True when the GIF's first image is complete: every row decoded and its data
// blocks terminated. The file is read through, nothing is kept.
bool gifIsWhole(QFile& file, QString* why);

// True when the BMP's header is sound and the file holds all the pixel data it
// declares (run-length data walked to its end). Reads the file through.
bool bmpIsWhole(QFile& file, QString* why);

// Decodes a WebP (the first frame of an animation) with libwebp, from no more
// than the bytes its container declares.
std::optional<QImage> readWebp(QFile& file, QString* why);

// Decodes a TIFF's first page with libtiff, its rows as stored; orientation gets
// the file's orientation tag (1 to 8), to be applied by the caller.
std::optional<QImage> readTiff(QFile& file, int* orientation, QString* why);

// Whether a TIFF's first page is read in bands (strips or tiles that are not
// huge, but 16-bit grey), and its orientation. Leaves the file there.
bool tiffBands(QFile& file, int* orientation);
// Its first page tile by tile (or strip by strip), as readTiff would read it; the
// tiles are read by up to how.threads threads at once, each band given with the
// thread's index; any size libtiff takes (BigTIFF too).
bool streamTiff(QFile& file, const Bands& how, const std::function<void(int, int, int)>& begin,
                const std::function<void(const QImage&, QPoint, int)>& band, QString* why);

// Whether a PNG is read row by row (8 bits a sample or 16 opaque, not interlaced, transparency
// only in a palette, no EXIF); the rest is read whole by Qt. Leaves the file there.
bool pngBands(QFile& file);
// Its rows band by band, as Qt's reader would give them (ARGB32 with alpha); a
// band may be swapped as streamJpeg's.
bool streamPng(QFile& file, int rows, const std::function<void(int, int)>& begin,
               const std::function<void(QImage&, QPoint)>& band, QString* why);

} // namespace picture::detail
