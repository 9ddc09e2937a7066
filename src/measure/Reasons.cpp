/*
 * Turns the loader's English reasons into the window's Japanese by exact lookup in a table built
 * once, and words the case of a picture without a cut.
 */
#include "measure/Reasons.h"
#include "core/Picture.h"

#include <QHash>
#include <QLocale>

QString japaneseReason(const QString& why) {
    static const QHash<QString, QString> words = {
        {QStringLiteral("no such file"), QStringLiteral("ファイルがありません")},
        {QStringLiteral("not a file"), QStringLiteral("ファイルではありません")},
        {QStringLiteral("cannot be read"), QStringLiteral("読めません")},
        {QStringLiteral("not a picture"), QStringLiteral("画像ではありません")},
        {QStringLiteral("cut off"), QStringLiteral("途中で切れています")},
        {QStringLiteral("empty file"), QStringLiteral("空のファイルです")},
        {QStringLiteral("picture too large"),
         QStringLiteral("画像が大きすぎます（上限 %1 画素、一辺 %2 画素まで）")
             .arg(QLocale(QLocale::English).toString(picture::kMaxPixels))
             .arg(picture::kMaxSide)},
        {QStringLiteral("no memory for the picture"), QStringLiteral("メモリが足りません")},
        {QStringLiteral("the region holds no pixel of the picture"),
         QStringLiteral("領域に画像の画素がありません")}};
    // A reason that is not in the table is shown as it came, inside a general "cannot be read", so
    // the keys must match the loader's wording letter for letter.
    return words.value(why, QStringLiteral("読めません（%1）").arg(why));
}

QString noCutReason() {
    return QStringLiteral("大津の推奨値がありません（画像の値が一つだけです）");
}
