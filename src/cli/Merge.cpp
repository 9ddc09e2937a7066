/*
 * Joins the outputs of a run split into shards or tiles back into one run's rows, leaving out the
 * columns that belong to the parts. runMerge() opens each output as a PartFile, checks that
 * together they make up one split, sorts them and hands them to a Merger, which takes one file's
 * rows at a time from every part. Shards are dealt back in turn; tiles have their counts added,
 * and their ratios, percentages and areas worked out again from the sums. Rows are streamed with
 * one row of lookahead in each part, so a fault found late ends the merge after earlier rows have
 * gone to the output. Faults travel as exceptions to runMerge(), which turns them into the exit
 * status.
 */
#include "cli/Merge.h"

#include "cli/Batch.h"
#include "core/Platform.h"
#include "core/Record.h"
#include "core/Scale.h"
#include "core/Units.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

// 16 MiB, the newline counted: bounds the memory that one record may take, since a CSV quote left
// open would otherwise draw in the rest of the file.
constexpr qint64 kLongestRow = qint64(16) << 20;

// A fault in the outputs: said once, and the merge ends with status 2.
struct Refused {
    QString why;
};
// Kept apart from Refused because runMerge() answers it with status 3 instead of 2: the fault lies
// with the output, not with the parts.
struct WriteFailed {
    QString why;
};

// The most parts a run is split into, as --shard and --tiles take them.
constexpr qint64 kMostParts = qint64(1) << 30;

// A count as the rows write it: decimal digits only, no sign, no space, no
// leading zero, within 64 bits; none for anything else (a NUL byte included).
std::optional<std::uint64_t> wholeCount(const QString& text) {
    // 2^64 - 1 has 20 digits, so anything longer cannot fit. A lone "0" passes, "00" and "07" do
    // not.
    if (text.isEmpty() || text.size() > 20 || (text.size() > 1 && text[0] == QLatin1Char('0')))
        return std::nullopt;
    std::uint64_t n = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        const auto d = std::uint64_t(c.unicode() - '0');
        // Tested before multiplying, as unsigned arithmetic would wrap unnoticed. With n =
        // 1844674407370955161, d = 5 gives a limit equal to n and passes as 2^64 - 1; d = 6 gives
        // a limit one lower and is refused.
        if (n > (UINT64_MAX - d) / 10) return std::nullopt;
        n = n * 10 + d;
    }
    return n;
}

// A field as a message may show it: control characters as \xHH, at most 40.
QString shown(const QString& field) {
    QString out;
    // The cut to 40 comes before the escaping, so the text may grow past 40 characters, but an
    // escape is never split: a tab comes out whole as \x09.
    for (const QChar c : field.left(40))
        out += c.unicode() < 0x20 || c.unicode() == 0x7F
                   ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                   : QString(c);
    return field.size() > 40 ? out + QStringLiteral("...") : out;
}

// One part's output, row by row.
class PartFile {
  public:
    QString name;
    Options::Format format = Options::Format::Csv;
    // The columns in file order: from the header for CSV and TSV, from the first row's keys for
    // JSON lines.
    QStringList names;
    int part = 0, parts = 0;
    bool tiles = false;
    QString label; // "shard K/N" or "tiles K/N", on every row

    // The line the row peek() gives starts on.
    int line() const { return m_nextLine; }

    // Leaves the part with its first row waiting in m_next and its label taken apart. The order
    // matters: the format decides how record() and take() read, and the names must be known before
    // a CSV or TSV row can have its fields counted.
    void open(const QByteArray& bytes) {
        const QString file = QFile::decodeName(bytes);
        name = file;
        QString why;
        if (!platform::openFile(bytes, m_file, &why)) // never waits on a FIFO
            throw Refused{QStringLiteral("cannot read %1: %2").arg(file, why)};
        // peek() leaves the byte in place, so a JSON row can still be read whole; a CSV or TSV
        // output has its header taken off below, before the first row.
        const QByteArray first = m_file.peek(1);
        if (first.startsWith('{')) {
            format = Options::Format::Jsonl;
        } else {
            const QByteArray head = record();
            format = head.startsWith("path\t") ? Options::Format::Tsv : Options::Format::Csv;
            names = split(head);
        }
        m_next = take();
        // m_jsonNames is filled by members() while take() reads the first row, so it can't be
        // copied any earlier.
        if (format == Options::Format::Jsonl && m_next) names = m_jsonNames;
        // check() later indexes rows by the part column without testing that it exists, so an
        // output with content but without that column must not get past here.
        const qsizetype p = names.indexOf(QLatin1String("part"));
        if (!first.isEmpty() && (p < 0 || !names.contains(QLatin1String("settings"))))
            throw Refused{QStringLiteral("%1 is not the output of a part (measured with --shard "
                                         "or --tiles)")
                              .arg(file)};
        if (!m_next) return; // a part with no row (a shard past the last file)
        static const QRegularExpression re(
            QStringLiteral("^(shard|tiles) ([1-9][0-9]{0,9})/([1-9][0-9]{0,9})$"));
        label = m_next->value(p);
        const auto m = re.match(label);
        // Ten digits at most always fit a qint64. Without a match the captures are empty and read
        // as 0, and hasMatch() refuses the label.
        const qint64 k = m.captured(2).toLongLong(), n = m.captured(3).toLongLong();
        if (!m.hasMatch() || n < 2 || n > kMostParts || k > n)
            throw Refused{QStringLiteral("%1: line %2: '%3' is not a part, as shard K/N or tiles "
                                         "K/N with 1 <= K <= N and 2 <= N <= %4")
                              .arg(file)
                              .arg(m_nextLine)
                              .arg(shown(label))
                              .arg(kMostParts)};
        tiles = m.captured(1) == QLatin1String("tiles");
        // Both fit an int, since k <= n <= 2^30 was tested above.
        part = int(k);
        parts = int(n);
    }

    const std::optional<QStringList>& peek() const { return m_next; }
    // Needs a row waiting: peek() must hold a value. It reads one row further, which also moves
    // line() on, so a caller that wants the row's line asks for it first.
    QStringList next() {
        QStringList row = std::move(*m_next);
        m_next = take();
        return row;
    }

  private:
    QFile m_file;
    // The next row, already read; none once the part has ended. Merger::group() needs this look
    // ahead to see where one file's rows stop.
    std::optional<QStringList> m_next;
    // The first JSON row's keys, which the later rows must repeat in the same order, so that a
    // column's index means the same in every row.
    QStringList m_jsonNames;
    int m_lines = 0, m_nextLine = 0; // lines read; where the next row starts

    // One record: a line, or for CSV as many as a quoted field spans.
    QByteArray record() {
        QByteArray r;
        m_nextLine = m_lines + 1;
        for (;;) {
            const QByteArray line = m_file.readLine(kLongestRow);
            if (line.isEmpty()) return r;
            ++m_lines;
            r += line;
            if (r.size() > kLongestRow)
                throw Refused{QStringLiteral("%1: a row too long").arg(name)};
            // An odd number of quotes so far means a quoted field is still open and the newline
            // belongs to it. A doubled quote adds two and leaves the parity alone: "a""b" has four
            // and is closed. TSV and JSON rows are one line each.
            if (format != Options::Format::Csv || r.count('"') % 2 == 0) break;
        }
        // A last line without its newline may have lost its end, and a count cut from 123 to 12
        // would still read as a number, so it is refused.
        if (!r.endsWith('\n')) throw Refused{QStringLiteral("%1 is cut off").arg(name)};
        r.chop(1);
        return r;
    }

    QStringList split(const QByteArray& line) const {
        const QString text = QString::fromUtf8(line);
        // No quoting in TSV: each tab separates two fields.
        if (format == Options::Format::Tsv) return text.split(QLatin1Char('\t'));
        QStringList out; // RFC 4180, as the rows are written
        QString field;
        bool quoted = false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (quoted) {
                if (c != QLatin1Char('"'))
                    field += c;
                else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"'))
                    field += c, ++i;
                else
                    quoted = false;
            } else if (c == QLatin1Char('"')) {
                quoted = true;
            } else if (c == QLatin1Char(',')) {
                out << field, field.clear();
            } else {
                field += c;
            }
        }
        // The last field has no comma after it to push it. A line ending in a comma so yields an
        // empty last field, which the column count in take() relies on.
        out << field;
        return out;
    }

    // A JSON line's members in order; numbers kept as written, null as empty.
    QStringList members(const QByteArray& line) {
        // Scanned by hand for flat rows, so that a number stays the text it was: counts are read
        // whole by wholeCount() and agreed columns are compared as text, neither passing through a
        // double.
        QStringList keys, values;
        // Past the opening brace, which is tested below before i is used.
        qsizetype i = 1;
        auto bad = [this] {
            return Refused{QStringLiteral("%1: a row that is not JSON").arg(name)};
        };
        // Takes the string that starts at i and leaves i after its closing quote.
        auto string = [&]() {
            const qsizetype start = i;
            if (i >= line.size() || line[i] != '"') throw bad();
            // A backslash takes the next byte with it, so an escaped quote does not end the
            // string.
            for (++i; i < line.size() && line[i] != '"'; ++i)
                if (line[i] == '\\') ++i;
            if (i >= line.size()) throw bad();
            ++i;
            // Qt undoes the escapes. The brackets are there because a QJsonDocument holds an array
            // or an object, not a bare string.
            const QJsonDocument d = QJsonDocument::fromJson('[' + line.mid(start, i - start) + ']');
            if (!d.isArray() || !d.array().at(0).isString()) throw bad();
            return d.array().at(0).toString();
        };
        if (!line.startsWith('{')) throw bad();
        while (i < line.size() && line[i] != '}') {
            keys << string();
            if (i >= line.size() || line[i] != ':') throw bad();
            ++i;
            if (i < line.size() && line[i] == '"') {
                values << string();
            } else {
                const qsizetype start = i;
                while (i < line.size() && line[i] != ',' && line[i] != '}') ++i;
                const QByteArray v = line.mid(start, i - start);
                values << (v == "null" ? QString() : QString::fromLatin1(v));
            }
            if (i < line.size() && line[i] == ',') ++i;
        }
        // The closing brace must be the line's last byte: a row without one, or with text after
        // it, is refused.
        if (i + 1 != line.size()) throw bad();
        if (m_jsonNames.isEmpty()) m_jsonNames = keys;
        if (keys != m_jsonNames)
            throw Refused{QStringLiteral("%1: rows with different columns").arg(name)};
        return values;
    }

    std::optional<QStringList> take() {
        const QByteArray line = record();
        // An empty record is the end when nothing follows it. A blank line with more after it goes
        // on and fails as a row.
        if (line.isEmpty() && m_file.atEnd()) return std::nullopt;
        QStringList row = format == Options::Format::Jsonl ? members(line) : split(line);
        // JSON rows have no header to be counted against; members() has compared their keys
        // instead.
        if (format != Options::Format::Jsonl && row.size() != names.size())
            throw Refused{QStringLiteral("%1: line %2: a row with %3 fields under %4 columns")
                              .arg(name)
                              .arg(m_nextLine)
                              .arg(row.size())
                              .arg(names.size())};
        return row;
    }
};

// What each column is: a count summed over the tiles, one worked out from the
// sums, one every part must agree on, or a part's own.
struct Columns {
    enum class Role { Agreed, Summed, Worked, Own };
    // One for each column, at the same index as in the names; a column that no rule below claims
    // stays Agreed.
    std::vector<Role> role;
    // Where the columns stand, -1 for one the outputs don't have.
    qsizetype path = -1, region = -1, error = -1, settings = -1, scale = -1, unit = -1;
    qsizetype part = -1, index = -1, width = -1, height = -1, total = -1;
    std::vector<qsizetype> bins; // the histogram's
    struct Share {
        qsizetype at, count, total;
        bool percent; // else the ratio
    };
    std::vector<Share> shares;
    std::vector<std::pair<qsizetype, qsizetype>> areas; // area column, its count column
    QStringList kept;                                   // the columns written

    explicit Columns(const QStringList& names) : role(size_t(names.size()), Role::Agreed) {
        static const QRegularExpression summable(QStringLiteral(
            "^(count|total|novalue)(_\\d+)?$|^region_pixels$|^nodata$|^bin_\\d+(_\\d+)?$|^d\\d+$"));
        // The second capture is the set's suffix with its underscore: percent_2 is worked out from
        // count_2 and total_2, area_2 from count_2 alone.
        static const QRegularExpression derived(QStringLiteral("^(ratio|percent|area)(_\\d+)?$"));
        // total_area is the last set's total's, as the rows write it
        qsizetype lastTotal = -1;
        for (qsizetype k = 0; k < names.size(); ++k)
            if (names[k].startsWith(QLatin1String("total")) &&
                names[k] != QLatin1String("total_area"))
                lastTotal = k;
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString& n = names[i];
            Role& r = role[size_t(i)];
            if (n == QLatin1String("path")) path = i;
            if (n == QLatin1String("region")) region = i;
            if (n == QLatin1String("error")) error = i;
            if (n == QLatin1String("scale")) scale = i;
            if (n == QLatin1String("area_unit")) unit = i;
            if (n == QLatin1String("part")) part = i, r = Role::Own;
            if (n == QLatin1String("region_index")) index = i, r = Role::Own;
            if (n == QLatin1String("width")) width = i;
            if (n == QLatin1String("height")) height = i;
            if (n == QLatin1String("total")) total = i;
            static const QRegularExpression bin(QStringLiteral("^bin_\\d+(_\\d+)?$|^d\\d+$"));
            if (bin.match(n).hasMatch()) bins.push_back(i);
            if (n == QLatin1String("settings")) settings = i, r = Role::Own;
            if (summable.match(n).hasMatch()) r = Role::Summed;
            if (const auto d = derived.match(n); d.hasMatch()) {
                const QString set = d.captured(2);
                const qsizetype count = names.indexOf(QStringLiteral("count") + set);
                if (d.captured(1) == QLatin1String("area"))
                    areas.emplace_back(i, count);
                else
                    shares.push_back({i, count, names.indexOf(QStringLiteral("total") + set),
                                      d.captured(1) == QLatin1String("percent")});
                r = Role::Worked;
            }
            if (n == QLatin1String("total_area"))
                areas.emplace_back(i, lastTotal), r = Role::Worked;
            // The part, region_index and settings columns are left out here; writeRow() drops the
            // same fields by the same role, which keeps the header and the rows in step.
            if (r != Role::Own) kept << n;
        }
        // These two are used as indexes without a test from here on, unlike the optional ones.
        if (path < 0 || error < 0) throw Refused{QStringLiteral("no path or error column")};
    }
};

// A part's row and where it was read.
struct Row {
    QStringList f;
    // Not owned. The PartFile sits behind a unique_ptr, so its address outlasts the sorting of the
    // parts.
    const PartFile* part;
    int line;
};

// Relies on what runMerge() has settled beforehand: the parts share one format and one list of
// columns, come from the same split and are in order. The columns are taken from the first part
// and used to index the rows of all.
class Merger {
  public:
    Merger(std::vector<std::unique_ptr<PartFile>>& parts, Output& out)
        : m_parts(parts), m_out(out), m_cols(parts.front()->names) {}

    // The rows of all parts as one run's; the exit status.
    int run() {
        const PartFile& first = *m_parts.front();
        if (first.format != Options::Format::Jsonl)
            write(m_cols.kept.join(QLatin1Char(first.format == Options::Format::Tsv ? '\t' : ',')));
        bool tiles = false;
        // A part without rows never had its label read and its tiles is still false, so the kind
        // of split is asked of those with rows, which agree.
        for (const auto& p : m_parts)
            if (p->peek()) tiles = p->tiles;
        for (;;) {
            if (tiles ? !tileStep() : !shardRound()) break;
        }
        // 1 when some row written carries an error, else 0.
        return m_failed ? 1 : 0;
    }

  private:
    std::vector<std::unique_ptr<PartFile>>& m_parts;
    Output& m_out;
    Columns m_cols;
    // The settings of the rows so far, empty until the first; every later row of every part must
    // match them.
    QString m_settings;
    bool m_failed = false;

    void write(const QString& line) {
        if (!m_out.write(line.toUtf8() + '\n')) throw WriteFailed{m_out.reason()};
    }

    // Throws, and so never returns to the check that called it; the function of the same name in
    // runMerge() returns a status instead.
    [[noreturn]] static void refuse(const PartFile& p, int line, const QString& why) {
        throw Refused{QStringLiteral("%1: line %2: %3").arg(p.name).arg(line).arg(why)};
    }

    // A row's own faults: its label, numbers that do not read whole, counts that
    // pass what holds them.
    void check(const PartFile& p, const QStringList& r, int line) const {
        const QStringList& names = p.names;
        if (r[m_cols.part] != p.label)
            refuse(p, line,
                   QStringLiteral("part '%1' under the part's first '%2'")
                       .arg(shown(r[m_cols.part]), p.label));
        // The columns that hold counts, read; none for the other columns and for blank cells.
        std::vector<std::optional<std::uint64_t>> n(size_t(r.size()));
        for (qsizetype i = 0; i < r.size(); ++i) {
            const bool count = m_cols.role[size_t(i)] == Columns::Role::Summed ||
                               i == m_cols.index || i == m_cols.width || i == m_cols.height;
            // A blank passes here, as in a row that carries an error; summed() still refuses one
            // in rows it adds up.
            if (!count || r[i].isEmpty()) continue;
            n[size_t(i)] = wholeCount(r[i]);
            if (!n[size_t(i)])
                refuse(p, line,
                       QStringLiteral("%1 is not a whole count: '%2'").arg(names[i], shown(r[i])));
        }
        // None for a missing column or a blank cell, and the comparisons below then leave the pair
        // alone.
        auto value = [&](qsizetype i) { return i >= 0 ? n[size_t(i)] : std::nullopt; };
        auto above = [&](qsizetype i, qsizetype under) {
            if (value(i) && value(under) && *value(i) > *value(under))
                refuse(p, line,
                       QStringLiteral("%1 %2 is above %3 %4")
                           .arg(names[i], r[i], names[under], r[under]));
        };
        for (const Columns::Share& sh : m_cols.shares) above(sh.count, sh.total);
        for (const qsizetype b : m_cols.bins) above(b, m_cols.total);
        // nothing counts more pixels than the picture has
        if (value(m_cols.width) && value(m_cols.height)) {
            // Tests value > w * h by division, as the product could pass 64 bits. For 10 x 5, a
            // value of 50 gives 5 with no remainder, and 5 >= 6 is false; 51 gives 5 with a
            // remainder, and 5 >= 5 refuses it.
            const auto w = *value(m_cols.width), h = *value(m_cols.height);
            for (qsizetype i = 0; i < r.size(); ++i)
                if (value(i) && m_cols.role[size_t(i)] == Columns::Role::Summed &&
                    (w != 0 && *value(i) / w >= h + (*value(i) % w != 0 ? 0 : 1)))
                    refuse(p, line,
                           QStringLiteral("%1 %2 is more than the picture's %3 x %4 pixels")
                               .arg(names[i], r[i], r[m_cols.width], r[m_cols.height]));
        }
    }

    // A region's place in its row, 0 for a file's failure.
    static int placeOf(const QStringList& r, qsizetype index) {
        // Capped at 2^30 so that it fits an int. A blank gives 0; text that is no count was
        // refused by check() before this.
        return index >= 0 ? int(std::min<std::uint64_t>(wholeCount(r[index]).value_or(0), 1 << 30))
                          : 0;
    }

    // One file's rows: one, or a row a region (told by its place where the parts
    // give it, else by its name).
    std::vector<Row> group(PartFile& p) {
        // Stays empty when the part has no more rows, which is how shardRound() and tileStep()
        // learn of its end.
        std::vector<Row> rows;
        QStringList regions;
        while (p.peek()) {
            const QStringList& r = *p.peek();
            // Taken now, since next() below moves it on to the following row.
            const int line = p.line();
            check(p, r, line);
            // runMerge() has compared the first rows of the parts; this holds all the later ones
            // to the same settings.
            if (r.value(m_cols.settings) != m_settings) {
                if (!m_settings.isEmpty())
                    throw Refused{QStringLiteral("%1 was measured with other settings (%2, not %3)")
                                      .arg(p.name, r.value(m_cols.settings), m_settings)};
                m_settings = r.value(m_cols.settings);
            }
            const int place = placeOf(r, m_cols.index);
            // A file's rows start at place 1, or 0 for a failure. A higher first place means that
            // rows before it are gone.
            if (m_cols.index >= 0 && rows.empty() && place > 1)
                refuse(p, line,
                       QStringLiteral("region %1 of %2 comes first")
                           .arg(place)
                           .arg(shown(r[m_cols.path])));
            if (!rows.empty()) {
                const int last = placeOf(rows.back().f, m_cols.index);
                // A new file starts with another path, and also within the same path, for a
                // picture given twice: places 1, 2, 1 split after the 2, and without places the
                // regions a, b, a split before the second a. Outputs without a region column have
                // one row a file. The row that starts the next file stays in peek() for the next
                // call.
                const bool another = r[m_cols.path] != rows.front().f[m_cols.path] ||
                                     m_cols.region < 0 ||
                                     (m_cols.index >= 0 ? place <= 1 || last == 0
                                                        : regions.contains(r[m_cols.region]));
                if (another) break;
                // Within a file the places go up by one: 3 after 1 means a lost row.
                if (m_cols.index >= 0 && place != last + 1)
                    refuse(p, line,
                           QStringLiteral("region %1 follows region %2").arg(place).arg(last));
            }
            // Before next(), which moves the row's fields away from under r.
            if (m_cols.region >= 0) regions << r[m_cols.region];
            rows.push_back({p.next(), &p, line});
        }
        return rows;
    }

    // A row as one run writes it: the scale as the rows show it, no part columns.
    void writeRow(QStringList r) {
        // A part's scale is written anew through the parsed value. summed() has by then worked out
        // the areas from the scale as the part gave it.
        if (m_cols.scale >= 0 && !r[m_cols.scale].isEmpty()) {
            const std::optional<PixelScale> s = parseScale(r[m_cols.scale]);
            if (!s)
                throw Refused{
                    QStringLiteral("a scale that does not read: %1").arg(r[m_cols.scale])};
            r[m_cols.scale] = s->text();
        }
        if (!r[m_cols.error].isEmpty()) m_failed = true;
        QStringList kept;
        for (qsizetype i = 0; i < r.size(); ++i)
            if (m_cols.role[size_t(i)] != Columns::Role::Own) kept << r[i];
        write(rowLine(m_cols.kept, kept, m_parts.front()->format));
    }

    // Shards: a file from each in turn, as the input order dealt them.
    bool shardRound() {
        // With 7 files over 3 shards, the first holds files 1, 4, 7, the second 2, 5 and the third
        // 3, 6. Two full rounds give 1 to 6; in the third the first shard gives 7 and the others
        // have ended.
        bool any = false, ended = false;
        for (auto& p : m_parts) {
            const std::vector<Row> rows = group(*p);
            if (rows.empty()) {
                ended = true;
                continue;
            }
            // Once a shard has run out, those after it in the round must have too. A file here
            // would mean that an earlier shard lost rows, and the order could no longer be
            // trusted.
            if (ended)
                throw Refused{
                    QStringLiteral("%1 has more files than the shards before it").arg(p->name)};
            any = true;
            for (const Row& r : rows) writeRow(r.f);
        }
        // A round without any file ends the merge.
        return any;
    }

    // Tiles: the same file's rows from every part, summed.
    bool tileStep() {
        std::vector<std::vector<Row>> groups;
        // Every part moves on by one file in each step, even when one of them holds an error, so
        // that they stay on the same file.
        for (auto& p : m_parts) groups.push_back(group(*p));
        if (groups.empty()) return false;
        // The parts hold the same files, so they must all end in the same step.
        const bool none = groups.front().empty();
        for (size_t k = 0; k < groups.size(); ++k) {
            if (groups[k].empty() != none)
                throw Refused{QStringLiteral("%1 ends before the other parts")
                                  .arg((groups[k].empty() ? m_parts[k] : m_parts.front())->name)};
            if (!none && groups[k].front().f[m_cols.path] != groups.front().front().f[m_cols.path])
                refuse(*m_parts[k], groups[k].front().line,
                       QStringLiteral("another file in this place (%1, not %2)")
                           .arg(groups[k].front().f[m_cols.path],
                                groups.front().front().f[m_cols.path]));
        }
        if (none) return false;
        // A part that could not read the file makes the file's row an error.
        for (const auto& g : groups)
            if (g.size() == 1 && !g.front().f[m_cols.error].isEmpty() &&
                (m_cols.region < 0 || g.front().f[m_cols.region].isEmpty())) {
                // The first such part speaks for the file: sums without its tiles would be too
                // low. The other parts' rows for the file have been read already and are dropped.
                writeRow(g.front().f);
                return true;
            }
        for (size_t j = 0; j < groups.front().size(); ++j) {
            std::vector<Row> rows;
            for (size_t k = 0; k < groups.size(); ++k) {
                // The sizes are compared first, which keeps [j] within the shorter group.
                if (groups[k].size() != groups.front().size() ||
                    (m_cols.region >= 0 &&
                     groups[k][j].f[m_cols.region] != groups.front()[j].f[m_cols.region]))
                    throw Refused{QStringLiteral("%1 has other regions for %2")
                                      .arg(m_parts[k]->name, groups.front()[j].f[m_cols.path])};
                rows.push_back(groups[k][j]);
            }
            writeRow(summed(rows));
        }
        return true;
    }

    // Takes one region's row from each part. Starts from the first part's row, replaces the counts
    // by their sums and then the worked columns, which need all sums in place.
    QStringList summed(const std::vector<Row>& rows) {
        for (const Row& r : rows)
            if (!r.f[m_cols.error].isEmpty()) return r.f; // the region's own fault
        QStringList out = rows.front().f;
        for (qsizetype i = 0; i < out.size(); ++i) {
            const Columns::Role role = m_cols.role[size_t(i)];
            // Own columns are dropped on writing, and worked ones differ between tiles by nature,
            // so neither is held to agree.
            if (role == Columns::Role::Own || role == Columns::Role::Worked) continue;
            if (role == Columns::Role::Summed) {
                std::uint64_t n = 0;
                for (const Row& r : rows) {
                    const std::optional<std::uint64_t> v = wholeCount(r.f[i]);
                    if (!v)
                        refuse(*r.part, r.line,
                               QStringLiteral("%1 is not a count: '%2'")
                                   .arg(m_parts.front()->names.value(i), shown(r.f[i])));
                    // Tested before adding, since the sum would wrap without a sign.
                    if (n > UINT64_MAX - *v)
                        refuse(*r.part, r.line,
                               QStringLiteral("%1 summed over the parts passes 2^64")
                                   .arg(m_parts.front()->names.value(i)));
                    n += *v;
                }
                out[i] = QString::number(n);
                continue;
            }
            // An agreed column, such as width, must be the same text in every part.
            for (const Row& r : rows)
                if (r.f[i] != out[i])
                    refuse(*r.part, r.line,
                           QStringLiteral("the parts of %1 differ in %2 ('%3', '%4')")
                               .arg(out[m_cols.path], m_parts.front()->names.value(i), out[i],
                                    shown(r.f[i])));
        }
        auto number = [&](qsizetype i) { return i >= 0 ? out[i].toDouble() : 0.0; };
        for (const Columns::Share& s : m_cols.shares) {
            // Shares come from the sums, not from the tiles' own shares: 30 of 100 and 20 of 60
            // make 50 of 160, 31.25 percent, where the mean of 30 and 33.33 would be wrong. A
            // total of 0 leaves the field blank instead of dividing by it.
            const double kazu = number(s.count), ten = number(s.total);
            out[s.at] = ten <= 0    ? QString()
                        : s.percent ? percentText(kazu, ten)
                                    : ratioDigits(kazu, ten);
        }
        // A blank scale gives nothing to turn pixels into an area, so no area is worked out.
        if (!m_cols.areas.empty() && !out[m_cols.scale].isEmpty()) {
            const std::optional<PixelScale> scale = parseScale(out[m_cols.scale]);
            const std::optional<AreaUnit> unit = areaUnitNamed(out.value(m_cols.unit));
            if (!scale || !unit)
                throw Refused{QStringLiteral("a scale or area unit that does not read")};
            for (const auto& [area, count] : m_cols.areas)
                out[area] = areaText(areaOf(number(count), *scale, *unit));
        }
        return out;
    }
};

} // namespace

// Returns 0, or 1 when a merged row carries an error, 2 when the arguments or the parts are
// refused and 3 when the output can't be written.
int runMerge(const QByteArrayList& args, Output& out) {
    auto refuse = [](const QString& why) {
        std::fprintf(stderr, "pixanta-measure: --merge: %s\n", qPrintable(why));
        return 2;
    };
    QByteArrayList files;
    for (const QByteArray& a : args)
        if (a != "--merge") {
            // A lone "-" is not taken for an option and goes on as a name to open.
            if (a.startsWith('-') && a != "-")
                return refuse(QStringLiteral("takes only the outputs to merge, not %1")
                                  .arg(QString::fromLocal8Bit(a)));
            files << a;
        }
    if (files.isEmpty()) return refuse(QStringLiteral("no output given"));
    try {
        // Held by pointer, as a PartFile has a QFile and can't be copied or moved when the vector
        // grows or is sorted.
        std::vector<std::unique_ptr<PartFile>> parts;
        for (const QByteArray& f : files) {
            parts.push_back(std::make_unique<PartFile>());
            parts.back()->open(f);
        }
        // Every part once, in one format and columns, of one kind of split.
        const PartFile* known = nullptr;
        // A part without rows has no label, so it is left out of the comparisons of split and
        // number. known is the last part with rows; as each is compared with the one before, all
        // agree in the end.
        for (const auto& p : parts) {
            if (p->format != parts.front()->format)
                return refuse(QStringLiteral("%1 and %2 are in different formats")
                                  .arg(parts.front()->name, p->name));
            if (!p->names.isEmpty() && !parts.front()->names.isEmpty() &&
                p->names != parts.front()->names)
                return refuse(QStringLiteral("%1 and %2 have different columns: they were measured "
                                             "with other settings")
                                  .arg(parts.front()->name, p->name));
            if (!p->peek()) continue;
            if (known && (p->tiles != known->tiles || p->parts != known->parts))
                return refuse(QStringLiteral("%1 and %2 are parts of different splits")
                                  .arg(known->name, p->name));
            for (const auto& q : parts)
                if (q.get() != p.get() && q->peek() && q->part == p->part)
                    return refuse(QStringLiteral("%1 and %2 are the same part (%3/%4)")
                                      .arg(q->name, p->name)
                                      .arg(p->part)
                                      .arg(p->parts));
            known = p.get();
        }
        if (!known) return refuse(QStringLiteral("the outputs hold no rows"));
        // Present, because open() refuses an output with rows but no settings column.
        const qsizetype at = known->names.indexOf(QLatin1String("settings"));
        for (const auto& p : parts)
            if (p->peek() && p->peek()->value(at) != known->peek()->value(at))
                return refuse(
                    QStringLiteral("%1 was measured with other settings than %2 (%3, "
                                   "not %4)")
                        .arg(p->name, known->name, p->peek()->value(at), known->peek()->value(at)));
        // The numbers are distinct and at most N, so N outputs with rows are the whole split:
        // shards 1/3 and 2/3 alone are refused as 2 outputs for 3 parts.
        if (size_t(known->parts) != parts.size())
            return refuse(QStringLiteral("%1 outputs given for %2 parts")
                              .arg(parts.size())
                              .arg(known->parts));
        for (auto& p : parts)
            if (p->names.isEmpty()) p->names = known->names; // an empty JSON-lines part
        // By part number, as shardRound() deals in that order. A part without rows still has the
        // number 0 and would come first; shardRound() would then see an ended shard before one
        // with files and refuse the merge.
        std::stable_sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) {
            // a part without rows after those with: a shard past the last file
            const int ka = a->peek() ? a->part : 1 << 30, kb = b->peek() ? b->part : 1 << 30;
            return ka < kb;
        });
        // After the sorting, as the first part gives the header, the columns and the format
        // written.
        Merger merger(parts, out);
        return merger.run();
    } catch (const Refused& r) {
        return refuse(r.why);
    } catch (const WriteFailed& failed) {
        std::fprintf(stderr, "pixanta-measure: cannot write the output: %s\n",
                     qPrintable(failed.why));
        return 3;
    }
}
