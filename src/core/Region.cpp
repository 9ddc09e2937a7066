#include "core/Region.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <utility>

namespace {

// The first pixel whose centre lies at or right of x: ceil(x - 0.5).
int firstFrom(double x) {
    return int(std::clamp(std::ceil(x - 0.5), -2e9, 2e9));
}

std::optional<double> number(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Adds the run [x0, x1) of row y, clipped to the width.
void addRun(std::vector<PixelRun>& runs, int y, int x0, int x1, int width) {
    x0 = std::max(x0, 0), x1 = std::min(x1, width);
    if (x0 < x1) runs.push_back({y, x0, x1});
}

} // namespace

std::optional<Shape> parseShape(const QString& text, QString* why) {
    const QString t = text.trimmed();
    auto fail = [&](const QString& reason) -> std::optional<Shape> {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (t.startsWith(QLatin1String("POLYGON"), Qt::CaseInsensitive)) {
        static const QRegularExpression outer(QStringLiteral("^POLYGON\\s*\\((.*)\\)$"),
                                              QRegularExpression::CaseInsensitiveOption |
                                                  QRegularExpression::DotMatchesEverythingOption);
        const auto m = outer.match(t);
        if (!m.hasMatch()) return fail(QStringLiteral("a POLYGON needs its rings in brackets"));
        static const QRegularExpression ring(QStringLiteral("\\(([^()]*)\\)"));
        Shape s;
        QString rest = m.captured(1);
        auto it = ring.globalMatch(rest);
        while (it.hasNext()) {
            std::vector<QPointF> points;
            for (const QString& pair : it.next().captured(1).split(QLatin1Char(','))) {
                const QStringList xy = pair.simplified().split(QLatin1Char(' '));
                const auto x = number(xy.value(0)), y = number(xy.value(1));
                if (xy.size() != 2 || !x || !y)
                    return fail(QStringLiteral("'%1' is not a point \"x y\"").arg(pair.trimmed()));
                points.emplace_back(*x, *y);
            }
            if (points.size() > 1 && points.front() == points.back()) points.pop_back();
            if (points.size() < 3) return fail(QStringLiteral("a ring needs three points or more"));
            s.rings.push_back(std::move(points));
        }
        rest.remove(ring);
        if (s.rings.empty() || !rest.trimmed().remove(QLatin1Char(',')).trimmed().isEmpty())
            return fail(QStringLiteral("a POLYGON needs its rings in brackets"));
        return s;
    }
    const QStringList parts = t.split(QLatin1Char(','));
    if (parts.size() != 4)
        return fail(QStringLiteral("a shape is x0,y0,x1,y1 or POLYGON((x y, ...))"));
    std::array<double, 4> v{};
    for (size_t i = 0; i < 4; ++i) {
        const auto n = number(parts[qsizetype(i)]);
        if (!n)
            return fail(QStringLiteral("'%1' is not a number").arg(parts[qsizetype(i)].trimmed()));
        v[i] = *n;
    }
    return Shape::ofRect(QRectF(QPointF(v[0], v[1]), QPointF(v[2], v[3])));
}

PixelSet PixelSet::of(const Shape& shape, int width, int height) {
    PixelSet out;
    if (shape.rect) {
        const QRectF& r = *shape.rect;
        const int y0 = std::max(0, firstFrom(r.top())),
                  y1 = std::min(height, firstFrom(r.bottom()));
        for (int y = y0; y < y1; ++y)
            addRun(out.m_runs, y, firstFrom(r.left()), firstFrom(r.right()), width);
        return out;
    }
    double top = 1e300, bottom = -1e300;
    for (const auto& ring : shape.rings)
        for (const QPointF& p : ring) top = std::min(top, p.y()), bottom = std::max(bottom, p.y());
    if (shape.rings.empty()) return out;
    const int y0 = std::max(0, firstFrom(top)), y1 = std::min(height, firstFrom(bottom));
    // The edges by where they start; a row looks only at those across it, so that
    // a shape of many points costs its points once, not once a row.
    struct Edge {
        QPointF a, b;
        double lo, hi; // it crosses the centre lines lo <= cy < hi
    };
    std::vector<Edge> edges;
    for (const auto& ring : shape.rings)
        for (size_t i = 0; i < ring.size(); ++i) {
            const QPointF& a = ring[i];
            const QPointF& b = ring[(i + 1) % ring.size()];
            if (a.y() != b.y())
                edges.push_back({a, b, std::min(a.y(), b.y()), std::max(a.y(), b.y())});
        }
    std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.lo < r.lo; });
    std::vector<const Edge*> across;
    size_t next = 0;
    std::vector<double> xs;
    for (int y = y0; y < y1; ++y) {
        const double cy = y + 0.5;
        while (next < edges.size() && edges[next].lo <= cy) across.push_back(&edges[next++]);
        std::erase_if(across, [cy](const Edge* e) { return e->hi <= cy; });
        xs.clear();
        // Half-open in y: an edge ending on the centre line counts once.
        for (const Edge* e : across)
            xs.push_back(e->a.x() +
                         (cy - e->a.y()) * (e->b.x() - e->a.x()) / (e->b.y() - e->a.y()));
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            addRun(out.m_runs, y, firstFrom(xs[i]), firstFrom(xs[i + 1]), width);
    }
    // Runs of one row may touch (a ring inside another shares no edge): merge them.
    std::vector<PixelRun> merged;
    for (const PixelRun& r : out.m_runs) {
        if (!merged.empty() && merged.back().y == r.y && merged.back().x1 >= r.x0)
            merged.back().x1 = std::max(merged.back().x1, r.x1);
        else
            merged.push_back(r);
    }
    out.m_runs = std::move(merged);
    return out;
}

PixelSet PixelSet::minus(const PixelSet& other) const {
    PixelSet out;
    size_t j = 0;
    const auto& b = other.m_runs;
    for (const PixelRun& a : m_runs) {
        while (j < b.size() && (b[j].y < a.y || (b[j].y == a.y && b[j].x1 <= a.x0))) ++j;
        int x = a.x0;
        for (size_t k = j; k < b.size() && b[k].y == a.y && b[k].x0 < a.x1; ++k) {
            if (b[k].x0 > x) out.m_runs.push_back({a.y, x, b[k].x0});
            x = std::max(x, b[k].x1);
        }
        if (x < a.x1) out.m_runs.push_back({a.y, x, a.x1});
    }
    return out;
}

PixelSet PixelSet::unite(const std::vector<PixelSet>& sets) {
    std::vector<PixelRun> all;
    for (const PixelSet& s : sets) all.insert(all.end(), s.m_runs.begin(), s.m_runs.end());
    std::sort(all.begin(), all.end(), [](const PixelRun& a, const PixelRun& b) {
        return a.y != b.y ? a.y < b.y : a.x0 < b.x0;
    });
    PixelSet out;
    for (const PixelRun& r : all) {
        if (!out.m_runs.empty() && out.m_runs.back().y == r.y && out.m_runs.back().x1 >= r.x0)
            out.m_runs.back().x1 = std::max(out.m_runs.back().x1, r.x1);
        else
            out.m_runs.push_back(r);
    }
    return out;
}

std::uint64_t PixelSet::count() const {
    std::uint64_t n = 0;
    for (const PixelRun& r : m_runs) n += std::uint64_t(r.x1 - r.x0);
    return n;
}

bool PixelSet::contains(int x, int y) const {
    const auto it = std::lower_bound(m_runs.begin(), m_runs.end(), y,
                                     [](const PixelRun& r, int row) { return r.y < row; });
    for (auto i = it; i != m_runs.end() && i->y == y; ++i)
        if (x >= i->x0 && x < i->x1) return true;
    return false;
}

namespace {
// One CSV line's fields, quotes as RFC 4180 has them; none when a quote is open.
std::optional<QStringList> csvFields(const QString& line) {
    QStringList out;
    QString field;
    bool quoted = false, wasQuoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"'))
                field += c, ++i;
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                field += c;
        } else if (c == QLatin1Char('"') && field.trimmed().isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true, field.clear();
        } else if (c == QLatin1Char(',')) {
            out << field, field.clear(), wasQuoted = false;
        } else {
            field += c;
        }
    }
    if (quoted) return std::nullopt;
    out << field;
    return out;
}
} // namespace

std::optional<std::vector<NamedRegion>> parseRegionFile(const QByteArray& text, QString* why) {
    std::vector<NamedRegion> regions;
    qint64 points = 0;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QByteArray raw = lines[n];
        if (raw.endsWith('\r')) raw.chop(1);
        const QString line = QString::fromUtf8(raw);
        auto fail = [&](const QString& reason) -> std::optional<std::vector<NamedRegion>> {
            if (why) *why = QStringLiteral("line %1: %2").arg(n + 1).arg(reason);
            return std::nullopt;
        };
        if (line.trimmed().isEmpty()) continue;
        const auto f = csvFields(line);
        if (!f) return fail(QStringLiteral("a quote is not closed"));
        if (n == 0 && f->size() >= 2 &&
            f->at(1).trimmed().compare(QLatin1String("shape"), Qt::CaseInsensitive) == 0)
            continue; // the header
        if (f->size() < 2 || f->size() > 3)
            return fail(QStringLiteral(
                "expected name,shape or name,shape,exclude (quote a shape with commas)"));
        const QString kind = f->value(2).trimmed();
        if (!kind.isEmpty() && kind != QLatin1String("exclude"))
            return fail(
                QStringLiteral("the third field is 'exclude' or nothing, not '%1'").arg(kind));
        QString reason;
        const auto shape = parseShape(f->at(1), &reason);
        if (!shape) return fail(reason);
        for (const auto& ring : shape->rings) points += qint64(ring.size());
        if (qsizetype(regions.size()) >= kMaxRegions)
            return fail(QStringLiteral("more than %1 regions").arg(kMaxRegions));
        if (points > kMaxPoints)
            return fail(QStringLiteral("more than %1 points in all the shapes").arg(kMaxPoints));
        regions.push_back({f->at(0).trimmed(), *shape, kind == QLatin1String("exclude")});
    }
    if (regions.empty()) {
        if (why) *why = QStringLiteral("no region in the file");
        return std::nullopt;
    }
    return regions;
}

std::optional<GridSpec> parseGrid(const QString& text) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{1,4})x(\\d{1,4})(?::(\\d{1,5}))?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    GridSpec g{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()};
    if (g.cols < 1 || g.rows < 1 || qint64(g.cols) * g.rows > kMaxRegions) return std::nullopt;
    return g;
}

std::vector<NamedRegion> gridCells(const GridSpec& g, const QRect& area) {
    std::vector<NamedRegion> cells;
    auto edge = [](int from, int length, int i, int parts) {
        return from + int(std::int64_t(length) * i / parts);
    };
    for (int r = 0; r < g.rows; ++r)
        for (int c = 0; c < g.cols; ++c) {
            const int x0 = edge(area.left(), area.width(), c, g.cols) + g.margin;
            const int x1 = edge(area.left(), area.width(), c + 1, g.cols) - g.margin;
            const int y0 = edge(area.top(), area.height(), r, g.rows) + g.margin;
            const int y1 = edge(area.top(), area.height(), r + 1, g.rows) - g.margin;
            cells.push_back(
                {QStringLiteral("r%1c%2").arg(r + 1).arg(c + 1),
                 Shape::ofRect(QRectF(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0))), false});
        }
    return cells;
}

std::optional<NoData> parseNoData(const QString& text) {
    const QString t = text.trimmed();
    if (t == QLatin1String("alpha")) return NoData{true, std::nullopt};
    static const QRegularExpression hex(QStringLiteral("^#([0-9a-fA-F]{6})$"));
    static const QRegularExpression rgb(QStringLiteral("^(\\d{1,3}),(\\d{1,3}),(\\d{1,3})$"));
    if (const auto m = hex.match(t); m.hasMatch())
        return NoData{false, QRgb(m.captured(1).toUInt(nullptr, 16))};
    if (const auto m = rgb.match(t); m.hasMatch()) {
        const int r = m.captured(1).toInt(), g = m.captured(2).toInt(), b = m.captured(3).toInt();
        if (r > 255 || g > 255 || b > 255) return std::nullopt;
        return NoData{false, QRgb((r << 16) | (g << 8) | b)};
    }
    return std::nullopt;
}

PixelSet noDataOf(const QImage& read, const QImage& counted, const NoData& nodata) {
    std::vector<PixelRun> runs;
    const QImage alpha = nodata.alpha && read.hasAlphaChannel()
                             ? read.convertToFormat(QImage::Format_ARGB32)
                             : QImage();
    for (int y = 0; y < counted.height(); ++y) {
        const auto* c = reinterpret_cast<const QRgb*>(counted.constScanLine(y));
        const auto* a =
            alpha.isNull() ? nullptr : reinterpret_cast<const QRgb*>(alpha.constScanLine(y));
        int start = -1;
        for (int x = 0; x <= counted.width(); ++x) {
            const bool none =
                x < counted.width() && ((a && qAlpha(a[x]) == 0) ||
                                        (nodata.colour && (c[x] & 0xFFFFFFu) == *nodata.colour));
            if (none && start < 0) start = x;
            if (!none && start >= 0) runs.push_back({y, start, x}), start = -1;
        }
    }
    return PixelSet::ofRuns(std::move(runs));
}

namespace {
RegionSets setsOf(QSize size, const RegionPlan& plan, const std::function<PixelSet()>& noData) {
    const int w = size.width(), h = size.height();
    const QRect whole(QPoint(0, 0), size);
    const QRect area = plan.rect ? (*plan.rect & whole) : whole;
    std::vector<NamedRegion> named;
    std::vector<PixelSet> cuts = {PixelSet::of(Shape::ofRect(QRectF(whole)), w, h)
                                      .minus(PixelSet::of(Shape::ofRect(QRectF(area)), w, h))};
    for (const NamedRegion& n : plan.regions) {
        if (n.exclude)
            cuts.push_back(PixelSet::of(n.shape, w, h));
        else
            named.push_back(n);
    }
    if (plan.grid)
        for (NamedRegion& c : gridCells(*plan.grid, area)) named.push_back(std::move(c));
    if (named.empty())
        named.push_back({QStringLiteral("picture"), Shape::ofRect(QRectF(area)), false});
    for (const Shape& e : plan.excludes) cuts.push_back(PixelSet::of(e, w, h));
    const PixelSet nodata = noData();
    // Each region's pixels, on every core: its shape's, less every cut, and the
    // no-data among them apart.
    std::erase_if(cuts, [](const PixelSet& c) { return c.empty(); });
    std::vector<RegionCount> out(named.size());
    std::vector<PixelSet> counted(named.size());
    parallelFor(named.size(), [&](size_t i) {
        RegionCount& c = out[i];
        c.name = named[i].name;
        PixelSet set = PixelSet::of(named[i].shape, w, h);
        c.outside = set.empty();
        for (const PixelSet& cut : cuts) set = set.minus(cut);
        c.pixels = set.count();
        counted[i] = nodata.empty() ? std::move(set) : set.minus(nodata);
        c.nodata = c.pixels - counted[i].count();
    });
    return {std::move(out), std::move(counted)};
}
} // namespace

RegionSets regionSets(const QImage& read, const QImage& img, const RegionPlan& plan) {
    return setsOf(img.size(), plan,
                  [&] { return plan.nodata ? noDataOf(read, img, *plan.nodata) : PixelSet{}; });
}

RegionSets regionSets(QSize size, const RegionPlan& plan) {
    return setsOf(size, plan, [] { return PixelSet{}; });
}

std::vector<RegionCount> countRegions(const QImage& read, const QImage& img, const RegionPlan& plan,
                                      Channel ch, const std::vector<const RuleTable*>& rules) {
    RegionSets sets = regionSets(read, img, plan);
    countSets(img, sets, ch, rules);
    return std::move(sets.regions);
}

void countSets(const QImage& img, RegionSets& sets, Channel ch,
               const std::vector<const RuleTable*>& rules) {
    std::vector<RegionCount>& out = sets.regions;
    const std::vector<PixelSet>& counted = sets.counted;
    const PixelRows px = PixelRows::reading(img);
    if (!rules.empty()) {
        struct Counts {
            std::vector<RuleCount> c;
            Counts& operator+=(const Counts& o) {
                c.resize(std::max(c.size(), o.c.size()));
                for (size_t i = 0; i < o.c.size(); ++i) c[i] += o.c[i];
                return *this;
            }
        };
        const auto counts = tallySets<Counts>(
            counted, [&] { return Counts{std::vector<RuleCount>(rules.size())}; },
            [&](Counts& a, const PixelRun& run) {
                for (size_t i = 0; i < rules.size(); ++i)
                    countRuleRun(px.row(run.y), run.x0, run.x1, *rules[i], a.c[i]);
            },
            [&](Counts& a) {
                return std::exchange(a, Counts{std::vector<RuleCount>(rules.size())});
            });
        for (size_t i = 0; i < counts.size(); ++i) {
            out[i].rules = counts[i].c;
            out[i].rules.resize(rules.size());
        }
    } else {
        struct Hist {
            Histogram256 h{};
            Hist& operator+=(const Hist& o) {
                for (size_t d = 0; d < 256; ++d) h[d] += o.h[d];
                return *this;
            }
        };
        const auto counts = tallySets<Hist>(
            counted, [&] { return RunCounter(ch); },
            [&](RunCounter& c, const PixelRun& run) { c.add(px.row(run.y), run.x0, run.x1); },
            [](RunCounter& c) {
                Hist band;
                c.addTo(band.h);
                return band;
            });
        for (size_t i = 0; i < counts.size(); ++i) out[i].hist = counts[i].h;
    }
}
