// A soak that compares: a seeded random session of the user's gestures, sent
// through Qt's event delivery, against a small model of the picture and the view
// that the test keeps itself. After each scan the printed count is the model's
// count of the picture; after each view change the screen shows the model's
// picture at that view, and the bars and the caption say so. CI runs a fixed seed
// for a bounded time; PIXANTA_SOAK_SEED repeats a seed, PIXANTA_SOAK_SECONDS
// bounds the run. A failure names its seed and its last gestures, and with
// PIXANTA_SOAK_DUMP set leaves the screen and the expected view in the temp folder.

#include "Support.h"
#include "ViewRendering.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <deque>
#include <random>

namespace {

using Scale = PictureBox::ViewScale;

// What the model holds: the picture as drawn (what a scan counts), the undo copy,
// the corners as dragged, and whether something is drawn over the picture.
struct Model {
    QImage picture, look, undo; // the bare picture, and with the strokes on it
    QImage kept;                // what the sample swap brings in next
    bool swapped = false;
    int xf = 0, yf = 0, xn = 0, yn = 0;
    bool overlay = false; // a band's outline or the scan's marks on the screen
};

// The scan's count, apart from the product: the dragged rectangle ordered,
// right and bottom outside, clipped to the picture; none is the whole picture.
std::pair<qint64, qint64> modelCount(const Model& m, int channel, int lo, int hi) {
    QRect r(0, 0, m.look.width(), m.look.height());
    if (m.xf || m.yf || m.xn || m.yn)
        r = QRect(QPoint(std::min(m.xf, m.xn), std::min(m.yf, m.yn)),
                  QPoint(std::max(m.xf, m.xn) - 1, std::max(m.yf, m.yn) - 1)) &
            r;
    qint64 in = 0, all = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const int d = testDensity(m.look.pixel(x, y), channel);
            ++all;
            if (lo <= d && d <= hi) ++in;
        }
    return {in, all};
}

// The caption for a scale: the per cent to two decimals, trailing zeros dropped.
QString captionFor(Scale s) {
    if (s.num == s.den) return QStringLiteral("Pixanta");
    const double percent = std::round(10000.0 * s.num / s.den) / 100.0;
    return QStringLiteral("Pixanta - %1%").arg(QString::number(percent, 'g', 10));
}

} // namespace

class TestModelSoak : public QObject {
    Q_OBJECT

  private slots:
    void session() {
        const unsigned seed = soakSeed(20261231u);
        const int seconds = qEnvironmentVariableIsSet("PIXANTA_SOAK_SECONDS")
                                ? qEnvironmentVariableIntValue("PIXANTA_SOAK_SECONDS")
                                : 40;
        QTemporaryDir dir;
        // Pictures whose pixels the test knows, smaller and larger than the room.
        QList<std::pair<QString, QImage>> files;
        const QList<QSize> sizes = {QSize(300, 200), QSize(1400, 1000), QSize(700, 1300),
                                    QSize(2500, 380)};
        for (int i = 0; i < sizes.size(); ++i) {
            const QImage img = patterned(sizes[i].width(), sizes[i].height(), unsigned(i + 3));
            files.append(
                {writeFile(dir.filePath(QStringLiteral("p%1.png").arg(i)), encoded(img, "PNG")),
                 img});
        }
        // The built-in pictures, read by Qt's own reader.
        const QImage samples[2] = {
            QImage(QStringLiteral(":/assets/map.jpg")).convertToFormat(QImage::Format_RGB32),
            QImage(QStringLiteral(":/assets/pork.jpg")).convertToFormat(QImage::Format_RGB32)};
        auto w = openWindow();
        w->txt1_Click(0); // the help texts lie over the work area
        QApplication::setActiveWindow(w.get());
        w->hscl2->assignValue(4);
        std::mt19937 rng(seed);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        Model m;
        m.kept = samples[1]; // the first swap brings the pork
        std::deque<QString> recent;
        auto did = [&](const QString& what) {
            recent.push_back(what);
            if (recent.size() > 12) recent.pop_front();
        };
        auto failure = [&](const QString& what) {
            QStringList lines = {QStringLiteral("seed %1: %2; last gestures:").arg(seed).arg(what)};
            for (const QString& g : recent) lines << QStringLiteral("  ") + g;
            return lines.join(QLatin1Char('\n'));
        };
        auto open = [&](int i) {
            w->CommonDialog1.scriptedAnswer = [&files, i](const CommonDialog&) {
                return QStringList{files[i].first};
            };
            w->cmdHiraku_Click();
            m.picture = m.look = m.undo = files[i].second;
            m.xf = m.yf = m.xn = m.yn = 0;
            m.overlay = false;
            did(QStringLiteral("open %1x%2").arg(m.look.width()).arg(m.look.height()));
        };
        open(1);
        RealMouse mouse{w->picMain};
        QScrollBar* h = w->view->horizontal();
        QScrollBar* v = w->view->vertical();

        // A point of the picture shown in the work area, in widget pixels.
        auto shownPoint = [&](int dx, int dy) { return RealMouse::onBox(dx + 0.5, dy + 0.5); };
        // The box pixel under a widget point, as the view maps it.
        auto boxPixel = [&](QPointF at) {
            const Scale s = w->picMain->viewScale();
            const QPoint o = w->picMain->viewOrigin();
            auto one = [&](double d, int origin) {
                return int(std::floor((std::floor(d - PictureBox::kBorder) + origin + 0.5) * s.den /
                                      s.num));
            };
            return QPoint(one(at.x(), o.x()), one(at.y(), o.y()));
        };
        // Where the pointer rests, in the box widget's pixels; none once it left the box.
        std::optional<QPointF> pointer;
        auto rest = [&](QPointF at) {
            // Over the box as the window stacks it: not past the window's edge, nor
            // under a scroll bar or a help text.
            const QPoint in = w->picMain->mapTo(w.get(), at.toPoint());
            pointer = w->rect().contains(in) && w->childAt(in) == w->picMain
                          ? std::optional<QPointF>(at)
                          : std::nullopt;
        };
        // After a view change the readouts name the pixel now under the pointer
        // and show its colour, or name none when it is off the picture.
        auto verifyReadout = [&]() -> QString {
            const QSize shown = w->picMain->shownInner();
            const bool over =
                pointer && QRectF(2, 2, shown.width(), shown.height()).contains(*pointer);
            const QPoint p = over ? boxPixel(*pointer) : QPoint(-1, -1);
            if (!over || !QRect(QPoint(0, 0), m.look.size()).contains(p))
                return w->lbl2->text() == QStringLiteral("X=     Y=")
                           ? QString()
                           : QStringLiteral("readout %1 off the picture").arg(w->lbl2->text());
            const Scale s = w->picMain->viewScale();
            if (s.num < s.den) return {}; // the pixel a reduced view shows there is its own affair
            if (w->lbl2->text() != QStringLiteral("X=%1  Y=%2").arg(p.x()).arg(p.y()))
                return QStringLiteral("readout %1 over %2,%3 after a view change (pointer %4,%5)")
                    .arg(w->lbl2->text())
                    .arg(p.x())
                    .arg(p.y())
                    .arg(pointer->x())
                    .arg(pointer->y());
            if ((toQRgb(w->picIro->BackColor()) | 0xFF000000u) != (m.look.pixel(p) | 0xFF000000u))
                return QStringLiteral("swatch over %1,%2").arg(p.x()).arg(p.y());
            return {};
        };
        int screens = 0;
        auto verifyView = [&]() -> QString {
            const Scale s = w->picMain->viewScale();
            const QPoint o = w->picMain->viewOrigin();
            if (w->windowTitle() != captionFor(s))
                return QStringLiteral("caption %1 at %2/%3")
                    .arg(w->windowTitle())
                    .arg(s.num)
                    .arg(s.den);
            if (h->isVisible() ? h->value() != o.x() : o.x() != 0)
                return QStringLiteral("horizontal bar %1, origin %2").arg(h->value()).arg(o.x());
            if (v->isVisible() ? v->value() != o.y() : o.y() != 0)
                return QStringLiteral("vertical bar %1, origin %2").arg(v->value()).arg(o.y());
            if (m.overlay) return {};
            ++screens;
            // At 100 % a picture that fits the laid-out room is cut off by a
            // smaller window, as the classic window does: compare what is inside.
            const QRect box = w->picMain->geometry();
            const QRect inside = w->rect() & box.adjusted(2, 2, -2, -2);
            const QSize shown = w->picMain->shownInner().boundedTo(inside.size());
            const QImage inner = onScreen(w->picMain).copy(QRect(QPoint(2, 2), shown));
            const QImage want = expectedView(m.look, s, o, w->picMain->shownInner())
                                    .copy(QRect(QPoint(0, 0), shown));
            const QString diff = firstDifference(inner, want);
            if (!diff.isEmpty() && qEnvironmentVariableIsSet("PIXANTA_SOAK_DUMP")) {
                const QDir out = QDir::temp();
                inner.save(out.filePath(QStringLiteral("soak-screen.png")));
                want.save(out.filePath(QStringLiteral("soak-want.png")));
            }
            return diff.isEmpty() ? QString() : QStringLiteral("screen %1").arg(diff);
        };

        QElapsedTimer clock;
        clock.start();
        int steps = 0, scans = 0, views = 0;
        while (clock.elapsed() < seconds * 1000) {
            ++steps;
            const int kind = pick(0, 99);
            const QSize shown = w->picMain->shownInner();
            bool viewChanged = false;
            // What the pixel under a resting pointer depends on.
            auto viewNow = [&] {
                const Scale sc = w->picMain->viewScale();
                return std::tuple(sc.num, sc.den, w->picMain->viewOrigin(),
                                  w->picMain->shownInner(), w->picMain->Picture().cacheKey());
            };
            const auto viewBefore = viewNow();
            bool readoutChecked = false;
            if (kind < 30) { // a view change
                viewChanged = true;
                const int which = pick(0, 6);
                if (which <= 3) {
                    const Qt::Key keys[4] = {Qt::Key_Plus, Qt::Key_Minus, Qt::Key_0, Qt::Key_9};
                    QTest::keyClick(w->windowHandle(), keys[which], Qt::ControlModifier);
                    did(QStringLiteral("Ctrl+%1").arg(QLatin1String("+-09").mid(which, 1)));
                } else if (which == 4) {
                    const QPointF at =
                        shownPoint(pick(0, shown.width() - 1), pick(0, shown.height() - 1));
                    const int turn = pick(0, 1) ? 120 : -120;
                    const Qt::KeyboardModifiers mods = std::array<Qt::KeyboardModifiers, 3>{
                        Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier}[size_t(pick(0, 2))];
                    QWheelEvent e(at, w->picMain->mapToGlobal(at), QPoint(), QPoint(0, turn),
                                  Qt::NoButton, mods, Qt::NoScrollPhase, false);
                    QApplication::sendEvent(w->picMain, &e);
                    did(QStringLiteral("wheel %1 mods %2 at %3,%4")
                            .arg(turn)
                            .arg(int(mods))
                            .arg(at.x())
                            .arg(at.y()));
                } else if (which == 5) {
                    QScrollBar* bar = pick(0, 1) ? h : v;
                    if (bar->isVisible()) bar->setValue(pick(bar->minimum(), bar->maximum()));
                    did(QStringLiteral("bar %1 to %2").arg(bar == h ? "h" : "v").arg(bar->value()));
                } else {
                    const QSize size(pick(420, 1100), pick(330, 800));
                    w->resize(size);
                    did(QStringLiteral("resize %1x%2").arg(size.width()).arg(size.height()));
                }
            } else if (kind < 45) { // a pen stroke: changes only along its path
                const QPointF a =
                    shownPoint(pick(0, shown.width() - 1), pick(0, shown.height() - 1));
                const QPointF b =
                    shownPoint(pick(0, shown.width() - 1), pick(0, shown.height() - 1));
                const QImage before = w->picMain->Image();
                if (before != m.look)
                    QFAIL(qPrintable(failure(QStringLiteral("look before a stroke"))));
                mouse.press(a);
                mouse.move((a + b) / 2);
                mouse.move(b);
                mouse.release(b);
                rest(b);
                const QImage after = w->picMain->Image();
                const QPoint pa = boxPixel(a), pb = boxPixel(b);
                const QRect path = QRect(pa, pb).normalized().adjusted(-6, -6, 6, 6);
                for (int y = 0; y < after.height(); ++y)
                    for (int x = 0; x < after.width(); ++x)
                        if (after.pixel(x, y) != before.pixel(x, y) && !path.contains(x, y))
                            QFAIL(qPrintable(
                                failure(QStringLiteral("stroke changed %1,%2 outside its path")
                                            .arg(x)
                                            .arg(y))));
                m.undo = m.look; // a pen press keeps the look as the undo copy
                m.look = after;
                did(QStringLiteral("stroke %1,%2 to %3,%4")
                        .arg(pa.x())
                        .arg(pa.y())
                        .arg(pb.x())
                        .arg(pb.y()));
            } else if (kind < 60) { // a Shift+drag: the undo copy back, a rectangle
                // It may end past the work area's edges: the corner then lies
                // outside the picture, and the scan counts only the picture's pixels.
                const QPointF a =
                    shownPoint(pick(0, shown.width() - 1), pick(0, shown.height() - 1));
                const QPointF b =
                    shownPoint(pick(-40, shown.width() + 40), pick(-40, shown.height() + 40));
                const QPoint pa = boxPixel(a), pb = boxPixel(b);
                mouse.press(a, Qt::ShiftModifier);
                mouse.move((a + b) / 2, Qt::ShiftModifier);
                mouse.move(b, Qt::ShiftModifier);
                mouse.release(b, Qt::ShiftModifier);
                rest(b);
                m.picture = m.look = m.undo;
                // The corners are the pixels under the press and the last move (a
                // reduced view may carry one in its last display pixel out to the
                // picture's edge): the count below is the model's for them.
                const Scale s = w->picMain->viewScale();
                const int tol = 1 + s.den / s.num;
                auto near = [&](int got, int want, int edge) {
                    return std::abs(got - want) <= tol || got == edge;
                };
                const int ew = m.look.width(), eh = m.look.height();
                if (!(w->Xf == 0 && w->Yf == 0 && w->Xn == 0 && w->Yn == 0) &&
                    !(near(w->Xf, pa.x(), ew) && near(w->Yf, pa.y(), eh) &&
                      near(w->Xn, pb.x(), ew) && near(w->Yn, pb.y(), eh)))
                    QFAIL(qPrintable(failure(QStringLiteral("corners %1,%2 %3,%4 for %5,%6 %7,%8")
                                                 .arg(w->Xf)
                                                 .arg(w->Yf)
                                                 .arg(w->Xn)
                                                 .arg(w->Yn)
                                                 .arg(pa.x())
                                                 .arg(pa.y())
                                                 .arg(pb.x())
                                                 .arg(pb.y()))));
                m.xf = w->Xf, m.yf = w->Yf, m.xn = w->Xn, m.yn = w->Yn;
                m.overlay = true; // the band, wherever it was last drawn
                did(QStringLiteral("Shift+drag %1,%2 to %3,%4")
                        .arg(pa.x())
                        .arg(pa.y())
                        .arg(pb.x())
                        .arg(pb.y()));
            } else if (kind < 66) { // Ctrl+Z: a Shift+click at the corner
                QTest::keyClick(w->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
                m.picture = m.look = m.undo;
                m.xf = m.yf = m.xn = m.yn = 0;
                if (w->Xf || w->Yf || w->Xn || w->Yn)
                    QFAIL(qPrintable(failure(QStringLiteral("Ctrl+Z left a rectangle"))));
                did(QStringLiteral("Ctrl+Z"));
            } else if (kind < 84) { // a scan, its settings at random, marks or not
                const int channel = pick(0, 3);
                w->opt1[size_t(channel)]->setChecked(true);
                const int lo = pick(0, 255), hi = pick(lo, 255);
                // The upper slider never goes below the lower one: lower it first.
                w->hscl1[0]->assignValue(0);
                w->hscl1[1]->assignValue(hi);
                w->hscl1[0]->assignValue(lo);
                const bool marks = pick(0, 1);
                w->chk1->setChecked(marks);
                w->cmdScan_Click();
                ++scans;
                const auto [in, all] = modelCount(m, channel, lo, hi);
                did(QStringLiteral("scan channel %1, %2-%3, marks %4")
                        .arg(channel)
                        .arg(lo)
                        .arg(hi)
                        .arg(marks));
                if (w->kazu != double(in) || w->ten != double(all))
                    QFAIL(qPrintable(
                        failure(QStringLiteral("scan counted %1 of %2, the model %3 of %4")
                                    .arg(w->kazu)
                                    .arg(w->ten)
                                    .arg(in)
                                    .arg(all))));
                if (marks && in > 0) m.overlay = true;
            } else if (kind < 91) {
                open(pick(0, int(files.size()) - 1));
                viewChanged = true;
            } else if (kind < 95) { // the sample swap
                // The first brings the pork and keeps the bare picture; later
                // ones bring back what it replaced.
                w->cmdRet_Click();
                const QImage in = m.kept;
                if (!m.swapped) m.kept = m.picture;
                m.swapped = true;
                m.picture = m.look = m.undo = in;
                // The readouts follow the new picture before the pointer goes off to
                // the help text.
                if (const QString r = verifyReadout(); !r.isEmpty()) QFAIL(qPrintable(failure(r)));
                readoutChecked = true;
                // Its help text comes up over the work area; a click puts it away.
                if (w->txt1[0]->isVisible()) {
                    RealMouse{w->txt1[0]}.press(QPointF(5, 5));
                    RealMouse{w->txt1[0]}.release(QPointF(5, 5));
                    pointer.reset(); // over the help text, off the work area
                }
                m.xf = m.yf = m.xn = m.yn = 0;
                m.overlay = false;
                did(QStringLiteral("swap"));
                viewChanged = true;
            } else { // the pointer over the picture: the readout names its pixel
                const QPointF at =
                    shownPoint(pick(0, shown.width() - 1), pick(0, shown.height() - 1));
                mouse.move(at + QPointF(0.25, 0));
                mouse.move(at);
                rest(at);
                const QPoint p = boxPixel(at);
                did(QStringLiteral("hover %1,%2").arg(p.x()).arg(p.y()));
                const Scale s = w->picMain->viewScale();
                if (s.num >= s.den && QRect(QPoint(0, 0), m.look.size()).contains(p) &&
                    w->lbl2->text() != QStringLiteral("X=%1  Y=%2").arg(p.x()).arg(p.y()))
                    QFAIL(qPrintable(failure(QStringLiteral("readout %1").arg(w->lbl2->text()))));
            }
            // The picture is the model's whatever was done, and what is drawn for
            // the user is never part of it.
            if (w->picMain->Image() != m.look)
                QFAIL(qPrintable(failure(QStringLiteral("the picture differs from the model"))));
            if (viewChanged) {
                ++views;
                const QString wrong = verifyView();
                if (!wrong.isEmpty()) QFAIL(qPrintable(failure(wrong)));
                // A step that moved nothing under the pointer leaves the readouts to
                // what set them last (a stroke, say, which reads no pixel).
                const QString readout =
                    readoutChecked || viewNow() == viewBefore ? QString() : verifyReadout();
                if (!readout.isEmpty()) QFAIL(qPrintable(failure(readout)));
            }
        }
        qInfo("seed %u: %d gestures, %d scans, %d view changes (%d screens compared) in %lld ms",
              seed, steps, scans, views, screens, static_cast<long long>(clock.elapsed()));
        QVERIFY(scans > 0 && screens > 0);
    }
};

QTEST_MAIN(TestModelSoak)
#include "test_modelsoak.moc"
