#pragma once
// Reading picture files: a file is read whole by its decoder or refused, and
// nothing larger than the decoded picture is ever held.

#include <QFile>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace picture {

constexpr int kMaxSide = 32767;                   // largest picture side accepted
constexpr qint64 kMaxPixels = 100'000'000;        // largest picture area accepted
constexpr qint64 kMaxTiffUnits = qint64(1) << 22; // a TIFF's most tiles or strips, 4194304

constexpr bool fits(qint64 width, qint64 height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           width * height <= kMaxPixels;
}

// The picture in a JPEG, PNG, GIF, BMP, TIFF (first page) or WebP file, told by its
// content, not its name, turned upright by its orientation tag; nullopt and a reason
// when it is missing, not a picture, too large, cut off or corrupt. An empty path
// is the empty picture.
std::optional<QImage> load(const QString& path, QString* why = nullptr);

// The same for a file already open for reading (by a caller that checked its kind).
std::optional<QImage> read(QFile& file, QString* why = nullptr);

// Pictures counted as they are decoded, band by band, never held whole (the
// command line's way for the files it need not keep). For a file this can read so
// (a JPEG; a TIFF in strips or tiles, BigTIFF too, but 16-bit grey; a PNG of 8
// bits a sample or 16 opaque, not interlaced, transparent only in a palette), its
// orientation tag (1 to 8; the bands are the rows as stored); none for the
// others. Leaves the file where it was.
std::optional<int> streamOrientation(QFile& file);

struct Bands {
    int rows = 32; // a band's rows where the format leaves them to the reader
    // Only the tiles (or strips) t of a TIFF with t % parts == part, in rows of
    // tiles from the top left; a picture of another format is refused.
    int part = 0, parts = 1;
    int threads = 1; // a TIFF's tiles or strips are read by up to this many at once
};
// `begin` gets the size as stored and how many threads will give bands, then
// `band` each part (a JPEG's or PNG's bands of how.rows rows, the last maybe
// shorter; a TIFF's strips or tiles) with where it starts and the index of the
// thread that gives it (from 0; a thread's bands come one after another). A band
// is as read: RGB32, or ARGB32 where the picture has alpha. False, with why,
// when the file is refused, as read() refuses it, which may come after some bands.
bool stream(QFile& file, const Bands& how,
            const std::function<void(int width, int height, int threads)>& begin,
            const std::function<void(const QImage& part, QPoint at, int thread)>& band,
            QString* why);

// The names such files usually have, as file-dialog patterns ("*.jpg", ...).
QStringList usualNamePatterns();

// True when a file's first bytes (12 are enough) start one of those formats.
bool startsLikePicture(const QByteArray& head);

// The form every picture is measured in: RGB32, transparent pixels shown over
// the background colour (the work area's is white).
QImage flattened(const QImage& picture, QRgb background = qRgb(255, 255, 255));

} // namespace picture
