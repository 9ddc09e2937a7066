/*
 * Shows the rows of a measuring run as they come in and passes the user's wishes on to its owner.
 * A run goes through begin(), then addRows() and setDone() as often as needed, then finish(). The
 * expected count given at the start decides between a bar that shows a share and a busy one.
 * Nothing is stopped or opened here: the button, Esc, closing and a double-click only emit
 * signals, and the window counts as running until finish() is called.
 */
#include "window/ResultsWindow.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

ResultsWindow::ResultsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("測定結果 - Pixanta"));
    // 900 x 480, or what the screen has room for.
    const QRect room = parent && parent->screen() ? parent->screen()->availableGeometry() : QRect();
    // At most nine tenths of the free screen each way: 800 x 600 gives 720 x 480. Without a parent
    // or its screen the rectangle is empty and the fixed size is taken.
    resize(room.isEmpty() ? QSize(900, 480)
                          : QSize(std::min(900, room.width() * 9 / 10),
                                  std::min(480, room.height() * 9 / 10)));
    table = new QTableWidget(this);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->setVisible(false);
    bar = new QProgressBar(this);
    note = new QLabel(this);
    stop = new QPushButton(QStringLiteral("中止"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(bar, 1);
    bottom->addWidget(note);
    bottom->addWidget(stop);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table, 1);
    layout->addLayout(bottom);
    connect(stop, &QPushButton::clicked, this, &ResultsWindow::stopAsked);
    connect(new QShortcut(QKeySequence::Copy, this), &QShortcut::activated, this,
            [this] { QGuiApplication::clipboard()->setText(tableText()); });
    connect(table, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { emit rowOpened(row); });
}

void ResultsWindow::begin(const QStringList& header, qint64 expected) {
    // clear() drops the header items too, so the labels are set anew below, once the column count
    // has made places for them.
    table->clear();
    table->setRowCount(0);
    table->setColumnCount(int(header.size()));
    table->setHorizontalHeaderLabels(header);
    m_expected = expected;
    // A range of 0 to 0 makes Qt show a busy bar, for a count not known. The cap at 2^30 keeps the
    // 64-bit count within the bar's int.
    bar->setRange(0, expected > 0 ? int(std::min<qint64>(expected, 1 << 30)) : 0);
    bar->setValue(0);
    note->setText(QStringLiteral("測定中…"));
    stop->setEnabled(true);
    m_running = true;
}

void ResultsWindow::addRows(const QList<QStringList>& rows, const QString& path) {
    table->setUpdatesEnabled(false);
    for (const QStringList& cells : rows) {
        const int r = table->rowCount();
        table->insertRow(r);
        for (int c = 0; c < cells.size() && c < table->columnCount(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Only the first cell carries the path, and pathOfRow() looks for it there; a row
            // without that cell gives an empty path.
            if (c == 0) item->setData(Qt::UserRole, path);
            table->setItem(r, c, item);
        }
    }
    table->setUpdatesEnabled(true);
    if (table->rowCount() == rows.size()) table->resizeColumnsToContents(); // the first picture's
}

void ResultsWindow::setDone(qint64 files) {
    // Held to the maximum because QProgressBar ignores a value outside its range. A busy bar is
    // left alone, since a value means nothing to it.
    if (m_expected > 0) bar->setValue(int(std::min(files, qint64(bar->maximum()))));
    note->setText(QStringLiteral("%1 枚").arg(files));
}

void ResultsWindow::finish(const QString& text, End end) {
    m_running = false;
    if (end == End::Complete) {
        bar->setRange(0, 1);
        bar->setValue(1);
    } else if (m_expected <= 0) { // a busy bar that stopped: it knew no share to show
        // Left at 0 to 0, the bar would go on looking busy after the run has ended.
        bar->setRange(0, 1);
        bar->reset();
    } // else the share of the files done, as it stopped
    note->setText(text);
    stop->setEnabled(false);
    // Measuring every text of a longer table takes too long, so that one keeps the widths set from
    // its first rows.
    if (table->rowCount() <= 5000) table->resizeColumnsToContents(); // every text measured once
}

QString ResultsWindow::tableText() const {
    QStringList lines, cells;
    for (int c = 0; c < table->columnCount(); ++c) cells << table->horizontalHeaderItem(c)->text();
    lines << cells.join(QLatin1Char('\t'));
    for (int r = 0; r < table->rowCount(); ++r) {
        cells.clear();
        for (int c = 0; c < table->columnCount(); ++c)
            cells << (table->item(r, c) ? table->item(r, c)->text() : QString());
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString ResultsWindow::pathOfRow(int row) const {
    const QTableWidgetItem* item = table->item(row, 0);
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void ResultsWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        emit stopAsked();
    else
        QWidget::keyPressEvent(event);
}

void ResultsWindow::closeEvent(QCloseEvent* event) {
    if (m_running) emit stopAsked(); // a closed table wants no more rows
    event->accept();
}
