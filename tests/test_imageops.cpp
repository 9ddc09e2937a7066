// Opening a picture, zoom and the sample swap.

#include "JpegFixtures.h"
#include "Support.h"

#include <QDirIterator>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

namespace {

// Answers the next modal message box and tells what it showed.
struct MessageWatch {
    QString text, title, info;
    // Starts at -1, which is no QMessageBox icon (NoIcon is 0), so a watch that met no box cannot
    // pass a check for NoIcon.
    int icon = -1;
    int buttons = 0;
    int shown = 0;
    // Call it before the step that raises the message: a blocking box runs its own event loop, and
    // the zero timer fires inside that loop. It fires a single time, so a box that comes up later
    // is neither recorded nor closed. The timer holds a plain pointer to this object, which must
    // still exist when it fires.
    void arm() {
        QTimer::singleShot(0, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                text = box->text(), title = box->windowTitle(), icon = int(box->icon());
                info = box->informativeText();
                buttons = int(box->standardButtons());
                ++shown;
                // Closing the box lets a blocked caller go on; what the box showed has been copied
                // by then.
                box->accept();
            }
        });
    }
};

} // namespace

// Drives a real window through its handlers and through sent events, then compares pictures,
// selection, graph, label and focus. Most tests first make the state dirty with drawSomething and
// scanAndSelect, because a reset can be proved only on values that were not already at rest. The
// window is new for every test and data row, while the folder is shared by them all.
class TestImageOps : public QObject {
    Q_OBJECT
    std::unique_ptr<frm1> w;
    // Made once for the whole run, so files written by one test are still there in the next. Tests
    // that reuse a name, such as p.bmp, write the file again before they use it.
    QTemporaryDir dir;

    // Leaves a stroke on picMain that is in Image() but not in Picture(), so a later comparison
    // shows whether the drawing was kept, dropped or baked in. hscl2 goes back to 0 afterwards, so
    // that later mouse actions do not run with the value used for the stroke.
    void drawSomething() {
        w->hscl2->assignValue(3);
        Gesture g{w->picMain};
        g.press(5, 5);
        g.move(20, 20);
        g.move(40, 25);
        g.release(40, 25);
        w->hscl2->assignValue(0);
    }
    // Replaces the dialog by a fixed answer and runs the button's handler directly. An empty list
    // stands for a cancelled dialog. The script stays in place for the life of the window, so a
    // test that wants the real dialog has to set it to nullptr.
    void open(const QStringList& answer) {
        w->CommonDialog1.scriptedAnswer = [answer](const CommonDialog&) { return answer; };
        w->cmdHiraku_Click();
    }
    // The scan fills ten, kazu and the graph; the rectangle is then set by hand to four different
    // values other than zero, so a later 0, 0, 0, 0 proves that the tested step cleared every one
    // of them.
    void scanAndSelect() {
        w->cmdScan_Click();
        w->Xf = 3, w->Yf = 4, w->Xn = 10, w->Yn = 12;
    }

  private slots:
    // Qt Test calls this before each test function and each data row, so no window state passes
    // from one to the next. The window is made active because QApplication::focusWidget() gives
    // null without an active window, and many checks here read the focus.
    void init() {
        w = openWindow();
        QApplication::setActiveWindow(w.get());
    }

    // JPEG is the lossy row and is compared less strictly in the test. The last row puts blanks
    // and Japanese characters into both the folder and the file name.
    void openValid_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("jpeg") << "JPEG"
                              << "a.jpg";
        QTest::newRow("gif") << "GIF"
                             << "b.gif";
        QTest::newRow("bmp") << "BMP"
                             << "c.bmp";
        QTest::newRow("png, named by the user") << "PNG"
                                                << "d.png";
        QTest::newRow("Japanese names and blanks") << "BMP"
                                                   << "写真 の フォルダ/湖 の 地図.bmp";
    }
    void openValid() {
        QFETCH(QString, format);
        QFETCH(QString, name);
        // A pattern with few enough colours for a GIF palette of 256, so the GIF row can come back
        // pixel for pixel like the BMP and PNG rows.
        QImage picture(50, 40, QImage::Format_RGB32);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 50; ++x)
                picture.setPixel(x, y,
                                 qRgb((x % 8) * 30, (y % 8) * 30,
                                      (x + y) & 1 ? 200 : 30)); // 128 colours, GIF-sized
        // Needed for the row whose name contains a folder; for the others the path exists already
        // and nothing happens.
        QDir(dir.path()).mkpath(QFileInfo(dir.filePath(name)).path());
        const QString path = writeFile(dir.filePath(name), encoded(picture, format.toLatin1()));
        QVERIFY(!path.isEmpty());
        drawSomething();
        scanAndSelect();
        open({path});
        // The program's own loader gives the reference, since a JPEG does not decode to the exact
        // source pixels. The lossless formats must match the source as well, which keeps the
        // loader itself from being wrong unnoticed.
        const QImage expected = *picture::load(path);
        if (format != "JPEG") QCOMPARE(expected, picture);
        QCOMPARE(w->picMain->Picture(), expected);
        QCOMPARE(w->picMain->Image(), expected); // drawings gone
        QCOMPARE(w->picSub1->Picture(), expected);
        // The control is 4 pixels larger than the 50 by 40 picture in both directions.
        QCOMPARE(w->picMain->size(), QSize(54, 44));
        QCOMPARE(QList<int>({w->Xf, w->Yf, w->Xn, w->Yn}), QList<int>({0, 0, 0, 0}));
        // As many white pixels as the graph has pixels at all: the curve of the scan made before
        // the opening is gone.
        QCOMPARE(countPixels(w->picGraph->ScreenLook(), qRgb(255, 255, 255)),
                 w->picGraph->ScreenLook().width() * w->picGraph->ScreenLook().height());
        QCOMPARE(w->lblPath->text(), path);
        // Focus can arrive after another turn of the event loop, so this check retries instead of
        // looking once.
        QTRY_COMPARE(QApplication::focusWidget(), w->cmdScan);
        w->cmdScan_Click();
        // 50 × 40 = 2000: with the rectangle at zero the scan counts the whole of the new picture,
        // not the selection made before it was opened.
        QCOMPARE(w->ten, 2000.0);
        // A Shift+click brings back the picture as loaded.
        Gesture{w->picMain}.click(1, 1, Qt::ShiftModifier);
        QCOMPARE(w->picMain->Image(), expected);
    }

    // Each row is a different way for a file to fail: no picture data, data that stops early, a
    // header that promises too much, a cut file that still ends properly, and no bytes at all.
    void openFails_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray jpg = encoded(patterned(60, 40, 1), "JPEG");
        QByteArray huge = jpg;
        // FF C0 opens the baseline frame header of a JPEG. After the two marker bytes come two of
        // length and one of precision, so the height starts at offset 5 and the width at 7, high
        // byte first. FF DC is 255 × 256 + 220 = 65500.
        const qsizetype sof = huge.indexOf(QByteArrayView("\xFF\xC0", 2));
        huge[sof + 5] = char(0xFF), huge[sof + 6] = char(0xDC); // height 65500
        huge[sof + 7] = char(0xFF), huge[sof + 8] = char(0xDC); // width 65500
        QTest::newRow("no picture") << QByteArray("just some text, not a picture");
        // Two thirds of the file keep the header intact, so the format and size can be read and
        // the failure comes from the missing image data.
        QTest::newRow("truncated") << jpg.left(jpg.size() * 2 / 3);
        QTest::newRow("huge declared size") << huge;
        // Half the data is dropped and the end marker FF D9 is put back, so looking for a proper
        // ending does not reveal the cut. The explicit lengths keep these byte strings independent
        // of any terminator.
        const QByteArray arith = libjpegFile(patterned(300, 200, 2), true, false);
        QTest::newRow("arithmetic-coded, cut, an end marker after it")
            << arith.left(arith.size() / 2) + QByteArray("\xFF\xD9", 2);
        QTest::newRow("empty") << QByteArray();
    }
    void openFails() {
        QFETCH(QByteArray, bytes);
        const QString path = writeFile(dir.filePath(QStringLiteral("bad.jpg")), bytes);
        drawSomething();
        scanAndSelect();
        // Puts the focus somewhere else first, so that finding it on cmdScan later proves the
        // failed opening moved it.
        w->cmdDai->setFocus();
        // Taken after the drawing and the scan: a refused file has to leave the strokes, the undo
        // picture and the counts as they are at this point.
        const QImage look = w->picMain->Image(), undo = w->picSub1->Image();
        const double ten = w->ten, kazu = w->kazu;
        MessageWatch watch;
        watch.arm();
        open({path});
        QTRY_COMPARE(QApplication::focusWidget(), w->cmdScan);
        QCOMPARE(w->picMain->Image(), look);
        QCOMPARE(w->picSub1->Image(), undo);
        // Rectangle and graph are cleared even though no picture was loaded; these steps do not
        // depend on the file being good.
        QCOMPARE(QList<int>({w->Xf, w->Yf, w->Xn, w->Yn}), QList<int>({0, 0, 0, 0}));
        QCOMPARE(countPixels(w->picGraph->ScreenLook(), qRgb(255, 255, 255)),
                 w->picGraph->ScreenLook().width() * w->picGraph->ScreenLook().height());
        // The picture shown stays, and a message says so and why.
        QTRY_COMPARE(watch.shown, 1);
        QCOMPARE(watch.text, QStringLiteral("bad.jpg を開けません。前の画像のままです。"));
        QVERIFY(!watch.info.isEmpty());
        // The counts of the last scan survive: a press on the graph prints them again.
        QCOMPARE(w->ten, ten);
        QCOMPARE(w->kazu, kazu);
        w->picGraph_MouseDown(1, 0, 0, 0);
        QVERIFY(countPixels(w->picGraph->Image(), qRgb(255, 255, 255)) <
                w->picGraph->Image().width() * w->picGraph->Image().height());
    }

    void cancelLoadsNothing() {
        const QString path =
            writeFile(dir.filePath(QStringLiteral("ok.bmp")), encoded(patterned(30, 30, 2), "BMP"));
        // A real opening first, so the label holds a path that the cancelled one can be seen to
        // leave alone.
        open({path});
        drawSomething();
        scanAndSelect();
        w->cmdDai->setFocus();
        const QImage look = w->picMain->Image(), undo = w->picSub1->Image();
        open({}); // cancelled: the dialog still reports the last file
        QCOMPARE(w->picMain->Image(), look);
        QCOMPARE(w->picSub1->Image(), undo);
        QCOMPARE(w->lblPath->text(), path);
        // The other steps still run: rectangle and graph cleared, the focus on the scan.
        QCOMPARE(QList<int>({w->Xf, w->Yf, w->Xn, w->Yn}), QList<int>({0, 0, 0, 0}));
        QCOMPARE(countPixels(w->picGraph->ScreenLook(), qRgb(255, 255, 255)),
                 w->picGraph->ScreenLook().width() * w->picGraph->ScreenLook().height());
        QTRY_COMPARE(QApplication::focusWidget(), w->cmdScan);
    }

    void severalFilesTakeTheFirst() {
        const QString a = writeFile(dir.filePath(QStringLiteral("1.bmp")),
                                    encoded(solid(7, 5, qRgb(1, 2, 3)), "BMP"));
        const QString b = writeFile(dir.filePath(QStringLiteral("2.bmp")),
                                    encoded(solid(9, 9, qRgb(4, 5, 6)), "BMP"));
        // The two pictures differ in size, so 7 by 5 alone tells that the first name was used.
        open({a, b});
        QCOMPARE(w->picMain->Picture().size(), QSize(7, 5));
    }

    // Qt's own dialog, typed into as a user would: like the classic dialog with
    // these flags it checks for no file and shows no message, and it speaks Japanese.
    void realDialog_data() {
        QTest::addColumn<bool>("exists");
        QTest::newRow("a picture") << true;
        QTest::newRow("a name that names no file") << false;
    }
    // The button's handler blocks in the dialog's event loop, so the work is done by a timer that
    // ticks inside that loop: it waits for the file list, copies what the dialog shows, types the
    // path and presses Enter. The checks follow once the handler has returned.
    void realDialog() {
        QFETCH(bool, exists);
        const QString path = exists ? writeFile(dir.filePath(QStringLiteral("real.bmp")),
                                                encoded(solid(11, 13, qRgb(9, 8, 7)), "BMP"))
                                    : dir.filePath(QStringLiteral("typed but missing.jpg"));
        const QImage look = w->picMain->Image();
        QDir(dir.path()).mkpath(QStringLiteral("a folder"));
        // At 24 bits a pixel 700 × 520 × 3 is 1,092,000 bytes, about 1067 KB, enough for the size
        // column to need its thousands separator.
        const QString big =
            writeFile(dir.filePath(QStringLiteral("a big one.bmp")),
                      encoded(solid(700, 520, qRgb(1, 2, 3)), "BMP")); // over 1000 KB
        QStringList filters, buttons;
        QString defaultFilter;
        QMap<QString, QStringList> rows; // name -> size, type, date as shown
        QStringList cut;                 // cells narrower than their text
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
        int messages = 0;
        QTimer poll;
        // The rows of the detail view, once the folder has been read.
        auto readRows = [&](QFileDialog* dlg) {
            auto* tree = dlg->findChild<QTreeView*>();
            // Without a detail view there is nothing to wait for; the rows stay empty and the
            // check for the big file reports it afterwards.
            if (!tree) return true;
            QAbstractItemModel* m = tree->model();
            const QModelIndex root = tree->rootIndex();
            // The folder is read in the background. Three entries are expected: the subfolder, the
            // big file and real.bmp, which the second data row finds in the shared folder as the
            // first row left it.
            if (m->rowCount(root) < 3) return false;
            // The columns get their widths for the new size during event handling, so the events
            // are processed before any section is measured.
            dlg->resize(900, 500);
            QApplication::processEvents();
            const QFontMetrics fm(tree->font());
            // Room that an item view leaves beside its text, on both sides: with a focus margin of
            // 2 this is 2 × (2 + 1) = 6 pixels. Without it a column just as wide as its text would
            // pass although the text is shown shortened.
            const int margin = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
            for (int r = 0; r < m->rowCount(root); ++r) {
                QStringList cells;
                // Column 0 is the name and becomes the key; columns 1 to 3 are size, type and
                // date, in the order the checks index them.
                for (int c = 1; c < 4; ++c) {
                    const QString text = m->index(r, c, root).data().toString();
                    cells << text;
                    if (tree->header()->sectionSize(c) < fm.horizontalAdvance(text) + margin)
                        cut << text;
                }
                rows[m->index(r, 0, root).data().toString()] = cells;
            }
            return true;
        };
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            // Looked for before the dialog, because a message raised by it is the active modal
            // widget and would block it. Each one is closed so the test can go on, and counted so
            // the test can fail.
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                ++messages;
                box->accept();
                return;
            }
            auto* dlg = qobject_cast<QFileDialog*>(modal);
            // The button texts are gathered in the same tick that types the path, so a filled list
            // means the Enter has already been sent. A dialog found open on a later tick did not
            // take the name and is rejected, or the test would hang.
            if (dlg && !buttons.isEmpty()) return dlg->reject(); // still open: give up
            if (!dlg) return;
            // Leaves everything untouched and tries again at the next tick, 20 ms later.
            if (!readRows(dlg)) return; // the folder is still being read
            filters = dlg->nameFilters();
            defaultFilter = dlg->selectedNameFilter();
            mode = dlg->fileMode();
            for (auto* b : dlg->findChildren<QPushButton*>()) buttons << b->text();
            if (auto* name = dlg->findChild<QLineEdit*>()) {
                name->setText(path);
                // Outside this timer, which a message the Enter raised would block.
                QTimer::singleShot(0, name, [name] { QTest::keyClick(name, Qt::Key_Return); });
            }
        });
        poll.start(20);
        // Switches off scripted answers, so the handler brings up the real dialog.
        w->CommonDialog1.scriptedAnswer = nullptr;
        w->CommonDialog1.FileName = big; // the dialog opens in the test's folder
        // Returns when the dialog has closed; until then the timer above does the user's part.
        w->cmdHiraku_Click();
        poll.stop();
        // The layout's filter first, the default; then every format the program
        // opens, and every file.
        const QString classic = QStringLiteral("jpg･gif･bmpファイル (*.jpg *.jpeg *.gif *.bmp)");
        QCOMPARE(defaultFilter, classic);
        QCOMPARE(filters,
                 QStringList({classic,
                              QStringLiteral("すべての画像 (*.jpg *.jpeg *.jpe *.jfif "
                                             "*.png *.gif *.bmp *.dib *.tif *.tiff *.webp)"),
                              QStringLiteral("すべてのファイル (*)")}));
        // Sizes, types and dates as a Japanese desktop shows them, under any locale,
        // each column wide enough for what it shows.
        QVERIFY2(rows.contains(QStringLiteral("a big one.bmp")), qPrintable(rows.keys().join(',')));
        const QStringList file = rows[QStringLiteral("a big one.bmp")];
        // Rounds up to whole kilobytes: 1024 bytes give 1 and 1025 give 2.
        const qint64 kb = (QFileInfo(big).size() + 1023) / 1024;
        // Built by hand so the expected text does not follow the locale of the run. 1067 becomes 1
        // and 67, and the padding to three digits makes that "1,067 KB" instead of "1,67 KB".
        QCOMPARE(file[0],
                 QStringLiteral("%1,%2 KB").arg(kb / 1000).arg(kb % 1000, 3, 10, QLatin1Char('0')));
        // The type must name the format without the word "image", as an English description of the
        // type would have it.
        QVERIFY2(!file[1].contains(QStringLiteral("image"), Qt::CaseInsensitive) &&
                     file[1].contains(QStringLiteral("BMP")),
                 qPrintable(file[1]));
        const QDateTime modified = QFileInfo(big).lastModified();
        // Month, day, hour and minute are padded to two digits, so nine in the morning is shown as
        // 09.
        QCOMPARE(file[2], QStringLiteral("%1/%2/%3 %4:%5")
                              .arg(modified.date().year())
                              .arg(modified.date().month(), 2, 10, QLatin1Char('0'))
                              .arg(modified.date().day(), 2, 10, QLatin1Char('0'))
                              .arg(modified.time().hour(), 2, 10, QLatin1Char('0'))
                              .arg(modified.time().minute(), 2, 10, QLatin1Char('0')));
        // A folder has no size and a Japanese type name. Its date is compared with itself, so this
        // line tests the first two cells.
        QCOMPARE(rows[QStringLiteral("a folder")],
                 QStringList({QString(), QStringLiteral("フォルダー"),
                              rows[QStringLiteral("a folder")][2]}));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('|'))));
        QCOMPARE(mode, QFileDialog::ExistingFiles); // several files may be chosen
        QCOMPARE(w->CommonDialog1.Flags, 524800L);
        QCOMPARE(messages, 0);
        // The typed path is reported and shown in the label whether or not the file exists; what
        // differs is the picture, which changes only for a real file.
        QCOMPARE(w->CommonDialog1.FileName, path);
        QCOMPARE(w->lblPath->text(), path);
        if (exists)
            QCOMPARE(w->picMain->Picture().size(), QSize(11, 13));
        else
            QCOMPARE(w->picMain->Image(), look);
        // A widget has focus only in an active window, and the window may not be active again
        // after a real dialog has closed. The focus is therefore demanded only if the window is
        // active.
        QVERIFY(w->cmdScan->hasFocus() || !w->isActiveWindow());
        // Qt's own texts in Japanese: 開く and キャンセル, not Open and Cancel.
        QVERIFY2(buttons.join(QLatin1Char(' ')).contains(QStringLiteral("キャンセル")),
                 qPrintable(buttons.join(QLatin1Char(' '))));
    }

    // The same dialog under locales that are not Japanese: the system's locale
    // is read once, at start, so the test runs again in a child process.
    void realDialogUnderOtherLocales_data() {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C.UTF-8") << QStringLiteral("C.UTF-8");
        QTest::newRow("en_US.UTF-8") << QStringLiteral("en_US.UTF-8");
        QTest::newRow("de_DE.UTF-8") << QStringLiteral("de_DE.UTF-8");
    }
    // Starts this same program with the name realDialog as argument, which makes Qt Test run that
    // function alone, with its data rows.
    void realDialogUnderOtherLocales() {
        // The variable marks the child, which must not start children of its own.
        if (qEnvironmentVariableIsSet("PIXANTA_LOCALE_CHILD")) QSKIP("the child itself");
        QFETCH(QString, locale);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LC_ALL outranks LANG, and LANGUAGE can choose the language of texts on its own, so all
        // three are set; one left over from the parent could otherwise win.
        for (const char* name : {"LC_ALL", "LANG", "LANGUAGE"})
            env.insert(QString::fromLatin1(name), locale);
        env.insert(QStringLiteral("PIXANTA_LOCALE_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("realDialog")});
        // Allows two minutes instead of Qt's default of 30 seconds. It also fails if the child
        // could not be started.
        QVERIFY(child.waitForFinished(120000));
        const QByteArray out = child.readAll();
        // The exit code means nothing after a crash, so the kind of exit is checked as well. A Qt
        // Test program returns 0 when no test failed, and the child's whole output serves as the
        // failure message.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 out.constData());
    }

    // The dialog, used to open a file and to cancel, writes nothing: run in a
    // child whose home and XDG folders are new and empty, they stay empty.
    void dialogWritesNothing() {
        if (qEnvironmentVariableIsSet("PIXANTA_LOCALE_CHILD")) QSKIP("the child itself");
        QTemporaryDir home;
        const QStringList folders = {QStringLiteral("config"), QStringLiteral("cache"),
                                     QStringLiteral("data"), QStringLiteral("state"),
                                     QStringLiteral("runtime")};
        for (const QString& f : folders) QVERIFY(QDir(home.path()).mkdir(f));
        // The runtime folder has to belong to its owner alone, as the XDG rules ask and Qt checks.
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        // Four of the variables end in HOME and one in DIR: config gives XDG_CONFIG_HOME, runtime
        // gives XDG_RUNTIME_DIR.
        for (const QString& f : folders)
            env.insert(QStringLiteral("XDG_%1_%2")
                           .arg(f.toUpper(), f == QLatin1String("runtime") ? "DIR" : "HOME"),
                       home.filePath(f));
        env.insert(QStringLiteral("PIXANTA_LOCALE_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // One function opens through the real dialog, the other goes through a cancelled answer.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("realDialog"), QStringLiteral("cancelLoadsNothing")});
        QVERIFY(child.waitForFinished(120000));
        const QByteArray out = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 out.constData());
        QStringList written;
        // Hidden entries and subfolders are included, since settings are often kept in dot files
        // or a level further down.
        QDirIterator it(home.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = QDir(home.path()).relativeFilePath(it.next());
            // Only the five folders made above are excused, by their exact relative names; a file
            // inside one of them, such as config/x, is still reported.
            if (!folders.contains(p)) written << p;
        }
        QVERIFY2(written.isEmpty(), qPrintable(written.join(QLatin1String(", "))));
    }

    // A double-click on 「小」 shrinks once; 「大」, whose handler is Click, clicks
    // at each press.
    void doubleClickOnZoom() {
        w->picMain->setPicture(solid(200, 100, qRgb(1, 2, 3)));
        RealMouse syo{w->cmdSyo};
        syo.doubleClick(QPointF(10, 10));
        // One step of 0.9, although a double-click sends two presses: 200 × 100 becomes 180 × 90,
        // where a second step would give 162 × 81.
        QCOMPARE(w->picMain->Picture().size(), QSize(180, 90));
        RealMouse dai{w->cmdDai};
        dai.doubleClick(QPointF(10, 10));
        // Two steps of 1.1, each rounded to whole pixels: 180 goes to 198 and then 217.8, so 218;
        // 90 goes to 99 and then 108.9, so 109.
        QCOMPARE(w->picMain->Picture().size(), QSize(218, 109));
    }

    // The words describe the input: the button, then "key" or a mouse button, then a modifier.
    // Sizes are rounded at every step: 80 becomes 88, then 96.8 and so 97 for two enlargements, or
    // 79.2 and so 79 when a reduction follows. Shift halves; the other modifiers and the choice of
    // mouse button change nothing.
    void zoomFactors_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QSize>("size");
        QTest::newRow("大") << "dai" << QSize(110, 88);
        QTest::newRow("大 from the keyboard") << "dai key" << QSize(110, 88);
        QTest::newRow("小") << "syo left" << QSize(90, 72);
        QTest::newRow("小 with Shift") << "syo left shift" << QSize(50, 40);
        QTest::newRow("小 with Ctrl") << "syo left ctrl" << QSize(90, 72);
        QTest::newRow("小 with Alt") << "syo left alt" << QSize(90, 72);
        QTest::newRow("小 right button") << "syo right" << QSize(90, 72);
        QTest::newRow("小 middle button, Shift") << "syo middle shift" << QSize(50, 40);
        QTest::newRow("小 from the keyboard does nothing") << "syo key" << QSize(100, 80);
        QTest::newRow("大 twice") << "dai dai" << QSize(121, 97);
        QTest::newRow("大 then 小") << "dai syo left" << QSize(99, 79);
    }
    void zoomFactors() {
        QFETCH(QString, how);
        QFETCH(QSize, size);
        w->picMain->setPicture(patterned(100, 80, 4));
        w->picSub1->setPicture(w->picMain->Picture());
        w->Xf = 1, w->Yf = 1, w->Xn = 5, w->Yn = 5;
        const QStringList words = how.split(' ');
        // Acts on "dai" and "syo" and passes over the other words, which are read by looking ahead
        // from those two.
        for (int i = 0; i < words.size(); ++i) {
            if (words[i] == "dai") {
                if (i + 1 < words.size() && words[i + 1] == "key") {
                    w->cmdDai->setFocus();
                    QTest::keyClick(w->cmdDai, Qt::Key_Space);
                } else {
                    QTest::mouseClick(w->cmdDai, Qt::LeftButton);
                }
            } else if (words[i] == "syo") {
                const QString b = i + 1 < words.size() ? words[i + 1] : "left";
                if (b == "key") {
                    w->cmdSyo->setFocus();
                    QTest::keyClick(w->cmdSyo, Qt::Key_Space);
                    // The keyboard case is finished here; falling through would add a mouse press
                    // and shrink the picture after all.
                    continue;
                }
                // The modifiers are looked for in the whole text, so they would apply to every
                // "syo" of a row.
                Qt::KeyboardModifiers m;
                if (how.contains("shift")) m |= Qt::ShiftModifier;
                if (how.contains("ctrl")) m |= Qt::ControlModifier;
                if (how.contains("alt")) m |= Qt::AltModifier;
                const Qt::MouseButton button = b == "right"    ? Qt::RightButton
                                               : b == "middle" ? Qt::MiddleButton
                                                               : Qt::LeftButton;
                QTest::mousePress(w->cmdSyo, button, m);
                QTest::mouseRelease(w->cmdSyo, button, m);
            }
        }
        QCOMPARE(w->picMain->Picture().size(), size);
        QCOMPARE(w->picSub1->Picture(), w->picMain->Picture());
        // An unchanged size marks the row where nothing happens; there the rectangle and the focus
        // have no reason to change.
        if (size != QSize(100, 80)) {
            QCOMPARE(QList<int>({w->Xf, w->Yf, w->Xn, w->Yn}), QList<int>({0, 0, 0, 0}));
            QTRY_COMPARE(QApplication::focusWidget(), w->cmdScan);
        }
    }

    void zoomKeepsTheDrawing() {
        w->picMain->setPicture(solid(100, 80, qRgb(0, 0, 0)));
        w->opt2[1]->click(); // red pen
        drawSomething();
        QVERIFY(countPixels(w->picMain->Image(), qRgb(255, 0, 0)) > 0);
        w->cmdDai_Click();
        const QImage zoomed = w->picMain->Picture();
        QCOMPARE(zoomed.size(), QSize(110, 88));
        // The stroke passed through (20, 20), and 20 × 1.1 = 22.
        QCOMPARE(zoomed.pixel(22, 22), qRgb(255, 0, 0)); // the stroke, scaled with the picture
        // This is the first pixel beyond the old 100 by 80, so an enlargement of the control
        // without its contents would show here.
        QCOMPARE(zoomed.pixel(100, 80), qRgb(0, 0, 0));  // no strip of background
        // The undo copy is the zoomed picture.
        w->hscl2->assignValue(2);
        Gesture g{w->picMain};
        g.press(60, 60);
        g.move(70, 70);
        g.release(70, 70);
        g.click(1, 1, Qt::ShiftModifier);
        QCOMPARE(w->picMain->Image(), zoomed);
        // Exactly the stretched look: every pixel from the one under its centre.
        w->picMain->setPicture(patterned(100, 80, 6));
        const QImage before = w->picMain->Image();
        QVERIFY(w->zoomBy(0.5));
        // The centre of target pixel x lies at (x + 0.5) × 2 = 2x + 1 in the source. The last one,
        // (49, 39), therefore comes from (99, 79), still inside the 100 by 80 picture.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 50; ++x)
                QCOMPARE(w->picMain->Picture().pixel(x, y), before.pixel(2 * x + 1, 2 * y + 1));
    }

    void shrinkToOnePixel() {
        w->picMain->setPicture(solid(3, 2, qRgb(5, 5, 5)));
        // 3 × 2 goes to 2 × 1, then to 1 × 1. The remaining halvings must still succeed and stay
        // there, because a side may not fall to zero.
        for (int i = 0; i < 4; ++i) QVERIFY(w->zoomBy(0.5));
        QCOMPARE(w->picMain->Picture().size(), QSize(1, 1));
    }

    void enlargeUntilTheLimit() {
        // Very wide but only 3 pixels high, which reaches the limit on the width with little
        // memory.
        w->picMain->setPicture(patterned(30000, 3, 8));
        w->picSub1->setPicture(w->picMain->Picture());
        drawSomething();
        w->Xf = 1, w->Yf = 1, w->Xn = 2, w->Yn = 2;
        const QImage look = w->picMain->Image(), undo = w->picSub1->Image();
        MessageWatch watch;
        watch.arm();
        QTest::mouseClick(w->cmdDai, Qt::LeftButton); // 33000 pixels across: refused
        // Checked without retrying: the message has to be shown and answered before the click
        // returns.
        QCOMPARE(watch.shown, 1);
        QCOMPARE(watch.text, QStringLiteral("画像が大きすぎます"));
        QCOMPARE(watch.icon, int(QMessageBox::NoIcon));
        QCOMPARE(watch.buttons, int(QMessageBox::Ok));
        QCOMPARE(watch.title, QStringLiteral("Pixanta"));
        QCOMPARE(w->picMain->Image(), look); // nothing lost
        QCOMPARE(w->picSub1->Image(), undo);
        // Unlike a refused file, a refused zoom leaves the selection as it was.
        QCOMPARE(QList<int>({w->Xf, w->Yf, w->Xn, w->Yn}), QList<int>({1, 1, 2, 2}));
        QCOMPARE(w->focusWidget(), w->cmdDai); // the focus stays where the click put it
        // Shrinking still works afterwards.
        QTest::mouseClick(w->cmdSyo, Qt::LeftButton, Qt::ShiftModifier);
        // 30000 halves to 15000, and 3 halves to 1.5, which is rounded to 2.
        QCOMPARE(w->picMain->Picture().size(), QSize(15000, 2));
    }

    // A file dropped on the window, over any of its controls, opens as if chosen
    // in the dialog; of several, the first; what is no picture changes nothing.
    void dropOpens_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("over");
        QTest::addColumn<bool>("opens");
        QTest::newRow("one picture, on the work area") << QStringList{"p.bmp"} << "picMain" << true;
        QTest::newRow("one picture, on a help text") << QStringList{"p.bmp"} << "txt1" << true;
        QTest::newRow("no picture") << QStringList{"t.txt"} << "picMain" << false;
    }
    // Sends the drag and drop events straight to the widget, with no real drag. Both kinds of row
    // share the checks on label, rectangle, graph and focus; the pictures, the message and the
    // help texts depend on whether the file opens.
    void dropOpens() {
        QFETCH(QStringList, names);
        QFETCH(QString, over);
        QFETCH(bool, opens);
        const QImage p = patterned(33, 21, 4), q = solid(9, 9, qRgb(9, 9, 9));
        writeFile(dir.filePath(QStringLiteral("p.bmp")), encoded(p, "BMP"));
        writeFile(dir.filePath(QStringLiteral("q.bmp")), encoded(q, "BMP"));
        writeFile(dir.filePath(QStringLiteral("t.txt")), "not a picture");
        drawSomething();
        scanAndSelect();
        w->cmdDai->setFocus();
        const QImage look = w->picMain->Image(), undo = w->picSub1->Image();
        // The events keep a pointer to this data and do not own it, so it must outlive both of
        // them.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& n : names) urls << QUrl::fromLocalFile(dir.filePath(n));
        data.setUrls(urls);
        // Events for a text control's area go to its viewport, so that is where a drop on a help
        // text lands.
        QWidget* target = over == "txt1" ? static_cast<QWidget*>(w->txt1[1]->viewport())
                                         : static_cast<QWidget*>(w->picMain);
        const QPoint at = target->rect().center();
        MessageWatch watch;
        watch.arm();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        // Accepted for the text file too: entering is judged by there being a file, and its
        // content matters only at the drop.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        QCOMPARE(w->picMain->Image(), opens ? p : look);
        QCOMPARE(w->picSub1->Image(), opens ? p : undo);
        // The label names the dropped file even when it was refused.
        QCOMPARE(w->lblPath->text(), dir.filePath(names.first()));
        QCOMPARE(QList<int>({w->Xf, w->Yf, w->Xn, w->Yn}), QList<int>({0, 0, 0, 0}));
        QCOMPARE(countPixels(w->picGraph->ScreenLook(), qRgb(255, 255, 255)),
                 w->picGraph->ScreenLook().width() * w->picGraph->ScreenLook().height());
        QTRY_COMPARE(QApplication::focusWidget(), w->cmdScan);
        QTRY_COMPARE(watch.shown, opens ? 0 : 1); // what is refused is said
        if (!opens) QCOMPARE(watch.info, QStringLiteral("画像ではありません"));
        // The help texts are about the built-in pictures: a picture dropped in hides them.
        for (auto* t : w->txt1) QCOMPARE(t->isVisible(), !opens);
    }

    // A file named on the program's command line (as a menu entry or a file
    // manager passes it, a path or a file URL) opens as if chosen in the dialog;
    // of several, the first; no file, or no picture, changes nothing.
    void argumentsOpen_data() {
        QTest::addColumn<QStringList>("arguments"); // after the program's name; %1 the folder
        QTest::addColumn<QString>("shown");         // the picture then shown: "" as before
        QTest::newRow("a picture") << QStringList{"%1/p.bmp"} << "p";
        // The folder's path begins with a slash, so this becomes a URL with three slashes.
        QTest::newRow("a file URL") << QStringList{"file://%1/p.bmp"} << "p";
        QTest::newRow("two: the first") << QStringList{"%1/q.bmp", "%1/p.bmp"} << "q";
        QTest::newRow("none") << QStringList{} << "";
        QTest::newRow("no picture") << QStringList{"%1/t.txt"} << "";
        QTest::newRow("no such file") << QStringList{"%1/gone.bmp"} << "";
    }
    void argumentsOpen() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, shown);
        const QImage p = patterned(33, 21, 4), q = solid(9, 9, qRgb(9, 9, 9));
        writeFile(dir.filePath(QStringLiteral("p.bmp")), encoded(p, "BMP"));
        writeFile(dir.filePath(QStringLiteral("q.bmp")), encoded(q, "BMP"));
        writeFile(dir.filePath(QStringLiteral("t.txt")), "not a picture");
        const QImage before = w->picMain->Image();
        // The first entry is the program's name, as on a real command line, and must not be taken
        // for a file.
        QStringList args = {QStringLiteral("pixanta")};
        for (const QString& a : arguments) args << a.arg(dir.path());
        MessageWatch watch;
        watch.arm();
        w->openArguments(args);
        // A file named that cannot be opened is said to be so, with its reason.
        const auto boxes = w->findChildren<QMessageBox*>();
        // No box when nothing was named or a picture came up, and exactly one otherwise: gone.bmp
        // gives 1, an empty list gives 0.
        QCOMPARE(boxes.size(), arguments.isEmpty() || !shown.isEmpty() ? 0 : 1);
        // The boxes are children of the window and still exist after the call; they are removed
        // here so none stays open over the checks that follow.
        for (QMessageBox* b : boxes) delete b;
        const QImage want = shown == "p" ? p : shown == "q" ? q : before;
        QCOMPARE(w->picMain->Image(), want);
        QCOMPARE(w->picSub1->Image(), want);
        // Taking just the file name lets a path and a file URL be checked alike. The label shows
        // the first argument even if it could not be opened.
        if (!arguments.isEmpty())
            QCOMPARE(w->lblPath->text(), dir.filePath(QFileInfo(arguments.first()).fileName()));
        for (auto* t : w->txt1) QCOMPARE(t->isVisible(), shown.isEmpty());
    }

    // Opening a file hides the help texts, the pork's after 「戻」 too; a refused
    // file leaves them, with the built-in picture they speak of.
    void openHidesTheHelpTexts() {
        const QString good = writeFile(dir.filePath("help.bmp"), encoded(solid(9, 9, 0), "BMP"));
        const QString bad = writeFile(dir.filePath("help.jpg"), "no picture");
        // The bad file has to come first: once a good one has hidden the texts, their staying
        // visible could no longer be tested.
        open({bad});
        for (auto* t : w->txt1) QVERIFY(t->isVisible());
        open({good});
        for (auto* t : w->txt1) QVERIFY(!t->isVisible());
        w->cmdRet_Click(); // the pork and its text
        QVERIFY(w->txt1[0]->isVisible());
        open({good});
        QVERIFY(!w->txt1[0]->isVisible());
    }

    // Only files are taken: dropped text is refused at the door.
    void dropOfTextIsRefused() {
        QMimeData data;
        // Reads like a path to a picture, but it is set as text and carries no URL.
        data.setText(QStringLiteral("/tmp/some.bmp"));
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(w->picMain, &enter);
        QVERIFY(!enter.isAccepted());
    }

    void swap() {
        // Both built-in pictures are kept before anything is drawn or swapped, as the references
        // for every later comparison.
        const QImage map = w->picMain->Picture(), pork = w->picSub2->Picture();
        drawSomething(); // strokes are not kept by the swap
        w->Xf = 1, w->Yf = 1, w->Xn = 5, w->Yn = 5;
        w->txt1_Click(0); // the help texts hidden by the user
        w->cmdRet_Click();
        QCOMPARE(w->picMain->Image(), pork);
        QCOMPARE(w->picMain->size(), QSize(344, 254));
        QCOMPARE(w->picSub1->Picture(), pork);
        // The first press exchanges the two: the map now waits in picSub2, where the pork was.
        QCOMPARE(w->picSub2->Picture(), map);
        QCOMPARE(w->butSwth, kOn);
        QCOMPARE(QList<int>({w->Xf, w->Yf, w->Xn, w->Yn}), QList<int>({0, 0, 0, 0}));
        QCOMPARE(w->txt1[0]->Text(), porkHelpText());
        QVERIFY(w->txt1[0]->isVisible());
        QVERIFY(!w->txt1[3]->isVisible() && !w->txt1[1]->isVisible());
        QCOMPARE(w->cmdRet->toolTip(), QStringLiteral("元の画に戻れます"));
        QTRY_COMPARE(QApplication::focusWidget(), w->cmdScan);
        // A Shift+click brings back the pork.
        Gesture{w->picMain}.click(3, 3, Qt::ShiftModifier);
        QCOMPARE(w->picMain->Image(), pork);
        // Later presses bring back the map, again and again.
        for (int press = 0; press < 2; ++press) {
            w->cmdDai_Click(); // what was zoomed after the swap is gone too
            w->Xf = 2, w->Yf = 3, w->Xn = 6, w->Yn = 7;
            w->cmdSyo->setFocus();
            // From the second press on this does not alternate: the map comes back every time, and
            // the pork does not return.
            w->cmdRet_Click();
            QCOMPARE(QList<int>({w->Xf, w->Yf, w->Xn, w->Yn}), QList<int>({0, 0, 0, 0}));
            QTRY_COMPARE(QApplication::focusWidget(), w->cmdScan);
            QCOMPARE(w->picMain->Image(), map);
            QCOMPARE(w->picSub1->Picture(), map);
            QVERIFY(!w->txt1[0]->isVisible());
            QCOMPARE(w->cmdRet->toolTip(), QStringLiteral("元の画に戻れます"));
        }
    }

    void swapAfterOpening() {
        const QString before = writeFile(dir.filePath(QStringLiteral("before.bmp")),
                                         encoded(solid(12, 10, qRgb(1, 1, 1)), "BMP"));
        const QString after = writeFile(dir.filePath(QStringLiteral("after.bmp")),
                                        encoded(solid(14, 10, qRgb(2, 2, 2)), "BMP"));
        open({before}); // this becomes the picture the swap keeps
        w->cmdRet_Click();
        open({after});
        QCOMPARE(w->picMain->Picture().size(), QSize(14, 10));
        // The second press brings back what the first one put aside, the 12 by 10 picture; the 14
        // by 10 one opened in between is not kept.
        w->cmdRet_Click();
        QCOMPARE(w->picMain->Picture().size(), QSize(12, 10));
        QCOMPARE(w->picSub1->Picture().size(), QSize(12, 10));
    }
};

// Supplies main with a QApplication and hands the command line to Qt Test, which is what lets the
// child runs above pick functions by name. The moc file is included because the Q_OBJECT class is
// declared in this source file and not in a header.
QTEST_MAIN(TestImageOps)
#include "test_imageops.moc"
