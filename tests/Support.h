#pragma once
// Small helpers shared by the tests.

#include "core/Picture.h"
#include "window/Fonts.h"
#include "window/Session.h"
#include "window/frm1.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <memory>
#include <random>

// A soak's seed: PIXANTA_SOAK_SEED repeats one, CI runs its fixed one, and by hand
// each run takes a new one (printed on failure).
inline unsigned soakSeed(unsigned forCi) {
    if (qEnvironmentVariableIsSet("PIXANTA_SOAK_SEED"))
        return unsigned(qEnvironmentVariableIntValue("PIXANTA_SOAK_SEED"));
    if (qEnvironmentVariableIsSet("CI")) return forCi;
    return std::random_device{}();
}

inline QImage solid(int w, int h, QRgb c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// The density of a colour as the tests count it, apart from the product's code:
// channel 1 red, 2 green, 3 blue, else the average rounded to nearest.
inline int testDensity(QRgb p, int channel) {
    switch (channel) {
    case 1:
        return qRed(p);
    case 2:
        return qGreen(p);
    case 3:
        return qBlue(p);
    default:
        return int(std::lround((qRed(p) + qGreen(p) + qBlue(p)) / 3.0));
    }
}

// A seeded picture of flat areas and noise.
inline QImage patterned(int w, int h, unsigned seed) {
    QImage img(w, h, QImage::Format_RGB32);
    unsigned s = seed * 2654435761u + 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            s = s * 1103515245u + 12345u;
            const int n = int((s >> 16) & 0xFF);
            if (x < w / 3)
                img.setPixel(x, y, qRgb(70, 70, 254)); // flat lake blue
            else if (y < h / 4)
                img.setPixel(x, y, qRgb(255, 255, 255)); // flat white
            else
                img.setPixel(x, y, qRgb(n, (n * 7) & 0xFF, (n * 13 + x) & 0xFF));
        }
    return img;
}

// The window as the program creates it, shown on the offscreen screen.
inline std::unique_ptr<frm1> openWindow(bool show = true) {
    prepareApplication();
    auto w = std::make_unique<frm1>();
    if (show) {
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get())) qWarning("window not exposed");
    }
    return w;
}

// Where a point of a picture box's scale lies in the box widget's own coordinates.
inline QPoint widgetPoint(const PictureBox* box, double x, double y) {
    const double px = box->ScaleWidth() != 0 ? x * (box->width() - 4) / box->ScaleWidth() : 0;
    const double py = box->ScaleHeight() != 0 ? y * (box->height() - 4) / box->ScaleHeight() : 0;
    return QPoint(int(std::floor(px)) + PictureBox::kBorder,
                  int(std::floor(py)) + PictureBox::kBorder);
}

inline int countPixels(const QImage& img, QRgb colour, QRect area = {}) {
    if (area.isNull()) area = img.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (img.rect().contains(x, y) &&
                (img.pixel(x, y) | 0xFF000000u) == (colour | 0xFF000000u))
                ++n;
    return n;
}

// What the screen shows of a widget now: the window's backing store as last
// flushed, in device pixels. A grab of the widget would paint it afresh and so
// hide a repaint that never came.
inline QImage onScreen(QWidget* w) {
    QCoreApplication::processEvents(); // the pending repaints reach the store
    QWidget* top = w->window();
    const QImage all = top->screen()->grabWindow(top->winId()).toImage();
    const qreal dpr = top->devicePixelRatioF();
    const QPoint at = w->mapTo(top, QPoint(0, 0));
    return all.copy(QRect(QPoint(qRound(at.x() * dpr), qRound(at.y() * dpr)),
                          QSize(qRound(w->width() * dpr), qRound(w->height() * dpr))));
}

// The test's own membership of a polygon (centres, even-odd, an edge's upper
// end counted, crossings strictly right of the centre), in halves of a pixel.
inline bool inPolygon(const std::vector<QPointF>& ring, int x, int y) {
    const qint64 cx = 2 * qint64(x) + 1, cy = 2 * qint64(y) + 1;
    bool in = false;
    for (size_t i = 0; i < ring.size(); ++i) {
        const qint64 ax = qRound64(2 * ring[i].x()), ay = qRound64(2 * ring[i].y());
        const qint64 bx = qRound64(2 * ring[(i + 1) % ring.size()].x());
        const qint64 by = qRound64(2 * ring[(i + 1) % ring.size()].y());
        if ((ay <= cy) == (by <= cy)) continue;
        const qint64 s = (ax - cx) * (by - ay) + (cy - ay) * (bx - ax);
        if (by > ay ? s > 0 : s < 0) in = !in;
    }
    return in;
}

// Mouse events on a widget, with the buttons and modifiers each one carries.
inline void sendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, mods);
    QSpontaneKeyEvent::setSpontaneous(&e);
    QApplication::sendEvent(w, &e);
}

// Mouse events through the window system's path: Qt's own grab, double-click
// synthesis and delivery, at fractional positions (a screen scale above 1).
struct RealMouse {
    QWidget* target;
    Qt::MouseButtons held{};
    static inline ulong stamp = 100000;
    void send(QEvent::Type t, QPointF at, Qt::MouseButton b, Qt::KeyboardModifiers m) {
        QWidget* top = target->window();
        // Global positions through the platform window would be rounded.
        const QPointF local = target->mapTo(top, at);
        const QPointF global = QPointF(top->mapToGlobal(QPoint(0, 0))) + local;
        qt_handleMouseEvent(top->windowHandle(), local, global, held, b, t, m, int(stamp));
        QCoreApplication::processEvents();
    }
    void press(QPointF at, Qt::KeyboardModifiers m = {}, Qt::MouseButton b = Qt::LeftButton) {
        stamp += 10;
        held |= b;
        send(QEvent::MouseButtonPress, at, b, m);
    }
    void move(QPointF at, Qt::KeyboardModifiers m = {}) {
        stamp += 10;
        send(QEvent::MouseMove, at, Qt::NoButton, m);
    }
    void release(QPointF at, Qt::KeyboardModifiers m = {}, Qt::MouseButton b = Qt::LeftButton) {
        stamp += 10;
        held &= ~b;
        send(QEvent::MouseButtonRelease, at, b, m);
    }
    // Two presses close in time and place: Qt makes the second a double-click.
    void doubleClick(QPointF at, Qt::KeyboardModifiers m = {}) {
        press(at, m), release(at, m), press(at, m), release(at, m);
        stamp += 10000; // the next press starts afresh
    }
    // A drag in picture pixels of a box, from one point to another in a few steps.
    static QPointF onBox(double x, double y) {
        return QPointF(x + PictureBox::kBorder, y + PictureBox::kBorder);
    }
};

// A gesture on the work area, in picture pixels.
struct Gesture {
    PictureBox* box;
    Qt::MouseButton button = Qt::LeftButton;
    static QPoint at(int x, int y) {
        return QPoint(x + PictureBox::kBorder, y + PictureBox::kBorder);
    }
    void press(int x, int y, Qt::KeyboardModifiers m = {}) {
        sendMouse(box, QEvent::MouseButtonPress, at(x, y), button, button, m);
    }
    void move(int x, int y, Qt::KeyboardModifiers m = {}) {
        sendMouse(box, QEvent::MouseMove, at(x, y), Qt::NoButton, button, m);
    }
    void hover(int x, int y) { sendMouse(box, QEvent::MouseMove, at(x, y), Qt::NoButton, {}, {}); }
    void release(int x, int y, Qt::KeyboardModifiers m = {}) {
        sendMouse(box, QEvent::MouseButtonRelease, at(x, y), button, {}, m);
    }
    void click(int x, int y, Qt::KeyboardModifiers m = {}) { press(x, y, m), release(x, y, m); }
};

// GIF frames sharing one palette of at most 256 colours, with a transparent index if
// one is given; 9-bit codes with a clear code before the table could grow, so no
// compression is needed.
inline QByteArray gifFrames(const QList<QImage>& frames, int transparent = -1) {
    QList<QRgb> palette;
    for (const QImage& f : frames)
        for (int y = 0; y < f.height(); ++y)
            for (int x = 0; x < f.width(); ++x)
                if (!palette.contains(f.pixel(x, y))) palette << f.pixel(x, y);
    while (palette.size() < 256) palette << qRgb(0, 0, 0);
    QByteArray out("GIF89a");
    auto u16 = [&](int v) { out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    u16(frames[0].width()), u16(frames[0].height());
    out.append(char(0xF7)).append('\0').append('\0');
    for (QRgb c : palette) out.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
    for (const QImage& f : frames) {
        if (frames.size() > 1 || transparent >= 0) { // graphic control extension
            out.append("\x21\xF9\x04", 3).append(char(transparent >= 0 ? 1 : 0));
            u16(10);
            out.append(char(transparent >= 0 ? transparent : 0)).append('\0');
        }
        out.append(',');
        u16(0), u16(0), u16(f.width()), u16(f.height());
        out.append('\0').append(char(8));
        QByteArray codes;
        quint32 acc = 0;
        int bits = 0, since = 0;
        auto emit9 = [&](int code) {
            acc |= quint32(code) << bits;
            bits += 9;
            while (bits >= 8) codes.append(char(acc & 0xFF)), acc >>= 8, bits -= 8;
        };
        emit9(256);
        for (int y = 0; y < f.height(); ++y)
            for (int x = 0; x < f.width(); ++x) {
                if (since == 250) emit9(256), since = 0;
                emit9(int(palette.indexOf(f.pixel(x, y)))), ++since;
            }
        emit9(257);
        if (bits > 0) codes.append(char(acc & 0xFF));
        for (qsizetype i = 0; i < codes.size(); i += 255) {
            const QByteArray block = codes.mid(i, 255);
            out.append(char(block.size())).append(block);
        }
        out.append('\0');
    }
    out.append(';');
    return out;
}

inline QByteArray gifOf(const QImage& img) {
    return gifFrames({img});
}

inline QByteArray encoded(const QImage& img, const char* format) {
    if (qstrcmp(format, "GIF") == 0) return gifOf(img);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format, 100);
    return out;
}

inline QString writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(bytes);
    return path;
}

// Files dropped on a widget, as a file manager drops them: a drag entering, then the drop.
inline void dropFiles(QWidget* target, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &dropped);
}

// A picture written as PNG and opened in the window as through 「開く」; its path.
// A file opened through 「開く」, its name given as the dialog's answer.
inline void openPath(frm1& w, const QString& path) {
    w.CommonDialog1.scriptedAnswer = [path](const CommonDialog&) { return QStringList{path}; };
    w.cmdHiraku_Click();
}

inline QString openInWindow(frm1& w, const QString& path, const QImage& img) {
    writeFile(path, encoded(img, "PNG"));
    openPath(w, path);
    return path;
}

#ifdef MEASURE_BINARY
// pixanta-measure run as a user runs it: its status and both outputs.
struct Run {
    int status = -1;
    QString out, err;
};

inline Run measure(const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(QStringLiteral(MEASURE_BINARY), args);
    p.waitForStarted();
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// pixanta-measure run from a fresh Python, whose only child it is, so that the
// peak of resident memory it reports is the program's alone (kB).
struct PeakRun : Run {
    long peakKb = -1;
};
inline PeakRun measurePeak(const QStringList& args) {
    QProcess p;
    p.start(
        QStringLiteral("/usr/bin/python3"),
        QStringList{QStringLiteral("-c"),
                    QStringLiteral("import resource, subprocess, sys\n"
                                   "r = subprocess.run(sys.argv[1:]).returncode\n"
                                   "peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss\n"
                                   "print('peak', peak, r, file=sys.stderr)"),
                    QStringLiteral(MEASURE_BINARY)} +
            args);
    p.closeWriteChannel();
    p.waitForFinished(300000);
    PeakRun run;
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    const qsizetype at = run.err.lastIndexOf(QLatin1String("peak "));
    if (at >= 0) {
        const QStringList f = run.err.mid(at).split(QLatin1Char(' '));
        run.peakKb = f.value(1).toLong();
        run.status = f.value(2).trimmed().toInt();
        run.err.truncate(at);
    }
    return run;
}

// The rows of CSV or TSV output, read by Python's csv module: CSV as RFC 4180
// has it, TSV without quoting. Line breaks inside fields are kept as they are.
inline QList<QStringList> tableRows(const QString& out, char separator) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import csv,io,json,sys\n"
                            "tsv = sys.argv[1] == '\\t'\n"
                            "text = io.TextIOWrapper(sys.stdin.buffer, 'utf-8', newline='')\n"
                            "rows = csv.reader(text, delimiter=sys.argv[1],\n"
                            "    quoting=csv.QUOTE_NONE if tsv else csv.QUOTE_MINIMAL)\n"
                            "print(json.dumps(list(rows)))"),
             QString(QLatin1Char(separator))});
    p.write(out.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished();
    QList<QStringList> rows;
    for (const auto& r : QJsonDocument::fromJson(p.readAllStandardOutput()).array())
        rows << r.toVariant().toStringList();
    return rows;
}

inline QList<QJsonObject> jsonRows(const QString& out) {
    QList<QJsonObject> rows;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        rows << QJsonDocument::fromJson(line.toUtf8()).object();
    return rows;
}

// pixanta-measure's first JSON row for the arguments.
inline QJsonObject measured(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(MEASURE_BINARY),
            QStringList{QStringLiteral("--format"), QStringLiteral("jsonl")} + args);
    p.waitForFinished();
    return QJsonDocument::fromJson(p.readAllStandardOutput().split('\n').first()).object();
}
#endif

// Accepts every message box while it lives, counting them.
struct AnswerMessages {
    QTimer timer;
    int answered = 0;
    AnswerMessages() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++answered;
                box->accept();
            }
        });
        timer.start(10);
    }
};
