// Start-up, the help texts and the end of the program.

#include "Support.h"

#include <QSignalSpy>

namespace {
// Reads up to the literal's terminating zero, so a string with an embedded zero would be cut short
// there.
QString u(const char16_t* s) {
    return QString::fromUtf16(s);
}
// The break goes between the lines only, with none after the last. An empty QString in the list
// therefore becomes a blank line.
QString joined(std::initializer_list<QString> lines) {
    return QStringList(lines).join(u"\r\n");
}
} // namespace

// Each test opens a window of its own and drops it on return, so no test relies on what another
// left in a window. The mouse stamp is static, though, and carries over from one RealMouse to the
// next.
class TestStartup : public QObject {
    Q_OBJECT

  private slots:
    void startState() {
        auto w = openWindow();
        QCOMPARE(int(w->kara), 0);
        QCOMPARE(int(w->made), 255);
        QCOMPARE(int(w->hutsa), 0);
        // Colours here are packed as 0x00BBGGRR: white reads the same either way, but the
        // 0x00FF0000 used for the ruler text below is blue, not red.
        QCOMPARE(w->nuriro, 0x00FFFFFF);
        QCOMPARE(QList<int>({w->haniSwth, w->kakuSwth, w->hajiSwth, w->butSwth}),
                 QList<int>({0, 0, 0, 0}));
        QCOMPARE(QList<int>({w->Xm, w->Ym, w->Xf, w->Yf, w->Xn, w->Yn, w->Xa, w->Ya, w->c}),
                 QList<int>(9, 0));
        QCOMPARE(w->a, 0);
        QVERIFY(w->b.isEmpty());
        QCOMPARE(w->kazu, 0.0);
        QCOMPARE(w->ten, 0.0);
        for (Long d : w->dosu) QCOMPARE(d, 0);
        // The two sliders start at the ends of the scale, 0 and 255, matching kara and made above.
        QCOMPARE(w->hscl1[0]->Value(), 0);
        QCOMPARE(w->hscl1[1]->Value(), 255);
        QCOMPARE(w->hscl2->Value(), 0);
    }

    void whatTheUserSees() {
        auto w = openWindow();
        // The graph does not keep the marks start-up drew: empty under the hint.
        const QImage graph = w->picGraph->ScreenLook();
        // Every pixel must be white: the count has to equal the whole area, so a single leftover
        // mark fails.
        QCOMPARE(countPixels(graph, qRgb(255, 255, 255)), graph.width() * graph.height());
        QVERIFY(w->lbl4->isVisible());
        // The ruler strip keeps "0～255" in blue.
        PictureBox ref;
        // The expected picture is drawn by a second box of the same class, size and font. The
        // comparison is thus exact to the pixel without depending on how this machine renders the
        // font.
        ref.resize(w->picSen->size());
        ref.setFont(w->picSen->font());
        ref.setBackColor(0xFFFFFF);
        ref.setAutoRedraw(true);
        ref.setScaleHeight(200);
        ref.setScaleWidth(300);
        ref.setForeColor(0x00FF0000);
        ref.setCurrentX(60);
        ref.setFontSize(9);
        ref.Print(u(u"0\uFF5E255"));
        QCOMPARE(w->picSen->ScreenLook(), ref.Image());
        // Two blank strips would also compare equal, so this proves that text was really drawn.
        // White has red 255 and is not counted; pure blue (0, 0, 255) and the bluer antialiased
        // edge pixels are.
        int bluish = 0;
        for (int y = 0; y < ref.Image().height(); ++y)
            for (int x = 0; x < ref.Image().width(); ++x) {
                const QRgb p = ref.Image().pixel(x, y);
                bluish += qBlue(p) > 200 && qRed(p) < 150;
            }
        QVERIFY(bluish > 10);
        QCOMPARE(w->lbl3->text(), u(u"白：太さ＝0"));
        QCOMPARE(w->picIro->BackColor(), 0x00FFFFFF);
        QCOMPARE(w->lbl2->text(), QStringLiteral("X=     Y="));
        QCOMPARE(w->lbl1[1]->text(), QStringLiteral("R="));
        QVERIFY(!w->ProgressBar1->isVisible());
        QCOMPARE(w->ProgressBar1->pos(), QPoint(tw(100), tw(1770)));
        QCOMPARE(w->cmdRet->toolTip(), u(u"1度だけ豚肉の画が出ます"));
        QCOMPARE(w->picSub1->Picture(), w->picMain->Picture()); // the first undo copy
        QCOMPARE(w->picGraph->ScaleWidth(), 300.0);
        QCOMPARE(w->picGraph->ScaleHeight(), 10000.0);
        QCOMPARE(w->picSen->ScaleHeight(), 200.0);
        // Qt reports a focus widget only for the active window, and activation may arrive through
        // the event loop, hence the retrying compare.
        QApplication::setActiveWindow(w.get());
        QTRY_COMPARE(QApplication::focusWidget(), w->cmdScan);
        for (auto* t : w->txt1) QVERIFY(t->isVisible());
    }

    void helpTexts() {
        auto w = openWindow(false);
        // The sum in the text holds: (60 + 61) x 66 / 2 = 3993, and 3993 x 0.16 is about 639, the
        // "6**" of the third line.
        const QString t0 = joined({
            u(u"(上辺60km\uFF0B下辺61km)\u00D7高さ66km\u00F72\uFF1D3993平方km\u3002"),
            u(u"\uFF62B\uFF63の濃さを240\uFF5E255位の範囲にしてスキャンすると\u3001"),
            u(u"\uFF620.16****\uFF63位が出ます\u3002\u30003993\u00D70.16****\u22526**平方km\u3002"),
            u(u"\u3000\u3000\u3000(実際の面積との相違は地図が正確でないためです)"),
            u(u"また\u3001琵琶湖の南湖は湖全体の約7\uFF05と計算できます\u3002"),
            QString(11, QChar(0x3000)) + u(u"\uFF08これを計算するために作りました\uFF01\uFF09"),
        });
        // The adjacent literals of the last entry merge into one paragraph with no break inside;
        // where it wraps is left to the box.
        const QString t1 = joined({
            u(u"この説明はクリックすると消えます\u3002"),
            QString(),
            u(u"画像内のピクセル数を数えます\u3002"),
            u(u"RGBの1色を濃度別(51段階)"
              u"に数えますが\u3001上下のスライダーで囲んだ濃度は全体とは別に数えて\u3001"
              u"全体に対する割合を出します\uFF61 "
              u"PCの性能によっては十数秒\uFF5E数分または数十分かかります\u3002"),
        });
        const QString t2 = joined({
            u(u"Shift+ドラッグでスキャン範囲を指定できます\u3002"),
            u(u"Shift+クリックで1度だけ戻れます\u3002"),
            u(u"スキャン範囲は画像サイズの変更後に指定してください\u3002"),
            u(u"\uFF62太さ\uFF63を1以上にすると\u3001ドラッグで自由な線が書けます\u3002"),
            u(u"白\uFF65赤\uFF65緑\uFF65青\uFF65黒の5色で\u3001中間色はありません\u3002"),
        });
        const QString t3 = u(u"\u2190[戻]ボタンで1度だけ豚肉に替わります\u3002");
        QCOMPARE(w->txt1[0]->Text(), t0);
        QCOMPARE(w->txt1[1]->Text(), t1);
        QCOMPARE(w->txt1[2]->Text(), t2);
        QCOMPARE(w->txt1[3]->Text(), t3);
        // And that is what the boxes show.
        const std::array<QString, 4> all = {t0, t1, t2, t3};
        for (size_t i = 0; i < 4; ++i) {
            QString shown;
            // Rebuilds the text from the laid-out lines. A newline is added only when a line's
            // paragraph number exceeds the newlines so far: in t1 the blank paragraph 1 adds one,
            // the first line of paragraph 2 another, and its wrapped continuations none. This
            // needs an empty paragraph to have a line of its own.
            for (const ClassicText::Line& line : w->txt1[i]->shownText().lines())
                shown += (line.paragraph > 0 && shown.count(QLatin1Char('\n')) < line.paragraph
                              ? QStringLiteral("\n")
                              : QString()) +
                         line.text;
            QCOMPARE(shown, QString(all[i]).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        }
        QVERIFY(!t0.endsWith(u"\r\n"));
        QCOMPARE(
            porkHelpText(),
            joined({
                u(u"この説明はクリックすると消えます\u3002"),
                QString(),
                u(u"\uFF62R\uFF63の濃さを 60\uFF5E255位の範囲にしてスキャンした数値(肉)で\u3001"),
                u(u"\uFF62B\uFF63の濃さを "
                  u"170\uFF5E255位の範囲にしてスキャンした数値(脂)を割ると\u3001"),
                u(u"約29\uFF05と出ます\u3002\uFF08脂の割合\u3001のつもりです\uFF09"),
                u(u"\u3000\uFF08本当は牛肉で試したかったンですが予算の都合で豚肉です\uFF09"),
            }));
    }

    // One row per help box; the drag test below reuses these rows.
    void helpTextsHideTogether_data() {
        QTest::addColumn<int>("clicked");
        for (int i = 0; i < 4; ++i)
            QTest::newRow(qPrintable(QStringLiteral("txt1(%1)").arg(i))) << i;
    }
    void helpTextsHideTogether() {
        QFETCH(int, clicked);
        auto w = openWindow();
        QTest::mouseClick(w->txt1[size_t(clicked)]->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        for (auto* t : w->txt1) QVERIFY(!t->isVisible());
    }

    // A drag out of a help text leaves the program idle: the text widget's
    // drag timer stops at the release, and the click still hides the boxes.
    void dragOutOfHelpTextStops_data() { helpTextsHideTogether_data(); }
    void dragOutOfHelpTextStops() {
        QFETCH(int, clicked);
        auto w = openWindow();
        TextBox* box = w->txt1[size_t(clicked)];
        // Counts the timer events sent to the box and returns false, so the box still handles
        // them. It is declared after the window and so destroyed first; Qt then drops the filter
        // by itself.
        struct Timers : QObject {
            int ticks = 0;
            bool eventFilter(QObject*, QEvent* e) override {
                ticks += e->type() == QEvent::Timer;
                return false;
            }
        } timers;
        box->installEventFilter(&timers);
        RealMouse m{box->viewport()};
        m.press(QPointF(5, 5));
        m.move(QPointF(-400, -300));
        // Runs the event loop with the pointer held outside, so that a drag timer has time to
        // start.
        QTest::qWait(50);
        m.release(QPointF(-400, -300));
        // Ticks during the drag are allowed. Only those after the release count, so the reset must
        // come after it.
        timers.ticks = 0;
        QTest::qWait(200);
        QCOMPARE(timers.ticks, 0);
        // A click inside still hides all four.
        RealMouse::stamp += 10000;
        RealMouse c{w->txt1[size_t(clicked)]->viewport()};
        c.press(QPointF(5, 5)), c.release(QPointF(5, 5));
        for (auto* t : w->txt1) QVERIFY(!t->isVisible());
    }

    void hiddenHelpLetsClicksThrough() {
        auto w = openWindow();
        QSignalSpy presses(w->picMain, &PictureBox::MouseDown);
        // txt1(3) lies over the lower left corner of the work area.
        const QPoint overlap = w->txt1[3]->geometry().intersected(w->picMain->geometry()).center();
        // Without an overlap the intersection is an empty rectangle whose centre is (0, 0), which
        // isNull() catches.
        QVERIFY(!overlap.isNull());
        QWindow* win = w->windowHandle();
        QTest::mouseClick(win, Qt::LeftButton, {}, overlap);
        QCOMPARE(presses.count(), 0);
        for (auto* t : w->txt1) QVERIFY(!t->isVisible()); // that click hid them
        QTest::mouseClick(win, Qt::LeftButton, {}, overlap);
        QCOMPARE(presses.count(), 1);
    }

    void endButton() {
        auto w = openWindow();
        const QImage before = w->picMain->Image();
        // The click ends the program's event loop with status 0.
        QTimer::singleShot(0, w.get(), [&] { QTest::mouseClick(w->cmdEND, Qt::LeftButton); });
        // If the button does not end the loop, this does after 5 seconds, and status 99 fails the
        // compare instead of hanging the test.
        QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!w->isVisible());
        QCOMPARE(w->picMain->Image(), before); // nothing asked, nothing changed
    }

    // While a button is held the work area keeps the pointer, through Qt's own grab.
    void pointerKeptWhilePressed() {
        auto w = openWindow();
        // The help boxes lie over the work area and would otherwise be in the way.
        for (auto* t : w->txt1) t->setVisible(false);
        RealMouse m{w->picMain};
        RealMouse::stamp += 10000;
        m.press(RealMouse::onBox(10, 10), Qt::ShiftModifier);
        // A point 3 pixels inside the window's far corner, beyond the picture box. With the window
        // at 609x421 and the box at (120, 13), (606, 418) becomes (486, 405) in the box.
        const QPointF outside =
            w->picMain->mapFrom(w.get(), QPointF(w->width() - 3, w->height() - 3));
        m.move(outside, Qt::ShiftModifier);
        // Picture coordinates start inside the border: with a border of 2, (486, 405) becomes
        // (484, 403), the numbers the readout must show.
        const QPointF inPicture = outside - QPointF(PictureBox::kBorder, PictureBox::kBorder);
        QCOMPARE(w->lbl2->text(), QStringLiteral("X=%1  Y=%2")
                                      .arg(int(std::floor(inPicture.x())))
                                      .arg(int(std::floor(inPicture.y()))));
        QCOMPARE(QList<int>({w->Xn, w->Yn}),
                 QList<int>({int(std::floor(inPicture.x())), int(std::floor(inPicture.y()))}));
        m.release(outside, Qt::ShiftModifier);
        // The switch goes back only if the release, too, reached the box from outside it.
        QCOMPARE(w->haniSwth, kOff);
    }
};

// Supplies main() with a QApplication. The .moc include must follow the class, as a Q_OBJECT class
// in a .cpp file has its meta-object code compiled in here.
QTEST_MAIN(TestStartup)
#include "test_startup.moc"
