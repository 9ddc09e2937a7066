// A scan with regions: each one counted for its own row, and the whole set
// (every pixel of some region, once) for the printout, the graph and the marks.

#include "core/Region.h"
#include "core/Threshold.h"
#include "window/frm1.h"

Histogram256 frm1::scanRegions(const std::optional<QRect>& rect) {
    const QImage look = picMain->Image(); // marks and outlines are never in it
    RegionPlan plan;
    if (rect)
        plan.regions.push_back({QStringLiteral("選択範囲"), Shape::ofRect(QRectF(*rect)), false});
    for (size_t i = 0; i < regions.size(); ++i) {
        NamedRegion r = regions[i];
        if (r.name.isEmpty()) r.name = QString::number(i + 1); // as numbered on the work area
        plan.regions.push_back(std::move(r));
    }
    RegionSets sets = regionSets(look, look, plan);
    const PixelSet all = PixelSet::unite(sets.counted);
    sets.counted.push_back(all);
    sets.regions.emplace_back();
    std::shared_ptr<const RuleTable> table;
    if (colourRule) table = RuleTable::compile(ruleScanned());
    std::vector<const RuleTable*> rules;
    if (table) rules.push_back(table.get());
    countSets(look, sets, selectedChannel(), rules);
    const RegionCount whole = sets.regions.back();
    sets.regions.pop_back();

    std::vector<ScanRecord::RegionRow> rows;
    for (const RegionCount& region : sets.regions) {
        if (table)
            rows.push_back({region.name, double(region.rules[0].meets),
                            double(region.rules[0].total), region.rules[0].noValue});
        else
            rows.push_back({region.name, fold(region.hist, kara, made).kazu,
                            fold(region.hist, kara, made).ten, 0});
    }
    regionRows = std::move(rows);

    // The whole set's marks, and with a rule the graph's levels of its first
    // quantity; the channel's densities are the set's count already.
    const Channel ch = selectedChannel();
    QImage mask;
    if (chk1->Value() == 1) mask = picMain->takeMarkMask(true);
    Histogram256 hist = table ? Histogram256{} : whole.hist;
    if (table || !mask.isNull()) {
        for (const PixelRun& run : all.runs()) {
            const auto* p = reinterpret_cast<const QRgb*>(look.constScanLine(run.y));
            uchar* m = mask.isNull() ? nullptr : mask.scanLine(run.y);
            for (int x = run.x0; x < run.x1; ++x) {
                bool in;
                if (table) {
                    in = table->meets(p[x]);
                    if (const int l = ruleLevels->level(p[x]); l >= 0) ++hist[size_t(l)];
                } else {
                    const int d = densityOf(qRed(p[x]), qGreen(p[x]), qBlue(p[x]), ch);
                    in = d >= kara && d <= made;
                }
                if (m) m[x] = in ? 0xFF : 0;
            }
        }
    }
    if (!mask.isNull()) picMain->showMarks(std::move(mask), look.height());
    if (table) {
        dosu = fold(hist, 0, 255).dosu;
        kazu = double(whole.rules[0].meets);
        ten = double(whole.rules[0].total);
        ruleNoValue = whole.rules[0].noValue;
    } else {
        const Folded f = fold(hist, kara, made);
        dosu = f.dosu;
        kazu = f.kazu;
        ten = f.ten;
    }
    drawBars();
    ProgressBar1->setValue(ProgressBar1->maximum());
    if (!all.empty()) {
        Xm = Integer(all.runs().back().x1 - 1);
        Ym = Integer(all.runs().back().y);
        ReadPixel();
    }
    return hist;
}
