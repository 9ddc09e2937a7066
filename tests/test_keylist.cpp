// F1's 「操作一覧」 on the real window: each button does what its key or gesture
// does, and every shortcut the window has is in the list.

#include "Support.h"
#include "measure/ScaleDialog.h"
#include "window/KeyList.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QShortcut>
#include <QTemporaryDir>
#include <QToolTip>

namespace {

// What a key or a button may change, as the user sees it.
struct Seen {
    // seen() fills this struct by position, and compare() and same() each name the fields one by
    // one, so a new or moved field has to be carried into all three.
    QString caption;
    PictureBox::ViewScale scale;
    QSize picture;
    QImage work, graph; // as the screen shows them
    bool regionMode = false, marks = false;
    size_t regions = 0;
    QString clipboard;
    int kara = 0, made = 0;
    double scanned = -1; // the last scan's total, -1 without one
    // Copied from the test object's counters, which the hooks set in start() raise, so a request
    // for a dialog counts as a visible change like any other.
    int ruleDialogs = 0, scaleDialogs = 0;
};

// The ways of doing a thing: a key, or a press on a control of the window.
enum class Way { Key, Click, ShiftClick };

// What each case starts from.
enum class Start { Photo, Fitted, Scanned, Stroke, RegionMode, Polygon, OneRegion };

// A Way::Key case sets key and leaves rowKeys and control null; the click ways do the reverse. The
// test looks at way before it touches either, so a click case must have both a row text and a
// control.
struct Case {
    const char* name;
    Start start;
    Way way;
    QKeyCombination key;        // Way::Key: the key, and the row it names
    const char* rowKeys;        // otherwise: the row, by its keys
    QWidget* (*control)(frm1&); // and the control pressed
};

// Every shortcut the window has, of its shortcuts and actions.
QList<QKeySequence> windowKeys(const frm1& w) {
    QList<QKeySequence> keys;
    // findChildren searches the whole tree below the window, so keys set on nested widgets are
    // found too. One shortcut or action may carry several sequences, and each is taken as its own
    // entry.
    for (QShortcut* s : w.findChildren<QShortcut*>()) keys << s->keys();
    for (QAction* a : w.findChildren<QAction*>()) keys << a->shortcuts();
    // An empty sequence can be neither pressed nor listed, and would fail the checks that look up
    // each key by name.
    keys.removeAll(QKeySequence());
    return keys;
}

// Hidden lists are passed over, since a list that was hidden can still exist as a child of its
// window. Returns null when no list is on screen.
KeyList* shownList() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* list = qobject_cast<KeyList*>(top); list && list->isVisible()) return list;
    return nullptr;
}

} // namespace

class TestKeyList : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Shared by all windows the test opens, since the hooks capture this object. start() sets them
    // to zero, so a snapshot must be taken before the next start().
    int ruleDialogs = 0, scaleDialogs = 0;

    // Opens a new window, loads the photo and brings it into the state asked for. Two calls with
    // the same Start must end alike, because the key is tried on one window and the button on
    // another. The caller owns the window.
    std::unique_ptr<frm1> start(Start s) {
        // The clipboard belongs to the whole process: text copied by the first window would
        // otherwise still be there for the second, and its button would seem to have copied it.
        QGuiApplication::clipboard()->clear();
        ruleDialogs = scaleDialogs = 0;
        auto w = openWindow();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get())) qWarning("window not active");
        w->ruleDialogAnswer = [this](RuleDialog&) { ++ruleDialogs; };
        w->scaleDialogAnswer = [this](ScaleDialog&) { ++scaleDialogs; };
        // A photo larger than the room, so that every view step shows.
        openInWindow(*w, dir.filePath(QStringLiteral("photo.png")), patterned(1500, 1100, 7));
        RealMouse m{w->picMain};
        switch (s) {
        case Start::Photo:
            break;
        case Start::Fitted:
            // The Ctrl+0 case starts here because the key must find a view that it changes; a case
            // that changes nothing fails.
            w->view->fitByKey();
            break;
        case Start::Scanned:
            w->hscl1[0]->assignValue(60);
            // Leaves a finished scan behind for the cases that copy, press the graph or switch the
            // marks.
            w->cmdScan_Click();
            break;
        case Start::Stroke:
            w->hscl2->assignValue(6);
            m.press(RealMouse::onBox(20, 20));
            // Ten steps from (28, 25) to (100, 70), so the last move already lies on the point of
            // release and the stroke has real points in between.
            for (int i = 1; i <= 10; ++i) m.move(RealMouse::onBox(20 + 8 * i, 20 + 5 * i));
            m.release(RealMouse::onBox(100, 70));
            break;
        case Start::RegionMode:
            w->toggleRegionMode();
            break;
        case Start::Polygon:
            w->toggleRegionMode();
            // Three separate clicks, each pressed and released on one point, unlike the drag in
            // OneRegion. Nothing here finishes the shape; that is left to the Return and Enter
            // cases.
            for (QPoint c : {QPoint(10, 10), QPoint(90, 12), QPoint(60, 80)})
                m.press(RealMouse::onBox(c.x(), c.y())), m.release(RealMouse::onBox(c.x(), c.y()));
            break;
        case Start::OneRegion:
            w->toggleRegionMode();
            // A drag from (10, 10) to (40, 30), with a move before the release.
            m.press(RealMouse::onBox(10, 10)), m.move(RealMouse::onBox(40, 30));
            m.release(RealMouse::onBox(40, 30));
            break;
        }
        return w;
    }

    // Takes a snapshot by value, so it outlives the window it was read from. The total is read
    // only when there is a last scan; -1 keeps "no scan" apart from a scan that counted 0.
    Seen seen(const frm1& w) const {
        return {w.windowTitle(),
                w.picMain->viewScale(),
                w.picMain->Image().size(),
                w.picMain->ScreenLook(),
                w.picGraph->ScreenLook(),
                w.regionMode,
                w.chk1->isChecked(),
                w.regions.size(),
                QGuiApplication::clipboard()->text(),
                w.kara,
                w.made,
                w.lastScan ? w.ten : -1.0,
                ruleDialogs,
                scaleDialogs};
    }

    // Compares field by field so that a failure names the field. A failed QCOMPARE normally
    // returns from this function only, not from its caller, so the call belongs at the end of a
    // test.
    static void compare(const Seen& a, const Seen& b) {
        QCOMPARE(a.caption, b.caption);
        QCOMPARE(a.scale, b.scale);
        QCOMPARE(a.picture, b.picture);
        QVERIFY(a.work == b.work);
        QVERIFY(a.graph == b.graph);
        QCOMPARE(a.regionMode, b.regionMode);
        QCOMPARE(a.marks, b.marks);
        QCOMPARE(a.regions, b.regions);
        QCOMPARE(a.clipboard, b.clipboard);
        QCOMPARE(a.kara, b.kara);
        QCOMPARE(a.made, b.made);
        QCOMPARE(a.scanned, b.scanned);
        QCOMPARE(a.ruleDialogs, b.ruleDialogs);
        QCOMPARE(a.scaleDialogs, b.scaleDialogs);
    }

    // The same comparison as a plain bool, for the check where equality is the bad outcome;
    // compare() would record a failure as soon as two fields differed.
    static bool same(const Seen& a, const Seen& b) {
        return a.caption == b.caption && a.scale == b.scale && a.picture == b.picture &&
               a.work == b.work && a.graph == b.graph && a.regionMode == b.regionMode &&
               a.marks == b.marks && a.regions == b.regions && a.clipboard == b.clipboard &&
               a.kara == b.kara && a.made == b.made && a.scanned == b.scanned &&
               a.ruleDialogs == b.ruleDialogs && a.scaleDialogs == b.scaleDialogs;
    }

    // F1 pressed on the window, as the user presses it: the list it opens.
    static KeyList* pressF1(frm1& w) {
        w.activateWindow();
        // Shortcuts depend on the active window, and activation arrives later through the event
        // loop. A timeout only warns, and the caller's check for a list decides.
        if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == &w; }))
            qWarning("window not active");
        // Sent to the window handle and not to a chosen widget, so Qt itself finds the shortcut or
        // the focus widget.
        QTest::keyClick(w.windowHandle(), Qt::Key_F1);
        // Looked up right after the key, so the list must be visible by the time keyClick returns.
        // Null is passed on for the caller to check.
        KeyList* list = shownList();
        if (list && !QTest::qWaitForWindowExposed(list)) qWarning("list not exposed");
        return list;
    }

    // A button of the list clicked as the user clicks it, scrolled into view first.
    static void click(KeyList* list, QPushButton* button) {
        list->findChild<QScrollArea*>()->ensureWidgetVisible(button);
        QTest::mouseClick(button, Qt::LeftButton);
        // Lets events posted by the click run before the caller reads the window's state.
        QCoreApplication::processEvents();
    }

    static const std::vector<Case>& cases() {
        // Built once, so the index handed to each data row stays good. Each Start is chosen so
        // that the action has something to change. Return and Enter are separate keys in Qt, the
        // main one and the keypad's, and so have a case each.
        static const std::vector<Case> all = {
            {"Ctrl++", Start::Photo, Way::Key, Qt::CTRL | Qt::Key_Plus, nullptr, nullptr},
            {"Ctrl+=", Start::Photo, Way::Key, Qt::CTRL | Qt::Key_Equal, nullptr, nullptr},
            {"Ctrl+-", Start::Photo, Way::Key, Qt::CTRL | Qt::Key_Minus, nullptr, nullptr},
            {"Ctrl+9", Start::Photo, Way::Key, Qt::CTRL | Qt::Key_9, nullptr, nullptr},
            {"Ctrl+0", Start::Fitted, Way::Key, Qt::CTRL | Qt::Key_0, nullptr, nullptr},
            {"Ctrl+E on", Start::Photo, Way::Key, Qt::CTRL | Qt::Key_E, nullptr, nullptr},
            {"Ctrl+E off", Start::RegionMode, Way::Key, Qt::CTRL | Qt::Key_E, nullptr, nullptr},
            {"Esc", Start::RegionMode, Way::Key, Qt::Key_Escape, nullptr, nullptr},
            {"Return", Start::Polygon, Way::Key, Qt::Key_Return, nullptr, nullptr},
            {"Enter", Start::Polygon, Way::Key, Qt::Key_Enter, nullptr, nullptr},
            {"Delete", Start::OneRegion, Way::Key, Qt::Key_Delete, nullptr, nullptr},
            {"Ctrl+Z stroke", Start::Stroke, Way::Key, Qt::CTRL | Qt::Key_Z, nullptr, nullptr},
            {"Ctrl+Z region", Start::OneRegion, Way::Key, Qt::CTRL | Qt::Key_Z, nullptr, nullptr},
            {"Ctrl+C", Start::Scanned, Way::Key, Qt::CTRL | Qt::Key_C, nullptr, nullptr},
            {"Ctrl+Shift+C", Start::Scanned, Way::Key, Qt::CTRL | Qt::SHIFT | Qt::Key_C, nullptr,
             nullptr},
            {"Ctrl+Shift+R", Start::Photo, Way::Key, Qt::CTRL | Qt::SHIFT | Qt::Key_R, nullptr,
             nullptr},
            {"Ctrl+T", Start::Scanned, Way::Key, Qt::CTRL | Qt::Key_T, nullptr, nullptr},
            {"Ctrl+R", Start::Photo, Way::Key, Qt::CTRL | Qt::Key_R, nullptr, nullptr},
            {"Ctrl+K", Start::Photo, Way::Key, Qt::CTRL | Qt::Key_K, nullptr, nullptr},
            {"Ctrl+G", Start::Scanned, Way::Key, Qt::CTRL | Qt::Key_G, nullptr, nullptr},
            {"大",
             Start::Photo,
             Way::Click,
             {},
             "「大」",
             [](frm1& w) -> QWidget* { return w.cmdDai; }},
            {"小",
             Start::Photo,
             Way::Click,
             {},
             "「小」",
             [](frm1& w) -> QWidget* { return w.cmdSyo; }},
            {"Shift+小",
             Start::Photo,
             Way::ShiftClick,
             {},
             "Shift+「小」",
             [](frm1& w) -> QWidget* { return w.cmdSyo; }},
            {"戻",
             Start::Photo,
             Way::Click,
             {},
             "「戻」",
             [](frm1& w) -> QWidget* { return w.cmdRet; }},
            {"スキャン",
             Start::Photo,
             Way::Click,
             {},
             "「スキャン」",
             [](frm1& w) -> QWidget* { return w.cmdScan; }},
            {"marks",
             Start::Scanned,
             Way::Click,
             {},
             "チェックボックス",
             [](frm1& w) -> QWidget* { return w.chk1; }},
            {"graph press",
             Start::Scanned,
             Way::Click,
             {},
             "グラフをクリック",
             [](frm1& w) -> QWidget* { return w.picGraph; }},
        };
        return all;
    }

  private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        prepareApplication();
    }

    void buttonDoesWhatTheKeyDoes_data() {
        QTest::addColumn<int>("index");
        // Only the index travels through QtTest's table, so Case with its function pointer needs
        // no metatype.
        for (size_t i = 0; i < cases().size(); ++i) QTest::newRow(cases()[i].name) << int(i);
    }
    void buttonDoesWhatTheKeyDoes() {
        QFETCH(int, index);
        const Case& c = cases()[size_t(index)];
        const QKeySequence sequence(c.key);

        // The key or the gesture itself, on one window.
        Seen byKey, before;
        {
            // This window is gone at the end of the block, before the second one opens, so the two
            // never compete for activation; only the snapshots remain.
            auto w = start(c.start);
            // Without this check a missing key would fail below as a case that shows nothing.
            if (c.way == Way::Key && !windowKeys(*w).contains(sequence))
                QSKIP("the window has no such key");
            before = seen(*w);
            switch (c.way) {
            case Way::Key:
                QTest::keyClick(w->windowHandle(), c.key.key(), c.key.keyboardModifiers());
                break;
            case Way::Click:
            case Way::ShiftClick: {
                QWidget* target = c.control(*w);
                RealMouse m{target};
                const auto mods = c.way == Way::ShiftClick ? Qt::ShiftModifier : Qt::NoModifier;
                // On the check box's own box; elsewhere the middle.
                const QPointF at(target == w->chk1 ? 6.0 : target->width() / 2.0,
                                 target->height() / 2.0);
                m.press(at, mods), m.release(at, mods);
                break;
            }
            }
            QCoreApplication::processEvents();
            byKey = seen(*w);
        }
        // Two windows on which nothing happened would compare equal, and the test would pass
        // without proving anything.
        QVERIFY2(!same(before, byKey), "the case shows nothing of what the key does");

        // Its button in the list F1 opens, on another window started alike.
        auto w = start(c.start);
        KeyList* list = pressF1(*w);
        QVERIFY(list);
        QCOMPARE(list->windowTitle(), QStringLiteral("操作一覧"));
        QPushButton* button = nullptr;
        for (size_t i = 0; i < list->rows().size(); ++i) {
            const KeyList::Row& row = list->rows()[i];
            // rows() and buttons() run in parallel, so the index of the row found is also that of
            // its button. Keys are matched by sequence, as one row may hold several; gestures have
            // none and are matched by their text.
            if (c.way == Way::Key ? row.sequences.contains(sequence)
                                  : row.keys == QString::fromUtf8(c.rowKeys)) {
                button = list->buttons()[i];
                break;
            }
        }
        QVERIFY2(button, "no row for it");
        QVERIFY(button->isEnabled());
        click(list, button);
        compare(seen(*w), byKey);
    }

    // Every shortcut the window has is in the list, and its row's button works
    // through it; a new key cannot be left out.
    void everyShortcutIsListed() {
        auto w = openWindow();
        KeyList* list = pressF1(*w);
        QVERIFY(list);
        const QList<QKeySequence> keys = windowKeys(*w);
        // A floor for the search itself: if windowKeys() found nothing, the loop below would pass
        // without checking a single key.
        QVERIFY(keys.size() >= 17);
        for (const QKeySequence& k : keys) {
            bool listed = false;
            for (size_t i = 0; i < list->rows().size(); ++i)
                if (list->rows()[i].sequences.contains(k)) {
                    listed = true;
                    // There is no break, so if several rows hold the key, each of their buttons
                    // must be enabled.
                    QVERIFY2(list->buttons()[i]->isEnabled(), qPrintable(k.toString()));
                }
            QVERIFY2(listed, qPrintable(k.toString() + QStringLiteral(" is not in the list")));
        }
        for (size_t i = 0; i < list->rows().size(); ++i) {
            const KeyList::Row& row = list->rows()[i];
            QVERIFY(!row.keys.isEmpty() && !row.what.isEmpty());
            QCOMPARE(list->buttons()[i]->text(), row.button);
        }
        // F1 again brings the same list forward, not a second one.
        list->hide();
        // shownList() skips hidden lists, so getting the same pointer back shows that F1 made this
        // list visible again. The count below also includes hidden lists.
        QCOMPARE(pressF1(*w), list);
        QCOMPARE(w->findChildren<KeyList*>().size(), qsizetype(1));
    }

    // The manual page and the README name every shortcut the window has.
    void documentsNameEveryKey_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("pixanta(1)") << QStringLiteral(SOURCE_DIR "/packaging/pixanta.1");
        QTest::newRow("README") << QStringLiteral(SOURCE_DIR "/README.md");
    }
    void documentsNameEveryKey() {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        text.replace(QStringLiteral("\\-"), QStringLiteral("-")); // roff's minus
        // Drops roff's font changes, so that \fBCtrl+Z\fR reads as Ctrl+Z.
        text.remove(QRegularExpression(QStringLiteral(R"(\\f[BIRP])")));
        auto w = openWindow(false);
        const QList<QKeySequence> keys = windowKeys(*w);
        QVERIFY(!keys.isEmpty());
        for (const QKeySequence& k : keys) {
            // PortableText does not vary with the language or platform, so the names can be looked
            // up in fixed documents.
            QString name = k.toString(QKeySequence::PortableText);
            if (name == QStringLiteral("Del")) name = QStringLiteral("Delete");
            // Both keys go by the name Enter in the documents, so one mention serves for the two.
            if (name == QStringLiteral("Return")) name = QStringLiteral("Enter");
            // A name of its own, not the start of a longer one.
            const QRegularExpression alone(QStringLiteral("(^|[\\s,(|])") +
                                           QRegularExpression::escape(name) +
                                           QStringLiteral("($|[\\s,.;)|])"));
            // Ctrl+E is thus not found inside Ctrl+Enter, as an "n" follows it. The name is
            // escaped because the plus signs in Ctrl++ would otherwise act as regex operators.
            QVERIFY2(text.contains(alone), qPrintable(name));
        }
    }

    // A gesture that needs a place on the picture: its button points at the place.
    void gestureButtonsPointAtTheirPlace() {
        auto w = openWindow();
        KeyList* list = pressF1(*w);
        QVERIFY(list);
        int pointed = 0;
        for (size_t i = 0; i < list->rows().size(); ++i) {
            if (list->rows()[i].button != QStringLiteral("場所を示す")) continue;
            QToolTip::hideText();
            click(list, list->buttons()[i]);
            // Polls for a while, since the tip may appear only after the click has returned.
            QTRY_VERIFY2(QToolTip::isVisible(), qPrintable(list->rows()[i].keys));
            QVERIFY(!QToolTip::text().isEmpty());
            ++pointed;
        }
        // Rows are picked by their button's text; if that wording changed, the loop would match
        // nothing and pass without this count.
        QVERIFY(pointed >= 4);
        // Into the regions' mode, and the pen on, as the rows say.
        for (size_t i = 0; i < list->rows().size(); ++i) {
            if (list->rows()[i].button == QStringLiteral("領域モードへ")) {
                click(list, list->buttons()[i]);
                QVERIFY(w->regionMode);
                // The second click tells this button from Ctrl+E, which the cases above use both
                // to enter and to leave the mode.
                click(list, list->buttons()[i]); // stays on
                QVERIFY(w->regionMode);
            }
            if (list->rows()[i].button == QStringLiteral("ペンを使う")) {
                // Checked first, so that the 1 after the click is known to come from the button.
                // Integer(0) gives QCOMPARE the same type on both sides.
                QCOMPARE(w->hutsa, Integer(0));
                click(list, list->buttons()[i]);
                QCOMPARE(w->hutsa, Integer(1));
            }
        }
    }
};

// Creates the QApplication that the widgets need and runs the private slots. The moc include below
// is needed because a Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestKeyList)
#include "test_keylist.moc"
