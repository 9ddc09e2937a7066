// The scan against a plain counting loop over the same pixels, measured in the
// same run: medians in ms, Mpx/s and the ratio scan / loop, per size and channel,
// and the program's peak memory.

#include "MemoryStatus.h"
#include "measure/Tally.h"
#include "window/Fonts.h"
#include "window/frm1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Smooth noise with flat colour areas, as photographs and maps have.
QImage generated(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            if ((x / 512 + y / 512) % 3 == 0) {
                row[x] = qRgb(70, 70, 254);
                continue;
            }
            const double n = std::sin(x * 0.013) * std::cos(y * 0.011) + std::sin((x + y) * 0.003);
            const int v = std::clamp(int(128 + 60 * n + ((x * 7 + y * 13) & 31)), 0, 255);
            row[x] = qRgb(v, 255 - v, (v * 3) & 0xFF);
        }
    }
    return img;
}

// The reference: one thread, a 256-count histogram of one channel and the range count.
double plainLoop(const QImage& img, Channel ch, int kara, int made) {
    std::array<std::uint64_t, 256> hist{};
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = row[x];
            ++hist[size_t(densityOf(qRed(p), qGreen(p), qBlue(p), ch))];
        }
    }
    double inRange = 0;
    for (int d = kara; d <= made; ++d) inRange += double(hist[size_t(d)]);
    return inRange;
}

template <typename Fn> double medianMs(int runs, Fn fn) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        fn();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerFontSubstitutes();
    frm1 w;
    w.show();
    QApplication::processEvents();
    const long emptyKb = statusKb("VmRSS:");
    const char* names[4] = {"average", "red", "green", "blue"};
    std::printf("%-6s %-8s %10s %10s %10s %10s %8s\n", "Mpx", "channel", "scan ms", "loop ms",
                "scan Mpx/s", "loop Mpx/s", "scan/loop");
    const std::pair<int, int> sizes[] = {{1000, 1000}, {4000, 3000}, {8660, 5774}};
    for (const auto& [width, height] : sizes) {
        const QImage picture = generated(width, height);
        const double mpx = double(width) * height / 1e6;
        w.picMain->setPicture(picture);
        w.picSub1->setPicture(w.picMain->Picture());
        const int runs = mpx < 2 ? 9 : 5;
        for (int ch = 0; ch < 4; ++ch) {
            w.opt1[size_t(ch)]->setChecked(true);
            w.hscl1[1]->assignValue(255);
            w.hscl1[0]->assignValue(200);
            double sink = 0;
            const double scan = medianMs(runs, [&] { w.cmdScan_Click(); });
            const double loop =
                medianMs(runs, [&] { sink += plainLoop(picture, Channel(ch), 200, 255); });
            if (sink < 0) std::printf("?");
            std::printf("%-6.1f %-8s %10.2f %10.2f %10.0f %10.0f %8.2f\n", mpx, names[ch], scan,
                        loop, mpx / scan * 1e3, mpx / loop * 1e3, scan / loop);
        }
        if (width == 4000) {
            const long peakKb = statusKb("VmHWM:");
            const double decodedKb = double(width) * height * 4 / 1024;
            std::printf(
                "12 Mpx loaded and scanned: peak %.0f MB above the empty window, %.2f x the "
                "decoded picture\n",
                double(peakKb - emptyKb) / 1024, double(peakKb - emptyKb) / decodedKb);
        }
    }
    std::printf("peak memory of the run: %.0f MB; threads: %d\n", double(statusKb("VmHWM:")) / 1024,
                QThreadPool::globalInstance()->maxThreadCount());
    return 0;
}
