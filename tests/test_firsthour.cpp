// What a new user meets in the first hour, around the numbers: the readouts
// after a view change, a scale across a series, the suggested cut, refusals to
// open, the graph's scale, and the marks, keys and pointer of the modes.

#include "Support.h"
#include "measure/ScaleDialog.h"
#include "window/ResultsWindow.h"

#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <cmath>

namespace {

// The box pixel under a point of the box widget, worked out here from the view's
// scale and origin: display pixels from the inner corner, then picture pixels.
QPoint pixelAt(const PictureBox* box, QPointF widget) {
    const auto s = box->viewScale();
    const QPointF display = widget - QPointF(2, 2) + QPointF(box->viewOrigin());
    return QPoint(int(std::floor(display.x() * s.den / s.num)),
                  int(std::floor(display.y() * s.den / s.num)));
}

QString readout(QPoint p) {
    return QStringLiteral("X=%1  Y=%2").arg(p.x()).arg(p.y());
}

// A picture whose every pixel tells its place: no two neighbours alike.
QImage placed(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x % 251, y % 241, (x * 7 + y) % 256));
    return img;
}

int runMeasure(const QStringList& args, QByteArray* out) {
    const Run r = measure(args);
    *out = r.out.toUtf8();
    return r.status;
}

} // namespace

class TestFirstHour : public QObject {
    Q_OBJECT
    std::unique_ptr<frm1> w;
    QTemporaryDir dir;

    void open(const QString& path) { openPath(*w, path); }
    void key(int k, Qt::KeyboardModifiers m = Qt::ControlModifier) {
        QTest::keyClick(w->windowHandle(), Qt::Key(k), m);
    }
    // The readouts name the pixel under the pointer and show its colour.
    void verifyReadout(const QImage& pic, QPointF at) {
        const QPoint p = pixelAt(w->picMain, at);
        QVERIFY(QRect(QPoint(0, 0), pic.size()).contains(p));
        QCOMPARE(w->lbl2->text(), readout(p));
        QCOMPARE(toQRgb(w->picIro->BackColor()) | 0xFF000000u, pic.pixel(p) | 0xFF000000u);
        QCOMPARE(w->lbl1[1]->text(), QStringLiteral("R= %1").arg(qRed(pic.pixel(p))));
        QCOMPARE(w->lbl1[3]->text(), QStringLiteral("B= %1").arg(qBlue(pic.pixel(p))));
    }
    void wheel(QPointF at, int angle, Qt::KeyboardModifiers mods) {
        QWheelEvent e(at, w->picMain->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                      mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w->picMain, &e);
    }

  private slots:
    void init() {
        w = openWindow();
        QApplication::setActiveWindow(w.get());
    }
    void cleanup() { w.reset(); }

    // After every kind of view change the readouts describe the pixel now under
    // the pointer, which did not move.
    void readoutFollowsTheView_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("wheel at 1600 %") << "wheel";
        QTest::newRow("Ctrl+= from 100 %") << "zoom in";
        QTest::newRow("Ctrl+wheel about the pointer") << "ctrl wheel";
        QTest::newRow("the scroll bar") << "bar";
        QTest::newRow("Ctrl+9") << "fit";
        QTest::newRow("the window resized") << "resize";
        QTest::newRow("another picture opened") << "open";
        QTest::newRow("「大」") << "dai";
    }
    void readoutFollowsTheView() {
        QFETCH(QString, change);
        const QImage pic = placed(1500, 1200);
        openInWindow(*w, dir.filePath(QStringLiteral("placed.png")), pic);
        if (change == "wheel")
            for (int i = 0; i < 8; ++i) key(Qt::Key_Plus);
        const QPointF at(120.5, 90.5);
        RealMouse m{w->picMain};
        m.move(at + QPointF(3, 3)); // Qt passes over a move to where the last one was
        m.move(at);
        verifyReadout(pic, at);
        QImage now = pic;
        if (change == "wheel") {
            wheel(at, -120, {});
        } else if (change == "zoom in") {
            key(Qt::Key_Equal);
        } else if (change == "ctrl wheel") {
            wheel(at, 240, Qt::ControlModifier);
        } else if (change == "bar") {
            w->view->vertical()->setValue(w->view->vertical()->value() + 37);
        } else if (change == "fit") {
            key(Qt::Key_9);
        } else if (change == "resize") {
            key(Qt::Key_Plus);
            w->view->horizontal()->setValue(400);
            w->resize(w->width() - 50, w->height());
            w->view->horizontal()->setValue(w->view->horizontal()->maximum());
        } else if (change == "open") {
            now = placed(700, 650).mirrored(true, false);
            const QString p = dir.filePath(QStringLiteral("next.png"));
            writeFile(p, encoded(now, "PNG"));
            open(p);
        } else if (change == "dai") {
            w->cmdDai_Click();
            now = w->picMain->Image();
        }
        QCoreApplication::processEvents();
        verifyReadout(now, at);
    }

    // A pointer the picture moved away from reads nothing rather than a stale pixel.
    void readoutClearsOffThePicture() {
        const QImage pic = placed(1500, 1200);
        openInWindow(*w, dir.filePath(QStringLiteral("placed.png")), pic);
        const QPointF at(450.5, 380.5);
        RealMouse{w->picMain}.move(at + QPointF(3, 3));
        RealMouse{w->picMain}.move(at);
        verifyReadout(pic, at);
        for (int i = 0; i < 3; ++i) {
            key(Qt::Key_Minus);
            verifyReadout(pic, at);
        }
        key(Qt::Key_Minus); // at 1/4 the picture no longer reaches the pointer
        QCOMPARE(w->lbl2->text(), QStringLiteral("X=     Y="));
        QCOMPARE(w->lbl1[1]->text(), QStringLiteral("R="));
        QCOMPARE(w->picIro->BackColor(), 0x00FFFFFF);
        // The ruler strip's density mark goes with them: the range text as at the start.
        const auto fresh = openWindow();
        QCOMPARE(onScreen(w->picSen), onScreen(fresh->picSen));
    }

    // The series keeps the scale as set: a resample changes the picture's own only.
    void scaleStaysWithTheSeries() {
        const QImage a = placed(1280, 1024), b = placed(1280, 1024).mirrored();
        const QString second = writeFile(dir.filePath(QStringLiteral("b.png")), encoded(b, "PNG"));
        openInWindow(*w, dir.filePath(QStringLiteral("a.png")), a);
        w->scaleDialogAnswer = [](ScaleDialog& d) {
            d.byArea->setChecked(true);
            d.areaValue->setText(QStringLiteral("25"));
            d.areaUnit->setCurrentIndex(d.areaUnit->findText(QStringLiteral("m²")));
            d.ok->click();
        };
        key(Qt::Key_K);
        QVERIFY(w->scaleSet);
        auto total = [&] {
            w->cmdScan_Click();
            QGuiApplication::clipboard()->clear();
            w->copyResult();
            const QStringList lines = QGuiApplication::clipboard()->text().split('\n');
            const QStringList head = lines[0].split('\t'), row = lines[1].split('\t');
            return row[head.indexOf(QStringLiteral("総面積"))].toDouble();
        };
        QCOMPARE(total(), 25.0);
        w->cmdDai_Click();
        QVERIFY(std::abs(total() - 25.0) < 25.0 * 0.01); // the real size stays
        open(second);
        QCOMPARE(w->picMain->Image().size(), QSize(1280, 1024));
        QCOMPARE(total(), 25.0);
    }

    // Ctrl+T cuts one quantity as pixanta-measure's --auto does, and refuses a
    // rule of several conditions with a word and nothing changed.
    void suggestedCut_data() {
        QTest::addColumn<QString>("rule");    // none: the average channel
        QTest::addColumn<QString>("cliArgs"); // the same cut on the command line
        QTest::newRow("the average") << ""
                                     << "--channel avg --auto otsu";
        QTest::newRow("ExG alone") << "ExG"
                                   << "--channel ExG --auto otsu";
        QTest::newRow("Canopeo: refused") << "canopeo"
                                          << "";
    }
    void suggestedCut() {
        QFETCH(QString, rule);
        QFETCH(QString, cliArgs);
        const QImage pic =
            QImage(QStringLiteral(":/assets/map.jpg")).convertToFormat(QImage::Format_RGB32);
        const QString path = openInWindow(*w, dir.filePath(QStringLiteral("map.png")), pic);
        if (!rule.isEmpty()) w->setColourRule(*Rule::preset(rule));
        w->cmdScan_Click();
        const QString before = w->windowTitle();
        const std::pair<int, int> range{w->kara, w->made};
        key(Qt::Key_T);
        if (cliArgs.isEmpty()) {
            const auto boxes = w->findChildren<QMessageBox*>();
            QCOMPARE(boxes.size(), 1);
            QVERIFY(boxes.front()->text().contains(QStringLiteral("一つの量")));
            QVERIFY(boxes.front()->informativeText().contains(QStringLiteral("3 つ")));
            QCOMPARE(w->windowTitle(), before);
            QCOMPARE(std::pair(int(w->kara), int(w->made)), range);
            QCOMPARE(w->colourRule->text(), Rule::preset(rule)->text());
            return;
        }
        QVERIFY(w->windowTitle().contains(QStringLiteral("大津の推奨値")));
        w->cmdScan_Click();
        QByteArray out;
        QStringList args = cliArgs.split(' ');
        args << QStringLiteral("--format") << QStringLiteral("jsonl") << path;
        QCOMPARE(runMeasure(args, &out), 0);
        const QJsonObject row = QJsonDocument::fromJson(out.split('\n').first()).object();
        QCOMPARE(w->kazu, row.value(QStringLiteral("count")).toDouble());
        QCOMPARE(w->ten, row.value(QStringLiteral("total")).toDouble());
        // The note goes once the range it speaks of does.
        w->hscl1[0]->assignValue(w->kara - 1);
        QVERIFY(!w->windowTitle().contains(QStringLiteral("大津の推奨値")));
        key(Qt::Key_T);
        QVERIFY(w->windowTitle().contains(QStringLiteral("大津の推奨値")));
        open(path);
        QVERIFY(!w->windowTitle().contains(QStringLiteral("大津の推奨値")));
    }

    // 「ExG（大津）」 cuts each picture on its own, as --rule exg-otsu does.
    void exgOtsuPerPicture() {
        QList<QString> paths;
        for (int i = 0; i < 2; ++i) {
            QImage img(300, 200, QImage::Format_RGB32);
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 300; ++x) {
                    const bool leaf =
                        (x - 150) * (x - 150) + (y - 100) * (y - 100) < 4000 * (i + 1);
                    img.setPixel(x, y,
                                 leaf ? qRgb(150 + x % 40, 200 - i * 30, 40 + y % 30)
                                      : qRgb(110 + y % 20, 90 + i * 10, 70));
                }
            paths << writeFile(dir.filePath(QStringLiteral("leaf%1.png").arg(i)),
                               encoded(img, "PNG"));
        }
        w->setColourRule(*Rule::preset(QStringLiteral("exg-otsu")));
        QCOMPARE(w->windowTitle(), QStringLiteral("Pixanta - 規則: ExG（大津）"));
        QByteArray out;
        QCOMPARE(
            runMeasure({QStringLiteral("--rule"), QStringLiteral("exg-otsu"),
                        QStringLiteral("--format"), QStringLiteral("jsonl"), paths[0], paths[1]},
                       &out),
            0);
        const QList<QByteArray> lines = out.trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        // The same settings as --channel ExG --auto otsu: their parts merge.
        QCOMPARE(
            measure({QStringLiteral("--rule"), QStringLiteral("exg-otsu"),
                     QStringLiteral("--print-recipe")})
                .out,
            measure({QStringLiteral("--channel"), QStringLiteral("ExG"), QStringLiteral("--auto"),
                     QStringLiteral("otsu"), QStringLiteral("--print-recipe")})
                .out);
        for (int i = 0; i < 2; ++i) {
            open(paths[i]);
            w->cmdScan_Click();
            const QJsonObject row = QJsonDocument::fromJson(lines[i]).object();
            QCOMPARE(w->kazu, row.value(QStringLiteral("count")).toDouble());
            QCOMPARE(w->ten, row.value(QStringLiteral("total")).toDouble());
            QVERIFY(w->kazu > 0 && w->kazu < w->ten);
        }
        // Ctrl+C gives the rule's range in ExG's own units, not slider levels.
        w->copyResult();
        const QStringList lines2 = QGuiApplication::clipboard()->text().split('\n');
        const QStringList head = lines2[0].split('\t'), row = lines2[1].split('\t');
        const QString lower = row[head.indexOf(QStringLiteral("下限"))];
        QCOMPARE(lower, QJsonDocument::fromJson(lines[1])
                            .object()
                            .value(QStringLiteral("cut"))
                            .toVariant()
                            .toString());
        QVERIFY(row[head.indexOf(QStringLiteral("上限"))].toDouble() >= 510); // ExG's top
    }

    // A folder dropped under 「ExG（大津）」: each picture cut on its own, the table's
    // columns those of Ctrl+C's row for the picture opened and scanned; a picture of
    // one level has no cut, and neither the table nor the window counts it.
    void exgOtsuFolderAndOneLevel() {
        QTemporaryDir folder;
        QImage img(240, 160, QImage::Format_RGB32);
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 240; ++x)
                img.setPixel(x, y,
                             x < 100 + y / 4 ? qRgb(120, 200, 40 + y % 30)
                                             : qRgb(130 + x % 25, 100, 80));
        const QString leaf =
            writeFile(folder.filePath(QStringLiteral("a-leaf.png")), encoded(img, "PNG"));
        const QString flat = writeFile(folder.filePath(QStringLiteral("b-flat.png")),
                                       encoded(solid(50, 40, qRgb(90, 140, 60)), "PNG"));
        w->setColourRule(*Rule::preset(QStringLiteral("exg-otsu")));
        dropFiles(w->picMain, {folder.path()});
        QVERIFY(w->results);
        QTRY_VERIFY_WITH_TIMEOUT(!w->results->running(), 60000);
        QTableWidget* table = w->results->table;
        QCOMPARE(table->rowCount(), 2);
        QStringList head;
        for (int c = 0; c < table->columnCount(); ++c)
            head << table->horizontalHeaderItem(c)->text();
        auto cell = [&](int row, const QString& name) {
            const QTableWidgetItem* item = table->item(row, int(head.indexOf(name)));
            return item ? item->text() : QString();
        };
        // The leaf's row is Ctrl+C's, column by column.
        open(leaf);
        w->cmdScan_Click();
        w->copyResult();
        const QStringList lines = QGuiApplication::clipboard()->text().split('\n');
        const QStringList copiedHead = lines[0].split('\t'), copied = lines[1].split('\t');
        for (qsizetype c = 0; c < copiedHead.size(); ++c)
            QCOMPARE(cell(0, copiedHead[c]), copied[c]);
        QCOMPARE(cell(0, QStringLiteral("エラー")), QString());
        // The flat picture: no numbers in the table, a reason; the window says the same.
        QCOMPARE(cell(1, QStringLiteral("指定色")), QString());
        QCOMPARE(cell(1, QStringLiteral("エラー")),
                 QStringLiteral("大津の推奨値がありません（画像の値が一つだけです）"));
        open(flat);
        const double before = w->ten;
        w->cmdScan_Click();
        const auto boxes = w->findChildren<QMessageBox*>();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.front()->informativeText(), cell(1, QStringLiteral("エラー")));
        QCOMPARE(w->ten, before); // nothing counted
        delete boxes.front();
        // And pixanta-measure leaves the flat picture's numbers empty.
        QByteArray out;
        QCOMPARE(runMeasure({QStringLiteral("--rule"), QStringLiteral("exg-otsu"),
                             QStringLiteral("--format"), QStringLiteral("jsonl"), flat},
                            &out),
                 0);
        QVERIFY(QJsonDocument::fromJson(out.trimmed())
                    .object()
                    .value(QStringLiteral("count"))
                    .isNull());
        // With regions it cuts no picture: said in both.
        w->regions.push_back({QString(), Shape::ofRect(QRectF(0, 0, 10, 10)), false});
        w->cmdScan_Click();
        QCOMPARE(w->findChildren<QMessageBox*>().size(), 1);
        const Run grid = measure({QStringLiteral("--rule"), QStringLiteral("exg-otsu"),
                                  QStringLiteral("--grid"), QStringLiteral("2x2"), flat});
        QCOMPARE(grid.status, 2);
        QVERIFY(grid.err.contains(QStringLiteral("exg-otsu cuts whole pictures, not regions")));
    }

    // A picture that cannot be opened says why, and the picture shown stays.
    void refusalsAreSaid_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("how"); // dialog or drop
        QTest::addColumn<QString>("why"); // "" for no message
        const QByteArray jpeg = encoded(placed(400, 300), "JPEG");
        QByteArray huge = jpeg; // the frame header says 10050 x 10050
        const auto sof = huge.indexOf(QByteArray("\xFF\xC0", 2));
        huge[sof + 5] = char(10050 >> 8), huge[sof + 6] = char(10050 & 255);
        huge[sof + 7] = char(10050 >> 8), huge[sof + 8] = char(10050 & 255);
        for (const char* how : {"dialog", "drop"}) {
            QTest::addRow("cut JPEG, %s", how)
                << jpeg.left(jpeg.size() / 2) << how << "途中で切れています";
            QTest::addRow("101 MP JPEG, %s", how)
                << huge << how
                << "画像が大きすぎます（上限 100,000,000 画素、一辺 32767 画素まで）";
            QTest::addRow("text, %s", how)
                << QByteArray("no picture here") << how << "画像ではありません";
        }
        QTest::newRow("a name typed that names no file") << QByteArray() << "missing"
                                                         << "";
    }
    void refusalsAreSaid() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, how);
        QFETCH(QString, why);
        const QImage shown = w->picMain->Image();
        const QString path = dir.filePath(QStringLiteral("bad.jpg"));
        QFile::remove(path);
        if (how != "missing") writeFile(path, bytes);
        if (how == "drop")
            dropFiles(w->picMain, {path});
        else
            open(path);
        QCOMPARE(w->picMain->Image(), shown);
        const auto boxes = w->findChildren<QMessageBox*>();
        QCOMPARE(boxes.size(), why.isEmpty() ? 0 : 1);
        if (why.isEmpty()) return;
        QCOMPARE(boxes.front()->text(),
                 QStringLiteral("bad.jpg を開けません。前の画像のままです。"));
        QCOMPARE(boxes.front()->informativeText(), why);
    }

    // Ctrl+G fits the tallest bar to the graph and says by what; again, the
    // standard graph comes back pixel for pixel; the numbers never change.
    void barScale() {
        // Densities 80 (bin 16) on 60,000 pixels and 200 (bin 40) on 20,000: both
        // walls at one unit a pixel.
        QImage img(400, 200, QImage::Format_RGB32);
        img.fill(qRgb(80, 80, 80));
        for (int y = 150; y < 200; ++y)
            for (int x = 0; x < 400; ++x) img.setPixel(x, y, qRgb(200, 200, 200));
        openInWindow(*w, dir.filePath(QStringLiteral("walls.png")), img);
        w->cmdScan_Click();
        const QImage standard = onScreen(w->picGraph);
        w->copyResult();
        const QString row = QGuiApplication::clipboard()->text();
        w->copyHistogram();
        const QString hist = QGuiApplication::clipboard()->text();
        // A bar's height on the screen: from the bottom to its highest pixel (the
        // printout's text lies over parts of it).
        const int inner = w->picGraph->height() - 4;
        auto height = [&](const QImage& g, int bin) {
            const int x = 2 + qRound((5 * bin + 22) * (w->picGraph->width() - 4) / 300.0);
            for (int y = 2; y < 2 + inner; ++y)
                if (g.pixel(x, y) == qRgb(192, 192, 192)) return 2 + inner - y;
            return 0;
        };
        const int full = height(standard, 16);
        QVERIFY(full > inner * 9 / 10);
        QCOMPARE(height(standard, 40), full);
        key(Qt::Key_G);
        const QImage fitted = onScreen(w->picGraph);
        // The tallest fits (1/7 of a unit a pixel: 60,000 over 9,990 rounded up),
        // the other stands at a third of it.
        QVERIFY(std::abs(height(fitted, 16) - full * 60000 / 7 / 9990) <= 2);
        QVERIFY(std::abs(height(fitted, 40) - full * 20000 / 7 / 9990) <= 2);
        QCOMPARE(w->windowTitle(), QStringLiteral("Pixanta"));
        w->copyResult();
        QCOMPARE(QGuiApplication::clipboard()->text(), row);
        w->copyHistogram();
        QCOMPARE(QGuiApplication::clipboard()->text(), hist);
        key(Qt::Key_G);
        QCOMPARE(onScreen(w->picGraph), standard);
        // The choice holds for the next scan, which draws the same fitted graph.
        key(Qt::Key_G);
        w->cmdScan_Click();
        QCOMPARE(onScreen(w->picGraph), fitted);
        key(Qt::Key_G);
    }

    // The scan's marks go whenever what they counted changes.
    void marksGoWithWhatTheyCounted_data() {
        QTest::addColumn<QString>("step");
        QTest::newRow("Delete") << "delete";
        QTest::newRow("a rule chosen") << "rule";
        QTest::newRow("a channel after a rule") << "channel";
        QTest::newRow("a pen stroke") << "pen";
    }
    void marksGoWithWhatTheyCounted() {
        QFETCH(QString, step);
        if (step == "channel") w->setColourRule(*Rule::preset(QStringLiteral("ExG")));
        w->regions.push_back({QString(), Shape::ofRect(QRectF(10, 10, 50, 50)), false});
        w->chk1->setChecked(true);
        w->cmdScan_Click();
        QVERIFY(w->picMain->hasMarks());
        if (step == "delete") {
            key(Qt::Key_Delete, {});
        } else if (step == "rule") {
            w->setColourRule(*Rule::preset(QStringLiteral("canopeo")));
        } else if (step == "channel") {
            RealMouse{w->opt1[1]}.press(QPointF(4, 4));
            RealMouse{w->opt1[1]}.release(QPointF(4, 4));
        } else {
            w->hscl2->assignValue(3);
            RealMouse m{w->picMain};
            m.press(RealMouse::onBox(100, 100));
            m.move(RealMouse::onBox(110, 104));
            m.release(RealMouse::onBox(110, 104));
            RealMouse::stamp += 10000;
        }
        QVERIFY(!w->picMain->hasMarks());
        QCOMPARE(w->picMain->ScreenLook(), w->picMain->Image());
    }

    // In the regions' and the line's modes Ctrl+Z with nothing to take back does
    // nothing; and each mode gives the work area's cross back when it ends.
    void modesLeaveNothingBehind() {
        const QImage look = w->picMain->Image();
        key(Qt::Key_E);
        QVERIFY(w->regionMode);
        key(Qt::Key_Z);
        QCOMPARE(int(w->regionDraw), int(frm1::RegionDraw::None));
        QVERIFY(w->regionPoints.empty());
        QVERIFY(w->regions.empty());
        QCOMPARE(w->picMain->Image(), look);
        key(Qt::Key_E);
        QCOMPARE(w->picMain->cursor().shape(), Qt::CrossCursor);
        w->startMeasuringLine();
        key(Qt::Key_Z);
        QVERIFY(!w->lineFrom);
        QVERIFY(w->picMain->guides().empty());
        key(Qt::Key_Escape, {});
        QCOMPARE(w->picMain->cursor().shape(), Qt::CrossCursor);
    }

    // A view is fitted only after Ctrl+9: then 「大」, 「小」 and the pictures opened
    // after it are fitted too, until Ctrl+0 or a step.
    void fittedOnlyAfterCtrl9() {
        QTest::mouseClick(w->cmdSyo, Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(w->windowTitle(), QStringLiteral("Pixanta")); // a resample at 100 % stays
        const QString big =
            writeFile(dir.filePath(QStringLiteral("big.png")), encoded(placed(2400, 1800), "PNG"));
        const QString other = writeFile(dir.filePath(QStringLiteral("other.png")),
                                        encoded(placed(1800, 2400), "PNG"));
        open(big);
        QCOMPARE(w->windowTitle(), QStringLiteral("Pixanta"));
        key(Qt::Key_9);
        const QString fittedBig = w->windowTitle();
        QVERIFY(fittedBig != QStringLiteral("Pixanta"));
        open(other);
        const QSize shown = w->picMain->shownInner();
        QVERIFY(w->windowTitle() != QStringLiteral("Pixanta"));
        QVERIFY(shown.height() <= w->height());
        QVERIFY(!w->view->vertical()->isVisible() && !w->view->horizontal()->isVisible());
        dropFiles(w->picMain, {big});
        QCOMPARE(w->windowTitle(), fittedBig);
        key(Qt::Key_0);
        open(other);
        QCOMPARE(w->windowTitle(), QStringLiteral("Pixanta"));
    }
};

QTEST_MAIN(TestFirstHour)
#include "test_firsthour.moc"
