// The work area's three mouse jobs: Shift+drag selects (and takes back the last
// stroke), a drag paints while the pen is on, a press clears while it is off;
// every other move probes the pixel under the pointer.

#include "window/frm1.h"

#include <QGuiApplication>

namespace {
constexpr Long kWhite = 0x00FFFFFF;
constexpr Long kBlue = 0x00FF0000;
} // namespace

void frm1::picMain_MouseDown(int Button, int Shift, float X, float Y) {
    if (measuringLine) return lineDown(X, Y);               // a line of known length, never painted
    if (regionMode) return regionDown(Button, Shift, X, Y); // a region, never painted
    if (Shift & 1) { // selection press: the undo copy comes back
        picMain->Cls();
        picMain->setPicture(picSub1->Image());
        const QPoint corner = picMain->reachEdges(QPoint(CInt(double(X)), CInt(double(Y))));
        Xf = Integer(corner.x());
        Yf = Integer(corner.y());
        haniSwth = kOn;
    } else if (hutsa <= 0) { // plain press: drawing and rectangle go
        picMain->Cls();
        clearSelection();
    } else {                   // pen press: the current look becomes the undo copy
        regionLast = false;    // Ctrl+Z takes this stroke back, not a region
        picMain->clearMarks(); // the stroke changes what they counted
        picSub1->setPicture(picMain->Image());
        Xa = CInt(double(X));
        Ya = CInt(double(Y));
        kakuSwth = kOn;
    }
}

void frm1::picMain_MouseMove(int, int Shift, float X, float Y) {
    Xm = CInt(double(X));
    Ym = CInt(double(Y));
    if (measuringLine && lineFrom) {
        ReadPixel();
        lineMove(X, Y);
    } else if (regionPress) {
        ReadPixel();
        regionMove(X, Y);
    } else if (haniSwth == kOn && (Shift & 1)) { // rubber band
        picMain->Cls();
        picMain->setDrawMode(PictureBox::XorPen);
        picMain->setDrawStyle(PictureBox::Dotted);
        picMain->setForeColor(kWhite);
        picMain->setDrawWidth(1);
        ReadPixel(); // after the old band is gone, before the new one is drawn
        // Over the picture, never in it: no scan, probe, undo copy or zoom reads it.
        picMain->setOutline(Xf, Yf, double(X), double(Y));
        const QPoint corner = picMain->reachEdges(QPoint(CInt(double(X)), CInt(double(Y))));
        Xn = Integer(corner.x());
        Yn = Integer(corner.y());
    } else if (kakuSwth == kOn && hutsa > 0) { // pen
        picMain->setDrawMode(PictureBox::CopyPen);
        picMain->setDrawStyle(PictureBox::Solid);
        picMain->setForeColor(nuriro);
        picMain->setDrawWidth(hutsa);
        if (hajiSwth == kOff) {
            picMain->Line(double(X), double(Y), double(X), double(Y)); // the stroke's first dot
            hajiSwth = kOn;
        } else {
            picMain->LineTo(double(X), double(Y));
        }
    } else { // probe, with the density mark on the ruler strip
        ReadPixel();
        picSen->Cls();
        picSen->setDrawWidth(1);
        picSen->setForeColor(kBlue);
        picSen->Line(c + 20, 0, c + 20, 200);
        densityMarkShown = true;
    }
}

void frm1::picMain_MouseUp(int, int, float X, float Y) {
    if (measuringLine) return lineUp(X, Y);
    if (regionPress) return regionUp(X, Y);
    haniSwth = kOff;
    kakuSwth = kOff;
    hajiSwth = kOff;
    // At the corner pressed, as the press stored it.
    const QPoint at = picMain->reachEdges(QPoint(CInt(double(X)), CInt(double(Y))));
    const bool edge = at != QPoint(CInt(double(X)), CInt(double(Y)));
    if (edge ? at == QPoint(Xf, Yf) : double(X) == double(Xf) && double(Y) == double(Yf))
        clearSelection();
}

// Ctrl+Z takes the last stroke back exactly as a Shift+click does, the selection
// cleared included; not in the middle of a gesture.
void frm1::undoStroke() {
    // In the line's or the regions' mode a press would start a line or a shape.
    if (QGuiApplication::mouseButtons() != Qt::NoButton || measuringLine || regionMode) return;
    picMain_MouseDown(1, 1, 0, 0);
    picMain_MouseUp(1, 1, 0, 0);
}

// After the view or the picture changed under a pointer at rest: the probe reads
// the pixel now under it, as if it had moved there, or the readouts clear. A
// gesture under way reports its own moves.
void frm1::probeUnderPointer() {
    if (QGuiApplication::mouseButtons() != Qt::NoButton || picMain->buttonsHeld()) return;
    const auto at = picMain->pixelUnderPointer();
    if (!at) return clearProbe();
    // Already describing it: nothing moved under the pointer.
    if (lbl2->text() == QStringLiteral("X=%1  Y=%2").arg(at->x()).arg(at->y()) &&
        a == picMain->GetPixel(at->x(), at->y()))
        return;
    picMain_MouseMove(0, 0, float(at->x()), float(at->y()));
}
