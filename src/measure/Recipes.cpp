// Recipes in the window: one opened or dropped sets every setting of the
// measurement (those it leaves out to their defaults, as pixanta-measure reads
// it); Ctrl+Shift+R copies the window's settings as one. Nothing is written.

#include "core/Platform.h"
#include "core/Recipe.h"
#include "measure/Reasons.h"
#include "measure/ScaleDialog.h"
#include "window/frm1.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QRegularExpression>

namespace {

// Indexed by the Channel enumeration in windowRecipe, and its index picks the button opt1 in
// applyRecipe, so all three must keep the order average, red, green, blue.
const std::array<QString, 4> kChannels = {QStringLiteral("avg"), QStringLiteral("red"),
                                          QStringLiteral("green"), QStringLiteral("blue")};

QString areaValueText(const AreaValue& a) {
    return recipeNumber(a.value) + QLatin1String(a.unit.name);
}

// What a recipe past a limit holds too much of.
QString limitText(RecipeLimit limit) {
    switch (limit) {
    case RecipeLimit::Bytes:
        return QStringLiteral("レシピが %1 バイトを超えています").arg(kMaxRecipeBytes);
    case RecipeLimit::KeyParts:
        return QStringLiteral("キーや表の名前が %1 個を超える部分に分かれています")
            .arg(kMaxRecipeKeyParts);
    case RecipeLimit::Nesting:
        return QStringLiteral("リストや表の入れ子が %1 段を超えています").arg(kMaxRecipeNesting);
    case RecipeLimit::Values:
        return QStringLiteral("値と表が %1 個を超えています").arg(kMaxRecipeValues);
    case RecipeLimit::Regions:
        return QStringLiteral("領域が %1 個を超えています").arg(kMaxRegions);
    case RecipeLimit::Points:
        return QStringLiteral("図形の点が合わせて %1 個を超えています").arg(kMaxPoints);
    case RecipeLimit::None:
        break;
    }
    return {};
}

// What a recipe sets, read whole before anything changes.
struct WindowSettings {
    int channel = 0; // kChannels' index
    int lo = 0, hi = 255;
    std::optional<Rule> rule;
    std::optional<QRect> rect; // corners ordered, right and bottom outside
    std::optional<ScaleSource> scale;
    ScaleEntries entries; // the 「縮尺」 dialog's, to match
    std::vector<NamedRegion> regions;
};

// A setting's value, or why the window cannot take it: "N 行目: ...".
std::optional<WindowSettings> readSettings(const Recipe& r, QString* why) {
    // The loop takes the settings in the recipe's order and mostly just collects them; how they go
    // together is judged after it, since a setting can stand before the one it depends on. Any
    // failure returns nothing, and the caller changes the window only when it gets the whole.
    WindowSettings w;
    auto fail = [why](const RecipeSetting& s, const QString& reason) {
        *why = QStringLiteral("%1 行目（%2）：%3").arg(s.line).arg(s.key, reason);
        return std::nullopt;
    };
    std::optional<Rule> preset;
    Rule where;
    std::optional<PixelScale> given;
    std::optional<AreaValue> known, referenceArea;
    std::optional<Rule> reference;
    QString referenceText;
    std::optional<AreaUnit> unit;
    for (const RecipeSetting& s : r.settings) {
        const QString& v = s.values.back();
        const QString& k = s.key;
        if (k == QLatin1String("channel")) {
            const QString name = v == QLatin1String("average") ? QStringLiteral("avg") : v;
            const auto* at = std::find(kChannels.begin(), kChannels.end(), name);
            if (at == kChannels.end())
                return fail(s, QStringLiteral("チャンネルは avg、red、green、blue のどれかです"));
            w.channel = int(at - kChannels.begin());
        } else if (k == QLatin1String("range")) {
            // Three digits at most, so toInt cannot overflow. 10-200 gives 10 and 200, while
            // 200-10 and 0-300 are refused; a high end of 255 or less bounds the low end too.
            static const QRegularExpression re(QStringLiteral("^(\\d{1,3})-(\\d{1,3})$"));
            const auto m = re.match(v);
            if (s.values.size() != 1)
                return fail(s, QStringLiteral("ウィンドウの濃度範囲は一つです"));
            if (!m.hasMatch() || m.captured(1).toInt() > m.captured(2).toInt() ||
                m.captured(2).toInt() > 255)
                return fail(s, QStringLiteral("「%1」は 0 から 255 の範囲ではありません").arg(v));
            w.lo = m.captured(1).toInt(), w.hi = m.captured(2).toInt();
        } else if (k == QLatin1String("rule")) {
            if (!(preset = Rule::preset(v)))
                return fail(s, QStringLiteral("「%1」という規則はありません").arg(v));
        } else if (k == QLatin1String("where")) {
            for (const QString& one : s.values) {
                QString reason;
                bool tooMany = false;
                const auto c = Rule::parse(one, &reason, &tooMany);
                // Too many conditions in one value may also leave c empty, which must be told
                // apart from text that cannot be read. The next test asks tooMany first, so an
                // empty c is never dereferenced.
                if (!c && !tooMany) return fail(s, QStringLiteral("「%1」が読めません").arg(one));
                if (tooMany ||
                    where.conditions.size() + c->conditions.size() > size_t(kMaxConditions))
                    return fail(s, QStringLiteral("条件は %1 個までです").arg(kMaxConditions));
                where.conditions.insert(where.conditions.end(), c->conditions.begin(),
                                        c->conditions.end());
            }
        } else if (k == QLatin1String("rect")) {
            const QStringList p = v.split(QLatin1Char(','));
            std::array<int, 4> c{};
            bool ok = p.size() == 4;
            for (size_t i = 0; ok && i < 4; ++i) {
                // The first number that cannot be read or is out of range ends the loop. The
                // bounds are those of a signed 16-bit number, as applyRecipe puts the corners into
                // Integer fields.
                c[i] = p[qsizetype(i)].trimmed().toInt(&ok);
                ok = ok && c[i] >= -32768 && c[i] <= 32767;
            }
            if (!ok) return fail(s, QStringLiteral("四つの整数 [x0, y0, x1, y1] です"));
            if (c == std::array<int, 4>{}) // the window's "no rectangle"
                return fail(s, QStringLiteral("範囲に画素がありません"));
            // Any two opposite corners will do: 40,30,10,5 becomes left 10, top 5, right 39,
            // bottom 29, which is 30 by 25 pixels. QRect counts its last column and row as inside,
            // hence the - 1.
            w.rect = QRect(QPoint(std::min(c[0], c[2]), std::min(c[1], c[3])),
                           QPoint(std::max(c[0], c[2]) - 1, std::max(c[1], c[3]) - 1));
        } else if (k == QLatin1String("scale")) {
            if (!(given = parseScale(v)))
                return fail(s,
                            QStringLiteral("「%1」は 118.11/cm のような縮尺ではありません").arg(v));
        } else if (k == QLatin1String("known-area") || k == QLatin1String("reference-area")) {
            const auto a = parseArea(v);
            // Written as !(value > 0), which turns away zero, negative numbers and a NaN alike.
            if (!a || !(a->value > 0))
                return fail(s, QStringLiteral("「%1」は 4cm2 のような面積ではありません").arg(v));
            (k == QLatin1String("known-area") ? known : referenceArea) = a;
        } else if (k == QLatin1String("reference")) {
            QString reason;
            reference = Rule::preset(v) ? Rule::preset(v) : Rule::parse(v, &reason);
            if (!reference) return fail(s, QStringLiteral("「%1」が読めません").arg(v));
            if (reference->otsuEach)
                return fail(s, QStringLiteral("基準物には決まった条件が要ります"));
            referenceText = v;
        } else if (k == QLatin1String("area-unit")) {
            if (!(unit = areaUnitNamed(v)))
                return fail(s, QStringLiteral("「%1」という面積の単位はありません").arg(v));
        } else if (k == QLatin1String("exclude")) {
            // points is what has been used up so far, and parseShape gets the rest as its limit:
            // after regions of 100 points the first excluded shape may have kMaxPoints - 100.
            qint64 points = 0; // with the recipe's regions, as pixanta-measure counts them
            for (const NamedRegion& n : r.regions)
                for (const auto& ring : n.shape.rings) points += qint64(ring.size());
            for (const QString& one : s.values) {
                QString reason;
                bool past = false;
                const auto shape = parseShape(one, &reason, kMaxPoints - points, &past);
                if (past)
                    return fail(
                        s,
                        QStringLiteral("図形の点が合わせて %1 個を超えています").arg(kMaxPoints));
                if (!shape) return fail(s, QStringLiteral("「%1」が読めません").arg(one));
                for (const auto& ring : shape->rings) points += qint64(ring.size());
                w.regions.push_back({QStringLiteral("除外"), *shape, true});
            }
            if (qint64(w.regions.size() + r.regions.size()) > kMaxRegions)
                return fail(s, limitText(RecipeLimit::Regions));
        } else { // auto, auto-pooled, grid, nodata
            return fail(s, QStringLiteral(
                               "この設定はウィンドウにはありません（pixanta-measure で使えます）"));
        }
    }
    auto whole = [&](const QString& reason) {
        *why = reason;
        return std::nullopt;
    };
    if (preset || !where.conditions.empty()) {
        Rule rule = preset.value_or(Rule{});
        rule.conditions.insert(rule.conditions.end(), where.conditions.begin(),
                               where.conditions.end());
        if (rule.otsuEach && !where.conditions.empty())
            return whole(QStringLiteral("exg-otsu は画像ごとに切るので where は使えません"));
        // With conditions added it is no longer the preset, and windowRecipe must not write it out
        // by that name.
        if (!where.conditions.empty()) rule.name.clear();
        // The conditions of where alone were held to the limit in the loop; the preset's are
        // counted with them only here.
        if (rule.conditions.size() > size_t(kMaxConditions))
            return whole(QStringLiteral("規則の条件は %1 個までです").arg(kMaxConditions));
        // find() looks for the setting itself, so even the channel avg, which is the default, is
        // refused beside a rule.
        if (r.find(QStringLiteral("channel")) || r.find(QStringLiteral("range")))
            return whole(QStringLiteral("色の規則と channel、range は一緒に使えません"));
        w.rule = rule;
    }
    if (int(bool(given)) + int(bool(known)) + int(bool(reference)) > 1)
        return whole(QStringLiteral("scale、known-area、reference はどれか一つです"));
    // Either both or neither: one alone makes the two sides differ. The reference branch below
    // relies on this when it dereferences referenceArea.
    if (bool(reference) != bool(referenceArea))
        return whole(QStringLiteral("reference と reference-area は一緒に使います"));
    if (unit && !given && !known && !reference)
        return whole(QStringLiteral("area-unit には縮尺が要ります"));
    if (given || known || reference) {
        ScaleSource src;
        src.given = given;
        src.knownArea = known;
        if (reference) src.reference = RuleTable::compile(*reference);
        src.referenceArea = referenceArea;
        src.areaUnit = unit;
        w.scale = src;
        // The dialog shows what is in force: a given scale as a line of that many
        // pixels to one unit.
        ScaleEntries& e = w.entries;
        if (given) {
            e.way = 1;
            e.linePixels = recipeNumber(given->pixelsPerUnit);
            e.length = QStringLiteral("1");
            e.lengthUnit = QLatin1String(given->unit.name);
        } else if (known) {
            e.way = 0;
            e.area = recipeNumber(known->value);
            e.areaUnit = QLatin1String(known->unit.name);
            e.overRect = bool(w.rect);
        } else {
            e.way = 2;
            e.rule = referenceText;
            e.refArea = recipeNumber(referenceArea->value);
            e.refUnit = QLatin1String(referenceArea->unit.name);
        }
        if (unit) e.shownUnit = QLatin1String(unit->name);
    }
    w.regions.insert(w.regions.begin(), r.regions.begin(), r.regions.end());
    if (w.rect && !w.regions.empty()) // the window counts its rectangle as one more region
        return whole(QStringLiteral("ウィンドウでは rect と領域を一緒に使えません"));
    return w;
}

} // namespace

// Writes the settings in force as a recipe, for the clipboard and for the run of a dropped folder.
// A colour rule goes in place of channel and range, which readSettings does not accept beside it.
Recipe frm1::windowRecipe() const {
    Recipe r;
    // This rule is cut anew for each picture, so it has no fixed condition to write and goes by
    // its name.
    if (colourRule && colourRule->otsuEach) {
        r.add(QStringLiteral("rule"), QStringLiteral("exg-otsu"));
    } else if (colourRule) {
        // A preset is written by name only while it is still what its name says: not taken over by
        // the sliders, and with the same conditions as the built-in one. Otherwise the conditions
        // go out as where, through ruleScanned().
        const auto preset = Rule::preset(colourRule->name);
        if (!ruleBySliders && preset && preset->text() == colourRule->text())
            r.add(QStringLiteral("rule"),
                  preset->conditions.size() > 1 ? colourRule->name.toLower() : colourRule->name);
        else
            r.add(QStringLiteral("where"), ruleScanned().text());
    } else {
        r.add(QStringLiteral("channel"), kChannels[size_t(selectedChannel())]);
        r.add(QStringLiteral("range"), QStringLiteral("%1-%2").arg(kara).arg(made));
    }
    // The corners may be stored in either order, so they are sorted here: 40,30 and 10,5 give a
    // QRect from 10,5 to 39,29, written below as 10,5,40,30. Without a rectangle the value means
    // nothing and is not used.
    const QRect rect(QPoint(std::min(Xf, Xn), std::min(Yf, Yn)),
                     QPoint(std::max(Xf, Xn) - 1, std::max(Yf, Yn) - 1));
    const bool hasRect = Xf != 0 || Yf != 0 || Xn != 0 || Yn != 0;
    if (hasRect && regions.empty())
        r.add(QStringLiteral("rect"), QStringLiteral("%1,%2,%3,%4")
                                          .arg(rect.left())
                                          .arg(rect.top())
                                          .arg(rect.right() + 1)
                                          .arg(rect.bottom() + 1));
    // With regions the rectangle is one more of them, counted first, and each is
    // named as its row is.
    if (hasRect && !regions.empty())
        r.regions.push_back({QStringLiteral("選択範囲"), Shape::ofRect(QRectF(rect)), false});
    for (size_t i = 0; i < regions.size(); ++i) {
        r.regions.push_back(regions[i]);
        // A region without a name is called by its place among the regions, the rectangle not
        // counted: the third is 3.
        if (r.regions.back().name.isEmpty()) r.regions.back().name = QString::number(i + 1);
    }
    if (scaleSet) {
        if (scaleSet->given)
            r.add(QStringLiteral("scale"), recipeNumber(scaleSet->given->pixelsPerUnit) +
                                               QLatin1Char('/') +
                                               QLatin1String(scaleSet->given->unit.name));
        if (scaleSet->knownArea)
            r.add(QStringLiteral("known-area"), areaValueText(*scaleSet->knownArea));
        // scaleSet holds the reference only as a compiled table, so its text is taken from the
        // dialog's entries.
        if (scaleSet->reference && scaleEntriesKept) {
            r.add(QStringLiteral("reference"), scaleEntriesKept->rule.trimmed());
            r.add(QStringLiteral("reference-area"), areaValueText(*scaleSet->referenceArea));
        }
        r.add(QStringLiteral("area-unit"), QLatin1String(areaUnitOf(*scaleSet).name));
    }
    return r;
}

void frm1::copyRecipe() {
    QGuiApplication::clipboard()->setText(QString::fromUtf8(recipeText(windowRecipe())));
}

// Opens, parses and reads the recipe in full before the window is touched, so that a failure at
// any of the three leaves the settings as they were and returns false with the reason shown. One
// byte more than the limit is read, which lets parseRecipe tell a file that is too long from one
// that just fits.
bool frm1::applyRecipe(const QString& path) {
    QString why;
    RecipeFault fault;
    std::optional<WindowSettings> w;
    QFile f;
    const QByteArray name = QFile::encodeName(path);
    if (!platform::openFile(name, f, &why)) { // never waits on a FIFO
        why = QStringLiteral("ファイルを開けません（%1）").arg(japaneseReason(why));
    } else if (const auto r =
                   parseRecipe(f.read(kMaxRecipeBytes + 1), platform::folderOf(name), &why, &fault);
               r) {
        w = readSettings(*r, &why);
    } else if (fault.limit != RecipeLimit::None) {
        why = QStringLiteral("%1 行目：%2").arg(fault.line).arg(limitText(fault.limit));
    } else { // "line N: reason"
        static const QRegularExpression line(QStringLiteral("^line (\\d+): (.*)$"));
        const auto m = line.match(why);
        if (m.hasMatch()) why = QStringLiteral("%1 行目：%2").arg(m.captured(1), m.captured(2));
    }
    if (!w) {
        say(QStringLiteral("レシピ %1 を読めません。設定は変えていません。")
                .arg(QFileInfo(path).fileName()),
            why);
        return false;
    }
    if (w->rule) {
        setColourRule(*w->rule);
    } else {
        opt1[size_t(w->channel)]->setChecked(true);
        // Ended explicitly, as the channel asked for may be the one already checked.
        endColourRule();
        // The high end goes first to make room for the low one: from 10-50 to 100-200, 200 is set
        // before 100. From 100-200 to 10-50 the first assignment meets the old low end 100, and
        // only the third finds 10 there.
        hscl1[1]->assignValue(w->hi);
        hscl1[0]->assignValue(w->lo);
        hscl1[1]->assignValue(w->hi); // a high end below the old low end
    }
    picMain->Cls();
    // The old rectangle goes before the new corners are stored, or the clearing would take them
    // too.
    clearSelection();
    if (w->rect) {
        Xf = Integer(w->rect->left()), Yf = Integer(w->rect->top());
        // right() and bottom() are the last pixels inside, while the window's corners lie one past
        // them: 39 becomes 40 again.
        Xn = Integer(w->rect->right() + 1), Yn = Integer(w->rect->bottom() + 1);
        picMain->setOutline(Xf, Yf, Xn, Yn);
    }
    // Assigned even when empty: a recipe without a scale ends the one in force.
    scaleSet = w->scale;
    scaleEntriesKept = std::make_unique<ScaleEntries>(w->entries);
    // The areas of the last scan were worked out under the old scale and are dropped; its counts
    // stay.
    if (lastScan) lastScan->scaled.reset();
    areasShown = false;
    picMain->clearGuides();
    showAreas();
    regions = w->regions;
    regionLast = false;
    showRegions();
    return true;
}
