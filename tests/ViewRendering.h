#pragma once
// The work area's view as the tests expect it, computed apart from the product's
// code, and the first place where a grabbed screen differs from it.

#include "window/PictureBox.h"

#include <QImage>
#include <QString>
#include <array>
#include <vector>

// The view the test expects, apart from the product's code: display pixel d of
// the whole view shows box pixel d * den / num when enlarged, and the mean of the
// box pixels whose centres fall inside it when reduced (white where none does).
inline QImage expectedView(const QImage& pic, PictureBox::ViewScale s, QPoint origin, QSize shown) {
    QImage out(shown, QImage::Format_RGB32);
    out.fill(qRgb(255, 255, 255));
    if (s.num >= s.den) {
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const qint64 bx = qint64(origin.x() + x) * s.den / s.num;
                const qint64 by = qint64(origin.y() + y) * s.den / s.num;
                if (bx < pic.width() && by < pic.height())
                    out.setPixel(x, y, pic.pixel(int(bx), int(by)));
            }
        return out;
    }
    std::vector<std::array<qint64, 4>> sum(size_t(shown.width()) * size_t(shown.height()));
    auto holder = [&](int v) { return int(((2 * qint64(v) + 1) * s.num) / (2 * qint64(s.den))); };
    for (int by = 0; by < pic.height(); ++by) {
        const int dy = holder(by) - origin.y();
        if (dy < 0 || dy >= shown.height()) continue;
        for (int bx = 0; bx < pic.width(); ++bx) {
            const int dx = holder(bx) - origin.x();
            if (dx < 0 || dx >= shown.width()) continue;
            const QRgb p = pic.pixel(bx, by);
            auto& a = sum[size_t(dy) * size_t(shown.width()) + size_t(dx)];
            a[0] += qRed(p), a[1] += qGreen(p), a[2] += qBlue(p), a[3] += 1;
        }
    }
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const auto& a = sum[size_t(y) * size_t(shown.width()) + size_t(x)];
            if (a[3] == 0) continue;
            auto mean = [&](qint64 v) { return int((v + a[3] / 2) / a[3]); };
            out.setPixel(x, y, qRgb(mean(a[0]), mean(a[1]), mean(a[2])));
        }
    return out;
}

// The first place where two pictures differ, or empty.
inline QString firstDifference(const QImage& got, const QImage& want) {
    if (got.size() != want.size())
        return QStringLiteral("size %1x%2, want %3x%4")
            .arg(got.width())
            .arg(got.height())
            .arg(want.width())
            .arg(want.height());
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if ((got.pixel(x, y) | 0xFF000000u) != (want.pixel(x, y) | 0xFF000000u))
                return QStringLiteral("(%1, %2): %3, want %4")
                    .arg(x)
                    .arg(y)
                    .arg(got.pixel(x, y) & 0xFFFFFF, 6, 16)
                    .arg(want.pixel(x, y) & 0xFFFFFF, 6, 16);
    return {};
}
