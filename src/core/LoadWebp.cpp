#include "core/LoadFormats.h"
#include "core/Picture.h"

#include <QtEndian>
#include <cstring>
#include <memory>
#include <webp/decode.h>
#include <webp/demux.h>

namespace picture::detail {
namespace {

struct AnimCloser {
    void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
};

// The first frame of an animation, over the transparent canvas the format starts from.
std::optional<QImage> firstFrame(const QByteArray& data, QString* why) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return std::nullopt;
    options.color_mode = MODE_BGRA; // QImage's ARGB32 in memory on little-endian
    options.use_threads = 0;
    const WebPData bytes{reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size())};
    const std::unique_ptr<WebPAnimDecoder, AnimCloser> dec(WebPAnimDecoderNew(&bytes, &options));
    WebPAnimInfo info{};
    uint8_t* frame = nullptr;
    int timestamp = 0;
    if (!dec || !WebPAnimDecoderGetInfo(dec.get(), &info) ||
        !WebPAnimDecoderGetNext(dec.get(), &frame, &timestamp)) {
        if (why) *why = QStringLiteral("corrupt WebP animation");
        return std::nullopt;
    }
    QImage img(int(info.canvas_width), int(info.canvas_height), QImage::Format_ARGB32);
    if (img.isNull()) {
        if (why) *why = QStringLiteral("no memory for the picture");
        return std::nullopt;
    }
    const size_t row = size_t(img.width()) * 4;
    for (int y = 0; y < img.height(); ++y)
        std::memcpy(img.scanLine(y), frame + row * size_t(y), row);
    return img;
}

} // namespace

// The container is judged from its first bytes: the declared length must be in
// the file, the canvas must fit, and only the declared bytes are read, so that
// neither a lying canvas nor a tail of junk costs memory.
std::optional<QImage> readWebp(QFile& file, QString* why) {
    auto fail = [why](const QString& reason) -> std::optional<QImage> {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (!file.seek(0)) return fail(QStringLiteral("cannot be read"));
    const QByteArray head = file.read(30); // RIFF header and a VP8X chunk
    if (head.size() < 20) return fail(QStringLiteral("cut off"));
    const qint64 total = qint64(qFromLittleEndian<quint32>(head.constData() + 4)) + 8;
    if (total < 20) return fail(QStringLiteral("corrupt WebP"));
    if (total > file.size()) return fail(QStringLiteral("cut off"));

    qint64 width = 0, height = 0;
    bool animated = false;
    if (head.mid(12, 4) == "VP8X") {
        if (head.size() < 30) return fail(QStringLiteral("cut off"));
        const auto* b = reinterpret_cast<const uchar*>(head.constData());
        animated = (b[20] & 0x02) != 0;
        width = 1 + (b[24] | b[25] << 8 | b[26] << 16);
        height = 1 + (b[27] | b[28] << 8 | b[29] << 16);
    } else {
        WebPBitstreamFeatures f{};
        const VP8StatusCode s = WebPGetFeatures(reinterpret_cast<const uint8_t*>(head.constData()),
                                                size_t(head.size()), &f);
        if (s == VP8_STATUS_NOT_ENOUGH_DATA) return fail(QStringLiteral("cut off"));
        if (s != VP8_STATUS_OK) return fail(QStringLiteral("corrupt WebP"));
        width = f.width;
        height = f.height;
    }
    if (!fits(width, height)) return fail(QStringLiteral("picture too large"));
    // A still picture's data is never more than its pixels: more is a lie.
    if (!animated && total > width * height * 5 + (qint64(16) << 20))
        return fail(QStringLiteral("corrupt WebP"));

    if (!file.seek(0)) return fail(QStringLiteral("cannot be read"));
    const QByteArray data = file.read(total);
    if (data.size() != total) return fail(QStringLiteral("cut off"));
    if (animated) return firstFrame(data, why);

    WebPBitstreamFeatures f{};
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
    if (WebPGetFeatures(bytes, size_t(total), &f) != VP8_STATUS_OK || f.has_animation)
        return fail(QStringLiteral("corrupt WebP"));
    if (f.width != width || f.height != height)
        return fail(QStringLiteral("size differs from the header"));
    QImage img(f.width, f.height, f.has_alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (img.isNull()) return fail(QStringLiteral("no memory for the picture"));
    if (!WebPDecodeBGRAInto(bytes, size_t(total), img.bits(), size_t(img.sizeInBytes()),
                            int(img.bytesPerLine())))
        return fail(QStringLiteral("corrupt or cut off WebP data"));
    return img;
}

} // namespace picture::detail
