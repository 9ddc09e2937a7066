// Measurement end to end: the scan against its per-pixel reference, the tally's
// bins and range, the result printout, the range sliders and the graph.

#include "MemoryStatus.h"
#include "Support.h"
#include "core/Result.h"
#include "core/Tally.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <cmath>

namespace {

struct ScanSetup {
    QRect corners; // Xf, Yf, Xn, Yn as dragged (left, top, right, bottom); null: none
    int channel = 0;
    int kara = 0, made = 255;
    bool mark = false;
    bool twice = false;
};

} // namespace
Q_DECLARE_METATYPE(ScanSetup)
namespace {

// The channel, range and marks of the next scan, with no rectangle.
void prepareScan(frm1& w, int channel, int kara, int made, bool mark) {
    w.opt1[size_t(channel)]->setChecked(true);
    w.hscl1[0]->assignValue(0); // the upper thumb never goes below the lower
    w.hscl1[1]->assignValue(made);
    w.hscl1[0]->assignValue(kara);
    w.chk1->setChecked(mark);
    w.Xf = w.Yf = w.Xn = w.Yn = 0;
}

void prepare(frm1& w, const QImage& picture, const ScanSetup& s) {
    w.picMain->setPicture(picture);
    prepareScan(w, s.channel, s.kara, s.made, s.mark);
}

void setCorners(frm1& w, const ScanSetup& s) {
    if (s.corners.isNull()) return;
    w.Xf = Integer(s.corners.left()), w.Yf = Integer(s.corners.top());
    w.Xn = Integer(s.corners.right()), w.Yn = Integer(s.corners.bottom());
}

// A box like the given one with texts printed on it as the window prints them.
QImage printedOn(const PictureBox* like, const std::vector<PrintItem>& items, Long fore) {
    PictureBox ref;
    ref.resize(like->size());
    ref.setFont(like->font());
    ref.setBackColor(0xFFFFFF);
    ref.setAutoRedraw(true);
    ref.setScaleHeight(like->ScaleHeight());
    ref.setScaleWidth(like->ScaleWidth());
    ref.setForeColor(fore);
    for (const auto& item : items) {
        ref.setFontSize(item.fontSize);
        ref.setCurrentX(item.x);
        ref.setCurrentY(item.y);
        ref.Print(item.text);
    }
    return ref.Image();
}

QImage senText(const frm1& w, double x, const QString& text) {
    return printedOn(w.picSen, {{x, 0, 9, text}}, 0x00FF0000);
}

bool blank(const QImage& img) {
    return countPixels(img, qRgb(255, 255, 255)) == img.width() * img.height();
}

} // namespace

class TestScan : public QObject {
    Q_OBJECT
    std::unique_ptr<frm1> fast, ref;

    // The same scan (or two) by the fast pass and by the per-pixel procedure.
    void scanBoth(const QImage& picture, const ScanSetup& setup) {
        for (frm1* w : {fast.get(), ref.get()}) {
            prepare(*w, picture, setup);
            w->picGraph_MouseDown(1, 0, 0, 0);
            setCorners(*w, setup);
            w->cmdScan_Click();
            if (setup.twice) {
                setCorners(*w, setup);
                w->cmdScan_Click();
            }
        }
    }

    // Both windows left field for field alike, and the invariants of a finished scan.
    void sameEndState() {
        QCOMPARE(fast->dosu, ref->dosu);
        QCOMPARE(fast->ten, ref->ten);
        QCOMPARE(fast->kazu, ref->kazu);
        QCOMPARE(fast->Xm, ref->Xm);
        QCOMPARE(fast->Ym, ref->Ym);
        QCOMPARE(fast->a, ref->a);
        QCOMPARE(fast->b, ref->b);
        QCOMPARE(fast->c, ref->c);
        for (size_t i = 0; i < 4; ++i) QCOMPARE(fast->lbl1[i]->text(), ref->lbl1[i]->text());
        QCOMPARE(fast->lbl2->text(), ref->lbl2->text());
        QCOMPARE(fast->picIro->BackColor(), ref->picIro->BackColor());
        QCOMPARE(QList<int>({fast->Xf, fast->Yf, fast->Xn, fast->Yn}),
                 QList<int>({ref->Xf, ref->Yf, ref->Xn, ref->Yn}));
        QCOMPARE(fast->picMain->Image(), ref->picMain->Image());
        QCOMPARE(fast->picMain->ScreenLook(), ref->picMain->ScreenLook());
        QCOMPARE(fast->picSub1->Image(), ref->picSub1->Image());
        QCOMPARE(fast->picMain->DrawMode(), ref->picMain->DrawMode());
        QCOMPARE(fast->picMain->DrawWidth(), ref->picMain->DrawWidth());
        QCOMPARE(fast->picGraph->Image(), ref->picGraph->Image());
        QCOMPARE(fast->picGraph->ScreenLook(), ref->picGraph->ScreenLook());
        QCOMPARE(fast->ProgressBar1->maximum(), ref->ProgressBar1->maximum());
        QCOMPARE(fast->ProgressBar1->value(), ref->ProgressBar1->value());
        QVERIFY(!fast->ProgressBar1->isVisible() && fast->picSen->isVisible());
        QCOMPARE(fast->cmdScan->text(), QStringLiteral("スキャン"));
        QVERIFY(fast->picGraph->AutoRedraw());
        qint64 sum = 0;
        for (Long d : fast->dosu) sum += d;
        QCOMPARE(double(sum), fast->ten);
        QVERIFY(fast->kazu <= fast->ten);
    }

  private slots:
    void initTestCase() {
        fast = openWindow();
        ref = openWindow();
        ref->scanEngine = frm1::ScanEngine::PerPixel;
    }

    // A scan longer than a frame shows, at each frame, what the per-pixel scan
    // shows after the row reached: the readouts of that row's last pixel as read,
    // and the marks made so far. 「スキャン中」 is painted before the pass.
    // Three bands of rows on every core, and the end state counted by the test.
    void longScanShowsTheRowReached_data() {
        QTest::addColumn<bool>("mark");
        QTest::addColumn<int>("threads"); // 0: every core
        QTest::addColumn<bool>("own");    // the picture drawn on first: marks go in place
        QTest::newRow("marks off, one thread") << false << 1 << false;
        QTest::newRow("marks on, one thread") << true << 1 << false;
        QTest::newRow("marks off, every core") << false << 0 << false;
        QTest::newRow("marks on, every core") << true << 0 << false;
        QTest::newRow("marks on in place, one thread") << true << 1 << true;
        QTest::newRow("marks on in place, every core") << true << 0 << true;
    }
    void longScanShowsTheRowReached() {
        QFETCH(bool, mark);
        QFETCH(int, threads);
        QFETCH(bool, own);
        const int cores = QThreadPool::globalInstance()->maxThreadCount();
        QThreadPool::globalInstance()->setMaxThreadCount(threads ? threads : cores);
        const auto restore =
            qScopeGuard([cores] { QThreadPool::globalInstance()->setMaxThreadCount(cores); });
        auto w = openWindow();
        QImage pic = patterned(1000, 3000, 5);
        for (int y = 0; y < 3000; ++y) pic.setPixel(999, y, qRgb(70, 70, 254)); // in range
        prepare(*w, pic, {QRect(), 3, 240, 255, mark, false});
        if (own) { // a dot of its own colour makes the picture the box's own
            w->picMain->setDrawMode(PictureBox::CopyPen);
            w->picMain->setDrawWidth(1);
            w->picMain->PSet(0, 0, w->picMain->GetPixel(0, 0));
            QCOMPARE(w->picMain->Image(), pic);
        }
        w->scanFrameMs = 0; // a frame after every band
        auto inRange = [&](int x, int y) { return qBlue(pic.pixel(x, y)) >= 240; };
        struct Seen {
            int row;
            QString lbl2, hex;
            qint64 marksAbove;
        };
        struct PaintCount : QObject {
            QString busy;
            int paints = 0;
            bool eventFilter(QObject* o, QEvent* e) override {
                if (e->type() == QEvent::Paint &&
                    static_cast<QPushButton*>(o)->text() == QStringLiteral("スキャン中"))
                    ++paints;
                return false;
            }
        } caption;
        std::vector<Seen> frames;
        int paintsBeforeProgress = -1; // caption paints when the first rows were counted
        connect(w->ProgressBar1, &QProgressBar::valueChanged, w.get(), [&](int value) {
            if (paintsBeforeProgress < 0) paintsBeforeProgress = caption.paints;
            if (value >= 2999) return; // the end
            const QImage look = w->picMain->ScreenLook();
            qint64 above = 0;
            for (int y = 0; y <= value; ++y)
                for (int x = 0; x < 1000; ++x) above += look.pixel(x, y) == qRgb(255, 255, 0);
            frames.push_back({value, w->lbl2->text(), w->lbl1[0]->text(), above});
        });
        w->cmdScan->installEventFilter(&caption);
        w->cmdScan_Click();
        w->cmdScan->removeEventFilter(&caption);
        QVERIFY(paintsBeforeProgress > 0);
        // On one thread the window's thread counts every chunk, a frame after each;
        // on every core the frames come as the rows from the top are done.
        if (threads == 1) QVERIFY2(frames.size() >= 5, qPrintable(QString::number(frames.size())));
        for (const Seen& f : frames) {
            QCOMPARE(f.lbl2, QStringLiteral("X=999  Y=%1").arg(f.row));
            const QRgb p = pic.pixel(999, f.row);
            QCOMPARE(f.hex, QString::asprintf("%02X%02X%02X", qBlue(p), qGreen(p), qRed(p)));
            qint64 want = 0;
            for (int y = 0; y <= f.row; ++y)
                for (int x = 0; x < 1000; ++x) want += inRange(x, y);
            // Rows further down may be counted (and marked) already; they are
            // shown when the rows above them are done.
            QCOMPARE(f.marksAbove, mark ? want : 0);
        }
        double want = 0;
        std::array<Long, 52> bins{};
        for (int y = 0; y < 3000; ++y)
            for (int x = 0; x < 1000; ++x)
                want += inRange(x, y), ++bins[size_t(qBlue(pic.pixel(x, y)) / 5)];
        QCOMPARE(w->dosu, bins);
        QCOMPARE(w->ten, 3e6);
        QCOMPARE(w->kazu, want);
        QCOMPARE(double(countPixels(w->picMain->ScreenLook(), qRgb(255, 255, 0))),
                 mark ? want : 0.0);
        QCOMPARE(w->picMain->Image(), pic); // the marks are never in the picture
        QCOMPARE(w->cmdScan->text(), QStringLiteral("スキャン"));
        // A scan shorter than a frame shows 「スキャン中」 too.
        w->scanFrameMs = 1 << 30;
        frames.clear();
        caption.paints = 0;
        paintsBeforeProgress = -1;
        w->ProgressBar1->reset(); // so that the end value is a change again
        w->cmdScan->installEventFilter(&caption);
        w->cmdScan_Click();
        w->cmdScan->removeEventFilter(&caption);
        QVERIFY(frames.empty());
        QVERIFY(paintsBeforeProgress > 0);
    }

    // The bars, where and how they are drawn: the channel's colour, bin i at
    // x = 5i + 22, rising from y = 9990 one unit a pixel (300 x 10000 units).
    void bars_data() {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("average: silver") << 0 << qRgb(192, 192, 192);
        QTest::newRow("red: red") << 1 << qRgb(255, 0, 0);
        QTest::newRow("green: green") << 2 << qRgb(0, 255, 0);
        QTest::newRow("blue: light blue") << 3 << qRgb(128, 128, 255);
    }
    void bars() {
        QFETCH(int, channel);
        QFETCH(QRgb, colour);
        auto w = openWindow();
        const double px = (w->picGraph->width() - 4) / 300.0,
                     py = (w->picGraph->height() - 4) / 10000.0;
        auto at = [px](int units) { return int(std::floor(units * px + 0.5)); };
        // A bin whose bar lands on another pixel column when moved one unit left.
        int bin = 0;
        while (bin < 50 && at(5 * bin + 22) == at(5 * bin + 21)) ++bin;
        QVERIFY(bin < 50);
        // 2000 pixels of that bin's density in every channel: up to y = 7990.
        const int d = 5 * bin;
        w->picMain->setPicture(solid(40, 50, qRgb(d, d, d)));
        w->opt1[size_t(channel)]->setChecked(true);
        w->cmdScan_Click();
        const QImage g = w->picGraph->ScreenLook();
        const int column = at(5 * bin + 22);
        const int top = int(std::floor(7990 * py + 0.5)), base = int(std::floor(9990 * py + 0.5));
        QCOMPARE(g.pixel(column, std::min(base, g.height() - 1)), colour);
        QCOMPARE(g.pixel(column, top + 1), colour);
        QVERIFY(g.pixel(column, top - 2) != colour);
        QVERIFY(g.pixel(column - 1, (top + base) / 2) != colour); // one unit left is another column
    }

    // During a scan the progress bar stands in the ruler strip's place.
    void progressInPlaceOfTheRuler() {
        auto w = openWindow();
        w->picMain->setPicture(patterned(1000, 2000, 3));
        w->scanFrameMs = 0;
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        const auto restore = qScopeGuard(
            [] { QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount()); });
        int frames = 0;
        bool shown = true, rulerHidden = true;
        connect(w->ProgressBar1, &QProgressBar::valueChanged, w.get(), [&](int v) {
            ++frames;
            shown = shown && w->ProgressBar1->isVisible() && w->ProgressBar1->maximum() == 2000;
            rulerHidden = rulerHidden && !w->picSen->isVisible();
            if (v < 1999)
                QCOMPARE(w->lbl2->text(), QStringLiteral("X=999  Y=%1").arg(v)); // the row reached
        });
        w->cmdScan_Click();
        QVERIFY(frames >= 3);
        QVERIFY(shown);
        QVERIFY(rulerHidden);
        QVERIFY(!w->ProgressBar1->isVisible());
        QVERIFY(w->picSen->isVisible());
        QCOMPARE(w->ProgressBar1->value(), 1999);
    }

    // The upper thumb dragged below the lower one with the mouse comes back to it.
    void upperThumbDraggedBelowTheLower() {
        auto w = openWindow();
        w->hscl1[0]->assignValue(100);
        HScrollBar* upper = w->hscl1[1];
        QStyleOptionSlider opt;
        opt.initFrom(upper);
        opt.orientation = Qt::Horizontal;
        opt.minimum = upper->minimum(), opt.maximum = upper->maximum();
        opt.sliderPosition = opt.sliderValue = upper->value();
        const QRect thumb = upper->style()->subControlRect(QStyle::CC_ScrollBar, &opt,
                                                           QStyle::SC_ScrollBarSlider, upper);
        RealMouse m{upper};
        m.press(QPointF(thumb.center()));
        for (int x = thumb.center().x(); x > -40; x -= 6) m.move(QPointF(x, thumb.center().y()));
        m.release(QPointF(-40, thumb.center().y()));
        QCOMPARE(upper->Value(), 100);
        QCOMPARE(int(w->made), 100);
        QCOMPARE(int(w->kara), 100);
    }

    // A scan reads what a real pen stroke left on the picture.
    void scanReadsARealStroke() {
        auto w = openWindow();
        w->picMain->setPicture(solid(80, 60, qRgb(0, 0, 0)));
        w->hscl2->assignValue(5);
        RealMouse m{w->picMain};
        RealMouse::stamp += 10000;
        m.press(RealMouse::onBox(10, 10));
        m.move(RealMouse::onBox(40, 30));
        m.move(RealMouse::onBox(70, 30));
        m.release(RealMouse::onBox(70, 30));
        const int white = countPixels(w->picMain->Image(), qRgb(255, 255, 255));
        QVERIFY(white > 100);
        w->hscl1[0]->assignValue(255);
        w->cmdScan_Click();
        QCOMPARE(w->kazu, double(white));
        QCOMPARE(w->ten, 4800.0);
    }

    void fastMatchesPerPixel_data() {
        QTest::addColumn<ScanSetup>("setup");
        auto row = [](const char* name, QRect c, int ch, int lo, int hi, bool mark,
                      bool twice = false) {
            QTest::newRow(name) << ScanSetup{c, ch, lo, hi, mark, twice};
        };
        const QRect none;
        auto dragged = [](int x1, int y1, int x2, int y2) {
            return QRect(QPoint(x1, y1), QPoint(x2, y2));
        };
        row("whole, average, 0-255", none, 0, 0, 255, false);
        row("whole, blue, 240-255, marked", none, 3, 240, 255, true);
        row("whole, red, one density", none, 1, 100, 100, false);
        row("whole, green, empty-looking range", none, 2, 3, 3, true);
        row("rectangle", dragged(3, 2, 20, 15), 0, 50, 200, true);
        row("rectangle dragged backwards", dragged(20, 15, 3, 2), 3, 0, 128, false);
        row("past the top left", dragged(5, 5, -5, -5), 1, 200, 255, true);
        row("past the bottom right", dragged(30, 18, 45, 30), 2, 0, 255, false);
        row("past the top and bottom", dragged(10, -4, 15, 30), 3, 240, 255, true);
        row("entirely outside", dragged(50, 50, 60, 55), 0, 0, 255, true);
        row("width 0", dragged(10, 10, 10, 20), 0, 0, 255, false);
        row("height 0", dragged(10, 10, 20, 10), 0, 0, 255, true);
        row("from the origin", dragged(0, 0, 10, 10), 3, 0, 255, true);
        row("second scan reads the first's marks", none, 3, 240, 255, true, true);
        row("second scan, rectangle, marks", dragged(2, 3, 30, 20), 0, 60, 180, true, true);
    }
    void fastMatchesPerPixel() {
        QFETCH(ScanSetup, setup);
        scanBoth(patterned(37, 23, 5), setup);
        sameEndState();
    }

    // Rows longer than the counting core's block, of widths that are no multiple
    // of sixteen, with marks and without.
    void wideRowsMatchPerPixel_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("mark");
        for (int width : {2049, 2051, 4113})
            for (bool mark : {false, true})
                QTest::newRow(
                    qPrintable(QStringLiteral("%1%2").arg(width).arg(mark ? ", marks" : "")))
                    << width << mark;
    }
    void wideRowsMatchPerPixel() {
        QFETCH(int, width);
        QFETCH(bool, mark);
        scanBoth(patterned(width, 3, 6), ScanSetup{QRect(), 2, 40, 200, mark});
        sameEndState();
    }

    // Every 24-bit colour, counted and marked by the counting core (one thread)
    // against the test's own densities: each channel, with and without a mask,
    // on an area whose rows start off any 16-byte line and end in a part of one.
    void everyColour_data() {
        QTest::addColumn<int>("channel"); // 0 average, 1 red, 2 green, 3 blue
        QTest::addColumn<bool>("marks");
        QTest::addColumn<int>("kara");
        QTest::addColumn<int>("made");
        const char* channels[] = {"average", "red", "green", "blue"};
        const int ranges[][2] = {{77, 201}, {0, 0}, {255, 255}, {1, 254}};
        for (int ch = 0; ch < 4; ++ch)
            for (int m = 0; m < 2; ++m) {
                const auto* r = ranges[(ch + m) % 4];
                QTest::addRow("%s, %s, %d-%d", channels[ch], m ? "marks" : "no marks", r[0], r[1])
                    << ch << bool(m) << r[0] << r[1];
            }
        QTest::newRow("average, marks, 0-255") << 0 << true << 0 << 255;
        QTest::newRow("average, marks, one density") << 0 << true << 85 << 85;
        QTest::newRow("blue, marks, 240-255") << 3 << true << 240 << 255;
        QTest::newRow("average, marks, upper bound below lower") << 0 << true << 200 << 100;
    }
    void everyColour() {
        QFETCH(int, channel);
        QFETCH(bool, marks);
        QFETCH(int, kara);
        QFETCH(int, made);
        static QImage all; // colour i at pixel i, then grey
        if (all.isNull()) {
            all = QImage(4097, 4096, QImage::Format_RGB32);
            for (int y = 0; y < all.height(); ++y)
                for (int x = 0; x < all.width(); ++x) {
                    const qint64 i = qint64(y) * all.width() + x;
                    all.setPixel(x, y,
                                 i < (1 << 24) ? QRgb(0xFF000000u | quint32(i)) : 0xFF808080u);
                }
        }
        const QImage before = all.copy();
        const Channel ch[] = {Channel::Average, Channel::Red, Channel::Green, Channel::Blue};
        const TallyArea area{1, all.width() - 1, 0, all.height()}; // columns 1 to 4095
        QImage mask(all.size(), QImage::Format_Grayscale8);
        mask.fill(0x55); // what no pass writes
        Histogram256 hist{};
        tallyRows(PixelRows::reading(all), marks ? MarkRows::of(mask) : MarkRows{}, area,
                  ch[channel], hist, kara, made);

        Histogram256 want{};
        qint64 wrong = 0;
        for (int y = 0; y < all.height(); ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(all.constScanLine(y));
            const uchar* m = mask.constScanLine(y);
            for (int x = 0; x < all.width(); ++x) {
                const int d = testDensity(in[x], channel);
                const bool inArea = x >= area.left && x < area.right;
                if (inArea) ++want[size_t(d)];
                uchar expect = 0x55; // outside the area, or with no marks
                if (marks && inArea) expect = (d >= kara && d <= made) ? 0xFF : 0;
                wrong += m[x] != expect;
            }
        }
        QCOMPARE(hist, want);
        QCOMPARE(wrong, 0);
        QVERIFY(all == before); // the picture is only read
    }

    // The same on a picture of many chunks (made small for the per-pixel
    // procedure's sake), counted on several threads, or on one with a frame after
    // each chunk: rectangles past two edges, and the whole picture marked into a
    // new one (it is shared).
    void manyChunksMatchPerPixel_data() {
        QTest::addColumn<ScanSetup>("setup");
        QTest::addColumn<int>("threads"); // 0: every core
        auto dragged = [](int x1, int y1, int x2, int y2) {
            return QRect(QPoint(x1, y1), QPoint(x2, y2));
        };
        QTest::newRow("past the top and left, average, marks, every core")
            << ScanSetup{dragged(-7, -9, 150, 101), 0, 90, 200, true} << 0;
        QTest::newRow("past the bottom and right, red, one thread")
            << ScanSetup{dragged(3, 2, 170, 121), 1, 100, 255, false} << 1;
        QTest::newRow("past the bottom and right, blue, marks, one thread")
            << ScanSetup{dragged(11, 1, 175, 118), 3, 240, 255, true} << 1;
        QTest::newRow("whole, average, marks, every core")
            << ScanSetup{QRect(), 0, 60, 150, true} << 0;
        QTest::newRow("whole, average, marks, one thread")
            << ScanSetup{QRect(), 0, 100, 180, true} << 1;
        QTest::newRow("whole, green, marks, twice, 2 threads")
            << ScanSetup{QRect(), 2, 30, 90, true, true} << 2;
    }
    void manyChunksMatchPerPixel() {
        QFETCH(ScanSetup, setup);
        QFETCH(int, threads);
        const int cores = QThread::idealThreadCount();
        QThreadPool::globalInstance()->setMaxThreadCount(threads ? threads : cores);
        const auto picture = patterned(163, 113, 8); // at 500 pixels a chunk, 38 chunks
        fast->scanFrameMs = 0;
        fast->scanChunkPixels = 500;
        const auto restore = qScopeGuard([&] {
            QThreadPool::globalInstance()->setMaxThreadCount(cores);
            fast->scanFrameMs = 16;
            fast->scanChunkPixels = kTallyChunkPixels;
        });
        int frames = 0;
        const auto counting =
            connect(fast->ProgressBar1, &QProgressBar::valueChanged, fast.get(), [&] { ++frames; });
        scanBoth(picture, setup);
        disconnect(counting);
        // One thread counts every chunk itself, a frame after each.
        if (threads == 1) QVERIFY2(frames >= 30, qPrintable(QString::number(frames)));
        sameEndState();
    }

    void rectangleCounts_data() {
        QTest::addColumn<QRect>("dragged");
        QTest::addColumn<double>("ten");
        QTest::addColumn<int>("progressMax");
        QTest::addColumn<double>("white"); // density 255: the picture's own white pixels only
        // A 40x30 black picture with a white last column and row.
        QTest::newRow("10,10 to 20,15")
            << QRect(QPoint(10, 10), QPoint(20, 15)) << 50.0 << 5 << 0.0;
        QTest::newRow("20,15 to 10,10")
            << QRect(QPoint(20, 15), QPoint(10, 10)) << 50.0 << 5 << 0.0;
        // Only picture pixels count: a rectangle is clipped to the picture.
        QTest::newRow("5,5 to -5,-5") << QRect(QPoint(5, 5), QPoint(-5, -5)) << 25.0 << 5 << 0.0;
        QTest::newRow("35,25 to 45,35, past the far corner")
            << QRect(QPoint(35, 25), QPoint(45, 35)) << 25.0 << 5 << 9.0;
        QTest::newRow("-3,-2 to 43,33, round the whole picture")
            << QRect(QPoint(-3, -2), QPoint(43, 33)) << 1200.0 << 30 << 69.0;
        QTest::newRow("wholly outside, right")
            << QRect(QPoint(40, 3), QPoint(60, 9)) << 0.0 << 6 << 0.0;
        QTest::newRow("wholly outside, above")
            << QRect(QPoint(3, -9), QPoint(9, -1)) << 0.0 << 0 << 0.0;
        QTest::newRow("width 0") << QRect(QPoint(10, 10), QPoint(10, 20)) << 0.0 << 10 << 0.0;
    }
    void rectangleCounts() {
        QFETCH(QRect, dragged);
        QFETCH(double, ten);
        QFETCH(int, progressMax);
        QFETCH(double, white);
        QImage pic = solid(40, 30, qRgb(0, 0, 0));
        for (int x = 0; x < 40; ++x) pic.setPixel(x, 29, qRgb(255, 255, 255));
        for (int y = 0; y < 30; ++y) pic.setPixel(39, y, qRgb(255, 255, 255));
        prepare(*fast, pic, {});
        setCorners(*fast, {dragged});
        fast->cmdScan_Click();
        QCOMPARE(fast->ten, ten);
        QCOMPARE(fast->ProgressBar1->maximum(), progressMax);
        QCOMPARE(double(fast->dosu[51]), white);
        // An empty scan prints nothing.
        if (ten == 0) QVERIFY(blank(fast->picGraph->ScreenLook()) || fast->kazu == 0);
        QCOMPARE(QList<int>({fast->Xf, fast->Yf, fast->Xn, fast->Yn}),
                 QList<int>({std::min(dragged.left(), dragged.right()),
                             std::min(dragged.top(), dragged.bottom()),
                             std::max(dragged.left(), dragged.right()),
                             std::max(dragged.top(), dragged.bottom())}));
    }

    void binsAndBounds() {
        QImage img(5, 1, QImage::Format_RGB32);
        const int blues[5] = {0, 4, 5, 254, 255};
        for (int x = 0; x < 5; ++x) img.setPixel(x, 0, qRgb(0, 0, blues[x]));
        prepare(*fast, img, {QRect(), 3, 4, 254, false});
        fast->cmdScan_Click();
        QCOMPARE(fast->dosu[0], 2);
        QCOMPARE(fast->dosu[1], 1);
        QCOMPARE(fast->dosu[50], 1);
        QCOMPARE(fast->dosu[51], 1);
        QCOMPARE(fast->ten, 5.0);
        QCOMPARE(fast->kazu, 3.0); // both bounds inside
        prepare(*fast, img, {QRect(), 3, 0, 255, false});
        fast->cmdScan_Click();
        QCOMPARE(fast->kazu, fast->ten);
        // A density just below the range raises its bar and the total only.
        Histogram256 h{};
        h[99] = 1;
        const Folded f = fold(h, 100, 150);
        QCOMPARE(f.dosu[19], 1);
        QCOMPARE(f.ten, 1.0);
        QCOMPARE(f.kazu, 0.0);
    }

    // The marks lie over the picture, never in it: a second marked scan with
    // another range counts the bare picture, and no probe, undo copy, zoom or
    // stroke sees a mark. They cost a byte a pixel, not a copy of the picture.
    void marksAreAnOverlay() {
        auto w = openWindow();
        const QImage pic = patterned(3000, 3000, 4); // 36 MB, shared with the undo copy
        const long pictureKb = 3000 * 3000 * 4 / 1024;
        w->picMain->setPicture(pic);
        w->picSub1->setPicture(w->picMain->Picture()); // as opening a file leaves them
        auto density = [](QRgb p, int channel) { return channel == 3 ? qBlue(p) : qRed(p); };
        auto marked = [&](const QImage& under, int channel, int lo, int hi) {
            QImage want = under.copy();
            for (int y = 0; y < want.height(); ++y)
                for (int x = 0; x < want.width(); ++x) {
                    const int d = density(pic.pixel(x, y), channel);
                    if (d >= lo && d <= hi) want.setPixel(x, y, qRgb(255, 255, 0));
                }
            return want;
        };
        auto inRange = [&](int channel, int lo, int hi) {
            double n = 0;
            for (int y = 0; y < pic.height(); ++y)
                for (int x = 0; x < pic.width(); ++x) {
                    const int d = density(pic.pixel(x, y), channel);
                    n += d >= lo && d <= hi;
                }
            return n;
        };
        auto scan = [&](int channel, int lo, int hi) {
            prepareScan(*w, channel, lo, hi, true);
            w->cmdScan_Click();
        };
        const long before = statusKb("RssAnon:");
        scan(1, 160, 230);
        QVERIFY2(statusKb("RssAnon:") - before <
                     pictureKb / 3 + (kAddressSanitizer ? pictureKb / 4 : 0),
                 qPrintable(QString::number(statusKb("RssAnon:") - before)));
        QCOMPARE(w->kazu, inRange(1, 160, 230));
        QVERIFY(w->picMain->Image().constBits() == pic.constBits()); // still shared: no copy
        QCOMPARE(w->picMain->ScreenLook(), marked(pic, 1, 160, 230));
        // Tuning the range and scanning again: the bare picture is counted.
        scan(1, 100, 200);
        QCOMPARE(w->kazu, inRange(1, 100, 200));
        QCOMPARE(w->picMain->ScreenLook(), marked(pic, 1, 100, 200));
        QCOMPARE(w->picMain->Image(), pic);

        // The probe reads the bare colour under a mark.
        QPoint m0(-1, -1); // a marked pixel in view
        for (int x = 1200; x < 1300 && m0.x() < 0; ++x)
            if (density(pic.pixel(x, 800), 1) >= 100 && density(pic.pixel(x, 800), 1) <= 200)
                m0 = QPoint(x, 800);
        QVERIFY(m0.x() >= 0);
        w->view->horizontal()->setValue(1000);
        w->view->vertical()->setValue(700);
        w->Xm = Integer(m0.x()), w->Ym = Integer(m0.y());
        w->ReadPixel();
        QCOMPARE(QColor::fromRgb(toQRgb(w->picIro->BackColor())).rgb(), pic.pixel(m0));

        // A pen press takes the bare look as the undo copy; the stroke changes what
        // the marks counted, so they go.
        RealMouse m{w->picMain};
        w->opt2[4]->setChecked(true); // black
        w->hscl2->assignValue(5);
        const QPointF at = RealMouse::onBox(m0.x() - 1000 + 0.5, m0.y() - 700 + 0.5);
        m.press(at);
        QCOMPARE(w->picSub1->Image(), pic);
        m.move(at + QPointF(0.2, 0.2));
        m.release(at + QPointF(0.2, 0.2));
        RealMouse::stamp += 10000;
        w->hscl2->assignValue(0);
        const QImage stroked = w->picMain->Image();
        QCOMPARE(stroked.pixel(m0), qRgb(0, 0, 0));
        QVERIFY(!w->picMain->hasMarks());
        QCOMPARE(w->picMain->ScreenLook(), stroked);

        // A zoom resamples the bare look and clears the marks.
        QVERIFY(w->zoomBy(0.5));
        auto bare = openWindow();
        bare->picMain->setPicture(stroked);
        QVERIFY(bare->zoomBy(0.5));
        QCOMPARE(w->picMain->Image(), bare->picMain->Image());
        QCOMPARE(w->picMain->ScreenLook(), w->picMain->Image());
        QVERIFY(!w->picMain->hasMarks());
    }

    // Whatever takes the drawing away takes the marks too: a Shift+click, Ctrl+Z,
    // a plain press with the pen off, a new scan without marks, the swap.
    void marksCleared_data() {
        QTest::addColumn<QString>("gesture");
        for (const char* g :
             {"Shift+click", "Ctrl+Z", "plain press", "scan without marks", "swap", "zoom", "open"})
            QTest::newRow(g) << QString::fromLatin1(g);
    }
    void marksCleared() {
        QFETCH(QString, gesture);
        auto w = openWindow();
        w->txt1_Click(0);
        const QImage pic = solid(60, 40, qRgb(0, 0, 250));
        w->picMain->setPicture(pic);
        w->picSub1->setPicture(pic);
        prepareScan(*w, 3, 240, 255, true);
        w->cmdScan_Click();
        QCOMPARE(countPixels(w->picMain->ScreenLook(), qRgb(255, 255, 0)), 2400);
        QCOMPARE(countPixels(onScreen(w->picMain), qRgb(255, 255, 0)), 2400);
        RealMouse m{w->picMain};
        if (gesture == "Shift+click") {
            m.press(RealMouse::onBox(5, 5), Qt::ShiftModifier);
            m.release(RealMouse::onBox(5, 5), Qt::ShiftModifier);
        } else if (gesture == "Ctrl+Z") {
            QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
        } else if (gesture == "plain press") {
            m.press(RealMouse::onBox(5, 5));
            m.release(RealMouse::onBox(5, 5));
        } else if (gesture == "scan without marks") {
            prepareScan(*w, 3, 240, 255, false);
            w->cmdScan_Click();
            QCOMPARE(w->kazu, 2400.0);
        } else if (gesture == "swap") {
            w->cmdRet_Click();
        } else if (gesture == "zoom") {
            w->cmdDai_Click();
            QCOMPARE(w->picMain->Picture().width(), 66); // resampled, marks and all gone
        } else {
            QTemporaryDir dir;
            w->openDropped({writeFile(dir.filePath("same.bmp"), encoded(pic, "BMP"))});
            QCOMPARE(w->picMain->Image(), pic);
        }
        RealMouse::stamp += 10000;
        QVERIFY(!w->picMain->hasMarks());
        QCOMPARE(countPixels(w->picMain->ScreenLook(), qRgb(255, 255, 0)), 0);
        QCOMPARE(countPixels(onScreen(w->picMain), qRgb(255, 255, 0)), 0);
        if (gesture == "swap") return; // another picture
        // The marks' memory may be kept for the next scan: a scan of a rectangle
        // shows its own marks and nothing of the old ones.
        prepareScan(*w, 3, 240, 255, true);
        w->Xf = 10, w->Yf = 10, w->Xn = 20, w->Yn = 15;
        w->cmdScan_Click();
        QCOMPARE(w->kazu, 50.0);
        QCOMPARE(countPixels(w->picMain->ScreenLook(), qRgb(255, 255, 0)), 50);
        QCOMPARE(countPixels(onScreen(w->picMain), qRgb(255, 255, 0)), 50);
    }

    // A Shift+click that brings back an earlier look frees the drawing it drops,
    // and opening a file frees a kept drawing before the file is read: at no time
    // does memory hold more than the pictures the boxes show and the new one.
    void droppedDrawingsAreFreed() {
        auto w = openWindow();
        // 36 MB: above the size from which the C library maps memory of its own,
        // so a picture's memory goes to the system when it is freed.
        const QImage pic = patterned(3000, 3000, 4);
        const long pictureKb = 3000 * 3000 * 4 / 1024;
        w->picMain->setPicture(pic);
        w->picSub1->setPicture(w->picMain->Picture());
        RealMouse m{w->picMain};
        auto shiftPress = [&] {
            m.press(RealMouse::onBox(30, 30), Qt::ShiftModifier);
            m.release(RealMouse::onBox(30, 30), Qt::ShiftModifier);
            RealMouse::stamp += 10000; // the next press is no double-click
        };
        auto stroke = [&](int x, int y) {
            w->hscl2->assignValue(3);
            m.press(RealMouse::onBox(x, y));
            m.move(RealMouse::onBox(x + 1, y + 1));
            m.release(RealMouse::onBox(x + 1, y + 1));
            RealMouse::stamp += 10000;
            w->hscl2->assignValue(0);
        };
        stroke(10, 10);
        stroke(40, 10); // on the drawing above: the undo copy is that drawing
        const QImage beforeStroke = w->picSub1->Image();
        long before = statusKb("RssAnon:");
        shiftPress();
        QCOMPARE(w->picMain->Image(), beforeStroke);
        long after = statusKb("RssAnon:");
        QVERIFY(before > 0);
        QVERIFY2(before - after > pictureKb * 3 / 4, qPrintable(QString::number(before - after)));

        stroke(70, 10);
        shiftPress();
        QTemporaryDir dir;
        const QImage next = patterned(3000, 3000, 5);
        const QString path =
            writeFile(dir.filePath(QStringLiteral("same.png")), encoded(next, "PNG"));
        w->CommonDialog1.scriptedAnswer = [&](const CommonDialog&) { return QStringList{path}; };
        QFile refs(QStringLiteral("/proc/self/clear_refs"));
        QVERIFY(refs.open(QIODevice::WriteOnly) && refs.write("5") == 1);
        refs.close();
        before = statusKb("RssAnon:");
        const long peakBefore = statusKb("VmHWM:");
        w->cmdHiraku_Click();
        after = statusKb("RssAnon:");
        const long rise = statusKb("VmHWM:") - peakBefore;
        QCOMPARE(w->picMain->Image(), next);
        QVERIFY2(after - before < pictureKb / 4, qPrintable(QString::number(after - before)));
        QVERIFY2(rise < pictureKb * 3 / 4, qPrintable(QString::number(rise)));
    }

    void marksAreSinglePixels() {
        // A pen stroke leaves the work area's pen wide; the marks stay one pixel each.
        prepare(*fast, solid(30, 20, qRgb(0, 0, 250)), {QRect(), 3, 240, 255, true});
        fast->picMain->setDrawWidth(10);
        fast->Xf = 5, fast->Yf = 5, fast->Xn = 10, fast->Yn = 8;
        fast->cmdScan_Click();
        QCOMPARE(fast->kazu, 15.0);
        QCOMPARE(countPixels(fast->picMain->ScreenLook(), qRgb(255, 255, 0)), 15);
        // The per-pixel procedure marks one pixel too.
        fast->Xm = 20, fast->Ym = 15, fast->c = 250;
        fast->CountPixel();
        QCOMPARE(countPixels(fast->picMain->ScreenLook(), qRgb(255, 255, 0)), 16);
        QCOMPARE(countPixels(fast->picMain->Image(), qRgb(255, 255, 0)), 0);
    }

    void rectangleAtTheIntegerLimits() {
        prepare(*fast, solid(30, 20, qRgb(0, 0, 0)), {QRect(), 0, 255, 255, true});
        fast->Xf = 32767, fast->Yf = 32767, fast->Xn = -32768, fast->Yn = -32768;
        fast->cmdScan_Click();
        QCOMPARE(fast->ten, 600.0); // clipped to the picture
        QCOMPARE(fast->kazu, 0.0);
        QCOMPARE(fast->dosu[0], 600);
        QCOMPARE(QList<int>({fast->Xf, fast->Yf, fast->Xn, fast->Yn}),
                 QList<int>({-32768, -32768, 32767, 32767})); // ordered, not clipped
        QCOMPARE(fast->Xm, Integer(29));
        QCOMPARE(fast->Ym, Integer(19));
        QCOMPARE(fast->a, 0);
    }

    void printout_data() {
        QTest::addColumn<double>("kazu");
        QTest::addColumn<double>("ten");
        QTest::addColumn<QString>("ratio");
        QTest::newRow("13291 of 81056") << 13291.0 << 81056.0 << "＝0.163973";
        QTest::newRow("2 of 3") << 2.0 << 3.0 << "＝0.666667";
        QTest::newRow("1 of 3") << 1.0 << 3.0 << "＝0.333333";
        QTest::newRow("all") << 7.0 << 7.0 << "＝1.000000";
        QTest::newRow("none") << 0.0 << 9.0 << "＝0.000000";
        QTest::newRow("2999999 of 3000000") << 2999999.0 << 3000000.0 << "＝1.000000";
        QTest::newRow("tie to even 0") << 1.0 << 2000000.0 << "＝0.000000";
        QTest::newRow("tie to even 2") << 3.0 << 2000000.0 << "＝0.000002";
    }
    void printout() {
        QFETCH(double, kazu);
        QFETCH(double, ten);
        QFETCH(QString, ratio);
        QCOMPARE(ratioText(kazu, ten), ratio);
        const auto items = resultItems(kazu, ten);
        QCOMPARE(items.size(), size_t(5));
        QCOMPARE(items[4].text, ratio);
        QCOMPARE(items[4].fontSize, 10.0);
    }

    // The printout item by item, written out here, against the graph.
    void printoutOnTheGraph() {
        auto w = openWindow();
        w->kazu = 13291, w->ten = 81056;
        w->picGraph->Cls();
        w->PrintResult();
        const std::vector<PrintItem> part = {{5, 200, 9, QStringLiteral(" 13291 ")},
                                             {5, 1500, 9, QStringLiteral("   (指定色)")},
                                             {15, 3000, 9, QStringLiteral("÷81056")},
                                             {15, 4300, 9, QStringLiteral("   (総数)")},
                                             {15, 6000, 10, QStringLiteral("＝0.163973")}};
        QCOMPARE(w->picGraph->ScreenLook(), printedOn(w->picGraph, part, 0));
        QCOMPARE(w->picGraph->FontSize(), 10.0);
        QCOMPARE(w->picGraph->ForeColor(), 0);
    }

    void printoutTexts() {
        const auto items = resultItems(13291, 81056);
        QStringList texts;
        for (const auto& i : items) texts << i.text;
        QCOMPARE(texts,
                 QStringList({" 13291 ", "   (指定色)", "÷81056", "   (総数)", "＝0.163973"}));
        QCOMPARE(items[0].x, 5.0);
        QCOMPARE(items[0].y, 200.0);
        QCOMPARE(items[2].x, 15.0);
        QCOMPARE(items[3].y, 4300.0);
        QVERIFY(resultItems(0, 0).empty());
        // Nothing printed at all, nothing changed, when ten is 0.
        fast->picGraph->Cls();
        fast->ten = 0;
        fast->picGraph->setFontSize(3);
        fast->PrintResult();
        QVERIFY(blank(fast->picGraph->ScreenLook()));
        QCOMPARE(fast->picGraph->FontSize(), 3.0);
    }

    void sliders() {
        frm1& w = *fast;
        w.hscl1[0]->assignValue(0);
        w.hscl1[1]->assignValue(150);
        w.hscl1[0]->assignValue(100);
        // The lower end pushed above the upper drags it along.
        w.hscl1[0]->assignValue(200);
        QCOMPARE(w.hscl1[1]->Value(), 200);
        QCOMPARE(int(w.kara), 200);
        QCOMPARE(int(w.made), 200);
        QCOMPARE(w.picSen->Image(), senText(w, 60, "200～200"));
        // Moving it back leaves the upper end where it was pushed.
        w.hscl1[0]->assignValue(100);
        QCOMPARE(int(w.made), 200);
        // The upper end pulled below the lower goes back to it.
        w.hscl1[1]->assignValue(50);
        QCOMPARE(w.hscl1[1]->Value(), 100);
        QCOMPARE(int(w.made), 100);
        QCOMPARE(w.picSen->Image(), senText(w, 60, "100～100"));
        // During a drag of the lower thumb the upper follows at every Scroll.
        w.hscl1[0]->setSliderDown(true);
        w.hscl1[0]->setValue(130);
        QCOMPARE(w.hscl1[1]->Value(), 130);
        w.hscl1[0]->setSliderDown(false);
        QCOMPARE(int(w.kara), 130);
        QCOMPARE(int(w.made), 130);
        // The marks: two grey lines, one on the other for equal ends.
        const QImage g = w.picGraph->Image();
        const int markX = int(std::floor((130 + 22) * (w.picGraph->width() - 4) / 300.0 + 0.5));
        QCOMPARE(countPixels(g, qRgb(128, 128, 128), QRect(markX, 0, 1, g.height())), g.height());
        QCOMPARE(countPixels(g, qRgb(128, 128, 128)), g.height());
        w.hscl1[0]->assignValue(0);
        w.hscl1[1]->assignValue(255);
        QCOMPARE(w.picSen->Image(), senText(w, 60, "0～255"));
    }

    void graphReadout_data() {
        QTest::addColumn<float>("x");
        QTest::addColumn<QString>("text");
        QTest::newRow("10") << 10.0f << " 0 ";
        QTest::newRow("22") << 22.0f << " 0 ";
        QTest::newRow("22.5 to even") << 22.5f << " 0 ";
        QTest::newRow("23.5 to even") << 23.5f << " 2 ";
        QTest::newRow("150.5") << 150.5f << " 128 ";
        QTest::newRow("151.5") << 151.5f << " 130 ";
        QTest::newRow("277") << 277.0f << " 255 ";
        QTest::newRow("290") << 290.0f << " 255 ";
        QTest::newRow("far left, dragged") << -500.0f << " 0 ";
    }
    void graphReadout() {
        QFETCH(float, x);
        QFETCH(QString, text);
        fast->picGraph_MouseMove(0, 0, x, 5000);
        QCOMPARE(fast->picSen->Image(), senText(*fast, 100, text));
    }

    void graphLayers() {
        auto owned = openWindow();
        frm1& w = *owned;
        // Start-up drew the marks while the graph did not keep its drawing: all gone.
        QVERIFY(blank(w.picGraph->ScreenLook()));
        QVERIFY(w.lbl4->isVisible());
        // A press before any scan clears the graph and prints nothing.
        w.picGraph_MouseDown(1, 0, 10, 10);
        QVERIFY(blank(w.picGraph->ScreenLook()));
        // The first scan draws everything while the graph keeps nothing.
        w.opt1[3]->setChecked(true);
        w.hscl1[0]->assignValue(240);
        w.cmdScan_Click();
        QVERIFY(!w.lbl4->isVisible());
        QVERIFY(countPixels(w.picGraph->ScreenLook(), qRgb(128, 128, 255)) > 0); // light-blue bars
        QVERIFY(countPixels(w.picGraph->ScreenLook(), qRgb(0, 0, 0)) > 0);       // the result
        QVERIFY(blank(w.picGraph->Image()));
        { // the hint is gone for good: a press where it stood reaches the graph
            QSignalSpy presses(w.picGraph, &PictureBox::MouseDown);
            const QPoint overHint = w.lbl4->mapTo(&w, QPoint(20, 20));
            QTest::mousePress(w.windowHandle(), Qt::LeftButton, {}, overHint);
            QTest::mouseRelease(w.windowHandle(), Qt::LeftButton, {}, overHint);
            QCOMPARE(presses.count(), 1);
        }
        // From the second on, the range marks are kept; bars and result are on the screen only.
        w.cmdScan_Click();
        const QImage kept = w.picGraph->Image();
        QVERIFY(countPixels(w.picGraph->ScreenLook(), qRgb(128, 128, 255)) > 0);
        QCOMPARE(countPixels(kept, qRgb(128, 128, 255)), 0);
        QCOMPARE(countPixels(kept, qRgb(0, 0, 0)), 0);
        QCOMPARE(countPixels(kept, qRgb(128, 128, 128)), 2 * kept.height());
        const double ratio = w.kazu / w.ten;
        QCOMPARE(w.ten, 81056.0);
        QVERIFY2(ratio >= 0.160 && ratio <= 0.169, qPrintable(QString::number(ratio)));
        // A press leaves the result alone, now kept.
        w.picGraph_MouseDown(2, 0, 10, 10);
        const QImage result = printedOn(w.picGraph, resultItems(w.kazu, w.ten), 0);
        QCOMPARE(w.picGraph->Image(), result);
        QCOMPARE(w.picGraph->ScreenLook(), result);
        // A slider move afterwards: the marks alone.
        w.hscl1[0]->assignValue(241);
        QCOMPARE(countPixels(w.picGraph->Image(), qRgb(128, 128, 128)),
                 2 * w.picGraph->Image().height());
        QCOMPARE(countPixels(w.picGraph->Image(), qRgb(0, 0, 0)), 0);
    }
};

QTEST_MAIN(TestScan)
#include "test_scan.moc"
