// Hostile files around the pictures: FIFOs where a file is read, names that are
// not UTF-8, check images that cannot be written, folders of other files.
// pixanta-measure is run by a shell, so that names go as bytes and limits apply.

#include "Support.h"

#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file of these bytes under a name of bytes (a name Qt could not give back).
void writeBytes(const QByteArray& path, const QByteArray& bytes) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY2(fd >= 0, path.constData());
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}

struct Shell {
    int status = -1; // -1: still running after a minute, a hang
    QString out, err;
};

// The script run by sh in `folder`, pixanta-measure as "$0"; `\377` in a
// printf'ed name is the byte 0xFF.
Shell shell(const QString& folder, const QString& script) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), script, QStringLiteral(MEASURE_BINARY)});
    p.waitForStarted();
    p.closeWriteChannel();
    Shell s;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return s;
    }
    s.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    s.out = QString::fromUtf8(p.readAllStandardOutput());
    s.err = QString::fromUtf8(p.readAllStandardError());
    return s;
}

// Pixels of red below 128, counted by the test's own loop.
std::uint64_t darkRed(const QImage& img) {
    std::uint64_t n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += qRed(img.pixel(x, y)) < 128;
    return n;
}

const QImage kPic = patterned(40, 30, 7);
const QImage kSmall = patterned(24, 16, 8), kOther = patterned(30, 20, 9);

} // namespace

// A temporary folder removed by rm, which takes any name Qt cannot give back.
struct Scratch {
    QTemporaryDir dir;
    Scratch() { dir.setAutoRemove(false); }
    ~Scratch() { QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), dir.path()}); }
};

class TestHostileFiles : public QObject {
    Q_OBJECT

    // A fresh folder a case: pictures, a regions file, a recipe, a part of a
    // shard's output, FIFOs with no writer, and the same under names of bytes.
    QString fixture(QTemporaryDir& dir) {
        const QByteArray at = QFile::encodeName(dir.path()) + '/';
        const QByteArray png = encoded(kPic, "PNG");
        writeBytes(at + "pic.png", png);
        writeBytes(at + "regions.csv", "name,shape\na,\"0,0,20,10\"\n");
        writeBytes(at + "recipe.toml", "channel = \"red\"\nrange = [\"0-127\"]\n");
        writeBytes(at + "fifo-regions.toml", "regions = \"fifo\"\n");
        writeBytes(at + "plain", "a file, not a folder");
        ::mkfifo((at + "fifo").constData(), 0644);
        ::mkfifo((at + "fifo.toml").constData(), 0644);
        ::mkdir((at + "m").constData(), 0755);
        ::mkfifo((at + "m/pic.jpg").constData(), 0644);
        // names of bytes: a folder, a recipe and a regions file in it, a part
        ::mkdir((at + "b\xff").constData(), 0755);
        writeBytes(at + "b\xff/r\xfe.toml", "channel = \"red\"\nrange = [\"0-127\"]\n"
                                            "regions = \"g.csv\"\n");
        writeBytes(at + "b\xff/g.csv", "name,shape\na,\"0,0,20,10\"\n");
        writeBytes(at + "b\xff/g\xfd.csv", "name,shape\na,\"0,0,20,10\"\n");
        for (int k = 1; k <= 2; ++k) {
            const Shell part = shell(
                dir.path(), QStringLiteral("exec \"$0\" --shard %1/2 pic.png pic.png").arg(k));
            writeBytes(at + (k == 1 ? "p\xfc.csv" : "q.csv"), part.out.toUtf8());
        }
        // a walk: a picture, one in a subfolder of the same name, files that are not
        ::mkdir((at + "batch").constData(), 0755);
        ::mkdir((at + "batch/sub").constData(), 0755);
        writeBytes(at + "batch/G.jpg", encoded(kSmall, "JPEG"));
        writeBytes(at + "batch/sub/G.png", encoded(kOther, "PNG"));
        writeBytes(at + "batch/notes.txt", "not a picture");
        writeBytes(at + "batch/fake.TIF", "not a picture, but named as one");
        writeBytes(at + "batch/empty.webp", {});
        return dir.path();
    }

  private slots:
    // Wherever a file is read, anything but a regular file is refused at once, and
    // a name is the system's bytes.
    void specialFiles_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");    // on standard error
        QTest::addColumn<QByteArray>("made"); // a file the run wrote
        QTest::newRow("a FIFO as --recipe")
            << "exec \"$0\" --recipe fifo pic.png" << 2 << "fifo: not a file" << QByteArray();
        QTest::newRow("a FIFO as --regions")
            << "exec \"$0\" --regions fifo pic.png" << 2 << "fifo: not a file" << QByteArray();
        QTest::newRow("a FIFO as a merge part")
            << "exec \"$0\" --merge fifo" << 2 << "fifo: not a file" << QByteArray();
        QTest::newRow("a FIFO as a recipe's regions file")
            << "exec \"$0\" --recipe fifo-regions.toml pic.png" << 2 << "fifo: not a file"
            << QByteArray();
        QTest::newRow("a FIFO named as the check image")
            << "exec \"$0\" --marks m pic.png" << 0 << "" << QByteArray("m/pic-2.jpg");
        QTest::newRow("a FIFO as the picture") << "exec \"$0\" fifo" << 1 << "" << QByteArray();
        QTest::newRow("a recipe and its regions under names of bytes")
            << "exec \"$0\" --recipe \"$(printf 'b\\377/r\\376.toml')\" pic.png" << 0 << ""
            << QByteArray();
        QTest::newRow("regions under a name of bytes")
            << "exec \"$0\" --regions \"$(printf 'b\\377/g\\375.csv')\" pic.png" << 0 << ""
            << QByteArray();
        QTest::newRow("check images into a folder of bytes")
            << "exec \"$0\" --marks \"$(printf 'n\\373')\" pic.png" << 0 << ""
            << QByteArray("n\xfb/pic.jpg");
        QTest::newRow("a merge part under a name of bytes")
            << "exec \"$0\" --merge \"$(printf 'p\\374.csv')\" q.csv" << 0 << "" << QByteArray();
    }
    void specialFiles() {
        QFETCH(QString, script);
        QFETCH(int, status);
        QFETCH(QString, says);
        QFETCH(QByteArray, made);
        Scratch scratch;
        const QString folder = fixture(scratch.dir);
        const Shell run = shell(folder, script);
        QVERIFY2(run.status != -1, "hung");
        QVERIFY2(run.status == status, qPrintable(QString::number(run.status) + run.err));
        QVERIFY2(run.err.contains(says), qPrintable(run.err));
        if (status == 0) QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
        if (!made.isEmpty()) {
            struct stat st {};
            const QByteArray path = QFile::encodeName(folder) + '/' + made;
            QVERIFY2(::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode), made.constData());
        }
        // the FIFO is left a FIFO, and the folder with U+FFFD for the byte is not made
        struct stat st {};
        QVERIFY(::stat((QFile::encodeName(folder) + "/m/pic.jpg").constData(), &st) == 0 &&
                S_ISFIFO(st.st_mode));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/n\uFFFD")));
    }

    // Rows measured are written before a run stops; every fault names the
    // system's reason; check images mirror a walk's folders and are named in
    // their rows; a walk's files named as pictures get their row, the rest are
    // counted. Rows are "path>check image", "path>!" for an error row.
    void outputToTheEnd_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");
        QTest::addColumn<QStringList>("rows");
        const QString red = QStringLiteral("exec \"$0\" --channel red --range 0-127 ");
        QTest::newRow("a check image the system will not take")
            << "ulimit -f 1; trap '' XFSZ; " + red + "--marks out pic.png batch/sub/G.png" << 3
            << "cannot write out/pic.jpg: File too large" << QStringList{"pic.png>"};
        QTest::newRow("the check images' folder a file, before any picture")
            << red + "--marks plain --files-from fifo" << 3
            << "cannot make the folder plain: Not a directory" << QStringList();
        QTest::newRow("the check images' folder under a file")
            << red + "--marks plain/sub pic.png" << 3
            << "cannot make the folder plain/sub: Not a directory" << QStringList();
        QTest::newRow("a walk mirrored")
            << red + "--marks out -r batch" << 1 << "batch: 1 file is not a picture, skipped"
            << QStringList{"batch/G.jpg>out/G.jpg", "batch/empty.webp>!", "batch/fake.TIF>!",
                           "batch/sub/G.png>out/sub/G.jpg"};
        QTest::newRow("a walk's folder ending in a slash")
            << red + "--marks out/ batch/" << 1 << "batch/: 1 file is not a picture, skipped"
            << QStringList{"batch/G.jpg>out/G.jpg", "batch/empty.webp>!", "batch/fake.TIF>!"};
        QTest::newRow("pictures named themselves, flat")
            << red + "--marks out batch/G.jpg batch/sub/G.png" << 0 << ""
            << QStringList{"batch/G.jpg>out/G.jpg", "batch/sub/G.png>out/G-2.jpg"};
        QTest::newRow("no check images, no column")
            << red + "pic.png" << 0 << "" << QStringList{"pic.png"};
    }
    void outputToTheEnd() {
        QFETCH(QString, script);
        QFETCH(int, status);
        QFETCH(QString, says);
        QFETCH(QStringList, rows);
        Scratch scratch;
        const QString folder = fixture(scratch.dir);
        const Shell run = shell(folder, script);
        QVERIFY2(run.status != -1, "hung");
        QVERIFY2(run.status == status, qPrintable(QString::number(run.status) + run.err));
        QVERIFY2(run.err.contains(says), qPrintable(run.err));
        QVERIFY2(!run.err.contains(QStringLiteral("Unknown")), qPrintable(run.err));
        const QList<QStringList> table = tableRows(run.out, ',');
        QVERIFY(!table.isEmpty()); // the header, always
        const QStringList head = table.first();
        const qsizetype marks = head.indexOf(QStringLiteral("check_image"));
        QCOMPARE(marks >= 0, script.contains(QStringLiteral("--marks")));
        QCOMPARE(table.size() - 1, rows.size());
        const QMap<QString, QImage> pictures = {
            {"pic.png", kPic}, {"batch/G.jpg", kSmall}, {"batch/sub/G.png", kOther}};
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QStringList want = rows[i].split(QLatin1Char('>'));
            const QStringList& got = table[i + 1];
            QCOMPARE(got[head.indexOf(QStringLiteral("path"))], want[0]);
            const QString error = got[head.indexOf(QStringLiteral("error"))];
            QCOMPARE(error.isEmpty(), want.value(1) != QLatin1String("!"));
            if (!error.isEmpty()) continue;
            // measured: its count by the test's own loop (PNG: the pixels as made)
            if (want[0].endsWith(QLatin1String(".png")))
                QCOMPARE(got[head.indexOf(QStringLiteral("count"))].toULongLong(),
                         darkRed(pictures[want[0]]));
            if (marks < 0) continue;
            QCOMPARE(got[marks], want[1]);
            // the check image named is the picture's: its size tells it
            if (!want[1].isEmpty())
                QCOMPARE(QImage(QDir(folder).filePath(want[1])).size(), pictures[want[0]].size());
        }
    }

    // The window given a recipe that is a FIFO on its command line refuses it at
    // once, said, and keeps its picture.
    void windowRecipeFifo() {
        Scratch scratch;
        const QString folder = fixture(scratch.dir);
        auto w = openWindow();
        const QImage before = w->picMain->Image();
        AnswerMessages answer;
        w->openArguments({QStringLiteral("pixanta"), folder + QStringLiteral("/fifo.toml")});
        QTRY_VERIFY(answer.answered > 0);
        QCOMPARE(w->picMain->Image(), before);
    }
};

QTEST_MAIN(TestHostileFiles)
#include "test_hostile_files.moc"
