// The density range: the two sliders, the range marks and text, and the graph's
// pointer readout and clearing press.

#include "graph/RangeDialog.h"
#include "window/frm1.h"

#include <cmath>

void frm1::drawRangeMarks() {
    picGraph->setForeColor(0x808080);
    picGraph->setDrawWidth(1);
    picGraph->Line(kara + 22, 0, kara + 22, 10000);
    picGraph->Line(made + 22, 0, made + 22, 10000);
}

void frm1::DrawRange() {
    picGraph->Cls();
    barsShown = false;
    drawRangeMarks();
    drawRangeText();
}

void frm1::drawRangeText() {
    densityMarkShown = false;
    picSen->Cls();
    picSen->setCurrentX(60);
    picSen->setCurrentY(0);
    picSen->setFontSize(9);
    if (colourRule) { // the rule's first quantity, in its own units, short enough to fit
        const Quantity q = colourRule->conditions.front().q;
        auto at = [q](int level) {
            return QString::number(levelStartText(q, level).toDouble(), 'g', 4);
        };
        picSen->Print(at(kara) + QStringLiteral("～") + at(made + 1));
        return;
    }
    picSen->Print(QString::number(kara) + QStringLiteral("～") + QString::number(made));
}

void frm1::hscl1_Change(int Index) {
    if (Index == 0)
        kara = Integer(hscl1[0]->Value());
    else
        made = Integer(hscl1[1]->Value());
    // The upper end never stays below the lower; the assignment raises Change of
    // hscl1(1) at once, which stores made before this goes on.
    if (hscl1[0]->Value() > hscl1[1]->Value()) hscl1[1]->assignValue(hscl1[0]->Value());
    rangeMoved();
    DrawRange();
}

void frm1::hscl1_Scroll(int Index) {
    hscl1_Change(Index);
}

namespace {
// The density the ruler strip reads for a pointer at X on the graph's axis.
Integer densityAt(float X) {
    if (X < 22) return 0;
    if (X > 277) return 255;
    return CInt(double(X) - 22);
}
} // namespace

void frm1::picGraph_MouseMove(int, int, float X, float) {
    densityMarkShown = false;
    picSen->Cls();
    const Integer d = densityAt(X);
    picSen->setCurrentX(100);
    picSen->setCurrentY(0);
    picSen->setFontSize(9);
    picSen->Print(PrintForm(d));
}

void frm1::picGraph_MouseDown(int, int, float, float) {
    picGraph->Cls();
    barsShown = false;
    PrintResult();
}

// A double-click on the ruler strip types the range: the lower slider first, then
// the upper one, each raising Change as a drag does, so the range rule holds.
void frm1::picSen_DblClick(int, int, float, float) {
    const auto range = askRange(
        this, kara, made,
        colourRule ? std::optional<Quantity>(colourRule->conditions.front().q) : std::nullopt);
    if (!range) return;
    hscl1[0]->assignValue(range->first);
    hscl1[1]->assignValue(range->second);
}

QString frm1::graphTipAt(float X) const {
    // The bin of the density the ruler strip reads there; only once a scan has run.
    if (!lastScan) return {};
    const int bin = densityAt(X) / 5;
    std::uint64_t n = 0;
    for (int d = 5 * bin; d <= std::min(255, 5 * bin + 4); ++d) n += lastScan->hist[size_t(d)];
    if (!lastScan->rule.isEmpty() && colourRule) { // the rule's first quantity, its values
        const Quantity q = colourRule->conditions.front().q;
        return levelStartText(q, 5 * bin) + QStringLiteral("～") +
               levelStartText(q, std::min(256, 5 * bin + 5)) + QLatin1Char(' ') +
               QLatin1String(infoOf(q).name) + QStringLiteral(": ") + grouped(n);
    }
    return binSpan(bin) + QStringLiteral(": ") + grouped(n);
}
