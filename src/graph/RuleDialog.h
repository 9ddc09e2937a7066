#pragma once
// 「色の規則」: the presets, the rule's conditions as text to edit, and the rule
// as it reads back.

#include "core/Rule.h"

#include <QDialog>
#include <optional>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;

class RuleDialog : public QDialog {
  public:
    RuleDialog(QWidget* parent, const std::optional<Rule>& current);
    // The rule as it stands: a preset keeps its name until its text is edited.
    std::optional<Rule> rule() const;

    QListWidget* presets = nullptr;
    QLineEdit* text = nullptr;
    QLabel* readBack = nullptr;

  private:
    void presetChosen();
    void textEdited();
    QDialogButtonBox* m_buttons = nullptr;
    std::optional<Rule> m_rule;
};
