// The work area's gestures and the pen settings, driven by mouse events on the box.

#include "Support.h"

namespace {
QRgb xored(QRgb p) {
    return p ^ 0x00FFFFFFu;
}
} // namespace

class TestWorkArea : public QObject {
    Q_OBJECT
    std::unique_ptr<frm1> w;
    QImage picture;

    Gesture gesture(Qt::MouseButton b = Qt::LeftButton) { return Gesture{w->picMain, b}; }

    void stroke(int thickness, Qt::MouseButton b = Qt::LeftButton) {
        w->hscl2->assignValue(thickness);
        Gesture g = gesture(b);
        g.press(5, 5);
        g.move(20, 20);
        g.move(30, 20);
        g.release(30, 20);
    }

  private slots:
    void init() {
        w = openWindow();
        picture = patterned(60, 50, 9);
        w->picMain->setPicture(picture);
        w->picSub1->setPicture(picture);
    }

    void buttons_data() {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("left") << Qt::LeftButton;
        QTest::newRow("right") << Qt::RightButton;
        QTest::newRow("middle") << Qt::MiddleButton;
    }

    void shiftClickWithoutMoving_data() { buttons_data(); }
    void shiftClickWithoutMoving() {
        QFETCH(Qt::MouseButton, button);
        stroke(3, button);
        QVERIFY(w->picMain->Image() != picture);
        w->Xf = 4, w->Yf = 4, w->Xn = 9, w->Yn = 9;
        gesture(button).click(12, 7, Qt::ShiftModifier);
        QCOMPARE(w->picMain->Image(), picture); // the undo copy is back
        QCOMPARE(QList<int>({w->Xf, w->Yf, w->Xn, w->Yn}), QList<int>({0, 0, 0, 0}));
        QCOMPARE(QList<int>({w->haniSwth, w->kakuSwth, w->hajiSwth}), QList<int>({0, 0, 0}));
    }

    void shiftDrag_data() {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::newRow("down right") << QPoint(10, 10) << QPoint(30, 25);
        QTest::newRow("up left") << QPoint(30, 25) << QPoint(10, 10);
    }
    void shiftDrag() {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        Gesture g = gesture();
        g.press(from.x(), from.y(), Qt::ShiftModifier);
        QCOMPARE(w->haniSwth, kOn);
        g.move(20, 20, Qt::ShiftModifier);
        g.move(to.x(), to.y(), Qt::ShiftModifier);
        QCOMPARE(w->lbl2->text(),
                 QStringLiteral("X=%1  Y=%2").arg(to.x()).arg(to.y())); // readouts follow
        // The probe reads the bare pixel under the pointer, a corner of the band.
        const QRgb under = picture.pixel(to);
        QCOMPARE(w->a, Long(qRed(under) | qGreen(under) << 8 | qBlue(under) << 16));
        // The band leaves the box drawing 1 pixel wide, dotted, white, xor.
        QCOMPARE(QList<int>({w->picMain->DrawWidth(), w->picMain->DrawStyle(),
                             w->picMain->DrawMode(), w->picMain->ForeColor()}),
                 QList<int>({1, PictureBox::Dotted, PictureBox::XorPen, 0xFFFFFF}));
        g.release(to.x(), to.y(), Qt::ShiftModifier);
        QCOMPARE(QList<int>({w->Xf, w->Yf, w->Xn, w->Yn}),
                 QList<int>({from.x(), from.y(), to.x(), to.y()})); // as dragged
        QCOMPARE(w->haniSwth, kOff);
        // The last dotted white xor band stays on the screen, over the picture and
        // never in it; the earlier one is gone.
        QCOMPARE(w->picMain->Image(), picture);
        const QImage img = w->picMain->ScreenLook();
        const int dx = to.x() > from.x() ? 1 : -1;
        QCOMPARE(img.pixel(from.x() + dx, from.y()), xored(picture.pixel(from.x() + dx, from.y())));
        QCOMPARE(img.pixel(from.x() + 2 * dx, from.y()),
                 picture.pixel(from.x() + 2 * dx, from.y()));
        const int dy = to.y() > from.y() ? 1 : -1; // the third line runs from (X, Yf) to (X, Y)
        QCOMPARE(img.pixel(to.x(), from.y() + dy), xored(picture.pixel(to.x(), from.y() + dy)));
        int changed = 0;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 60; ++x) changed += img.pixel(x, y) != picture.pixel(x, y);
        QVERIFY(changed > 20 && changed < 2 * (20 + 15) + 4);
        QCOMPARE(img.pixel(20, 20), picture.pixel(20, 20)); // off the last band
    }

    // Only Shift keeps the band going: with Ctrl or Alt instead, a move probes.
    void shiftLetGoDuringDrag_data() {
        QTest::addColumn<Qt::KeyboardModifiers>("instead");
        QTest::newRow("no key") << Qt::KeyboardModifiers();
        QTest::newRow("Ctrl") << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("Alt") << Qt::KeyboardModifiers(Qt::AltModifier);
    }
    void shiftLetGoDuringDrag() {
        QFETCH(Qt::KeyboardModifiers, instead);
        Gesture g = gesture();
        g.press(10, 10, Qt::ShiftModifier);
        g.move(20, 20, Qt::ShiftModifier);
        const QImage band = w->picMain->ScreenLook();
        g.move(25, 26, instead); // Shift let go: the band freezes, the move probes
        QCOMPARE(w->picMain->ScreenLook(), band);
        QCOMPARE(QList<int>({w->Xn, w->Yn}), QList<int>({20, 20}));
        QCOMPARE(w->lbl2->text(), QStringLiteral("X=25  Y=26"));
        g.move(28, 27, Qt::ShiftModifier); // pressed again: the band comes back at the pointer
        QCOMPARE(QList<int>({w->Xn, w->Yn}), QList<int>({28, 27}));
        QCOMPARE(w->picMain->ScreenLook().pixel(28, 26), xored(picture.pixel(28, 26)));
        g.release(28, 27, Qt::ShiftModifier);
    }

    void penStroke_data() {
        QTest::addColumn<int>("thickness");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("thickness 1") << 1 << Qt::LeftButton;
        QTest::newRow("thickness 10") << 10 << Qt::LeftButton;
        QTest::newRow("thickness 10, right button") << 10 << Qt::RightButton;
    }
    void penStroke() {
        QFETCH(int, thickness);
        QFETCH(Qt::MouseButton, button);
        w->opt2[1]->click(); // red
        w->hscl2->assignValue(thickness);
        const QString readout = w->lbl2->text();
        Gesture g = gesture(button);
        g.press(5, 5, Qt::ShiftModifier | Qt::ControlModifier); // Shift makes it a selection
        g.release(5, 5);
        g.press(5, 5, Qt::ControlModifier | Qt::AltModifier); // Ctrl and Alt change nothing
        QCOMPARE(w->kakuSwth, kOn);
        QCOMPARE(w->picMain->Image(), picture); // nothing drawn at the press
        g.move(20, 20);
        QCOMPARE(w->hajiSwth, kOn);
        g.move(30, 20, Qt::ShiftModifier); // Shift during a stroke changes nothing
        g.release(30, 20);
        const QImage img = w->picMain->Image();
        const QRgb red = qRgb(255, 0, 0);
        QCOMPARE(img.pixel(20, 20), red); // the first dot, at the first move
        QCOMPARE(img.pixel(25, 20), red);
        QCOMPARE(img.pixel(30, 20), red);
        QVERIFY(img.pixel(5, 5) != red); // the press point is not joined
        QVERIFY(img.pixel(12, 12) != red);
        const int painted = countPixels(img, red);
        if (thickness == 1)
            QCOMPARE(painted, 11);
        else
            QVERIFY(painted > 150 && painted < 260);
        QCOMPARE(w->lbl2->text(), readout); // no probe while painting
        QCOMPARE(QList<int>({w->Xm, w->Ym}), QList<int>({30, 20}));
        QCOMPARE(w->picSub1->Picture(), picture); // the look at the press is the undo copy
        QCOMPARE(QList<int>({w->Xa, w->Ya}), QList<int>({5, 5}));
    }

    void shiftPressTakesTheStrokeBack() {
        stroke(4);
        const QImage afterStroke = w->picMain->Image();
        QVERIFY(afterStroke != picture);
        Gesture g = gesture();
        g.press(40, 40, Qt::ShiftModifier); // the press alone takes it back
        QCOMPARE(w->picMain->Image(), picture);
        g.move(45, 45, Qt::ShiftModifier);
        g.release(45, 45);
        g.click(40, 40, Qt::ShiftModifier); // one level: the same look again
        QCOMPARE(w->picMain->Image(), picture);
        // A plain press at thickness 0 keeps the restored look and clears the rest.
        stroke(3);
        g.click(2, 2, Qt::ShiftModifier);
        g.press(2, 2, Qt::ShiftModifier);
        g.move(9, 9, Qt::ShiftModifier);
        g.release(9, 9);
        w->hscl2->assignValue(0);
        g.click(30, 30);
        QCOMPARE(w->picMain->Image(), picture);
        QCOMPARE(QList<int>({w->Xf, w->Yf, w->Xn, w->Yn}), QList<int>({0, 0, 0, 0}));
    }

    // The undo copy becomes the picture itself, not a drawing over it: a plain
    // press afterwards clears drawings back to it.
    void undoCopyBecomesThePicture() {
        const QImage earlier = patterned(60, 50, 4);
        QVERIFY(earlier != picture);
        w->picSub1->setPicture(earlier);
        gesture().click(12, 7, Qt::ShiftModifier);
        QCOMPARE(w->picMain->Image(), earlier);
        w->hscl2->assignValue(0);
        gesture().click(30, 30);
        QCOMPARE(w->picMain->Image(), earlier);
        QCOMPARE(w->picMain->Picture(), earlier);
    }

    // After the band's dotted style, a pen stroke is solid and the band's width
    // gives way to the pen's.
    void penAfterBand() {
        stroke(5);
        Gesture g = gesture();
        g.press(2, 40, Qt::ShiftModifier);
        g.move(50, 45, Qt::ShiftModifier);
        QCOMPARE(w->picMain->DrawWidth(), 1);
        g.release(50, 45, Qt::ShiftModifier);
        w->opt2[1]->click(); // red
        w->hscl2->assignValue(1);
        g.press(5, 5);
        g.move(20, 20);
        g.move(30, 20);
        g.release(30, 20);
        const QRgb red = qRgb(255, 0, 0);
        QCOMPARE(countPixels(w->picMain->Image(), red, QRect(20, 20, 11, 1)), 11);
        QCOMPARE(w->picMain->DrawStyle(), int(PictureBox::Solid));
        QCOMPARE(w->picMain->DrawMode(), int(PictureBox::CopyPen));
    }

    // A selection press sets the first corner only; the second stays until a move.
    void selectionPressKeepsTheSecondCorner() {
        w->Xf = 5, w->Yf = 5, w->Xn = 30, w->Yn = 31;
        Gesture g = gesture();
        g.press(10, 12, Qt::ShiftModifier);
        QCOMPARE(QList<int>({w->Xf, w->Yf, w->Xn, w->Yn}), QList<int>({10, 12, 30, 31}));
        g.release(14, 15, Qt::ShiftModifier); // no move between
        QCOMPARE(QList<int>({w->Xf, w->Yf, w->Xn, w->Yn}), QList<int>({10, 12, 30, 31}));
    }

    // A Shift press of a second button during a pen stroke starts a selection,
    // and from then on the moves draw the band, not the pen.
    void selectionPressDuringAStroke() {
        w->hscl2->assignValue(4);
        RealMouse m{w->picMain};
        m.press(RealMouse::onBox(5, 5));
        m.move(RealMouse::onBox(9, 9));
        QVERIFY(w->picMain->Image() != picture);
        m.press(RealMouse::onBox(10, 10), Qt::ShiftModifier, Qt::RightButton);
        QCOMPARE(w->picMain->Image(), picture); // the stroke taken back
        QCOMPARE(QList<int>({w->haniSwth, w->kakuSwth}), QList<int>({kOn, kOn}));
        m.move(RealMouse::onBox(40, 30), Qt::ShiftModifier);
        QCOMPARE(w->picMain->Image(), picture); // nothing painted
        QVERIFY(w->picMain->hasOutline());
        QCOMPARE(QList<int>({w->Xn, w->Yn}), QList<int>({40, 30}));
        m.release(RealMouse::onBox(40, 30), Qt::ShiftModifier, Qt::RightButton);
        m.release(RealMouse::onBox(40, 30));
    }

    void penPressWithoutMoving() {
        Gesture g = gesture();
        g.press(10, 10, Qt::ShiftModifier);
        g.move(20, 20, Qt::ShiftModifier);
        g.release(20, 20);
        const QImage withBand = w->picMain->Image();
        w->hscl2->assignValue(5);
        g.click(30, 30);
        QCOMPARE(w->picMain->Image(), withBand);   // nothing drawn
        QCOMPARE(w->picSub1->Picture(), withBand); // the undo copy replaced by the current look
    }

    void plainPressClearsEverything() {
        stroke(6);
        w->Xf = 1, w->Yf = 2, w->Xn = 3, w->Yn = 4;
        w->hscl2->assignValue(0);
        gesture(Qt::MiddleButton).click(15, 15, Qt::ControlModifier);
        QCOMPARE(w->picMain->Image(), picture);
        QCOMPARE(QList<int>({w->Xf, w->Yf, w->Xn, w->Yn}), QList<int>({0, 0, 0, 0}));
    }

    void releaseOnTheFirstCorner() {
        Gesture g = gesture();
        g.press(10, 10, Qt::ShiftModifier);
        g.move(20, 20, Qt::ShiftModifier);
        g.move(10, 10, Qt::ShiftModifier);
        g.release(10, 10);
        QCOMPARE(QList<int>({w->Xf, w->Yf, w->Xn, w->Yn}), QList<int>({0, 0, 0, 0}));
        // A pen stroke released on the stored corner clears it too.
        w->Xf = 30, w->Yf = 20, w->Xn = 40, w->Yn = 40;
        stroke(2);
        QCOMPARE(QList<int>({w->Xf, w->Yf, w->Xn, w->Yn}), QList<int>({0, 0, 0, 0}));
    }

    void pointerOutside() {
        Gesture g = gesture();
        g.press(5, 5, Qt::ShiftModifier);
        g.move(-12, 70, Qt::ShiftModifier); // kept reported to the box while pressed
        g.release(-12, 70);
        QCOMPARE(QList<int>({w->Xf, w->Yf, w->Xn, w->Yn}), QList<int>({5, 5, -12, 70}));
        QCOMPARE(int(w->c), 255);
        // Off the picture, over the box's border, a move with no button raises nothing.
        g.hover(-1, 10);
        QCOMPARE(w->lbl2->text(), QStringLiteral("X=-12  Y=70"));
    }

    void rulerMark_data() {
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<int>("unit");
        QTest::newRow("density 0 at 20") << qRgb(0, 0, 0) << 20;
        QTest::newRow("density 255 at 275") << qRgb(255, 255, 255) << 275;
        QTest::newRow("density 128 at 148") << qRgb(128, 128, 128) << 148;
    }
    void rulerMark() {
        QFETCH(QRgb, colour);
        QFETCH(int, unit);
        w->picMain->setPicture(solid(20, 20, colour));
        gesture().hover(5, 5);
        const QImage sen = w->picSen->Image();
        const int column = int(std::floor(unit * (w->picSen->width() - 4) / 300.0 + 0.5));
        const QRgb blue = qRgb(0, 0, 255);
        QCOMPARE(countPixels(sen, blue, QRect(column, 0, 1, sen.height())), sen.height());
        QCOMPARE(countPixels(sen, blue), sen.height()); // the range text is gone
    }

    void penSettings_data() {
        QTest::addColumn<int>("option");
        QTest::addColumn<Long>("colour");
        QTest::addColumn<QString>("name");
        QTest::newRow("white") << 0 << RGB(255, 255, 255) << "白";
        QTest::newRow("red") << 1 << RGB(255, 0, 0) << "赤";
        QTest::newRow("green") << 2 << RGB(0, 255, 0) << "緑";
        QTest::newRow("blue") << 3 << RGB(0, 0, 255) << "青";
        QTest::newRow("black") << 4 << RGB(0, 0, 0) << "黒";
    }
    void penSettings() {
        QFETCH(int, option);
        QFETCH(Long, colour);
        QFETCH(QString, name);
        w->hscl2->assignValue(7);
        w->opt2[size_t(option)]->click();
        QCOMPARE(w->nuriro, colour);
        QCOMPARE(w->lbl3->text(), name + QStringLiteral("：太さ＝7"));
        QCOMPARE(int(w->hutsa), 7); // choosing a colour keeps the thickness
        w->hscl2->assignValue(100);
        QCOMPARE(w->lbl3->text(), name + QStringLiteral("：太さ＝100"));
        // A drag of the thumb updates at every step.
        w->hscl2->setSliderDown(true);
        w->hscl2->setValue(42);
        QCOMPARE(int(w->hutsa), 42);
        QCOMPARE(w->lbl3->text(), name + QStringLiteral("：太さ＝42"));
        w->hscl2->setSliderDown(false);
    }
    // The outline of a selection is never read: a rectangle scan counts the bare
    // picture, in every drag direction and past the edges, marks on and off.
    void selectionIsNeverCounted_data() {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<bool>("marks");
        const QList<std::pair<const char*, std::pair<QPoint, QPoint>>> drags = {
            {"down right", {{3, 4}, {40, 33}}},     {"up left", {{40, 33}, {3, 4}}},
            {"up right", {{3, 33}, {40, 4}}},       {"down left", {{40, 4}, {3, 33}}},
            {"past top left", {{12, 9}, {-6, -5}}}, {"past bottom right", {{30, 20}, {75, 62}}},
        };
        for (const auto& [name, d] : drags)
            for (bool marks : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1%2").arg(
                    QLatin1String(name), marks ? QStringLiteral(", marks") : QString())))
                    << d.first << d.second << marks;
    }
    void selectionIsNeverCounted() {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(bool, marks);
        // Green 100..255: the lake's (70, 70, 254) is out, xor white would bring it in.
        w->opt1[2]->setChecked(true);
        w->hscl1[0]->assignValue(100);
        w->chk1->setChecked(marks);
        RealMouse m{w->picMain};
        m.press(RealMouse::onBox(from.x() + 0.4, from.y() + 0.4), Qt::ShiftModifier);
        m.move(RealMouse::onBox((from.x() + to.x()) / 2.0, (from.y() + to.y()) / 2.0),
               Qt::ShiftModifier);
        m.move(RealMouse::onBox(to.x() + 0.6, to.y() + 0.6), Qt::ShiftModifier);
        m.release(RealMouse::onBox(to.x() + 0.6, to.y() + 0.6), Qt::ShiftModifier);
        QVERIFY(w->picMain->hasOutline());
        QVERIFY(w->picMain->ScreenLook() != w->picMain->Image()); // shown after the release
        w->cmdScan_Click();
        // Half-open: the right and bottom edges of the band lie outside; only
        // picture pixels count.
        const QRect r =
            QRect(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                  QPoint(std::max(from.x(), to.x()) - 1, std::max(from.y(), to.y()) - 1))
                .intersected(picture.rect());
        double inRange = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                inRange += qGreen(picture.pixel(x, y)) >= 100;
        QCOMPARE(w->ten, double(r.width()) * r.height());
        QCOMPARE(w->kazu, inRange);
        QCOMPARE(w->picMain->Image(), picture); // nothing is drawn into the picture
    }

    // Neither the undo copy of a pen press nor a zoom takes the outline along.
    void outlineStaysOffCopies() {
        RealMouse m{w->picMain};
        m.press(RealMouse::onBox(5, 5), Qt::ShiftModifier);
        m.move(RealMouse::onBox(30, 30), Qt::ShiftModifier);
        m.release(RealMouse::onBox(30, 30), Qt::ShiftModifier);
        w->hscl2->assignValue(3);
        m.press(RealMouse::onBox(50, 45)); // a pen press: the look becomes the undo copy
        m.release(RealMouse::onBox(50, 45));
        QCOMPARE(w->picSub1->Image(), picture);
        QVERIFY(w->picMain->hasOutline()); // still shown over the picture
        w->cmdDai_Click();
        const QImage withSelection = w->picMain->Picture();
        w->picMain->setPicture(picture);
        w->cmdDai_Click();
        QCOMPARE(withSelection, w->picMain->Picture());
    }

    // Every pointer position reaches the picture pixel drawn under it, at any
    // screen scale: positions are fractional there, and never rounded.
    void pointerOnItsPixel_data() {
        QTest::addColumn<double>("scale");
        for (double s : {1.0, 1.25, 1.5, 1.75, 2.0})
            QTest::newRow(qPrintable(QString::number(s))) << s;
    }
    void pointerOnItsPixel() {
        QFETCH(double, scale);
        // The device pixels that lie over picture pixel (17, 23), from its first to its last.
        for (int dx = int(std::ceil(17 * scale)); dx < 18 * scale; ++dx)
            for (int dy = int(std::ceil(23 * scale)); dy < 24 * scale; ++dy) {
                const QPointF at = RealMouse::onBox(dx / scale, dy / scale);
                RealMouse m{w->picMain};
                RealMouse::stamp += 10000; // each press starts afresh, not as a double-click
                m.move(at);
                QCOMPARE(w->lbl2->text(), QStringLiteral("X=17  Y=23"));
                m.press(at, Qt::ShiftModifier);
                QCOMPARE(QList<int>({w->Xf, w->Yf}), QList<int>({17, 23}));
                m.release(at, Qt::ShiftModifier);
                QCOMPARE(w->Xf, 0); // released on its press point
                // A pen of thickness 1 paints that one pixel.
                w->hscl2->assignValue(1);
                w->picMain->setPicture(picture);
                RealMouse::stamp += 10000; // not a double-click
                m.press(at);
                m.move(at + QPointF(0.01, 0)); // Qt drops a move that goes nowhere
                m.release(at);
                QCOMPARE(countPixels(w->picMain->Image(), qRgb(255, 255, 255)),
                         countPixels(picture, qRgb(255, 255, 255)) +
                             (picture.pixel(17, 23) != qRgb(255, 255, 255)));
                QCOMPARE(w->picMain->Image().pixel(17, 23), qRgb(255, 255, 255));
                w->hscl2->assignValue(0);
                w->picMain->setPicture(picture);
            }
    }

    // The box's border is not work area: nothing is raised over it, and a gesture
    // begun there stays silent to its release.
    void borderRaisesNothing() {
        RealMouse m{w->picMain};
        m.move(RealMouse::onBox(10, 10));
        QCOMPARE(w->lbl2->text(), QStringLiteral("X=10  Y=10"));
        for (QPointF border : {QPointF(0.5, 20), QPointF(1.9, 20), QPointF(20, 1),
                               QPointF(w->picMain->width() - 1.5, 20)}) {
            m.move(border);
            QCOMPARE(w->lbl2->text(), QStringLiteral("X=10  Y=10"));
        }
        m.press(QPointF(1, 1), Qt::ShiftModifier);
        QCOMPARE(w->haniSwth, kOff);
        m.move(RealMouse::onBox(30, 30), Qt::ShiftModifier);
        m.release(RealMouse::onBox(30, 30), Qt::ShiftModifier);
        QCOMPARE(QList<int>({w->Xf, w->Yf, w->Xn, w->Yn}), QList<int>({0, 0, 0, 0}));
        QVERIFY(!w->picMain->hasOutline());
        // A drag begun inside goes on over the border and beyond.
        m.press(RealMouse::onBox(10, 10), Qt::ShiftModifier);
        m.move(QPointF(-15.5, 1), Qt::ShiftModifier);
        m.release(QPointF(-15.5, 1), Qt::ShiftModifier);
        QCOMPARE(QList<int>({w->Xf, w->Yf, w->Xn, w->Yn}), QList<int>({10, 10, -18, -1}));
    }

    // Every press on the work area raises MouseDown, the second press of a
    // double-click too: a quick second dot or stroke draws as a slow one does,
    // and the double-click is raised after it.
    void quickSecondPressDraws() {
        auto draw = [this](bool quick) {
            w->picMain->setPicture(picture);
            w->hscl2->assignValue(3);
            RealMouse m{w->picMain};
            RealMouse::stamp += 10000;
            QStringList said;
            auto a = connect(w->picMain, &PictureBox::MouseDown, [&said] { said << "down"; });
            auto b = connect(w->picMain, &PictureBox::DblClick, [&said] { said << "double"; });
            m.press(RealMouse::onBox(10, 10)), m.release(RealMouse::onBox(10, 10));
            if (!quick) RealMouse::stamp += 10000;
            m.press(RealMouse::onBox(12, 10));
            m.move(RealMouse::onBox(30, 20));
            m.release(RealMouse::onBox(30, 20));
            disconnect(a), disconnect(b);
            return std::pair(w->picMain->Image(), said);
        };
        const auto [slow, slowSaid] = draw(false);
        const auto [quick, quickSaid] = draw(true);
        QCOMPARE(slowSaid, QStringList({"down", "down"}));
        QCOMPARE(quickSaid, QStringList({"down", "down", "double"}));
        QVERIFY(slow != picture);
        QCOMPARE(quick, slow);
    }
};

QTEST_MAIN(TestWorkArea)
#include "test_workarea.moc"
