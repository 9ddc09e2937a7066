#pragma once
#include <QFont>

// Registers substitutes for the Japanese UI fonts on machines that lack them.
void registerFontSubstitutes();
// "MS UI Gothic" and "ＭＳ Ｐゴシック" at a point size, regular weight.
QFont uiFont(const QString& family, double points);
