// Gestures in the middle: what the screen shows between one move and the next,
// while a thumb, a band, a pen, a measured line or a region is being dragged.
// Every check grabs the screen as last flushed, so a state that is right in
// memory but never repainted fails too.

#include "Support.h"
#include "ViewRendering.h"
#include "measure/ScaleDialog.h"

#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <set>

namespace {

constexpr QRgb kGrey = 0xFF808080u;
constexpr QRgb kRed = 0xFFFF0000u;
constexpr QRgb kMagenta = 0xFFFF00FFu;
constexpr QRgb kYellow = 0xFFFFFF00u;
constexpr QRgb kTrack = 0xFFE0E0E0u; // a scroll bar's track where no thumb is

// The inner area of a picture box as the screen shows it.
QImage innerOnScreen(PictureBox* box) {
    return onScreen(box)
        .copy(PictureBox::kBorder, PictureBox::kBorder, box->width() - 2 * PictureBox::kBorder,
              box->height() - 2 * PictureBox::kBorder)
        .convertToFormat(QImage::Format_RGB32);
}

// Where the style puts a bar's parts for a value.
QRect partOf(const HScrollBar* bar, int value, QStyle::SubControl part) {
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = Qt::Horizontal;
    opt.subControls = QStyle::SC_All;
    opt.minimum = bar->minimum(), opt.maximum = bar->maximum();
    opt.sliderPosition = opt.sliderValue = value;
    opt.pageStep = bar->pageStep(), opt.singleStep = bar->singleStep();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar);
}

// The text printed on a box like the given one, at its scale, as the ruler has it.
QImage printedOn(const PictureBox* like, double x, const QString& text) {
    PictureBox ref;
    ref.resize(like->size());
    ref.setFont(like->font());
    ref.setBackColor(like->BackColor());
    ref.setAutoRedraw(true);
    ref.setScaleHeight(like->ScaleHeight());
    ref.setScaleWidth(like->ScaleWidth());
    ref.setForeColor(0x00FF0000); // blue
    ref.setFontSize(9);
    ref.setCurrentX(x);
    ref.setCurrentY(0);
    ref.Print(text);
    return ref.Image().convertToFormat(QImage::Format_RGB32);
}

// Pixels of a straight line between two pixels, horizontal, vertical or at 45 degrees.
std::vector<QPoint> straight(QPoint a, QPoint b) {
    const QPoint d = b - a;
    const int n = std::max(std::abs(d.x()), std::abs(d.y()));
    Q_ASSERT(d.x() == 0 || d.y() == 0 || std::abs(d.x()) == std::abs(d.y()));
    std::vector<QPoint> out;
    for (int t = 0; t <= n; ++t)
        out.push_back(n == 0 ? a : a + QPoint(d.x() / n * t, d.y() / n * t));
    return out;
}

QImage withPixels(QImage pic, const std::vector<QPoint>& pixels, QRgb colour) {
    pic = pic.convertToFormat(QImage::Format_RGB32);
    for (const QPoint& p : pixels)
        if (pic.rect().contains(p)) pic.setPixel(p, colour);
    return pic;
}

// The picture's own part of a box's inner area as the screen shows it.
QImage shownPicture(PictureBox* box, QSize size) {
    return innerOnScreen(box).copy(QRect(QPoint(0, 0), size));
}

// The mouse of a gesture; a test that stops half-way lets its buttons go, so
// that the next one starts with none held.
struct HeldMouse : RealMouse {
    explicit HeldMouse(QWidget* on) : RealMouse{on} {}
    HeldMouse(const HeldMouse&) = delete;
    HeldMouse& operator=(const HeldMouse&) = delete;
    ~HeldMouse() {
        for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
            if (held & b) release(QPointF(0, 0), {}, b);
    }
};

} // namespace

class TestGestures : public QObject {
    Q_OBJECT
    std::unique_ptr<frm1> w;
    std::unique_ptr<frm1> ref; // shows a readout typed in, for the screen to match
    QImage picture;

    void usePicture(const QImage& pic) {
        picture = pic.convertToFormat(QImage::Format_RGB32);
        w->picMain->setPicture(picture);
        w->picSub1->setPicture(picture);
        QCOMPARE(w->picMain->viewScale().num, w->picMain->viewScale().den);
    }

    // The probe's readouts name the pixel (x, y) of the picture, on the screen too.
    void checkReadout(int x, int y) {
        const QString xy = QStringLiteral("X=%1  Y=%2").arg(x).arg(y);
        QCOMPARE(w->lbl2->text(), xy);
        ref->lbl2->setText(xy);
        const QString diff = firstDifference(onScreen(w->lbl2), onScreen(ref->lbl2));
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("X/Y readout %1: %2").arg(xy, diff)));
        const QRgb p = picture.pixel(x, y);
        QCOMPARE(w->lbl1[1]->text(), QStringLiteral("R= %1").arg(qRed(p)));
        QCOMPARE(w->lbl1[2]->text(), QStringLiteral("G= %1").arg(qGreen(p)));
        QCOMPARE(w->lbl1[3]->text(), QStringLiteral("B= %1").arg(qBlue(p)));
        const QImage swatch = innerOnScreen(w->picIro);
        QCOMPARE(swatch.pixel(swatch.width() / 2, swatch.height() / 2) | 0xFF000000u,
                 p | 0xFF000000u);
    }

    // The graph, the ruler and both thumbs as the range lo..hi shows them.
    void checkRangeShown(int lo, int hi, const char* when) {
        QImage g = innerOnScreen(w->picGraph);
        if (w->lbl4->isVisible()) { // the hint takes the graph's top: the rows below it
            const int below = w->lbl4->geometry().bottom() + 1 - PictureBox::kBorder;
            QVERIFY(below < g.height() - 10);
            g = g.copy(0, below, g.width(), g.height() - below);
        }
        // Density d at x = d + 22 of 300 units; at an exact half either pixel will do.
        auto column = [&](int d) {
            const double at = (d + 22) * g.width() / 300.0;
            const int nearest = int(std::floor(at + 0.5));
            if (std::abs(at - std::floor(at) - 0.5) < 1e-9 &&
                countPixels(g, kGrey, QRect(nearest, 0, 1, g.height())) != g.height())
                return nearest - 1;
            return nearest;
        };
        const std::set<int> marks = {column(lo), column(hi)};
        for (int c : marks)
            QVERIFY2(countPixels(g, kGrey, QRect(c, 0, 1, g.height())) == g.height(),
                     qPrintable(QStringLiteral("%1: no mark at column %2").arg(when).arg(c)));
        QVERIFY2(countPixels(g, kGrey) == g.height() * int(marks.size()),
                 qPrintable(QStringLiteral("%1: grey beyond the marks of %2 and %3")
                                .arg(when)
                                .arg(lo)
                                .arg(hi)));
        const QString text = QString::number(lo) + QStringLiteral("～") + QString::number(hi);
        const QString diff =
            firstDifference(innerOnScreen(w->picSen), printedOn(w->picSen, 60, text));
        QVERIFY2(diff.isEmpty(),
                 qPrintable(QStringLiteral("%1: ruler is not %2: %3").arg(when, text, diff)));
        for (int i = 0; i < 2; ++i) {
            HScrollBar* bar = w->hscl1[size_t(i)];
            const int value = i == 0 ? lo : hi;
            const QImage shown = onScreen(bar);
            const QRect thumb = partOf(bar, value, QStyle::SC_ScrollBarSlider);
            const int y = bar->height() / 2;
            const int from = partOf(bar, value, QStyle::SC_ScrollBarSubLine).right() + 1;
            const int to = partOf(bar, value, QStyle::SC_ScrollBarAddLine).left() - 1;
            for (int x = from; x <= to; ++x)
                QVERIFY2((shown.pixel(x, y) == kTrack) != thumb.contains(x, y),
                         qPrintable(QStringLiteral("%1: thumb %2 not drawn at %3 (column %4)")
                                        .arg(when)
                                        .arg(i)
                                        .arg(value)
                                        .arg(x)));
        }
    }

  private slots:
    void init() {
        ref = openWindow();
        w = openWindow();
        QApplication::setActiveWindow(w.get());
        RealMouse::stamp += 10000;
    }
    void cleanup() {
        w.reset();
        ref.reset();
    }

    // A thumb dragged across the other: at every Scroll the range rule holds, and
    // the marks, the ruler text and both thumbs show the range at once.
    void sliderDrag_data() {
        QTest::addColumn<int>("which");    // the bar dragged
        QTest::addColumn<int>("step");     // pixels a move, and which way first
        QTest::addColumn<bool>("scanned"); // the graph keeps its drawing, the hint is gone
        QTest::newRow("upper thumb below the lower") << 1 << -3 << true;
        QTest::newRow("lower thumb above the upper") << 0 << 3 << true;
        QTest::newRow("upper thumb below the lower, before any scan") << 1 << -3 << false;
        QTest::newRow("lower thumb above the upper, before any scan") << 0 << 3 << false;
    }
    void sliderDrag() {
        QFETCH(int, which);
        QFETCH(int, step);
        QFETCH(bool, scanned);
        const int lower = 100, upper = 150;
        w->hscl1[1]->assignValue(upper);
        w->hscl1[0]->assignValue(lower);
        if (scanned) w->cmdScan_Click();
        QCOMPARE(w->lbl4->isVisible(), !scanned);
        HScrollBar* bar = w->hscl1[size_t(which)];
        QList<int> positions; // where the pointer puts the thumb, before any handler runs
        connect(bar, &QAbstractSlider::sliderMoved, this, [&positions](int p) { positions << p; });
        QSignalSpy scrolls(bar, &HScrollBar::Scroll);
        QSignalSpy changes(bar, &HScrollBar::Change);
        const QRect thumb = partOf(bar, bar->Value(), QStyle::SC_ScrollBarSlider);
        const int y = thumb.center().y();
        HeldMouse m(bar);
        m.press(QPointF(thumb.center()));
        int hi = upper, pulledBack = 0;
        // Past the bar's far end, then back to where the thumb was.
        const int start = thumb.center().x();
        int far = start;
        while (far + step >= -20 && far + step <= bar->width() + 20) far += step;
        std::vector<int> path;
        for (int x = start + step; x != far; x += step) path.push_back(x);
        for (int x = far; x != start; x -= step) path.push_back(x);
        int moves = 0;
        for (int x : path) {
            positions.clear();
            const qsizetype scrollsBefore = scrolls.count();
            m.move(QPointF(x, y));
            if (positions.isEmpty()) continue; // the thumb stayed where it was
            ++moves;
            const int p = positions.first();
            QCOMPARE(scrolls.count(), scrollsBefore + 1); // Scroll at every step of the drag
            int lo = lower;
            if (which == 0) {
                lo = p;
                hi = std::max(hi, p); // pushed along, and left where it was pushed
            } else {
                hi = std::max(p, lower);
                pulledBack += p < lower; // the assignment raises Change inside it
            }
            const QByteArray when =
                QStringLiteral("pointer at %1 (value %2)").arg(x).arg(p).toUtf8();
            QVERIFY2(w->hscl1[0]->Value() == lo && w->hscl1[1]->Value() == hi,
                     qPrintable(QStringLiteral("%1: bars %2..%3, want %4..%5")
                                    .arg(QString::fromUtf8(when))
                                    .arg(w->hscl1[0]->Value())
                                    .arg(w->hscl1[1]->Value())
                                    .arg(lo)
                                    .arg(hi)));
            QCOMPARE(QList<int>({w->kara, w->made}), QList<int>({lo, hi}));
            checkRangeShown(lo, hi, when.constData());
            if (QTest::currentTestFailed()) return;
        }
        QVERIFY(moves > 20);
        QVERIFY(which == 0 || pulledBack > 5);
        QCOMPARE(int(changes.count()), pulledBack); // no Change of its own until the release
        m.release(QPointF(path.back(), y));
        QCOMPARE(int(changes.count()), pulledBack + 1); // the end of the drag
        checkRangeShown(w->kara, w->made, "after the release");
        QCOMPARE(int(w->kara), which == 0 ? bar->Value() : lower);
    }

    // A press on the graph held and dragged, beyond its edges too: the ruler reads
    // the density under the pointer at every move.
    void graphReadoutDrag() {
        w->cmdScan_Click(); // the hint over the graph is gone
        PictureBox* g = w->picGraph;
        const double inner = g->width() - 2 * PictureBox::kBorder;
        HeldMouse m(g);
        // Points of the graph's 300-unit scale, none at a rounding half.
        const QList<double> xs = {150.7, 151.2, 60.3, 23.4, 10,   -40,  -400,
                                  276.6, 277,   290,  500,  1200, 100.1};
        auto widgetX = [&](double x) { return PictureBox::kBorder + x * inner / 300.0; };
        m.press(QPointF(widgetX(200), g->height() / 2.0));
        for (double x : xs) {
            m.move(QPointF(widgetX(x), g->height() / 2.0 + (x < 0 ? 200 : -3)));
            const int d = x < 22 ? 0 : x > 277 ? 255 : int(std::lround(x - 22));
            const QString diff = firstDifference(
                innerOnScreen(w->picSen), printedOn(w->picSen, 100, QStringLiteral(" %1 ").arg(d)));
            QVERIFY2(
                diff.isEmpty(),
                qPrintable(QStringLiteral("pointer at %1: not %2: %3").arg(x).arg(d).arg(diff)));
        }
        m.release(QPointF(widgetX(100.1), g->height() / 2.0));
    }

    // Shift+drag: after every move the one dotted band from the press point to the
    // pointer is on the screen, the earlier one gone, and the readouts name the
    // pixel under the pointer.
    void rubberBand() {
        usePicture(patterned(90, 70, 3));
        const QPoint from(20, 15);
        HeldMouse m(w->picMain);
        m.move(RealMouse::onBox(from.x(), from.y())); // the probe's ruler mark, before the drag
        const QImage ruler = innerOnScreen(w->picSen);
        m.press(RealMouse::onBox(from.x(), from.y()), Qt::ShiftModifier);
        for (const QPoint to :
             {QPoint(50, 40), QPoint(35, 60), QPoint(75, 30), QPoint(4, 3), QPoint(60, 55)}) {
            m.move(RealMouse::onBox(to.x(), to.y()), Qt::ShiftModifier);
            const QByteArray when =
                QStringLiteral("band to (%1, %2)").arg(to.x()).arg(to.y()).toUtf8();
            const QImage shown = shownPicture(w->picMain, picture.size());
            // The band's four lines; which of their pixels are dotted is the band's own.
            const int left = std::min(from.x(), to.x()), right = std::max(from.x(), to.x());
            const int top = std::min(from.y(), to.y()), bottom = std::max(from.y(), to.y());
            auto onBand = [&](int x, int y) {
                return ((x == left || x == right) && y >= top && y <= bottom) ||
                       ((y == top || y == bottom) && x >= left && x <= right);
            };
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x) {
                    const QRgb got = shown.pixel(x, y), bare = picture.pixel(x, y);
                    const bool ok = got == bare || (onBand(x, y) && got == (bare ^ 0x00FFFFFFu));
                    QVERIFY2(ok, qPrintable(QStringLiteral("%1: (%2, %3) is %4, picture %5")
                                                .arg(QString::fromUtf8(when))
                                                .arg(x)
                                                .arg(y)
                                                .arg(got & 0xFFFFFF, 6, 16)
                                                .arg(bare & 0xFFFFFF, 6, 16)));
                }
            // Each side dotted: about half of its inner pixels inverted.
            auto inverted = [&](QPoint a, QPoint b) {
                const std::vector<QPoint> side = straight(a, b);
                int n = 0;
                for (size_t i = 2; i + 2 < side.size(); ++i)
                    n += shown.pixel(side[i]) != picture.pixel(side[i]);
                return std::pair(n, int(side.size()) - 4);
            };
            for (const auto& [a, b] : {std::pair(QPoint(left, top), QPoint(right, top)),
                                       std::pair(QPoint(left, bottom), QPoint(right, bottom)),
                                       std::pair(QPoint(left, top), QPoint(left, bottom)),
                                       std::pair(QPoint(right, top), QPoint(right, bottom))}) {
                const auto [n, of] = inverted(a, b);
                QVERIFY2(n * 10 >= of * 3 && n * 10 <= of * 7,
                         qPrintable(QStringLiteral("%1: %2 of %3 pixels dotted on a side")
                                        .arg(QString::fromUtf8(when))
                                        .arg(n)
                                        .arg(of)));
            }
            QCOMPARE(w->picMain->Image(), picture); // over the picture, never in it
            checkReadout(to.x(), to.y());
            QCOMPARE(innerOnScreen(w->picSen), ruler); // the ruler mark stays
            if (QTest::currentTestFailed()) return;
            QCOMPARE(QList<int>({w->Xf, w->Yf, w->Xn, w->Yn}),
                     QList<int>({from.x(), from.y(), to.x(), to.y()}));
        }
        // Shift let go: the band stays as it is while the moves probe; Shift again
        // brings it back at the pointer.
        const QImage frozen = shownPicture(w->picMain, picture.size());
        for (const QPoint to : {QPoint(70, 20), QPoint(10, 50)}) {
            m.move(RealMouse::onBox(to.x(), to.y()));
            QCOMPARE(shownPicture(w->picMain, picture.size()), frozen);
            checkReadout(to.x(), to.y());
            if (QTest::currentTestFailed()) return;
        }
        m.move(RealMouse::onBox(60, 55), Qt::ShiftModifier);
        QCOMPARE(shownPicture(w->picMain, picture.size()), frozen); // the same band again
        m.release(RealMouse::onBox(60, 55), Qt::ShiftModifier);
        QCOMPARE(shownPicture(w->picMain, picture.size()), frozen); // and after the release
    }

    // A pen stroke is on the screen as far as the pointer has gone, at every move,
    // and never ahead of it.
    void penStroke_data() {
        QTest::addColumn<int>("thickness");
        QTest::addColumn<int>("zoom"); // display pixels a picture pixel, across and down
        QTest::newRow("thickness 1") << 1 << 1;
        QTest::newRow("thickness 7") << 7 << 1;
        QTest::newRow("thickness 1, shown at 300 %") << 1 << 3;
        QTest::newRow("thickness 7, shown at 200 %") << 7 << 2;
    }
    void penStroke() {
        QFETCH(int, thickness);
        QFETCH(int, zoom);
        usePicture(patterned(90, 70, 5));
        w->picMain->setView(PictureBox::ViewScale{zoom, 1}, QPoint());
        w->opt2[1]->click(); // red
        w->hscl2->assignValue(thickness);
        HeldMouse m(w->picMain);
        // The middle of a picture pixel's display pixels.
        auto over = [zoom](QPoint p) {
            return RealMouse::onBox(zoom * p.x() + zoom / 2, zoom * p.y() + zoom / 2);
        };
        m.move(over({5, 5}));
        const QImage ruler = innerOnScreen(w->picSen), readout = onScreen(w->lbl2);
        m.press(over({5, 5}));
        const std::vector<QPoint> path = {{20, 20}, {60, 20}, {60, 50}, {25, 50}, {25, 30}};
        std::vector<std::pair<QPoint, QPoint>> drawn; // segments so far; the first a dot
        for (size_t i = 0; i < path.size(); ++i) {
            m.move(over(path[i]));
            drawn.push_back({i == 0 ? path[0] : path[i - 1], path[i]});
            const QByteArray when =
                QStringLiteral("pen at (%1, %2)").arg(path[i].x()).arg(path[i].y()).toUtf8();
            QImage shown = shownPicture(w->picMain, picture.size());
            if (zoom != 1) { // the screen is the picture's look enlarged; its pixels are checked
                const QImage look = w->picMain->Image().convertToFormat(QImage::Format_RGB32);
                const QSize room = w->picMain->shownInner();
                const QString diff = firstDifference(
                    innerOnScreen(w->picMain).copy(QRect(QPoint(), room)),
                    expectedView(look, w->picMain->viewScale(), w->picMain->viewOrigin(), room));
                QVERIFY2(diff.isEmpty(), qPrintable(QString::fromUtf8(when) +
                                                    QStringLiteral(" on the screen: ") + diff));
                shown = look;
            }
            // Painting probes nothing: the readouts and the ruler mark stay.
            QCOMPARE(w->lbl2->text(), QStringLiteral("X=5  Y=5"));
            QCOMPARE(onScreen(w->lbl2), readout);
            QCOMPARE(innerOnScreen(w->picSen), ruler);
            if (thickness == 1) {
                std::vector<QPoint> pixels;
                for (const auto& [a, b] : drawn)
                    for (const QPoint& p : straight(a, b)) pixels.push_back(p);
                const QString diff = firstDifference(shown, withPixels(picture, pixels, kRed));
                QVERIFY2(diff.isEmpty(),
                         qPrintable(QString::fromUtf8(when) + QStringLiteral(": ") + diff));
                continue;
            }
            // A round pen: red near the path so far, the picture away from it.
            auto distance = [&](QPoint q) {
                double best = 1e9;
                for (const auto& [a, b] : drawn) {
                    const QPointF d = b - a;
                    const double len2 = QPointF::dotProduct(d, d);
                    const double t =
                        len2 > 0 ? std::clamp(QPointF::dotProduct(q - a, d) / len2, 0.0, 1.0) : 0;
                    const QPointF e = QPointF(q) - (QPointF(a) + t * d);
                    best = std::min(best, std::hypot(e.x(), e.y()));
                }
                return best;
            };
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x) {
                    const double r = distance(QPoint(x, y));
                    const QRgb got = shown.pixel(x, y);
                    if (r <= thickness / 2.0 - 1.5)
                        QVERIFY2(got == kRed, qPrintable(QStringLiteral("%1: (%2, %3) not painted")
                                                             .arg(QString::fromUtf8(when))
                                                             .arg(x)
                                                             .arg(y)));
                    if (r >= thickness / 2.0 + 1.5)
                        QVERIFY2(got == picture.pixel(x, y),
                                 qPrintable(QStringLiteral("%1: (%2, %3) painted ahead")
                                                .arg(QString::fromUtf8(when))
                                                .arg(x)
                                                .arg(y)));
                }
            QCOMPARE(w->picMain->Image().convertToFormat(QImage::Format_RGB32), shown);
        }
        m.release(over(path.back()));
    }

    // The line of known length, from the scale dialog: at every move the one
    // magenta line from the press to the pointer, the earlier one gone.
    void lineOfKnownLength() {
        usePicture(patterned(90, 70, 7));
        w->hscl2->assignValue(5); // the pen is on: the line must not paint
        w->scaleDialogAnswer = [](ScaleDialog& d) {
            d.byLength->setChecked(true);
            d.drawLine->click();
        };
        QTest::keyClick(w->windowHandle(), Qt::Key_K, Qt::ControlModifier);
        QVERIFY(w->measuringLine);
        const QPoint from(30, 30);
        HeldMouse m(w->picMain);
        m.press(RealMouse::onBox(from.x(), from.y()));
        QCOMPARE(shownPicture(w->picMain, picture.size()),
                 withPixels(picture, {from}, kMagenta)); // a line of no length yet
        for (const QPoint to : {QPoint(80, 30), QPoint(30, 65), QPoint(5, 5), QPoint(60, 60),
                                QPoint(30, 2), QPoint(31, 30)}) {
            m.move(RealMouse::onBox(to.x(), to.y()));
            const QString diff = firstDifference(shownPicture(w->picMain, picture.size()),
                                                 withPixels(picture, straight(from, to), kMagenta));
            QVERIFY2(diff.isEmpty(),
                     qPrintable(
                         QStringLiteral("line to (%1, %2): %3").arg(to.x()).arg(to.y()).arg(diff)));
            checkReadout(to.x(), to.y());
            if (QTest::currentTestFailed()) return;
        }
        w->scaleDialogAnswer = [](ScaleDialog&) {}; // the dialog comes back: cancelled
        m.release(RealMouse::onBox(31, 30));
        QTRY_VERIFY(!w->measuringLine);
        QCOMPARE(shownPicture(w->picMain, picture.size()), picture);
        QCOMPARE(w->picMain->Image(), picture);
    }

    // A region being drawn is outlined in yellow as it goes: a rectangle from the
    // press to the pointer, a freehand shape through every pixel passed, a polygon
    // through the corners clicked.
    void regionBeingDrawn() {
        usePicture(patterned(90, 70, 11));
        QTest::keyClick(w->windowHandle(), Qt::Key_E, Qt::ControlModifier);
        QVERIFY(w->regionMode);
        HeldMouse m(w->picMain);
        auto check = [&](const std::vector<QPoint>& yellow, const QString& when) {
            const QString diff = firstDifference(shownPicture(w->picMain, picture.size()),
                                                 withPixels(picture, yellow, kYellow));
            QVERIFY2(diff.isEmpty(), qPrintable(when + QStringLiteral(": ") + diff));
        };
        // Rectangle: the pixels [from, pointer), the pointer's own pixel outside.
        const QPoint from(20, 20);
        m.press(RealMouse::onBox(from.x(), from.y()));
        for (const QPoint to : {QPoint(50, 40), QPoint(30, 60), QPoint(5, 8), QPoint(70, 10)}) {
            m.move(RealMouse::onBox(to.x(), to.y()));
            const QPoint a(std::min(from.x(), to.x()), std::min(from.y(), to.y()));
            const QPoint b(std::max(from.x(), to.x()) - 1, std::max(from.y(), to.y()) - 1);
            std::vector<QPoint> border;
            for (const auto& [p, q] :
                 {std::pair(a, QPoint(b.x(), a.y())), std::pair(QPoint(b.x(), a.y()), b),
                  std::pair(QPoint(a.x(), b.y()), b), std::pair(a, QPoint(a.x(), b.y()))})
                for (const QPoint& px : straight(p, q)) border.push_back(px);
            check(border, QStringLiteral("rectangle to (%1, %2)").arg(to.x()).arg(to.y()));
            if (QTest::currentTestFailed()) return;
        }
        m.release(RealMouse::onBox(70, 10));
        QCOMPARE(w->regions.size(), size_t(1));
        w->clearRegions();
        check({}, QStringLiteral("cleared"));

        // Freehand, with the right button: the path so far, through pixel centres.
        RealMouse::stamp += 10000;
        const std::vector<QPoint> path = {{10, 40}, {40, 40}, {40, 60}, {15, 60}, {15, 45}};
        m.press(RealMouse::onBox(path[0].x(), path[0].y()), {}, Qt::RightButton);
        std::vector<QPoint> passed;
        for (size_t i = 1; i < path.size(); ++i) {
            // Pixel by pixel, as a hand moves.
            const std::vector<QPoint> leg = straight(path[i - 1], path[i]);
            for (size_t j = 1; j < leg.size(); ++j) {
                m.move(RealMouse::onBox(leg[j].x() + 0.5, leg[j].y() + 0.5));
                if (j % 7 != 0 && j + 1 != leg.size()) continue;
                passed.clear();
                for (size_t k = 1; k <= i; ++k) {
                    const std::vector<QPoint> part =
                        straight(path[k - 1], k < i ? path[k] : leg[j]);
                    passed.insert(passed.end(), part.begin(), part.end());
                }
                check(passed,
                      QStringLiteral("freehand at (%1, %2)").arg(leg[j].x()).arg(leg[j].y()));
                if (QTest::currentTestFailed()) return;
            }
        }
        m.release(RealMouse::onBox(15.5, 45.5), {}, Qt::RightButton);
        QCOMPARE(w->regions.size(), size_t(1));
        w->clearRegions();

        // Polygon: a click a corner; the open outline after each.
        const std::vector<QPoint> corners = {{50, 10}, {80, 10}, {80, 40}, {60, 50}};
        std::vector<QPoint> outline;
        for (size_t i = 0; i < corners.size(); ++i) {
            RealMouse::stamp += 10000; // not a double-click
            const QPointF at = RealMouse::onBox(corners[i].x() + 0.5, corners[i].y() + 0.5);
            m.press(at);
            m.release(at);
            if (i > 0 && i < 3) {
                const std::vector<QPoint> side = straight(corners[i - 1], corners[i]);
                outline.insert(outline.end(), side.begin(), side.end());
            }
            if (i < 3) check(outline, QStringLiteral("polygon of %1 corners").arg(i + 1));
        }
        QTest::keyClick(w->windowHandle(), Qt::Key_Return);
        QCOMPARE(w->regions.size(), size_t(1));
        QCOMPARE(w->regions[0].shape.rings.front().size(), corners.size());
        QCOMPARE(w->picMain->Image(), picture); // outlines over the picture, never in it
    }
};

QTEST_MAIN(TestGestures)
#include "test_gestures.moc"
