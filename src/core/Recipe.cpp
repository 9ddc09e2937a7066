#include "core/Recipe.h"

#include "core/Platform.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <algorithm>

#include <toml++/toml.h>

namespace {

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

int lineOf(const toml::node& n) {
    return int(n.source().begin.line);
}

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

} // namespace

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

bool recipeKeyRepeats(const QString& key) {
    return key == QLatin1String("range") || key == QLatin1String("where") ||
           key == QLatin1String("exclude");
}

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

const RecipeSetting* Recipe::find(const QString& key) const {
    for (const RecipeSetting& s : settings)
        if (s.key == key) return &s;
    return nullptr;
}

std::optional<Recipe> parseRecipe(const QByteArray& text, const QByteArray& folder, QString* why) {
    auto fail = [why](int line, const QString& reason) -> std::optional<Recipe> {
        if (why) *why = lineText(line, reason);
        return std::nullopt;
    };
    toml::table top;
    try { // Debian's library reports a file that is not TOML by throwing
        top = toml::parse(std::string_view(text.constData(), size_t(text.size())));
    } catch (const toml::parse_error& e) {
        return fail(int(e.source().begin.line), qs(e.description()));
    }
    Recipe r;
    std::vector<NamedRegion> tables; // after the file's, whatever the keys' order
    for (auto&& [k, node] : top) {
        const QString key = qs(k.str());
        const int line = lineOf(node);
        if (key == QLatin1String("regions")) {
            const auto* name = node.as_string();
            if (!name) return fail(line, QStringLiteral("regions is a file name in quotes"));
            const QByteArray bytes = platform::within(folder, QFile::encodeName(qs(name->get())));
            const QString path = QFile::decodeName(bytes);
            QFile f;
            QString cannot;
            if (!platform::openFile(bytes, f, &cannot))
                return fail(line, QStringLiteral("regions: cannot read %1: %2")
                                      .arg(QDir::toNativeSeparators(path), cannot));
            QString reason;
            const auto read = parseRegionFile(f.read(64 << 20), &reason);
            if (!read)
                return fail(
                    line,
                    QStringLiteral("regions: %1: %2").arg(QDir::toNativeSeparators(path), reason));
            r.regions.insert(r.regions.begin(), read->begin(), read->end());
            r.regionsLine = line;
            continue;
        }
        if (key == QLatin1String("region")) {
            const auto* list = node.as_array();
            if (!list || !list->is_array_of_tables())
                return fail(line, QStringLiteral("region is a table: [[region]]"));
            for (const toml::node& one : *list) {
                const toml::table& t = *one.as_table();
                const int at = lineOf(one);
                NamedRegion region;
                bool hasShape = false;
                for (auto&& [rk, rv] : t) {
                    const QString name = qs(rk.str());
                    if (name == QLatin1String("name") && rv.is_string()) {
                        region.name = qs(rv.as_string()->get());
                    } else if (name == QLatin1String("shape") && rv.is_string()) {
                        QString reason;
                        const auto shape = parseShape(qs(rv.as_string()->get()), &reason);
                        if (!shape) return fail(lineOf(rv), QStringLiteral("shape: ") + reason);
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
        if (!recipeKeyRepeats(key) || !list || list->empty() ||
            !list->is_homogeneous<std::string>())
            return fail(line,
                        recipeKeyRepeats(key)
                            ? QStringLiteral("%1 is a text in quotes or a list of them").arg(key)
                            : QStringLiteral("%1 is a text in quotes").arg(key));
        for (const toml::node& n : *list) r.add(key, qs(n.as_string()->get()), line);
    }
    r.regions.insert(r.regions.end(), tables.begin(), tables.end());
    if (r.regions.size() > size_t(kMaxRegions))
        return fail(r.regionsLine, QStringLiteral("more than %1 regions").arg(kMaxRegions));
    // the keys in one order, whatever the file's
    std::stable_sort(r.settings.begin(), r.settings.end(),
                     [](const RecipeSetting& a, const RecipeSetting& b) {
                         return recipeKeys().indexOf(a.key) < recipeKeys().indexOf(b.key);
                     });
    return r;
}

QString recipeNumber(double v) {
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

QString shapeText(const Shape& shape) {
    if (shape.rect) {
        const QRectF& r = *shape.rect;
        return QStringList{recipeNumber(r.left()), recipeNumber(r.top()), recipeNumber(r.right()),
                           recipeNumber(r.bottom())}
            .join(QLatin1Char(','));
    }
    QStringList rings;
    for (const auto& ring : shape.rings) {
        QStringList points;
        for (const QPointF& p : ring)
            points << recipeNumber(p.x()) + QLatin1Char(' ') + recipeNumber(p.y());
        if (!ring.empty()) points << points.front(); // WKT closes each ring
        rings << QLatin1Char('(') + points.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    return QStringLiteral("POLYGON(") + rings.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QByteArray recipeText(const Recipe& recipe) {
    QString out = QStringLiteral("# Pixanta recipe\n");
    for (const QString& key : recipeKeys()) {
        const RecipeSetting* s = recipe.find(key);
        if (!s) continue;
        if (key == QLatin1String("rect") && s->values.size() == 1 &&
            s->values.front().split(QLatin1Char(',')).size() == 4) {
            out += QStringLiteral("rect = [%1]\n")
                       .arg(s->values.front().split(QLatin1Char(',')).join(QStringLiteral(", ")));
        } else if (recipeKeyRepeats(key)) {
            QStringList v;
            for (const QString& one : s->values) v << quoted(one);
            out += QStringLiteral("%1 = [%2]\n").arg(key, v.join(QStringLiteral(", ")));
        } else {
            out += QStringLiteral("%1 = %2\n").arg(key, quoted(s->values.back()));
        }
    }
    for (const NamedRegion& r : recipe.regions) {
        out += QStringLiteral("\n[[region]]\nname = %1\nshape = %2\n")
                   .arg(quoted(r.name), quoted(shapeText(r.shape)));
        if (r.exclude) out += QStringLiteral("exclude = true\n");
    }
    return out.toUtf8();
}

QString recipeDigest(const Recipe& recipe) {
    return QString::fromLatin1(
        QCryptographicHash::hash(recipeText(recipe), QCryptographicHash::Sha256).toHex().left(8));
}
