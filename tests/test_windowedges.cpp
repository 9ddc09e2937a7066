// Gestures at the limits of the work area: a Shift+drag held past each edge and
// corner scrolls the view to that end of the picture (towards the start as well
// as the far end) and the band reaches the picture's edge; and the smallest shape
// of each kind drawn in the regions' mode (a triangle, a one-pixel rectangle, a
// freehand stroke of the fewest points) counts what the test counts itself.

#include "Support.h"

#include <QTemporaryDir>

namespace {

// Green varies across the picture; red and blue differ from it and each other.
QImage field(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb(20, (x * 3 + y * 5) & 0xFF, 90));
    return img;
}

} // namespace

class TestWindowEdges : public QObject {
    Q_OBJECT
    std::unique_ptr<frm1> w;
    QTemporaryDir dir;

    void open(const QImage& img) {
        w = openWindow();
        QApplication::setActiveWindow(w.get());
        openInWindow(*w, dir.filePath(QStringLiteral("field.png")), img);
        RealMouse{w->opt1[2]}.press(QPointF(4, 4)); // green
        RealMouse{w->opt1[2]}.release(QPointF(4, 4));
        w->hscl1[1]->assignValue(255);
        w->hscl1[0]->assignValue(100);
    }

  private slots:
    void cleanup() { w.reset(); }

    // Held past an edge or a corner, a Shift+drag scrolls the view until that end of
    // the picture is shown, and the band then reaches the picture's edge there: a
    // scan counts the rectangle from the press to that edge.
    void autoscrollToEveryEnd_data() {
        QTest::addColumn<int>("dx"); // -1 past the left, 1 past the right, 0 neither
        QTest::addColumn<int>("dy");
        QTest::newRow("left") << -1 << 0;
        QTest::newRow("top") << 0 << -1;
        QTest::newRow("right") << 1 << 0;
        QTest::newRow("bottom") << 0 << 1;
        QTest::newRow("top left") << -1 << -1;
        QTest::newRow("top right") << 1 << -1;
        QTest::newRow("bottom left") << -1 << 1;
        QTest::newRow("bottom right") << 1 << 1;
    }
    void autoscrollToEveryEnd() {
        QFETCH(int, dx);
        QFETCH(int, dy);
        const QImage pic = field(1400, 1000);
        open(pic);
        PictureBox* box = w->picMain;
        const QSize shown = box->shownInner();
        const QPoint last(pic.width() - shown.width(), pic.height() - shown.height());
        QVERIFY(last.x() > 0 && last.y() > 0);
        const QPoint middle(last.x() / 2, last.y() / 2);
        box->setViewOrigin(middle);
        QCOMPARE(box->viewOrigin(), middle);

        RealMouse m{box};
        const QPointF in = RealMouse::onBox(shown.width() / 2.0 + 0.5, shown.height() / 2.0 + 0.5);
        const QPoint pressed = middle + QPoint(int(std::floor(shown.width() / 2.0 + 0.5)),
                                               int(std::floor(shown.height() / 2.0 + 0.5)));
        // Past the edges named; along the others, 40 pixels on from the press.
        auto past = [](int d, int size, double at) {
            return d < 0 ? -25.0 : d > 0 ? size + 4 + 25.0 : at + 40;
        };
        const QPointF out(past(dx, shown.width(), in.x()), past(dy, shown.height(), in.y()));
        const QPoint want(dx < 0   ? 0
                          : dx > 0 ? last.x()
                                   : middle.x(),
                          dy < 0   ? 0
                          : dy > 0 ? last.y()
                                   : middle.y());
        m.press(in, Qt::ShiftModifier);
        m.move((in + out) / 2, Qt::ShiftModifier);
        m.move(out, Qt::ShiftModifier);
        QTRY_COMPARE_WITH_TIMEOUT(box->viewOrigin(), want, 20000);
        m.release(out, Qt::ShiftModifier);
        QCOMPARE(box->viewOrigin(), want);

        // The band from the pressed pixel to the edge reached, or 40 pixels on (the
        // far corner's pixel outside), clipped to the picture.
        const int x0 = dx < 0 ? 0 : pressed.x();
        const int x1 = dx < 0 ? pressed.x() : dx > 0 ? pic.width() : pressed.x() + 40;
        const int y0 = dy < 0 ? 0 : pressed.y();
        const int y1 = dy < 0 ? pressed.y() : dy > 0 ? pic.height() : pressed.y() + 40;
        double ten = 0, kazu = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) ten += 1, kazu += qGreen(pic.pixel(x, y)) >= 100;
        w->cmdScan_Click();
        QCOMPARE(w->ten, ten);
        QCOMPARE(w->kazu, kazu);
    }

    // The smallest shape of each kind, drawn with the pointer: a triangle by three
    // clicks (closed by Enter or on its first corner), a rectangle of one pixel, a
    // freehand stroke of three points; fewer points make no region, and the mode
    // goes on drawing.
    void smallestShapes_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QList<QPoint>>("points"); // picture pixels the pointer visits
        QTest::addColumn<int>("corners");          // of the region made; 0 for none
        QTest::newRow("triangle by clicks, Enter")
            << QStringLiteral("clicks") << QList<QPoint>{{10, 10}, {60, 15}, {30, 70}} << 3;
        QTest::newRow("triangle by clicks, closed on its first corner")
            << QStringLiteral("clicks") << QList<QPoint>{{100, 80}, {150, 95}, {120, 40}, {100, 80}}
            << 3;
        QTest::newRow("two clicks and Enter")
            << QStringLiteral("clicks") << QList<QPoint>{{10, 10}, {60, 15}} << 0;
        QTest::newRow("one-pixel rectangle")
            << QStringLiteral("drag") << QList<QPoint>{{20, 30}, {21, 31}} << 4;
        QTest::newRow("one-pixel rectangle dragged up and left")
            << QStringLiteral("drag") << QList<QPoint>{{41, 51}, {40, 50}} << 4;
        QTest::newRow("one-pixel rectangle in the last corner")
            << QStringLiteral("drag") << QList<QPoint>{{158, 98}, {159, 99}} << 4;
        QTest::newRow("freehand of three points")
            << QStringLiteral("freehand") << QList<QPoint>{{5, 60}, {70, 95}, {40, 20}} << 3;
        QTest::newRow("freehand of two points")
            << QStringLiteral("freehand") << QList<QPoint>{{5, 60}, {70, 95}} << 0;
    }
    void smallestShapes() {
        QFETCH(QString, how);
        QFETCH(QList<QPoint>, points);
        QFETCH(int, corners);
        const QImage pic = field(160, 100);
        open(pic);
        w->hscl2->assignValue(5); // the pen is on: regions must not paint
        QWindow* keys = w->windowHandle();
        QTest::keyClick(keys, Qt::Key_E, Qt::ControlModifier);
        RealMouse m{w->picMain};
        auto at = [](QPoint p) { return RealMouse::onBox(p.x() + 0.3, p.y() + 0.6); };
        if (how == QLatin1String("clicks")) {
            for (const QPoint& p : points) m.press(at(p)), m.release(at(p));
            if (points.front() != points.back()) QTest::keyClick(keys, Qt::Key_Return);
        } else if (how == QLatin1String("drag")) {
            m.press(at(points[0])), m.move(at(points[1])), m.release(at(points[1]));
        } else {
            m.press(at(points[0]), {}, Qt::RightButton);
            for (qsizetype i = 1; i < points.size(); ++i) m.move(at(points[i]));
            m.release(at(points.back()), {}, Qt::RightButton);
        }
        QCOMPARE(w->picMain->Image(), pic); // nothing painted
        if (corners == 0) {
            QVERIFY(w->regions.empty());
            // The mode goes on: the next drag is a region.
            m.press(at({10, 10})), m.move(at({30, 30})), m.release(at({30, 30}));
            QCOMPARE(w->regions.size(), size_t(1));
            return;
        }
        QCOMPARE(w->regions.size(), size_t(1));
        const Shape& s = w->regions[0].shape;
        std::function<bool(int, int)> inside;
        if (corners == 4) {
            QVERIFY(s.rect.has_value());
            const QPoint a = points[0], b = points[1];
            const QRectF want(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                              QSizeF(1, 1));
            QCOMPARE(*s.rect, want);
            inside = [want](int x, int y) { return x == int(want.left()) && y == int(want.top()); };
        } else {
            QVERIFY(!s.rect.has_value());
            QCOMPARE(s.rings.size(), size_t(1));
            QCOMPARE(s.rings.front().size(), size_t(3));
            // The corners at the centres of the pixels clicked or passed.
            std::vector<QPointF> ring;
            for (qsizetype i = 0; i < 3; ++i)
                ring.emplace_back(points[i].x() + 0.5, points[i].y() + 0.5);
            QCOMPARE(s.rings.front(), ring);
            inside = [ring](int x, int y) { return inPolygon(ring, x, y); };
        }
        double ten = 0, kazu = 0;
        for (int y = 0; y < pic.height(); ++y)
            for (int x = 0; x < pic.width(); ++x)
                if (inside(x, y)) ten += 1, kazu += qGreen(pic.pixel(x, y)) >= 100;
        QVERIFY(ten >= 1);
        w->cmdScan_Click();
        QCOMPARE(w->ten, ten);
        QCOMPARE(w->kazu, kazu);
        // Its outline is on the screen, over the picture.
        QVERIFY(countPixels(onScreen(w->picMain), qRgb(0, 255, 255)) >= 1);
    }
};

QTEST_MAIN(TestWindowEdges)
#include "test_windowedges.moc"
