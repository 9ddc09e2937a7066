#pragma once
// The work area's room on the window, from the box's laid-out corner to the
// window's right and bottom edges: scroll bars at those edges when the box's
// view is larger than the room, the wheel, and the steps of the view scale.
// It moves and scales what is shown, never the picture.

#include "window/PictureBox.h"

#include <QObject>
#include <QScrollBar>
#include <optional>

class WorkView : public QObject {
    Q_OBJECT
  public:
    using Scale = PictureBox::ViewScale;
    WorkView(QWidget* window, PictureBox* box);

    // The keys' steps; none while a button is held, so that a drag or a stroke
    // under way keeps the scale its points were taken at.
    void zoomIn();     // the next step up, about the centre
    void zoomOut();    // the next step down, about the centre
    void actualSize(); // 100 %
    void fitByKey();   // fit(), from the keyboard; the pictures after it open fitted too
    void fit();        // the whole picture in the room
    // A new picture: 100 %, from its corner; fitted while a series is fitted.
    void reset();
    // A new scale keeping the box pixel under a point of the box where it is.
    void zoomAt(Scale scale, QPointF boxPos);

    QScrollBar* horizontal() const { return m_h; }
    QScrollBar* vertical() const { return m_v; }
    // "Pixanta", with the view scale after it unless it is 100 %.
    static QString caption(Scale scale);
    // Words the caption carries after the program's name, before the view scale.
    void setCaptionLead(const QString& lead);
    // The steps the keys and the wheel go through.
    static const std::vector<Scale>& steps();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void relayout();
    void step(int direction, QPointF about);
    QSize room() const;
    // The scale that shows the whole picture in the room; none without room.
    std::optional<Scale> fitScale() const;
    QPointF centre() const;

    QWidget* m_window;
    PictureBox* m_box;
    QPoint m_corner; // the box's laid-out place
    QSize m_laidOut; // the room in the window as laid out
    QScrollBar* m_h;
    QScrollBar* m_v;
    bool m_busy = false;
    QString m_lead;
    void showCaption();
    int m_wheelZoom = 0;    // Ctrl+wheel eighths of a degree not yet used
    bool m_fitting = false; // Ctrl+9 was the last word on the scale
};
