// The pixel probe: colour, hexadecimal form and density of the pixel at (Xm, Ym).

#include "core/Tally.h"
#include "window/frm1.h"

// Tested in the order average, red, green; otherwise blue.
Channel frm1::selectedChannel() const {
    if (opt1[0]->Value()) return Channel::Average;
    if (opt1[1]->Value()) return Channel::Red;
    if (opt1[2]->Value()) return Channel::Green;
    return Channel::Blue;
}

void frm1::ReadPixel() {
    // A point outside the picture reads -1: every channel 255.
    a = picMain->GetPixel(Xm, Ym);
    b = HexPadded(a, 8);
    const int red = RedOf(a), green = GreenOf(a), blue = BlueOf(a);
    c = Integer(densityOf(red, green, blue, selectedChannel()));
    lbl1[0]->setText(HexPadded(a, 6));
    lbl1[1]->setText(QStringLiteral("R= ") + QString::number(red));
    lbl1[2]->setText(QStringLiteral("G= ") + QString::number(green));
    lbl1[3]->setText(QStringLiteral("B= ") + QString::number(blue));
    lbl2->setText(QStringLiteral("X=%1  Y=%2").arg(Xm).arg(Ym));
    // -1 is no colour: the swatch keeps the one it has.
    if (a >= 0) picIro->setBackColor(a);
}

// The readouts as laid out: no pixel is described.
void frm1::clearProbe() {
    lbl1[0]->setText(QString());
    lbl1[1]->setText(QStringLiteral("R="));
    lbl1[2]->setText(QStringLiteral("G="));
    lbl1[3]->setText(QStringLiteral("B="));
    lbl2->setText(QStringLiteral("X=     Y="));
    picIro->setBackColor(0x00FFFFFF);
    if (densityMarkShown) drawRangeText(); // the mark described the pixel no longer read
}
