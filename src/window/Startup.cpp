// Start-up, the help texts and the end of the program.

#include "window/frm1.h"

#include <QCoreApplication>

namespace {

QString lines(std::initializer_list<const char*> parts) {
    QStringList out;
    for (const char* p : parts) out << QString::fromUtf8(p);
    return out.join(QStringLiteral("\r\n"));
}

} // namespace

// The help texts, character for character (half-width brackets and dots, full-width
// signs and ideographic spaces are distinct characters here).
const QString& helpText(int index) {
    static const std::array<QString, 4> texts = {
        lines({"(上辺60km＋下辺61km)×高さ66km÷2＝3993平方km。",
               "｢B｣の濃さを240～255位の範囲にしてスキャンすると、",
               "｢0.16****｣位が出ます。　3993×0.16****≒6**平方km。",
               "　　　(実際の面積との相違は地図が正確でないためです)",
               "また、琵琶湖の南湖は湖全体の約7％と計算できます。",
               "　　　　　　　　　　　（これを計算するために作りました！）"}),
        lines(
            {"この説明はクリックすると消えます。", "", "画像内のピクセル数を数えます。",
             "RGBの1色を濃度別(51段階)"
             "に数えますが、上下のスライダーで囲んだ濃度は全体とは別に数えて、"
             "全体に対する割合を出します｡ PCの性能によっては十数秒～数分または数十分かかります。"}),
        lines({"Shift+ドラッグでスキャン範囲を指定できます。", "Shift+クリックで1度だけ戻れます。",
               "スキャン範囲は画像サイズの変更後に指定してください。",
               "｢太さ｣を1以上にすると、ドラッグで自由な線が書けます。",
               "白･赤･緑･青･黒の5色で、中間色はありません。"}),
        lines({"←[戻]ボタンで1度だけ豚肉に替わります。"}),
    };
    return texts[size_t(index)];
}

void frm1::Form_Load() {
    picMain->setAutoSize(true);
    picMain->setScaleMode(PictureBox::Pixels);
    picSub1->setPicture(picMain->Picture()); // the start picture is the first undo copy
    picGraph->setScaleHeight(10000);
    picGraph->setScaleWidth(300);
    picSen->setScaleHeight(200);
    picSen->setScaleWidth(300);
    cmdRet->setToolTip(QStringLiteral("1度だけ豚肉の画が出ます"));
    ProgressBar1->move(ProgressBar1->x(), tw(1770));
    ProgressBar1->move(tw(100), ProgressBar1->y());
    hscl1[0]->assignValue(0);   // already 0: raises nothing
    hscl1[1]->assignValue(255); // raises Change: made and the range marks
    hscl2->assignValue(0);      // raises Change: hutsa and the pen label
    haniSwth = kOff;
    kakuSwth = kOff;
    hajiSwth = kOff;
    butSwth = kOff;
    for (int i = 0; i < 4; ++i) txt1[size_t(i)]->setText(helpText(i));
}

void frm1::txt1_Click(int) {
    hideHelpTexts();
}

void frm1::hideHelpTexts() {
    for (auto* t : txt1) t->setVisible(false);
}

void frm1::cmdEND_Click() {
    close();
    QCoreApplication::exit(0);
}
