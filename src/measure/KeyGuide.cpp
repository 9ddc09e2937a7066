// F1: 「操作一覧」, every key, gesture and mode of the window, each with a button.
// A key's button fires the window's own shortcut for it, so that the two cannot
// differ; a gesture's button does what the gesture does where it needs no place
// on the picture, else it enters the gesture's mode or points at where it is done.

#include "window/KeyList.h"
#include "window/frm1.h"

#include <QAction>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QToolTip>

namespace {
QKeySequence keys(QKeyCombination k) {
    return QKeySequence(k);
}
} // namespace

// Built when there is no list yet, from sections of rows: key() makes a row for a shortcut, act()
// one for a function given outright, gesture() one that shows with point() where something is done
// by hand. The functions behind the buttons run long after this method has returned, so they hold
// copies or pointers, never a reference to a local.
void frm1::showKeyList() {
    // A second call brings the list back as it stands, with the functions found when it was built.
    // Only direct children are searched, which is where the KeyList made below with this window as
    // its parent is found.
    if (auto* shown = findChild<KeyList*>(QString(), Qt::FindDirectChildrenOnly)) {
        shown->show();
        shown->raise();
        shown->activateWindow();
        return;
    }
    // What the window's own shortcut for one of the keys does (its own before
    // those of the windows it holds); nothing when it has none (yet), and the
    // button is then disabled.
    const auto shortcutFor = [this](const QList<QKeySequence>& sequences) -> std::function<void()> {
        // The recursive search returns the window's direct children once more, which does no harm,
        // as the first match returns. QShortcut::key() is the shortcut's first sequence, so one
        // with several is known here by that alone.
        for (QShortcut* s : findChildren<QShortcut*>(QString(), Qt::FindDirectChildrenOnly) +
                                findChildren<QShortcut*>())
            if (sequences.contains(s->key()))
                return [shortcut = QPointer<QShortcut>(s)] {
                    // Emitting the signal runs what is connected to it without a key press, so the
                    // window need not be active. A disabled shortcut is tested for by hand, since
                    // emit would run it all the same; the QPointer is null once the shortcut is
                    // gone.
                    if (shortcut && shortcut->isEnabled()) emit shortcut->activated();
                };
        // Reached only when no shortcut has the key. An action may carry several sequences, and
        // one match is enough: for 拡大, Ctrl++ or Ctrl+= will do.
        for (QAction* action : findChildren<QAction*>())
            for (const QKeySequence& k : action->shortcuts())
                if (sequences.contains(k))
                    return [held = QPointer<QAction>(action)] {
                        if (held) held->trigger();
                    };
        return {};
    };
    using Row = KeyList::Row;
    const auto key = [&](QString names, QList<QKeySequence> sequences, QString what,
                         QString button) {
        // sequences is copied into the row, not moved, because shortcutFor still reads it; the
        // braces are evaluated from left to right.
        return Row{std::move(names), sequences, std::move(what), std::move(button),
                   shortcutFor(sequences)};
    };
    const auto act = [](QString names, QString what, QString button, std::function<void()> f) {
        return Row{std::move(names), {}, std::move(what), std::move(button), std::move(f)};
    };
    // Where a gesture is done, with a word on how. The list stays active: a
    // change of the active window would take the tip away at once.
    const auto point = [](QWidget* where, QString how) {
        // Returns a function, so that the tip appears at the press of the button and not while the
        // rows are made. The widget's centre is worked out then too, as the window may have moved.
        return [where, how] {
            QToolTip::showText(where->mapToGlobal(where->rect().center()), how, where);
        };
    };
    // The button only shows the place; the picture, the marks and the modes stay as they are.
    const auto gesture = [&](QString names, QString what, QWidget* where, QString how) {
        return act(std::move(names), std::move(what), QStringLiteral("場所を示す"),
                   point(where, std::move(how)));
    };
    const QString onPicture = QStringLiteral("作業領域（画像）の上で");

    // Each key() row below looks its shortcut up while this vector is being filled, so the
    // window's shortcuts must exist by then; one made later stays unknown to this list.
    std::vector<KeyList::Section> sections;
    sections.push_back(
        {QStringLiteral("画像を開く・表示"),
         {
             act(QStringLiteral("「開く」、画像ファイルをウィンドウにドロップ"),
                 QStringLiteral("画像（JPEG, GIF, BMP, PNG, TIFF, WebP）を開く。"
                                "レシピ（.toml）なら設定を読み込む"),
                 QStringLiteral("開く"), [this] { cmdHiraku->click(); }),
             gesture(QStringLiteral("フォルダーや複数のファイルをドロップ"),
                     QStringLiteral("すべてを今の設定で測り、「測定結果」に一行ずつ出す"
                                    "（Esc か「中止」で止める。表の Ctrl+C で表をコピー）"),
                     picMain, QStringLiteral("ここにフォルダーをドロップします")),
             key(QStringLiteral("Ctrl++、Ctrl+="),
                 {keys(Qt::CTRL | Qt::Key_Plus), keys(Qt::CTRL | Qt::Key_Equal)},
                 QStringLiteral("表示の拡大（中央を中心に）。Ctrl+ホイールでポインタを中心に"),
                 QStringLiteral("拡大")),
             key(QStringLiteral("Ctrl+-"), {keys(Qt::CTRL | Qt::Key_Minus)},
                 QStringLiteral("表示の縮小"), QStringLiteral("縮小")),
             key(QStringLiteral("Ctrl+0"), {keys(Qt::CTRL | Qt::Key_0)},
                 QStringLiteral("表示を 100 % に。次に開く画像も 100 % で開く"),
                 QStringLiteral("100 %")),
             key(QStringLiteral("Ctrl+9"), {keys(Qt::CTRL | Qt::Key_9)},
                 QStringLiteral("画像全体が入る倍率で表示。続けて開く画像も全体を表示する"
                                "（Ctrl+0 か倍率の変更まで）"),
                 QStringLiteral("全体を表示")),
             gesture(QStringLiteral("ホイール、Shift+ホイール"),
                     QStringLiteral("大きな画像を上下、左右にスクロール"), picMain,
                     QStringLiteral("ここでホイールを回します")),
             act(QStringLiteral("「大」"), QStringLiteral("画像を 110 % に作り直す"),
                 QStringLiteral("大"), [this] { cmdDai->click(); }),
             act(QStringLiteral("「小」"), QStringLiteral("画像を 90 % に作り直す"),
                 QStringLiteral("小"),
                 [this] {
                     // The press handler is called directly, so a disabled button would not stop
                     // it and the state is asked here. The second argument is Shift: 0 here for 90
                     // %, 1 in the next row for 50 %.
                     if (cmdSyo->isEnabled()) cmdSyo_MouseDown(1, 0, 0, 0);
                 }),
             act(QStringLiteral("Shift+「小」"), QStringLiteral("画像を 50 % に作り直す"),
                 QStringLiteral("50 %"),
                 [this] {
                     if (cmdSyo->isEnabled()) cmdSyo_MouseDown(1, 1, 0, 0);
                 }),
             act(QStringLiteral("「戻」"),
                 QStringLiteral("見本の豚肉の画像と入れ替える（1度だけ）"), QStringLiteral("戻"),
                 [this] { cmdRet->click(); }),
         }});
    sections.push_back(
        {QStringLiteral("測る"),
         {
             act(QStringLiteral("「スキャン」"),
                 QStringLiteral(
                     "範囲の四角（なければ画像全体）の画素を数え、濃度範囲に入る割合を出す"),
                 QStringLiteral("スキャン"), [this] { cmdScan->click(); }),
             gesture(QStringLiteral("Shift+ドラッグ"),
                     onPicture + QStringLiteral("スキャンする範囲の四角を指定する"), picMain,
                     QStringLiteral("Shift を押しながらドラッグします")),
             act(QStringLiteral("チェックボックス"),
                 QStringLiteral("範囲内の画素を黄色で示す（画像は変えない）"),
                 QStringLiteral("切り替え"), [this] { chk1->click(); }),
             gesture(QStringLiteral("ポインタを動かす"),
                     onPicture +
                         QStringLiteral("下の X/Y、色、濃度の目盛りに、ポインタの下の画素を示す"),
                     picMain, QStringLiteral("ここでポインタを動かします")),
             act(QStringLiteral("下のスライダー（← → PageUp PageDown Home End）"),
                 QStringLiteral("濃度範囲の下限と上限"), QStringLiteral("下限へ"),
                 [this] {
                     // The list is the active window while its button is pressed, and keys go to
                     // the active window. Without these two calls the arrow keys would not reach
                     // the slider that is given the focus.
                     raise();
                     activateWindow();
                     hscl1[0]->setFocus(Qt::TabFocusReason);
                 }),
             act(QStringLiteral("濃度の目盛りをダブルクリック"),
                 QStringLiteral("濃度範囲を数字で入力する"), QStringLiteral("入力"),
                 [this] { picSen_DblClick(1, 0, 0, 0); }),
             act(QStringLiteral("グラフをクリック"),
                 QStringLiteral("棒を消して、結果の文字だけにする"), QStringLiteral("棒を消す"),
                 [this] { picGraph_MouseDown(1, 0, 0, 0); }),
             gesture(QStringLiteral("グラフの上にポインタ"),
                     QStringLiteral("スキャンの後、その区間と画素数を表示する"), picGraph,
                     QStringLiteral("スキャンの後、ここにポインタを置きます")),
             key(QStringLiteral("Ctrl+G"), {keys(Qt::CTRL | Qt::Key_G)},
                 QStringLiteral("グラフの倍率の切り替え：標準と、一番高い棒が収まる倍率"
                                "（数値は変わらない）"),
                 QStringLiteral("切り替え")),
         }});
    // The ExG row dereferences what Rule::preset returns, so it depends on exg-otsu being a
    // preset's name; windowRecipe writes the same name and has to change with it.
    sections.push_back(
        {QStringLiteral("色の規則"),
         {
             key(QStringLiteral("Ctrl+R、チャンネルの枠を右クリック"), {keys(Qt::CTRL | Qt::Key_R)},
                 QStringLiteral("「色の規則」：チャンネルの代わりに色の式で数える。"
                                "チャンネルを選ぶと規則は終わる"),
                 QStringLiteral("色の規則")),
             act(QStringLiteral("「色の規則」の「ExG（大津）」"),
                 QStringLiteral("緑の量 ExG を画像ごとに大津の方法で切る（葉の被覆に）"),
                 QStringLiteral("ExG（大津）"),
                 [this] { setColourRule(*Rule::preset(QStringLiteral("exg-otsu"))); }),
             key(QStringLiteral("Ctrl+T"), {keys(Qt::CTRL | Qt::Key_T)},
                 QStringLiteral("前のスキャンから大津の推奨値を求め、範囲をそこから上限までにする"),
                 QStringLiteral("推奨値")),
         }});
    // QKeySequence::Undo becomes the platform's first key for it, while the names beside it are
    // fixed text. The row finds its function only if the window's shortcut has an equal sequence.
    sections.push_back(
        {QStringLiteral("描く"),
         {
             act(QStringLiteral("ドラッグ（太さ 1 以上）"),
                 onPicture + QStringLiteral("ペンで描く。色と太さは右下で選ぶ"),
                 QStringLiteral("ペンを使う"),
                 [this, point] {
                     // At thickness 0 a click erases and nothing is drawn, so a pen is chosen
                     // first; one of 1 or more is kept.
                     if (hutsa <= 0) hscl2->assignValue(1);
                     point(picMain, QStringLiteral("ドラッグで描きます"))();
                 }),
             gesture(QStringLiteral("クリック（太さ 0）"),
                     onPicture + QStringLiteral("描いたものと範囲の四角を消す"), picMain,
                     QStringLiteral("太さ 0 でクリックします")),
             key(QStringLiteral("Ctrl+Z、Shift+クリック"), {QKeySequence(QKeySequence::Undo)},
                 QStringLiteral("最後の線を1度だけ戻し、範囲の四角を消す。"
                                "その後に領域を描いたなら、その領域を戻す"),
                 QStringLiteral("戻す")),
         }});
    // Enter has two sequences, Key_Return for the main key and Key_Enter for the number pad's. A
    // shortcut for either is enough for the button.
    sections.push_back(
        {QStringLiteral("面積と領域"),
         {
             key(QStringLiteral("Ctrl+K"), {keys(Qt::CTRL | Qt::Key_K)},
                 QStringLiteral("「縮尺」：面積を実際の単位で出す"), QStringLiteral("縮尺")),
             act(QStringLiteral("長さの分かっている線（「縮尺」から）"),
                 onPicture + QStringLiteral("次のドラッグで線を引き、その長さを入力する"
                                            "（Esc で終わる）"),
                 QStringLiteral("線を引く"), [this] { startMeasuringLine(); }),
             key(QStringLiteral("Ctrl+E"), {keys(Qt::CTRL | Qt::Key_E)},
                 QStringLiteral("領域を描くモードの開始と終了"), QStringLiteral("領域モード")),
             act(QStringLiteral("領域モードで：ドラッグ、クリックを続けて、右ドラッグ"),
                 QStringLiteral("四角、多角形（最初の角をクリックか Enter で閉じる）、"
                                "自由な形の領域。Shift を押すと除外する領域"),
                 QStringLiteral("領域モードへ"),
                 [this, point] {
                     // A toggle would end a mode already on, so it is called only when the mode is
                     // off; pressing the button twice leaves the mode on.
                     if (!regionMode) toggleRegionMode();
                     point(picMain, QStringLiteral("ここで領域を描きます"))();
                 }),
             key(QStringLiteral("Enter"), {keys(Qt::Key_Return), keys(Qt::Key_Enter)},
                 QStringLiteral("描きかけの多角形を閉じる"), QStringLiteral("閉じる")),
             key(QStringLiteral("Delete"), {keys(Qt::Key_Delete)},
                 QStringLiteral("領域をすべて消す"), QStringLiteral("消す")),
             key(QStringLiteral("Esc"), {keys(Qt::Key_Escape)},
                 QStringLiteral("線のモード、描きかけの多角形、領域モードを終える。"
                                "なければ一括の測定を止める"),
                 QStringLiteral("終える")),
         }});
    sections.push_back(
        {QStringLiteral("結果を持ち出す"),
         {
             key(QStringLiteral("Ctrl+C"), {QKeySequence(QKeySequence::Copy)},
                 QStringLiteral("前のスキャンを表の一行としてコピー"), QStringLiteral("コピー")),
             key(QStringLiteral("Ctrl+Shift+C"), {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
                 QStringLiteral("前のスキャンの濃度ごとの画素数をコピー"),
                 QStringLiteral("コピー")),
             key(QStringLiteral("Ctrl+Shift+R"), {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_R)},
                 QStringLiteral("今の設定をレシピとしてコピー"), QStringLiteral("コピー")),
         }});
    sections.push_back(
        {QStringLiteral("ウィンドウ"),
         {
             act(QStringLiteral("Tab、Shift+Tab"),
                 QStringLiteral("次、前の部品へ（点線の枠で示す）"), QStringLiteral("次へ"),
                 [this] {
                     // focusNextChild moves the focus within this window, which is activated first
                     // so that the next Tab goes on from there.
                     raise();
                     activateWindow();
                     focusNextChild();
                 }),
             key(QStringLiteral("F1"), {keys(Qt::Key_F1)}, QStringLiteral("この一覧"),
                 QStringLiteral("一覧")),
             act(QStringLiteral("「終了」"), QStringLiteral("プログラムを終える（何も保存しない）"),
                 QStringLiteral("終了"), [this] { cmdEND->click(); }),
         }});
    auto* list = new KeyList(this, std::move(sections));
    // Beside the window when the screen has room, so that it covers nothing the
    // buttons point at.
    const QRect beside(frameGeometry().topRight() + QPoint(8, 0), list->size());
    // Moved only if the whole list fits into the window's own screen, taskbars left out; otherwise
    // its place is left to the window system. The right edge of a frame is its last pixel: 800
    // wide at x 100 it is 899, and the list starts at 907.
    if (screen() && screen()->availableGeometry().contains(beside)) list->move(beside.topLeft());
    list->show();
}
