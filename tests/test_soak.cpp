// A seeded random sequence of gestures, clicks and commands over the whole window;
// after every event the window's invariants hold. CI runs a fixed seed; by hand
// the seed is random (PIXANTA_SOAK_SEED repeats one) and printed on failure.

#include "Corpus.h"

#include <QTemporaryDir>
#include <random>

// Drives one window through a long run of weighted random actions and checks its state after each
// of them. Each turn of the loop draws a kind from 0 to 99, acts on the window's widgets or
// handlers, notes the action in a string, then tests values, sliders, flags and picture size. The
// window and the held mouse button carry over from turn to turn, so an action meets whatever state
// the earlier ones left. The first failed check ends the test with the seed, event number and last
// action.
class TestSoak : public QObject {
    Q_OBJECT

  private slots:
    void soak() {
        const unsigned seed = soakSeed(20261222u);
        const int events = qEnvironmentVariableIsSet("PIXANTA_SOAK_EVENTS")
                               ? qEnvironmentVariableIntValue("PIXANTA_SOAK_EVENTS")
                               : 20000;
        // Declaration order matters here: the window is destroyed before the corpus and the folder
        // its files lie in, so paths and references into them stay valid while it lives.
        QTemporaryDir dir;
        const auto corpus = makeCorpus(dir.filePath(QStringLiteral("corpus")));
        auto w = openWindow();
        AnswerMessages answer;
        std::mt19937 rng(seed);
        // Both ends are included, so pick(0, 2) == 0 holds one time in three.
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        const Qt::MouseButton buttons[3] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
        // Survives between turns so that moves report the pressed button and the release names the
        // same one. A second press simply replaces it.
        Qt::MouseButton held = Qt::NoButton;
        QString last;

        auto fail = [&](int i, const char* what) {
            // The two-argument arg fills %3 and %4 in one pass, so a percent sign in a file name
            // within last is not taken for a placeholder.
            return QStringLiteral("seed %1, event %2 (%3): %4").arg(seed).arg(i).arg(last, what);
        };
        for (int i = 0; i < events; ++i) {
            const int kind = pick(0, 99);
            // Read afresh each turn because opening or zooming can change the size. Points reach
            // 300 beyond every edge.
            const QSize pic = w->picMain->Picture().size();
            const int x = pick(-300, pic.width() + 300), y = pick(-300, pic.height() + 300);
            Qt::KeyboardModifiers mods;
            if (pick(0, 2) == 0) mods |= Qt::ShiftModifier;
            if (pick(0, 5) == 0) mods |= Qt::ControlModifier;
            if (pick(0, 7) == 0) mods |= Qt::AltModifier;
            bool scanned = false;
            if (kind < 40) { // the work area
                const QPoint at = Gesture::at(x, y);
                const int action = pick(0, 2);
                if (action == 0) {
                    held = buttons[pick(0, 2)];
                    sendMouse(w->picMain, QEvent::MouseButtonPress, at, held, held, mods);
                    last = QStringLiteral("press %1,%2").arg(x).arg(y);
                } else if (action == 1) {
                    sendMouse(w->picMain, QEvent::MouseMove, at, Qt::NoButton, held, mods);
                    last = QStringLiteral("move %1,%2").arg(x).arg(y);
                } else {
                    // With nothing held, a random button is released without a press before it.
                    const Qt::MouseButton b = held == Qt::NoButton ? buttons[pick(0, 2)] : held;
                    sendMouse(w->picMain, QEvent::MouseButtonRelease, at, b, {}, mods);
                    held = Qt::NoButton;
                    last = QStringLiteral("release %1,%2").arg(x).arg(y);
                }
            } else if (kind < 47) { // the graph, through the window so that lbl4 takes its share
                const QPoint at =
                    w->picGraph->mapTo(w.get(), QPoint(pick(-20, 100), pick(-20, 110)));
                if (pick(0, 1))
                    QTest::mouseMove(w->windowHandle(), at);
                else
                    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, mods, at);
                last = QStringLiteral("graph");
            } else if (kind < 55) {
                const int which = pick(0, 2);
                // Either slider may be sent past the other, say the first to 200 while made is
                // 100; the range check below still demands kara <= made.
                if (which < 2)
                    w->hscl1[size_t(which)]->assignValue(pick(0, 255));
                else
                    w->hscl2->assignValue(pick(0, 100));
                last = QStringLiteral("slider %1 by code").arg(which);
            } else if (kind < 60) {
                HScrollBar* bar = pick(0, 2) == 2 ? w->hscl2 : w->hscl1[size_t(pick(0, 1))];
                // The three values arrive while the slider counts as held down, as in a real drag;
                // the checks run only after it is let go.
                bar->setSliderDown(true);
                for (int step = 0; step < 3; ++step)
                    bar->setValue(pick(bar->minimum(), bar->maximum()));
                bar->setSliderDown(false);
                last = QStringLiteral("slider drag");
            } else if (kind < 66) {
                const int which = pick(0, 2);
                if (which == 0)
                    w->opt1[size_t(pick(0, 3))]->click();
                else if (which == 1)
                    w->opt2[size_t(pick(0, 4))]->click();
                else
                    w->chk1->click();
                last = QStringLiteral("option %1").arg(which);
            } else if (kind < 74) {
                // One time in four the scan runs on the values earlier events left. Fresh ones may
                // lie 50 outside the picture, and the first pair may exceed the second.
                if (pick(0, 3) > 0) {
                    w->Xf = Integer(pick(-50, pic.width() + 50)),
                    w->Yf = Integer(pick(-50, pic.height() + 50));
                    w->Xn = Integer(pick(-50, pic.width() + 50)),
                    w->Yn = Integer(pick(-50, pic.height() + 50));
                }
                w->cmdScan_Click();
                scanned = true;
                last = QStringLiteral("scan");
            } else if (kind < 79) {
                // The 64-bit product cannot overflow. 1200 x 1200 is 1440000 and may go to
                // cmdDai_Click; 1300 x 1200 is 1560000 and always takes the other branch.
                if (pick(0, 1) && qint64(pic.width()) * pic.height() < 1500000)
                    w->cmdDai_Click();
                else
                    w->cmdSyo_MouseDown(pick(1, 4), pick(0, 7), 0, 0);
                last = QStringLiteral("zoom");
            } else if (kind < 82) {
                w->cmdRet_Click();
                last = QStringLiteral("swap");
            } else if (kind < 86) {
                const CorpusFile& f = corpus[size_t(pick(0, int(corpus.size()) - 1))];
                // cancel is drawn once, when the lambda is made, so repeated calls within one
                // opening get the same answer. One opening in six is cancelled.
                w->CommonDialog1.scriptedAnswer = [&f,
                                                   cancel = pick(0, 5) == 0](const CommonDialog&) {
                    return cancel ? QStringList() : QStringList{f.path};
                };
                const QImage before = w->picMain->Picture();
                w->cmdHiraku_Click();
                last = QStringLiteral("open %1").arg(QFileInfo(f.path).fileName());
                // A refusal says so, once; a picture taken, or a cancel, says nothing.
                const auto boxes = w->findChildren<QMessageBox*>();
                QVERIFY2(boxes.size() <= 1, qPrintable(fail(i, "one message")));
                if (!boxes.isEmpty()) {
                    QVERIFY2(w->picMain->Picture() == before, qPrintable(fail(i, "refused")));
                    QVERIFY2(!boxes.front()->informativeText().isEmpty(),
                             qPrintable(fail(i, "the reason")));
                    // Left alive, this box would be found again at the next opening and break the
                    // limit of one.
                    delete boxes.front();
                }
            } else if (kind < 88) {
                w->txt1_Click(pick(0, 3));
                last = QStringLiteral("help text");
            } else {
                // Reports no button even if one is held; held stays set, so later moves carry it
                // again.
                sendMouse(w->picMain, QEvent::MouseMove, Gesture::at(x, y), Qt::NoButton, {}, {});
                last = QStringLiteral("hover %1,%2").arg(x).arg(y);
            }

            QVERIFY2(0 <= w->kara && w->kara <= w->made && w->made <= 255,
                     qPrintable(fail(i, "range")));
            QVERIFY2(w->hscl1[0]->Value() == w->kara && w->hscl1[1]->Value() == w->made,
                     qPrintable(fail(i, "sliders agree")));
            QVERIFY2(w->hutsa == w->hscl2->Value(), qPrintable(fail(i, "pen thickness")));
            QVERIFY2(w->kazu <= w->ten, qPrintable(fail(i, "kazu <= ten")));
            QVERIFY2(w->c >= 0 && w->c <= 255, qPrintable(fail(i, "density")));
            // True is stored as -1, so a flag of 1 fails.
            for (Flag f : {w->haniSwth, w->kakuSwth, w->hajiSwth, w->butSwth})
                QVERIFY2(f == 0 || f == -1, qPrintable(fail(i, "flags")));
            // The sum is compared only in the turn that scanned. A double adds whole counts
            // exactly up to 2^53.
            if (scanned) {
                double sum = 0;
                for (Long d : w->dosu) sum += d;
                QVERIFY2(sum == w->ten, qPrintable(fail(i, "bins add up")));
            }
            const QSize now = w->picMain->Picture().size();
            QVERIFY2(now.width() >= 1 && now.height() >= 1 && now.width() <= picture::kMaxSide &&
                         now.height() <= picture::kMaxSide &&
                         qint64(now.width()) * now.height() <= picture::kMaxPixels,
                     qPrintable(fail(i, "picture size")));
            QVERIFY2(w->picMain->Image().size() == now,
                     qPrintable(fail(i, "look and picture agree")));
            // Qt withholds user input from windows behind a modal one, so a leftover dialog would
            // make later clicks meaningless.
            QVERIFY2(!QApplication::activeModalWidget(), qPrintable(fail(i, "a dialog left open")));
        }
        qInfo("%d events, seed %u, %d messages answered", events, seed, answer.answered);
    }
};

QTEST_MAIN(TestSoak)
#include "test_soak.moc"
