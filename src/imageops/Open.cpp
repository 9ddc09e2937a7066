// Opening a picture file into the work area and the undo copy.

#include "core/Picture.h"
#include "core/Platform.h"
#include "measure/Reasons.h"
#include "window/frm1.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {
// A recipe is told by its name, but a picture named so is still a picture.
bool isRecipeName(const QString& path) {
    if (!path.endsWith(QLatin1String(".toml"), Qt::CaseInsensitive)) return false;
    // read without waiting: a FIFO gives nothing, and is refused as a recipe
    return !picture::startsLikePicture(platform::head(QFile::encodeName(path), 12));
}
} // namespace

void frm1::cmdHiraku_Click() {
    const std::array<Integer, 4> corners{Xf, Yf, Xn, Yn};
    clearSelection();
    CommonDialog1.Flags = CommonDialog::cdlOFNExplorer | CommonDialog::cdlOFNAllowMultiselect;
    CommonDialog1.Filter = QStringLiteral("jpg･gif･bmpファイル|*.jpg;*.jpeg;*.gif;*.bmp|");
    const bool chosen = CommonDialog1.ShowOpen(this);
    if (chosen && isRecipeName(CommonDialog1.FileName)) // a bad recipe changes nothing
        Xf = corners[0], Yf = corners[1], Xn = corners[2], Yn = corners[3];
    openChosen(chosen, false); // a name typed that names no file is passed over
}

void frm1::openDropped(const QStringList& paths) {
    if (paths.isEmpty()) return;
    if (paths.size() > 1 || QFileInfo(paths.first()).isDir()) return measureDropped(paths);
    if (!isRecipeName(paths.first())) clearSelection();
    CommonDialog1.FileName = paths.first(); // as the dialog would report it
    openChosen(true);
}

void frm1::openArguments(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& given = arguments[i];
        if (given.isEmpty() || (given.startsWith(QLatin1Char('-')) && !QFileInfo::exists(given)))
            continue;
        // A menu entry or a file manager may pass a URL: a local one is a file.
        const QUrl url(given);
        const QString path = url.isLocalFile() ? url.toLocalFile() : given;
        if (!isRecipeName(path)) clearSelection();
        CommonDialog1.FileName = QDir::fromNativeSeparators(path); // as the dialog gives names
        return openChosen(true);
    }
}

// The steps after the choice: the path is shown, the picture read and shown.
void frm1::openChosen(bool chosen, bool sayMissing) {
    lblPath->setCaption(CommonDialog1.FileName);
    // A cancel loads nothing. The file is decoded once, and the one picture goes
    // into both boxes; a file that cannot be read leaves both as they were.
    if (chosen && isRecipeName(lblPath->text())) { // settings, not a picture
        if (!applyRecipe(lblPath->text())) return; // said; nothing changed
    } else if (chosen) {
        picMain->dropSpare(); // freed before the file is read, not after
        QString why;
        if (const auto picture = picture::load(lblPath->text(), &why);
            picture && !picture->isNull()) {
            picMain->setPicture(*picture);
            view->reset(); // a new picture is shown at 100 %, or fitted in a fitted series
            picSub1->setPicture(picMain->Picture());
            mainSource = QFileInfo(lblPath->text()).fileName();
            pictureReplaced({}, false);
            hideHelpTexts(); // they are about the built-in pictures
        } else if (sayMissing || why != QLatin1String("no such file")) {
            // The picture shown stays: say so, or it would pass for the one asked for.
            say(QStringLiteral("%1 を開けません。前の画像のままです。")
                    .arg(QFileInfo(lblPath->text()).fileName()),
                japaneseReason(why.isEmpty() ? QStringLiteral("not a picture") : why));
        }
    }
    picGraph->Cls();
    barsShown = false;
    cmdScan->setFocus();
}
