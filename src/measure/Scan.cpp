// The scan: every pixel of the rectangle (or of the whole picture) tallied into
// the histogram and the range count, with live bars and progress.

#include "core/Tally.h"
#include "window/frm1.h"

#include <algorithm>
#include <cmath>

void frm1::drawBars() {
    const double baseline = CInt(picGraph->ScaleHeight() - 10);
    if (!barsFitted) {
        for (int i = 0; i <= 51; ++i)
            picGraph->Line(5 * i + 22, baseline, 5 * i + 22, baseline - dosu[size_t(i)]);
        return;
    }
    // The tallest bar fits: 1/k of a unit a pixel, k whole. Bars shrink as k grows,
    // so each frame is drawn afresh over the range marks.
    const Long most = *std::max_element(dosu.begin(), dosu.end());
    const Long k = std::max<Long>(1, (most + Long(baseline) - 1) / Long(baseline));
    const BoxColour bars = picGraph->ForeColor();
    picGraph->Cls();
    drawRangeMarks();
    picGraph->setForeColor(bars);
    for (int i = 0; i <= 51; ++i)
        picGraph->Line(5 * i + 22, baseline, 5 * i + 22,
                       baseline - std::ceil(double(dosu[size_t(i)]) / double(k)));
    picGraph->setForeColor(0);
    picGraph->setFontSize(8);
    picGraph->setCurrentX(5); // under the printout, over the bars' feet
    picGraph->setCurrentY(7900);
    picGraph->Print(QStringLiteral("倍率 1/%1").arg(k));
    picGraph->setForeColor(bars);
}

// Ctrl+G: the bars between one unit a pixel and the tallest fitting the graph;
// the graph shown is drawn again at the other scale.
void frm1::toggleBarScale() {
    barsFitted = !barsFitted;
    if (!barsShown) return;
    DrawRange();
    picGraph->setAutoRedraw(false);
    picGraph->setDrawWidth(1);
    picGraph->setForeColor(barColour());
    drawBars();
    PrintResult();
    picGraph->setAutoRedraw(true);
    barsShown = true;
}

BoxColour frm1::barColour() const {
    if (opt1[1]->Value()) return RGB(255, 0, 0);
    if (opt1[2]->Value()) return RGB(0, 255, 0);
    if (opt1[3]->Value()) return RGB(128, 128, 255);
    return RGB(192, 192, 192);
}

void frm1::CountPixel() {
    const int bin = IntOf(c / 5.0);
    ++dosu[size_t(bin)];
    drawBars();
    ten += 1;
    if (c < kara) return;
    if (c > made) return;
    kazu += 1;
    // Shown over the picture, one pixel, never in it: no later read sees the mark.
    if (chk1->Value() == 1) picMain->Mark(Xm, Ym);
}

void frm1::cmdScan_Click() {
    // Sizes and sums are 32-bit, so no rectangle near the Integer limits can overflow.
    Long w = 0, h = 0;
    if (Xf != 0 || Yf != 0 || Xn != 0 || Yn != 0) {
        if (Xf > Xn) std::swap(Xf, Xn);
        if (Yf > Yn) std::swap(Yf, Yn);
        w = Long(Xn) - Long(Xf);
        h = Long(Yn) - Long(Yf);
    } else {
        w = CLng(picMain->ScaleWidth());
        h = CLng(picMain->ScaleHeight());
    }
    // Only the picture's own pixels are counted: a rectangle is clipped to it.
    const bool whole = !(Xf != 0 || Yf != 0 || Xn != 0 || Yn != 0);
    const QSize size = picMain->Image().size();
    const TallyArea in = clipArea(Xf, Yf, w, h, size.width(), size.height());
    const Long x0 = in.left, y0 = in.top;
    w = in.right - in.left;
    h = in.bottom - in.top;
    const std::optional<QRect> scanned =
        whole ? std::nullopt : std::optional<QRect>(QRect(int(x0), int(y0), int(w), int(h)));
    // A rule cut for each picture: its cut, before anything of the last scan goes.
    if (!cutForScan(scanned)) return;

    cmdScan->setText(QStringLiteral("スキャン中"));
    cmdScan->repaint(); // shown for the whole scan, however short
    lbl4->setVisible(false);
    picMain->clearMarks(); // a new scan's marks replace the last one's
    dosu.fill(0);
    ten = 0;
    kazu = 0;
    DrawRange();
    picGraph->setAutoRedraw(false);
    picGraph->setDrawWidth(1);
    picGraph->setForeColor(barColour());
    picSen->setVisible(false);
    ProgressBar1->setVisible(true);
    ProgressBar1->setMaximum(h);
    regionRows.clear();
    const Histogram256 hist = !regions.empty()                     ? scanRegions(scanned)
                              : colourRule                         ? scanRule(x0, y0, w, h)
                              : scanEngine == ScanEngine::PerPixel ? scanPerPixel(x0, y0, w, h)
                                                                   : scanFast(x0, y0, w, h);
    ProgressBar1->setVisible(false);
    picSen->setVisible(true);
    PrintResult();
    lastScan = ScanRecord{mainSource,
                          picMain->Picture().width(),
                          picMain->Picture().height(),
                          selectedChannel(),
                          kara,
                          made,
                          whole ? std::nullopt : std::optional<QRect>(QRect(x0, y0, w, h)),
                          kazu,
                          ten,
                          hist,
                          colourRule ? ruleScanned().text() : QString(),
                          colourRule ? ruleNoValue : 0,
                          std::move(regionRows),
                          std::nullopt,
                          AreaUnit{},
                          colourRule ? std::optional<Quantity>(colourRule->conditions.front().q)
                                     : std::nullopt};
    scaleScanned(lastScan->rect);
    cmdScan->setText(QStringLiteral("スキャン"));
    picGraph->setAutoRedraw(true);
    barsShown = true;
}

// What a long scan shows after the given row: the bars as they stand, the
// readouts of the row's last pixel, and the marks of the rows done.
void frm1::showScanFrame(const Histogram256& hist, int row, Long lastX, int markRows) {
    dosu = fold(hist, kara, made).dosu;
    drawBars();
    picGraph->repaint();
    Xm = Integer(lastX);
    Ym = Integer(row);
    ReadPixel();
    for (auto* l : lbl1) l->repaint();
    lbl2->repaint();
    picIro->repaint();
    if (markRows > 0) {
        picMain->showMarkRows(markRows);
        picMain->repaint();
    }
}

Histogram256 frm1::scanPerPixel(Long x0, Long y0, Long w, Long h) {
    Histogram256 hist{};
    const Long lastRow = y0 + h - 1, lastCol = x0 + w - 1;
    for (Long r = y0; r <= lastRow; ++r) {
        for (Long x = x0; x <= lastCol; ++x) {
            Xm = Integer(x);
            Ym = Integer(r);
            ReadPixel();
            CountPixel();
            ++hist[size_t(c)];
        }
        ProgressBar1->setValue(r - y0);
    }
    return hist;
}

// The area lies inside the picture.
Histogram256 frm1::scanFast(Long x0, Long y0, Long w, Long h) {
    if (h <= 0) return {}; // visits no row
    if (w <= 0) {          // visits every row but no pixel
        ProgressBar1->setValue(h - 1);
        return {};
    }
    const Channel ch = selectedChannel();
    const QImage look = picMain->Image(); // the bare picture: marks are never in it
    const TallyArea in{int(x0), int(x0 + w), int(y0), int(y0 + h)};
    const bool mark = chk1->Value() == 1;
    Histogram256 hist{};

    // The marks go into a mask over the picture; a pass over the whole picture
    // writes every byte of it, so only a part needs it cleared first.
    MarkRows marks{};
    if (mark) {
        const bool whole =
            in.left == 0 && in.top == 0 && in.right == look.width() && in.bottom == look.height();
        QImage mask = picMain->takeMarkMask(!whole);
        if (mask.isNull()) return scanPerPixel(x0, y0, w, h); // no memory: one mark at a time
        marks = MarkRows::of(mask); // written through while the box holds the only copy
        picMain->showMarks(std::move(mask), in.top);
    }
    const Long lastX = x0 + w - 1;
    tallyPass(
        PixelRows::reading(look), marks, in, ch, hist, kara, made, scanFrameMs,
        [&](const PassFrame& f) {
            showScanFrame(f.counts, f.lastRow, lastX, mark ? f.lastRow + 1 : 0);
            ProgressBar1->setValue(f.lastRow - y0);
            ProgressBar1->repaint();
        },
        scanChunkPixels);
    if (mark) picMain->showMarkRows(look.height());

    const Folded f = fold(hist, kara, made);
    dosu = f.dosu;
    ten = f.ten;
    kazu = f.kazu;
    drawBars();
    ProgressBar1->setValue(h - 1);
    Xm = Integer(lastX);
    Ym = Integer(y0 + h - 1);
    ReadPixel();
    return hist;
}
