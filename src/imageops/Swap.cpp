// The one-time swap to the second built-in picture, and back to what it replaced.

#include "window/frm1.h"

// Exchanges the work area's picture with the one in picSub2 on the first press and shows a help
// text about the new picture. That press sets butSwth to kOn, and later presses copy picSub2,
// which then holds the replaced picture, back into the work area. The source names move along with
// the pictures.
const QString& porkHelpText() {
    static const QString text =
        QStringList{
            QStringLiteral("この説明はクリックすると消えます。"),
            QString(),
            QStringLiteral("｢R｣の濃さを 60～255位の範囲にしてスキャンした数値(肉)で、"),
            QStringLiteral("｢B｣の濃さを 170～255位の範囲にしてスキャンした数値(脂)を割ると、"),
            QStringLiteral("約29％と出ます。（脂の割合、のつもりです）"),
            QStringLiteral("　（本当は牛肉で試したかったンですが予算の都合で豚肉です）"),
        }
            .join(QStringLiteral("\r\n"));
    return text;
}

void frm1::cmdRet_Click() {
    if (butSwth == kOff) {
        picMain->Cls(); // drawings are not part of what is kept
        picSub1->setPicture(picMain->Image());
        picMain->setPicture(picSub2->Image());
        // picSub1 carries the old work picture across the exchange; further down it becomes the
        // undo copy of the new one.
        picSub2->setPicture(picSub1->Image());
        view->reset();
        picSub1->setPicture(picMain->Image());
        std::swap(mainSource, sub2Source);
        butSwth = kOn;
        clearSelection();
        txt1[0]->setText(porkHelpText());
        txt1[0]->setVisible(true);
        txt1[3]->setVisible(false);
        cmdRet->setToolTip(QStringLiteral("元の画に戻れます"));
    } else {
        // picSub2 is left as it is, so a further press brings back the same picture.
        picMain->setPicture(picSub2->Image());
        picSub1->setPicture(picSub2->Image());
        view->reset();
        mainSource = sub2Source;
        clearSelection();
        txt1[0]->setVisible(false);
    }
    pictureReplaced({}, false);
    cmdScan->setFocus();
}
