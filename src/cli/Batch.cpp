/*
 * Measures picture files and prints one row a file, or one a region, as CSV, TSV or JSON lines.
 * runBatch writes the header and hands a callback to measureInputs, which runs measureFile on a
 * pool and gives the results back in input order. measureFile either counts bands as they are
 * decoded, through measureStreamed and BandCounter, or holds the whole picture; both ways fill a
 * FileResult. The compiled tables in Plan are made once and shared by the tasks. Names from
 * columns() and values from fields() meet only by position in rowLine, so a change to one needs
 * the same change in the other.
 */
#include "cli/Batch.h"

#include "core/Platform.h"

#include "cli/Checks.h"
#include "cli/Feed.h"

#include "core/BigImage.h"
#include "core/Picture.h"
#include "core/Record.h"
#include "core/Result.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QThreadPool>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>

namespace {

const char* channelWord(Channel c) {
    switch (c) {
    case Channel::Red:
        return "red";
    case Channel::Green:
        return "green";
    case Channel::Blue:
        return "blue";
    default:
        return "avg";
    }
}

// The options' scale, all but the reference's compiled rule.
ScaleSource scaleSource(const Options& o) {
    // fields() calls this for each row just to learn the unit, so compiling the reference here
    // would repeat that work per row; Plan::of adds the table once.
    ScaleSource s;
    s.given = o.scale;
    s.knownArea = o.knownArea;
    s.referenceArea = o.referenceArea;
    s.areaUnit = o.areaUnit;
    return s;
}

// Only Otsu is tested for, and whatever else reads as triangle, None included, so call this only
// when a suggested cut was asked for.
const char* methodWord(const Options& o) {
    const bool otsu = o.autoCut == Options::Auto::Otsu;
    if (o.pooled) return otsu ? "pooled otsu" : "pooled triangle";
    return otsu ? "otsu" : "triangle";
}

// The column names: one set of range columns per range, suffixed from the second
// on; a rule's or a suggested cut's own set in their place.
QStringList columns(const Options& o) {
    // The order here is the order in which fields() pushes its values. rowLine reads a value for
    // each name by index, so a name without its value would read past the end of the row.
    QStringList c = {QStringLiteral("path"), QStringLiteral("width"), QStringLiteral("height")};
    if (o.regional())
        c << QStringLiteral("region") << QStringLiteral("region_pixels")
          << QStringLiteral("nodata");
    const QStringList counts = {QStringLiteral("count"), QStringLiteral("total"),
                                QStringLiteral("ratio"), QStringLiteral("percent")};
    // A rule goes before a suggested cut, a cut before ranges. fields() and Plan::of test in the
    // same order, and a row would fall out of step with its header if one of them differed.
    if (o.rule) {
        c << QStringLiteral("rule") << counts << QStringLiteral("novalue");
    } else if (o.autoCut != Options::Auto::None) {
        c << QStringLiteral("channel") << QStringLiteral("method") << QStringLiteral("cut")
          << QStringLiteral("eta") << counts << QStringLiteral("novalue");
    } else {
        c << QStringLiteral("channel");
        const size_t sets = o.quantity ? o.quantityRanges.size() : o.ranges.size();
        for (size_t i = 0; i < sets; ++i) {
            // The first set keeps the bare names and the second gets _2, so two ranges give lo,
            // hi, count and so on, then lo_2, hi_2, count_2.
            const QString s = i == 0 ? QString() : QStringLiteral("_%1").arg(i + 1);
            for (const char* name : {"lo", "hi", "count", "total", "ratio", "percent"})
                c << QString::fromLatin1(name) + s;
            if (o.quantity) c << QStringLiteral("novalue") + s;
        }
    }
    if (o.areas()) {
        // One area for each count set: a rule or a cut has one, ranges have one each. This must
        // equal the number of times fields() calls counted(), which gathers the counts the areas
        // are made from.
        const size_t sets = o.rule || o.autoCut != Options::Auto::None ? 1
                            : o.quantity                               ? o.quantityRanges.size()
                                                                       : o.ranges.size();
        for (size_t i = 0; i < sets; ++i)
            c << (i == 0 ? QStringLiteral("area") : QStringLiteral("area_%1").arg(i + 1));
        c << QStringLiteral("total_area") << QStringLiteral("area_unit") << QStringLiteral("scale");
        if (o.reference)
            c << QStringLiteral("ref_pixels") << QStringLiteral("ref_box")
              << QStringLiteral("warning");
    }
    // Bins of five densities: b = 0 is bin_0_4 and b = 50 is bin_250_254. Density 255 is left
    // alone in the last one, so its name has a single number.
    if (o.histogram == 52)
        for (int b = 0; b < 52; ++b)
            c << (b == 51 ? QStringLiteral("bin_255")
                          : QStringLiteral("bin_%1_%2").arg(5 * b).arg(5 * b + 4));
    if (o.histogram == 256)
        for (int d = 0; d < 256; ++d) c << QStringLiteral("d%1").arg(d);
    c << QStringLiteral("error");
    if (!o.marksDir.isEmpty()) c << QStringLiteral("check_image");
    if (o.recipeGiven) c << QStringLiteral("recipe");
    if (o.part()) c << QStringLiteral("part") << QStringLiteral("settings");
    // a region told by its place, for the merge: names may repeat
    if (o.part() && o.regional()) c << QStringLiteral("region_index");
    return c;
}

// A name as bytes, printed as UTF-8: a byte outside valid UTF-8 becomes \xHH and
// a backslash \\, so that the text names exactly one file.
QString printable(const QByteArray& name) {
    // Walks the bytes, copying well-formed sequences and escaping the rest. The byte FF comes out
    // as \xFF, while a name that holds those four characters as text comes out as \\xFF, so the
    // two cannot be mistaken for each other.
    QString out;
    const auto* b = reinterpret_cast<const unsigned char*>(name.constData());
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n;) {
        // The length of a well-formed sequence at i, or 0 (RFC 3629's table).
        int len = 0;
        const unsigned c = b[i];
        // Tests the byte k places on, and is false past the end, so a sequence cut short by the
        // end of the name counts as malformed. The narrower limits passed for some lead bytes shut
        // out overlong forms (E0, F0), surrogates (ED) and code points above U+10FFFF (F4).
        auto cont = [&](qsizetype k, unsigned lo = 0x80, unsigned hi = 0xBF) {
            return i + k < n && b[i + k] >= lo && b[i + k] <= hi;
        };
        // Lead bytes that no branch takes, such as C0, C1, F5 and above or a stray continuation
        // byte, leave len at 0 and are escaped.
        if (c < 0x80)
            len = 1;
        else if (c >= 0xC2 && c <= 0xDF && cont(1))
            len = 2;
        else if (c == 0xE0 && cont(1, 0xA0) && cont(2))
            len = 3;
        else if (((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) && cont(1) && cont(2))
            len = 3;
        else if (c == 0xED && cont(1, 0x80, 0x9F) && cont(2))
            len = 3;
        else if (c == 0xF0 && cont(1, 0x90) && cont(2) && cont(3))
            len = 4;
        else if (c >= 0xF1 && c <= 0xF3 && cont(1) && cont(2) && cont(3))
            len = 4;
        else if (c == 0xF4 && cont(1, 0x80, 0x8F) && cont(2) && cont(3))
            len = 4;
        if (len == 0) {
            out += QLatin1String("\\x") +
                   QString::number(c, 16).toUpper().rightJustified(2, QLatin1Char('0'));
            // Moves on by one byte only, so that what follows a bad lead byte is tried afresh: a
            // name ending in E3 81 gives \xE3\x81, and a plain letter after a bad byte stays
            // readable.
            ++i;
        } else if (c == '\\') {
            out += QLatin1String("\\\\");
            ++i;
        } else {
            out += QString::fromUtf8(name.constData() + i, len);
            i += len;
        }
    }
    return out;
}

// count, total, ratio and percent of a measured row, or four empty numbers.
QStringList countFields(bool ok, double kazu, double ten) {
    // A measured row with a total of 0, such as a rectangle wholly off the picture, still prints
    // its count and total, but ratio and percent stay empty because there is nothing to divide by.
    if (!ok) return {QString(), QString(), QString(), QString()};
    return {QString::number(kazu, 'f', 0), QString::number(ten, 'f', 0),
            ten > 0 ? ratioDigits(kazu, ten) : QString(),
            ten > 0 ? percentText(kazu, ten) : QString()};
}

// The row's fields; an empty string is an empty number. A region's row takes its
// counts from the region, read in place: a file's result is never copied per row.
QStringList fields(const FileResult& r, const Options& o, const std::optional<Cut>& pooledCut,
                   const RegionCount* region = nullptr) {
    // An outside region names its own fault and the picture's, if any.
    const QString error =
        !region || !region->outside
            ? r.error
            : QStringLiteral("the region holds no pixel of the picture") +
                  (r.error.isEmpty() ? QString() : QStringLiteral("; ") + r.error);
    const Histogram256& hist = region ? region->hist : r.hist;
    const std::vector<RuleCount>& rules = region ? region->rules : r.rules;
    // Decided by the counts and not by an empty error: a picture whose reference was not found
    // carries an error and still has counts to print. A region outside the picture has its
    // measured fields blanked, whatever the file holds.
    const bool ok = r.hasCounts() && !(region && region->outside);
    QStringList f = {printable(r.path), ok ? QString::number(r.width) : QString(),
                     ok ? QString::number(r.height) : QString()};
    if (o.regional()) {
        const bool in = ok && region && !region->outside;
        f << (region ? region->name : QString())
          << (in ? QString::number(region->pixels) : QString())
          << (in ? QString::number(region->nodata) : QString());
    }
    auto number = [ok](std::uint64_t n) { return ok ? QString::number(n) : QString(); };
    std::vector<double> counts; // each set's count, for its area
    double total = 0;
    auto counted = [&](bool measured, double kazu, double ten) {
        // The -1 marks a set that was not measured, so that its area is left empty; a 0 would
        // print as a real area of nothing. The latest set's total is kept for total_area.
        counts.push_back(measured ? kazu : -1);
        total = ten;
        return countFields(measured, kazu, ten);
    };
    if (o.rule) {
        // front() is reached only when there are counts, since a file that failed may have no
        // rules to take it from.
        const RuleCount c = ok ? rules.front() : RuleCount{};
        f << o.rule->text() << counted(ok, double(c.meets), double(c.total)) << number(c.noValue);
    } else if (o.autoCut != Options::Auto::None) {
        const Quantity q = cutQuantity(o);
        // With a pooled cut the file's own is passed over, but the counts still come from the
        // file's own histogram: one cut for the run, applied to each picture. With no cut, its
        // level, eta and counts print empty.
        const std::optional<Cut> cut = o.pooled ? pooledCut : r.cut;
        const auto [above, all] = countFromCut(hist, r.noValue, cut);
        f << QLatin1String(infoOf(q).name) << QLatin1String(methodWord(o))
          << (ok && cut ? levelStartText(q, cut->level) : QString())
          << (ok && cut ? QString::number(cut->eta, 'f', 6) : QString())
          << counted(ok && cut, double(above), double(all)) << number(r.noValue);
    } else if (o.quantity) {
        f << QLatin1String(infoOf(*o.quantity).name);
        for (size_t i = 0; i < o.quantityRanges.size(); ++i) {
            const RuleCount c = ok ? rules[i] : RuleCount{};
            f << o.quantityRanges[i].first.text() << o.quantityRanges[i].second.text()
              << counted(ok, double(c.meets), double(c.total)) << number(c.noValue);
        }
    } else {
        f << QString::fromLatin1(channelWord(o.channel));
        for (const auto& [lo, hi] : o.ranges) {
            // Each range is summed from the densities already gathered, so more ranges cost no
            // further pass over the picture.
            const Folded k = fold(hist, lo, hi);
            f << QString::number(lo) << QString::number(hi) << counted(ok, k.kazu, k.ten);
        }
    }
    if (o.areas()) { // each count's area, the total's, the unit and the scale used
        const bool scaled = ok && r.scale;
        // The unit is printed even where no scale was found; only the areas and the scale itself
        // are then empty.
        const AreaUnit unit = areaUnitOf(scaleSource(o));
        auto area = [&](double n) {
            return scaled && n >= 0 ? areaText(areaOf(n, *r.scale, unit)) : QString();
        };
        for (double n : counts) f << area(n);
        // A part's scale to every digit, so that the merged areas are the whole run's.
        f << area(total) << QString::fromUtf8(unit.shown)
          << (!scaled    ? QString()
              : o.part() ? r.scale->exactText()
                         : r.scale->text());
        if (o.reference)
            f << (r.reference ? QString::number(r.reference->pixels) : QString())
              << (r.reference ? QStringLiteral("%1 %2 %3 %4")
                                    .arg(r.reference->box.x())
                                    .arg(r.reference->box.y())
                                    .arg(r.reference->box.width())
                                    .arg(r.reference->box.height())
                              : QString())
              << (r.thin ? QStringLiteral(
                               "the reference is far from compact (it fills %1% of its box)")
                               .arg(std::lround(100 * r.reference->fill))
                         : QString());
    }
    if (o.histogram == 52) {
        std::array<std::uint64_t, 52> bins{};
        // d / 5 sends 0 to 4 to bin 0, 250 to 254 to bin 50 and 255 to bin 51, as the column names
        // say.
        for (int d = 0; d < 256; ++d) bins[size_t(d / 5)] += hist[size_t(d)];
        for (auto n : bins) f << (ok ? QString::number(n) : QString());
    }
    if (o.histogram == 256)
        for (auto n : hist) f << (ok ? QString::number(n) : QString());
    f << error;
    if (!o.marksDir.isEmpty()) f << printable(r.checkImage);
    if (o.recipeGiven) f << o.digest;
    if (o.part())
        f << (o.tileCount > 1
                  ? QStringLiteral("tiles %1/%2").arg(o.tileIndex + 1).arg(o.tileCount)
                  : QStringLiteral("shard %1/%2").arg(o.shardIndex + 1).arg(o.shardCount))
          << o.digest;
    // Pointer arithmetic gives the place, so region must point into r.regions itself: the third
    // element gives 3, and the address of a copy would give a meaningless number.
    if (o.part() && o.regional()) // its place, from 1, read off the result in place
        f << (region ? QString::number(region - r.regions.data() + 1) : QString());
    return f;
}

QString csvField(const QString& s) {
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) &&
        !s.contains(QLatin1Char('\n')) && !s.contains(QLatin1Char('\r')))
        return s;
    // Quotes are doubled inside the outer pair: a"b,c is written "a""b,c". The plain texts have
    // already returned unchanged.
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString jsonString(const QString& s) {
    // A QJsonDocument takes an array or an object, not a bare string, so the text goes in as an
    // array of one and the brackets are cut off again: ["a"] becomes "a", with Qt's own escaping
    // kept.
    const QByteArray a = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}

// TSV has no quoting: a tab, line feed or carriage return is written \t, \n, \r,
// unambiguous because a path's own backslashes are already written \\.
QString tsvField(QString s) {
    s.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return s;
}

// The check image of a measured picture: what counted, in the area counted, with
// the regions and the rectangle outlined.
void makeCheck(FileResult& r, const QImage& read, const QImage& img, const Options& o,
               const Plan& plan) {
    // The check image shows one test only: the first rule, the suggested cut or the first range.
    // With several ranges the later ones are counted in the row but not painted here.
    CountTest test;
    if (!plan.rules.empty()) {
        test.rule = plan.rules.front().get();
    } else if (plan.levels) {
        test.levels = plan.levels.get();
        // Levels run from 0 to 255, so with no cut the start of 256 is one that no pixel reaches.
        test.fromLevel = r.cut ? r.cut->level : 256;
    } else {
        test.channel = o.channel;
        std::tie(test.lo, test.hi) = o.ranges.front();
    }
    std::vector<CheckOutline> outlines;
    // The rectangle may reach over the picture's edge, so it is clipped first. Grid cells are laid
    // out in this clipped part too.
    const QRect inside = o.rect ? (*o.rect & img.rect()) : img.rect();
    PixelSet area = PixelSet::of(Shape::ofRect(QRectF(inside)), img.width(), img.height());
    if (o.regional()) {
        const RegionPlan rp{o.regions, o.grid, o.excludes, o.nodata, o.rect};
        // The rectangle's set made above is replaced by the regions' counted pixels joined into
        // one set, so a pixel that two regions share is in the area once.
        area = PixelSet::unite(regionSets(read, img, rp).counted);
        for (const NamedRegion& n : o.regions)
            outlines.push_back({n.shape, n.exclude ? kCheckExclude : kCheckRegion});
        if (o.grid)
            for (const NamedRegion& c : gridCells(*o.grid, inside))
                outlines.push_back({c.shape, kCheckRegion});
        for (const Shape& e : o.excludes) outlines.push_back({e, kCheckExclude});
    }
    if (o.rect) outlines.push_back({Shape::ofRect(QRectF(*o.rect)), kCheckRect});
    const CheckImage check = checkImage(img, test, area);
    r.counted = double(check.counted);
    r.area = double(check.area);
    if (!o.marksDir.isEmpty()) {
        // The picture is encoded into memory here, on the thread that measured it. Writing it out
        // is left to the CheckWriter, which runBatch calls with one result at a time.
        QBuffer buffer(&r.marks);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, o.marksPng ? "png" : "jpeg");
        writer.setQuality(90);
        writer.setText(QStringLiteral("Description"), QLatin1String(kCheckText));
        // An encoder that fails may already have written some bytes, and half a picture must not
        // be passed on, so the buffer is emptied.
        if (!writer.write(outlinedCheck(check.painted, outlines, o.marksSize))) r.marks.clear();
    }
    if (!o.sheetFile.isEmpty()) r.tile = outlinedCheck(check.painted, outlines, 320);
}

// What one thread has counted of its bands.
struct BandTally {
    // hist, rules and noValue serve a count without regions. The vectors below serve a count with
    // regions and have one element for each region, in the order of sets.counted.
    Histogram256 hist{};
    std::vector<RuleCount> rules;
    std::uint64_t noValue = 0;
    // With regions: each one's pixels, counted run by run as their rows come.
    std::vector<RunCounter> densities;
    // Indexed by region, then by rule. countRun fills it and addTo reads it in that order.
    std::vector<std::vector<RuleCount>> setRules;
    std::vector<std::uint64_t> nodata;
    std::vector<std::uint64_t> seen; // each region's pixels in the bands
};

// What measureFile counts of a whole picture, band by band: the channel's
// densities, each rule's count, or the quantity's levels, inside the rectangle,
// or each region's, its no-data apart. Bands may come from several threads, each
// counting into its own tally.
struct BandCounter {
    // Both are held by reference and must outlive the counter. The order of calls is begin() once
    // the size is known, then band() from the decoding threads, then addTo() after the last band
    // has ended, because it reads the tallies without a lock.
    const Options& o;
    const Plan& plan;
    QRect area; // the rectangle clipped to the picture, in rows as stored
    RegionSets sets;
    std::vector<BandTally> tallies;

    void begin(QSize size, int threads) {
        const QRect whole(QPoint(0, 0), size);
        area = o.rect ? (*o.rect & whole) : whole;
        if (o.regional())
            sets = regionSets(size, {o.regions, o.grid, o.excludes, o.nodata, o.rect});
        const size_t n = sets.counted.size();
        // A tally for each thread lets bands be counted without locks; band() uses the thread
        // number as the index, so the number given here must cover every one that is passed later.
        tallies.resize(size_t(std::max(1, threads)));
        for (BandTally& t : tallies) {
            t.rules.assign(plan.rules.size(), {});
            t.densities.assign(n, RunCounter(o.channel));
            t.setRules.assign(n, std::vector<RuleCount>(plan.rules.size()));
            t.nodata.assign(n, 0);
            t.seen.assign(n, 0);
        }
    }

    // Counts columns a up to but not including z. Here row is shifted so that row[x] is the
    // picture's column x, not the band's. Without rules the densities are gathered; with rules
    // each one gets its own pass over the run.
    void countRun(BandTally& t, size_t i, const QRgb* row, int a, int z) const {
        if (plan.rules.empty()) t.densities[i].add(row, a, z);
        for (size_t r = 0; r < plan.rules.size(); ++r)
            countRuleRun(row, a, z, *plan.rules[r], t.setRules[i][r]);
    }

    // A band's pixels of each region: the runs on its rows, clipped to its columns,
    // less the no-data among them.
    void regionBand(BandTally& t, const QImage& read, const QImage& flat, QPoint at) const {
        const PixelRows px = PixelRows::reading(flat);
        // Transparency is looked for in the picture as decoded, not in the flattened one, and only
        // where that picture has an alpha channel to read.
        const bool alpha = o.nodata && o.nodata->alpha && read.hasAlphaChannel();
        const bool colour = o.nodata && o.nodata->colour;
        const QRgb none0 = colour ? *o.nodata->colour : 0;
        const int x0 = at.x(), x1 = at.x() + flat.width(), end = at.y() + flat.height();
        for (size_t i = 0; i < sets.counted.size(); ++i) {
            const auto& runs = sets.counted[i].runs();
            // The binary search relies on runs sorted by row. For a band that starts at row 64 it
            // finds the first run at row 64 or below it, and the loop stops at the band's last
            // row, so a band does not walk the whole region.
            auto k = std::lower_bound(runs.begin(), runs.end(), at.y(),
                                      [](const PixelRun& r, int y) { return r.y < y; });
            for (; k != runs.end() && k->y < end; ++k) {
                // A tile may be narrower than the picture. A run over columns 100 to 300 gives 156
                // pixels to the tile of columns 0 to 256 and 44 to the one of 256 to 512, 200
                // together; a tile it misses altogether gets a >= z.
                const int a = std::max(k->x0, x0), z = std::min(k->x1, x1);
                if (a >= z) continue;
                // Taken before the no-data is cut out, so seen includes the pixels that nodata
                // counts.
                t.seen[i] += std::uint64_t(z - a);
                // Stepping back by x0 lets the row be read by picture columns, the same ones the
                // runs use. Only indexes from x0 up to x1 are within the band, which the clipping
                // above ensures.
                const QRgb* row = px.row(k->y - at.y()) - x0;
                if (!alpha && !colour) {
                    countRun(t, i, row, a, z);
                    continue;
                }
                const auto* as =
                    alpha ? reinterpret_cast<const QRgb*>(read.constScanLine(k->y - at.y())) - x0
                          : nullptr;
                // A pixel is no-data if it is fully transparent or has the given colour. The top
                // byte is masked off the pixel but not off none0, so the colour in the options
                // needs a zero top byte to match.
                auto none = [&](int x) {
                    return (as && qAlpha(as[x]) == 0) || (colour && (row[x] & 0xFFFFFFu) == none0);
                };
                // A run from 10 to 20 with no-data at 13 and 14 is counted as 10 to 13 and 15 to
                // 20, and adds 2 to nodata. A run that starts with no-data skips the first count,
                // as from equals x.
                for (int x = a; x < z;) { // the run cut at its no-data pixels
                    const int from = x;
                    while (x < z && !none(x)) ++x;
                    if (x > from) countRun(t, i, row, from, x);
                    const int gap = x;
                    while (x < z && none(x)) ++x;
                    t.nodata[i] += std::uint64_t(x - gap);
                }
            }
        }
    }

    void band(const QImage& read, QPoint at, int thread) {
        BandTally& t = tallies[size_t(thread)];
        const QImage flat = picture::flattened(read); // as the whole picture is measured
        // The rectangle is not applied again here: begin() already gave it to regionSets along
        // with the regions.
        if (o.regional()) return regionBand(t, read, flat, at);
        const int y0 = at.y(), x0 = at.x();
        // QRect's bottom() and right() are the last row and column inside, hence the + 1 for an
        // end that is left out. An area of rows 10 to 49 and a band of 32 rows from row 32 give
        // top 32 and bottom 50, which become the band's own rows 0 to 18.
        const int top = std::max(area.top(), y0),
                  bottom = std::min(area.bottom() + 1, y0 + flat.height());
        const int left = std::max(area.left(), x0),
                  right = std::min(area.right() + 1, x0 + flat.width());
        // The rectangle need not touch this band at all; without this the area below would have
        // its ends the wrong way round.
        if (top >= bottom || left >= right) return;
        const TallyArea a{left - x0, right - x0, top - y0, bottom - y0};
        const PixelRows px = PixelRows::reading(flat);
        if (!plan.rules.empty()) {
            for (size_t i = 0; i < plan.rules.size(); ++i)
                for (int y = a.top; y < a.bottom; ++y)
                    countRuleRun(px.row(y), a.left, a.right, *plan.rules[i], t.rules[i]);
        } else if (plan.levels) {
            countLevels(px, a, *plan.levels, t.hist, t.noValue);
        } else {
            // The densities are kept whole, and fields() sums the ranges from them when the row is
            // printed.
            tallyRows(px, {}, a, o.channel, t.hist, 0, 255);
        }
    }

    // Every thread's counts together, into the file's result.
    void addTo(FileResult& r) {
        // The rules are reset here, but the histogram and noValue are added to what r holds, so r
        // must come in with zeros there.
        r.rules.assign(plan.rules.size(), {});
        for (BandTally& t : tallies) {
            for (int d = 0; d < 256; ++d) r.hist[size_t(d)] += t.hist[size_t(d)];
            for (size_t i = 0; i < t.rules.size(); ++i) r.rules[i] += t.rules[i];
            r.noValue += t.noValue;
        }
        if (!o.regional()) return;
        // Moved out, not copied, so addTo can be called only once after a begin().
        r.regions = std::move(sets.regions);
        for (size_t i = 0; i < r.regions.size(); ++i) {
            RegionCount& c = r.regions[i];
            c.rules.assign(plan.rules.size(), {});
            if (o.tileCount > 1) c.pixels = 0; // a part's are those of its tiles
            for (BandTally& t : tallies) {
                // Takes the densities under the same condition as countRun filled them; with rules
                // the counters have stayed empty.
                if (plan.rules.empty()) t.densities[i].addTo(c.hist);
                for (size_t k = 0; k < plan.rules.size(); ++k) c.rules[k] += t.setRules[i][k];
                c.nodata += t.nodata[i];
                if (o.tileCount > 1) c.pixels += t.seen[i];
            }
        }
    }
};

// Counts a picture without ever holding it whole. The caller has made sure that no reference and
// no check image is wanted, and that a turned picture has no rectangle or regions, as the rows
// come in their stored order.
FileResult measureStreamed(QFile& file, const QByteArray& path, const Options& o, const Plan& plan,
                           bool sideways) {
    FileResult r;
    r.path = path;
    BandCounter count{o, plan, {}, {}, {}};
    int width = 0, height = 0;
    QString why;
    picture::Bands how;
    how.rows = 32;
    how.part = o.tileIndex;
    how.parts = o.tileCount;
    how.threads = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    const bool ok = picture::stream(
        file, how,
        [&](int w, int h, int threads) {
            // The size comes with this call, which must precede the first band: begin() makes the
            // tallies that band() indexes.
            width = w, height = h;
            count.begin(QSize(w, h), threads); // no rectangle or region on a turned picture
        },
        [&](const QImage& part, QPoint at, int thread) { count.band(part, at, thread); }, &why);
    if (!ok) {
        // This text is matched word for word against what picture::stream reports, so rewording it
        // there would lose the clearer message.
        r.error = why == QLatin1String("not in tiles")
                      ? QStringLiteral("--tiles: not a TIFF read in tiles or strips")
                  : why.isEmpty() ? QStringLiteral("not a picture")
                                  : why;
        return r;
    }
    // A picture of 4000 x 3000 stored on its side is reported as 3000 x 4000. The counts need no
    // turning, because they do not depend on where a pixel lies.
    r.width = sideways ? height : width; // as it stands upright
    r.height = sideways ? width : height;
    count.addTo(r);
    // The cut is sought only now, since it needs the histogram of all bands together.
    if (plan.levels)
        r.cut = o.autoCut == Options::Auto::Otsu ? otsuCut(r.hist) : triangleCut(r.hist);
    // No picture is at hand, so the scale is worked out from the size alone; a reference in the
    // picture takes the other path in measureFile.
    const PictureScale scaled = scaleOfSize(QSize(r.width, r.height), plan.scale, o.rect);
    r.scale = scaled.scale;
    return r;
}

} // namespace

FileResult measureFile(const QByteArray& path, const Options& o, const Plan& plan) {
    FileResult r;
    r.path = path;
    // Sets the error on the result begun above, so that a failed file still carries its path into
    // its row.
    auto fail = [&r](const QString& why) {
        r.error = why;
        return r;
    };
    // Its kind told before it is opened: a FIFO or a device would block or never end.
    QFile file;
    QString why;
    if (!platform::openFile(path, file, &why)) return fail(why);
    // A picture whose count needs only its rows (regions and no-data included, but
    // no reference or check images) is counted band by band as it is decoded,
    // never held: in the cache, without the picture's memory, any size.
    const std::optional<int> turned = picture::streamOrientation(file);
    // Orientation 1 is stored upright. In any other, a rectangle or region is given on the upright
    // picture and would fall on the wrong stored rows, while a count of the whole is the same
    // either way. Orientations from 5 up lie on their side, so width and height are swapped for
    // them.
    const bool rowsAsStored = turned && (*turned == 1 || (!o.rect && !o.regional()));
    if (rowsAsStored && !o.reference && !o.checks())
        return measureStreamed(file, path, o, plan, *turned >= 5);
    const auto loaded = picture::read(file, &why);
    if (!loaded || loaded->isNull())
        return fail(why.isEmpty() ? QStringLiteral("not a picture") : why);
    if (o.tileCount > 1) // its tiles are counted as stored, or not at all
        return fail(turned ? QStringLiteral("--tiles: a turned picture with a rectangle or regions")
                           : QStringLiteral("--tiles: not a TIFF read in tiles or strips"));
    const QImage img = picture::flattened(*loaded);
    if (img.isNull()) return fail(QStringLiteral("no memory for the picture"));
    r.width = img.width();
    r.height = img.height();
    if (o.regional()) {
        std::vector<const RuleTable*> rules;
        // Borrowed pointers: the plan keeps the tables and outlives this call.
        for (const auto& t : plan.rules) rules.push_back(t.get());
        r.regions = countRegions(*loaded, img, {o.regions, o.grid, o.excludes, o.nodata, o.rect},
                                 o.channel, rules);
    } else if (!plan.rules.empty()) {
        for (const auto& t : plan.rules) r.rules.push_back(countRule(img, *t, o.rect));
    } else if (plan.levels) {
        r.hist = levelHistogram(img, *plan.levels, o.rect, &r.noValue);
        r.cut = o.autoCut == Options::Auto::Otsu ? otsuCut(r.hist) : triangleCut(r.hist);
    } else {
        r.hist = countArea(img, o.channel, o.rect);
    }
    if (o.checks()) makeCheck(r, *loaded, img, o, plan);
    const PictureScale scaled = scaleOfPicture(img, plan.scale, o.rect);
    r.scale = scaled.scale;
    r.reference = scaled.reference;
    r.fault = scaled.fault;
    // Never a silent scale: no reference, or a cut one, is an error; the counts stay.
    if (scaled.fault == ScaleFault::NoReference) r.error = QStringLiteral("no reference found");
    if (scaled.fault == ScaleFault::ReferenceOnEdge)
        r.error = QStringLiteral("the reference touches the picture's edge");
    r.thin = scaled.thin;
    return r;
}

// Fills rules or levels, not both. When both stay empty, the channel's plain ranges are meant, and
// that is how makeCheck, BandCounter and measureFile tell the cases apart.
Plan Plan::of(const Options& o) {
    Plan p;
    p.scale = scaleSource(o);
    if (o.reference) p.scale.reference = RuleTable::compile(*o.reference);
    if (o.rule) {
        p.rules.push_back(RuleTable::compile(*o.rule));
    } else if (o.autoCut != Options::Auto::None) {
        p.levels = LevelTable::compile(cutQuantity(o));
    } else if (o.quantity) {
        for (const auto& [lo, hi] : o.quantityRanges) {
            Rule r;
            // Each range becomes a rule with one condition, so a quantity is counted in the same
            // way as a rule. The order of the ranges is kept, because fields() matches rules[i] to
            // quantityRanges[i].
            r.conditions.push_back({*o.quantity, Condition::Op::Between, lo, hi});
            p.rules.push_back(RuleTable::compile(r));
        }
    }
    return p;
}

CutCount countFromCut(const Histogram256& hist, std::uint64_t noValue,
                      const std::optional<Cut>& cut) {
    // Pixels without a value start off the total but never count as above. With 10 pixels at level
    // 3, 30 at level 200, 5 without a value and a cut at 100, above is 30 and all is 45. The cut's
    // own level counts as above; with no cut, above stays 0.
    CutCount n{0, noValue};
    for (int l = 0; l < 256; ++l) {
        n.all += hist[size_t(l)];
        if (cut && l >= cut->level) n.above += hist[size_t(l)];
    }
    return n;
}

QString headerLine(const Options& o) {
    return columns(o).join(QLatin1Char(o.format == Options::Format::Tsv ? '\t' : ','));
}

QString resultLine(const FileResult& r, const Options& o, const std::optional<Cut>& pooledCut) {
    // A file that could not be measured gets a single row even in a run with regions, with the
    // region's columns empty, so that its error is still seen.
    if (!o.regional() || !r.hasCounts()) return resultLine(r, o, pooledCut, nullptr);
    const QStringList names = columns(o);
    QString lines; // a line a region, each with its own counts
    for (const RegionCount& region : r.regions) {
        if (!lines.isEmpty()) lines += QLatin1Char('\n');
        // Lines are joined by line feeds with none after the last, since the caller adds that one.
        lines += rowLine(names, fields(r, o, pooledCut, &region), o.format);
    }
    return lines;
}

QString rowLine(const QStringList& names, const QStringList& f, Options::Format format) {
    if (format == Options::Format::Jsonl) {
        // In column order; counts, ratios and percents as numbers (the ratio's six
        // decimals and the percent's two as printed), texts as strings.
        QStringList members;
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString& v = f[i];
            const QString& k = names[i];
            // Texts as strings, whatever they look like; a number only where it is one,
            // so that no row is ever invalid JSON.
            static const QRegularExpression number(
                QStringLiteral("^-?(?:0|[1-9][0-9]*)(?:\\.[0-9]+)?(?:[eE][-+]?[0-9]+)?$"));
            // The named columns stay strings even when they look like numbers, so a region called
            // 12 is written "12". In the other columns the pattern decides: 0.25 goes out bare,
            // while 007, which JSON does not allow as a number, is quoted.
            const bool text = k == QLatin1String("path") || k == QLatin1String("channel") ||
                              k == QLatin1String("rule") || k == QLatin1String("method") ||
                              k == QLatin1String("area_unit") || k == QLatin1String("scale") ||
                              k == QLatin1String("ref_box") || k == QLatin1String("warning") ||
                              k == QLatin1String("region") || k == QLatin1String("error") ||
                              k == QLatin1String("recipe") || k == QLatin1String("part") ||
                              k == QLatin1String("settings") || !number.match(v).hasMatch();
            // An empty value becomes null in text columns too, so a row without a fault has
            // "error":null and not an empty string.
            const QString value = v.isEmpty() ? QStringLiteral("null") : text ? jsonString(v) : v;
            members << jsonString(k) + QLatin1Char(':') + value;
        }
        return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    QStringList out;
    for (const QString& v : f) out << (format == Options::Format::Csv ? csvField(v) : tsvField(v));
    return out.join(QLatin1Char(format == Options::Format::Tsv ? '\t' : ','));
}

QString resultLine(const FileResult& r, const Options& o, const std::optional<Cut>& pooledCut,
                   const RegionCount* region) {
    return rowLine(columns(o), fields(r, o, pooledCut, region), o.format);
}

// The pictures whose reference is far from the run's median size: a camera that
// moved, or a reference that is not the one meant.
void reportMovedReferences(const std::vector<std::pair<QByteArray, std::uint64_t>>& refs) {
    std::vector<std::uint64_t> sizes;
    // Kept in the order of refs, because off[i] below is read as the drift of refs[i].
    for (const auto& [path, n] : refs) sizes.push_back(n);
    const std::optional<ReferenceDrift> drift = referenceDrift(sizes);
    if (!drift) return;
    for (size_t i = 0; i < refs.size(); ++i) {
        const double off = drift->off[i];
        // off is a fraction of the median with its sign, so 0.25 is printed as +25.0%. Drift
        // either way is reported.
        if (std::abs(off) > kReferenceDrift)
            std::fprintf(stderr,
                         "pixanta-measure: %s: the reference covers %llu pixels, %+.1f%% from "
                         "the run's median of %.0f\n",
                         qPrintable(printable(refs[i].first)),
                         static_cast<unsigned long long>(refs[i].second), 100 * off, drift->median);
    }
}

// The loop below fills a window of files, hands over the oldest result once it is done and sleeps
// when there is neither to do. The callback runs on the calling thread, one result at a time, and
// ends the run by returning false.
BatchEnd measureInputs(const Options& o, const std::function<bool(FileResult&&, bool more)>& each) {
    const int jobs = o.jobs > 0 ? o.jobs : std::max(1, QThread::idealThreadCount());
    QThreadPool::globalInstance()->setMaxThreadCount(jobs); // the count within a file

    // A file's result, filled in by its task; results leave in input order.
    struct Slot {
        // Empty until the task is done, which is how the loop knows a file is still being
        // measured.
        std::optional<FileResult> result;
    };
    // The tasks use this by reference, so it too has to stand before the pool: the pool is then
    // destroyed first, and waits for its tasks as it goes.
    const Plan plan = Plan::of(o);
    Meeting meeting;
    std::deque<std::shared_ptr<Slot>> running;
    QThreadPool files; // after the meeting: its tasks are done before it goes
    files.setMaxThreadCount(jobs);
    Feed feed(o, meeting);
    BatchEnd end;
    if (feed.listFailed()) {
        end.listFailed = true;
        end.listFault = feed.listFault();
        return end;
    }
    qint64 index = 0;
    // Bounds the results held behind a slow file: with 8 jobs at most 32 files are queued, being
    // measured or waiting their turn, however long the list is.
    const auto window = size_t(jobs) * 4; // results waiting their turn, at most
    std::unique_lock lock(meeting.m);
    for (;;) {
        while (running.size() < window) {
            std::optional<Entry> e = feed.take();
            if (!e) break;
            // Entries that could not be listed are numbered as well, so the shards agree on the
            // numbering when they see the same list. With 3 shards, index 0 takes entries 0, 3 and
            // 6.
            if (index++ % o.shardCount != o.shardIndex) continue;
            auto slot = std::make_shared<Slot>();
            running.push_back(slot);
            // A listing fault takes a slot of its own, already filled, so its row comes out in its
            // place among the others.
            if (!e->error.isEmpty()) {
                FileResult r;
                r.path = e->path;
                r.top = e->top;
                r.error = e->error;
                slot->result = std::move(r);
                continue;
            }
            // The slot is shared and the path copied, because the queue may drop the slot and e is
            // gone after this turn while the task still runs. The rest is held by reference and
            // outlives the pool.
            files.start([slot, path = e->path, top = e->top, &o, &plan, &meeting] {
                keepPictureMemory(); // this thread's pictures, one after another
                FileResult r = measureFile(path, o, plan);
                r.top = top;
                {
                    // Only the handing over is under the lock; measuring with it held would let
                    // one file through at a time.
                    std::lock_guard g(meeting.m);
                    slot->result = std::move(r);
                }
                meeting.cv.notify_all();
            });
        }
        // Only the front is looked at: a later file that finishes early waits in the queue, and
        // this is what keeps the rows in input order.
        if (!running.empty() && running.front()->result) {
            FileResult r = std::move(*running.front()->result);
            running.pop_front();
            const bool more = !feed.ended();
            // Released while the callback writes, so that tasks can hand in their results
            // meanwhile.
            lock.unlock();
            if (!each(std::move(r), more)) {
                // Drops the tasks not yet started. Those under way finish as the pool is
                // destroyed, and they can, because the lock is not held here.
                files.clear();
                end.stopped = true;
                return end;
            }
            lock.lock();
            // Back to the top to fill the freed place before the next result is looked at.
            continue;
        }
        if (running.empty() && feed.ended()) break;
        // The lock is held from the tests above until the wait gives it up, so a result handed in
        // between cannot be missed. A wake for nothing does no harm, since the loop tests
        // everything again.
        meeting.cv.wait(lock);
    }
    lock.unlock();
    end.readFailed = feed.readFailed();
    end.foundNothing = feed.foundNothing();
    return end;
}

int runBatch(const Options& o, Output& out, bool progress) {
    auto failedWrite = [&out] {
        std::fprintf(stderr, "pixanta-measure: cannot write the output: %s\n",
                     qPrintable(out.reason()));
        return 3;
    };
    CheckWriter checks(o);
    if (!checks.prepare()) { // before anything is written or measured
        std::fprintf(stderr, "pixanta-measure: %s\n", qPrintable(checks.reason()));
        return 3;
    }
    if (o.format != Options::Format::Jsonl && !out.write(headerLine(o).toUtf8() + '\n'))
        return failedWrite();
    // The exit status: 0 when all went well, 1 when a file or region had a fault, 3 when something
    // could not be written. A 3 ends the run at once, so a later file cannot turn it back into 1.
    int status = 0;
    qint64 done = 0;
    Histogram256 pooledHist{};
    std::vector<std::pair<QByteArray, std::uint64_t>> references; // the run's, for its median
    std::vector<FileResult> held; // --auto-pooled: every row waits for the pooled cut
    QElapsedTimer clock;
    clock.start();
    const BatchEnd end = measureInputs(o, [&](FileResult&& r, bool more) {
        if (!r.error.isEmpty()) status = 1;
        for (const RegionCount& region : r.regions)
            if (region.outside) status = 1;
        if (r.reference) references.emplace_back(r.path, r.reference->pixels);
        // A check image that cannot be written ends the run, but after the row
        // already measured.
        const bool checked = !o.checks() || checks.add(r, &r.checkImage);
        if (o.pooled) {
            // Written once every histogram is in: a row a file, its histogram only.
            if (r.hasCounts())
                for (size_t l = 0; l < 256; ++l) pooledHist[l] += r.hist[l];
            // Held rows stay in memory for the whole run, so their pictures are let go here;
            // checks.add has already been given them.
            r.marks.clear(), r.tile = QImage();
            held.push_back(std::move(r));
        } else if (!out.write(resultLine(r, o).toUtf8() + '\n')) {
            status = failedWrite();
            return false;
        }
        if (!checked) {
            std::fprintf(stderr, "pixanta-measure: %s\n", qPrintable(checks.reason()));
            status = 3;
            return false;
        }
        ++done;
        if (progress) {
            const double s = double(clock.elapsed()) / 1000;
            std::fprintf(stderr, "\r%lld files, %.1f files/s%s", static_cast<long long>(done),
                         s > 0 ? double(done) / s : 0.0, more ? "" : ", listing done");
            std::fflush(stderr);
        }
        return true;
    });
    if (end.listFailed) {
        std::fprintf(stderr, "pixanta-measure: cannot read %s: %s\n", o.filesFrom.constData(),
                     qPrintable(end.listFault));
        return 1;
    }
    // The callback has already told the reason and set the status. Pooled rows still held are not
    // written, as a cut from part of the files would not be the run's.
    if (end.stopped) return status;
    if (progress) std::fprintf(stderr, "\n");
    if (o.pooled) {
        // One cut from the summed histogram, so a picture with more measured pixels weighs more in
        // it. The held rows are then written in the order they came.
        const std::optional<Cut> cut =
            o.autoCut == Options::Auto::Otsu ? otsuCut(pooledHist) : triangleCut(pooledHist);
        for (const FileResult& r : held)
            if (!out.write(resultLine(r, o, cut).toUtf8() + '\n')) return failedWrite();
    }
    if (!checks.finish()) {
        std::fprintf(stderr, "pixanta-measure: %s\n", qPrintable(checks.reason()));
        return 3;
    }
    reportMovedReferences(references);
    // A list that failed partway, or a run that found nothing, gives 1 even when each file that
    // was measured went well.
    return end.readFailed || end.foundNothing ? 1 : status;
}
