// Recipes: a file of settings that pixanta-measure and the window read alike.
// The command line's rows with a recipe are its rows with the same options;
// an option given replaces the recipe's; a bad recipe names its line and
// measures nothing. The window takes a recipe opened or dropped, and copies its
// own settings as one that pixanta-measure measures to the same counts.

#include "MemoryStatus.h"
#include "Support.h"
#include "measure/ScaleDialog.h"

#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Each row without its recipe column, which the plain options do not have.
QList<QJsonObject> withoutDigest(QList<QJsonObject> rows) {
    // The rows come in by value, so the caller's list keeps its digests and can still be checked
    // against sha8 afterwards.
    for (QJsonObject& r : rows) r.remove(QStringLiteral("recipe"));
    return rows;
}

// The first 8 hex digits, that is 4 bytes, of the SHA-256 of the UTF-8 text. This is the form in
// which rows name their recipe, so tests can compute the expected digest from printed recipe text
// alone.
QString sha8(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(8));
}

} // namespace

// Runs the pixanta-measure program as a separate process and the window inside the test, and
// compares the two. Most tests write a recipe into a shared temporary folder, measure a picture
// with it, and compare the rows with those of equivalent options or with the window's last scan.
// Two pictures and two region files made in initTestCase serve all tests; the recipe files are
// overwritten row by row.
class TestRecipes : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Paths of the two shared pictures, field.png (900 x 700) and photo.png (640 x 480).
    // initTestCase sets them before any other test runs.
    QString picture, photo;

    QString path(const QString& name) const { return dir.filePath(name); }
    // Writes text as UTF-8 below the temporary folder and returns the path. Missing folders are
    // made first, since names such as sub/r.toml need one.
    QString file(const QString& name, const QString& text) {
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        return writeFile(path(name), text.toUtf8());
    }
    // Runs the program with a chosen working folder, which decides where relative paths on the
    // command line lead. Tests use this to tell paths relative to the recipe from paths relative
    // to the program.
    Run measureIn(const QString& folder, const QStringList& args) {
        QProcess p;
        p.setWorkingDirectory(folder);
        p.start(QStringLiteral(MEASURE_BINARY), args);
        p.waitForFinished(120000);
        // A crashed process gives status -1, so it cannot be taken for an exit code of 0 or 2.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

  private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        // Large enough for every thread of the counts, with a transparent corner.
        QImage img = patterned(900, 700, 11).convertToFormat(QImage::Format_ARGB32);
        // Makes the top left 60 x 40 pixels fully transparent, which gives the no-data setting
        // "alpha" something to leave out. PNG keeps the alpha channel, so the corner survives
        // saving.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) img.setPixel(x, y, qRgba(0, 0, 0, 0));
        picture = writeFile(path(QStringLiteral("field.png")), encoded(img, "PNG"));
        // A red square of 30 x 30 pixels as a reference, on a photo-like field.
        QImage ref = patterned(640, 480, 5);
        // The square covers columns 300 to 329 and rows 200 to 229, 900 pixels of (250, 10, 10).
        // It satisfies the reference rule R > 200 and G < 60 used further down.
        for (int y = 200; y < 230; ++y)
            for (int x = 300; x < 330; ++x) ref.setPixel(x, y, qRgb(250, 10, 10));
        photo = writeFile(path(QStringLiteral("photo.png")), encoded(ref, "PNG"));
        // Exercises the CSV reader as well: a header line, shapes quoted because they contain
        // commas, a name with a comma and doubled quotes, polygon corners between pixels, and an
        // exclude column that only one line fills.
        file(QStringLiteral("sub/plots.csv"),
             QStringLiteral("name,shape\nnorth,\"0,0,900,350\"\n\"plot, \"\"b\"\"\",\"POLYGON((100 "
                            "400, 500.5 420.25, 300 690, 100 400))\"\nroad,\"0,300,900,320\","
                            "exclude\n"));
        // The same north and road rectangles without a header line. They match the [[region]]
        // tables of the recipe that is compared with this file.
        file(QStringLiteral("sub/two.csv"),
             QStringLiteral("north,\"0,0,900,350\"\nroad,\"0,300,900,320\",exclude\n"));
    }

    // A recipe measures as its options do; the rows name it by the SHA-256 of the
    // recipe --print-recipe writes for those options, whichever way they came.
    void recipeIsItsOptions_data() {
        QTest::addColumn<QString>("recipe");
        QTest::addColumn<QStringList>("options");
        // The rectangle is given by two corners, here from right to left, and x = 905 lies past
        // the 900-pixel width. Both ways of giving it must order and clip the corners alike. The
        // recipe also puts range before channel, so the order of keys must not matter.
        QTest::newRow("channel, ranges, rectangle")
            << QStringLiteral("# leaf cover\nrange = [\"0-140\", \"141-255\"]\nchannel = "
                              "\"green\"\nrect = [905, 5, 100, 80]\n")
            << QStringList{"--channel", "green",   "--range", "0-140",
                           "--range",   "141-255", "--rect",  "905,5,100,80"};
        QTest::newRow("preset rule and a condition")
            << QStringLiteral("rule = \"canopeo\"\nwhere = \"G > 40\"\n")
            << QStringList{"--rule", "canopeo", "--where", "G > 40"};
        // The recipe says plots.csv and the option sub/plots.csv; both mean the same file, because
        // the recipe's path starts from the recipe's own folder and the option's from the working
        // folder.
        QTest::newRow("regions file beside the recipe, grid, exclusion, no-data")
            << QStringLiteral("channel = \"red\"\nrange = [\"100-255\"]\nregions = "
                              "\"plots.csv\"\ngrid = \"3x2:4\"\nexclude = "
                              "[\"POLYGON((0 0, 50 0, 0 50))\"]\nnodata = \"alpha\"\n")
            << QStringList{
                   "--channel",     "red",    "--range", "100-255",   "--regions",
                   "sub/plots.csv", "--grid", "3x2:4",   "--exclude", "POLYGON((0 0, 50 0, 0 50))",
                   "--nodata",      "alpha"};
        QTest::newRow("regions written in the recipe")
            << QStringLiteral("[[region]]\nname = \"north\"\nshape = \"0,0,900,350\"\n\n"
                              "[[region]]\nname = \"road\"\nshape = \"0,300,900,320\"\n"
                              "exclude = true\n")
            << QStringList{"--regions", "sub/two.csv"};
        QTest::newRow("scale and unit")
            << QStringLiteral("scale = \"10/cm\"\narea-unit = \"mm2\"\nchannel = \"blue\"\n")
            << QStringList{"--scale", "10/cm", "--area-unit", "mm2", "--channel", "blue"};
        // The leading minus belongs to the number, so this text reads as -0.5 to 20 and not as a
        // range with a missing start.
        QTest::newRow("a quantity and its range")
            << QStringLiteral("channel = \"ExG\"\nrange = [\"-0.5-20\"]\n")
            << QStringList{"--channel", "ExG", "--range", "-0.5-20"};
        QTest::newRow("suggested cut") << QStringLiteral("channel = \"red\"\nauto = \"otsu\"\n")
                                       << QStringList{"--channel", "red", "--auto", "otsu"};
    }
    // Measures the same picture once through the recipe and once through the options, then
    // compares the rows. It also checks that both print the same recipe text and that the digest
    // in the rows is taken from that text.
    void recipeIsItsOptions() {
        QFETCH(QString, recipe);
        QFETCH(QStringList, options);
        // The regions file lies beside the recipe, not where the program runs.
        const QString r = file(QStringLiteral("sub/r.toml"), recipe);
        const QStringList jsonl = {QStringLiteral("--format"), QStringLiteral("jsonl")};
        // Started from the root folder, where no sub/plots.csv or plots.csv is expected, so a path
        // taken relative to the working folder would fail.
        const Run viaRecipe =
            measureIn(QDir::rootPath(), jsonl + QStringList{"--recipe", r, picture});
        const Run viaOptions = measureIn(dir.path(), jsonl + options + QStringList{picture});
        QCOMPARE(viaRecipe.status, 0);
        QCOMPARE(viaOptions.status, 0);
        const QList<QJsonObject> rows = jsonRows(viaRecipe.out);
        QVERIFY(!rows.isEmpty());
        QCOMPARE(withoutDigest(rows), jsonRows(viaOptions.out));
        // A run with plain options must not carry the recipe key at all. This is also why
        // withoutDigest is applied to one side only in the comparison above.
        QVERIFY(!jsonRows(viaOptions.out).front().contains(QStringLiteral("recipe")));
        const Run printed = measureIn(dir.path(), options + QStringList{"--print-recipe"});
        QCOMPARE(printed.status, 0);
        // The recipe file has its own comments, key order and spelling; printing it must give the
        // same text as printing the options. Byte equality matters because the digest is computed
        // over this text.
        QCOMPARE(measureIn(QDir::rootPath(), {"--recipe", r, "--print-recipe"}).out, printed.out);
        for (const QJsonObject& row : rows)
            QCOMPARE(row[QStringLiteral("recipe")].toString(), sha8(printed.out));
        // CSV gives it as the last column.
        const auto table =
            tableRows(measureIn(QDir::rootPath(), {"--recipe", r, picture}).out, ',');
        // Adding the column at the end leaves the positions of the other columns as they are
        // without a recipe.
        QCOMPARE(table.front().back(), QStringLiteral("recipe"));
        QCOMPARE(table.at(1).back(), sha8(printed.out));
    }

    // An option on the command line replaces the recipe's setting of that name, and
    // those that cannot go with it.
    void optionsReplaceTheRecipe_data() {
        // Each row has the recipe, the options given beside it, and the options that alone should
        // give the same result. The third column thus spells out which settings of the recipe
        // survive.
        QTest::addColumn<QString>("recipe");
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("same");
        const QString green = QStringLiteral("channel = \"green\"\nrange = [\"0-140\"]\n");
        QTest::newRow("range") << green << QStringList{"--range", "10-20"}
                               << QStringList{"--channel", "green", "--range", "10-20"};
        // The recipe's range belongs to its channel, so both go when a rule is given. If the range
        // stayed, the run would differ from one with the rule alone.
        QTest::newRow("a rule takes the channel and its range")
            << green << QStringList{"--rule", "canopeo"} << QStringList{"--rule", "canopeo"};
        // Only the rule is displaced; the rectangle does not conflict with a channel and must stay
        // in force.
        QTest::newRow("a channel takes the rule")
            << QStringLiteral("rule = \"canopeo\"\nrect = [1, 2, 300, 400]\n")
            << QStringList{"--channel", "blue"}
            << QStringList{"--channel", "blue", "--rect", "1,2,300,400"};
        // known-area and scale are two ways of fixing the same thing, so the option removes the
        // recipe's. The area unit only governs how results are written and remains.
        QTest::newRow("one scale for another")
            << QStringLiteral("known-area = \"2m2\"\narea-unit = \"cm2\"\n")
            << QStringList{"--scale", "5/mm"}
            << QStringList{"--scale", "5/mm", "--area-unit", "cm2"};
        QTest::newRow("regions for regions")
            << QStringLiteral("[[region]]\nname = \"a\"\nshape = \"0,0,10,10\"\n")
            << QStringList{"--regions", "sub/plots.csv"}
            << QStringList{"--regions", "sub/plots.csv"};
    }
    void optionsReplaceTheRecipe() {
        QFETCH(QString, recipe);
        QFETCH(QStringList, given);
        QFETCH(QStringList, same);
        const QString r = file(QStringLiteral("over.toml"), recipe);
        const QStringList jsonl = {QStringLiteral("--format"), QStringLiteral("jsonl")};
        // The options come after --recipe on the command line, and the comparison run below has no
        // recipe at all.
        const Run over = measureIn(dir.path(), jsonl + QStringList{"--recipe", r} + given +
                                                   QStringList{picture});
        QCOMPARE(over.status, 0);
        QCOMPARE(withoutDigest(jsonRows(over.out)),
                 jsonRows(measureIn(dir.path(), jsonl + same + QStringList{picture}).out));
        // The digest is that of the settings measured, not of the file.
        const QString printed = measureIn(dir.path(), same + QStringList{"--print-recipe"}).out;
        QCOMPARE(jsonRows(over.out).front()[QStringLiteral("recipe")].toString(), sha8(printed));
        // Guards the check above: if the option had no effect on the printed settings, both
        // digests would agree and the test would prove nothing.
        QVERIFY(sha8(printed) !=
                sha8(measureIn(dir.path(), {"--recipe", r, "--print-recipe"}).out));
    }

    // A bad recipe says where, with exit 2, and measures nothing.
    void badRecipes_data() {
        // The second column is a piece of the expected message. Where it starts with "line ",
        // badRecipes also demands the recipe's path in front of it.
        QTest::addColumn<QString>("recipe");
        QTest::addColumn<QString>("said");
        QTest::newRow("value") << QStringLiteral("channel = \"green\"\nrange = \"0-300\"\n")
                               << QStringLiteral("line 2: --range: '0-300'");
        QTest::newRow("unknown key") << QStringLiteral("channel = \"green\"\n\ncolour = \"red\"\n")
                                     << QStringLiteral("line 3: unknown key 'colour'");
        QTest::newRow("three corners") << QStringLiteral("rect = [1, 2, 3]\n")
                                       << QStringLiteral("line 1: rect is four whole numbers");
        QTest::newRow("a number for a text")
            << QStringLiteral("scale = 10\n") << QStringLiteral("line 1: scale is a text");
        QTest::newRow("not TOML") << QStringLiteral("channel = \"green\nrange = [\"0-1\"]\n")
                                  << QStringLiteral("line 1: ");
        QTest::newRow("region without a shape") << QStringLiteral("\n[[region]]\nname = \"a\"\n")
                                                << QStringLiteral("line 2: a region needs a shape");
        QTest::newRow("region's shape")
            << QStringLiteral("[[region]]\nname = \"a\"\nshape = \"1,2,3\"\n")
            << QStringLiteral("line 3: shape: a shape is");
        QTest::newRow("region's unknown key")
            << QStringLiteral("[[region]]\nname = \"a\"\nshape = \"1,2,3,4\"\ncolor = 1\n")
            << QStringLiteral("line 4: unknown key 'color' in a region");
        QTest::newRow("missing regions file") << QStringLiteral("regions = \"none.csv\"\n")
                                              << QStringLiteral("line 1: regions: cannot read");
        // Each setting is valid alone and the fault lies in the pair, so the expected text names
        // the options and no line.
        QTest::newRow("settings that cannot go together")
            << QStringLiteral("channel = \"red\"\nrule = \"canopeo\"\n")
            << QStringLiteral("--channel cannot be combined with --rule");
    }
    void badRecipes() {
        QFETCH(QString, recipe);
        QFETCH(QString, said);
        const QString r = file(QStringLiteral("bad.toml"), recipe);
        const Run run = measure({QStringLiteral("--recipe"), r, picture});
        QCOMPARE(run.status, 2);
        // Standard output must stay empty, so a script that reads the rows never receives part of
        // a result next to an error.
        QCOMPARE(run.out, QString());
        if (said.startsWith(QLatin1String("line ")))
            QVERIFY2(run.err.startsWith(QStringLiteral("pixanta-measure: %1: ").arg(r)),
                     qPrintable(run.err));
        QVERIFY2(run.err.contains(said), qPrintable(run.err));
        // A recipe that cannot be opened ends with the same status 2, but the message names the
        // option, as there is no line to point to.
        const Run missing =
            measure({QStringLiteral("--recipe"), path(QStringLiteral("no.toml")), picture});
        QCOMPARE(missing.status, 2);
        QVERIFY(missing.err.contains(QStringLiteral("--recipe: cannot read")));
    }

    // Recipes made to break the reader: each is refused before it is parsed, or
    // read, naming its file and line (in Japanese in the window), at a cost of a
    // few times its own size; at a limit exactly, it reads as any other.
    void hostileRecipes_data() {
        QTest::addColumn<QByteArray>("recipe");
        QTest::addColumn<QString>("said");       // the command line's reason, empty when measured
        QTest::addColumn<QString>("window");     // the window's, empty when it takes the recipe
        QTest::addColumn<QStringList>("pixels"); // when measured: each region's pixels
        // Joins n copies of part with the separator between them and none at the ends: "a" three
        // times with "." gives a.a.a. So n is also the number of dotted parts, conditions or
        // values in the rows below.
        auto repeated = [](const QByteArray& part, int n, const char* between) {
            QByteArray out;
            for (int i = 0; i < n; ++i) out += (i ? QByteArray(between) : QByteArray()) + part;
            return out;
        };
        const QString parts = QStringLiteral("a key or table name of more than 8 dotted parts");
        const QString partsJa = QStringLiteral("キーや表の名前が 8 個を超える部分に分かれています");
        QTest::newRow("table name of 50,000 dotted parts")
            << "channel = \"green\"\n[" + repeated("a", 50000, ".") + "]\nx = 1\n"
            << "line 2: " + parts << "2 行目：" + partsJa << QStringList();
        // Quoted parts with blanks around the dots are still one dotted key in TOML. The count
        // must follow the grammar and not look just for bare names.
        QTest::newRow("key of 50,000 quoted dotted parts")
            << repeated("\"a\"", 50000, " . ") + " = 1\n"
            << "line 1: " + parts << "1 行目：" + partsJa << QStringList();
        QTest::newRow("dotted key in an inline table")
            << "\n\nx = [{ " + repeated("b", 9, ".") + " = 1 }]\n"
            << "line 3: " + parts << "3 行目：" + partsJa << QStringList();
        QTest::newRow("table name of 9 parts")
            << QByteArray("[a.b.c.d.e.f.g.h.i]\n") << "line 1: " + parts << "1 行目：" + partsJa
            << QStringList();
        // One part fewer than the row above, exactly at the limit. The complaint is now about the
        // unknown key, which shows that the parser was reached.
        QTest::newRow("table name of 8 parts, read")
            << QByteArray("[a.b.c.d.e.f.g.h]\n") << QStringLiteral("line 1: unknown key 'a'")
            << QStringLiteral("1 行目：unknown key 'a'") << QStringList();
        const QString deep = QStringLiteral("lists or tables nested more than 8 deep");
        const QString deepJa = QStringLiteral("リストや表の入れ子が 8 段を超えています");
        QTest::newRow("lists 9 deep")
            << "range = " + QByteArray(9, '[') + "\"0-9\"" + QByteArray(9, ']') + "\n"
            << "line 1: " + deep << "1 行目：" + deepJa << QStringList();
        // With 8 brackets the limit is met and not passed, so the message comes from the check of
        // range itself.
        QTest::newRow("lists 8 deep, read")
            << "range = " + QByteArray(8, '[') + "\"0-9\"" + QByteArray(8, ']') + "\n"
            << QStringLiteral("line 1: range is a text in quotes or a list of them")
            << QStringLiteral("1 行目：range is a text") << QStringList();
        QTest::newRow("inline tables 10,000 deep")
            << "channel = \"red\"\nx = " + repeated("{ a = ", 10000, "") + "1" +
                   QByteArray(10000, '}') + "\n"
            << "line 2: " + deep << "2 行目：" + deepJa << QStringList();
        // The limit holds for all conditions together, here spread over a list of separate texts.
        // The next row puts them into one text joined by "and", so neither form can get past it.
        QTest::newRow("100,000 where conditions")
            << "where = [" + repeated("\"R > 1\"", 100000, ", ") + "]\n"
            << QStringLiteral("line 1: --where: more than 100 conditions in all")
            << QStringLiteral("1 行目（where）：条件は 100 個までです") << QStringList();
        QTest::newRow("100,001 conditions joined by and")
            << "where = \"" + repeated("R > 1", 100001, " and ") + "\"\n"
            << QStringLiteral("line 1: --where: more than 100 conditions")
            << QStringLiteral("1 行目（where）：条件は 100 個までです") << QStringList();
        // 99 valid conditions and one faulty one make exactly 100. The error quotes the last,
        // which proves that the whole list was accepted and read to its end.
        QTest::newRow("100 conditions, read to the last")
            << "where = [" + repeated("\"R > 1\"", 99, ", ") + ", \"X > 1\"]\n"
            << QStringLiteral("line 1: --where: in 'X > 1': unknown quantity 'X'")
            << QStringLiteral("1 行目（where）：「X > 1」が読めません") << QStringList();
        QTest::newRow("100,001 values")
            << "range = [" + repeated("\"0-1\"", 100001, ",") + "]\n"
            << QStringLiteral("line 1: more than 100000 values and tables")
            << QStringLiteral("1 行目：値と表が 100000 個を超えています") << QStringList();
        QTest::newRow("10,001 region tables")
            << repeated("[[region]]\nname = \"r\"\nshape = \"0,0,1,1\"\n", 10001, "")
            << QStringLiteral("line 30001: more than 10000 regions")
            << QStringLiteral("30001 行目：領域が 10000 個を超えています") << QStringList();
        QTest::newRow("a polygon of 1,000,001 points")
            << "[[region]]\nname = \"big\"\nshape = \"POLYGON((" + repeated("1 2", 1000000, ", ") +
                   ", 3 4))\"\n"
            << QStringLiteral("line 3: more than 1000000 points in all the shapes")
            << QStringLiteral("3 行目：図形の点が合わせて 1000000 個を超えています")
            << QStringList();
        // 32 << 20 is 33554432, so the x characters alone reach the limit, and "# " with the line
        // end takes the file 3 bytes over. It is all one comment, so nothing but the size can be
        // refused.
        QTest::newRow("larger than 32 MB")
            << "# " + QByteArray(32 << 20, 'x') + "\n"
            << QStringLiteral("line 1: the recipe is larger than 33554432 bytes")
            << QStringLiteral("1 行目：レシピが 33554432 バイトを超えています") << QStringList();
        // Read and measured: two regions whose rows the test knows.
        const QByteArray regions = "[[region]]\n"
                                   "name = \"a.b.c.d.e.f.g.h.i.j.k [[[[[[[[[[ {{{{{{{{{{\"\n"
                                   "shape = \"\"\"\n"
                                   "POLYGON((0.5 0.5, 100.5 0.5, 100.5 80.5, 0.5 80.5))\"\"\"\n"
                                   "[[region]]\n"
                                   "\"name\" = \'\'\'[[[[[[[[[[[[.a.b.c.d.e.f.g.h.i.j\'\'\'\n"
                                   "shape = \"0,0,10,10\"\n";
        // The polygon spans 100 x 80 pixels and the rectangle 10 x 10, hence 8000 and 100. Names,
        // comments and three kinds of TOML string carry dots and brackets well over both limits,
        // which a scan that ignored quoting would count.
        QTest::newRow("dots and brackets in strings and comments count for nothing")
            << "# [[[[[[[[[[ a.b.c.d.e.f.g.h.i.j {{{{{{{{{{\n"
               "rule = 'canopeo' # a.b.c.d.e.f.g.h.i.j [[[[[[[[[[\n" +
                   regions
            << QString() << QString() << QStringList{QStringLiteral("8000"), QStringLiteral("100")};
        // Exactly 100 conditions that hold for each pixel, so the limit itself is allowed all the
        // way through measuring and not just through reading.
        QTest::newRow("100 conditions, measured")
            << "where = [" + repeated("\"R >= 0\"", 100, ", ") + "]\n" + regions << QString()
            << QString() << QStringList{QStringLiteral("8000"), QStringLiteral("100")};
        // The triangle holds rows 8 to 699 (the test's own reckoning, as test_regions
        // checks such shapes against exact fractions); the rectangle all 900 x 700.
        QTest::newRow("regions reaching across the doubles' range, measured")
            << "rule = \"canopeo\"\n" + regions +
                   "[[region]]\nname = \"far\"\n"
                   "shape = \"POLYGON((-1.7e308 5.5, 1.7e308 10.5, 3 1.7e308))\"\n"
                   "[[region]]\nname = \"all\"\n"
                   "shape = \"1.7976931348623157e308,1.7976931348623157e308,"
                   "-1.7976931348623157e308,-1.7976931348623157e308\"\n"
            << QString() << QString()
            << QStringList{QStringLiteral("8000"), QStringLiteral("100"),
                           QString::number(692 * 900), QString::number(900 * 700)};
        // Ten decimal numbers contain ten dots, more than a key may have. The expected message
        // comes from the type check of range, so the dots were not taken for key parts.
        QTest::newRow("dots in numbers are no key's")
            << QByteArray("range = [1.5, 2.25, 3.125, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 10.5]\n")
            << QStringLiteral("line 1: range is a text in quotes or a list of them")
            << QStringLiteral("1 行目：range is a text") << QStringList();
    }
    // Gives the same file to the program and to the window. The program's exit status, output and
    // peak memory are checked first; then a window with known settings must either take the recipe
    // or refuse it with one message and keep what it had.
    void hostileRecipes() {
        QFETCH(QByteArray, recipe);
        QFETCH(QString, said);
        QFETCH(QString, window);
        QFETCH(QStringList, pixels);
        // Written as raw bytes, since file() takes a QString and would convert these large recipes
        // back and forth.
        const QString r = writeFile(path(QStringLiteral("hostile.toml")), recipe);
        const PeakRun run = measurePeak({QStringLiteral("--recipe"), r, picture});
        if (said.isEmpty()) {
            QCOMPARE(run.status, 0);
            const auto rows = tableRows(run.out, ',');
            QCOMPARE(rows.size(), pixels.size() + 1); // the header and a row a region
            // Column 3 is the region's name. Both names must come through the quoting unchanged,
            // brackets and dots included.
            QCOMPARE(rows[1][3], QStringLiteral("a.b.c.d.e.f.g.h.i.j.k [[[[[[[[[[ {{{{{{{{{{"));
            QCOMPARE(rows[2][3], QStringLiteral("[[[[[[[[[[[[.a.b.c.d.e.f.g.h.i.j"));
            for (qsizetype i = 0; i < pixels.size(); ++i) QCOMPARE(rows[i + 1][4], pixels[i]);
        } else {
            QCOMPARE(run.status, 2);
            QCOMPARE(run.out, QString());
            // The failure text is cut to 300 characters, because an error quoting a recipe of many
            // megabytes would flood the log.
            QVERIFY2(run.err.startsWith(QStringLiteral("pixanta-measure: %1: %2").arg(r, said)),
                     qPrintable(run.err.left(300)));
        }
        // The file once, and a few times that for what is read of it; the address
        // sanitizer's shadow and quarantine add their own.
        const long limitKb =
            (kAddressSanitizer ? 1024 * 1024 : 64 * 1024) + 4 * recipe.size() / 1024;
        // The allowance is in KB: 64 MB plus four times the recipe's size. The 32 MB recipe may
        // therefore use up to 65536 + 131072 = 196608 KB, while a few-byte one has to stay near 64
        // MB. A peak of 0 means that no measurement was obtained and fails as well.
        QVERIFY2(run.peakKb > 0 && run.peakKb < limitKb, qPrintable(QString::number(run.peakKb)));

        auto w = openWindow();
        // Settings are moved before the drop so that the text in before describes a particular
        // state. A refused recipe that reset or partly changed the window would then show.
        w->opt1[2]->setChecked(true);
        w->hscl1[0]->assignValue(20);
        const QString before = QString::fromUtf8(recipeText(w->windowRecipe()));
        dropFiles(w->picMain, {r});
        const auto boxes = w->findChildren<QMessageBox*>();
        if (window.isEmpty()) {
            QCOMPARE(boxes.size(), 0);
            QCOMPARE(w->regions.size(), size_t(pixels.size()));
            QVERIFY(w->colourRule);
            if (pixels.size() > 2) { // the last covers the picture: so does the scan, then 「大」's
                // The first pass scans at the size shown after the drop, the second after
                // cmdDai_Click. The total must equal the area of the picture on show each time, so
                // regions with enormous coordinates have to survive the scaling as well.
                for (int zoomed = 0; zoomed < 2; ++zoomed) {
                    if (zoomed) w->cmdDai_Click();
                    w->cmdScan_Click();
                    const QImage shown = w->picMain->Picture();
                    QCOMPARE(w->ten, double(shown.width()) * shown.height());
                }
            }
            return;
        }
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.front()->informativeText().startsWith(window),
                 qPrintable(boxes.front()->informativeText().left(300)));
        // The recipe text of the window serves as a snapshot of its settings, so one comparison
        // covers them all.
        QCOMPARE(QString::fromUtf8(recipeText(w->windowRecipe())), before);
        boxes.front()->accept();
    }

    // What --print-recipe writes reads back to itself: names with quotes, commas,
    // backslashes and Japanese, and polygon corners between pixels.
    void printedRecipeReadsBack() {
        // One polygon and one rectangle with names chosen to need escaping in both CSV and TOML:
        // doubled quotes, a comma, a backslash and Japanese characters.
        const QString regions =
            file(QStringLiteral("odd.csv"),
                 QStringLiteral("name,shape\n\"a \"\"quoted\"\", name\",\"POLYGON((10.25 10, 400 "
                                "30.125, 200 600.5))\"\n北の区画\\x,\"5,5,300,300\",exclude\n"));
        const QStringList options = {"--channel", "avg",   "--range", "30-200",
                                     "--regions", regions, "--scale", "0.1/mm"};
        const QString printed = measure(options + QStringList{"--print-recipe"}).out;
        // Japanese must appear as written. Escaped code points would read back equally well but
        // could not be read in the file.
        QVERIFY(printed.contains(QStringLiteral("北の区画")));
        const QString r = file(QStringLiteral("printed.toml"), printed);
        // Printing the printed recipe must change nothing. If it did, the digest of a setting
        // would depend on how often it had been saved.
        QCOMPARE(measure({"--recipe", r, "--print-recipe"}).out, printed);
        const QStringList jsonl = {QStringLiteral("--format"), QStringLiteral("jsonl")};
        // Equal text does not prove equal results, so the printed recipe is also measured and
        // compared with the options it came from.
        const auto rows = jsonRows(measure(jsonl + QStringList{"--recipe", r, picture}).out);
        QCOMPARE(withoutDigest(rows),
                 jsonRows(measure(jsonl + options + QStringList{picture}).out));
        QCOMPARE(rows.front()[QStringLiteral("region")].toString(),
                 QStringLiteral("a \"quoted\", name"));
    }

    // A recipe opened through 「開く」 or dropped sets the window's settings, and a
    // scan then counts what pixanta-measure counts with it.
    void windowTakesARecipe_data() {
        QTest::addColumn<QString>("recipe");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("dropped");
        // The corners run from right to left and top to bottom, so the window has to cope with a
        // first x greater than the second.
        QTest::newRow("channel, range, rectangle")
            << QStringLiteral("channel = \"green\"\nrange = [\"40-170\"]\nrect = [700, 20, 30, "
                              "650]\n")
            << QStringLiteral("field.png") << false;
        QTest::newRow("rule, dropped")
            << QStringLiteral("rule = \"canopeo\"\nwhere = [\"G >= 30\"]\n")
            << QStringLiteral("field.png") << true;
        // Here w.toml lies in the temporary folder itself, so the path beside the recipe includes
        // sub/.
        QTest::newRow("regions and an exclusion")
            << QStringLiteral("channel = \"red\"\nrange = [\"0-99\"]\nregions = \"sub/plots.csv\"\n"
                              "exclude = [\"POLYGON((0 0, 300 0, 0 300))\"]\n")
            << QStringLiteral("field.png") << true;
        // Uses photo.png because the rule describes its red square; the scale is derived from the
        // pixels found there and the 9 cm2 they are said to cover.
        QTest::newRow("reference")
            << QStringLiteral("channel = \"blue\"\nrange = [\"0-100\"]\nreference = \"R > 200 "
                              "and G < 60\"\nreference-area = \"9cm2\"\n")
            << QStringLiteral("photo.png") << false;
        QTest::newRow("given scale")
            << QStringLiteral("range = [\"0-120\"]\nscale = \"12.5/mm\"\narea-unit = \"cm2\"\n")
            << QStringLiteral("photo.png") << true;
    }
    // Opens a picture, dirties the window's settings, applies the recipe by drop or by the open
    // button, and scans. The program then measures the same files, and the counts, totals and
    // copied areas of the two must agree.
    void windowTakesARecipe() {
        QFETCH(QString, recipe);
        QFETCH(QString, shown);
        QFETCH(bool, dropped);
        const QString r = file(QStringLiteral("w.toml"), recipe);
        const QString pic = path(shown);
        auto w = openWindow();
        // The scripted answer takes the place of the file dialog, so the click opens this path
        // without waiting for a user.
        w->CommonDialog1.scriptedAnswer = [&](const CommonDialog&) { return QStringList{pic}; };
        w->cmdHiraku_Click();
        const QImage opened = w->picMain->Picture();
        // Settings of an earlier measure, all replaced.
        w->opt1[3]->setChecked(true);
        w->hscl1[0]->assignValue(7);
        // An earlier rectangle and an earlier region are both left behind on purpose. If the
        // recipe added to them and did not replace them, the scan would cover different pixels
        // than the program does.
        w->Xf = 3, w->Yf = 3, w->Xn = 9, w->Yn = 9;
        w->regions.push_back({QString(), Shape::ofRect(QRectF(1, 1, 4, 4)), false});
        if (dropped) {
            dropFiles(w->picMain, {r});
        } else {
            // The same button now returns the recipe, so the window has to tell a recipe from a
            // picture by itself.
            w->CommonDialog1.scriptedAnswer = [&](const CommonDialog&) { return QStringList{r}; };
            w->cmdHiraku_Click();
        }
        QCOMPARE(w->findChildren<QMessageBox*>().size(), 0);
        // Applying a recipe must leave the picture in place, since the scan below is meant to
        // measure it.
        QCOMPARE(w->picMain->Picture(), opened); // settings, not a picture
        w->cmdScan_Click();
        const auto rows = jsonRows(measure({"--format", "jsonl", "--recipe", r, pic}).out);
        QVERIFY(!rows.isEmpty());
        // Without regions the scan keeps one overall count, and the program writes one row. With
        // regions both give one entry each in the same order, so they are compared by index.
        if (w->lastScan->regions.empty()) {
            QCOMPARE(rows.size(), 1);
            QCOMPARE(w->lastScan->kazu, rows.front()[QStringLiteral("count")].toDouble());
            QCOMPARE(w->lastScan->ten, rows.front()[QStringLiteral("total")].toDouble());
        } else {
            QCOMPARE(qsizetype(w->lastScan->regions.size()), rows.size());
            for (qsizetype i = 0; i < rows.size(); ++i) {
                const auto& g = w->lastScan->regions[size_t(i)];
                QCOMPARE(g.name, rows[i][QStringLiteral("region")].toString());
                QCOMPARE(g.kazu, rows[i][QStringLiteral("count")].toDouble());
                QCOMPARE(g.ten, rows[i][QStringLiteral("total")].toDouble());
            }
        }
        // An area is present only in rows of recipes that fix a scale; the other rows of this test
        // skip the clipboard part.
        if (rows.front().contains(QStringLiteral("area"))) { // the window's copied areas
            // Emptied first, so that text left by an earlier row cannot satisfy the comparison if
            // the key does nothing.
            QGuiApplication::clipboard()->clear();
            QTest::keyClick(w->windowHandle(), Qt::Key_C, Qt::ControlModifier);
            const QStringList copied = QGuiApplication::clipboard()->text().split('\n');
            const QStringList head = copied.at(0).split('\t'), row = copied.at(1).split('\t');
            // The column is found by its heading and not by position. The JSON number is turned
            // into text because the clipboard holds text, so the digits shown must match as well
            // as the value.
            QCOMPARE(row.at(head.indexOf(QStringLiteral("面積"))),
                     rows.front()[QStringLiteral("area")].toVariant().toString());
            QCOMPARE(row.at(head.indexOf(QStringLiteral("縮尺"))),
                     rows.front()[QStringLiteral("scale")].toString());
        }
    }

    // A picture that happens to be named .toml opens as a picture.
    void pictureNamedLikeARecipe() {
        const QImage img = patterned(40, 30, 3);
        // A valid PNG under a recipe's extension: the content has to decide, as a picture taken
        // for TOML would raise a message box.
        const QString named = writeFile(path(QStringLiteral("photo.toml")), encoded(img, "PNG"));
        auto w = openWindow();
        dropFiles(w->picMain, {named});
        QCOMPARE(w->findChildren<QMessageBox*>().size(), 0);
        // Both sides are brought to RGB32, so a difference in pixel format alone does not fail the
        // comparison.
        QCOMPARE(w->picMain->Picture().convertToFormat(QImage::Format_RGB32),
                 img.convertToFormat(QImage::Format_RGB32));
    }

    // A recipe the window cannot take is said, with its line, and changes nothing.
    void windowRefusesABadRecipe_data() {
        QTest::addColumn<QString>("recipe");
        QTest::addColumn<QString>("said");
        // 300 is beyond the highest grey value of 255. The Japanese message names the line and the
        // key in brackets, the pattern for settings with a line of their own.
        QTest::newRow("range") << QStringLiteral("channel = \"red\"\nrange = [\"9-300\"]\n")
                               << QStringLiteral("2 行目（range）");
        // Several ranges are valid on the command line, as an earlier row shows, but the window
        // has a single pair of sliders to hold them.
        QTest::newRow("two ranges")
            << QStringLiteral("range = [\"0-9\", \"10-20\"]\n")
            << QStringLiteral("1 行目（range）：ウィンドウの濃度範囲は一つです");
        QTest::newRow("a setting only the command line has")
            << QStringLiteral("channel = \"red\"\n\ngrid = \"2x2\"\n")
            << QStringLiteral("3 行目（grid）：この設定はウィンドウにはありません");
        // ExG is accepted as a channel by the program, while the window offers only its own
        // channel buttons, so the recipe is refused there.
        QTest::newRow("a quantity channel")
            << QStringLiteral("channel = \"ExG\"\n") << QStringLiteral("1 行目（channel）");
        QTest::newRow("not TOML") << QStringLiteral("\nchannel = green\n")
                                  << QStringLiteral("2 行目：");
        QTest::newRow("unknown key") << QStringLiteral("colour = \"red\"\n")
                                     << QStringLiteral("1 行目：unknown key 'colour'");
        // Either setting would be accepted alone. The message names the two together and, as the
        // conflict belongs to no single line, none is expected.
        QTest::newRow("rectangle with regions")
            << QStringLiteral("rect = [0, 0, 9, 9]\n[[region]]\nname = \"a\"\nshape = "
                              "\"0,0,5,5\"\n")
            << QStringLiteral("rect と領域");
        QTest::newRow("all-zero rectangle")
            << QStringLiteral("rect = [0, 0, 0, 0]\n") << QStringLiteral("1 行目（rect）");
    }
    // Sets a channel, both sliders and a rectangle to known values, drops the bad recipe, and then
    // checks each one separately as well as through the recipe text.
    void windowRefusesABadRecipe() {
        QFETCH(QString, recipe);
        QFETCH(QString, said);
        const QString r = file(QStringLiteral("wbad.toml"), recipe);
        auto w = openWindow();
        w->opt1[2]->setChecked(true);
        // hscl1[1] carries the upper bound that is read back as made, and hscl1[0] the lower one,
        // read back as kara.
        w->hscl1[1]->assignValue(200);
        w->hscl1[0]->assignValue(20);
        w->Xf = 5, w->Yf = 6, w->Xn = 70, w->Yn = 80;
        const QString before = QString::fromUtf8(recipeText(w->windowRecipe()));
        dropFiles(w->picMain, {r});
        const auto boxes = w->findChildren<QMessageBox*>();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.front()->text(),
                 QStringLiteral("レシピ wbad.toml を読めません。設定は変えていません。"));
        QVERIFY2(boxes.front()->informativeText().contains(said),
                 qPrintable(boxes.front()->informativeText()));
        QCOMPARE(w->kara, 20);
        QCOMPARE(w->made, 200);
        QVERIFY(w->opt1[2]->isChecked());
        QCOMPARE(QList<int>({w->Xf, w->Yf, w->Xn, w->Yn}), QList<int>({5, 6, 70, 80}));
        QCOMPARE(QString::fromUtf8(recipeText(w->windowRecipe())), before);
        boxes.front()->accept();
    }

    // Ctrl+Shift+R copies the window's settings; pixanta-measure measures the
    // picture with them to the window's counts, and the window reads them back.
    void copiedRecipeMeasuresAsTheWindow_data() {
        // The number selects the branch in the test body: 0 uses a channel and sliders, 1 a colour
        // rule, 2 adds regions and a reference scale to a channel.
        QTest::addColumn<int>("setup");
        QTest::newRow("channel, sliders, rectangle") << 0;
        QTest::newRow("rule moved by the sliders") << 1;
        QTest::newRow("regions with the rectangle, reference") << 2;
    }
    // Goes full circle: settings made by hand are copied as text, the program measures with that
    // text, and a new window reads it back and must produce it again.
    void copiedRecipeMeasuresAsTheWindow() {
        QFETCH(int, setup);
        auto w = openWindow();
        w->CommonDialog1.scriptedAnswer = [&](const CommonDialog&) { return QStringList{photo}; };
        w->cmdHiraku_Click();
        QWindow* keys = w->windowHandle();
        if (setup == 1) {
            w->setColourRule(*Rule::parse(QStringLiteral("ExG > 10 and B < 200"), nullptr));
            // Moving a slider while a rule is set changes the bounds of its first quantity, ExG
            // here. The copied recipe therefore has to describe the changed rule and not the one
            // that was parsed.
            w->hscl1[0]->assignValue(60); // the first quantity's range is the sliders' now
        } else {
            QTest::mouseClick(w->opt1[size_t(setup == 0 ? 2 : 1)], Qt::LeftButton);
            // Gives the bounds 35 to 180 for setup 0 and 90 to 240 for setup 2, both narrower than
            // the full range, so that the channel setting really affects the counts.
            w->hscl1[1]->assignValue(setup == 0 ? 180 : 240);
            w->hscl1[0]->assignValue(setup == 0 ? 35 : 90);
        }
        // A rectangle dragged with Shift, right to left, inside the view.
        Gesture g{w->picMain};
        g.press(400, 300, Qt::ShiftModifier);
        g.move(300, 200, Qt::ShiftModifier);
        g.move(120, 60, Qt::ShiftModifier);
        g.release(120, 60, Qt::ShiftModifier);
        // The corners keep the order of the drag, start first, and are not sorted. The recipe must
        // carry them so that the program reads the same rectangle.
        QCOMPARE(QList<int>({w->Xf, w->Yf, w->Xn, w->Yn}), QList<int>({400, 300, 120, 60}));
        if (setup == 2) {
            // Two regions that overlap, and a strip that is marked as an exclusion. Together with
            // the dragged rectangle they make a scan with several rows.
            w->regions.push_back({QString(), Shape::ofRect(QRectF(0, 0, 200, 480)), false});
            w->regions.push_back(
                {QString(), Shape::ofPolygon({{50, 50}, {600, 90}, {320, 470}}), false});
            w->regions.push_back({QString(), Shape::ofRect(QRectF(0, 100, 640, 20)), true});
            // Must be set before Ctrl+K is sent, because it fills in the dialog which that key
            // opens. It chooses the reference method, enters rule, area and unit, and confirms.
            w->scaleDialogAnswer = [](ScaleDialog& d) {
                d.byReference->setChecked(true);
                d.referenceRule->setText(QStringLiteral("R > 200 and G < 60"));
                d.referenceArea->setText(QStringLiteral("2.25"));
                d.referenceUnit->setCurrentIndex(d.referenceUnit->findText(QStringLiteral("cm²")));
                d.ok->click();
            };
            QTest::keyClick(keys, Qt::Key_K, Qt::ControlModifier);
            QVERIFY(w->scaleSet && w->scaleSet->reference);
        }
        // The scan comes before the copy, so lastScan holds the result of the very settings that
        // go to the clipboard.
        w->cmdScan_Click();
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(keys, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        const QString copied = QGuiApplication::clipboard()->text();
        // Also fails when the key copied nothing, since the clipboard was emptied just before.
        QVERIFY(copied.startsWith(QStringLiteral("# Pixanta recipe\n")));
        const QString r = file(QStringLiteral("copied.toml"), copied);
        const auto rows = jsonRows(measure({"--format", "jsonl", "--recipe", r, photo}).out);
        if (setup == 2) {
            QCOMPARE(qsizetype(w->lastScan->regions.size()), rows.size());
            // With regions present, the dragged rectangle becomes a region of its own. It comes
            // first and bears the name that the window gives to a selection.
            QCOMPARE(rows.front()[QStringLiteral("region")].toString(), QStringLiteral("選択範囲"));
            for (qsizetype i = 0; i < rows.size(); ++i) {
                QCOMPARE(w->lastScan->regions[size_t(i)].kazu,
                         rows[i][QStringLiteral("count")].toDouble());
                QCOMPARE(w->lastScan->regions[size_t(i)].ten,
                         rows[i][QStringLiteral("total")].toDouble());
            }
            // The scale worked out from the reference is compared as text, so the window and the
            // program have to agree on its rounding and unit too.
            QCOMPARE(rows.front()[QStringLiteral("scale")].toString(),
                     w->lastScan->scaled->scale->text());
        } else {
            QCOMPARE(rows.size(), 1);
            QCOMPARE(w->lastScan->kazu, rows.front()[QStringLiteral("count")].toDouble());
            QCOMPARE(w->lastScan->ten, rows.front()[QStringLiteral("total")].toDouble());
            // The row reports the width of the whole picture, 640, although the rectangle measured
            // is much narrower.
            QCOMPARE(rows.front()[QStringLiteral("width")].toInt(), 640);
        }
        // Equal counts would mean little if nothing or everything matched. Requiring a count
        // strictly between 0 and the total shows that the settings separate the pixels.
        QVERIFY(w->lastScan->kazu > 0 && w->lastScan->kazu < w->lastScan->ten);
        // Read back into a fresh window, the settings copy to the same recipe.
        auto again = openWindow();
        // The new window has opened no picture of the test's own, so the settings must be accepted
        // without photo.png being loaded first.
        QVERIFY(again->applyRecipe(r));
        // The whole text is compared, so a setting lost in reading or written differently the
        // second time is found even if it would not alter the counts.
        QCOMPARE(QString::fromUtf8(recipeText(again->windowRecipe())), copied);
    }
};

// Generates main(); the test drives real widgets, so a GUI application is needed. The moc include
// below supplies the meta-object code for the class defined in this file.
QTEST_MAIN(TestRecipes)
#include "test_recipes.moc"
