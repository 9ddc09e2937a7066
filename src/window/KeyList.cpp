/*
 * Builds the whole dialog in the constructor: a scrolled three-column grid above a Close button.
 * Each section gives a bold title line, then one line per row. A row goes into m_rows and its
 * button into m_buttons in the same step, so the two vectors stay parallel and a click finds its
 * action by index.
 */
#include "window/KeyList.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

KeyList::KeyList(QWidget* parent, std::vector<Section> sections) : QDialog(parent) {
    setWindowTitle(QStringLiteral("操作一覧"));
    auto* inner = new QWidget;
    auto* grid = new QGridLayout(inner);
    grid->setColumnStretch(1, 1);
    int line = 0;
    for (Section& section : sections) {
        auto* title = new QLabel(section.title);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        grid->addWidget(title, line++, 0, 1, 3);
        for (Row& row : section.rows) {
            auto* keys = new QLabel(row.keys);
            keys->setWordWrap(true);
            auto* what = new QLabel(row.what);
            what->setWordWrap(true);
            auto* button = new QPushButton(row.button);
            button->setEnabled(bool(row.action));
            // The button's own action, found by index: the rows outlive the loop.
            const size_t index = m_rows.size();
            connect(button, &QPushButton::clicked, this, [this, index] {
                if (m_rows[index].action) m_rows[index].action();
            });
            grid->addWidget(keys, line, 0, Qt::AlignTop);
            grid->addWidget(what, line, 1, Qt::AlignTop);
            grid->addWidget(button, line, 2, Qt::AlignTop);
            ++line;
            // Moved only after the labels and the button have read the row; nothing may read it
            // from here on.
            m_rows.push_back(std::move(row));
            m_buttons.push_back(button);
        }
    }
    // The empty line after the last row takes the spare height, so a short list stays together at
    // the top.
    grid->setRowStretch(line, 1);
    auto* scroll = new QScrollArea;
    scroll->setWidget(inner);
    scroll->setWidgetResizable(true);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* all = new QVBoxLayout(this);
    all->addWidget(scroll);
    all->addWidget(close);
    resize(640, 560);
}
