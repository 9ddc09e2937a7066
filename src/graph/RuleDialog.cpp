/*
 * Lets the user pick a preset or edit the conditions as text, and parses that text anew at each
 * change. Both ways end in textEdited, which replaces m_rule, shows how the rule reads back and
 * switches the OK button. The name and otsuEach are not taken from the text, so they are put back
 * after the parse when the text came from a preset or from the current rule.
 */
#include "graph/RuleDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

RuleDialog::RuleDialog(QWidget* parent, const std::optional<Rule>& current) : QDialog(parent) {
    setWindowTitle(QStringLiteral("色の規則"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("ひな形"), this));
    presets = new QListWidget(this);
    for (const QString& name : Rule::presetNames()) {
        // Each name in presetNames must have a preset, as the result is dereferenced unchecked;
        // the rows keep that order, which presetChosen relies on.
        const Rule r = *Rule::preset(name);
        presets->addItem(r.otsuEach ? QStringLiteral("%1：画像ごとに大津の推奨値から上").arg(r.name)
                                    : QStringLiteral("%1：%2").arg(r.name, r.text()));
    }
    layout->addWidget(presets);
    layout->addWidget(
        new QLabel(QStringLiteral("条件（すべて満たす色を数えます。「and」でつなぎます）"), this));
    text = new QLineEdit(this);
    layout->addWidget(text);
    readBack = new QLabel(this);
    readBack->setWordWrap(true);
    layout->addWidget(readBack);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    m_buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(presets, &QListWidget::currentRowChanged, this, &RuleDialog::presetChosen);
    // This signal is raised by the user's typing but not by setText, so code that sets the text
    // must call textEdited itself.
    connect(text, &QLineEdit::textEdited, this, &RuleDialog::textEdited);
    if (current) { // the rule in use, with its preset's name
        text->setText(current->text());
        textEdited();
        if (m_rule) m_rule->name = current->name, m_rule->otsuEach = current->otsuEach;
    } else {
        // Raises currentRowChanged, so the first preset fills the text through presetChosen; the
        // connections must be made before this. With a current rule no row is chosen, as that
        // would overwrite its text.
        presets->setCurrentRow(0);
    }
}

std::optional<Rule> RuleDialog::rule() const {
    return m_rule;
}

void RuleDialog::presetChosen() {
    const int row = presets->currentRow();
    // The row is -1 when the list has no current item.
    if (row < 0) return;
    const Rule r = *Rule::preset(Rule::presetNames()[row]);
    text->setText(r.text());
    textEdited();
    if (m_rule) m_rule->name = r.name, m_rule->otsuEach = r.otsuEach;
}

void RuleDialog::textEdited() {
    QString why;
    // A fresh rule replaces the old one, so an edit by hand drops the preset's name and otsuEach.
    m_rule = Rule::parse(text->text(), &why);
    if (m_rule) {
        readBack->setText(QStringLiteral("規則：") + m_rule->text());
    } else {
        // The parser names the part it could not read: "in 'PART': ...".
        static const QRegularExpression part(QStringLiteral("^in '(.*)': "));
        const auto m = part.match(why);
        readBack->setText(m.hasMatch() ? QStringLiteral("「%1」が読めません").arg(m.captured(1))
                                       : QStringLiteral("条件を書いてください"));
    }
    // OK is enabled just while the text parses, so a dialog accepted with it has a rule to return.
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(bool(m_rule));
}
