#include "window/frm1.h"
#include "measure/FolderRun.h"
#include "measure/ScaleDialog.h"
#include "window/ResultsWindow.h"

#include <QApplication>
#include <QDropEvent>
#include <QHelpEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QShortcut>
#include <QToolTip>

frm1::frm1(QWidget* parent) : QWidget(parent) {
    watchFocusReasons();
    buildLayout();
    view = new WorkView(this, picMain);
    connectEvents();
    Form_Load();
}

frm1::~frm1() = default;

void frm1::connectEvents() {
    for (auto* t : txt1) connect(t, &TextBox::Click, this, &frm1::txt1_Click);
    connect(picMain, &PictureBox::MouseDown, this, &frm1::picMain_MouseDown);
    connect(picMain, &PictureBox::MouseMove, this, &frm1::picMain_MouseMove);
    connect(picMain, &PictureBox::MouseUp, this, &frm1::picMain_MouseUp);
    connect(picMain, &PictureBox::viewChanged, this, &frm1::probeUnderPointer);
    for (auto* h : hscl1) {
        connect(h, &HScrollBar::Change, this, &frm1::hscl1_Change);
        connect(h, &HScrollBar::Scroll, this, &frm1::hscl1_Scroll);
    }
    connect(picGraph, &PictureBox::MouseMove, this, &frm1::picGraph_MouseMove);
    connect(picGraph, &PictureBox::MouseDown, this, &frm1::picGraph_MouseDown);
    connect(hscl2, &HScrollBar::Change, this, &frm1::hscl2_Change);
    connect(hscl2, &HScrollBar::Scroll, this, &frm1::hscl2_Scroll);
    for (auto* o : opt2) connect(o, &OptionButton::Click, this, &frm1::opt2_Click);
    connect(cmdScan, &QPushButton::clicked, this, &frm1::cmdScan_Click);
    connect(cmdHiraku, &QPushButton::clicked, this, &frm1::cmdHiraku_Click);
    connect(cmdDai, &QPushButton::clicked, this, &frm1::cmdDai_Click);
    connect(cmdSyo, &CommandButton::MouseDown, this, &frm1::cmdSyo_MouseDown);
    connect(cmdRet, &QPushButton::clicked, this, &frm1::cmdRet_Click);
    connect(cmdEND, &QPushButton::clicked, this, &frm1::cmdEND_Click);

    // Beyond the classic window.
    connect(picSen, &PictureBox::DblClick, this, &frm1::picSen_DblClick);
    picGraph->installEventFilter(this); // the tool tip of the bin under the pointer
    auto shortcut = [this](QKeySequence keys, auto* receiver, auto handler) {
        connect(new QShortcut(keys, this), &QShortcut::activated, receiver, handler);
    };
    shortcut(QKeySequence::Copy, this, &frm1::copyResult);
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), this, &frm1::copyHistogram);
    shortcut(QKeySequence::Undo, this, &frm1::takeBack); // a stroke, or the last region
    // Colour rules: the dialog, from the keyboard and from the channel frame's
    // menu; a channel option ends a rule; Ctrl+T suggests a cut.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this, &frm1::showRuleDialog);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_T), this, &frm1::suggestCut);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_G), this, &frm1::toggleBarScale);
    for (auto* o : opt1) connect(o, &OptionButton::Click, this, &frm1::endColourRule);
    // Areas in real units: 「縮尺」, and Esc ends the measuring of a line.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_K), this, &frm1::showScaleDialog);
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), this, &frm1::copyRecipe);
    shortcut(QKeySequence(Qt::Key_Escape), this, &frm1::cancelGesture);
    // Regions: Ctrl+E enters and leaves their mode, Enter closes a polygon,
    // Delete clears them all.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_E), this, &frm1::toggleRegionMode);
    shortcut(QKeySequence(Qt::Key_Return), this, &frm1::closePolygon);
    shortcut(QKeySequence(Qt::Key_Enter), this, &frm1::closePolygon);
    shortcut(QKeySequence(Qt::Key_Delete), this, &frm1::clearRegions);
    fra1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(fra1, &QWidget::customContextMenuRequested, this, &frm1::channelMenu);
    // The view scale: Ctrl++ (also Ctrl+= for keyboards that shift the plus), Ctrl+-,
    // Ctrl+0 for 100 % and Ctrl+9 to fit the whole picture.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Plus), view, &WorkView::zoomIn);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), view, &WorkView::zoomIn);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus), view, &WorkView::zoomOut);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_0), view, &WorkView::actualSize);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_9), view, &WorkView::fitByKey);
    shortcut(QKeySequence(Qt::Key_F1), this, &frm1::showKeyList); // every key, gesture and mode
}

namespace {
// A tool tip whose bottom lies above the pointer, so that it never covers what
// lies under the widget (the ruler strip under the graph).
void showAbove(QPoint global, const QString& text, QWidget* over) {
    QToolTip::showText(global, text, over);
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->inherits("QTipLabel") && top->isVisible())
            top->move(top->x(), global.y() - top->height() - 4);
}
} // namespace

bool frm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == picGraph && event->type() == QEvent::ToolTip) {
        // At the pointer's exact place, as the ruler strip's readout took it.
        const QString tip = graphTipAt(float(picGraph->lastPointer().x()));
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            showAbove(static_cast<QHelpEvent*>(event)->globalPos(), tip, picGraph);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

namespace {
QStringList localFiles(const QMimeData* data) {
    QStringList paths;
    if (data)
        for (const QUrl& url : data->urls())
            if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}
} // namespace

void frm1::dragEnterEvent(QDragEnterEvent* event) {
    // Without this acceptance Qt delivers no drop, so a drag with no local file is refused at the
    // edge.
    if (!localFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void frm1::dropEvent(QDropEvent* event) {
    const QStringList paths = localFiles(event->mimeData());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    picMain->notePointer(picMain->mapFrom(this, event->position()));
    openDropped(paths);
}

// Puts both corners at (0, 0). A release exactly on the first corner ends here too, so a
// Shift+click leaves no selection.
void frm1::clearSelection() {
    Xf = 0;
    Yf = 0;
    Xn = 0;
    Yn = 0;
}

void frm1::say(const QString& text, const QString& why) {
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Pixanta"), text,
                                QMessageBox::Ok, this);
    if (!why.isEmpty()) box->setInformativeText(why);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
