/*
 * Turns the command line, and a recipe if there is one, into a single Options, or into one error
 * text and no Options. A first scan finds the recipe and the names of the options given, so that
 * the recipe's settings can be read before the command line without those it replaces. Both
 * sources then go through the same reader, which fills one shared Options and notes the recipe
 * settings as it goes. Ranges, rules and limits that depend on several options are settled only
 * after all reading is done. The order matters: the recorded recipe is completed before its digest
 * is taken, and the checks between options come last.
 */
#include "cli/Options.h"

#include "core/Platform.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The range is inclusive at both ends. `out` is written only on success, so a caller that passes a
// field with a default keeps that default when the text is refused.
bool number(const QString& s, int lo, int hi, int* out) {
    bool ok = false;
    // toInt clears `ok` for empty text, for trailing letters and for values that do not fit an
    // int, so "99999999999" is refused here and not wrapped into the range.
    const int v = s.toInt(&ok);
    if (!ok || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// The recipe's settings an option of the command line replaces: its own, and those
// that cannot go with it.
QStringList replacedBy(const QString& option) {
    // These settings all decide what is counted, and parseOptions refuses most of their
    // combinations. Giving one on the command line therefore drops the whole group from the
    // recipe, or a recipe with `channel` could not be overridden by `--rule` without an error.
    const QStringList counted{QStringLiteral("channel"), QStringLiteral("rule"),
                              QStringLiteral("where"), QStringLiteral("auto"),
                              QStringLiteral("auto-pooled")};
    // The ways to a picture's scale exclude each other, and a reference needs its area. They are
    // replaced as a group, so `--known-area` over a recipe with `reference` and `reference-area`
    // leaves neither of them behind to clash.
    const QStringList scaled{QStringLiteral("scale"), QStringLiteral("known-area"),
                             QStringLiteral("reference"), QStringLiteral("reference-area")};
    // A new channel keeps the recipe's ranges: `--channel red` over a recipe with `range` 10-200
    // measures red from 10 to 200. If the kept range does not suit the new channel, parsing fails
    // later with the recipe's line in the message.
    if (option == QLatin1String("channel")) return counted;
    // The others of the group also drop `range`, because a range is refused beside a rule, a
    // condition or an automatic cut.
    if (counted.contains(option)) return counted + QStringList{QStringLiteral("range")};
    if (scaled.contains(option)) return scaled;
    // Any other option stands for itself alone. A repeatable one such as `exclude` thus replaces
    // all of the recipe's values; it does not add to them.
    return {option};
}

} // namespace

// Gives one Quantity for what the options measure, whether it was named as a quantity or as one of
// the four channels. `quantity` must be looked at first, because `channel` keeps its own value
// when a quantity is chosen.
Quantity cutQuantity(const Options& o) {
    if (o.quantity) return *o.quantity;
    switch (o.channel) {
    case Channel::Red:
        return Quantity::Red;
    case Channel::Green:
        return Quantity::Green;
    case Channel::Blue:
        return Quantity::Blue;
    // Average lands here along with any value not listed, so a channel added to the enum needs its
    // own case or it is treated as the average.
    default:
        return Quantity::Average;
    }
}

// One literal made of adjacent pieces, so each piece carries its own line end. Limits and defaults
// appear as plain text, not taken from the constants the parser uses; a change to a limit, a
// default or an accepted name has to be made here too. Backslashes are doubled for C++: "\\t"
// prints as \t.
QString usageText() {
    return QStringLiteral(
        "Usage: pixanta-measure [options] PATH...\n"
        "Measures what share of each picture has a colour density in a range, with\n"
        "the same decoding and counting as the Pixanta window. Prints one row per\n"
        "file, in input order.\n"
        "\n"
        "Input:\n"
        "  PATH...              picture files and folders; folders are walked in name\n"
        "                       order and their pictures recognised by content\n"
        "  -r, --recursive      walk folders recursively; links are followed, each\n"
        "                       folder is walked once, and one reached again (a link\n"
        "                       loop) is named on standard error and skipped\n"
        "  --files-from F       read one path per line from F (- is standard input)\n"
        "  -0, --null           paths in --files-from are separated by NUL bytes\n"
        "\n"
        "Measurement:\n"
        "  --channel C          avg, red, green or blue (default avg), or a quantity:\n"
        "                       R G B ExG ExR ExGR r g b nExG GLI NGRDI VARI R/G B/G\n"
        "                       H S V L* a* b* (formulas and ranges in the README)\n"
        "  --range LO-HI        inclusive range: densities 0 to 255 for a channel\n"
        "                       (default 0-255), decimals in its own units for a\n"
        "                       quantity (default its graph range; -0.5--0.1 is a\n"
        "                       range below zero); repeat for one set of columns\n"
        "                       each, from one decode; a quantity's set ends with\n"
        "                       novalue, the pixels where it has no value\n"
        "  --rule NAME          a preset rule: canopeo (R/G < 0.95 and B/G < 0.95\n"
        "                       and ExG > 20), exg-otsu (--channel ExG --auto otsu:\n"
        "                       ExG cut for each picture) or a quantity's name (its\n"
        "                       graph range)\n"
        "  --where COND         a condition, all of which must hold: 'Q < v',\n"
        "                       'Q <= v', 'Q > v', 'Q >= v' or 'lo <= Q <= hi'; repeat\n"
        "                       or join with 'and' (at most 100 conditions in all);\n"
        "                       with --rule, added to it. Rows\n"
        "                       then give the rule, count, total, ratio, percent and\n"
        "                       novalue (pixels where some quantity has no value)\n"
        "  --auto M             cut each picture's histogram of the --channel\n"
        "                       quantity (256 levels) by Otsu's method (otsu) or the\n"
        "                       triangle method (triangle) and count from the cut\n"
        "                       to the top; rows give the method, the cut (where\n"
        "                       its level starts) and Otsu's separability eta\n"
        "  --auto-pooled M      one cut from all inputs' histograms together, then\n"
        "                       every input measured with it (rows come at the end)\n"
        "  --scale P/U          areas at P pixels to a length unit U (mm cm m km in\n"
        "                       ft), as 118.11/cm; P from 1e-9 to 1e9\n"
        "  --known-area A       each picture (or its --rect) covers the area A, as\n"
        "                       25km2 (units mm2 cm2 m2 ha km2 in2 ft2 acre),\n"
        "                       from 1e-9 to 1e12 of its unit\n"
        "  --reference RULE     each picture's scale from its own reference: the\n"
        "  --reference-area A   largest connected region meeting RULE covers A; a\n"
        "                       missing reference, or one on the picture's edge, is\n"
        "                       an error, a thin one a warning, and one more than 5%\n"
        "                       from the run's median is named on standard error\n"
        "  --area-unit U        write the areas in U (default: the known area's, or\n"
        "                       the square of the scale's unit); rows add area,\n"
        "                       total_area, area_unit and scale (and ref_pixels,\n"
        "                       ref_box, warning with --reference)\n"
        "  --rect X0,Y0,X1,Y1   corners as dragged, ordered, right and bottom outside;\n"
        "                       clipped to the picture: only its pixels are counted\n"
        "  --histogram[=52|256] add the 52 bin counts (default) or the 256 counts\n"
        "  --recipe FILE        the settings of a recipe (TOML, keys named as these\n"
        "                       options without --, as --print-recipe writes it);\n"
        "                       an option given here replaces the recipe's, and\n"
        "                       those that cannot go with it; rows add recipe, the\n"
        "                       first 8 hex digits of the SHA-256 of the recipe of\n"
        "                       the settings measured\n"
        "  --print-recipe       print the recipe of the settings given and measure\n"
        "                       nothing\n"
        "\n"
        "Check images:\n"
        "  --marks DIR          write each picture to DIR with its counted pixels\n"
        "                       yellow, its regions outlined (cyan, exclusions red)\n"
        "                       and its --rect magenta, as NAME.jpg (the picture's\n"
        "                       name; -2, -3... when taken); never over a picture\n"
        "  --marks-size N       at most N pixels on the long side (default 1600)\n"
        "  --marks-format F     jpg (default) or png\n"
        "  --sheet FILE         contact sheets (.jpg or .png) of 100 pictures each,\n"
        "                       a tile each with its name and the share counted:\n"
        "                       FILE, then FILE-2 and on\n"
        "\n"
        "Regions (a pixel belongs to a shape when its centre lies inside it):\n"
        "  --regions FILE       a CSV of name,shape[,exclude]; a shape is X0,Y0,X1,Y1\n"
        "                       (quoted) or a WKT POLYGON((x y, x y, ...)) in picture\n"
        "                       pixels; 'exclude' takes it out of every other region;\n"
        "                       at most 32 MB, 10,000 regions (with the cells and\n"
        "                       exclusions) and 1,000,000 points in all\n"
        "  --grid CxR[:M]       C columns by R rows of cells over the picture or the\n"
        "                       --rect, named r1c1, r1c2...; each M pixels smaller on\n"
        "                       every side; at most 10,000 cells\n"
        "  --exclude SHAPE      taken out of every region; repeatable\n"
        "  --nodata N           alpha (pixels of alpha 0) or a colour #RRGGBB or\n"
        "                       R,G,B: never counted, not even in the total\n"
        "                       With any of these: a row a picture and region, with\n"
        "                       region, region_pixels (its pixels in the picture)\n"
        "                       and nodata after height; total is region_pixels less\n"
        "                       nodata; a region wholly outside the picture is an\n"
        "                       error row\n"
        "\n"
        "Output:\n"
        "  --format F           csv, tsv or jsonl (default csv, with a header; JSON\n"
        "                       lines give numbers as numbers, texts as strings); CSV\n"
        "                       quotes a field holding a comma, quote or line break\n"
        "                       (RFC 4180); TSV never quotes and writes a tab, line\n"
        "                       feed or carriage return in a field as \\t, \\n, \\r\n"
        "                       columns: path, width, height, channel, lo, hi, count,\n"
        "                       total, ratio, percent, error\n"
        "                       a path is printed as UTF-8; each byte of a name that\n"
        "                       is not valid UTF-8 is written \\xHH (two hex digits)\n"
        "                       and a backslash is written \\\\, so every printed path\n"
        "                       names one file; FIFOs, sockets and devices are never\n"
        "                       opened: their row says \"not a file\"\n"
        "  --progress, --quiet  force progress on standard error on or off (default:\n"
        "                       on when standard error is a terminal)\n"
        "\n"
        "Work:\n"
        "  -j, --jobs N         pictures measured at once (default: every core)\n"
        "  --shard K/N          only the files whose index in the input order (from 0)\n"
        "                       leaves remainder K-1 when divided by N\n"
        "  --tiles K/N          only the tiles (or strips) of each TIFF whose index,\n"
        "                       row by row from the top left, leaves remainder K-1\n"
        "                       when divided by N; other pictures are error rows\n"
        "                       With either: rows add part (\"shard K/N\" or\n"
        "                       \"tiles K/N\") and settings (the recipe digest), and\n"
        "                       the scale is written to every digit\n"
        "  --merge FILE...      the outputs of the N parts (one format, the same\n"
        "                       settings), as one run would have written them: the\n"
        "                       shards' rows in input order, the tiles' counts,\n"
        "                       totals and histograms summed, ratios and areas from\n"
        "                       the sums; nothing else may be given\n"
        "\n"
        "  -h, --help           this text\n"
        "  --version            the version\n"
        "\n"
        "Exit status: 0 when every file was measured, 1 when some could not be (or a\n"
        "folder named held no picture, which is said on standard error), 2 for\n"
        "bad options (or outputs that --merge refuses), 3 when the output could not be written "
        "(the run stops at the\n"
        "first failed write and says why; the rows written before it are whole).\n");
}

// Returns the complete options or nullopt, with the first problem found written to `error` when
// that is not null. `settings` is a recipe the caller already holds; it is used as if it had been
// read from a file, unless the command line names a recipe of its own, which takes its place.
std::optional<Options> parseOptions(const QByteArrayList& cliArgs, QString* error,
                                    const Recipe* settings) {
    Options o;
    // Used for problems found outside the reader, where there is no file and line to put before
    // the text. Its return type is spelled out so that `return fail(...)` works directly in this
    // function.
    auto fail = [error](const QString& text) -> std::optional<Options> {
        if (error) *error = text;
        return std::nullopt;
    };
    // Both outlive a single call of the reader. `channelGiven` is needed because `--channel avg`
    // sets the channel to a value that cannot be told from no option at all, yet must still clash
    // with a rule.
    bool onlyPaths = false, channelGiven = false;
    QList<std::pair<QString, QString>> rangeTexts; // with where each was given
    // The preset and the `--where` conditions are gathered apart, so that `--rule` and `--where`
    // may come in either order and be joined once at the end. A later `--rule` replaces the
    // earlier preset, while conditions add up.
    std::optional<Rule> presetRule;
    Rule where;
    // Kept running so that each new shape is parsed against what is left of the point limit, not
    // against the whole limit again.
    qint64 excludedPoints = 0; // of the --exclude shapes
    Recipe measured;           // the settings as given, written back by --print-recipe
    // Reads options; a recipe's settings name their file and line when wrong.
    auto readArgs = [&](const QByteArrayList& args, const QString& origin,
                        bool fromRecipe) -> bool {
        // Puts the origin before the text: empty for the command line, the recipe's name and line
        // for a recipe. It returns false, so a branch can report and stop in one statement.
        auto bad = [&](const QString& text) {
            if (error) *error = origin + text;
            return false;
        };
        // The index is also moved on inside the loop by an option that takes the next argument as
        // its value, so the number of turns can be smaller than the number of arguments.
        for (qsizetype i = 0; i < args.size(); ++i) {
            // The decoded text serves to recognise options. Paths and file names are stored from
            // the bytes in `args`, since a name that is not valid in the local encoding would not
            // survive decoding and encoding again.
            QString arg = QString::fromLocal8Bit(args[i]);
            // A lone "-" counts as a path, not as an option. After "--" everything does, which is
            // how a picture whose name begins with a dash can be given.
            if (onlyPaths || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
                // A recipe may hold settings only; without this test a stray word from one would
                // become an input path.
                if (fromRecipe) return bad(QStringLiteral("'%1' is not a setting").arg(arg));
                o.paths << args[i];
                continue;
            }
            if (arg == QLatin1String("--")) {
                onlyPaths = true;
                continue;
            }
            // --name=value and --name value
            QByteArray rawValue; // a file name stays as its bytes
            bool inlineValue = false;
            // Only long options split at "=", and only at the first one, so a value may hold more
            // of them: `--where=R/G<=0.95` gives the option `--where` and the value `R/G<=0.95`.
            if (arg.startsWith(QLatin1String("--")) && arg.contains(QLatin1Char('='))) {
                rawValue = args[i].mid(args[i].indexOf('=') + 1);
                arg = arg.section(QLatin1Char('='), 0, 0);
                inlineValue = true;
            }
            // Holds the inline value alone and is empty in the `--name value` form. Options that
            // accept both forms must go through `take` or `takeRaw`; `--histogram` is the one that
            // reads this directly.
            const QString value = QString::fromLocal8Bit(rawValue);
            // An inline value is used first, even an empty one, and only without one is the next
            // argument consumed. That argument is taken whatever it begins with, which lets
            // `--range -0.5--0.1` work. False means the arguments ran out.
            auto takeRaw = [&](QByteArray* out) {
                if (inlineValue) return *out = rawValue, true;
                if (i + 1 >= args.size()) return false;
                *out = args[++i];
                return true;
            };
            // The same for values that are text; names of files and folders use `takeRaw` to keep
            // their bytes.
            auto take = [&](QString* out) {
                QByteArray raw;
                if (!takeRaw(&raw)) return false;
                *out = QString::fromLocal8Bit(raw);
                return true;
            };
            // Shared by the branches below and read again at the end of the turn, where it is
            // recorded in the recipe. A branch for a recipe setting should therefore leave the
            // text as given in `v`.
            QString v;
            if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
                o.help = true;
            } else if (arg == QLatin1String("--version")) {
                o.version = true;
            } else if (arg == QLatin1String("-r") || arg == QLatin1String("--recursive")) {
                o.recursive = true;
            } else if (arg == QLatin1String("-0") || arg == QLatin1String("--null")) {
                o.nulSeparated = true;
            } else if (arg == QLatin1String("--files-from")) {
                if (!takeRaw(&o.filesFrom)) return bad(QStringLiteral("--files-from needs a file"));
            } else if (arg == QLatin1String("--channel")) {
                // Set before the value is checked, which does no harm because a wrong value ends
                // the parsing.
                channelGiven = true;
                if (!take(&v))
                    return bad(
                        QStringLiteral("--channel needs avg, red, green, blue or a quantity"));
                // The four channel names are tried before the quantities, so they select the
                // whole-number densities and their 0 to 255 ranges, not the quantity of the same
                // colour.
                if (v == QLatin1String("avg") || v == QLatin1String("average"))
                    o.channel = Channel::Average;
                else if (v == QLatin1String("red"))
                    o.channel = Channel::Red;
                else if (v == QLatin1String("green"))
                    o.channel = Channel::Green;
                else if (v == QLatin1String("blue"))
                    o.channel = Channel::Blue;
                else if (const auto q = quantityNamed(v))
                    o.quantity = *q;
                else
                    return bad(QStringLiteral("--channel: '%1' is not avg, red, green, blue or a "
                                              "quantity (see --help)")
                                   .arg(v));
            } else if (arg == QLatin1String("--range")) {
                if (!take(&v)) return bad(QStringLiteral("--range needs LO-HI"));
                // `--range` may stand before `--channel`, and the two kinds of range have
                // different syntax. The origin is stored with the text so that a late error can
                // still name the recipe's line.
                rangeTexts.append({v, origin}); // read once the channel or quantity is known
            } else if (arg == QLatin1String("--rect")) {
                if (!take(&v)) return bad(QStringLiteral("--rect needs X0,Y0,X1,Y1"));
                const QStringList p = v.split(QLatin1Char(','));
                std::array<int, 4> c{};
                bool ok = p.size() == 4;
                // The limits also keep the arithmetic below within an int: the widest rectangle,
                // from -1000000000 to 1000000000, is 2000000000 across, and an int reaches
                // 2147483647. The loop stops at the first corner that is not a number.
                for (int k = 0; ok && k < 4; ++k)
                    ok = number(p[k].trimmed(), -1000000000, 1000000000,
                                &c[size_t(k)]); // pictures past the window's limits too
                if (!ok)
                    return bad(QStringLiteral("--rect: '%1' is not four whole numbers X0,Y0,X1,Y1 "
                                              "from -1000000000 to 1000000000")
                                   .arg(v));
                // Corners may come in any order: 10,20,4,5 becomes x from 4 to 10 and y from 5 to
                // 20, stored as QRect(4, 5, 6, 15). Equal corners give an empty rectangle, which
                // is accepted at this point.
                const int x0 = std::min(c[0], c[2]), x1 = std::max(c[0], c[2]);
                const int y0 = std::min(c[1], c[3]), y1 = std::max(c[1], c[3]);
                o.rect = QRect(x0, y0, x1 - x0, y1 - y0);
            } else if (arg == QLatin1String("--histogram")) {
                // The bin count is taken only in the `=` form. If the next argument were consumed,
                // `--histogram photo.jpg` would lose its picture.
                if (!inlineValue)
                    o.histogram = 52;
                else if (value == QLatin1String("52") || value == QLatin1String("256"))
                    o.histogram = value.toInt();
                else
                    return bad(QStringLiteral("--histogram: '%1' is not 52 or 256").arg(value));
            } else if (arg == QLatin1String("--format")) {
                if (!take(&v)) return bad(QStringLiteral("--format needs csv, tsv or jsonl"));
                if (v == QLatin1String("csv"))
                    o.format = Options::Format::Csv;
                else if (v == QLatin1String("tsv"))
                    o.format = Options::Format::Tsv;
                else if (v == QLatin1String("jsonl"))
                    o.format = Options::Format::Jsonl;
                else
                    return bad(QStringLiteral("--format: '%1' is not csv, tsv or jsonl").arg(v));
            } else if (arg == QLatin1String("-j") || arg == QLatin1String("--jobs")) {
                // `jobs` is written only when the number is accepted, so a failed value never
                // replaces the default.
                if (!take(&v) || !number(v, 1, 1024, &o.jobs))
                    return bad(QStringLiteral("--jobs needs a whole number from 1 to 1024"));
            } else if (arg == QLatin1String("--shard") || arg == QLatin1String("--tiles")) {
                // Digits only on both sides, so signs and spaces are refused before the numbers
                // are read.
                const QRegularExpression re(QStringLiteral("^(\\d+)/(\\d+)$"));
                if (!take(&v)) return bad(QStringLiteral("%1 needs K/N").arg(arg));
                const auto m = re.match(v);
                int k = 0, n = 0;
                // N is read first because it is the upper limit for K. For "3/4", n becomes 4 and
                // k must lie from 1 to 4; the stored index is then 2, counted from 0, and the
                // count 4.
                if (!m.hasMatch() || !number(m.captured(2), 1, 1 << 30, &n) ||
                    !number(m.captured(1), 1, n, &k))
                    return bad(QStringLiteral("%1: '%2' is not K/N with 1 <= K <= N").arg(arg, v));
                (arg == QLatin1String("--shard") ? o.shardIndex : o.tileIndex) = k - 1;
                (arg == QLatin1String("--shard") ? o.shardCount : o.tileCount) = n;
            } else if (arg == QLatin1String("--rule")) {
                if (!take(&v)) return bad(QStringLiteral("--rule needs a name"));
                // The name is looked up at once so that a wrong one is reported with its origin;
                // how the preset is used is decided after all options are read.
                const auto preset = Rule::preset(v);
                if (!preset)
                    return bad(QStringLiteral("--rule: '%1' is not canopeo, exg-otsu or a quantity")
                                   .arg(v));
                presetRule = *preset;
            } else if (arg == QLatin1String("--where")) {
                if (!take(&v)) return bad(QStringLiteral("--where needs a condition"));
                QString why;
                const auto r = Rule::parse(v, &why);
                if (!r) return bad(QStringLiteral("--where: %1").arg(why));
                // Counts the conditions of earlier `--where` options as well, since each may bring
                // several joined with "and". A preset is not included yet, so the total is checked
                // once more when the two are joined.
                if (where.conditions.size() + r->conditions.size() > size_t(kMaxConditions))
                    return bad(QStringLiteral("--where: more than %1 conditions in all")
                                   .arg(kMaxConditions));
                for (const Condition& c : r->conditions) where.conditions.push_back(c);
            } else if (arg == QLatin1String("--auto") || arg == QLatin1String("--auto-pooled")) {
                if (!take(&v)) return bad(QStringLiteral("%1 needs otsu or triangle").arg(arg));
                if (v == QLatin1String("otsu"))
                    o.autoCut = Options::Auto::Otsu;
                else if (v == QLatin1String("triangle"))
                    o.autoCut = Options::Auto::Triangle;
                else
                    return bad(QStringLiteral("%1: '%2' is not otsu or triangle").arg(arg, v));
                // Both options write the method and this flag together, so the last one given
                // decides both: `--auto-pooled otsu --auto triangle` ends as a triangle cut for
                // each picture.
                o.pooled = arg == QLatin1String("--auto-pooled");
            } else if (arg == QLatin1String("--scale")) {
                // The assignment inside the condition stores the parsed value and tests it in one
                // go. When the value is missing, `v` is still empty and the message shows empty
                // quotes. The same pattern serves the other parsed values below.
                if (!take(&v) || !(o.scale = parseScale(v)))
                    return bad(
                        QStringLiteral("--scale: '%1' is not PIXELS/UNIT, as 118.11/cm, with "
                                       "PIXELS from %2 to %3")
                            .arg(v)
                            .arg(kMinPixelsPerUnit)
                            .arg(kMaxPixelsPerUnit));
            } else if (arg == QLatin1String("--known-area")) {
                if (!take(&v) || !(o.knownArea = parseArea(v)))
                    return bad(
                        QStringLiteral("--known-area: '%1' is not an area from %2 to %3, as 25km2")
                            .arg(v)
                            .arg(kMinArea)
                            .arg(kMaxArea));
            } else if (arg == QLatin1String("--reference")) {
                QString why;
                if (!take(&v)) return bad(QStringLiteral("--reference needs a rule"));
                const auto preset = Rule::preset(v);
                // A reference has to be found by conditions that are the same in every picture,
                // and this kind of preset has no fixed cut to offer.
                if (preset && preset->otsuEach)
                    return bad(QStringLiteral("--reference: '%1' cuts each picture; a reference "
                                              "needs fixed conditions")
                                   .arg(v));
                // Preset names are tried first, and only text that is not one is parsed as
                // conditions, so `why` is filled by the parser alone.
                o.reference = preset ? preset : Rule::parse(v, &why);
                if (!o.reference) return bad(QStringLiteral("--reference: %1").arg(why));
            } else if (arg == QLatin1String("--reference-area")) {
                if (!take(&v) || !(o.referenceArea = parseArea(v)))
                    return bad(
                        QStringLiteral("--reference-area: '%1' is not an area from %2 to %3, as "
                                       "4cm2")
                            .arg(v)
                            .arg(kMinArea)
                            .arg(kMaxArea));
            } else if (arg == QLatin1String("--area-unit")) {
                if (!take(&v) || !(o.areaUnit = areaUnitNamed(v)))
                    return bad(
                        QStringLiteral("--area-unit: '%1' is not mm2, cm2, m2, ha, km2, in2, "
                                       "ft2 or acre")
                            .arg(v));
            } else if (arg == QLatin1String("--regions")) {
                QByteArray name;
                if (!takeRaw(&name)) return bad(QStringLiteral("--regions needs a FILE"));
                QFile f;
                QString why;
                if (!platform::openFile(name, f, &why))
                    return bad(QStringLiteral("--regions: cannot read %1: %2")
                                   .arg(QFile::decodeName(name), why));
                // Reads one byte more than the limit, so that a file that is too large arrives
                // over the limit and can be told from one that just fits. It also bounds the
                // memory used whatever the file's size.
                const auto read = parseRegionFile(f.read(kMaxRegionFileBytes + 1), &why);
                if (!read)
                    return bad(
                        QStringLiteral("--regions: %1: %2").arg(QFile::decodeName(name), why));
                // Appends, so several `--regions` files add up. Their number and points are
                // checked together after reading, because no single file shows the total.
                o.regions.insert(o.regions.end(), read->begin(), read->end());
            } else if (arg == QLatin1String("--grid")) {
                // The grid is stored as numbers, not spread into regions here; its cells are
                // counted by multiplication in the limit check further down.
                if (!take(&v) || !(o.grid = parseGrid(v)))
                    return bad(QStringLiteral("--grid: '%1' is not COLSxROWS or COLSxROWS:MARGIN "
                                              "with at most %2 cells")
                                   .arg(v)
                                   .arg(kMaxRegions));
            } else if (arg == QLatin1String("--exclude")) {
                // Set beforehand for the case where no value follows, because the shape parser is
                // then not called and would leave the reason empty.
                QString why = QStringLiteral("it needs a SHAPE");
                const auto shape =
                    take(&v) ? parseShape(v, &why, kMaxPoints - excludedPoints) : std::nullopt;
                if (!shape) return bad(QStringLiteral("--exclude: '%1': %2").arg(v, why));
                for (const auto& ring : shape->rings) excludedPoints += qint64(ring.size());
                o.excludes.push_back(*shape);
            } else if (arg == QLatin1String("--nodata")) {
                if (!take(&v) || !(o.nodata = parseNoData(v)))
                    return bad(
                        QStringLiteral("--nodata: '%1' is not alpha, #RRGGBB or R,G,B").arg(v));
            } else if (arg == QLatin1String("--marks")) {
                // An empty name is refused as well as a missing one, because an empty `marksDir`
                // could not be told from the option not being given.
                if (!takeRaw(&o.marksDir) || o.marksDir.isEmpty())
                    return bad(QStringLiteral("--marks needs a folder"));
            } else if (arg == QLatin1String("--marks-size")) {
                if (!take(&v) || !number(v, 16, 32768, &o.marksSize))
                    return bad(
                        QStringLiteral("--marks-size needs a whole number from 16 to 32768"));
            } else if (arg == QLatin1String("--marks-format")) {
                if (!take(&v) || (v != QLatin1String("jpg") && v != QLatin1String("png")))
                    return bad(QStringLiteral("--marks-format: '%1' is not jpg or png").arg(v));
                o.marksPng = v == QLatin1String("png");
            } else if (arg == QLatin1String("--sheet")) {
                if (!takeRaw(&o.sheetFile) || o.sheetFile.isEmpty())
                    return bad(QStringLiteral("--sheet needs a FILE"));
                // The ending is compared in lower case, so "SHEET.JPG" passes. It is checked now
                // so that a wrong name fails before any picture has been measured.
                const QString suffix = QFileInfo(QFile::decodeName(o.sheetFile)).suffix().toLower();
                if (suffix != QLatin1String("jpg") && suffix != QLatin1String("jpeg") &&
                    suffix != QLatin1String("png"))
                    return bad(QStringLiteral("--sheet: the FILE ends in .jpg or .png"));
            } else if (arg == QLatin1String("--recipe") && !fromRecipe) {
                // The value is taken only to step over it; otherwise the recipe's name in
                // `--recipe FILE` would be read as a picture path.
                QByteArray name; // read before the other options
                if (!takeRaw(&name)) return bad(QStringLiteral("--recipe needs a FILE"));
            } else if (arg == QLatin1String("--print-recipe")) {
                o.printRecipe = true;
            } else if (arg == QLatin1String("--progress")) {
                // `--progress` and `--quiet` write the same field, so the last one given holds.
                o.progress = true;
            } else if (arg == QLatin1String("--quiet") || arg == QLatin1String("-q")) {
                o.progress = false;
            } else {
                // Shows the argument as it was given, with any "=value", since `arg` has been cut
                // at the equals sign by now. No value has been consumed, so `i` still points at
                // it.
                return bad(
                    QStringLiteral("unknown option '%1'").arg(QString::fromLocal8Bit(args[i])));
            }
            // A switch such as `--recursive=yes` is refused here; its field has already been set,
            // but the whole result is dropped. An option that takes a value must be listed here,
            // or its `=` form fails. This matters for recipe settings above all, because they are
            // handed over in that form only.
            if (inlineValue && arg != QLatin1String("--histogram") &&
                arg != QLatin1String("--files-from") && arg != QLatin1String("--channel") &&
                arg != QLatin1String("--range") && arg != QLatin1String("--rect") &&
                arg != QLatin1String("--format") && arg != QLatin1String("--jobs") &&
                arg != QLatin1String("--shard") && arg != QLatin1String("--tiles") &&
                arg != QLatin1String("--rule") && arg != QLatin1String("--where") &&
                arg != QLatin1String("--auto") && arg != QLatin1String("--auto-pooled") &&
                arg != QLatin1String("--scale") && arg != QLatin1String("--known-area") &&
                arg != QLatin1String("--reference") && arg != QLatin1String("--reference-area") &&
                arg != QLatin1String("--area-unit") && arg != QLatin1String("--regions") &&
                arg != QLatin1String("--grid") && arg != QLatin1String("--exclude") &&
                arg != QLatin1String("--nodata") && arg != QLatin1String("--recipe") &&
                arg != QLatin1String("--marks") && arg != QLatin1String("--marks-size") &&
                arg != QLatin1String("--marks-format") && arg != QLatin1String("--sheet"))
                return bad(QStringLiteral("%1 takes no value").arg(arg));
            // Recipe keys are the option names without the two dashes. Options that are not among
            // them, such as those for output, leave no trace in the recorded recipe.
            const QString key = arg.mid(2);
            if (recipeKeys().contains(key)) {
                // Written back from the ordered rectangle, so 10,20,4,5 and 4,5,10,20 are both
                // recorded as 4,5,10,20. The far corner is left plus width, because QRect::right()
                // would give one less than the corner that was typed.
                if (key == QLatin1String("rect"))
                    v = QStringLiteral("%1,%2,%3,%4")
                            .arg(o.rect->left())
                            .arg(o.rect->top())
                            .arg(o.rect->left() + o.rect->width())
                            .arg(o.rect->top() + o.rect->height());
                // The comma joins the two removals into one statement under the `if`. Without them
                // a recipe with `auto` overridden by a second option of the pair would record
                // both, though only the last takes effect.
                if (key.startsWith(QLatin1String("auto"))) // the last of the two holds
                    measured.remove(QStringLiteral("auto")),
                        measured.remove(QStringLiteral("auto-pooled"));
                measured.add(key, v);
            }
        }
        // True means that everything was read into the shared options. On false they are half
        // filled, and the callers below return nullopt at once.
        return true;
    };
    // A recipe's settings first, less those the command line gives itself.
    QStringList given;
    QByteArray recipeName;
    // Stops at "--", after which there are only paths.
    for (qsizetype i = 0; i < cliArgs.size() && cliArgs[i] != "--"; ++i) {
        if (!cliArgs[i].startsWith("--")) continue;
        const qsizetype eq = cliArgs[i].indexOf('=');
        // The length -1 takes the rest of the text. In "--scale=118.11/cm" the equals sign is at
        // 7, so five characters from position 2 give "scale".
        const QString name = QString::fromLocal8Bit(cliArgs[i].mid(2, eq < 0 ? -1 : eq - 2));
        given << name;
        // The last `--recipe` wins. `value(i + 1)` gives an empty name when nothing follows, where
        // indexing would run past the end; the empty name is reported below.
        if (name == QLatin1String("recipe"))
            recipeName = eq < 0 ? cliArgs.value(i + 1) : cliArgs[i].mid(eq + 1);
    }
    // Copied, so the caller's recipe stays as it was and can be replaced by the one from the
    // command line.
    std::optional<Recipe> recipe = settings ? std::optional<Recipe>(*settings) : std::nullopt;
    // Stands for the file name in error texts when the settings came from the caller.
    QString file = QStringLiteral("recipe");
    if (given.contains(QLatin1String("recipe"))) {
        if (recipeName.isEmpty()) return fail(QStringLiteral("--recipe needs a FILE"));
        file = QFile::decodeName(recipeName);
        QFile f;
        QString why;
        if (!platform::openFile(recipeName, f, &why))
            return fail(QStringLiteral("--recipe: cannot read %1: %2").arg(file, why));
        // Read one byte past the limit for the same reason as a region file. The recipe's own
        // folder goes along with its bytes, since the parser gets no path from the bytes alone.
        recipe = parseRecipe(f.read(kMaxRecipeBytes + 1), platform::folderOf(recipeName), &why);
        if (!recipe) return fail(QStringLiteral("%1: %2").arg(file, why));
        o.recipeGiven = true;
    }
    if (recipe) {
        QStringList replaced;
        // One option can rule out several settings, so the names are widened first and the recipe
        // is compared with the result.
        for (const QString& name : given) replaced << replacedBy(name);
        for (const RecipeSetting& s : recipe->settings) {
            if (replaced.contains(s.key)) continue;
            for (const QString& v : s.values)
                if (!readArgs({QStringLiteral("--%1=%2").arg(s.key, v).toLocal8Bit()},
                              QStringLiteral("%1: line %2: ").arg(file).arg(s.line), true))
                    return std::nullopt;
        }
        // Regions held by the recipe are taken over ready parsed. This has to happen before the
        // command line is read, since it assigns and would wipe out regions that were already
        // added.
        if (!replaced.contains(QLatin1String("regions"))) o.regions = recipe->regions;
    }
    // Read second, so that single values given here overwrite the recipe's. The error text has
    // been written by the reader, so nothing is added on failure.
    if (!readArgs(cliArgs, QString(), false)) return std::nullopt;
    // Stored as the shapes themselves, so the recorded recipe holds the regions used and not just
    // the name of a file.
    measured.regions = o.regions;
    // exg-otsu is ExG cut for each picture: recorded as such, so that its parts and
    // --print-recipe are those of --channel ExG --auto otsu, and merge with them.
    if (presetRule && presetRule->otsuEach && !measured.find(QStringLiteral("channel")) &&
        !measured.find(QStringLiteral("auto")) && !measured.find(QStringLiteral("auto-pooled"))) {
        measured.remove(QStringLiteral("rule"));
        measured.add(QStringLiteral("channel"),
                     QLatin1String(infoOf(presetRule->conditions.front().q).name));
        measured.add(QStringLiteral("auto"), QStringLiteral("otsu"));
    }
    o.recipe = measured;
    // Must follow the rewriting above, or the two ways of asking for the same cut would be
    // digested from different settings.
    o.digest = recipeDigest(measured);
    // A quantity cut for each picture: --channel Q --auto otsu, by its preset's name.
    const bool cutEach = presetRule && presetRule->otsuEach;
    if (cutEach) {
        // Tested before the fields are filled in below; afterwards the preset's own quantity and
        // cut would look like options of the user.
        if (!where.conditions.empty() || o.quantity || channelGiven ||
            o.autoCut != Options::Auto::None)
            return fail(QStringLiteral("--rule exg-otsu is ExG cut by Otsu's method for each "
                                       "picture; it takes no --where, --channel or --auto"));
        // From here on the run is an ordinary quantity with an automatic cut. Clearing the preset
        // keeps the next block from making a rule of it as well, so `rule` stays unset.
        o.quantity = presetRule->conditions.front().q;
        o.autoCut = Options::Auto::Otsu;
        o.pooled = false;
        presetRule.reset();
    }
    // A rule: a preset's conditions, then those of each --where.
    if (presetRule || !where.conditions.empty()) {
        // Without a preset this starts from an empty rule, so conditions alone make a rule too.
        // The preset's conditions come first and the given ones follow in their order.
        Rule rule = presetRule.value_or(Rule{});
        for (const Condition& c : where.conditions) rule.conditions.push_back(c);
        if (!where.conditions.empty()) rule.name.clear(); // no longer the preset alone
        // The earlier limit covered `--where` alone. With the 100 conditions the usage text names,
        // 98 of them pass there, but together with the three of canopeo they make 101 and are
        // refused here.
        if (rule.conditions.size() > size_t(kMaxConditions))
            return fail(QStringLiteral("--rule and --where: more than %1 conditions in all")
                            .arg(kMaxConditions));
        o.rule = rule;
        // Done after reading so that the order of the options does not matter. `channelGiven`
        // catches the four plain channels, `quantity` all the rest.
        if (o.quantity || channelGiven)
            return fail(QStringLiteral("--channel cannot be combined with --rule or --where"));
        if (o.autoCut != Options::Auto::None)
            return fail(QStringLiteral("--auto cuts a --channel, not a rule"));
    }
    // A rule or a cut decides by itself which pixels count, so a range beside it would have no
    // say. This also covers exg-otsu, whose cut was set above.
    if (!rangeTexts.isEmpty() && (o.rule || o.autoCut != Options::Auto::None))
        return fail(QStringLiteral("--range cannot be combined with --rule, --where or --auto; "
                                   "write the range as a condition"));
    // Also tested after exg-otsu has been turned into a quantity and a cut, so that preset is
    // refused with a histogram too.
    if (o.histogram && (o.rule || o.quantity || o.autoCut != Options::Auto::None))
        return fail(QStringLiteral("--histogram goes with the four channels and their ranges"));
    // Each range: whole densities 0 to 255 for a channel, decimals in its own
    // units for a quantity (either end may be negative: -0.5--0.1).
    static const QRegularExpression channelRange(QStringLiteral("^(\\d+)-(\\d+)$"));
    // A number may start with a minus but not hold one further on, which makes the separator
    // clear: "-0.5--0.1" splits into -0.5 and -0.1, and "0.1-0.5" into 0.1 and 0.5. Text such as
    // "1.2.3" matches too and is left to Decimal::parse to judge.
    static const QRegularExpression quantityRange(
        QStringLiteral("^\\s*(-?[0-9.]+)\\s*-\\s*(-?[0-9.]+)\\s*$"));
    for (const auto& range : rangeTexts) {
        const QString& v = range.first;
        const QString& origin = range.second; // a lambda may not capture a binding
        // Like `fail`, but with the origin stored beside the range, so that a wrong range from a
        // recipe still names its line.
        auto failAt = [&](const QString& text) -> std::optional<Options> {
            if (error) *error = origin + text;
            return std::nullopt;
        };
        if (o.quantity) {
            const auto m = quantityRange.match(v);
            // The captures are parsed only after a match, so a text of the wrong form and a number
            // that cannot be read end in the same message.
            const auto lo = m.hasMatch() ? Decimal::parse(m.captured(1)) : std::nullopt;
            const auto hi = m.hasMatch() ? Decimal::parse(m.captured(2)) : std::nullopt;
            // Equal ends are allowed and select a single value. The comparison uses doubles, but
            // the ends are stored as the decimals that were read.
            if (!lo || !hi || lo->toDouble() > hi->toDouble())
                return failAt(
                    QStringLiteral("--range: '%1' is not LO-HI with LO <= HI in %2's units")
                        .arg(v, QLatin1String(infoOf(*o.quantity).name)));
            o.quantityRanges.emplace_back(*lo, *hi);
        } else {
            int lo = 0, hi = 0;
            const auto m = channelRange.match(v);
            // Ends in the wrong order are refused, not swapped as the corners of `--rect` are:
            // "200-30" is an error. Each accepted range adds one entry, in the order given.
            if (!m.hasMatch() || !number(m.captured(1), 0, 255, &lo) ||
                !number(m.captured(2), 0, 255, &hi) || lo > hi)
                return failAt(
                    QStringLiteral("--range: '%1' is not LO-HI with 0 <= LO <= HI <= 255").arg(v));
            o.ranges.emplace_back(lo, hi);
        }
    }
    // Without `--range` a quantity gets the range from its own table entry. The parsed values are
    // used directly, so the bounds in that table must print in a form Decimal::parse accepts.
    if (o.quantity && o.quantityRanges.empty()) {
        const QuantityInfo& i = infoOf(*o.quantity);
        o.quantityRanges.emplace_back(*Decimal::parse(QString::number(i.lo)),
                                      *Decimal::parse(QString::number(i.hi)));
    }
    // Guarantees at least one channel range. It is filled in for a quantity or a rule as well, so
    // a range here does not mean that a channel is being measured.
    if (o.ranges.empty()) o.ranges.emplace_back(0, 255);
    // Each optional turns into 0 or 1, so the sum is the number of ways given; none at all is fine
    // and means no areas from them.
    if (int(bool(o.scale)) + int(bool(o.knownArea)) + int(bool(o.reference)) > 1)
        return fail(QStringLiteral("give one of --scale, --known-area and --reference"));
    // True when exactly one of the two is present: a reference without an area gives no scale, and
    // an area without a rule has nothing to apply to.
    if (bool(o.reference) != bool(o.referenceArea))
        return fail(QStringLiteral("--reference and --reference-area go together"));
    // Widened to 64 bits before multiplying, so a large grid cannot overflow an int. The limit is
    // on the sum: with 10,000 allowed, a 100x50 grid, 5,000 regions and one exclusion make 10,001
    // and are refused.
    if (qint64(o.regions.size()) + (o.grid ? qint64(o.grid->cols) * o.grid->rows : 0) +
            qint64(o.excludes.size()) >
        kMaxRegions)
        return fail(QStringLiteral("more than %1 regions, cells and exclusions").arg(kMaxRegions));
    // Starts from the exclusions already counted and adds the regions of every file and of the
    // recipe. Grid cells are not included, as they have no point lists.
    qint64 points = excludedPoints;
    for (const NamedRegion& n : o.regions)
        for (const auto& ring : n.shape.rings) points += qint64(ring.size());
    if (points > kMaxPoints)
        return fail(QStringLiteral("more than %1 points in all the shapes").arg(kMaxPoints));
    // Comes before the general check because exg-otsu has set `autoCut` too; in the other order
    // the message would blame an `--auto` that nobody typed.
    if (o.regional() && cutEach)
        return fail(QStringLiteral("--rule exg-otsu cuts whole pictures, not regions"));
    if (o.regional() && o.autoCut != Options::Auto::None)
        return fail(QStringLiteral("--auto and --auto-pooled cut whole pictures, not regions"));
    // A pooled cut is known only once all inputs have been read, while an image of one picture
    // shows that picture's own cut.
    if (o.checks() && o.pooled)
        return fail(QStringLiteral("--marks and --sheet show each picture's own cut, not "
                                   "--auto-pooled's"));
    // An area unit alone changes nothing without a scale, so it is reported and not silently
    // ignored.
    if (o.areaUnit && !o.areas())
        return fail(QStringLiteral("--area-unit needs --scale, --known-area or --reference"));
    // A part of a picture has neither its cut, nor its reference, nor its picture.
    if (o.tileCount > 1 && (o.autoCut != Options::Auto::None || o.reference || o.checks()))
        return fail(QStringLiteral("--tiles cannot be combined with --auto, --auto-pooled, "
                                   "--reference, --marks or --sheet"));
    // Both may be given as long as one of them has a count of 1, since that one leaves nothing
    // out.
    if (o.tileCount > 1 && o.shardCount > 1)
        return fail(QStringLiteral("give --shard or --tiles, not both"));
    // Help, the version and printing a recipe need no input. They do not skip the checks above: a
    // wrong option beside `--help` still fails, and a recipe is printed only from settings that
    // fit together.
    if (!o.help && !o.version && !o.printRecipe && o.paths.isEmpty() && o.filesFrom.isEmpty())
        return fail(QStringLiteral("no PATH given"));
    return o;
}
