// Copying the last scan out: the result row and the exact histogram, as
// tab-separated text on the clipboard (the only way out; no file is written).

#include "window/frm1.h"

#include <QClipboard>
#include <QGuiApplication>

void frm1::copyResult() {
    if (lastScan) QGuiApplication::clipboard()->setText(resultTable(*lastScan));
}

void frm1::copyHistogram() {
    if (lastScan) QGuiApplication::clipboard()->setText(histogramTable(*lastScan));
}
