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
#include <QProgressBar>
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

// The table's rows of a picture against the window's own Ctrl+C for it: Ctrl+C's
// columns first, the same in each row; the table's own after them (エラー when
// Ctrl+C has none, 警告), returned as column and row.
QList<QStringList> tableAgainstCopied(const ResultsWindow* r, int first, const QString& copied) {
    const QStringList lines = copied.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList head = lines.value(0).split(QLatin1Char('\t'));
    QStringList tableHead;
    for (int c = 0; c < r->table->columnCount(); ++c)
        tableHead << r->table->horizontalHeaderItem(c)->text();
    if (tableHead.mid(0, head.size()) != head) {
        qWarning() << "table:" << tableHead << "Ctrl+C:" << head;
        return {{QStringLiteral("<other columns>")}};
    }
    QList<QStringList> own;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split(QLatin1Char('\t'));
        QStringList row;
        for (int c = 0; c < r->table->columnCount(); ++c) {
            const QTableWidgetItem* item = r->table->item(first + int(i) - 1, c);
            row << (item ? item->text() : QString());
        }
        if (row.mid(0, cells.size()) != cells) {
            qWarning() << "table:" << row << "Ctrl+C:" << cells;
            return {{QStringLiteral("<other cells>")}};
        }
        own << tableHead.mid(head.size()) << row.mid(head.size());
    }
    return own;
}

// A double-click on the row, and the window's Ctrl+C once its picture is scanned.
QString openedAndCopied(frm1* w, int row) {
    QTableWidget* table = w->results->table;
    table->scrollToItem(table->item(row, 0));
    const QPoint at = table->visualItemRect(table->item(row, 0)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
    if (!QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }, 10000))
        qWarning("the window did not come forward");
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(w->windowHandle(), Qt::Key_C, Qt::ControlModifier);
    return QGuiApplication::clipboard()->text();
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
        // window's own Ctrl+C rows are the table's, and the table's エラー is empty.
        const int row = setup == 1 ? 2 * 5 : 5; // plot006
        const QString own = openedAndCopied(w.get(), row);
        QCOMPARE(w->mainSource, QStringLiteral("plot006.jpg"));
        QVERIFY(w->picMain->hasMarks());
        QCOMPARE(QList<int>({w->Xf, w->Yf, w->Xn, w->Yn}),
                 setup == 0 ? QList<int>({60, 40, 700, 550}) : corners);
        QTRY_COMPARE(QApplication::activeWindow(), w.get()); // the picture's window comes forward
        const QList<QStringList> rest = tableAgainstCopied(w->results, row, own);
        QCOMPARE(rest.size(), setup == 1 ? 4 : 2); // a row a region
        for (qsizetype i = 0; i < rest.size(); i += 2) {
            QCOMPARE(rest[i], setup == 2 ? QStringList() : QStringList{"エラー"});
            QCOMPARE(rest[i + 1], setup == 2 ? QStringList() : QStringList{""});
        }
    }

    // Each picture's scale from its reference square: a picture whose reference is
    // missing or touches an edge (each edge and a corner) keeps its counts, has no
    // areas and says why in エラー, as pixanta-measure's row says in error; a thin
    // reference and one far from the run's median size are warned of in 警告. Every
    // row, good or not, is also the window's own Ctrl+C for its picture.
    void referenceRows_data() {
        QTest::addColumn<bool>("regional");
        QTest::newRow("whole pictures") << false;
        QTest::newRow("two regions") << true;
    }
    void referenceRows() {
        QFETCH(bool, regional);
        // 200 x 100 of soil, a leaf of 60 x 60 at (100, 10), and a red reference.
        struct Picture {
            const char* name;
            QRect square;      // the reference; none when empty
            bool diagonal;     // a thin one instead: 50 pixels corner to corner
            const char* fault; // what the window says, if anything
        };
        const char* onEdge = "基準物が端に接しています";
        const std::vector<Picture> pictures = {
            {"a.png", QRect(20, 20, 20, 20), false, ""},
            {"b.png", QRect(30, 30, 20, 20), false, ""},
            {"c.png", QRect(40, 40, 20, 20), false, ""},
            {"d-left.png", QRect(0, 40, 20, 20), false, onEdge},
            {"e-right.png", QRect(180, 40, 20, 20), false, onEdge},
            {"f-top.png", QRect(20, 0, 20, 20), false, onEdge},
            {"g-bottom.png", QRect(20, 80, 20, 20), false, onEdge},
            {"h-corner.png", QRect(180, 80, 20, 20), false, onEdge},
            {"i-moved.png", QRect(20, 20, 22, 22), false, ""},
            {"j-none.png", QRect(), false, "基準物が見つかりません"},
            {"k-thin.png", QRect(), true, ""},
        };
        const QString folder =
            dir.filePath(regional ? QStringLiteral("refs-regions") : QStringLiteral("refs"));
        QDir().mkpath(folder);
        std::vector<QImage> images;
        for (const Picture& p : pictures) {
            QImage img(200, 100, QImage::Format_RGB32);
            img.fill(qRgb(120, 90, 60));
            for (int y = 10; y < 70; ++y)
                for (int x = 100; x < 160; ++x) img.setPixel(x, y, qRgb(40, 180, 30));
            for (int y = p.square.top(); y <= p.square.bottom(); ++y)
                for (int x = p.square.left(); x <= p.square.right(); ++x)
                    img.setPixel(x, y, qRgb(230, 20, 20));
            if (p.diagonal)
                for (int i = 0; i < 50; ++i) img.setPixel(20 + i, 20 + i, qRgb(230, 20, 20));
            writeFile(QDir(folder).filePath(QLatin1String(p.name)), encoded(img, "PNG"));
            images.push_back(img);
        }
        const QByteArray whole = encoded(images.front(), "JPEG");
        writeFile(QDir(folder).filePath(QStringLiteral("l-cut.jpg")), whole.left(whole.size() / 2));
        // The test's own reference sizes: 400 but the moved 484 and the thin 50; the
        // median 400.
        auto refPixels = [&](size_t i) {
            return pictures[i].diagonal ? 50
                                        : pictures[i].square.width() * pictures[i].square.height();
        };

        auto w = openWindow();
        openInWindow(*w, QDir(folder).filePath(QStringLiteral("a.png")), images.front());
        QTest::mouseClick(w->opt1[2], Qt::LeftButton); // green, 150～255: the leaf alone
        w->hscl1[1]->assignValue(255);
        w->hscl1[0]->assignValue(150);
        const std::vector<QRect> regions = {QRect(0, 0, 120, 100), QRect(120, 0, 80, 100)};
        if (regional)
            for (const QRect& r : regions)
                w->regions.push_back({QString(), Shape::ofRect(QRectF(r)), false});
        w->scaleDialogAnswer = [](ScaleDialog& d) {
            d.byReference->setChecked(true);
            d.referenceRule->setText(QStringLiteral("R > 200 and G < 60"));
            d.referenceArea->setText(QStringLiteral("4"));
            d.referenceUnit->setCurrentIndex(d.referenceUnit->findData(QStringLiteral("cm2")));
            d.ok->click();
        };
        QTest::keyClick(w->windowHandle(), Qt::Key_K, Qt::ControlModifier);
        QVERIFY(w->scaleSet && w->scaleSet->reference);
        dropFiles(w->picMain, {folder});
        QTRY_VERIFY_WITH_TIMEOUT(!w->results->running(), 60000);
        const int perPicture = regional ? 2 : 1;
        QCOMPARE(w->results->table->rowCount(), int(pictures.size()) * perPicture + 1);

        // The table against the test's own counts, sizes and areas.
        for (size_t i = 0; i < pictures.size(); ++i)
            for (int g = 0; g < perPicture; ++g) {
                const int row = int(i) * perPicture + g;
                const QImage& img = images[i];
                const QRect in = regional ? regions[size_t(g)] : img.rect();
                int leaf = 0;
                for (int y = in.top(); y <= in.bottom(); ++y)
                    for (int x = in.left(); x <= in.right(); ++x)
                        leaf += qGreen(img.pixel(x, y)) >= 150;
                const int all = in.width() * in.height();
                QCOMPARE(cell(w->results, row, "画像"), QLatin1String(pictures[i].name));
                QCOMPARE(cell(w->results, row, "幅"), QStringLiteral("200"));
                QCOMPARE(cell(w->results, row, "高さ"), QStringLiteral("100"));
                QCOMPARE(cell(w->results, row, "指定色"), QString::number(leaf));
                QCOMPARE(cell(w->results, row, "総数"), QString::number(all));
                QCOMPARE(cell(w->results, row, "割合"),
                         QString::number(double(leaf) / all, 'f', 6));
                QCOMPARE(cell(w->results, row, "エラー"), QString::fromUtf8(pictures[i].fault));
                if (*pictures[i].fault) {
                    QCOMPARE(cell(w->results, row, "面積"), QString());
                    QCOMPARE(cell(w->results, row, "総面積"), QString());
                    QCOMPARE(cell(w->results, row, "縮尺"), QString());
                } else {
                    const double perPixel = 4.0 / refPixels(i);
                    QVERIFY(std::abs(cell(w->results, row, "面積").toDouble() - leaf * perPixel) <=
                            1e-12 * leaf * perPixel);
                    QVERIFY(std::abs(cell(w->results, row, "総面積").toDouble() - all * perPixel) <=
                            1e-12 * all * perPixel);
                    QVERIFY(!cell(w->results, row, "縮尺").isEmpty());
                }
                QStringList warned;
                if (pictures[i].diagonal) warned << "基準物が細長い（枠の 2% を占める）";
                if (refPixels(i) != 400 && refPixels(i) != 0) // none in j-none.png
                    warned << QStringLiteral("基準物 %1 画素：この回の中央値 400 から %2%")
                                  .arg(refPixels(i))
                                  .arg(QString::asprintf("%+.1f", (refPixels(i) - 400) / 4.0));
                QCOMPARE(cell(w->results, row, "警告"), warned.join(QStringLiteral("；")));
            }
        const int cutRow = w->results->table->rowCount() - 1;
        QCOMPARE(cell(w->results, cutRow, "エラー"), QStringLiteral("途中で切れています"));
        QCOMPARE(cell(w->results, cutRow, "指定色"), QString());

        // pixanta-measure for the window's recipe: the same rows, read as CSV.
        w->windowHandle()->requestActivate();
        QTRY_COMPARE(QApplication::activeWindow(), w.get());
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(w->windowHandle(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        const QString recipe = writeFile(dir.filePath(QStringLiteral("refs.toml")),
                                         QGuiApplication::clipboard()->text().toUtf8());
        const Run run = measure({"--recipe", recipe, folder});
        QCOMPARE(run.status, 1);
        const QList<QStringList> csv = tableRows(run.out, ',');
        QCOMPARE(csv.size(), w->results->table->rowCount() + 1);
        const QStringList& head = csv.front();
        const QHash<QString, QString> words = {
            {QString(), QString()},
            {QStringLiteral("no reference found"), QStringLiteral("基準物が見つかりません")},
            {QStringLiteral("the reference touches the picture's edge"),
             QStringLiteral("基準物が端に接しています")},
            {QStringLiteral("cut off"), QStringLiteral("途中で切れています")}};
        for (int row = 0; row + 1 < csv.size(); ++row) {
            auto at = [&](const char* name) {
                return csv[row + 1].value(head.indexOf(QLatin1String(name)));
            };
            QCOMPARE(QFileInfo(at("path")).fileName(), cell(w->results, row, "画像"));
            QVERIFY2(words.contains(at("error")), qPrintable(at("error")));
            QCOMPARE(words.value(at("error")), cell(w->results, row, "エラー"));
            QCOMPARE(at("width"), cell(w->results, row, "幅"));
            QCOMPARE(at("height"), cell(w->results, row, "高さ"));
            QCOMPARE(at("count"), cell(w->results, row, "指定色"));
            QCOMPARE(at("total"), cell(w->results, row, "総数"));
            QCOMPARE(at("ratio"), cell(w->results, row, "割合"));
            QCOMPARE(at("area"), cell(w->results, row, "面積"));
            QCOMPARE(at("total_area"), cell(w->results, row, "総面積"));
            QCOMPARE(at("scale"), cell(w->results, row, "縮尺"));
            QCOMPARE(at("warning").isEmpty(), !cell(w->results, row, "警告").contains("細長い"));
        }
        QVERIFY2(run.err.contains(QStringLiteral("i-moved.png: the reference covers 484 pixels")),
                 qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("k-thin.png: the reference covers 50 pixels")),
                 qPrintable(run.err));
        QCOMPARE(run.err.count(QStringLiteral("the reference covers")), 2);

        // Every picture's rows, good ones and those with a fault, are the window's
        // own Ctrl+C once the picture is opened and scanned; the table adds 警告.
        for (size_t i = 0; i < pictures.size(); ++i) {
            const int row = int(i) * perPicture;
            const QString own = openedAndCopied(w.get(), row);
            QCOMPARE(w->mainSource, QLatin1String(pictures[i].name));
            const QList<QStringList> rest = tableAgainstCopied(w->results, row, own);
            QCOMPARE(rest.size(), 2 * perPicture);
            for (int g = 0; g < perPicture; ++g) {
                QCOMPARE(rest[2 * g], QStringList{"警告"});
                QCOMPARE(rest[2 * g + 1], QStringList{cell(w->results, row + g, "警告")});
            }
        }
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
        // The bar shows how far the run got: its pictures of the 400, not a whole run.
        QCOMPARE(w->results->bar->maximum(), 400);
        QCOMPARE(w->results->bar->value(), w->results->table->rowCount());
        QVERIFY(w->results->bar->text() != QStringLiteral("100%"));
        // Several files dropped are measured too, into the table brought back from
        // its minimised state; one picture still opens.
        w->results->showMinimized();
        QVERIFY(w->results->isMinimized());
        dropFiles(w->picMain, {QDir(big).filePath(QStringLiteral("p001.jpg")),
                               QDir(big).filePath(QStringLiteral("p002.jpg"))});
        QVERIFY(!w->results->isMinimized());
        QVERIFY(w->results->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!w->results->running(), 30000);
        QCOMPARE(w->results->table->rowCount(), 2);
        QCOMPARE(w->results->bar->value(), w->results->bar->maximum()); // a whole run: full
        dropFiles(w->picMain, {QDir(big).filePath(QStringLiteral("p003.jpg"))});
        QCOMPARE(w->mainSource, QStringLiteral("p003.jpg"));
        // Esc in the table stops a run too; closing the table while it fills stops
        // it; leaving the window waits for it.
        dropFiles(w->picMain, {big});
        QTest::keyClick(w->results->table, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!w->results->running(), 30000);
        QVERIFY(w->results->note->text().startsWith(QStringLiteral("中止しました")));
        QCOMPARE(w->results->bar->value(), w->results->table->rowCount());
        QVERIFY(w->results->bar->value() < w->results->bar->maximum());
        dropFiles(w->picMain, {big});
        w->results->close();
        QTRY_VERIFY_WITH_TIMEOUT(!w->results->running(), 30000);
    }
};

QTEST_MAIN(TestFolder)
#include "test_folder.moc"
