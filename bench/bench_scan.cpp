// The window's heavy paths against references timed in the same process,
// interleaved round by round: the scan against a fair single-thread counting
// loop and the memory-read limit, opening against a plain QImage load, a zoom
// against a plain nearest-neighbour stretch, the cost of a selection move, the
// longest wait between two frames of a long scan, the view of a large picture
// against Qt's smooth scaling, and the memory it all takes.
// Run on every core, then with the thread pool limited to 2.

#include "MemoryStatus.h"
#include "core/Parallel.h"
#include "core/Region.h"
#include "core/Rule.h"
#include "core/Tally.h"
#include "window/Session.h"
#include "window/frm1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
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

// The same with sensor-like noise, up to 6 levels a channel: hundreds of
// thousands of colours, so that a colour table is read as it is for a photo.
QImage noisy(const QImage& clean) {
    QImage img = clean.copy();
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            std::uint32_t h = std::uint32_t(x) * 0x9E3779B1u ^ std::uint32_t(y) * 0x85EBCA77u;
            h ^= h >> 15, h *= 0x2C1B3C6Du, h ^= h >> 12;
            auto n = [&](int v, int shift) {
                return std::clamp(v + int((h >> shift) % 13) - 6, 0, 255);
            };
            const QRgb p = row[x];
            row[x] = qRgb(n(qRed(p), 0), n(qGreen(p), 8), n(qBlue(p), 16));
        }
    }
    return img;
}

// The fair reference: what a good engineer writes for one thread. The width is
// read once and the channel chosen once per call, not per pixel; one histogram of
// 32-bit counts, the density in unsigned arithmetic (a division by 3 becomes a
// multiplication).
template <Channel ch> double fairLoop(const QImage& img, int kara, int made) {
    std::array<std::uint32_t, 256> hist{};
    const int w = img.width(), h = img.height();
    const uchar* bits = img.constBits();
    const qsizetype stride = img.bytesPerLine();
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(bits + stride * y);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = row[x];
            const unsigned r = (p >> 16) & 255u, g = (p >> 8) & 255u, b = p & 255u;
            unsigned d;
            if constexpr (ch == Channel::Red)
                d = r;
            else if constexpr (ch == Channel::Green)
                d = g;
            else if constexpr (ch == Channel::Blue)
                d = b;
            else
                d = (r + g + b + 1u) / 3u;
            ++hist[d];
        }
    }
    double in = 0;
    for (int d = kara; d <= made; ++d) in += double(hist[size_t(d)]);
    return in;
}

// The physical limit: every byte of the picture read once, on every core.
std::uint64_t memoryRead(const QImage& img) {
    const auto* bits = reinterpret_cast<const std::uint64_t*>(img.constBits());
    const qsizetype words = img.sizeInBytes() / 8;
    auto slices = sliceRows(0, int(words / 4096), 16);
    std::vector<std::uint64_t> sums(slices.size());
    forEachSlice(slices, [&](const RowSlice& s) {
        std::uint64_t a = 0;
        for (qsizetype i = qsizetype(s.begin) * 4096; i < qsizetype(s.end) * 4096; ++i)
            a += bits[i];
        sums[size_t(s.index)] = a;
    });
    std::uint64_t t = 0;
    for (auto v : sums) t += v;
    return t;
}

// The plain single-thread nearest-neighbour stretch a zoom is weighed against.
QImage plainStretch(const QImage& src, int w, int h) {
    QImage out(w, h, QImage::Format_RGB32);
    std::vector<int> col(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) col[size_t(x)] = int((x + 0.5) * src.width() / w);
    for (int y = 0; y < h; ++y) {
        const auto* in =
            reinterpret_cast<const QRgb*>(src.constScanLine(int((y + 0.5) * src.height() / h)));
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) o[x] = in[col[size_t(x)]];
    }
    return out;
}

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

struct Samples {
    std::vector<double> v;
    double median() const {
        auto s = v;
        std::sort(s.begin(), s.end());
        return s[s.size() / 2];
    }
};

// Rounds of (product, reference), interleaved, after one round untimed (the
// first use of fresh memory and idle cores); prints medians and the spread of
// the ratio. setUp runs before each product round, untimed.
template <typename S, typename P, typename R>
void compare(const char* what, int rounds, S setUp, P product, R reference) {
    Samples p, r, ratio;
    for (int i = -1; i < rounds; ++i) {
        setUp();
        QElapsedTimer t;
        t.start();
        product();
        const double pm = ms(t);
        t.start();
        reference();
        const double rm = ms(t);
        if (i < 0) continue;
        p.v.push_back(pm);
        r.v.push_back(rm);
        ratio.v.push_back(pm / rm);
    }
    const auto [lo, hi] = std::minmax_element(ratio.v.begin(), ratio.v.end());
    std::printf("  %-46s %9.2f ms %9.2f ms  %6.3fx (%.3f-%.3f)\n", what, p.median(), r.median(),
                p.median() / r.median(), *lo, *hi);
}

template <typename P, typename R>
void compare(const char* what, int rounds, P product, R reference) {
    compare(
        what, rounds, [] {}, product, reference);
}

void mouseMove(PictureBox* box, QPoint at, Qt::KeyboardModifiers mods) {
    QMouseEvent e(QEvent::MouseMove, QPointF(at), box->mapToGlobal(QPointF(at)), Qt::NoButton,
                  Qt::LeftButton, mods);
    QApplication::sendEvent(box, &e);
}

void shiftMove(PictureBox* box, QPoint at) {
    mouseMove(box, at, Qt::ShiftModifier);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    prepareApplication();
    QTemporaryDir dir;
    const int cores = QThreadPool::globalInstance()->maxThreadCount();
    std::printf("medians of interleaved rounds; ratio = product / reference (spread)\n");
    std::printf("  %-46s %12s %12s  %s\n", "path", "product", "reference", "ratio");

    const QImage mp12 = generated(4000, 3000), mp50 = generated(8660, 5774);
    const QImage photo12 = noisy(mp12);
    const QString jpeg = dir.filePath(QStringLiteral("12mp.jpg"));
    const QString bmp = dir.filePath(QStringLiteral("12mp.bmp"));
    QImageWriter(jpeg).write(mp12);
    QImageWriter(bmp).write(mp12);

    for (int threads : {cores, 2}) {
        QThreadPool::globalInstance()->setMaxThreadCount(threads);
        std::printf("%d threads\n", threads);
        frm1 w;
        w.show();
        QApplication::processEvents();
        w.opt1[0]->setChecked(true);
        w.hscl1[0]->assignValue(200);
        for (const QImage* pic : {&mp12, &mp50}) {
            const char* size = pic == &mp12 ? "12 MP" : "50 MP";
            w.picMain->setPicture(*pic);
            w.picSub1->setPicture(w.picMain->Picture());
            w.chk1->setChecked(false);
            double sink = 0;
            char what[96];
            std::snprintf(what, sizeof what, "scan %s, marks off / fair loop", size);
            compare(
                what, 5, [&] { w.cmdScan_Click(); },
                [&] { sink += fairLoop<Channel::Average>(*pic, 200, 255); });
            std::snprintf(what, sizeof what, "memory-read limit %s / fair loop", size);
            compare(
                what, 5, [&] { sink += double(memoryRead(*pic)); },
                [&] { sink += fairLoop<Channel::Average>(*pic, 200, 255); });
            // Marks on a picture shared with the undo copy, shown, then the scan
            // pressed: the first after opening a file takes a fresh mask; a scan
            // after a marked one writes into the same mask.
            w.chk1->setChecked(true);
            auto opened = [&] {
                w.picMain->setPicture(*pic);
                w.picSub1->setPicture(w.picMain->Picture());
                w.repaint();
            };
            auto scan = [&] { w.cmdScan_Click(); };
            std::snprintf(what, sizeof what, "scan %s, marks on, opened / fair loop", size);
            compare(what, 5, opened, scan,
                    [&] { sink += fairLoop<Channel::Average>(*pic, 200, 255); });
            std::snprintf(what, sizeof what, "scan %s, marks on, again / fair loop", size);
            compare(
                what, 5, [] {}, scan, [&] { sink += fairLoop<Channel::Average>(*pic, 200, 255); });
            if (sink < 0) std::printf("?");
        }

        // Colour rules: a table lookup a pixel against the channel count of the
        // same picture in the same core, and the table's building on its own.
        {
            const Rule canopeo = *Rule::preset(QStringLiteral("canopeo"));
            const auto table = RuleTable::compile(canopeo);
            std::uint64_t sink = 0;
            compare(
                "rule scan 12 MP (Canopeo) / channel scan", 5,
                [&] { sink += countRule(mp12, *table, std::nullopt).meets; },
                [&] { sink += countArea(mp12, Channel::Average, std::nullopt)[200]; });
            compare(
                "rule scan 12 MP noisy photo (Canopeo) / channel scan", 5,
                [&] { sink += countRule(photo12, *table, std::nullopt).meets; },
                [&] { sink += countArea(photo12, Channel::Average, std::nullopt)[200]; });
            compare(
                "rule table built (Canopeo) / channel scan 12 MP", 5,
                [&] { sink += RuleTable::compile(canopeo)->meets(qRgb(40, 120, 30)); },
                [&] { sink += countArea(mp12, Channel::Average, std::nullopt)[200]; });
            const Rule lab = *Rule::parse(QStringLiteral("-10 <= a* <= 10 and L* > 50"), nullptr);
            compare(
                "rule table built (L*a*b*) / channel scan 12 MP", 5,
                [&] { sink += RuleTable::compile(lab)->meets(qRgb(40, 120, 30)); },
                [&] { sink += countArea(mp12, Channel::Average, std::nullopt)[200]; });
            if (sink == 1) std::printf("?");
        }

        // 100 regions (a 10 x 10 grid) and a polygon with an exclusion, counted in
        // one go, against one whole-picture count of the same picture.
        {
            RegionPlan grid;
            grid.grid = GridSpec{10, 10, 0};
            RegionPlan shapes = grid;
            shapes.regions.push_back(
                {QStringLiteral("blob"),
                 Shape::ofPolygon({{300, 200}, {3700, 500}, {2500, 2900}, {200, 2000}}), false});
            shapes.regions.push_back(
                {QStringLiteral("label"), Shape::ofRect(QRectF(100, 100, 600, 300)), true});
            std::uint64_t sink = 0;
            compare(
                "100 regions of 12 MP / one whole-picture count", 5,
                [&] {
                    sink += countRegions(photo12, photo12, grid, Channel::Average, {})[7].hist[200];
                },
                [&] { sink += countArea(photo12, Channel::Average, std::nullopt)[200]; });
            compare(
                "101 regions, a polygon, an exclusion / one count", 5,
                [&] {
                    sink +=
                        countRegions(photo12, photo12, shapes, Channel::Average, {})[7].hist[200];
                },
                [&] { sink += countArea(photo12, Channel::Average, std::nullopt)[200]; });
            if (sink == 1) std::printf("?");
        }

        // The window's rule scan against its channel scan of the same picture, marks
        // off and on, in two windows so that neither rebuilds its tables.
        {
            frm1 ruled;
            ruled.show();
            QApplication::processEvents();
            for (frm1* f : {&ruled, &w}) {
                f->picMain->setPicture(mp12);
                f->picSub1->setPicture(f->picMain->Picture());
            }
            ruled.setColourRule(*Rule::preset(QStringLiteral("canopeo")));
            ruled.cmdScan_Click(); // its table built, untimed
            for (const QImage* pic : {&mp12, &photo12}) {
                for (frm1* f : {&ruled, &w}) {
                    f->picMain->setPicture(*pic);
                    f->picSub1->setPicture(f->picMain->Picture());
                }
                for (bool marks : {false, true}) {
                    ruled.chk1->setChecked(marks);
                    w.chk1->setChecked(marks);
                    char what[96];
                    std::snprintf(what, sizeof what,
                                  "window rule scan 12 MP%s, marks %s / channel scan",
                                  pic == &photo12 ? " noisy photo" : "", marks ? "on" : "off");
                    compare(
                        what, 5, [&] { ruled.cmdScan_Click(); }, [&] { w.cmdScan_Click(); });
                }
            }
        }

        // The longest time the window goes without a frame during a 50 MP marked scan.
        {
            w.picMain->setPicture(mp50);
            w.picSub1->setPicture(w.picMain->Picture());
            w.chk1->setChecked(true);
            QElapsedTimer t;
            double last = 0, worst = 0;
            auto conn = QObject::connect(w.ProgressBar1, &QProgressBar::valueChanged, [&] {
                worst = std::max(worst, ms(t) - last);
                last = ms(t);
            });
            t.start();
            w.cmdScan_Click();
            worst = std::max(worst, ms(t) - last);
            QObject::disconnect(conn);
            std::printf("  %-46s %9.2f ms (whole scan %.1f ms)\n",
                        "longest wait between frames, 50 MP marked", worst, ms(t));
        }

        // Opening a 12 MP JPEG and showing it, against a plain load of the same file.
        w.CommonDialog1.scriptedAnswer = [&](const CommonDialog&) { return QStringList{jpeg}; };
        compare(
            "open 12 MP JPEG, repainted / QImage load", 5,
            [&] {
                w.cmdHiraku_Click();
                w.repaint();
            },
            [&] { QImage img(jpeg); });

        // A selection drag: each pointer move, handled and painted.
        for (const QImage* pic : {&mp12, &mp50}) {
            w.picMain->setPicture(*pic);
            w.picSub1->setPicture(w.picMain->Picture());
            w.picMain_MouseDown(1, 1, 10, 10);
            Samples move;
            for (int i = 0; i < 40; ++i) {
                QElapsedTimer t;
                t.start();
                shiftMove(w.picMain, QPoint(100 + i * 7, 80 + i * 5));
                w.picMain->repaint();
                move.v.push_back(ms(t));
            }
            w.picMain_MouseUp(1, 1, 300, 280);
            std::printf("  %-46s %9.3f ms\n",
                        pic == &mp12 ? "selection move, 12 MP" : "selection move, 50 MP",
                        move.median());
        }

        // The view of a 50 MP picture: fitting it (the first reduced look) against
        // Qt's own smooth scaling to the same size, and a pen stroke at 1/8, each
        // pointer move handled and painted.
        {
            compare(
                "fit 50 MP (Ctrl+9), painted / QImage::scaled", 5,
                [&] {
                    w.picMain->setPicture(mp50);
                    w.view->fit();
                    w.picMain->repaint();
                },
                [&] {
                    const QSize extent = w.picMain->viewExtent();
                    (void)mp50.scaled(extent, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                });
            w.picMain->setView({1, 8}, QPoint(0, 0));
            w.picMain->repaint();
            w.hscl2->assignValue(5);
            w.picMain_MouseDown(1, 0, 80, 80);
            Samples move;
            for (int i = 0; i < 40; ++i) {
                QElapsedTimer t;
                t.start();
                mouseMove(w.picMain, QPoint(20 + i * 3, 20 + i * 2), {});
                w.picMain->repaint();
                move.v.push_back(ms(t));
            }
            w.picMain_MouseUp(1, 0, 0, 0);
            w.hscl2->assignValue(0);
            w.view->reset();
            std::printf("  %-46s %9.3f ms\n", "pen move at 1/8 of 50 MP, painted", move.median());
        }

        // 「大」 on 12 MP against a plain stretch to the same size.
        compare(
            "「大」 on 12 MP / plain nearest stretch", 5,
            [&] {
                w.picMain->setPicture(mp12);
                w.picSub1->setPicture(w.picMain->Picture());
                w.cmdDai_Click();
            },
            [&] { plainStretch(mp12, 4400, 3300); });
    }

    // Memory, in a window of its own: after opening a 12 MP BMP, and after a marked scan.
    QThreadPool::globalInstance()->setMaxThreadCount(cores);
    {
        frm1 w;
        w.show();
        QApplication::processEvents();
        QFile f(QStringLiteral("/proc/self/clear_refs"));
        if (f.open(QIODevice::WriteOnly)) f.write("5");
        f.close();
        const long idle = statusKb("VmHWM:");
        const double decoded = 4000.0 * 3000 * 4 / 1024;
        w.CommonDialog1.scriptedAnswer = [&](const CommonDialog&) { return QStringList{bmp}; };
        w.cmdHiraku_Click();
        w.repaint();
        const long opened = statusKb("VmHWM:");
        w.chk1->setChecked(true);
        w.cmdScan_Click();
        const long scanned = statusKb("VmHWM:");
        w.hscl1[0]->assignValue(100); // another range, marked again
        w.cmdScan_Click();
        const long again = statusKb("VmHWM:");
        std::printf("memory above the idle window, in decoded pictures: opened %.2f, marked scan "
                    "%.2f, a second marked scan %.2f\n",
                    double(opened - idle) / decoded, double(scanned - idle) / decoded,
                    double(again - idle) / decoded);
    }
    return 0;
}
