#include "window/Fonts.h"

#include <QStringList>

// Both classic faces are proportional, and the layout's boxes are sized for
// proportional text: IPA P Gothic (fonts-ipafont-gothic) stands in first; the
// fixed-pitch IPA Gothic and Noto only where it is missing.
void registerFontSubstitutes() {
    if (!QFont::substitutes(QStringLiteral("MS UI Gothic")).isEmpty()) return; // once
    const QStringList fallbacks = {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                                   QStringLiteral("Noto Sans CJK JP")};
    QFont::insertSubstitutions(QStringLiteral("MS UI Gothic"), fallbacks);
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"), fallbacks);
}

QFont uiFont(const QString& family, double points) {
    QFont f(family);
    f.setPointSizeF(points);
    f.setWeight(QFont::Normal);
    // Hinting only vertically: advances stay the font's own at any screen scale
    // and do not round up to whole pixels, so a line breaks alike at every scale.
    f.setHintingPreference(QFont::PreferVerticalHinting);
    return f;
}
