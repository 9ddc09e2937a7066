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

    void shiftLetGoDuringDrag() {
        Gesture g = gesture();
        g.press(10, 10, Qt::ShiftModifier);
        g.move(20, 20, Qt::ShiftModifier);
        const QImage band = w->picMain->ScreenLook();
        g.move(25, 26); // Shift let go: the band freezes, the move probes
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
};

QTEST_MAIN(TestWorkArea)
#include "test_workarea.moc"
