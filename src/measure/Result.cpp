// The result printout on the graph.

#include "measure/Result.h"
#include "window/frm1.h"

#include <cmath>

QString ratioText(double kazu, double ten) {
    if (kazu == ten) return QStringLiteral("＝1.000000");
    // Whole millionths, rounded half to even, written without going through a
    // binary fraction again.
    const double millionths = std::nearbyint(kazu / ten * 1e6);
    const auto n = static_cast<long long>(millionths);
    return QStringLiteral("＝%1.%2").arg(n / 1000000).arg(n % 1000000, 6, 10, QLatin1Char('0'));
}

std::vector<PrintItem> resultItems(double kazu, double ten) {
    if (!(ten > 0)) return {};
    return {
        {5, 200, 9, PrintForm(kazu)},
        {5, 1500, 9, QStringLiteral("   (指定色)")},
        {15, 3000, 9, QStringLiteral("÷") + StrForm(ten)},
        {15, 4300, 9, QStringLiteral("   (総数)")},
        {15, 6000, 10, ratioText(kazu, ten)},
    };
}

void frm1::PrintResult() {
    const auto items = resultItems(kazu, ten);
    if (items.empty()) return;
    picGraph->setFontSize(9);
    picGraph->setForeColor(0);
    for (const auto& item : items) {
        picGraph->setFontSize(item.fontSize);
        picGraph->setCurrentX(item.x);
        picGraph->setCurrentY(item.y);
        picGraph->Print(item.text);
    }
}
