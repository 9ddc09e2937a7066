#pragma once
// 「操作一覧」: what can be done in a window, in sections of rows, each row the
// keys or the gesture, what it does, and a button that does it. It knows
// nothing of what the rows do: each row brings its own action.

#include <QDialog>
#include <QKeySequence>
#include <QList>
#include <functional>
#include <vector>

class QPushButton;

class KeyList : public QDialog {
    Q_OBJECT
  public:
    struct Row {
        QString keys; // as the user does it: 「Ctrl+C」, 「Shift+ドラッグ」
        QList<QKeySequence> sequences; // the keys among them that are shortcuts
        QString what;                  // what it does
        QString button;                // the button's caption
        std::function<void()> action;  // none: the button is disabled
    };
    struct Section {
        QString title;
        std::vector<Row> rows;
    };

    KeyList(QWidget* parent, std::vector<Section> sections);

    // Every row, section after section, and its button, in the same order.
    const std::vector<Row>& rows() const { return m_rows; }
    const std::vector<QPushButton*>& buttons() const { return m_buttons; }

  private:
    std::vector<Row> m_rows;
    std::vector<QPushButton*> m_buttons;
};
