// The number rules and the pixel probe.

#include "Support.h"

// Runs the rounding and number-to-text helpers on fixed values, then reads single pixels through a
// window and compares what ReadPixel leaves behind. The helper tests call free functions and do
// not use the window. The pixel tests share the one window made in initTestCase: each picks an
// option button, a picture and a position, calls ReadPixel, then compares fields, labels and the
// swatch. Those inputs are set anew before each read, so neither pixel test relies on what the
// other left in the window.
class TestProbe : public QObject {
    Q_OBJECT
    std::unique_ptr<frm1> w;

  private slots:
    void initTestCase() { w = openWindow(false); }

    // Halves go to the even neighbour, so 0.5 gives 0 and 1.5 gives 2, and values beyond 16 signed
    // bits stop at the limit instead of wrapping. NaN has its own row because it compares false
    // with both limits, so a plain range check would let it through.
    void cint_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("0.5 to even 0") << 0.5 << 0;
        QTest::newRow("1.5 to even 2") << 1.5 << 2;
        QTest::newRow("2.5 to even 2") << 2.5 << 2;
        QTest::newRow("-0.5 to even 0") << -0.5 << 0;
        QTest::newRow("-1.5 to even -2") << -1.5 << -2;
        QTest::newRow("-2.5 to even -2") << -2.5 << -2;
        QTest::newRow("2.6 nearest") << 2.6 << 3;
        QTest::newRow("upper limit") << 32767.0 << 32767;
        QTest::newRow("lower limit") << -32768.0 << -32768;
        QTest::newRow("above saturates") << 1e9 << 32767;
        QTest::newRow("below saturates") << -1e9 << -32768;
        QTest::newRow("NaN is 0") << std::nan("") << 0;
    }
    void cint() {
        QFETCH(double, value);
        QFETCH(int, expected);
        QCOMPARE(int(CInt(value)), expected);
    }

    void forms() {
        QCOMPARE(IntOf(4.99), Integer(4));
        // Rounds towards minus infinity; a plain cast of -0.2 would give 0.
        QCOMPARE(IntOf(-0.2), Integer(-1));
        QCOMPARE(Hex(255), QStringLiteral("FF"));
        // Negative numbers show their 32-bit two's complement form, eight digits long, and a
        // padded width of 6 cuts that to six.
        QCOMPARE(Hex(-1), QStringLiteral("FFFFFFFF"));
        QCOMPARE(HexPadded(255, 8), QStringLiteral("000000FF"));
        QCOMPARE(HexPadded(-1, 6), QStringLiteral("FFFFFF"));
        // A number that is not negative gets a blank where the minus sign would stand, and a blank
        // follows either way; StrForm adds neither.
        QCOMPARE(PrintForm(13291), QStringLiteral(" 13291 "));
        QCOMPARE(PrintForm(0), QStringLiteral(" 0 "));
        QCOMPARE(PrintForm(-3), QStringLiteral("-3 "));
        QCOMPARE(StrForm(81056), QStringLiteral("81056"));
        // Red sits in the lowest byte, the reverse of QRgb, which is why the hex texts below read
        // blue, green, red.
        QCOMPARE(RGB(255, 0, 0), 0x0000FF);
    }

    // Option 0 takes the average of the three channels as the density, 1 red, 2 green and 3 blue.
    // The hex text and the labels do not depend on the option.
    void probe_data() {
        QTest::addColumn<QRgb>("pixel");
        QTest::addColumn<int>("option");
        QTest::addColumn<int>("density");
        QTest::addColumn<QString>("hex8");
        QTest::addColumn<QString>("rgbLabels");
        const QRgb red = qRgb(255, 0, 0);
        QTest::newRow("red, average") << red << 0 << 85 << "000000FF"
                                      << "0000FF R= 255 G= 0 B= 0";
        QTest::newRow("red, red") << red << 1 << 255 << "000000FF"
                                  << "0000FF R= 255 G= 0 B= 0";
        QTest::newRow("red, green") << red << 2 << 0 << "000000FF"
                                    << "0000FF R= 255 G= 0 B= 0";
        QTest::newRow("red, blue") << red << 3 << 0 << "000000FF"
                                   << "0000FF R= 255 G= 0 B= 0";
        // The average goes to the nearest whole number: 2 / 3 gives 1, 1 / 3 gives 0, and 764 / 3,
        // about 254.67, gives 255.
        QTest::newRow("1,1,0 rounds up") << qRgb(1, 1, 0) << 0 << 1 << "00000101"
                                         << "000101 R= 1 G= 1 B= 0";
        QTest::newRow("1,0,0 rounds down") << qRgb(1, 0, 0) << 0 << 0 << "00000001"
                                           << "000001 R= 1 G= 0 B= 0";
        QTest::newRow("255,255,254") << qRgb(255, 255, 254) << 0 << 255 << "00FEFFFF"
                                     << "FEFFFF R= 255 G= 255 B= 254";
        QTest::newRow("black") << qRgb(0, 0, 0) << 2 << 0 << "00000000"
                               << "000000 R= 0 G= 0 B= 0";
        QTest::newRow("white") << qRgb(255, 255, 255) << 3 << 255 << "00FFFFFF"
                               << "FFFFFF R= 255 G= 255 B= 255";
        QTest::newRow("yellow mark") << qRgb(255, 255, 0) << 3 << 0 << "0000FFFF"
                                     << "00FFFF R= 255 G= 255 B= 0";
        QTest::newRow("blue channel of 10,20,30") << qRgb(10, 20, 30) << 3 << 30 << "001E140A"
                                                  << "1E140A R= 10 G= 20 B= 30";
    }
    void probe() {
        QFETCH(QRgb, pixel);
        QFETCH(int, option);
        QFETCH(int, density);
        QFETCH(QString, hex8);
        QFETCH(QString, rgbLabels);
        w->opt1[size_t(option)]->setChecked(true);
        w->picMain->setPicture(solid(8, 8, pixel));
        w->Xm = 3;
        w->Ym = 4;
        w->ReadPixel();
        QCOMPARE(w->b, hex8);
        QCOMPARE(w->a, Long(hex8.toUInt(nullptr, 16)));
        QCOMPARE(int(w->c), density);
        QCOMPARE(QStringList({w->lbl1[0]->text(), w->lbl1[1]->text(), w->lbl1[2]->text(),
                              w->lbl1[3]->text()})
                     .join(' '),
                 rgbLabels);
        QCOMPARE(w->lbl2->text(), QStringLiteral("X=3  Y=4"));
        QCOMPARE(w->picIro->BackColor(), w->a);
    }

    void outsideThePicture_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QString>("position");
        QTest::newRow("left") << -1 << 2 << "X=-1  Y=2";
        // Row 8 is the first one below a picture 8 pixels high.
        QTest::newRow("below") << 2 << 8 << "X=2  Y=8";
        QTest::newRow("far off") << -32768 << 32767 << "X=-32768  Y=32767";
    }
    void outsideThePicture() {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QString, position);
        w->picMain->setPicture(solid(8, 8, qRgb(1, 2, 3)));
        for (int option = 0; option < 4; ++option) {
            w->opt1[size_t(option)]->setChecked(true);
            // Each option starts with a read inside the picture, so the swatch holds a known
            // colour that the outside read must leave alone.
            w->Xm = 0, w->Ym = 0;
            w->ReadPixel(); // the swatch now shows 1,2,3
            w->Xm = Integer(x), w->Ym = Integer(y);
            w->ReadPixel();
            // The bits of -1 are all ones, so the channels and the density come out as 255 under
            // each option, as they would for white.
            QCOMPARE(w->a, -1);
            QCOMPARE(w->b, QStringLiteral("FFFFFFFF"));
            QCOMPARE(int(w->c), 255);
            QCOMPARE(w->lbl1[0]->text(), QStringLiteral("FFFFFF"));
            QCOMPARE(w->lbl1[1]->text(), QStringLiteral("R= 255"));
            QCOMPARE(w->lbl1[3]->text(), QStringLiteral("B= 255"));
            QCOMPARE(w->lbl2->text(), position);
            QCOMPARE(w->picIro->BackColor(), RGB(1, 2, 3)); // -1 is no colour
        }
    }
};

QTEST_MAIN(TestProbe)
#include "test_probe.moc"
