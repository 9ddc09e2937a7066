// Hostile files and huge pictures: whatever is opened, the program goes on and
// loses nothing, and memory stays bounded.

#include "Corpus.h"
#include "MemoryStatus.h"

#include <QTemporaryDir>

namespace {} // namespace

class TestHostile : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

  private slots:
    void corpus() {
        auto w = openWindow();
        const auto files = makeCorpus(dir.filePath(QStringLiteral("corpus")));
        QVERIFY(files.size() > 30);
        const long before = statusKb("VmHWM:");
        for (const CorpusFile& f : files) {
            const QString name = QFileInfo(f.path).fileName();
            // Something drawn, so that "unchanged" includes the drawing.
            w->picMain->setAutoRedraw(true);
            w->picMain->setDrawMode(PictureBox::CopyPen);
            w->picMain->setDrawWidth(3);
            w->picMain->Line(0, 0, 20, 20);
            const QImage look = w->picMain->Image(), undo = w->picSub1->Image();
            w->CommonDialog1.scriptedAnswer = [&f](const CommonDialog&) {
                return QStringList{f.path};
            };
            w->cmdHiraku_Click();
            const bool changed = w->picMain->Image() != look;
            if (changed) { // a file that can be read: its picture in both boxes
                QVERIFY2(f.outcome != CorpusFile::Fails, qPrintable(name));
                QCOMPARE(w->picSub1->Picture(), w->picMain->Picture());
                QCOMPARE(w->picMain->Image(), w->picMain->Picture());
                if (f.size.isValid()) QCOMPARE(w->picMain->Picture().size(), f.size);
                if (f.knownPixel) QCOMPARE(w->picMain->Picture().pixel(0, 0), f.topLeft);
            } else { // any other: both boxes exactly as they were
                QVERIFY2(f.outcome != CorpusFile::Loads, qPrintable(name));
                QCOMPARE(w->picSub1->Image(), undo);
            }
            QVERIFY(w->isVisible());
        }
        // Nothing near a declared size was allocated (100000 x 100000 would be 40 GB).
        const long grownMb = (statusKb("VmHWM:") - before) / 1024;
        QVERIFY2(grownMb < 200, qPrintable(QString::number(grownMb)));
        // The program still works: a scan of what is loaded.
        w->cmdScan_Click();
        QCOMPARE(w->ten, double(w->picMain->Picture().width()) * w->picMain->Picture().height());
    }

    void hugePicture() {
        auto w = openWindow();
        AnswerMessages answer;
        const int width = 8660, height = 5774; // 50 megapixels
        QImage big(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(big.scanLine(y));
            for (int x = 0; x < width; ++x)
                row[x] = (x / 700 + y / 700) % 2 ? qRgb(70, 70, 254) : qRgb(x & 0xFF, y & 0xFF, 90);
        }
        const QString path =
            writeFile(dir.filePath(QStringLiteral("big.jpg")), encoded(big, "JPEG"));
        big = QImage();
        const long startKb = statusKb("VmHWM:");
        w->CommonDialog1.scriptedAnswer = [&](const CommonDialog&) { return QStringList{path}; };
        w->cmdHiraku_Click();
        QCOMPARE(w->picMain->Picture().size(), QSize(width, height));
        w->opt1[3]->setChecked(true);
        w->hscl1[0]->assignValue(240);
        w->chk1->setChecked(true);
        w->cmdScan_Click();
        QCOMPARE(w->ten, double(width) * height);
        QVERIFY(w->kazu > 0.4 * w->ten && w->kazu < 0.6 * w->ten);
        w->Xf = 100, w->Yf = 200, w->Xn = 8000, w->Yn = 5000;
        w->cmdScan_Click();
        QCOMPARE(w->ten, 7900.0 * 4800.0);
        qInfo("50 Mpx opened and scanned twice with marks: peak %ld MB above the start of the test",
              (statusKb("VmHWM:") - startKb) / 1024);
        // Enlarging stops at the limit with the message, and nothing is lost.
        int zooms = 0;
        while (answer.answered == 0 && zooms < 10) {
            const QImage look = w->picMain->Image();
            w->cmdDai_Click();
            ++zooms;
            if (answer.answered > 0) QCOMPARE(w->picMain->Image(), look);
        }
        QCOMPARE(answer.answered, 1);
        const QSize last = w->picMain->Picture().size();
        QVERIFY(qint64(last.width()) * last.height() <= picture::kMaxPixels);
        QVERIFY(double(qint64(last.width()) * last.height()) * 1.21 > double(picture::kMaxPixels));
        // Halves round to even, as every conversion to a whole number here does.
        const QSize half(int(std::nearbyint(last.width() * 0.5)),
                         int(std::nearbyint(last.height() * 0.5)));
        w->cmdSyo_MouseDown(1, 1, 0, 0);
        QCOMPARE(w->picMain->Picture().size(), half);
        w->cmdRet_Click();
        QCOMPARE(w->picMain->Picture().size(), QSize(340, 250));
        w->cmdRet_Click();
        QCOMPARE(w->picMain->Picture().size(), half);
        qInfo("50 Mpx after zooming to the limit: peak %ld MB above the start of the test",
              (statusKb("VmHWM:") - startKb) / 1024);
    }
};

QTEST_MAIN(TestHostile)
#include "test_hostile.moc"
