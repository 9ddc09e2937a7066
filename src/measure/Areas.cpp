// Areas in real units: the 「縮尺」 dialog, the line measured on the picture, the
// reference's frame, and the areas shown under the control panel.

#include "core/Record.h"
#include "core/Scale.h"
#include "measure/ScaleDialog.h"
#include "window/frm1.h"

#include <QKeySequence>
#include <cmath>

namespace {
// The frame one pixel outside the reference's box, so that it covers none of it.
std::vector<QLine> frameOf(const QRect& box) {
    const QRect f = box.adjusted(-1, -1, 1, 1);
    return {QLine(f.topLeft(), f.topRight()), QLine(f.topRight(), f.bottomRight()),
            QLine(f.bottomLeft(), f.bottomRight()), QLine(f.topLeft(), f.bottomLeft())};
}
} // namespace

void frm1::showScaleDialog() {
    if (haniSwth == kOn || kakuSwth == kOn) return; // not in the middle of a gesture
    endMeasuringLine();
    ScaleContext context{picMain->Image(), std::nullopt};
    if (Xf != 0 || Yf != 0 || Xn != 0 || Yn != 0) {
        const TallyArea in =
            clipArea(std::min(Xf, Xn), std::min(Yf, Yn), std::abs(Long(Xn) - Xf),
                     std::abs(Long(Yn) - Yf), context.picture.width(), context.picture.height());
        context.rect = QRect(in.left, in.top, in.right - in.left, in.bottom - in.top);
    }
    if (!scaleEntriesKept) scaleEntriesKept = std::make_unique<ScaleEntries>();
    ScaleDialog dialog(this, context, *scaleEntriesKept, bool(scaleSet));
    if (scaleDialogAnswer)
        scaleDialogAnswer(dialog);
    else
        dialog.exec();
    if (dialog.result() != QDialog::Accepted) return;
    *scaleEntriesKept = dialog.entries();
    switch (dialog.outcome()) {
    case ScaleDialog::Outcome::DrawLine:
        return startMeasuringLine();
    case ScaleDialog::Outcome::Cleared:
        scaleSet.reset();
        break;
    case ScaleDialog::Outcome::Set:
        scaleSet = dialog.source();
        resampledBy = 1; // set for the picture shown
        break;
    case ScaleDialog::Outcome::Cancelled:
        return;
    }
    // Areas shown are always a scan's with the scale in force: a new scale waits
    // for the next scan.
    if (lastScan) lastScan->scaled.reset();
    areasShown = false;
    picMain->clearGuides();
    // This picture's reference, framed at once, as the dialog found it.
    if (scaleSet && scaleSet->reference && dialog.referenceBox())
        picMain->setGuides(frameOf(*dialog.referenceBox()));
    showAreas();
}

// The scale and the last scan's areas, under the control panel, to four digits.
void frm1::showAreas() {
    if (!scaleSet && !measuringLine) {
        for (Label* l : lblArea)
            if (l) l->hide();
        return;
    }
    if (!lblArea[0]) placeAreaLabels();
    QStringList lines;
    // The last scan's areas while its picture is the one shown, as the printout.
    const auto* s = areasShown && lastScan && lastScan->scaled ? &*lastScan->scaled : nullptr;
    if (measuringLine) {
        lines << QStringLiteral("長さの分かる線を") << QStringLiteral("画像の上に引きます")
              << QStringLiteral("（Esc で取消）");
    } else if (!s) {
        lines << QStringLiteral("スキャンすると") << QStringLiteral("面積を表示します");
        if (scaleSet->given)
            lines << QStringLiteral("縮尺 ") + scaleShort(*pictureScaleSource().given);
        else
            lines << QStringLiteral("縮尺は基準物から");
    } else if (s->fault != ScaleFault::None) {
        lines << scaleFaultText(s->fault) << QStringLiteral("面積は出せません");
    } else {
        const AreaUnit unit = lastScan->areaUnit;
        const QString shown = QString::fromUtf8(unit.shown);
        lines << QStringLiteral("面積 %1 %2")
                     .arg(fourDigits(areaOf(lastScan->kazu, *s->scale, unit)), shown)
              << QStringLiteral("総面積 %1 %2")
                     .arg(fourDigits(areaOf(lastScan->ten, *s->scale, unit)), shown)
              << QStringLiteral("縮尺 ") + scaleShort(*s->scale);
        if (s->thin) lines << QStringLiteral("注意：基準物が細長い");
    }
    for (size_t i = 0; i < lblArea.size(); ++i) {
        lblArea[i]->setCaption(i < size_t(lines.size()) ? lines[qsizetype(i)] : QString());
        lblArea[i]->show();
    }
}

ScaleSource frm1::pictureScaleSource() const {
    ScaleSource s = *scaleSet;
    if (s.given) s.given->pixelsPerUnit *= resampledBy;
    return s;
}

QString frm1::scaleShort(const PixelScale& s) {
    return QStringLiteral("%1 px/%2").arg(fourDigits(s.pixelsPerUnit), QLatin1String(s.unit.name));
}

// At the end of a scan: this picture's scale, and its reference framed.
void frm1::scaleScanned(const std::optional<QRect>& rect) {
    if (!scaleSet || !lastScan) return;
    const PictureScale here = scaleOfPicture(picMain->Image(), pictureScaleSource(), rect);
    lastScan->scaled = here;
    lastScan->areaUnit = areaUnitOf(*scaleSet);
    areasShown = true;
    if (scaleSet->reference) {
        if (here.reference)
            picMain->setGuides(frameOf(here.reference->box));
        else
            picMain->clearGuides();
    }
    showAreas();
}

// A new picture: the old one's reference frame goes. A resampled picture keeps
// its real size: a given scale follows it, so that the total area stays.
void frm1::pictureReplaced(QSize before, bool resampled) {
    picMain->clearGuides();
    if (!cutNote.isEmpty()) { // a cut suggested for the picture that was shown
        cutNote.clear();
        showRuleCaption();
    }
    areasShown = false; // the graph's printout goes too
    const QSize after = picMain->Image().size();
    // The series keeps the scale as it was set; only this picture's follows.
    if (!resampled)
        resampledBy = 1;
    else if (!before.isEmpty() && !after.isEmpty())
        resampledBy *= std::sqrt(double(after.width()) * after.height() /
                                 (double(before.width()) * before.height()));
    showAreas();
    probeUnderPointer();
}

// ---- the line of known length: the next drag on the work area, any button.
void frm1::startMeasuringLine() {
    measuringLine = true;
    lineFrom.reset();
    picMain->setMousePointer(2);
    showAreas();
}

void frm1::endMeasuringLine() {
    if (!measuringLine) return;
    measuringLine = false;
    lineFrom.reset();
    picMain->setMousePointer(2); // the work area's own cross again
    picMain->clearGuides();
    showAreas();
}

void frm1::lineDown(float X, float Y) {
    lineFrom = QPoint(CInt(double(X)), CInt(double(Y)));
    picMain->setGuides({QLine(*lineFrom, *lineFrom)});
}

void frm1::lineMove(float X, float Y) {
    if (lineFrom) picMain->setGuides({QLine(*lineFrom, QPoint(CInt(double(X)), CInt(double(Y))))});
}

// From the centre of the pixel pressed to the centre of the pixel let go.
void frm1::lineUp(float X, float Y) {
    if (!lineFrom) return;
    const QPoint to(CInt(double(X)), CInt(double(Y)));
    const double length =
        std::hypot(double(to.x() - lineFrom->x()), double(to.y() - lineFrom->y()));
    endMeasuringLine();
    if (!scaleEntriesKept) scaleEntriesKept = std::make_unique<ScaleEntries>();
    if (length > 0) scaleEntriesKept->linePixels = QString::number(length, 'g', 10);
    scaleEntriesKept->way = 1;
    // Back to the dialog once the release has been handled.
    QMetaObject::invokeMethod(this, &frm1::showScaleDialog, Qt::QueuedConnection);
}
