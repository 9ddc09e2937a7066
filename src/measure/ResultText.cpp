// The result printout's items and the ratio's text.

#include "measure/Numbers.h"
#include "measure/Result.h"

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
    // Written as a negation so that NaN, too, gives no items.
    if (!(ten > 0)) return {};
    return {
        {5, 200, 9, PrintForm(kazu)},
        {5, 1500, 9, QStringLiteral("   (指定色)")},
        {15, 3000, 9, QStringLiteral("÷") + StrForm(ten)},
        {15, 4300, 9, QStringLiteral("   (総数)")},
        {15, 6000, 10, ratioText(kazu, ten)},
    };
}
