// A folder dropped on the window: 50 photo-like field pictures measured in the
// background into 「測定結果」, row for row what pixanta-measure gives for the
// window's copied recipe; a bad file gets its reason; the drop comes back at once
// and Esc stops the run; Ctrl+C copies the table and a double-click opens a
// row's picture with its marks.

#include "Support.h"
#include "measure/ScaleDialog.h"
#include "window/ResultsWindow.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUrl>

namespace {

QString cell(const ResultsWindow* r, int row, const QString& column) {
    for (int c = 0; c < r->table->columnCount(); ++c)
        if (r->table->horizontalHeaderItem(c)->text() == column)
            return r->table->item(row, c) ? r->table->item(row, c)->text() : QString();
    return QStringLiteral("<no column %1>").arg(column);
}

} // namespace

class TestFolder : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString field;

  private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        field = dir.filePath(QStringLiteral("field"));
        QProcess make;
        make.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(SOURCE_DIR "/tools/field-photos.py"), field,
                    QStringLiteral("50"), QStringLiteral("800"), QStringLiteral("600")});
        QVERIFY(make.waitForFinished(120000));
        QCOMPARE(make.exitCode(), 0);
        // A photo cut off in the copy, and a file that is no picture (not listed).
        QFile whole(QDir(field).filePath(QStringLiteral("plot007.jpg")));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        writeFile(QDir(field).filePath(QStringLiteral("plot007-cut.jpg")), whole.read(20000));
        writeFile(QDir(field).filePath(QStringLiteral("notes.txt")), "plots 1 to 50");
    }

    // The table the window fills is pixanta-measure's for the window's recipe,
    // file by file and region by region.
    void sameTableAsTheCommandLine_data() {
        QTest::addColumn<int>("setup");
        QTest::newRow("green channel, a rectangle") << 0;
        QTest::newRow("Canopeo, regions and an exclusion") << 1;
        QTest::newRow("a known area, the red channel") << 2;
    }
    void sameTableAsTheCommandLine() {
        QFETCH(int, setup);
        auto w = openWindow();
        if (setup == 1) {
            w->setColourRule(*Rule::preset(QStringLiteral("canopeo")));
            w->regions.push_back({QString(), Shape::ofRect(QRectF(0, 0, 400, 600)), false});
            w->regions.push_back(
                {QString(), Shape::ofPolygon({{350, 20}, {790, 100}, {500, 590}}), false});
            w->regions.push_back({QString(), Shape::ofRect(QRectF(0, 280, 800, 40)), true});
        } else {
            QTest::mouseClick(w->opt1[size_t(setup == 0 ? 2 : 1)], Qt::LeftButton);
            w->hscl1[1]->assignValue(setup == 0 ? 150 : 120);
            w->hscl1[0]->assignValue(setup == 0 ? 0 : 20);
        }
        if (setup == 0) w->Xf = 700, w->Yf = 550, w->Xn = 60, w->Yn = 40;
        if (setup == 2) {
            w->scaleDialogAnswer = [](ScaleDialog& d) {
                d.byArea->setChecked(true);
                d.areaValue->setText(QStringLiteral("1.2"));
                d.areaUnit->setCurrentIndex(d.areaUnit->findText(QStringLiteral("m²")));
                d.ok->click();
            };
            QTest::keyClick(w->windowHandle(), Qt::Key_K, Qt::ControlModifier);
            QVERIFY(w->scaleSet);
        }
        const QList<int> corners = {w->Xf, w->Yf, w->Xn, w->Yn};
        dropFiles(w->picMain, {field});
        QVERIFY(w->results && w->results->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!w->results->running(), 120000);
        QCOMPARE(QList<int>({w->Xf, w->Yf, w->Xn, w->Yn}), corners); // the settings stay

        w->windowHandle()->requestActivate(); // back from the table to the window
        QTRY_COMPARE(QApplication::activeWindow(), w.get());
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(w->windowHandle(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        const QString recipe = writeFile(dir.filePath(QStringLiteral("folder.toml")),
                                         QGuiApplication::clipboard()->text().toUtf8());
        const Run run = measure({"--format", "jsonl", "--recipe", recipe, field});
        QCOMPARE(run.status, 1); // the cut photo
        const QList<QJsonObject> rows = jsonRows(run.out);
        QCOMPARE(rows.size(), w->results->table->rowCount());
        QVERIFY(rows.size() >= 51);
        int errors = 0;
        for (int i = 0; i < rows.size(); ++i) {
            const QJsonObject& o = rows[i];
            QCOMPARE(cell(w->results, i, QStringLiteral("画像")),
                     QFileInfo(o[QStringLiteral("path")].toString()).fileName());
            if (!o[QStringLiteral("error")].toString().isEmpty()) {
                ++errors;
                QCOMPARE(cell(w->results, i, QStringLiteral("エラー")),
                         QStringLiteral("途中で切れています"));
                QCOMPARE(cell(w->results, i, QStringLiteral("総数")), QString());
                continue;
            }
            QCOMPARE(cell(w->results, i, QStringLiteral("エラー")), QString());
            auto number = [&](const char* k, int decimals) {
                return QString::number(o[QLatin1String(k)].toDouble(), 'f', decimals);
            };
            QCOMPARE(cell(w->results, i, QStringLiteral("指定色")), number("count", 0));
            QCOMPARE(cell(w->results, i, QStringLiteral("総数")), number("total", 0));
            QCOMPARE(cell(w->results, i, QStringLiteral("割合")), number("ratio", 6));
            QCOMPARE(cell(w->results, i, QStringLiteral("幅")), QStringLiteral("800"));
            if (setup == 1)
                QCOMPARE(cell(w->results, i, QStringLiteral("領域")),
                         o[QStringLiteral("region")].toString());
            if (setup == 2) {
                QCOMPARE(cell(w->results, i, QStringLiteral("面積")).toDouble(),
                         o[QStringLiteral("area")].toDouble());
                QCOMPARE(cell(w->results, i, QStringLiteral("縮尺")),
                         o[QStringLiteral("scale")].toString());
            }
        }
        QCOMPARE(errors, 1); // one row for the file, whatever its regions
        QVERIFY(w->results->note->text().contains(QStringLiteral("51 枚を測りました")));

        // Ctrl+C in the table copies all of it, as the window copies one scan.
        w->results->windowHandle()->requestActivate();
        QTRY_COMPARE(QApplication::activeWindow(), w->results);
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(w->results->windowHandle(), Qt::Key_C, Qt::ControlModifier);
        const QStringList copied =
            QGuiApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
        QCOMPARE(copied.size(), rows.size() + 1);
        // A double-click opens the row's picture, scanned with its marks; the
        // window's own Ctrl+C row is the table's.
        const int row = setup == 1 ? 2 * 5 : 5; // plot006
        QTableWidget* table = w->results->table;
        table->scrollToItem(table->item(row, 0));
        const QPoint at = table->visualItemRect(table->item(row, 0)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(w->mainSource, QStringLiteral("plot006.jpg"));
        QVERIFY(w->picMain->hasMarks());
        QCOMPARE(QList<int>({w->Xf, w->Yf, w->Xn, w->Yn}),
                 setup == 0 ? QList<int>({60, 40, 700, 550}) : corners);
        QTRY_COMPARE(QApplication::activeWindow(), w.get()); // the picture's window comes forward
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(w->windowHandle(), Qt::Key_C, Qt::ControlModifier);
        const QStringList own =
            QGuiApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
        QCOMPARE(own.at(1) + QStringLiteral("\t"), copied.at(row + 1));
    }

    // The window goes on while 12 MP photos are measured; Esc stops the run.
    void answersAndStops() {
        const QString big = dir.filePath(QStringLiteral("big"));
        QDir().mkpath(big);
        QImage photo = patterned(4000, 3000, 9);
        const QString one =
            writeFile(dir.filePath(QStringLiteral("big.jpg")), encoded(photo, "JPEG"));
        for (int i = 0; i < 400; ++i) // links to one photo: 400 pictures to decode, one file
            QVERIFY(QFile::link(one, QDir(big).filePath(QStringLiteral("p%1.jpg").arg(
                                         i, 3, 10, QLatin1Char('0')))));
        auto w = openWindow();
        dropFiles(w->picMain, {big});
        QVERIFY(w->results->running());
        // The drop came back at once: the pictures are measured off the window's
        // thread, and the rows come in while its event loop turns (how long it
        // waits at most is bench_folder's to say).
        QTRY_VERIFY_WITH_TIMEOUT(w->results->table->rowCount() >= 3, 60000);
        QVERIFY(w->results->running());
        w->windowHandle()->requestActivate();
        QTRY_COMPARE(QApplication::activeWindow(), w.get());
        QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!w->results->running(), 30000);
        QVERIFY2(w->results->note->text().startsWith(QStringLiteral("中止しました")),
                 qPrintable(w->results->note->text()));
        QVERIFY(w->results->table->rowCount() < 400);
        // Several files dropped are measured too; one picture still opens.
        dropFiles(w->picMain, {QDir(big).filePath(QStringLiteral("p001.jpg")),
                               QDir(big).filePath(QStringLiteral("p002.jpg"))});
        QTRY_VERIFY_WITH_TIMEOUT(!w->results->running(), 30000);
        QCOMPARE(w->results->table->rowCount(), 2);
        dropFiles(w->picMain, {QDir(big).filePath(QStringLiteral("p003.jpg"))});
        QCOMPARE(w->mainSource, QStringLiteral("p003.jpg"));
        // Esc in the table stops a run too; closing the table while it fills stops
        // it; leaving the window waits for it.
        dropFiles(w->picMain, {big});
        QTest::keyClick(w->results->table, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!w->results->running(), 30000);
        QVERIFY(w->results->note->text().startsWith(QStringLiteral("中止しました")));
        dropFiles(w->picMain, {big});
        w->results->close();
        QTRY_VERIFY_WITH_TIMEOUT(!w->results->running(), 30000);
    }
};

QTEST_MAIN(TestFolder)
#include "test_folder.moc"
