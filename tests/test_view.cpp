// The work area's view: scroll bars, the wheel, the view scale's steps and fit, the
// pointer at every view and screen scale, and that the view never changes the picture.

#include "Support.h"
#include "ViewRendering.h"

#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <cmath>

namespace {

using Scale = PictureBox::ViewScale;

// Colours that say where they are: red and green from the position, blue in tiles.
QImage located(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, ((x / 100 + y / 100) % 2) ? 250 : 40));
    return img;
}

QString readout(int x, int y) {
    return QStringLiteral("X=%1  Y=%2").arg(x).arg(y);
}

// The room from the box's laid-out corner (120, 13) to the 609x421 window's edges.
constexpr int kRoomW = 609 - 120, kRoomH = 421 - 13;

} // namespace

class TestView : public QObject {
    Q_OBJECT
    std::unique_ptr<frm1> w;

    void show(const QImage& picture) {
        w->picMain->setPicture(picture);
        w->picSub1->setPicture(picture);
        w->view->reset();
    }
    int barExtent() const {
        return w->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w->view->horizontal());
    }
    void wheel(QPointF at, QPoint angle, Qt::KeyboardModifiers mods) {
        QWheelEvent e(at, w->picMain->mapToGlobal(at), QPoint(), angle, Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w->picMain, &e);
    }

    // The inner area as the screen shows it, against the test's own rendering of
    // the picture at the box's scale, origin and shown size.
    void verifyScreen(const QImage& picture) {
        const QImage screen = onScreen(w->picMain);
        const QSize shown = w->picMain->shownInner();
        const QImage inner = screen.copy(QRect(QPoint(2, 2), shown));
        const QString diff = firstDifference(
            inner, expectedView(picture, w->picMain->viewScale(), w->picMain->viewOrigin(), shown));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }
    // A drag of a scroll bar's thumb by the given distance, through Qt's delivery.
    static void dragThumb(QScrollBar* bar, int by) {
        QStyleOptionSlider opt;
        opt.initFrom(bar);
        opt.orientation = bar->orientation();
        opt.minimum = bar->minimum(), opt.maximum = bar->maximum();
        opt.sliderPosition = opt.sliderValue = bar->value();
        opt.pageStep = bar->pageStep(), opt.singleStep = bar->singleStep();
        const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt,
                                                         QStyle::SC_ScrollBarSlider, bar);
        const QPointF from = QRectF(thumb).center();
        const QPointF step = bar->orientation() == Qt::Horizontal ? QPointF(by, 0) : QPointF(0, by);
        RealMouse m{bar};
        m.press(from);
        m.move(from + step / 2);
        m.move(from + step);
        m.release(from + step);
    }

  private slots:
    void init() {
        w = openWindow();
        w->txt1_Click(0); // the help boxes lie over the work area
        QApplication::setActiveWindow(w.get());
    }
    void cleanup() { w.reset(); }

    // The start map fits: no bars, the box exactly as laid out. A larger picture
    // brings both bars at the window's edges, and the far corner can be reached.
    void barsOnlyWhenNeeded() {
        QCOMPARE(w->picMain->geometry().topLeft(), QPoint(120, 13));
        QCOMPARE(w->picMain->size(), w->picMain->boxSize());
        QVERIFY(!w->view->horizontal()->isVisible() && !w->view->vertical()->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Pixanta"));

        show(located(1200, 900));
        const int t = barExtent();
        QScrollBar* h = w->view->horizontal();
        QScrollBar* v = w->view->vertical();
        QVERIFY(h->isVisible() && v->isVisible());
        QCOMPARE(h->geometry(), QRect(120, 421 - t, kRoomW - t, t));
        QCOMPARE(v->geometry(), QRect(609 - t, 13, t, kRoomH - t));
        QCOMPARE(w->picMain->geometry(), QRect(120, 13, kRoomW - t, kRoomH - t));
        QCOMPARE(w->picMain->boxSize(), QSize(1204, 904)); // what the program measures
        QCOMPARE(w->picMain->ScaleWidth(), 1200.0);
        // The help boxes stay over the work area and its bars.
        for (QWidget* bar : {static_cast<QWidget*>(h), static_cast<QWidget*>(v)}) {
            const auto& kids = w->children();
            QVERIFY(kids.indexOf(bar) > kids.indexOf(w->picMain));
            QVERIFY(kids.indexOf(bar) < kids.indexOf(w->txt1[0]));
        }
        h->setValue(h->maximum());
        v->setValue(v->maximum());
        RealMouse m{w->picMain};
        const QSize shown = w->picMain->shownInner();
        m.move(RealMouse::onBox(shown.width() - 0.5, shown.height() - 0.5));
        QCOMPARE(w->lbl2->text(), readout(1199, 899));
        m.move(RealMouse::onBox(0, 0));
        QCOMPARE(w->lbl2->text(), readout(1200 - shown.width(), 900 - shown.height()));

        // A larger window is a larger room: no bars once the picture fits, and back.
        w->resize(1400, 1000);
        QVERIFY(!h->isVisible() && !v->isVisible());
        QCOMPARE(w->picMain->geometry(), QRect(120, 13, 1204, 904));
        w->resize(609, 421);
        QVERIFY(h->isVisible() && v->isVisible());
        QCOMPARE(w->picMain->geometry(), QRect(120, 13, kRoomW - t, kRoomH - t));

        // Only one bar where only one direction is too large.
        show(located(300, 900));
        QVERIFY(!h->isVisible() && v->isVisible());
        QCOMPARE(w->picMain->geometry(), QRect(120, 13, 304, kRoomH));
        show(located(60, 50));
        QVERIFY(!h->isVisible() && !v->isVisible());
        QCOMPARE(w->picMain->geometry(), QRect(120, 13, 64, 54));
    }

    // After every kind of change of scale or origin the screen shows exactly the
    // part of the picture that the scroll bars and the readouts describe.
    void screenFollowsEveryChange_data() {
        QTest::addColumn<QString>("change");
        for (const char* c : {"zoom steps", "Ctrl+wheel", "wheel", "Shift+wheel", "thumb drags",
                              "bar clicks", "resize", "fit and back", "autoscroll"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    void screenFollowsEveryChange() {
        QFETCH(QString, change);
        const QImage picture = located(1400, 1000);
        show(picture);
        verifyScreen(picture);
        QScrollBar* h = w->view->horizontal();
        QScrollBar* v = w->view->vertical();
        const QPointF at = RealMouse::onBox(150.5, 120.5);
        if (change == "zoom steps") {
            for (auto key : {Qt::Key_Plus, Qt::Key_Plus, Qt::Key_Minus, Qt::Key_Minus,
                             Qt::Key_Minus, Qt::Key_Minus, Qt::Key_0}) {
                QTest::keyClick(w.get(), key, Qt::ControlModifier);
                verifyScreen(picture);
            }
        } else if (change == "Ctrl+wheel") {
            for (int turn : {120, 120, -120, -120, -120}) {
                wheel(at, QPoint(0, turn), Qt::ControlModifier);
                verifyScreen(picture);
            }
        } else if (change == "wheel" || change == "Shift+wheel") {
            const auto mods = change == "wheel" ? Qt::NoModifier : Qt::ShiftModifier;
            for (int turn : {-120, -240, 120}) {
                wheel(at, QPoint(0, turn), mods);
                verifyScreen(picture);
            }
            QVERIFY(w->picMain->viewOrigin() != QPoint(0, 0));
        } else if (change == "thumb drags") {
            dragThumb(h, 60);
            QVERIFY(h->value() > 0);
            verifyScreen(picture);
            dragThumb(v, 45);
            QVERIFY(v->value() > 0);
            verifyScreen(picture);
            QTest::keyClick(w.get(), Qt::Key_Plus, Qt::ControlModifier);
            dragThumb(h, -20);
            verifyScreen(picture);
        } else if (change == "bar clicks") {
            RealMouse m{h};
            const QPointF track(h->width() - 30, h->height() / 2.0); // a page to the right
            m.press(track), m.release(track);
            QCOMPARE(h->value(), h->pageStep());
            verifyScreen(picture);
        } else if (change == "resize") {
            h->setValue(300), v->setValue(200);
            for (QSize s : {QSize(900, 700), QSize(500, 380), QSize(609, 421)}) {
                w->resize(s);
                verifyScreen(picture);
            }
        } else if (change == "fit and back") {
            QTest::keyClick(w.get(), Qt::Key_9, Qt::ControlModifier);
            verifyScreen(picture);
            QTest::keyClick(w.get(), Qt::Key_0, Qt::ControlModifier);
            verifyScreen(picture);
        } else if (change == "autoscroll") {
            w->hscl2->assignValue(0);
            const QSize shown = w->picMain->shownInner();
            RealMouse m{w->picMain};
            const QPointF in = RealMouse::onBox(shown.width() / 2.0, shown.height() / 2.0);
            for (QPointF out :
                 {QPointF(shown.width() + 40, shown.height() / 2.0),
                  QPointF(shown.width() / 2.0, shown.height() + 40),
                  QPointF(-30, shown.height() / 2.0), QPointF(shown.width() / 2.0, -30)}) {
                const QPoint before = w->picMain->viewOrigin();
                m.press(in, Qt::ShiftModifier);
                m.move(out, Qt::ShiftModifier);
                QTest::qWait(200);
                m.release(out, Qt::ShiftModifier);
                QVERIFY(w->picMain->viewOrigin() != before);
                // The band's outline lies over the picture; a Shift+click takes it away.
                m.press(in, Qt::ShiftModifier), m.release(in, Qt::ShiftModifier);
                verifyScreen(picture);
            }
        }
        // The readout names the pixel the test's rendering puts under the pointer.
        RealMouse m{w->picMain};
        m.move(at + QPointF(0.25, 0.25)); // a move to where the pointer is raises nothing
        m.move(at);
        const Scale s = w->picMain->viewScale();
        const QPoint o = w->picMain->viewOrigin();
        auto under = [&](int from, int off) {
            return int((2 * (from + off) + 1) * s.den / (2 * s.num));
        };
        if (s.num >= s.den)
            QCOMPARE(w->lbl2->text(), readout(under(o.x(), 150), under(o.y(), 120)));
    }

    // Keys and Ctrl+wheel while a button is held leave the gesture whole: the band
    // or the stroke ends as it does without them, and the screen shows it.
    void keysDuringAGesture_data() {
        QTest::addColumn<bool>("pen");
        QTest::addColumn<QString>("key");
        for (bool pen : {false, true})
            for (const char* k : {"Ctrl+Z", "Ctrl+C", "Ctrl+Shift+C", "Ctrl+9", "Ctrl+0", "Ctrl++",
                                  "Ctrl+-", "Ctrl+wheel"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(pen ? "stroke" : "band", k)))
                    << pen << QString::fromLatin1(k);
    }
    void keysDuringAGesture() {
        QFETCH(bool, pen);
        QFETCH(QString, key);
        const QImage picture = located(1400, 1000);
        struct End {
            QImage image, shown;
            QList<int> corners;
            Scale scale;
            QPoint origin;
        };
        auto run = [&](bool withKey) {
            w = openWindow();
            w->txt1_Click(0);
            QApplication::setActiveWindow(w.get());
            show(picture);
            w->hscl2->assignValue(3);
            // A pen stroke is a plain drag, a band a Shift+drag.
            const Qt::KeyboardModifiers mods = pen ? Qt::NoModifier : Qt::ShiftModifier;
            RealMouse m{w->picMain};
            m.press(RealMouse::onBox(40.5, 30.5), mods);
            m.move(RealMouse::onBox(100.5, 80.5), mods);
            if (withKey && key == QLatin1String("Ctrl+wheel")) {
                const QPointF at = RealMouse::onBox(100.5, 80.5);
                QWheelEvent e(at, w->picMain->mapToGlobal(at), QPoint(), QPoint(0, 120),
                              Qt::LeftButton, mods | Qt::ControlModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(w->picMain, &e);
            } else if (withKey) {
                const QKeySequence k(key);
                const auto combo = k[0];
                QTest::keyClick(w->windowHandle(), combo.key(), combo.keyboardModifiers());
            }
            m.move(RealMouse::onBox(160.5, 120.5), mods);
            m.release(RealMouse::onBox(160.5, 120.5), mods);
            if (pen) verifyScreen(w->picMain->Image()); // a band leaves its outline
            return End{w->picMain->Image(),
                       onScreen(w->picMain),
                       {w->Xf, w->Yf, w->Xn, w->Yn},
                       w->picMain->viewScale(),
                       w->picMain->viewOrigin()};
        };
        const End want = run(false);
        const End got = run(true);
        QCOMPARE(got.corners, want.corners);
        QCOMPARE(got.scale, want.scale);
        QCOMPARE(got.origin, want.origin);
        QCOMPARE(got.image, want.image);
        QCOMPARE(got.shown, want.shown);
        if (pen) QVERIFY(want.image != picture);
    }

    // 「大」 and 「小」 keep a fitted view fitted; any other view starts at 100 %.
    void zoomKeepsAFittedView() {
        show(located(4000, 3000));
        QTest::keyClick(w.get(), Qt::Key_9, Qt::ControlModifier);
        w->cmdDai_Click();
        QCOMPARE(w->picMain->Picture().size(), QSize(4400, 3300));
        QCOMPARE(w->picMain->viewScale(), (Scale{97, 880})); // 485 / 4400
        QVERIFY(!w->view->horizontal()->isVisible() && !w->view->vertical()->isVisible());
        QTest::mouseClick(w->cmdSyo, Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(w->picMain->Picture().size(), QSize(2200, 1650));
        QCOMPARE(w->picMain->viewScale(), (Scale{97, 440}));
        verifyScreen(w->picMain->Picture());
        QTest::keyClick(w.get(), Qt::Key_Minus, Qt::ControlModifier); // no longer fitted
        w->cmdDai_Click();
        QCOMPARE(w->picMain->viewScale(), Scale{});
    }

    // A picture that fits the room as laid out keeps the classic window's rule at
    // 100 %: a smaller window cuts it off, with no bars. Away from 100 %, or for a
    // picture larger than that room, the bars come as before.
    void smallerWindowCutsOff() {
        const QRect laidOut = w->picMain->geometry();
        w->resize(300, 200);
        QVERIFY(!w->view->horizontal()->isVisible() && !w->view->vertical()->isVisible());
        QCOMPARE(w->picMain->geometry(), laidOut);
        QCOMPARE(w->picMain->shownInner(), QSize(272, 298));
        QTest::keyClick(w.get(), Qt::Key_Plus, Qt::ControlModifier);
        QVERIFY(w->view->horizontal()->isVisible() && w->view->vertical()->isVisible());
        QTest::keyClick(w.get(), Qt::Key_0, Qt::ControlModifier);
        QVERIFY(!w->view->horizontal()->isVisible() && !w->view->vertical()->isVisible());
        QCOMPARE(w->picMain->geometry(), laidOut);
        show(located(600, 500));
        QVERIFY(w->view->horizontal()->isVisible() && w->view->vertical()->isVisible());
        w->resize(609, 421);
    }

    // The keys step through the scales about the centre; the caption follows.
    void stepsAndCaption() {
        show(located(1200, 900));
        const QStringList up = {"Pixanta - 200%", "Pixanta - 300%",  "Pixanta - 400%",
                                "Pixanta - 800%", "Pixanta - 1600%", "Pixanta - 1600%"};
        for (const QString& caption : up) {
            QTest::keyClick(w.get(), Qt::Key_Plus, Qt::ControlModifier);
            QCOMPARE(w->windowTitle(), caption);
        }
        QTest::keyClick(w.get(), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(w->windowTitle(), QStringLiteral("Pixanta"));
        const QStringList down = {"Pixanta - 66.67%", "Pixanta - 50%",   "Pixanta - 33.33%",
                                  "Pixanta - 25%",    "Pixanta - 12.5%", "Pixanta - 6.25%",
                                  "Pixanta - 6.25%"};
        for (const QString& caption : down) {
            QTest::keyClick(w.get(), Qt::Key_Minus, Qt::ControlModifier);
            QCOMPARE(w->windowTitle(), caption);
        }
        QTest::keyClick(w.get(), Qt::Key_Equal, Qt::ControlModifier); // the unshifted plus
        QCOMPARE(w->windowTitle(), QStringLiteral("Pixanta - 12.5%"));

        // About the centre: the box pixel shown there stays there.
        QTest::keyClick(w.get(), Qt::Key_0, Qt::ControlModifier);
        w->view->horizontal()->setValue(300);
        w->view->vertical()->setValue(200);
        const QSize shown = w->picMain->shownInner();
        const QPointF centre = RealMouse::onBox(shown.width() / 2.0, shown.height() / 2.0);
        RealMouse m{w->picMain};
        m.move(centre);
        const QString before = w->lbl2->text();
        QTest::keyClick(w.get(), Qt::Key_Plus, Qt::ControlModifier);
        m.move(centre + QPointF(0.01, 0));
        QCOMPARE(w->lbl2->text(), before);
    }

    // Fitting shows the whole picture with no bars; pixels are shown smoothed, and
    // a flat tile keeps its colour.
    void fitShowsEverything() {
        const QImage picture = located(4000, 3000);
        show(picture);
        QTest::keyClick(w.get(), Qt::Key_9, Qt::ControlModifier);
        // The room inside the border is 485x404; 4000 wide is the tighter side.
        QCOMPARE(w->picMain->viewScale(), (Scale{97, 800})); // 485/4000
        QCOMPARE(w->windowTitle(), QStringLiteral("Pixanta - 12.13%"));
        QVERIFY(!w->view->horizontal()->isVisible() && !w->view->vertical()->isVisible());
        QCOMPARE(w->picMain->shownInner(), QSize(485, 364)); // 3000 x 485/4000, rounded up
        QCOMPARE(w->picMain->boxSize(), QSize(4004, 3004));
        QCOMPARE(w->picMain->Image(), picture);
        // Mid-tile pixels on the screen carry the tile's blue; the far corner is reachable.
        const QImage screen = w->picMain->grab().toImage();
        QCOMPARE(qBlue(screen.pixel(2 + 6, 2 + 6)), 40);   // tile (0, 0)
        QCOMPARE(qBlue(screen.pixel(2 + 18, 2 + 6)), 250); // tile (1, 0)
        RealMouse m{w->picMain};
        m.move(RealMouse::onBox(484.99, 363.7)); // the picture ends 3/4 into the last row
        QCOMPARE(w->lbl2->text(), readout(3999, 2999));
        // A small picture fits by whole steps: 60x50 in 485x404 is 8 times.
        show(located(60, 50));
        QTest::keyClick(w.get(), Qt::Key_9, Qt::ControlModifier);
        QCOMPARE(w->windowTitle(), QStringLiteral("Pixanta - 800%"));
    }

    // On a fitted photo a drag that ends on the last shown pixel, or past it,
    // reaches the picture's last column and row, and nothing beyond is counted.
    void dragToTheFarCorner_data() {
        QTest::addColumn<QPointF>("from"); // display pixels from the inner corner
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QList<int>>("measured"); // x0, y0, x1, y1: right and bottom outside
        // The pointer's box pixel: floor(display * 800 / 97).
        const int x0 = 2008, y0 = 1505; // (243.5, 182.5)
        QTest::newRow("to the last shown pixel")
            << QPointF(243.5, 182.5) << QPointF(484.5, 363.5) << QList<int>{x0, y0, 4000, 3000};
        QTest::newRow("past the corner")
            << QPointF(243.5, 182.5) << QPointF(520.5, 395.5) << QList<int>{x0, y0, 4000, 3000};
        QTest::newRow("from the last shown pixel, backwards")
            << QPointF(484.5, 363.5) << QPointF(243.5, 182.5) << QList<int>{x0, y0, 4000, 3000};
        QTest::newRow("the last shown pixel's left edge")
            << QPointF(243.5, 182.5) << QPointF(484, 363) << QList<int>{x0, y0, 4000, 3000};
        QTest::newRow("short of the last shown pixel")
            << QPointF(243.5, 182.5) << QPointF(483.5, 362.5) << QList<int>{x0, y0, 3987, 2989};
    }
    void dragToTheFarCorner() {
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(QList<int>, measured);
        show(solid(4000, 3000, qRgb(0, 0, 250)));
        QTest::keyClick(w.get(), Qt::Key_9, Qt::ControlModifier);
        QCOMPARE(w->picMain->viewScale(), (Scale{97, 800}));
        RealMouse m{w->picMain};
        const QPointF a = RealMouse::onBox(from.x(), from.y()),
                      b = RealMouse::onBox(to.x(), to.y());
        m.press(a, Qt::ShiftModifier);
        m.move((a + b) / 2, Qt::ShiftModifier);
        m.move(b, Qt::ShiftModifier);
        m.release(b, Qt::ShiftModifier);
        RealMouse::stamp += 10000;
        w->cmdScan_Click();
        QVERIFY(w->lastScan && w->lastScan->rect);
        const QRect r = *w->lastScan->rect;
        QCOMPARE(QList<int>({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}),
                 measured);
        QCOMPARE(w->ten, double(measured[2] - measured[0]) * (measured[3] - measured[1]));
        QCOMPARE(w->kazu, w->ten);
        // A Shift+click on the last shown pixel is a click: the rectangle goes.
        m.press(RealMouse::onBox(484.5, 363.5), Qt::ShiftModifier);
        m.release(RealMouse::onBox(484.5, 363.5), Qt::ShiftModifier);
        RealMouse::stamp += 10000;
        QCOMPARE(QList<int>({w->Xf, w->Yf, w->Xn, w->Yn}), QList<int>({0, 0, 0, 0}));
    }

    // Every position over one picture pixel maps to it, at each view scale and at
    // screen scales 1 to 2 (positions at the device pixels of that scale).
    void pointerOnItsPixel_data() {
        QTest::addColumn<int>("num");
        QTest::addColumn<int>("den");
        QTest::addColumn<double>("screen");
        for (const Scale& s : WorkView::steps())
            for (double q : {1.0, 1.5, 2.0})
                QTest::newRow(
                    qPrintable(QStringLiteral("%1/%2 at %3").arg(s.num).arg(s.den).arg(q)))
                    << s.num << s.den << q;
        QTest::newRow("fitted at 1.5") << 485 << 4000 << 1.5;
    }
    void pointerOnItsPixel() {
        QFETCH(int, num);
        QFETCH(int, den);
        QFETCH(double, screen);
        const QImage picture = located(1500, 1100);
        show(picture);
        const int px = 1017, py = 733;
        const double s = double(num) / den;
        w->picMain->setView(Scale{num, den}, QPoint(int(px * s) - 150, int(py * s) - 120));
        const QPoint o = w->picMain->viewOrigin();
        // The pixel's extent in the box widget, from the display geometry.
        const double x0 = px * s - o.x(), x1 = (px + 1) * s - o.x();
        const double y0 = py * s - o.y(), y1 = (py + 1) * s - o.y();
        QVERIFY(x0 >= 0 && y0 >= 0 && x1 < w->picMain->shownInner().width());
        QList<double> xs = {x0, x1 - 1e-3}, ys = {y0, y1 - 1e-3};
        for (int d = int(std::ceil(x0 * screen)); d < x1 * screen; ++d) xs << d / screen;
        for (int d = int(std::ceil(y0 * screen)); d < y1 * screen; ++d) ys << d / screen;
        RealMouse m{w->picMain};
        for (double x : xs)
            for (double y : ys) {
                const QPointF at = RealMouse::onBox(x, y);
                m.move(at);
                QCOMPARE(w->lbl2->text(), readout(px, py));
                RealMouse::stamp += 10000;
                m.press(at, Qt::ShiftModifier);
                QCOMPARE(QList<int>({w->Xf, w->Yf}), QList<int>({px, py}));
                m.release(at, Qt::ShiftModifier);
            }
        // A pen of thickness 1 paints that one picture pixel, whatever the view.
        w->hscl2->assignValue(1);
        const QPointF at = RealMouse::onBox((x0 + x1) / 2, (y0 + y1) / 2);
        RealMouse::stamp += 10000;
        m.press(at);
        m.move(at + QPointF(1e-3, 0));
        m.release(at);
        const QImage after = w->picMain->Image();
        int changed = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                changed += after.pixel(x, y) != picture.pixel(x, y);
        QCOMPARE(changed, 1);
        QVERIFY(after.pixel(px, py) != picture.pixel(px, py));
    }

    // The wheel scrolls down, Shift+wheel across, Ctrl+wheel steps the scale about the pointer.
    void wheel() {
        show(located(1200, 900));
        QScrollBar* h = w->view->horizontal();
        QScrollBar* v = w->view->vertical();
        const int notch = QApplication::wheelScrollLines() * v->singleStep();
        const QPointF at = RealMouse::onBox(100.5, 80.5);
        wheel(at, QPoint(0, -120), {});
        QCOMPARE(QList<int>({h->value(), v->value()}), QList<int>({0, notch}));
        wheel(at, QPoint(0, -240), Qt::ShiftModifier);
        QCOMPARE(QList<int>({h->value(), v->value()}), QList<int>({2 * notch, notch}));
        wheel(at, QPoint(0, 120), {});
        QCOMPARE(v->value(), 0);
        wheel(at, QPoint(0, 120), {}); // at the top already
        QCOMPARE(v->value(), 0);
        QCOMPARE(w->picMain->viewOrigin(), QPoint(2 * notch, 0));

        // About the pointer: the box pixel under it stays under it (within the one
        // display pixel the origin rounds to).
        w->view->vertical()->setValue(300);
        RealMouse m{w->picMain};
        m.move(at);
        QCOMPARE(w->lbl2->text(), readout(220, 380));
        wheel(at, QPoint(0, 60), Qt::ControlModifier); // half a notch does nothing yet
        QCOMPARE(w->windowTitle(), QStringLiteral("Pixanta"));
        wheel(at, QPoint(0, 60), Qt::ControlModifier);
        QCOMPARE(w->windowTitle(), QStringLiteral("Pixanta - 200%"));
        m.move(at + QPointF(0.01, 0));
        QCOMPARE(w->lbl2->text(), readout(220, 380));
        wheel(at, QPoint(0, -240), Qt::ControlModifier);
        QCOMPARE(w->windowTitle(), QStringLiteral("Pixanta - 66.67%"));
        m.move(at);
        QVERIFY2(std::abs(w->Xm - 220) <= 1 && std::abs(w->Ym - 380) <= 1,
                 qPrintable(w->lbl2->text()));
    }

    // A Shift+drag or a stroke held past the edge scrolls along, and what it
    // reaches is the picture under the pointer at the new scroll position.
    void dragPastTheEdge_data() {
        QTest::addColumn<int>("thickness");
        QTest::newRow("selection") << 0;
        QTest::newRow("stroke") << 1;
    }
    void dragPastTheEdge() {
        QFETCH(int, thickness);
        const QImage picture = solid(1200, 900, qRgb(0, 0, 0));
        show(picture);
        w->hscl2->assignValue(thickness);
        const Qt::KeyboardModifiers mods = thickness ? Qt::NoModifier : Qt::ShiftModifier;
        const QSize shown = w->picMain->shownInner();
        RealMouse m{w->picMain};
        const QPointF start = RealMouse::onBox(shown.width() - 50, shown.height() - 50);
        m.press(start, mods);
        const QPointF out = RealMouse::onBox(shown.width() + 30, shown.height() + 30);
        m.move(out, mods);
        QTest::qWait(400);
        const QPoint o = w->picMain->viewOrigin();
        QVERIFY2(o.x() > 100 && o.y() > 100,
                 qPrintable(QStringLiteral("%1,%2").arg(o.x()).arg(o.y())));
        QCOMPARE(w->view->horizontal()->value(), o.x());
        QCOMPARE(w->view->vertical()->value(), o.y());
        // The pointer is still outside; its pixel is beyond the shown edge at the new origin.
        m.release(out, mods);
        QTest::qWait(100);
        QCOMPARE(w->picMain->viewOrigin(), o); // it stops with the release
        const int farX = shown.width() + 30 + o.x(), farY = shown.height() + 30 + o.y();
        if (thickness == 0) {
            QCOMPARE(QList<int>({w->Xf, w->Yf}),
                     QList<int>({shown.width() - 50, shown.height() - 50}));
            QCOMPARE(QList<int>({w->Xn, w->Yn}), QList<int>({farX, farY}));
        } else {
            // The stroke reached the pixels that scrolled into view.
            QVERIFY(w->picMain->Image().pixel(farX - 40, farY - 40) != picture.pixel(0, 0) ||
                    w->picMain->Image().pixel(farX - 5, farY - 5) != picture.pixel(0, 0));
        }
    }

    // The view is display only: at every scale the picture, the box's size and a
    // scan's counts stay those of 100 %.
    void viewChangesNothingMeasured() {
        const QImage picture = located(1500, 1100);
        show(picture);
        w->hscl1[0]->assignValue(200); // blue 200..255: the 250 tiles
        w->opt1[3]->setChecked(true);
        w->chk1->setChecked(false);
        w->cmdScan_Click();
        const double kazu = w->kazu, ten = w->ten;
        QCOMPARE(ten, 1500.0 * 1100.0);
        QVERIFY(kazu > 0);
        for (const Scale& s : WorkView::steps()) {
            w->picMain->setView(s, QPoint(37, 41));
            w->cmdScan_Click();
            QCOMPARE(w->kazu, kazu);
            QCOMPARE(w->ten, ten);
            QCOMPARE(w->picMain->Image(), picture);
            QCOMPARE(w->picMain->ScaleWidth(), 1500.0);
            QCOMPARE(w->picMain->Width(), 1504 * 15);
        }
        // A new picture starts at 100 %.
        w->picMain->setView(Scale{1, 4}, QPoint());
        QVERIFY(w->zoomBy(0.5));
        w->view->reset();
        QCOMPARE(w->windowTitle(), QStringLiteral("Pixanta"));
    }

    // Opening, zooming and swapping start the new picture at 100 %, from its corner.
    void newPictureAt100() {
        AnswerMessages answer;
        auto scaled = [this] {
            w->picMain->setView(Scale{1, 3}, QPoint(5, 5));
            QCOMPARE(w->windowTitle(), QStringLiteral("Pixanta - 33.33%"));
        };
        auto at100 = [this] {
            QCOMPARE(w->windowTitle(), QStringLiteral("Pixanta"));
            QCOMPARE(w->picMain->viewScale(), Scale{});
            QCOMPARE(w->picMain->viewOrigin(), QPoint());
        };
        scaled();
        w->cmdDai_Click();
        at100();
        scaled();
        w->cmdRet_Click();
        at100();
        scaled();
        w->cmdRet_Click();
        at100();
        QTemporaryDir dir;
        const QString file = writeFile(dir.filePath("big.png"), encoded(located(900, 700), "PNG"));
        scaled();
        w->openDropped({file});
        at100();
        QCOMPARE(w->picMain->boxSize(), QSize(904, 704));
    }

    // Enlarged pixels are sharp squares; a reduced view is smoothed.
    void sharpUpSmoothDown() {
        QImage checks(200, 200, QImage::Format_RGB32);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                checks.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        show(checks);
        w->picMain->setView(Scale{4, 1}, QPoint(0, 0));
        QImage screen = w->picMain->grab().toImage();
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                QCOMPARE(screen.pixel(2 + x, 2 + y) | 0xFF000000u,
                         checks.pixel(x / 4, y / 4) | 0xFF000000u);
        w->picMain->setView(Scale{1, 2}, QPoint(0, 0));
        screen = w->picMain->grab().toImage();
        QCOMPARE(w->picMain->shownInner(), QSize(100, 100));
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) QCOMPARE(qGreen(screen.pixel(2 + x, 2 + y)), 128);
        // The smallest view is 1/64; white stays white there.
        show(solid(1280, 1280, qRgb(255, 255, 255)));
        w->picMain->setView(Scale{1, 500}, QPoint(0, 0));
        QCOMPARE(w->picMain->viewScale(), (Scale{1, 64}));
        QCOMPARE(w->picMain->grab().toImage().pixel(2 + 10, 2 + 10), qRgb(255, 255, 255));
    }

    // The selection outline is drawn on the screen through the corner pixels' centres
    // at the view, one display pixel wide and dotted; the picture never holds it.
    void outlineAtTheView_data() {
        QTest::addColumn<int>("num");
        QTest::addColumn<int>("den");
        QTest::addColumn<int>("corner"); // display pixel of box pixel 100 (its centre)
        QTest::newRow("1/4") << 1 << 4 << 25;
        QTest::newRow("4") << 4 << 1 << 402;
    }
    void outlineAtTheView() {
        QFETCH(int, num);
        QFETCH(int, den);
        QFETCH(int, corner);
        const QImage white = solid(2400, 1800, qRgb(255, 255, 255));
        show(white);
        w->picMain->setView(Scale{num, den}, QPoint(corner - 20, corner - 20));
        const QPoint o = w->picMain->viewOrigin();
        QCOMPARE(o, QPoint(corner - 20, corner - 20));
        // Box pixels (100, 100) to (300, 200), dragged at this view.
        auto onScreen = [&](int box) { return (box + 0.5) * num / den - (corner - 20); };
        RealMouse m{w->picMain};
        m.press(RealMouse::onBox(onScreen(100), onScreen(100)), Qt::ShiftModifier);
        m.move(RealMouse::onBox(onScreen(300), onScreen(200)), Qt::ShiftModifier);
        QCOMPARE(QList<int>({w->Xf, w->Yf, w->Xn, w->Yn}), QList<int>({100, 100, 300, 200}));
        const QImage screen = w->picMain->grab().toImage();
        const int at = 2 + 20; // the corner's display pixel in the widget
        // Two on, two off from the corner, which both edges xor (and so stays white).
        auto black = [&](int x, int y) { return (screen.pixel(x, y) & 0xFFFFFFu) == 0; };
        QVERIFY(!black(at, at));
        QVERIFY(black(at, at + 1) && !black(at, at + 2) && !black(at, at + 3) && black(at, at + 4));
        QVERIFY(black(at + 1, at) && !black(at + 2, at) && black(at + 4, at));
        QVERIFY(!black(at - 1, at + 1) && !black(at + 1, at + 1));
        QCOMPARE(w->picMain->Image(), white);
        m.release(RealMouse::onBox(onScreen(300), onScreen(200)), Qt::ShiftModifier);
    }

    // The scan's marks are drawn over the picture at every view scale: the screen
    // is the test's rendering of the picture with its in-range pixels yellow, and
    // the picture stays bare.
    void marksOnScreenAtEveryScale_data() {
        QTest::addColumn<int>("num");
        QTest::addColumn<int>("den");
        QTest::newRow("1/4") << 1 << 4;
        QTest::newRow("2/3") << 2 << 3;
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("3") << 3 << 1;
    }
    void marksOnScreenAtEveryScale() {
        QFETCH(int, num);
        QFETCH(int, den);
        const QImage picture = located(1400, 1000);
        show(picture);
        w->opt1[2]->setChecked(true); // green: the rows whose number ends in 100 to 140
        w->hscl1[0]->assignValue(0);
        w->hscl1[1]->assignValue(140);
        w->hscl1[0]->assignValue(100);
        w->chk1->setChecked(true);
        w->cmdScan_Click();
        QImage marked = picture.copy();
        double in = 0;
        for (int y = 0; y < marked.height(); ++y)
            for (int x = 0; x < marked.width(); ++x)
                if (const int g = qGreen(picture.pixel(x, y)); g >= 100 && g <= 140)
                    marked.setPixel(x, y, qRgb(255, 255, 0)), ++in;
        QCOMPARE(w->kazu, in);
        w->picMain->setView(Scale{num, den}, QPoint(37, 21));
        verifyScreen(marked);
        QCOMPARE(w->picMain->Image(), picture);
    }

    // Drawing repaints only what changed, at a reduced view of a large picture too,
    // and the reduced view shows it.
    void strokeRepaintsItsRectangle() {
        show(solid(4000, 3000, qRgb(0, 0, 0)));
        w->picMain->setView(Scale{1, 8}, QPoint(0, 0));
        QTest::qWait(50);
        struct Painted : QObject {
            QRegion region;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(e)->region();
                return false;
            }
        } painted;
        w->picMain->installEventFilter(&painted);
        w->hscl2->assignValue(8);
        RealMouse m{w->picMain};
        m.press(RealMouse::onBox(100.5, 100.5));
        m.move(RealMouse::onBox(100.6, 100.5)); // the stroke's first dot
        m.move(RealMouse::onBox(110.5, 100.5));
        m.release(RealMouse::onBox(110.5, 100.5));
        QApplication::processEvents();
        const QRect inner(QPoint(2, 2), w->picMain->shownInner());
        const QRect bounds = (painted.region & inner).boundingRect();
        QVERIFY(painted.region.contains(QPoint(2 + 105, 2 + 100)));
        QVERIFY2(bounds.width() < 20 && bounds.height() < 20,
                 qPrintable(QStringLiteral("%1x%2").arg(bounds.width()).arg(bounds.height())));
        const QImage screen = w->picMain->grab().toImage();
        QVERIFY(qRed(screen.pixel(2 + 105, 2 + 100)) > 0); // the stroke, shown smoothed
        QCOMPARE(qRed(screen.pixel(2 + 300, 2 + 300)), 0);
        w->picMain->removeEventFilter(&painted);
    }
};

QTEST_MAIN(TestView)
#include "test_view.moc"
