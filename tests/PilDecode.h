#pragma once
// PIL's decode of a file, as an independent decoder to compare with: RGBA, turned
// upright by ImageOps.exif_transpose when asked. Null when PIL cannot read it.

#include <QImage>
#include <QProcess>
#include <QtEndian>

inline QImage pilDecode(const QString& path, bool transpose = false) {
    static const char* script = R"(
import struct, sys
from PIL import Image, ImageOps
im = Image.open(sys.argv[1])
im.seek(0)
if sys.argv[2] == '1':
    im = ImageOps.exif_transpose(im)
im = im.convert('RGBA')
sys.stdout.buffer.write(struct.pack('<ii', *im.size) + im.tobytes())
)";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QString::fromLatin1(script), path,
             transpose ? QStringLiteral("1") : QStringLiteral("0")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    const QByteArray out = p.readAllStandardOutput();
    if (out.size() < 8) return {};
    const int w = qFromLittleEndian<qint32>(out.constData());
    const int h = qFromLittleEndian<qint32>(out.constData() + 4);
    if (out.size() != 8 + qint64(w) * h * 4) return {};
    QImage img(reinterpret_cast<const uchar*>(out.constData()) + 8, w, h, w * 4,
               QImage::Format_RGBA8888);
    return img.convertToFormat(QImage::Format_ARGB32);
}
