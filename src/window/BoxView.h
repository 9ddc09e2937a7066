#pragma once
// A picture box's view: the scale and the origin at which the screen shows the
// box's pixels, and the rendering of what it shows. Display only: the box's
// pixels, scale and size stay as they are.

#include "window/BoxOverlays.h"

#include <QImage>
#include <QLine>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>

class BoxView {
  public:
    struct Scale {
        int num = 1, den = 1; // a reduced fraction; above 1 only whole numbers
        double value() const { return double(num) / den; }
        bool operator==(const Scale&) const = default;
    };
    // Made valid: reduced, whole above 1, at least 1/64.
    static Scale normalised(Scale s);

    Scale scale() const { return m_scale; }
    QPoint origin() const { return m_origin; }
    // False when nothing changed.
    bool setScale(Scale s);
    void setOrigin(QPoint o) { m_origin = o; }

    // The whole inner area of the given size at the scale, in display pixels.
    QSize extent(QSize inner) const;
    // The display pixels (from the view's own corner) that box pixels touch.
    QRect toDisplay(const QRect& box) const;
    // A display position (from the view's corner) in box pixels, fractional.
    QPointF toBox(QPointF display) const;
    // The display pixel holding a box pixel's centre.
    QPoint holder(QPoint box) const;

    // The box's look changed in these box pixels (all of it when null).
    void lookChanged(const QRect& box);
    // The display pixels `display` of the look with its overlays, k x k image
    // pixels each (k, the screen's whole scale), background where no box pixel is.
    QImage render(const QImage& look, const BoxOverlays& over, const QRect& display, int k,
                  QRgb back);

  private:
    void refreshReduced(const QImage& look, const BoxOverlays& over, Scale device, QRgb back);

    Scale m_scale;
    QPoint m_origin;
    // The look with its marks at a reduced device scale, made once and then
    // redone only where the look changes.
    QImage m_reduced;
    Scale m_reducedAt;
    QRect m_stale; // box pixels changed since; null when the cache holds
    bool m_valid = false;
};
