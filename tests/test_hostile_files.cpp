// Hostile files around the pictures: FIFOs where a file is read, names that are
// not UTF-8, check images that cannot be written, folders of other files.
// pixanta-measure is run by a shell, so that names go as bytes and limits apply.

#include "Support.h"
#include "core/Platform.h"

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
// printf'ed name is the byte 0xFF. A run past `seconds` is a hang.
Shell shell(const QString& folder, const QString& script, int seconds = 60) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), script, QStringLiteral(MEASURE_BINARY)});
    p.waitForStarted();
    p.closeWriteChannel();
    Shell s;
    if (!p.waitForFinished(seconds * 1000)) {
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

// A grey picture's sample at x, y, as the TIFFs below hold it.
int sample(quint64 x, quint64 y) {
    return int((x * 7 + y * 13) & 255);
}

// A grey 8-bit uncompressed TIFF, little-endian, classic or BigTIFF, written by
// hand: in tiles of across x down, or strips of `down` rows (across 0). `hole`:
// every tile's offset and length 0, the tables a hole in a sparse file, so that
// a picture of any size costs no disk. `empty`: that unit's offset (`at`) or
// length made 0. `orientation` < 0: no tag.
struct Tiff {
    bool big = false;
    quint64 width = 0, height = 0, across = 0, down = 0;
    int orientation = -1;
    bool hole = false;
    qint64 empty = -1;
    bool at = false;

    bool write(const QString& path) const {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        const bool tiled = across > 0;
        const quint64 uw = tiled ? across : width, uh = down;
        const quint64 columns = (width + uw - 1) / uw, n = columns * ((height + uh - 1) / uh);
        QByteArray out;
        auto put = [&out](quint64 v, int bytes) {
            for (int b = 0; b < bytes; ++b) out.append(char((v >> (8 * b)) & 0xFF));
        };
        const int word = big ? 8 : 4;
        out.append("II", 2);
        put(big ? 43 : 42, 2);
        if (big) put(8, 2), put(0, 2);
        const qsizetype ifdAt = out.size();
        put(0, word); // the IFD's place, set below
        std::vector<quint64> offsets(hole ? 0 : n), lengths(hole ? 0 : n);
        for (quint64 i = 0; !hole && i < n; ++i) {
            const quint64 x0 = (i % columns) * uw, y0 = (i / columns) * uh;
            const quint64 rows = tiled ? uh : std::min(uh, height - y0);
            offsets[i] = quint64(out.size());
            for (quint64 y = y0; y < y0 + rows; ++y)
                for (quint64 x = x0; x < x0 + uw; ++x)
                    out.append(char(x < width && y < height ? sample(x, y) : 0));
            lengths[i] = quint64(out.size()) - offsets[i];
        }
        if (empty >= 0) (at ? offsets : lengths)[size_t(empty)] = 0;
        // the tables: written, or left a hole of zeros
        const quint64 offsetsAt = quint64(out.size()), lengthsAt = offsetsAt + n * quint64(word);
        if (!hole) {
            for (const quint64 v : offsets) put(v, word);
            for (const quint64 v : lengths) put(v, word);
        }
        const quint64 ifd = lengthsAt + n * quint64(word);
        for (int b = 0; b < word; ++b) out[ifdAt + b] = char((ifd >> (8 * b)) & 0xFF);
        if (f.write(out) != out.size() || !f.seek(qint64(ifd))) return false;
        out.clear();
        struct Entry {
            int tag, type;
            quint64 count, value;
        };
        const int longType = big ? 16 : 4; // LONG8 or LONG
        std::vector<Entry> e = {{256, 4, 1, width},
                                {257, 4, 1, height},
                                {258, 3, 1, 8},
                                {259, 3, 1, 1},
                                {262, 3, 1, 1}};
        if (!tiled) e.push_back({273, longType, n, offsetsAt});
        if (orientation >= 0) e.push_back({274, 3, 1, quint64(orientation)});
        e.push_back({277, 3, 1, 1});
        if (!tiled) e.push_back({278, 4, 1, uh}), e.push_back({279, longType, n, lengthsAt});
        e.push_back({284, 3, 1, 1});
        if (tiled)
            e.insert(e.end(), {{322, 4, 1, uw},
                               {323, 4, 1, uh},
                               {324, longType, n, offsetsAt},
                               {325, longType, n, lengthsAt}});
        put(e.size(), big ? 8 : 2);
        for (const Entry& x : e) {
            put(quint64(x.tag), 2), put(quint64(x.type), 2), put(x.count, word);
            // a table of one entry is held in the entry itself
            const bool table = x.tag == 273 || x.tag == 279 || x.tag == 324 || x.tag == 325;
            quint64 v = x.value;
            if (table && n == 1) v = x.tag == 273 || x.tag == 324 ? offsets.at(0) : lengths.at(0);
            put(v, word);
        }
        put(0, word);
        return f.write(out) == out.size();
    }
    // Samples below 128, by the test's own loop.
    quint64 dark() const {
        quint64 count = 0;
        for (quint64 y = 0; y < height; ++y)
            for (quint64 x = 0; x < width; ++x) count += sample(x, y) < 128;
        return count;
    }
};

const QImage kPic = patterned(40, 30, 7);
const QImage kSmall = patterned(24, 16, 8), kOther = patterned(30, 20, 9);

} // namespace

// A temporary folder removed by rm, which takes any name Qt cannot give back.
struct Scratch {
    QTemporaryDir dir;
    Scratch() { dir.setAutoRemove(false); }
    ~Scratch() { QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), dir.path()}); }
};

Q_DECLARE_METATYPE(Tiff)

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
        // links to nothing: one named as a picture gets its row, the other is counted
        ::symlink("nowhere", (at + "batch/gone.png").constData());
        ::symlink("nowhere", (at + "batch/gone.txt").constData());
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
        QTest::newRow("a contact sheet under a name of bytes")
            << "exec \"$0\" --sheet \"$(printf 'b\\377/s\\372.jpg')\" pic.png" << 0 << ""
            << QByteArray("b\xff/s\xfa.jpg");
        QTest::newRow("a merge part under a name of bytes")
            << "exec \"$0\" --merge \"$(printf 'p\\374.csv')\" q.csv" << 0 << "" << QByteArray();
    }
    void specialFiles() {
        QFETCH(QString, script);
        QFETCH(int, status);
        QFETCH(QString, says);
        QFETCH(QByteArray, made);
        if (platform::portable() && script.contains(QLatin1String("printf")))
            QSKIP("a portable build names files as Qt does, in the system's encoding");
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
            << red + "--marks out -r batch" << 1 << "batch: 2 files are not pictures, skipped"
            << QStringList{"batch/G.jpg>out/G.jpg", "batch/empty.webp>!", "batch/fake.TIF>!",
                           "batch/gone.png>!", "batch/sub/G.png>out/sub/G.jpg"};
        QTest::newRow("a walk's folder ending in a slash")
            << red + "--marks out/ batch/" << 1 << "batch/: 2 files are not pictures, skipped"
            << QStringList{"batch/G.jpg>out/G.jpg", "batch/empty.webp>!", "batch/fake.TIF>!",
                           "batch/gone.png>!"};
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
        // the system's reason, where the build asks the system itself
        const QString said = platform::portable() ? says.section(QLatin1Char(':'), 0, 0) : says;
        QVERIFY2(run.err.contains(said), qPrintable(run.err));
        QVERIFY2(!run.err.contains(QStringLiteral("Unknown")), qPrintable(run.err));
        // A folder for the check images that cannot be had stops the run before
        // anything is written; otherwise the header always comes.
        if (says.startsWith(QLatin1String("cannot make the folder"))) {
            QCOMPARE(run.out, QString());
            return;
        }
        const QList<QStringList> table = tableRows(run.out, ',');
        QVERIFY(!table.isEmpty());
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

    // A merge trusts nothing its parts say: each edit of a part made by a real run
    // is refused, naming the part and the line, or (regions of one name) merged
    // in input order. `sets` are "column=value" for data row `line` (0: every
    // row) of part `part` (0: every part).
    void mergeParts_data() {
        QTest::addColumn<QString>("kind"); // shards, tiles, regions
        QTest::addColumn<int>("part");
        QTest::addColumn<int>("line");
        QTest::addColumn<QStringList>("sets");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");
        const QString nul = QStringLiteral("5") + QChar(0);
        QTest::newRow("shards as made") << "shards" << 0 << 0 << QStringList() << 0 << "";
        QTest::newRow("tiles as made") << "tiles" << 0 << 0 << QStringList() << 0 << "";
        QTest::newRow("a NUL inside a count")
            << "tiles" << 1 << 1 << QStringList{"count=" + nul} << 2
            << "part1.csv: line 2: count is not a whole count: '5\\x00'";
        QTest::newRow("a count with a sign") << "shards" << 2 << 1 << QStringList{"count=+5"} << 2
                                             << "part2.csv: line 2: count is not a whole count";
        QTest::newRow("a count past 64 bits")
            << "tiles" << 2 << 1 << QStringList{"count=18446744073709551616"} << 2
            << "part2.csv: line 2: count is not a whole count";
        QTest::newRow("a count above its total")
            << "shards" << 1 << 2 << QStringList{"count=1201"} << 2
            << "part1.csv: line 3: count 1201 is above total 1200";
        QTest::newRow("a total of 0 under a count")
            << "tiles" << 2 << 2 << QStringList{"count=5", "total=0"} << 2
            << "part2.csv: line 3: count 5 is above total 0";
        QTest::newRow("a bin above the total")
            << "shards" << 1 << 1 << QStringList{"bin_0_4=1201"} << 2
            << "part1.csv: line 2: bin_0_4 1201 is above total 1200";
        QTest::newRow("a total above the picture's pixels")
            << "shards" << 2 << 1 << QStringList{"total=1201", "count=0"} << 2
            << "part2.csv: line 2: total 1201 is more than the picture's 40 x 30 pixels";
        QTest::newRow("sums passing 2^64")
            << "tiles" << 0 << 1
            << QStringList{"width=4294967296", "height=4294967296", "total=9223372036854775808",
                           "count=9223372036854775808"}
            << 2 << "part2.csv: line 2: count summed over the parts passes 2^64";
        QTest::newRow("tiles 7/5") << "tiles" << 1 << 0 << QStringList{"part=tiles 7/5"} << 2
                                   << "part1.csv: line 2: 'tiles 7/5' is not a part";
        QTest::newRow("tiles 0/5") << "tiles" << 2 << 0 << QStringList{"part=tiles 0/5"} << 2
                                   << "part2.csv: line 2: 'tiles 0/5' is not a part";
        QTest::newRow("a label that changes within a part")
            << "shards" << 1 << 2 << QStringList{"part=shard 2/2"} << 2
            << "part1.csv: line 3: part 'shard 2/2' under the part's first 'shard 1/2'";
        QTest::newRow("regions of one name, in input order")
            << "regions" << 0 << 0 << QStringList() << 0 << "";
        QTest::newRow("a region out of its place")
            << "regions" << 1 << 2 << QStringList{"region_index=3"} << 2
            << "part1.csv: line 3: region 3 follows region 1";
        QTest::newRow("a region first out of its place")
            << "regions" << 2 << 1 << QStringList{"region_index=2"} << 2
            << "part2.csv: line 2: region 2 of p2.png comes first";
    }
    void mergeParts() {
        QFETCH(QString, kind);
        QFETCH(int, part);
        QFETCH(int, line);
        QFETCH(QStringList, sets);
        QFETCH(int, status);
        QFETCH(QString, says);
        QTemporaryDir dir;
        const QImage p1 = patterned(40, 30, 1), p2 = patterned(40, 30, 2),
                     p3 = patterned(40, 30, 3);
        writeFile(dir.filePath(QStringLiteral("p1.png")), encoded(p1, "PNG"));
        writeFile(dir.filePath(QStringLiteral("p2.png")), encoded(p2, "PNG"));
        writeFile(dir.filePath(QStringLiteral("p3.png")), encoded(p3, "PNG"));
        QVERIFY(patterned(64, 300, 4).save(dir.filePath(QStringLiteral("t1.tif")), "TIFF"));
        QVERIFY(patterned(64, 300, 5).save(dir.filePath(QStringLiteral("t2.tif")), "TIFF"));
        writeFile(dir.filePath(QStringLiteral("same.csv")),
                  "name,shape\na,\"0,0,20,10\"\na,\"10,10,30,20\"\n");
        const QString measure = QStringLiteral(
            "exec \"$0\" --channel red --range 0-127 --histogram --%1 %2/2 %3 > part%2.csv");
        const QString files = kind == QLatin1String("tiles")     ? QStringLiteral("t1.tif t2.tif")
                              : kind == QLatin1String("regions") ? QStringLiteral("--regions "
                                                                                  "same.csv p1.png "
                                                                                  "p2.png p3.png")
                                                                 : QStringLiteral("p1.png p2.png "
                                                                                  "p3.png");
        for (int k = 1; k <= 2; ++k) {
            const Shell made = shell(
                dir.path(),
                measure.arg(kind == QLatin1String("tiles") ? "tiles" : "shard").arg(k).arg(files));
            QVERIFY2(made.status == 0, qPrintable(made.err));
            QFile f(dir.filePath(QStringLiteral("part%1.csv").arg(k)));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QList<QStringList> table = tableRows(QString::fromUtf8(f.readAll()), ',');
            f.close();
            QVERIFY(table.size() >= 2);
            if (part != 0 && part != k) continue;
            for (qsizetype r = 1; r < table.size(); ++r) {
                if (line != 0 && r != line) continue;
                for (const QString& set : sets) {
                    const qsizetype column = table[0].indexOf(set.section(QLatin1Char('='), 0, 0));
                    QVERIFY2(column >= 0, qPrintable(set));
                    table[r][column] = set.section(QLatin1Char('='), 1);
                }
            }
            QByteArray text;
            for (const QStringList& row : table) {
                QStringList fields;
                for (QString v : row)
                    fields << (v.contains(QLatin1Char(',')) || v.contains(QLatin1Char('"'))
                                   ? QLatin1Char('"') + v.replace(QLatin1Char('"'), "\"\"") +
                                         QLatin1Char('"')
                                   : v);
                text += fields.join(QLatin1Char(',')).toUtf8() + '\n';
            }
            writeFile(f.fileName(), text);
        }
        const Shell merged =
            shell(dir.path(), QStringLiteral("exec \"$0\" --merge part1.csv part2.csv"));
        QVERIFY2(merged.status == status, qPrintable(QString::number(merged.status) + merged.err));
        QVERIFY2(merged.err.contains(says), qPrintable(merged.err));
        if (status != 0) return;
        // as one run: the files in input order, each region in its place, the
        // counts by the test's own loop
        const QList<QStringList> rows = tableRows(merged.out, ',');
        const QStringList head = rows.first();
        QVERIFY(!head.contains(QStringLiteral("part")));
        QVERIFY(!head.contains(QStringLiteral("region_index")));
        QStringList paths;
        for (qsizetype r = 1; r < rows.size(); ++r) paths << rows[r][head.indexOf("path")];
        if (kind == QLatin1String("tiles")) {
            QCOMPARE(paths, QStringList({"t1.tif", "t2.tif"}));
            QCOMPARE(rows[1][head.indexOf("count")].toULongLong(), darkRed(patterned(64, 300, 4)));
            QCOMPARE(rows[2][head.indexOf("count")].toULongLong(), darkRed(patterned(64, 300, 5)));
        } else if (kind == QLatin1String("regions")) {
            QCOMPARE(paths,
                     QStringList({"p1.png", "p1.png", "p2.png", "p2.png", "p3.png", "p3.png"}));
            QCOMPARE(rows[3][head.indexOf("count")].toULongLong(), darkRed(p2.copy(0, 0, 20, 10)));
            QCOMPARE(rows[4][head.indexOf("count")].toULongLong(),
                     darkRed(p2.copy(10, 10, 20, 10)));
        } else {
            QCOMPARE(paths, QStringList({"p1.png", "p2.png", "p3.png"}));
            QCOMPARE(rows[2][head.indexOf("count")].toULongLong(), darkRed(p2));
        }
    }

    // A TIFF's tiles and strips: one without data is refused as missing, not
    // counted as zeros; past the limit of tiles is refused before any table is
    // read (a sparse BigTIFF whose tables would be 625 MB); an Orientation
    // outside 1 to 8 is read as 1. Both paths: pixanta-measure streams the file,
    // picture::load (the window's) reads it whole.
    void tiffUnits_data() {
        QTest::addColumn<Tiff>("tiff");
        QTest::addColumn<QString>("error"); // empty: measured
        QTest::addColumn<bool>("turned");   // width and height swapped
        Tiff tiles;
        tiles.width = 64, tiles.height = 48, tiles.across = 16, tiles.down = 16;
        Tiff strips = tiles;
        strips.across = 0, strips.down = 5;
        QTest::newRow("tiles as made") << tiles << "" << false;
        QTest::newRow("strips as made") << strips << "" << false;
        Tiff t = tiles;
        t.empty = 5;
        QTest::newRow("a tile of length 0") << t << "without data" << false;
        t.at = true;
        QTest::newRow("a tile at offset 0") << t << "without data" << false;
        t = strips;
        t.empty = 9; // the last, of 3 rows
        QTest::newRow("a strip of length 0") << t << "without data" << false;
        t.big = true, t.empty = -1;
        QTest::newRow("a BigTIFF in strips as made") << t << "" << false;
        t = tiles;
        t.big = true, t.empty = 0, t.at = true;
        QTest::newRow("a BigTIFF's first tile at offset 0") << t << "without data" << false;
        t = tiles;
        t.width = 4096, t.height = 4096, t.hole = true;
        QTest::newRow("65536 tiles, all without data") << t << "without data" << false;
        t.big = true, t.width = 100000, t.height = 100000;
        QTest::newRow("a BigTIFF of 100000 x 100000 in 16 x 16 tiles, all 0")
            << t << "more than 4194304 tiles or strips" << false;
        t = Tiff();
        t.width = 1, t.height = 4194304, t.down = 1;
        QTest::newRow("strips at the limit, 4194304") << t << "" << false;
        t.height = 4194305;
        QTest::newRow("one strip past the limit") << t << "more than 4194304 tiles" << false;
        for (const int o : {0, 9, 65535}) {
            t = strips;
            t.orientation = o;
            QTest::addRow("Orientation %d", o) << t << "" << false;
        }
        t = strips;
        t.orientation = 6; // a sound one is still applied
        QTest::newRow("Orientation 6") << t << "" << true;
    }
    void tiffUnits() {
        QFETCH(Tiff, tiff);
        QFETCH(QString, error);
        QFETCH(bool, turned);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.tif"));
        QVERIFY(tiff.write(path));
        // 4194304 strips take a while under the sanitizers
        const Shell run = shell(dir.path(),
                                QStringLiteral("exec \"$0\" --format jsonl --channel red --range "
                                               "0-127 t.tif"),
                                400);
        QVERIFY2(run.status == (error.isEmpty() ? 0 : 1), qPrintable(run.err));
        const QList<QJsonObject> rows = jsonRows(run.out);
        QCOMPARE(rows.size(), 1);
        const QJsonObject& row = rows.first();
        QString why;
        const std::optional<QImage> whole = picture::load(path, &why);
        if (!error.isEmpty()) {
            QVERIFY2(row[QStringLiteral("error")].toString().contains(error),
                     qPrintable(row[QStringLiteral("error")].toString()));
            QVERIFY(row[QStringLiteral("count")].isNull());
            QVERIFY(!whole);
            return;
        }
        QVERIFY2(row[QStringLiteral("error")].isNull(),
                 qPrintable(row[QStringLiteral("error")].toString()));
        const QSize stored(int(tiff.width), int(tiff.height));
        const QSize shown = turned ? stored.transposed() : stored;
        QCOMPARE(row[QStringLiteral("width")].toInteger(), shown.width());
        QCOMPARE(row[QStringLiteral("height")].toInteger(), shown.height());
        QCOMPARE(quint64(row[QStringLiteral("count")].toInteger()), tiff.dark());
        if (!picture::fits(qint64(tiff.width), qint64(tiff.height))) return; // streamed only
        QVERIFY2(whole, qPrintable(why));
        QCOMPARE(whole->size(), shown);
        if (!turned) QCOMPARE(qRed(whole->pixel(5, 7)), sample(5, 7));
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
