// Regions in the window: Ctrl+E's mode, where a drag draws a rectangle, clicks
// a polygon, a right-button drag a freehand shape, Shift an exclusion; outlines
// and numbers over the picture, never in it; a scan counts each region for its
// row in Ctrl+C and the whole set for the printout and the marks, with the
// numbers pixanta-measure gives for the same regions; Esc, Delete and Ctrl+Z.

#include "Support.h"

#include <QClipboard>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Green varies across the picture; red and blue stay low.
QImage field() {
    QImage img(160, 100, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb(20, (x * 3 + y * 5) & 0xFF, 30));
    return img;
}

QStringList lines(const QString& text) {
    QStringList l = text.split(QLatin1Char('\n'));
    while (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
    return l;
}

} // namespace

class TestWindowRegions : public QObject {
    Q_OBJECT
    std::unique_ptr<frm1> w;
    QTemporaryDir dir;
    QString path;

  private slots:
    void init() {
        w = openWindow();
        QApplication::setActiveWindow(w.get());
        path = writeFile(dir.filePath(QStringLiteral("field.png")), encoded(field(), "PNG"));
        w->CommonDialog1.scriptedAnswer = [this](const CommonDialog&) { return QStringList{path}; };
        w->cmdHiraku_Click();
        RealMouse{w->opt1[2]}.press(QPointF(4, 4)); // green
        RealMouse{w->opt1[2]}.release(QPointF(4, 4));
        w->hscl1[1]->assignValue(255);
        w->hscl1[0]->assignValue(100);
        w->hscl2->assignValue(5); // the pen is on: regions must not paint
    }
    void cleanup() { w.reset(); }

    void drawScanCopyAndCompare() {
        QWindow* keys = w->windowHandle();
        QTest::keyClick(keys, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(w->windowTitle(), QStringLiteral("Pixanta - 領域を描く（Esc で終わる）"));
        RealMouse m{w->picMain};
        auto at = [](int x, int y) { return RealMouse::onBox(x + 0.3, y + 0.6); };
        // 1: a rectangle from pixel (10, 10) to (50, 40): [10, 50) x [10, 40).
        m.press(at(10, 10)), m.move(at(30, 25)), m.move(at(50, 40)), m.release(at(50, 40));
        // 2: a concave polygon by clicks, closed with Enter.
        const std::vector<QPoint> corners = {{60, 5}, {150, 10}, {140, 90}, {110, 40}, {70, 80}};
        for (const QPoint& c : corners) { // a click may move within its pixel
            m.press(at(c.x(), c.y()));
            m.move(RealMouse::onBox(c.x() + 0.8, c.y() + 0.2));
            m.release(at(c.x(), c.y()));
        }
        QTest::keyClick(keys, Qt::Key_Return);
        // 3: a freehand shape with the right button.
        m.press(at(5, 60), {}, Qt::RightButton);
        for (int i = 1; i <= 20; ++i) m.move(at(5 + 2 * i, 60 + (i % 5) * 3));
        m.move(at(40, 95)), m.move(at(8, 95));
        m.release(at(8, 95), {}, Qt::RightButton);
        // 4: with Shift, an exclusion over parts of 1 and 2.
        m.press(at(40, 20), Qt::ShiftModifier), m.move(at(90, 30), Qt::ShiftModifier);
        m.release(at(90, 30), Qt::ShiftModifier);
        QCOMPARE(w->regions.size(), size_t(4));
        QVERIFY(w->regions[3].exclude);
        QCOMPARE(*w->regions[0].shape.rect, QRectF(10, 10, 40, 30));
        QCOMPARE(w->regions[1].shape.rings.front().size(), corners.size());
        QCOMPARE(w->picMain->Image(), field()); // nothing painted, nothing selected
        QVERIFY(!w->picMain->hasOutline());
        // On the screen: the outlines over the picture, cyan and red.
        const QImage shown = onScreen(w->picMain);
        QVERIFY(countPixels(shown, qRgb(0, 255, 255)) > 200);
        QVERIFY(countPixels(shown, qRgb(255, 48, 48)) > 50);

        // The test's own counts: each region less the exclusion, and the set.
        const QImage pic = field();
        auto own = [&](size_t i, int x, int y) {
            const NamedRegion& r = w->regions[i];
            if (r.shape.rect) {
                const QRectF& q = *r.shape.rect;
                return x + 0.5 >= q.left() && x + 0.5 < q.right() && y + 0.5 >= q.top() &&
                       y + 0.5 < q.bottom();
            }
            return inPolygon(r.shape.rings.front(), x, y);
        };
        std::array<double, 3> kazu{}, ten{};
        double setKazu = 0, setTen = 0;
        for (int y = 0; y < pic.height(); ++y)
            for (int x = 0; x < pic.width(); ++x) {
                if (own(3, x, y)) continue;
                const bool counted = qGreen(pic.pixel(x, y)) >= 100;
                bool any = false;
                for (size_t i = 0; i < 3; ++i)
                    if (own(i, x, y)) ten[i] += 1, kazu[i] += counted, any = true;
                setTen += any, setKazu += any && counted;
            }
        w->chk1->setChecked(true);
        w->cmdScan_Click();
        QCOMPARE(w->ten, setTen);
        QCOMPARE(w->kazu, setKazu);
        // The marks are the set's counted pixels: seen without the outlines over them.
        w->picMain->setRegions({}, {});
        const QImage look = w->picMain->ScreenLook();
        int marked = 0, wrong = 0;
        for (int y = 0; y < pic.height(); ++y)
            for (int x = 0; x < pic.width(); ++x) {
                const bool yellow = look.pixel(x, y) == qRgb(255, 255, 0);
                bool want = !own(3, x, y) && qGreen(pic.pixel(x, y)) >= 100;
                want = want && (own(0, x, y) || own(1, x, y) || own(2, x, y));
                marked += yellow, wrong += yellow != want;
            }
        QCOMPARE(wrong, 0);
        QCOMPARE(double(marked), setKazu);
        w->showRegions();
        QTest::keyClick(keys, Qt::Key_C, Qt::ControlModifier);
        const QStringList copied = lines(QGuiApplication::clipboard()->text());
        QCOMPARE(copied.size(), 4); // a header and a row a region; the exclusion has none
        const QStringList head = copied[0].split(QLatin1Char('\t'));
        const qsizetype name = head.indexOf(QStringLiteral("領域"));
        const qsizetype hit = head.indexOf(QStringLiteral("指定色"));
        const qsizetype all = head.indexOf(QStringLiteral("総数"));
        QVERIFY(name >= 0 && hit >= 0 && all >= 0);
        for (int i = 0; i < 3; ++i) {
            const QStringList row = copied[i + 1].split(QLatin1Char('\t'));
            QCOMPARE(row[name], QString::number(i + 1));
            QCOMPARE(row[hit].toDouble(), kazu[size_t(i)]);
            QCOMPARE(row[all].toDouble(), ten[size_t(i)]);
        }

        // A colour rule counts the same pixels as the channel's range here, region by region.
        w->setColourRule(*Rule::parse(QStringLiteral("G >= 100"), nullptr));
        w->cmdScan_Click();
        QCOMPARE(w->kazu, setKazu);
        QCOMPARE(w->ten, setTen);
        QCOMPARE(w->lastScan->regions.size(), size_t(3));
        for (size_t i = 0; i < 3; ++i) {
            QCOMPARE(w->lastScan->regions[i].kazu, kazu[i]);
            QCOMPARE(w->lastScan->regions[i].ten, ten[i]);
        }
        w->endColourRule();

        // pixanta-measure, given the same regions, gives the same numbers.
        QString csv = QStringLiteral("name,shape\n");
        for (size_t i = 0; i < w->regions.size(); ++i) {
            const Shape& s = w->regions[i].shape;
            QString shape;
            if (s.rect)
                shape = QStringLiteral("%1,%2,%3,%4")
                            .arg(s.rect->left())
                            .arg(s.rect->top())
                            .arg(s.rect->right())
                            .arg(s.rect->bottom());
            else {
                QStringList pts;
                for (const QPointF& p : s.rings.front())
                    pts << QStringLiteral("%1 %2").arg(p.x()).arg(p.y());
                shape = QStringLiteral("POLYGON((%1))").arg(pts.join(QStringLiteral(", ")));
            }
            csv += QStringLiteral("%1,\"%2\"%3\n")
                       .arg(i + 1)
                       .arg(shape, w->regions[i].exclude ? QStringLiteral(",exclude") : QString());
        }
        const QString regionsFile =
            writeFile(dir.filePath(QStringLiteral("regions.csv")), csv.toUtf8());
        QProcess p;
        p.start(QStringLiteral(MEASURE_BINARY),
                {QStringLiteral("--format"), QStringLiteral("jsonl"), QStringLiteral("--channel"),
                 QStringLiteral("green"), QStringLiteral("--range"), QStringLiteral("100-255"),
                 QStringLiteral("--regions"), regionsFile, path});
        p.waitForFinished();
        const QList<QByteArray> rows = p.readAllStandardOutput().trimmed().split('\n');
        QCOMPARE(rows.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QJsonObject o = QJsonDocument::fromJson(rows[i]).object();
            QCOMPARE(o[QStringLiteral("region")].toString(), QString::number(i + 1));
            QCOMPARE(o[QStringLiteral("count")].toDouble(), kazu[size_t(i)]);
            QCOMPARE(o[QStringLiteral("total")].toDouble(), ten[size_t(i)]);
        }
    }

    // Esc leaves the mode, and a drag paints again; Ctrl+Z takes back the last
    // region, then the last stroke; Delete clears every region.
    void leavingAndTakingBack() {
        QWindow* keys = w->windowHandle();
        RealMouse m{w->picMain};
        auto at = [](int x, int y) { return RealMouse::onBox(x + 0.5, y + 0.5); };
        m.press(at(100, 50)), m.move(at(120, 60)), m.release(at(120, 60)); // a stroke
        const QImage stroked = w->picMain->Image();
        QVERIFY(stroked != field());
        QTest::keyClick(keys, Qt::Key_E, Qt::ControlModifier);
        m.press(at(10, 10)), m.move(at(30, 30)), m.release(at(30, 30));
        m.press(at(40, 10)), m.move(at(60, 30)), m.release(at(60, 30));
        QCOMPARE(w->regions.size(), size_t(2));
        // A polygon begun and dropped with Esc; Esc again leaves the mode.
        m.press(at(70, 10)), m.release(at(70, 10));
        QTest::keyClick(keys, Qt::Key_Escape);
        QCOMPARE(w->regions.size(), size_t(2));
        QVERIFY(w->regionMode);
        QTest::keyClick(keys, Qt::Key_Escape);
        QVERIFY(!w->regionMode);
        QCOMPARE(w->windowTitle(), QStringLiteral("Pixanta"));
        QTest::keyClick(keys, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w->regions.size(), size_t(1));
        QCOMPARE(w->picMain->Image(), stroked); // the region, not the stroke
        QTest::keyClick(keys, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w->regions.size(), size_t(0));
        QTest::keyClick(keys, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w->picMain->Image(), field()); // and then the stroke
        // Delete clears them all; without regions a scan is as it always was.
        QTest::keyClick(keys, Qt::Key_E, Qt::ControlModifier);
        m.press(at(10, 10)), m.move(at(30, 30)), m.release(at(30, 30));
        QTest::keyClick(keys, Qt::Key_Delete);
        QVERIFY(w->regions.empty());
        QVERIFY(!w->picMain->hasRegions());
        w->cmdScan_Click();
        QCOMPARE(w->ten, 160.0 * 100.0);
        QVERIFY(w->lastScan->regions.empty());
        // 「大」 takes the regions along with the picture's pixels.
        m.press(at(10, 20)), m.move(at(50, 60)), m.release(at(50, 60));
        w->cmdDai_Click();
        QCOMPARE(w->picMain->Image().size(), QSize(176, 110));
        QCOMPARE(*w->regions.at(0).shape.rect, QRectF(11, 22, 44, 44));
    }
};

QTEST_MAIN(TestWindowRegions)
#include "test_windowregions.moc"
