// The pen's colour and thickness.

#include "window/frm1.h"

namespace {
struct PenColour {
    const char* name;
    Long colour;
};
// In the order of the opt2 buttons, since SetPen uses one index for both.
constexpr PenColour kPens[5] = {{"白", RGB(255, 255, 255)},
                                {"赤", RGB(255, 0, 0)},
                                {"緑", RGB(0, 255, 0)},
                                {"青", RGB(0, 0, 255)},
                                {"黒", RGB(0, 0, 0)}};
} // namespace

void frm1::SetPen() {
    // The first option that is on wins; with none on, colour and caption stay as they were.
    for (size_t i = 0; i < 5; ++i) {
        if (!opt2[i]->Value()) continue;
        nuriro = kPens[i].colour;
        lbl3->setText(QString::fromUtf8(kPens[i].name) + QStringLiteral("：太さ＝") +
                      QString::number(hutsa));
        return;
    }
}

void frm1::hscl2_Change() {
    // Stored before SetPen runs, because the caption it writes shows the thickness.
    hutsa = Integer(hscl2->Value());
    SetPen();
}

void frm1::hscl2_Scroll() {
    hscl2_Change();
}

void frm1::opt2_Click(int) {
    SetPen();
}
