#include "window/Fonts.h"

#include <QStringList>

// The classic Japanese UI fonts advance half-width characters by half an em and
// full-width ones by a whole em, and the layout's boxes are sized for that. IPA
// Gothic's glyphs have exactly those advances; its proportional sister and Noto
// do not, and would clip, so they only stand in where IPA Gothic is missing.
void registerFontSubstitutes() {
    if (!QFont::substitutes(QStringLiteral("MS UI Gothic")).isEmpty()) return; // once
    const QStringList fallbacks = {QStringLiteral("IPAGothic"), QStringLiteral("IPAPGothic"),
                                   QStringLiteral("Noto Sans CJK JP")};
    QFont::insertSubstitutions(QStringLiteral("MS UI Gothic"), fallbacks);
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"), fallbacks);
}

QFont uiFont(const QString& family, double points) {
    QFont f(family);
    f.setPointSizeF(points);
    f.setWeight(QFont::Normal);
    // Hinting only vertically: advances stay the font's own, at any screen scale,
    // and do not round up to whole pixels (which would widen 9.75 pt half-width
    // characters from 6.5 to 7 pixels).
    f.setHintingPreference(QFont::PreferVerticalHinting);
    return f;
}
