#include "window/Fonts.h"

#include <QStringList>

void registerFontSubstitutes() {
    if (!QFont::substitutes(QStringLiteral("MS UI Gothic")).isEmpty()) return; // once
    const QString ipa = QStringLiteral("IPAGothic"), ipaP = QStringLiteral("IPAPGothic");
    const QString noto = QStringLiteral("Noto Sans CJK JP");
    QFont::insertSubstitutions(QStringLiteral("MS UI Gothic"), QStringList()
                                                                   << ipaP << ipa << noto);
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"), QStringList()
                                                                      << ipaP << ipa << noto);
}

QFont uiFont(const QString& family, double points) {
    QFont f(family);
    f.setPointSizeF(points);
    f.setWeight(QFont::Normal);
    return f;
}
