// The picture-box surface: its two layers, picture assignment, drawing, scales,
// pixel reads and picture loading.

#include "Support.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtEndian>

// Drives a PictureBox through its public calls and checks the outcome by reading pixels back.
// Tests build a fresh box with the box() helper, so none depends on another's drawing. Image() is
// the persistent layer and ScreenLook() what the user sees; GetPixel reads the former. Slots
// ending in _data fill the table whose rows Qt Test feeds one by one to the slot of the same name.
// Colours handed to the box are written 0xBBGGRR, while QImage pixels are built with qRgb in red,
// green, blue order, so both spellings of one colour appear side by side.
class TestPictureBox : public QObject {
    Q_OBJECT

    static std::unique_ptr<PictureBox> box(int innerW = 40, int innerH = 30) {
        auto b = std::make_unique<PictureBox>();
        // The border takes 2 pixels on each side, so the 4 added here leave exactly innerW x
        // innerH pixels to draw on. Tests that reason about edges rely on this.
        b->resize(innerW + 4, innerH + 4);
        b->setBackColor(0xFFFFFF);
        b->setScaleMode(PictureBox::Pixels);
        return b;
    }

  private slots:
    // Each row is a small script of words separated by single spaces, which layers() carries out
    // in order. The two flags are the expected state after the last word, not after each step.
    void layers_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("inImage");  // the red pixel at (5,5) is in Image
        QTest::addColumn<bool>("onScreen"); // ... and on the screen
        QTest::newRow("on: drawing goes to the image") << "on draw" << true << true;
        QTest::newRow("off: drawing goes to the screen only") << "off draw" << false << true;
        QTest::newRow("on: Cls clears the image") << "on draw cls" << false << false;
        QTest::newRow("off: Cls drops the screen drawing") << "off draw cls" << false << false;
        QTest::newRow("off: Cls keeps what was drawn while on")
            << "on draw off cls" << true << true;
        QTest::newRow("off: lost when first shown") << "off draw show" << false << false;
        QTest::newRow("off: lost when shown again") << "show off draw hide show" << false << false;
        QTest::newRow("off: survives while shown") << "show off draw" << false << true;
        QTest::newRow("on: survives being shown") << "on draw show hide show" << true << true;
        // The second drawing, made with AutoRedraw on again, is what brings the image back to the
        // screen and wipes the pixel that lived only there.
        QTest::newRow("on again: screen-only drawing is gone")
            << "off draw on other" << false << false;
    }
    void layers() {
        QFETCH(QString, steps);
        QFETCH(bool, inImage);
        QFETCH(bool, onScreen);
        auto b = box();
        for (const QString& step : steps.split(' ')) {
            if (step == "on")
                b->setAutoRedraw(true);
            else if (step == "off")
                b->setAutoRedraw(false);
            else if (step == "draw")
                b->PSet(5, 5, 0x0000FF);
            else if (step == "other")
                b->PSet(20, 20, 0x00FF00);
            else if (step == "cls")
                b->Cls();
            else if (step == "hide")
                b->hide();
            else if (step == "show") {
                b->show();
                // Showing is not finished when show() returns. Without the wait, the next step
                // could draw before the window appears, and the rows about losing or keeping a
                // drawing would depend on timing.
                QVERIFY(QTest::qWaitForWindowExposed(b.get()));
            }
        }
        // Comparing two booleans checks absence as strictly as presence: a red pixel where inImage
        // is false fails too.
        QCOMPARE(b->Image().pixel(5, 5) == qRgb(255, 0, 0), inImage);
        QCOMPARE(b->ScreenLook().pixel(5, 5) == qRgb(255, 0, 0), onScreen);
        QCOMPARE(b->GetPixel(5, 5) == 0x0000FF, inImage); // reads the persistent image only
    }

    void pictureAssignment() {
        auto b = box(10, 10);
        b->setAutoRedraw(true);
        // A black dot that must not survive: setPicture below replaces the whole image, and the
        // comparison with pic would show the dot if it stayed.
        b->PSet(1, 1, 0);
        b->setAutoSize(true);
        const QImage pic = solid(30, 20, qRgb(10, 20, 30));
        b->setPicture(pic);
        QCOMPARE(b->size(), QSize(34, 24)); // picture plus a 2-pixel border each side
        // Width and Height count 15 units to the pixel and include the border, so 34 pixels give
        // 510, while ScaleWidth is the inner width in the current scale.
        QCOMPARE(b->Width(), 34 * 15);
        QCOMPARE(b->Height(), 24 * 15);
        QCOMPARE(b->ScaleWidth(), 30.0);
        QCOMPARE(b->Image(), pic); // the drawing is gone
        // qRgb(10, 20, 30) is 0x0A, 0x14, 0x1E in red, green, blue order; the box returns the same
        // bytes with blue highest, hence 0x1E140A.
        QCOMPARE(b->GetPixel(0, 0), 0x1E140A);

        // Without AutoSize the box keeps its size; the rest shows the background.
        auto fixed = box(40, 10);
        // The 30 x 20 picture meets a 40 x 10 interior: it is cut off at the bottom, and columns
        // 30 to 39 stay background, which is why x = 35 reads white.
        fixed->setPicture(pic);
        QCOMPARE(fixed->size(), QSize(44, 14));
        QCOMPARE(fixed->GetPixel(5, 5), 0x1E140A);
        QCOMPARE(fixed->GetPixel(35, 5), 0xFFFFFF);
        fixed->setAutoSize(true); // turned on later, it fits the box to the picture it has
        QCOMPARE(fixed->size(), QSize(34, 24));

        // Image copies the current look, drawings included.
        b->PSet(3, 3, 0x00FF00);
        auto other = box();
        other->setAutoSize(true);
        other->setPicture(b->Image());
        QCOMPARE(other->Picture(), b->Image());
        QCOMPARE(other->GetPixel(3, 3), 0x00FF00);

        // The empty picture.
        b->setPicture(QImage());
        QVERIFY(b->Picture().isNull());
    }

    // Fully transparent pixels must take the box's BackColor, red here, while the single opaque
    // green pixel stays as it is.
    void transparencyOverBackColour() {
        QImage argb(4, 4, QImage::Format_ARGB32);
        argb.fill(Qt::transparent);
        argb.setPixel(1, 1, qRgba(0, 255, 0, 255));
        auto b = box(4, 4);
        b->setBackColor(0x0000FF);
        b->setAutoSize(true);
        b->setPicture(argb);
        QCOMPARE(b->GetPixel(0, 0), 0x0000FF);
        QCOMPARE(b->GetPixel(1, 1), 0x00FF00);
    }

    void getPixelOutside_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::newRow("left") << -1 << 0;
        QTest::newRow("above") << 0 << -1;
        // The interior is 40 x 30, so the last valid column is 39 and the last row 29. These two
        // rows probe the first coordinate outside; -1 cannot be mistaken for a colour, since those
        // run from 0 to 0xFFFFFF.
        QTest::newRow("right edge") << 40 << 0;
        QTest::newRow("bottom edge") << 0 << 30;
        QTest::newRow("far") << 32767 << -32768;
    }
    void getPixelOutside() {
        QFETCH(int, x);
        QFETCH(int, y);
        QCOMPARE(box()->GetPixel(x, y), -1);
    }

    void xorTwiceRestores_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("style");
        QTest::newRow("thin solid") << 1 << int(PictureBox::Solid);
        QTest::newRow("thin dotted") << 1 << int(PictureBox::Dotted);
        QTest::newRow("wide") << 7 << int(PictureBox::Solid);
    }
    void xorTwiceRestores() {
        QFETCH(int, width);
        QFETCH(int, style);
        auto b = box(50, 50);
        b->setAutoRedraw(true);
        b->setAutoSize(true);
        b->setPicture(patterned(50, 50, 3));
        // A deep copy, so that the reference shares no pixels with the box that is drawn on next.
        const QImage before = b->Image().copy();
        b->setDrawMode(PictureBox::XorPen);
        b->setDrawStyle(style);
        b->setDrawWidth(width);
        b->setForeColor(0xFFFFFF);
        // Drawing the same lines twice applies an even number of XORs to each pixel, even where
        // the lines cross, so the picture must come back exactly. The check inside the first pass
        // proves that something was drawn at all; otherwise a Line that did nothing would pass.
        for (int pass = 0; pass < 2; ++pass) {
            b->Line(3, 4, 45, 30);
            b->Line(-10, 25, 60, 25); // reaches past both edges
            b->Line(20, 20, 20, 20);
            if (pass == 0) {
                QVERIFY(b->Image() != before);
                for (int y = 0; y < 50; ++y) // alpha byte of RGB32 untouched
                    for (int x = 0; x < 50; ++x) QCOMPARE(qAlpha(b->Image().pixel(x, y)), 255);
            }
        }
        QCOMPARE(b->Image(), before);
    }

    void lines() {
        auto b = box(40, 30);
        b->setAutoRedraw(true);
        b->setForeColor(0);
        b->Line(0, 5, 19, 5);
        QCOMPARE(countPixels(b->Image(), qRgb(0, 0, 0)), 20); // both end points drawn
        QCOMPARE(b->CurrentX(), 19.0);
        QCOMPARE(b->CurrentY(), 5.0);
        b->LineTo(19, 14); // from the current point
        // The new line runs from (19, 5) to (19, 14), 10 pixels, but its first one is already
        // black, so 20 + 9 = 29.
        QCOMPARE(countPixels(b->Image(), qRgb(0, 0, 0)), 29);
        b->Cls();
        QCOMPARE(b->CurrentX(), 0.0);
        QCOMPARE(b->CurrentY(), 0.0);
        b->setDrawStyle(PictureBox::Dotted);
        b->Line(0, 5, 19, 5);
        // Along x = 0 to 19 the pixels 0, 1, 4, 5, 8, 9, 12, 13, 16 and 17 are black, 10 in all;
        // the next check pins the phase of the pattern, not just the count.
        QCOMPARE(countPixels(b->Image(), qRgb(0, 0, 0)), 10); // two on, two off
        QVERIFY(b->Image().pixel(0, 5) == qRgb(0, 0, 0) && b->Image().pixel(2, 5) != qRgb(0, 0, 0));
        // A round pen: a dot of width 10 is a disc of about pi * 25 pixels.
        b->Cls();
        b->setDrawStyle(PictureBox::Solid);
        b->setDrawWidth(10);
        b->Line(20, 15, 20, 15);
        const int disc = countPixels(b->Image(), qRgb(0, 0, 0));
        // pi * 25 is about 78.5, and rasterising may shift that a little. A square pen would paint
        // 100 pixels and fail the upper bound.
        QVERIFY2(disc > 70 && disc < 90, qPrintable(QString::number(disc)));
        QCOMPARE(b->Image().pixel(20, 10), qRgb(0, 0, 0));
        // This pixel lies 4 left and 4 up from the centre, a distance of about 5.7, beyond the
        // radius of 5.
        QVERIFY(b->Image().pixel(16, 11) != qRgb(0, 0, 0)); // corner of the square left out
        // PSet paints one point of DrawWidth.
        b->Cls();
        b->setDrawWidth(1);
        b->PSet(7, 8, 0x00FFFF);
        QCOMPARE(countPixels(b->Image(), qRgb(255, 255, 0)), 1);
        QCOMPARE(b->GetPixel(7, 8), 0x00FFFF);
        b->Cls();
        b->setDrawWidth(4); // a point of width 4: a disc of about pi * 4 pixels
        b->PSet(20, 15, 0x00FFFF);
        const int dot = countPixels(b->Image(), qRgb(255, 255, 0));
        QVERIFY2(dot >= 9 && dot <= 16, qPrintable(QString::number(dot)));
        // The dot must lie wholly within the 5 x 5 pixels centred on (20, 15), so a dot of the
        // right size in the wrong place is caught.
        QCOMPARE(countPixels(b->Image(), qRgb(255, 255, 0), QRect(18, 13, 5, 5)), dot);
    }

    void userScale() {
        auto b = box(79, 94);
        b->setAutoRedraw(true);
        // Setting either scale extent switches ScaleMode from Pixels to UserScale; the mode is
        // checked once both are set.
        b->setScaleHeight(10000);
        b->setScaleWidth(300);
        QCOMPARE(b->ScaleMode(), int(PictureBox::UserScale));
        QCOMPARE(b->ScaleWidth(), 300.0);
        b->setForeColor(0);
        b->Line(150, 0, 150, 10000);
        // 150 of 300 units falls at 39.5 of 79 pixels, so column 39 or 40 is acceptable. Exactly
        // 94 black pixels in the two together means one full column, and not a line two pixels
        // wide.
        QCOMPARE(countPixels(b->Image(), qRgb(0, 0, 0), QRect(39, 0, 2, 94)),
                 94); // the middle column
        // Mouse events report the pointer in the box's scale.
        float gotX = -1, gotY = -1;
        QObject::connect(b.get(), &PictureBox::MouseDown,
                         [&](int, int, float x, float y) { gotX = x, gotY = y; });
        b->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.get()));
        // The click is given in widget coordinates, so the 2-pixel border is added. Inner y = 47
        // is half of 94 and must arrive as 5000; inner x = 78 is the last column and arrives as
        // about 296.2.
        QTest::mousePress(b.get(), Qt::LeftButton, {}, QPoint(2 + 78, 2 + 47));
        QVERIFY(std::fabs(gotX - 78 * 300.0f / 79) < 1e-3f);
        QVERIFY(std::fabs(gotY - 5000.0f) < 1);
    }

    void print() {
        auto b = box(200, 60);
        b->setAutoRedraw(true);
        b->setFont(uiFont(QStringLiteral("MS UI Gothic"), 9));
        b->setForeColor(0);
        b->setCurrentX(10);
        b->setCurrentY(5);
        b->Print(PrintForm(13291));
        QCOMPARE(b->CurrentX(), 0.0);
        QVERIFY(b->CurrentY() > 12); // the next line
        int ink = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x) ink += qRed(b->Image().pixel(x, y)) < 128 ? 1 : 0;
        QVERIFY(ink > 20);
        // Printing began at x = 10, so the 10 x 60 = 600 pixels to the left must all still be
        // white.
        QCOMPARE(countPixels(b->Image(), qRgb(255, 255, 255), QRect(0, 0, 10, 60)),
                 600); // left of it
    }

    void paintPicture() {
        QImage src(2, 2, QImage::Format_RGB32);
        src.setPixel(0, 0, qRgb(255, 0, 0));
        src.setPixel(1, 0, qRgb(0, 255, 0));
        src.setPixel(0, 1, qRgb(0, 0, 255));
        src.setPixel(1, 1, qRgb(0, 0, 0));
        auto b = box(6, 6);
        b->setAutoRedraw(true);
        // Each source pixel grows to a 2 x 2 block placed from (1, 1): red covers 1 to 2 in both
        // directions, green begins at x = 3, and the outermost ring keeps the background.
        b->PaintPicture(src, 1, 1, 4, 4, 0, 0, 2, 2);
        QCOMPARE(b->GetPixel(0, 0), 0xFFFFFF);
        QCOMPARE(b->GetPixel(1, 1), 0x0000FF);
        QCOMPARE(b->GetPixel(2, 2), 0x0000FF);
        QCOMPARE(b->GetPixel(3, 1), 0x00FF00);
        QCOMPARE(b->GetPixel(4, 4), 0x000000);
        QCOMPARE(b->GetPixel(5, 5), 0xFFFFFF);
        // Shrinking takes the pixel under each target centre, no blending.
        QImage big = patterned(8, 8, 1);
        QImage half(4, 4, QImage::Format_RGB32);
        // The centre of target pixel x is at (x + 0.5) * 2 = 2x + 1 in the source, so target 1
        // takes source pixel 3.
        stretchNearest(big, big.rect(), half, half.rect());
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) QCOMPARE(half.pixel(x, y), big.pixel(2 * x + 1, 2 * y + 1));
    }

    void loadPicture_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("loads");
        auto encoded = [](const char* fmt) {
            QByteArray out;
            QBuffer buf(&out);
            buf.open(QIODevice::WriteOnly);
            patterned(20, 10, 2).save(&buf, fmt);
            return out;
        };
        const QByteArray jpg = encoded("JPEG"), bmp = encoded("BMP"), png = encoded("PNG");
        QByteArray gif; // a 1 x 1 GIF
        gif = QByteArray::fromHex(
            "47494638396101000100800000000000ffffff2c00000000010001000002024401003b");
        QByteArray hugeBmp = bmp;
        // Overwrites the width and height in the BMP header, which are little-endian and sit at
        // bytes 18 and 22. data() detaches the copy, so bmp itself stays valid for its own rows.
        qToLittleEndian<qint32>(100000, hugeBmp.data() + 18);
        qToLittleEndian<qint32>(100000, hugeBmp.data() + 22);
        QTest::newRow("jpeg") << jpg << "a.jpg" << true;
        QTest::newRow("bmp") << bmp << "a.bmp" << true;
        QTest::newRow("png") << png << "a.png" << true;
        QTest::newRow("gif") << gif << "a.gif" << true;
        QTest::newRow("content decides, not the name") << png << "a.jpg" << true;
        QTest::newRow("empty file") << QByteArray() << "e.jpg" << false;
        QTest::newRow("random bytes") << QByteArray(500, 'x') << "r.bmp" << false;
        // The header is intact but the data ends halfway. Loading must fail as a whole and not
        // hand back a partly filled picture.
        QTest::newRow("jpeg cut in the data") << jpg.left(jpg.size() / 2) << "t.jpg" << false;
        QTest::newRow("bmp cut in the data") << bmp.left(bmp.size() / 2) << "t.bmp" << false;
        QTest::newRow("gif cut in the data") << gif.left(gif.size() - 4) << "t.gif" << false;
        QTest::newRow("bmp declaring 100000 x 100000") << hugeBmp << "h.bmp" << false;
    }
    void loadPicture() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(bool, loads);
        QTemporaryDir dir;
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Closing flushes the bytes to disk; the loader opens the file anew by name.
        f.close();
        const auto img = picture::load(f.fileName());
        // Both an empty optional and a null image count as not loaded here. loadPictureRefusals
        // tells the two apart: a failure has no value, while an empty file name yields a value
        // holding the null image.
        QCOMPARE(img.has_value() && !img->isNull(), loads);
    }

    void loadPictureRefusals() {
        QVERIFY(!picture::load(QStringLiteral("/no/such/file.jpg")));
        QTemporaryDir dir;
        QVERIFY(!picture::load(dir.path())); // a folder
        const auto empty = picture::load(QString());
        QVERIFY(empty && empty->isNull()); // no file: the empty picture
    }
};

// Generates main() with a GUI application. The moc file is included below because the Q_OBJECT
// class is defined in this .cpp and not in a header.
QTEST_MAIN(TestPictureBox)
#include "test_picturebox.moc"
