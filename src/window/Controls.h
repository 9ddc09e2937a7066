#pragma once
// Thin adapters that give Qt's widgets the members and events the window relies on:
// indexed events for control arrays, a scroll bar whose Change is raised inside
// an assignment, labels that take the pointer over their rectangle, and so on.

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "window/ClassicText.h"

#include <cstdint>

QColor colourOf(std::int32_t bbggrr);
// A dotted frame along a widget's edge: the mark of the focus where the style draws none.
void paintFocusMark(QWidget* w);
// Whether a widget shows the focus mark: it has the focus, and the focus came by
// the keyboard (Tab or Shift+Tab), not by a click or by the program.
bool showsFocusMark(const QWidget* w);
// Starts noting how the focus arrives; once, before the window takes input.
void watchFocusReasons();
// Fills a widget's background with a colour value.
void setBackground(QWidget* w, std::int32_t bbggrr);

class HScrollBar : public QScrollBar {
    Q_OBJECT
  public:
    explicit HScrollBar(int index, QWidget* parent = nullptr);
    int Index() const { return m_index; }
    int Value() const { return value(); }
    // Assigning a different value raises Change before this returns; an equal one raises nothing.
    void assignValue(int v);

  signals:
    void Change(int Index); // after every change of the value
    void Scroll(int Index); // while the thumb is dragged

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void valueMoved(int value);
    int m_index;
    int m_assigning = 0;
    bool m_scrolled = false;
};

class TextBox : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit TextBox(int index, QWidget* parent = nullptr);
    int Index() const { return m_index; }
    // Text exactly as assigned, CR LF line breaks included.
    const QString& Text() const { return m_text; }
    // The box keeps its size; the text is set smaller only if it cannot fit.
    void setText(const QString& text);
    // The text as it is laid out and drawn inside the margin.
    const ClassicText& shownText() const { return m_shown; }
    static constexpr int kMargin = 1;
    static constexpr double kSmallestPoints = 6;

  signals:
    void Click(int Index);

  protected:
    // The release goes on to the text widget too, which ends its drag there.
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void layOut();
    int m_index;
    QString m_text;
    ClassicText m_shown;
};

// A label lies on its container and takes the pointer events over its rectangle.
class Label : public QLabel {
    Q_OBJECT
  public:
    explicit Label(QWidget* parent = nullptr);
    void setTransparent(bool on);
    void setAutoSize(bool on);
    void setCaption(const QString& text);
    // A word-wrapped label's text as it is laid out and drawn.
    ClassicText shownText() const;
    // The font a one-line caption is drawn with: its own, or condensed to the
    // box's width for a caption that would not fit.
    QFont shownFont() const;

  protected:
    // Word-wrapped text is laid out as in the classic toolkit; one line is Qt's.
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

  private:
    bool m_autoSize = false;
};

class CommandButton : public QPushButton {
    Q_OBJECT
  public:
    explicit CommandButton(const QString& caption, QWidget* parent = nullptr);
    void setFaceColour(std::int32_t bbggrr);

  signals:
    // Raised at the press of any mouse button, before the release.
    void MouseDown(int Button, int Shift, float X, float Y);

  protected:
    void mousePressEvent(QMouseEvent* e) override;
    // The second press of a double-click raises no MouseDown, but still clicks.
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

class OptionButton : public QRadioButton {
    Q_OBJECT
  public:
    OptionButton(int index, QWidget* parent = nullptr);
    int Index() const { return m_index; }
    bool Value() const { return isChecked(); }

  signals:
    void Click(int Index); // whenever the button becomes the one that is on

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int m_index;
};

// Exactly one option of a container is on. Qt's auto-exclusivity would reach into
// nested containers, so each container's options get a group of their own.
void groupOptions(QWidget* container, std::initializer_list<OptionButton*> options);

class CheckBox : public QCheckBox {
    Q_OBJECT
  public:
    explicit CheckBox(QWidget* parent = nullptr);
    int Value() const { return isChecked() ? 1 : 0; }

  protected:
    void paintEvent(QPaintEvent* event) override;
};

class Frame : public QFrame {
    Q_OBJECT
  public:
    Frame(bool border, QWidget* parent = nullptr);
};

// A straight line drawn on its container, beneath the windowed controls.
class LineControl : public QWidget {
    Q_OBJECT
  public:
    LineControl(QPoint from, QPoint to, std::int32_t bbggrr, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPoint m_from, m_to;
    QColor m_colour;
};
