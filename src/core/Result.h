#pragma once
// What the result printout writes, item by item.

#include <QString>
#include <vector>

struct PrintItem {
    double x, y;
    double fontSize;
    QString text;
};

// The ratio line: "＝" and kazu / ten to six decimals, halves to even.
QString ratioText(double kazu, double ten);
// The five items, or none when ten is not above 0.
std::vector<PrintItem> resultItems(double kazu, double ten);
