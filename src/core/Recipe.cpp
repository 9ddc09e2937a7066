/*
 * Turns a recipe's TOML text into settings and regions, and writes them out again in one fixed
 * form, from which the digest is taken. Reading goes in a strict order: the size, then
 * limitFault's scan of the raw text, and only then the TOML parser, whose table is walked key by
 * key into a Recipe. Settings stay text, checked for their kind and not for their meaning.
 * recipeKeys() serves both directions: beside the regions it decides which keys are accepted, how
 * settings are sorted and in what order they are written. The first failure ends the reading with
 * its line, and no half-filled recipe is returned.
 */
#include "core/Recipe.h"

#include "core/Platform.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <algorithm>

#include <toml++/toml.h>

namespace {

// The length goes along because a string_view need not end in a zero byte.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

int lineOf(const toml::node& n) {
    return int(n.source().begin.line);
}

// The reason is put in last, so a percent sign followed by a digit in it is not taken for a place
// to fill.
QString lineText(int line, const QString& reason) {
    return QStringLiteral("line %1: %2").arg(line).arg(reason);
}

// A TOML basic string.
QString quoted(const QString& s) {
    QString out = QStringLiteral("\"");
    for (const QChar c : s) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\') + c;
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

// Where the text passes a limit, before the TOML parser sees it: the parser
// recurses through dotted keys and nested values, and holds a node a value. The
// scan knows TOML's strings and comments, so that a dot or a bracket in a string
// counts for nothing; a dot in a key, or a bracket or brace in a value, counts.
// Past that, no line may hold more dots before its first '=' than the parser can
// take, however its strings are read.
std::optional<RecipeFault> limitFault(std::string_view t) {
    // Far above kMaxRecipeKeyParts because the rough count cannot tell a dot in a quoted key, a
    // comment or a multi-line string from one that parts a key. The 257th dot on a line with no
    // '=' before it is refused, even inside a string.
    constexpr int kDotsALine = 256;
    int line = 1, lineDots = 0;
    bool seenEquals = false;
    qint64 values = 0;
    // Its size is the nesting depth, and its last entry tells whether a comma starts a new key (in
    // a table) or just another item (in a list).
    std::vector<char> open; // the brackets and braces of the value read, innermost last
    // inKey holds while a key or a table's name is read, the only place where dots count.
    // keyStarted tells a '[' that opens a header from one further on, and header lasts until the
    // line ends. parts starts at one, since a key without dots has one part.
    bool inKey = true, keyStarted = false, header = false;
    int parts = 1;
    // Captures line by reference, so a fault carries the line the scan has reached when it is
    // called.
    auto fault = [&](RecipeLimit limit) { return RecipeFault{line, limit}; };
    // the rough count, whatever the strings
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\n') ++line, lineDots = 0, seenEquals = false;
        if (t[i] == '=') seenEquals = true;
        if (t[i] == '.' && !seenEquals && ++lineDots > kDotsALine)
            return fault(RecipeLimit::KeyParts);
    }
    // The second pass counts lines afresh, this time following strings and brackets.
    line = 1;
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '\n') {
            ++line;
            // A newline ends the statement only outside brackets; within a list spread over
            // several lines the value goes on, and its dots must not count as a key's.
            if (open.empty()) inKey = true, keyStarted = false, header = false, parts = 1;
        } else if (c == '#') {
            while (i + 1 < t.size() && t[i + 1] != '\n') ++i;
        } else if (c == '"' || c == '\'') {
            // a string, to its end: three quotes for a multi-line one, which may
            // end in two more of its own
            const std::string triple(3, c);
            const bool multi = t.substr(i, 3) == triple;
            // Starts past the opening quotes, so that they are not taken for the closing ones. An
            // empty "" is not a triple, and ends at its second quote.
            for (i += multi ? 3 : 1; i < t.size(); ++i) {
                // Only double-quoted strings have escapes. The escaped character is skipped so
                // that \" does not end the string, but an escaped newline must still be counted.
                if (c == '"' && t[i] == '\\') {
                    if (i + 1 < t.size() && t[i + 1] == '\n') ++line;
                    ++i;
                } else if (t[i] == '\n') {
                    if (!multi) { // not closed: the parser says so; the line ends as any
                        // Steps back so that the outer loop meets the newline itself, counts it
                        // and resets the key's state.
                        --i;
                        break;
                    }
                    ++line;
                } else if (t[i] == c && (!multi || t.substr(i, 3) == triple)) {
                    if (multi) {
                        // Passes the other two closing quotes, then up to two that belong to the
                        // text: """a""""" holds a"" and ends at the fifth quote. Left behind,
                        // those two would look like the start of another string.
                        i += 2;
                        for (int more = 0; more < 2 && i + 1 < t.size() && t[i + 1] == c; ++more)
                            ++i;
                    }
                    break;
                }
            }
            // A quoted key counts as begun, so a '[' after it is not read as a header.
            if (inKey) keyStarted = true;
        } else if (c == '[' && inKey && !keyStarted && open.empty()) {
            // A header counts as one value whether written [a] or [[a]]: the second '[' falls to
            // the next branch, which counts nothing.
            header = true, keyStarted = true;
            if (++values > kMaxRecipeValues) return fault(RecipeLimit::Values);
        } else if (header && (c == '[' || c == ']')) {
            if (c == ']') inKey = false; // the name has ended
        } else if (c == '[' || c == '{') {
            open.push_back(c);
            if (qsizetype(open.size()) > kMaxRecipeNesting) return fault(RecipeLimit::Nesting);
            if (c == '{') inKey = true, keyStarted = false, parts = 1;
        } else if (c == ']' || c == '}') {
            // A closing bracket with nothing open is passed over here and left to the parser; the
            // test keeps pop_back off an empty vector.
            if (!open.empty()) open.pop_back();
            inKey = false; // a value has ended
        } else if (c == ',') {
            // With the '=' counted too, a list comes to its number of items: x = [1, 2, 3] gives
            // one for the '=' and two for the commas, three in all. Commas outside brackets count
            // for nothing.
            if (!open.empty() && ++values > kMaxRecipeValues) return fault(RecipeLimit::Values);
            if (!open.empty() && open.back() == '{') inKey = true, keyStarted = false, parts = 1;
        } else if (c == '=' && inKey) {
            inKey = false;
            if (++values > kMaxRecipeValues) return fault(RecipeLimit::Values);
        } else if (c == '.' && inKey) {
            // The key a.b.c ends with parts at 3; with a limit of 8, the eighth dot is the one
            // refused.
            if (++parts > kMaxRecipeKeyParts) return fault(RecipeLimit::KeyParts);
        } else if (inKey && c != ' ' && c != '\t' && c != '\r') {
            keyStarted = true;
        }
    }
    return std::nullopt;
}

} // namespace

// The switch has no default, so that a compiler can warn of a limit added without a text. None
// gives an empty string.
QString recipeLimitText(RecipeLimit limit) {
    switch (limit) {
    case RecipeLimit::Bytes:
        return QStringLiteral("the recipe is larger than %1 bytes").arg(kMaxRecipeBytes);
    case RecipeLimit::KeyParts:
        return QStringLiteral("a key or table name of more than %1 dotted parts")
            .arg(kMaxRecipeKeyParts);
    case RecipeLimit::Nesting:
        return QStringLiteral("lists or tables nested more than %1 deep").arg(kMaxRecipeNesting);
    case RecipeLimit::Values:
        return QStringLiteral("more than %1 values and tables").arg(kMaxRecipeValues);
    case RecipeLimit::Regions:
        return QStringLiteral("more than %1 regions").arg(kMaxRegions);
    case RecipeLimit::Points:
        return QStringLiteral("more than %1 points in all the shapes").arg(kMaxPoints);
    case RecipeLimit::None:
        break;
    }
    return {};
}

// The order here is the order of the written text, so moving a key changes the digest of recipes
// that hold it along with others. A key missing from the list is refused by parseRecipe and left
// out by recipeText. The regions keys are absent because parseRecipe handles them on their own.
const QStringList& recipeKeys() {
    static const QStringList keys{QStringLiteral("channel"),        QStringLiteral("range"),
                                  QStringLiteral("rule"),           QStringLiteral("where"),
                                  QStringLiteral("auto"),           QStringLiteral("auto-pooled"),
                                  QStringLiteral("rect"),           QStringLiteral("scale"),
                                  QStringLiteral("known-area"),     QStringLiteral("reference"),
                                  QStringLiteral("reference-area"), QStringLiteral("area-unit"),
                                  QStringLiteral("grid"),           QStringLiteral("exclude"),
                                  QStringLiteral("nodata")};
    return keys;
}

// Decides both whether parseRecipe takes a list for the key and whether recipeText writes one.
bool recipeKeyRepeats(const QString& key) {
    return key == QLatin1String("range") || key == QLatin1String("where") ||
           key == QLatin1String("exclude");
}

// A key already there gains a value and keeps its first line, so settings holds each key once,
// with at least one value. Adding "range" twice gives one setting with two values, in the order
// added.
void Recipe::add(const QString& key, const QString& value, int line) {
    for (RecipeSetting& s : settings)
        if (s.key == key) {
            s.values << value;
            return;
        }
    settings.push_back({key, {value}, line});
}

void Recipe::remove(const QString& key) {
    std::erase_if(settings, [&](const RecipeSetting& s) { return s.key == key; });
}

// The pointer reaches into settings, so adding or removing a setting may leave it dangling.
const RecipeSetting* Recipe::find(const QString& key) const {
    for (const RecipeSetting& s : settings)
        if (s.key == key) return &s;
    return nullptr;
}

std::optional<Recipe> parseRecipe(const QByteArray& text, const QByteArray& folder, QString* why,
                                  RecipeFault* fault) {
    // why may be null, as may fault below; the caller then learns of the failure from the empty
    // result alone.
    auto fail = [why](int line, const QString& reason) -> std::optional<Recipe> {
        if (why) *why = lineText(line, reason);
        return std::nullopt;
    };
    auto failLimit = [&](RecipeFault f) {
        if (fault) *fault = f;
        return fail(f.line, recipeLimitText(f.limit));
    };
    // The cheapest check comes first, and both limits come before the parse, since they exist to
    // spare the parser.
    if (text.size() > kMaxRecipeBytes) return failLimit({1, RecipeLimit::Bytes});
    if (const auto f = limitFault(std::string_view(text.constData(), size_t(text.size()))))
        return failLimit(*f);
    toml::table top;
    try { // Debian's library reports a file that is not TOML by throwing
        top = toml::parse(std::string_view(text.constData(), size_t(text.size())));
    } catch (const toml::parse_error& e) {
        return fail(int(e.source().begin.line), qs(e.description()));
    }
    Recipe r;
    std::vector<NamedRegion> tables; // after the file's, whatever the keys' order
    qint64 points = 0;               // of the tables' shapes
    // toml++ keeps a table sorted by key, so this walk does not follow the file's order. With
    // several faults in a recipe, the one reported need not be the first in the file.
    for (auto&& [k, node] : top) {
        const QString key = qs(k.str());
        const int line = lineOf(node);
        if (key == QLatin1String("regions")) {
            const auto* name = node.as_string();
            if (!name) return fail(line, QStringLiteral("regions is a file name in quotes"));
            // The file is opened by its name in bytes; the decoded path serves the messages.
            const QByteArray bytes = platform::within(folder, QFile::encodeName(qs(name->get())));
            const QString path = QFile::decodeName(bytes);
            QFile f;
            QString cannot;
            // Path and reason go in with one arg call: chained calls would also fill a "%2" that
            // stood in the path.
            if (!platform::openFile(bytes, f, &cannot))
                return fail(line, QStringLiteral("regions: cannot read %1: %2")
                                      .arg(QDir::toNativeSeparators(path), cannot));
            QString reason;
            // Reads at most one byte past the limit: enough to tell a file that is too long from
            // one that just fits, without loading the whole of it.
            const auto read = parseRegionFile(f.read(kMaxRegionFileBytes + 1), &reason);
            if (!read)
                return fail(
                    line,
                    QStringLiteral("regions: %1: %2").arg(QDir::toNativeSeparators(path), reason));
            r.regions.insert(r.regions.begin(), read->begin(), read->end());
            // Set without a test, so the regions key's line wins over a [[region]] table's,
            // whichever is walked first.
            r.regionsLine = line;
            continue;
        }
        if (key == QLatin1String("region")) {
            const auto* list = node.as_array();
            if (!list || !list->is_array_of_tables())
                return fail(line, QStringLiteral("region is a table: [[region]]"));
            if (list->size() > size_t(kMaxRegions)) // before any of them is read
                return failLimit({lineOf(*list->get(size_t(kMaxRegions))), RecipeLimit::Regions});
            for (const toml::node& one : *list) {
                const toml::table& t = *one.as_table();
                const int at = lineOf(one);
                NamedRegion region;
                bool hasShape = false;
                for (auto&& [rk, rv] : t) {
                    const QString name = qs(rk.str());
                    // The kind is tested together with the name, so that a known key of the wrong
                    // kind falls through to its own message further down and not to "unknown key".
                    if (name == QLatin1String("name") && rv.is_string()) {
                        region.name = qs(rv.as_string()->get());
                    } else if (name == QLatin1String("shape") && rv.is_string()) {
                        QString reason;
                        const std::string_view shapeText = rv.as_string()->get();
                        bool past = false;
                        const auto shape =
                            parseShape(shapeText, &reason, kMaxPoints - points, &past);
                        // Asked before the shape itself, so that running out of points is reported
                        // as the limit and not as a malformed shape.
                        if (past) return failLimit({lineOf(rv), RecipeLimit::Points});
                        if (!shape) return fail(lineOf(rv), QStringLiteral("shape: ") + reason);
                        // The points are one budget for all the tables: after shapes of 400 and
                        // 100 points, the next may have kMaxPoints - 500.
                        for (const auto& ring : shape->rings) points += qint64(ring.size());
                        region.shape = *shape;
                        hasShape = true;
                    } else if (name == QLatin1String("exclude") && rv.is_boolean()) {
                        region.exclude = rv.as_boolean()->get();
                    } else if (name == QLatin1String("name") || name == QLatin1String("shape")) {
                        return fail(lineOf(rv), QStringLiteral("%1 is a text in quotes").arg(name));
                    } else if (name == QLatin1String("exclude")) {
                        return fail(lineOf(rv), QStringLiteral("exclude is true or false"));
                    } else {
                        return fail(lineOf(rv),
                                    QStringLiteral("unknown key '%1' in a region").arg(name));
                    }
                }
                if (!hasShape) return fail(at, QStringLiteral("a region needs a shape"));
                // Trimmed for the test alone: a name of blanks is refused, but one with blanks
                // around it is kept as written.
                if (region.name.trimmed().isEmpty())
                    return fail(at, QStringLiteral("a region needs a name"));
                tables.push_back(std::move(region));
                if (!r.regionsLine) r.regionsLine = at;
            }
            continue;
        }
        if (!recipeKeys().contains(key))
            return fail(line, QStringLiteral("unknown key '%1'").arg(key));
        if (key == QLatin1String("rect")) {
            // four whole numbers, as the corners are dragged
            const auto* list = node.as_array();
            QStringList c;
            if (list && list->size() == 4)
                for (const toml::node& n : *list)
                    if (n.is_integer()) c << QString::number(n.as_integer()->get());
            if (c.size() == 4)
                r.add(key, c.join(QLatin1Char(',')), line);
            else if (node.is_string())
                r.add(key, qs(node.as_string()->get()), line);
            else
                return fail(line, QStringLiteral("rect is four whole numbers: [x0, y0, x1, y1]"));
            continue;
        }
        if (node.is_string()) {
            r.add(key, qs(node.as_string()->get()), line);
            continue;
        }
        const auto* list = node.as_array();
        // A list must be for a repeating key, hold something and hold nothing but strings. A key
        // given once is refused even a list of one.
        if (!recipeKeyRepeats(key) || !list || list->empty() ||
            !list->is_homogeneous<std::string>())
            return fail(line,
                        recipeKeyRepeats(key)
                            ? QStringLiteral("%1 is a text in quotes or a list of them").arg(key)
                            : QStringLiteral("%1 is a text in quotes").arg(key));
        // Each item goes through add() under the same key, so the list becomes one setting whose
        // values keep the list's order.
        for (const toml::node& n : *list) r.add(key, qs(n.as_string()->get()), line);
    }
    r.regions.insert(r.regions.end(), tables.begin(), tables.end());
    if (r.regions.size() > size_t(kMaxRegions))
        return fail(r.regionsLine, QStringLiteral("more than %1 regions").arg(kMaxRegions));
    // the keys in one order, whatever the file's
    std::stable_sort(r.settings.begin(), r.settings.end(),
                     [](const RecipeSetting& a, const RecipeSetting& b) {
                         // Every key here passed the contains() test above, so indexOf finds it
                         // and -1 does not arise.
                         return recipeKeys().indexOf(a.key) < recipeKeys().indexOf(b.key);
                     });
    return r;
}

// Always writes a '.' for the decimal point, whatever the system's language, so the same number
// gives the same text on every machine.
QString recipeNumber(double v) {
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

namespace {
// The shape's text, in ASCII, written straight into one array: a shape may have a
// million points.
QByteArray shapeBytes(const Shape& shape) {
    auto number = [](double v) {
        return QByteArray::number(v, 'g', QLocale::FloatingPointShortest);
    };
    if (shape.rect) {
        const QRectF& r = *shape.rect;
        return number(r.left()) + ',' + number(r.top()) + ',' + number(r.right()) + ',' +
               number(r.bottom());
    }
    QByteArray out = "POLYGON(";
    for (const auto& ring : shape.rings) {
        // Compares addresses to find the first ring, the one that takes no comma before it.
        if (&ring != &shape.rings.front()) out += ", ";
        out += '(';
        // Each point leaves a comma behind for the closing one: the ring (0,0), (10,0), (10,10)
        // comes out as (0 0, 10 0, 10 10, 0 0).
        for (const QPointF& p : ring) out += number(p.x()) + ' ' + number(p.y()) + ", ";
        if (!ring.empty()) // WKT closes each ring
            out += number(ring.front().x()) + ' ' + number(ring.front().y());
        out += ')';
    }
    return out + ')';
}
} // namespace

QString shapeText(const Shape& shape) {
    return QString::fromLatin1(shapeBytes(shape));
}

QByteArray recipeText(const Recipe& recipe) {
    QString out = QStringLiteral("# Pixanta recipe\n");
    for (const QString& key : recipeKeys()) {
        const RecipeSetting* s = recipe.find(key);
        if (!s) continue;
        if (key == QLatin1String("rect") && s->values.size() == 1 &&
            s->values.front().split(QLatin1Char(',')).size() == 4) {
            // Turns the joined corners back into a TOML list: "10,20,300,400" is written rect =
            // [10, 20, 300, 400]. A rect with another number of parts is written in quotes.
            out += QStringLiteral("rect = [%1]\n")
                       .arg(s->values.front().split(QLatin1Char(',')).join(QStringLiteral(", ")));
        } else if (recipeKeyRepeats(key)) {
            QStringList v;
            for (const QString& one : s->values) v << quoted(one);
            out += QStringLiteral("%1 = [%2]\n").arg(key, v.join(QStringLiteral(", ")));
        } else {
            // For a key that does not repeat, the last value given wins. back() needs a value to
            // be there, which add() sees to.
            out += QStringLiteral("%1 = %2\n").arg(key, quoted(s->values.back()));
        }
    }
    // Turned to bytes before the regions are added, so that long shapes are appended as they are
    // and never pass through a QString.
    QByteArray text = out.toUtf8();
    for (const NamedRegion& r : recipe.regions) { // a shape's text needs no quoting
        text += "\n[[region]]\nname = " + quoted(r.name).toUtf8() + "\nshape = \"" +
                shapeBytes(r.shape) + "\"\n";
        if (r.exclude) text += "exclude = true\n";
    }
    return text;
}

// Taken from the written text, so any change to recipeText's wording, spacing or order changes
// every digest. Line numbers are not in that text: a recipe read from a file and one built with
// add() agree when their settings and regions do.
QString recipeDigest(const Recipe& recipe) {
    return QString::fromLatin1(
        QCryptographicHash::hash(recipeText(recipe), QCryptographicHash::Sha256).toHex().left(8));
}
