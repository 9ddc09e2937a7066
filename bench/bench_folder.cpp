// A folder of 200 photos of 12 MP dropped on the window, against pixanta-measure
// on the same folder with the window's recipe: the time until the last row of
// 「測定結果」 is in, over the time pixanta-measure takes to print its table,
// interleaved round by round, on every core and on 2.
// Usage: bench_folder [pixanta-measure]

#include "Support.h"
#include "window/ResultsWindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sched.h>

namespace {

// A photo-like picture: soft light, leaves of many greens, noise; different for each seed.
QImage photo(quint32 seed) {
    QRandomGenerator rng(seed);
    QImage img(4000, 3000, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient light(0, 0, 4000, 3000);
    light.setColorAt(0, QColor(130, 100, 70));
    light.setColorAt(1, QColor(95, 72, 50));
    p.fillRect(img.rect(), light);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 400; ++i) {
        p.setBrush(QColor(rng.bounded(30, 90), rng.bounded(100, 180), rng.bounded(20, 70)));
        p.save();
        p.translate(rng.bounded(4000), rng.bounded(3000));
        p.rotate(rng.bounded(180));
        p.drawEllipse(QRectF(-120, -45, 240, 90));
        p.restore();
    }
    p.end();
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int n = int(rng.bounded(21)) - 10;
            const QRgb c = row[x];
            row[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                          std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    return img;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString measureBinary =
        argc > 1 ? QString::fromLocal8Bit(argv[1])
                 : QCoreApplication::applicationDirPath() + QStringLiteral("/../pixanta-measure");
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("photos"));
    QDir().mkpath(folder);
    for (int k = 0; k < 10; ++k) {
        const QString one = dir.filePath(QStringLiteral("seed%1.jpg").arg(k));
        writeFile(one, encoded(photo(quint32(k + 1)), "JPEG"));
        for (int i = 0; i < 20; ++i) // the page cache holds ten files; 200 decodes
            QFile::link(one, QDir(folder).filePath(QStringLiteral("p%1-%2.jpg").arg(k).arg(i)));
    }
    cpu_set_t all;
    sched_getaffinity(0, sizeof all, &all);
    const int cores = CPU_COUNT(&all);
    std::printf("200 photos of 12 MP (4000 x 3000 JPEG), Canopeo; the window's drop over "
                "pixanta-measure with its recipe (lower is faster)\n");
    for (const int threads : {cores, 2}) {
        cpu_set_t use;
        CPU_ZERO(&use);
        for (int c = 0, n = 0; c < CPU_SETSIZE && n < threads; ++c)
            if (CPU_ISSET(c, &all)) CPU_SET(c, &use), ++n;
        sched_setaffinity(0, sizeof use, &use); // the window's threads and the program's
        auto w = openWindow(false);
        w->setColourRule(*Rule::preset(QStringLiteral("canopeo")));
        const QString recipe =
            writeFile(dir.filePath(QStringLiteral("r.toml")), recipeText(w->windowRecipe()));
        std::vector<double> ratios;
        qint64 longestWait = 0;
        for (int round = 0; round < 4; ++round) {
            QElapsedTimer t;
            t.start();
            QProcess cli;
            cli.setStandardOutputFile(QProcess::nullDevice());
            cli.start(measureBinary,
                      {QStringLiteral("--quiet"), QStringLiteral("--recipe"), recipe, folder});
            cli.waitForFinished(-1);
            const double cliSeconds = double(t.nsecsElapsed()) / 1e9;
            t.restart();
            // The longest the window's event loop waits between two turns while
            // the run goes: a timer every 10 ms sees it.
            QElapsedTimer gap;
            qint64 longest = 0;
            QTimer tick;
            QObject::connect(&tick, &QTimer::timeout,
                             [&] { longest = std::max(longest, gap.restart()); });
            w->openDropped({folder});
            gap.start();
            tick.start(10);
            while (w->results->running()) // asleep between events, as a user's window is
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            tick.stop();
            const double windowSeconds = double(t.nsecsElapsed()) / 1e9;
            longestWait = std::max(longestWait, longest);
            if (w->results->table->rowCount() != 200 || cli.exitCode() != 0) {
                std::fprintf(stderr, "a run did not measure all 200 photos\n");
                return 1;
            }
            ratios.push_back(windowSeconds / cliSeconds);
            std::printf("  %2d threads, round %d: pixanta-measure %.2f s (%.1f files/s), the "
                        "window %.2f s (%.1f files/s): %.2fx\n",
                        threads, round + 1, cliSeconds, 200 / cliSeconds, windowSeconds,
                        200 / windowSeconds, windowSeconds / cliSeconds);
            std::fflush(stdout);
        }
        std::printf("%2d threads: the window takes %.2fx pixanta-measure's time (median of 4); "
                    "its event loop waited at most %lld ms\n",
                    threads, median(ratios), static_cast<long long>(longestWait));
    }
    return 0;
}
