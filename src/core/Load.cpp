#include "core/LoadFormats.h"
#include "core/Picture.h"
#include "core/Platform.h"

#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QPainter>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace picture {
namespace {

enum class Format { Unknown, Jpeg, Png, Gif, Bmp, Tiff, Webp };

Format sniff(const QByteArray& head) {
    // The start marker alone: stray bytes may come before the next marker.
    if (head.startsWith("\xFF\xD8")) return Format::Jpeg;
    if (head.startsWith("\x89PNG\r\n\x1A\n")) return Format::Png;
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a")) return Format::Gif;
    if (head.startsWith("BM")) return Format::Bmp;
    if (head.startsWith(QByteArrayView("II*\0", 4)) ||
        head.startsWith(QByteArrayView("MM\0*", 4)) ||
        head.startsWith(QByteArrayView("II+\0", 4)) ||
        head.startsWith(QByteArrayView("MM\0+", 4))) // and BigTIFF
        return Format::Tiff;
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP") return Format::Webp;
    return Format::Unknown;
}

// The picture as the camera meant it to stand, from the file's orientation tag:
// mirrored or flipped first, then turned a quarter clockwise.
QImage upright(QImage img, QImageIOHandler::Transformations t) {
    if (t == QImageIOHandler::TransformationNone || img.isNull()) return img;
    if (t & (QImageIOHandler::TransformationMirror | QImageIOHandler::TransformationFlip))
        img = img.mirrored(t & QImageIOHandler::TransformationMirror,
                           t & QImageIOHandler::TransformationFlip);
    if (t & QImageIOHandler::TransformationRotate90) img = img.transformed(QTransform().rotate(90));
    return img;
}

// What an EXIF or TIFF orientation tag (1 to 8) asks for.
QImageIOHandler::Transformations transformationOf(int tag) {
    switch (tag) {
    case 2:
        return QImageIOHandler::TransformationMirror;
    case 3:
        return QImageIOHandler::TransformationRotate180;
    case 4:
        return QImageIOHandler::TransformationFlip;
    case 5:
        return QImageIOHandler::TransformationFlipAndRotate90;
    case 6:
        return QImageIOHandler::TransformationRotate90;
    case 7:
        return QImageIOHandler::TransformationMirrorAndRotate90;
    case 8:
        return QImageIOHandler::TransformationRotate270;
    default:
        return QImageIOHandler::TransformationNone;
    }
}

// Qt's reader for the formats whose whole-file check is done apart from it.
std::optional<QImage> readWithQt(QFile& file, const char* format, QString* why) {
    if (!file.seek(0)) {
        if (why) *why = QStringLiteral("cannot be read");
        return std::nullopt;
    }
    QImageReader::setAllocationLimit(1024); // 100 Mpx at 8 bytes a pixel fits
    QImageReader reader(&file, format);
    // A top-down BMP declares a negative height; its header check has ruled out
    // the one height whose magnitude does not fit.
    const QSize size = reader.size();
    const QSize declared(qAbs(size.width()), qAbs(size.height()));
    if (!declared.isValid() || !fits(declared.width(), declared.height())) {
        if (why)
            *why = declared.isEmpty() ? QStringLiteral("no size")
                                      : QStringLiteral("picture too large");
        return std::nullopt;
    }
    reader.setAutoTransform(false); // turned after the size check
    const QImageIOHandler::Transformations turn = reader.transformation();
    QImage img;
    if (!reader.read(&img) || img.isNull()) {
        if (why) *why = reader.errorString();
        return std::nullopt;
    }
    if (img.size() != declared) {
        if (why) *why = QStringLiteral("size differs from the header");
        return std::nullopt;
    }
    return upright(std::move(img), turn);
}

} // namespace

QStringList usualNamePatterns() {
    return {QStringLiteral("*.jpg"),  QStringLiteral("*.jpeg"), QStringLiteral("*.jpe"),
            QStringLiteral("*.jfif"), QStringLiteral("*.png"),  QStringLiteral("*.gif"),
            QStringLiteral("*.bmp"),  QStringLiteral("*.dib"),  QStringLiteral("*.tif"),
            QStringLiteral("*.tiff"), QStringLiteral("*.webp")};
}

bool startsLikePicture(const QByteArray& head) {
    return sniff(head) != Format::Unknown;
}

QImage flattened(const QImage& picture, QRgb background) {
    if (picture.isNull()) return QImage();
    if (picture.format() == QImage::Format_RGB32) return picture;
    if (!picture.hasAlphaChannel()) return picture.convertToFormat(QImage::Format_RGB32);
    QImage out(picture.size(), QImage::Format_RGB32);
    if (out.isNull()) return out;
    out.fill(background);
    QPainter p(&out);
    p.drawImage(0, 0, picture);
    return out;
}

std::optional<QImage> load(const QString& path, QString* why) {
    if (path.isEmpty()) return QImage(); // no file: the empty picture
    auto fail = [why](const QString& reason) -> std::optional<QImage> {
        if (why) *why = reason;
        return std::nullopt;
    };
    // Told by its kind as it is opened: a FIFO or device would block or never end.
    // The built-in pictures are Qt's resources, no file of the system's.
    QFile file;
    QString cannot;
    if (path.startsWith(QLatin1Char(':'))) {
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly)) return fail(QStringLiteral("no such file"));
    } else if (!platform::openFile(QFile::encodeName(path), file, &cannot)) {
        return fail(cannot);
    }
    return read(file, why);
}

std::optional<QImage> read(QFile& file, QString* why) {
    auto fail = [why](const QString& reason) -> std::optional<QImage> {
        if (why) *why = reason;
        return std::nullopt;
    };
    const QByteArray head = file.peek(12);
    if (head.isEmpty()) return fail(QStringLiteral("empty file"));
    switch (sniff(head)) {
    case Format::Jpeg: {
        auto img = detail::readJpeg(file, why);
        if (img) return upright(std::move(*img), transformationOf(detail::jpegOrientation(file)));
        return img;
    }
    case Format::Png:
        return readWithQt(file, "png", why);
    case Format::Gif:
        if (!detail::gifIsWhole(file, why)) return std::nullopt;
        return readWithQt(file, "gif", why);
    case Format::Bmp:
        if (!detail::bmpIsWhole(file, why)) return std::nullopt;
        return readWithQt(file, "bmp", why);
    case Format::Tiff: {
        int tag = 1;
        auto img = detail::readTiff(file, &tag, why);
        if (img) return upright(std::move(*img), transformationOf(tag));
        return img;
    }
    case Format::Webp:
        return detail::readWebp(file, why);
    case Format::Unknown:
        break;
    }
    return fail(QStringLiteral("not a picture"));
}

std::optional<int> streamOrientation(QFile& file) {
    const Format f = sniff(file.peek(12));
    const qint64 at = file.pos();
    int tag = 1;
    if (f == Format::Tiff) {
        if (!detail::tiffBands(file, &tag)) return std::nullopt;
    } else if (f == Format::Png) {
        if (!detail::pngBands(file)) return std::nullopt;
    } else if (f == Format::Jpeg) {
        tag = detail::jpegOrientation(file);
    } else {
        return std::nullopt;
    }
    if (!file.seek(at)) return std::nullopt;
    return tag;
}

namespace {

// A large picture is decoded on the calling thread and counted on another, the
// bands passing between them through a queue of two; the buffers go round, so
// that none is allocated a band.
class BandPipe {
  public:
    explicit BandPipe(const std::function<void(const QImage&, QPoint, int)>& band)
        : m_band(band), m_counter([this] { count(); }) {}
    ~BandPipe() { finish(); }

    // Hands the band on and gives the decoder a buffer of its size to fill next.
    void push(QImage& b, QPoint at) {
        std::unique_lock lock(m_m);
        m_cv.wait(lock, [this] { return m_queue.size() < 2; });
        QImage next;
        if (!m_free.empty() && m_free.back().size() == b.size() &&
            m_free.back().format() == b.format()) {
            next = std::move(m_free.back());
            m_free.pop_back();
        } else {
            next = QImage(b.size(), b.format());
        }
        m_queue.emplace_back(std::exchange(b, std::move(next)), at);
        m_cv.notify_all();
    }
    // Every band counted.
    void finish() {
        {
            const std::lock_guard lock(m_m);
            m_done = true;
            m_cv.notify_all();
        }
        if (m_counter.joinable()) m_counter.join();
    }

  private:
    const std::function<void(const QImage&, QPoint, int)>& m_band;
    std::mutex m_m;
    std::condition_variable m_cv;
    std::deque<std::pair<QImage, QPoint>> m_queue;
    std::vector<QImage> m_free;
    bool m_done = false;
    std::thread m_counter;

    void count() {
        std::unique_lock lock(m_m);
        for (;;) {
            m_cv.wait(lock, [this] { return m_done || !m_queue.empty(); });
            if (m_queue.empty()) return;
            auto [b, at] = std::move(m_queue.front());
            m_queue.pop_front();
            m_cv.notify_all();
            lock.unlock();
            m_band(b, at, 0);
            lock.lock();
            m_free.push_back(std::move(b));
        }
    }
};

// Pictures from this size on pay for a thread of their own for the counting.
constexpr qint64 kPipedPixels = qint64(32) << 20;

} // namespace

bool stream(QFile& file, const Bands& how, const std::function<void(int, int, int)>& begin,
            const std::function<void(const QImage&, QPoint, int)>& band, QString* why) {
    const Format f = sniff(file.peek(12));
    int tag = 1;
    if (f == Format::Tiff && detail::tiffBands(file, &tag))
        return detail::streamTiff(file, how, begin, band, why);
    if (how.parts > 1 || (f != Format::Jpeg && f != Format::Png)) {
        if (why) *why = QString::fromLatin1(how.parts > 1 ? "not in tiles" : "not read in bands");
        return false;
    }
    std::optional<BandPipe> pipe;
    auto one = [&](int w, int h) {
        begin(w, h, 1);
        if (how.threads > 1 && qint64(w) * h >= kPipedPixels) pipe.emplace(band);
    };
    auto first = [&](QImage& b, QPoint at) {
        if (pipe)
            pipe->push(b, at);
        else
            band(b, at, 0);
    };
    const bool ok = f == Format::Jpeg ? detail::streamJpeg(file, how.rows, one, first, why)
                                      : detail::streamPng(file, how.rows, one, first, why);
    if (pipe) pipe->finish();
    return ok;
}

} // namespace picture
