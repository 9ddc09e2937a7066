#pragma once
// A picture box: a widget with a persistent image (background colour, picture and
// everything drawn while AutoRedraw is on) and a screen layer for what is drawn
// while it is off. Coordinates are in the box's scale; colours are 0x00BBGGRR.

#include "window/BoxOverlays.h"
#include "window/BoxView.h"

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>

using BoxColour = std::int32_t; // 0x00BBGGRR; -1 is no colour

// The one conversion between the system's colour values and Qt's.
QRgb toQRgb(BoxColour c);
BoxColour fromQRgb(QRgb c);

// Nearest-neighbour stretch of a region of src onto a region of dst (clipped to dst).
void stretchNearest(const QImage& src, const QRectF& from, QImage& dst, const QRect& to);

class PictureBox : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kBorder = 2;         // sunken single border, each side
    static constexpr int kTwipsPerPixel = 15; // at 96 dots per inch

    enum Mode { CopyPen = 13, XorPen = 7 };
    enum Style { Solid = 0, Dotted = 2 };
    enum ScaleModes { UserScale = 0, Twips = 1, Pixels = 3 };

    explicit PictureBox(QWidget* parent = nullptr);

    // Assigning a picture erases all drawing; a null image is the empty picture.
    const QImage& Picture() const { return m_picture; }
    void setPicture(const QImage& picture);
    // The current look: picture plus what was drawn while AutoRedraw was on.
    const QImage& Image() const { return m_image; }
    // What the box shows on the screen right now, in box pixels: the marks and
    // the outline over the look.
    QImage ScreenLook() const;

    // The selection outline: four lines through the corners (x1, y1) and (x2, y2),
    // dotted, one pixel, xor white with what is under them. It is shown over the
    // box and is never part of its image, so no read of the picture sees it; Cls,
    // a new picture and a new background take it away.
    void setOutline(double x1, double y1, double x2, double y2);
    bool hasOutline() const { return m_over.hasOutline(); }

    // Guides in box pixels (the reference's frame, a line being measured): solid
    // magenta over the box, never in its image. Cls leaves them.
    void setGuides(std::vector<QLine> lines);
    void clearGuides();
    const std::vector<QLine>& guides() const { return m_over.guides(); }
    // Regions' outlines and numbers, over the box, never in its image.
    void setRegions(std::vector<BoxOverlays::Outline> lines,
                    std::vector<BoxOverlays::Number> numbers);
    bool hasRegions() const { return m_over.hasRegions(); }

    // The scan's marks: yellow over the counted pixels, never in the image. Cls, a
    // new picture and a new background take them away; drawing over a mark hides it.
    // A mask of the inner size for a scan to write (the old marks' memory when it
    // fits; all clear when asked); the old marks are gone.
    QImage takeMarkMask(bool cleared);
    // Shows a mask's rows [0, rows); a running scan shows more as it goes.
    void showMarks(QImage mask, int rows);
    void showMarkRows(int rows);
    // One mark, as the per-pixel scan makes them.
    void Mark(int x, int y);
    void clearMarks();
    bool hasMarks() const { return m_over.hasMarks(); }

    bool AutoRedraw() const { return m_autoRedraw; }
    void setAutoRedraw(bool on) { m_autoRedraw = on; }
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool on);

    int ScaleMode() const { return m_scaleMode; }
    void setScaleMode(int mode);
    double ScaleWidth() const;
    double ScaleHeight() const;
    void setScaleWidth(double w);
    void setScaleHeight(double h);

    double CurrentX() const { return m_curX; }
    double CurrentY() const { return m_curY; }
    void setCurrentX(double x) { m_curX = x; }
    void setCurrentY(double y) { m_curY = y; }

    BoxColour BackColor() const { return m_back; }
    void setBackColor(BoxColour c); // erases the drawing, as a new background does
    BoxColour ForeColor() const { return m_fore; }
    void setForeColor(BoxColour c) { m_fore = c; }
    int DrawWidth() const { return m_drawWidth; }
    void setDrawWidth(int w) { m_drawWidth = w < 1 ? 1 : w; }
    int DrawStyle() const { return m_drawStyle; }
    void setDrawStyle(int s) { m_drawStyle = s; }
    int DrawMode() const { return m_drawMode; }
    void setDrawMode(int m) { m_drawMode = m; }
    double FontSize() const { return m_fontSize; }
    void setFontSize(double pt) { m_fontSize = pt; }
    void setMousePointer(int pointer); // 0 default, 1 arrow, 2 cross

    // Outer size, border included, in twips.
    int Width() const { return boxSize().width() * kTwipsPerPixel; }
    int Height() const { return boxSize().height() * kTwipsPerPixel; }
    // The outer size in pixels as the box is laid out, whatever part the view shows.
    QSize boxSize() const { return m_viewSized ? m_box : size(); }
    void setWidth(int twips);
    void setHeight(int twips);

    void Cls();
    void Line(double x1, double y1, double x2, double y2);
    void LineTo(double x2, double y2); // Line -(x2, y2) from the current point
    void PSet(double x, double y, BoxColour colour);
    void Print(const QString& text);
    // Draws a region of a picture, stretched without smoothing, into a region of the box.
    void PaintPicture(const QImage& picture, double destX, double destY, double destWidth,
                      double destHeight, double srcX, double srcY, double srcWidth,
                      double srcHeight);
    // A point of the widget in the box's scale; in the pixel scale, the pixel drawn there.
    QPointF scalePoint(QPointF widgetPos) const;
    // Where the pointer last moved over the box, in its scale, as MouseMove said.
    QPointF lastPointer() const { return scalePoint(m_dragAt); }
    // The box pixel the pointer rests over now, at the view as it is now; none
    // when the pointer is off the shown inner area or has left the box.
    std::optional<QPoint> pixelUnderPointer() const;
    // Where the pointer is, in the widget's coordinates, when it came by no mouse
    // event of the box's own (a drop).
    void notePointer(QPointF widgetPos);
    // A button went down on the box and is not yet let go.
    bool buttonsHeld() const { return m_dragButtons != Qt::NoButton; }

    // GetPixel on the persistent image: 0x00BBGGRR, or -1 outside it.
    BoxColour GetPixel(int x, int y) const;

    // Row access for tight loops; endDirectDraw says which pixels changed.
    QImage& beginDirectDraw();
    // Frees the spare image (m_spare) and the marks' memory, as before a file is read.
    void dropSpare() {
        m_spare = QImage();
        repaintPixels(m_over.dropMarks());
    }
    void endDirectDraw(const QRect& changed);

    // ---- the view: how much of the box the screen shows, and at what scale. It is
    // display only: the box's size, scale, image and drawing stay in box pixels.
    using ViewScale = BoxView::Scale;
    ViewScale viewScale() const { return m_view.scale(); }
    // The display pixel shown at the inner corner, kept within the extent.
    QPoint viewOrigin() const { return m_view.origin(); }
    void setView(ViewScale scale, QPoint origin);
    void setViewOrigin(QPoint origin) { setView(viewScale(), origin); }
    // The whole inner area at the view scale, in display pixels.
    QSize viewExtent() const;
    // The most the box may take on the screen, border included; empty for no limit.
    void setViewLimit(QSize outer);
    // The inner area the screen shows, in display pixels.
    QSize shownInner() const;
    // A corner of a rectangle at the pointer's box pixel: on a reduced view the last
    // shown column and row stand for the picture's far edges, which the pointer
    // could not otherwise reach there.
    QPoint reachEdges(QPoint boxPixel) const;
    // Box pixels in the widget's coordinates at the view (covering every pixel touched).
    QRect toWidget(const QRect& boxPixels) const;

    // The form every picture of the system takes.
    static QImage normalised(const QImage& picture, BoxColour background);

  signals:
    void MouseDown(int Button, int Shift, float X, float Y);
    void MouseMove(int Button, int Shift, float X, float Y);
    void MouseUp(int Button, int Shift, float X, float Y);
    // The second press of a double-click, after its MouseDown.
    void DblClick(int Button, int Shift, float X, float Y);
    // The view's scale, origin or shown size changed (scroll bars follow it).
    void viewChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    static int buttonCode(Qt::MouseButtons b);
    static int shiftCode(Qt::KeyboardModifiers m);
    QSize innerSize() const;
    void setBoxSize(QSize outer);
    void applyView();
    void lookChanged(const QRect& boxPixels);
    // Box pixels whose look changed: the view follows and the screen repaints them.
    void repaintPixels(const QRect& boxPixels);
    void followPointer(QMouseEvent* event);
    void autoScrollStep();
    double pixelsPerUnitX() const;
    double pixelsPerUnitY() const;
    QPoint toPixel(double x, double y) const;
    QImage& target();
    // Memory for a picture of the persistent image's size and format: the spare, or fresh.
    QImage takeSpareOrFresh();
    void syncImageSize();
    void updateBorder();
    void changed(const QRect& pixels);
    // samePicture: the box's picture is the one the image was made from.
    void rebuildImage(QSize inner, bool samePicture = false);
    void drawSegment(double x1, double y1, double x2, double y2);
    void emitMouse(QMouseEvent* event, int buttons,
                   void (PictureBox::*signal)(int, int, float, float));
    QPointF exactPosition(const QMouseEvent* event) const;
    bool overBorder(const QMouseEvent* event) const;
    bool pressOffBox(const QMouseEvent* event);
    void clearOverlays();

    QImage m_picture;
    QImage m_image; // persistent
    // A drawing over the picture that the bare picture replaced, held by nothing
    // else: the next copy of the picture goes into its memory, which the kernel
    // would otherwise have to clear first. It never raises memory above where it
    // stood at the drop; any other picture frees it.
    QImage m_spare;
    QImage m_screen; // null while the screen shows the persistent image
    QRect m_drawn;   // what was drawn into the persistent image since it was rebuilt
    BoxOverlays m_over;
    bool m_gestureOffBox = false; // a press on the border: its drag and release raise nothing
    bool m_autoRedraw = false;
    bool m_autoSize = false;
    int m_scaleMode = Twips;
    double m_scaleW = 0, m_scaleH = 0; // user scale
    double m_curX = 0, m_curY = 0;
    BoxColour m_back = 0xFFFFFF;
    BoxColour m_fore = 0;
    int m_drawWidth = 1;
    int m_drawStyle = Solid;
    int m_drawMode = CopyPen;
    double m_fontSize = 9;

    // The view (display only), and the widget's size that follows it.
    BoxView m_view;
    QSize m_limit;            // empty: the box shows whole
    QSize m_box;              // outer size as laid out, while the view sizes the widget
    bool m_viewSized = false; // the widget's size is the view's, not the box's
    // A drag held past the shown edge scrolls along.
    QTimer m_autoScroll;
    QPointF m_dragAt;
    Qt::MouseButtons m_dragButtons;
    bool m_pointerIn = false; // the pointer is over the box (it entered, or moved there)
};
