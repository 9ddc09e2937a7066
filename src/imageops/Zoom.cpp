// Zoom: the work area's current look, drawings included, resampled without smoothing.

#include "core/Picture.h"
#include "window/frm1.h"

#include <QApplication>
#include <QMessageBox>
#include <cmath>

bool frm1::zoomBy(double f) {
    const QImage& look = picMain->Image();
    if (look.isNull()) return false;
    const double w = std::max(1.0, std::nearbyint(f * look.width()));
    const double h = std::max(1.0, std::nearbyint(f * look.height()));
    if (!picture::fits(qint64(w), qint64(h))) return false;
    QImage zoomed(int(w), int(h), QImage::Format_RGB32);
    if (zoomed.isNull()) return false; // no memory for it
    stretchNearest(look, look.rect(), zoomed, zoomed.rect());
    // Only a zoom that succeeded touches anything.
    const QSize before = look.size();
    clearSelection();
    picSub1->setPicture(zoomed);
    picMain->setPicture(zoomed);
    pictureReplaced(before, true);
    regionsResampled(before, zoomed.size());
    // The resampled picture is shown at 100 %, or fitted again after Ctrl+9.
    view->reset();
    return true;
}

namespace {
void tooLarge(QWidget* parent) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(),
                    QStringLiteral("画像が大きすぎます"), QMessageBox::Ok, parent);
    box.exec();
}
} // namespace

void frm1::cmdDai_Click() {
    if (!zoomBy(1.1)) return tooLarge(this);
    cmdScan->setFocus();
}

void frm1::cmdSyo_MouseDown(int, int Shift, float, float) {
    if (!zoomBy((Shift & 1) ? 0.5 : 0.9)) return tooLarge(this);
    cmdScan->setFocus();
}
