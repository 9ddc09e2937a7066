// Writes a photo whose every pixel names its own place, for the real-window test:
// red = x mod 256, green = y mod 256, blue = 16 * (x / 256) + y / 256.
// Usage: coded_photo WIDTH HEIGHT FILE.png (at most 4096 x 4096)
#include <QCoreApplication>
#include <QImage>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) return std::fputs("usage: coded_photo WIDTH HEIGHT FILE.png\n", stderr), 2;
    const int w = std::atoi(argv[1]), h = std::atoi(argv[2]);
    if (w < 1 || h < 1 || w > 4096 || h > 4096) return std::fputs("bad size\n", stderr), 2;
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) row[x] = qRgb(x & 255, y & 255, (x >> 8) * 16 + (y >> 8));
    }
    return image.save(QString::fromLocal8Bit(argv[3]), "PNG", 0) ? 0 : 1;
}
