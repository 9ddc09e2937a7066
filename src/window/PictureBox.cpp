#include "window/PictureBox.h"
#include "core/BigImage.h"
#include "core/Parallel.h"
#include "core/Picture.h"
#include "window/Controls.h"
#include "window/Plot.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr int kDotsPerMeter96 = 3780; // 96 dpi, so point sizes match the screen

QImage blank(QSize size, BoxColour back) {
    QImage img(size, QImage::Format_RGB32);
    if (img.isNull()) return img;
    img.setDotsPerMeterX(kDotsPerMeter96);
    img.setDotsPerMeterY(kDotsPerMeter96);
    img.fill(QColor::fromRgb(toQRgb(back)));
    return img;
}

int roundToInt(double v) {
    if (!(v > -1e9)) return -1000000000; // NaN and far off both land far off the image
    if (v > 1e9) return 1000000000;
    return static_cast<int>(std::floor(v + 0.5));
}

void applyPixel(QRgb* p, QRgb colour, bool xorPen) {
    if (xorPen)
        *p ^= (colour & 0x00FFFFFFu); // keeps the alpha byte of RGB32
    else
        *p = colour;
}

} // namespace

QRgb toQRgb(BoxColour c) {
    const auto v = static_cast<std::uint32_t>(c);
    return qRgb(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

BoxColour fromQRgb(QRgb c) {
    return BoxColour(qRed(c)) | (BoxColour(qGreen(c)) << 8) | (BoxColour(qBlue(c)) << 16);
}

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    m_image = blank(innerSize(), m_back);
    m_autoScroll.setInterval(30);
    connect(&m_autoScroll, &QTimer::timeout, this, &PictureBox::autoScrollStep);
}

QSize PictureBox::innerSize() const {
    const QSize box = boxSize();
    return QSize(std::max(0, box.width() - 2 * kBorder), std::max(0, box.height() - 2 * kBorder));
}

QImage PictureBox::normalised(const QImage& picture, BoxColour background) {
    return picture::flattened(picture, toQRgb(background));
}

void PictureBox::setPicture(const QImage& picture) {
    // The bare picture back in place of a drawing over it (a Shift+click after
    // marks, say) lets the drawing's memory serve the next copy of it.
    const bool same = !picture.isNull() && picture.constBits() == m_picture.constBits();
    m_picture = normalised(picture, m_back);
    m_screen = QImage();
    m_over.clearOutline();
    if (same)
        m_over.clearMarks(); // their memory serves the next scan
    else
        m_over.dropMarks();
    const QSize inner = (m_autoSize && !m_picture.isNull()) ? m_picture.size() : innerSize();
    rebuildImage(inner, same);
    if (inner != innerSize())
        setBoxSize(QSize(inner.width() + 2 * kBorder, inner.height() + 2 * kBorder));
    update();
}

void PictureBox::rebuildImage(QSize inner, bool samePicture) {
    m_drawn = QRect();
    lookChanged(QRect());
    if (!m_picture.isNull() && m_picture.size() == inner) {
        if (!samePicture)
            m_spare = QImage();
        else if (m_image.isDetached() && m_image.size() == inner &&
                 m_image.format() == m_picture.format())
            m_spare = std::move(m_image);
        m_image = m_picture; // shared until something is drawn
        // Qt keeps the density as a double; a JPEG without one reads 3779.53, and
        // setting 3780 over it would copy the whole picture.
        if (m_image.dotsPerMeterX() != kDotsPerMeter96) m_image.setDotsPerMeterX(kDotsPerMeter96);
        if (m_image.dotsPerMeterY() != kDotsPerMeter96) m_image.setDotsPerMeterY(kDotsPerMeter96);
        return;
    }
    m_spare = QImage();
    m_image = blank(inner, m_back);
    if (!m_picture.isNull() && !m_image.isNull()) {
        QPainter p(&m_image);
        p.drawImage(0, 0, m_picture);
    }
}

void PictureBox::setAutoSize(bool on) {
    m_autoSize = on;
    if (on && !m_picture.isNull()) setPicture(m_picture);
}

void PictureBox::setScaleMode(int mode) {
    if (mode == UserScale) {
        m_scaleW = ScaleWidth();
        m_scaleH = ScaleHeight();
    }
    m_scaleMode = mode;
}

double PictureBox::ScaleWidth() const {
    switch (m_scaleMode) {
    case Pixels:
        return innerSize().width();
    case UserScale:
        return m_scaleW;
    default:
        return double(innerSize().width()) * kTwipsPerPixel;
    }
}

double PictureBox::ScaleHeight() const {
    switch (m_scaleMode) {
    case Pixels:
        return innerSize().height();
    case UserScale:
        return m_scaleH;
    default:
        return double(innerSize().height()) * kTwipsPerPixel;
    }
}

void PictureBox::setScaleWidth(double w) {
    setScaleMode(UserScale);
    m_scaleW = w;
}

void PictureBox::setScaleHeight(double h) {
    setScaleMode(UserScale);
    m_scaleH = h;
}

double PictureBox::pixelsPerUnitX() const {
    const double sw = ScaleWidth();
    return sw != 0 ? innerSize().width() / sw : 0;
}

double PictureBox::pixelsPerUnitY() const {
    const double sh = ScaleHeight();
    return sh != 0 ? innerSize().height() / sh : 0;
}

QPoint PictureBox::toPixel(double x, double y) const {
    return QPoint(roundToInt(x * pixelsPerUnitX()), roundToInt(y * pixelsPerUnitY()));
}

void PictureBox::setBackColor(BoxColour c) {
    m_back = c;
    m_picture = normalised(m_picture, c);
    m_screen = QImage();
    clearOverlays();
    rebuildImage(innerSize());
    update();
}

void PictureBox::setMousePointer(int pointer) {
    switch (pointer) {
    case 1:
        setCursor(Qt::ArrowCursor);
        break;
    case 2:
        setCursor(Qt::CrossCursor);
        break;
    default:
        unsetCursor();
        break;
    }
}

void PictureBox::setWidth(int twips) {
    setBoxSize(QSize(roundToInt(double(twips) / kTwipsPerPixel), boxSize().height()));
}

void PictureBox::setHeight(int twips) {
    setBoxSize(QSize(boxSize().width(), roundToInt(double(twips) / kTwipsPerPixel)));
}

namespace {
// The first drawing on a picture that is shared (with the undo copy, say) copies
// it into own; on every core, not in one thread's memcpy.
void detachInParallel(QImage& img, QImage own) {
    if (own.isNull()) return; // no memory: Qt's own detach reports it
    own.setDotsPerMeterX(img.dotsPerMeterX());
    own.setDotsPerMeterY(img.dotsPerMeterY());
    const uchar* from = img.constBits();
    uchar* to = own.bits();
    const qsizetype stride = img.bytesPerLine();
    auto slices = sliceRows(0, img.height(), 64);
    forEachSlice(slices, [&](const RowSlice& r) {
        std::memcpy(to + stride * r.begin, from + stride * r.begin,
                    size_t(stride) * size_t(r.end - r.begin));
    });
    img = own;
}
} // namespace

QImage PictureBox::takeSpareOrFresh() {
    if (m_spare.size() == m_image.size() && m_spare.format() == m_image.format())
        return std::exchange(m_spare, QImage());
    m_spare = QImage(); // freed before the new one is taken
    return bigImage(m_image.width(), m_image.height(), m_image.format());
}

QImage& PictureBox::target() {
    syncImageSize();
    if (m_autoRedraw) {
        if (!m_image.isNull() && !m_image.isDetached())
            detachInParallel(m_image, takeSpareOrFresh());
        if (!m_screen.isNull()) { // the screen shows the persistent image again
            m_screen = QImage();
            lookChanged(QRect());
            update();
        }
        return m_image;
    }
    if (m_screen.isNull()) m_screen = m_image.copy();
    return m_screen;
}

void PictureBox::changed(const QRect& pixels) {
    if (pixels.isEmpty()) return;
    if (m_autoRedraw) m_drawn |= pixels;
    repaintPixels(pixels);
}

void PictureBox::repaintPixels(const QRect& pixels) {
    if (pixels.isEmpty()) return;
    lookChanged(pixels);
    update(toWidget(pixels).adjusted(-1, -1, 1, 1));
}

void PictureBox::Cls() {
    // Only what was drawn is repainted: a selection drag clears at every move.
    QRect gone;
    if (!m_screen.isNull()) gone = QRect(QPoint(0, 0), innerSize());
    if (m_autoRedraw && !m_drawn.isEmpty()) {
        gone |= m_drawn;
        rebuildImage(innerSize(), true);
    }
    // With AutoRedraw off only what went to the screen alone goes.
    m_screen = QImage();
    gone |= m_over.clearMarks();
    gone |= m_over.clearOutline();
    m_curX = 0;
    m_curY = 0;
    repaintPixels(gone);
}

void PictureBox::setOutline(double x1, double y1, double x2, double y2) {
    update(toWidget(m_over.clearOutline()).adjusted(-1, -1, 1, 1));
    m_over.setOutline(toPixel(x1, y1), toPixel(x2, y2));
    // Each line's own pixels: a long band repaints its edges, not what they enclose.
    for (const QLine& l : m_over.outline())
        update(toWidget(QRect(l.p1(), l.p2()).normalized()).adjusted(-1, -1, 1, 1));
}

// Guides are drawn over the view as it is: nothing below them needs redoing.
void PictureBox::setGuides(std::vector<QLine> lines) {
    clearGuides();
    m_over.setGuides(std::move(lines));
    for (const QLine& l : m_over.guides())
        update(toWidget(QRect(l.p1(), l.p2()).normalized()).adjusted(-1, -1, 1, 1));
}

void PictureBox::clearGuides() {
    const QRect gone = m_over.clearGuides();
    if (!gone.isEmpty()) update(toWidget(gone).adjusted(-1, -1, 1, 1));
}

void PictureBox::setRegions(std::vector<BoxOverlays::Outline> lines,
                            std::vector<BoxOverlays::Number> numbers) {
    // The numbers reach past their box pixel: the whole of what was and is shown.
    const QRect before = m_over.regionBounds();
    m_over.setRegions(std::move(lines), std::move(numbers));
    const QRect all = before | m_over.regionBounds();
    if (!all.isEmpty()) update(toWidget(all).adjusted(-2, -2, 40, 12));
}

void PictureBox::clearOverlays() {
    m_over.clearOutline();
    m_over.dropMarks();
}

QImage PictureBox::takeMarkMask(bool cleared) {
    syncImageSize();
    repaintPixels(m_over.clearMarks());
    return m_over.takeMask(m_image.size(), cleared);
}

void PictureBox::showMarks(QImage mask, int rows) {
    repaintPixels(m_over.clearMarks());
    m_over.setMarks(std::move(mask), rows);
    repaintPixels(QRect(0, 0, m_image.width(), rows));
}

void PictureBox::showMarkRows(int rows) {
    m_over.showRows(rows);
    repaintPixels(QRect(0, 0, m_image.width(), rows));
}

void PictureBox::Mark(int x, int y) {
    syncImageSize();
    if (x < 0 || y < 0 || x >= m_image.width() || y >= m_image.height()) return;
    if (!m_over.hasMarks())
        m_over.setMarks(m_over.takeMask(m_image.size(), true), m_image.height());
    m_over.mark(x, y);
    repaintPixels(QRect(x, y, 1, 1));
}

void PictureBox::clearMarks() {
    repaintPixels(m_over.clearMarks());
}

QImage PictureBox::ScreenLook() const {
    QImage look = m_screen.isNull() ? m_image : m_screen;
    if (look.isNull()) return look;
    if (m_over.hasMarks()) m_over.paintMarks(look, QPoint(0, 0));
    if (m_over.hasOutline()) BoxOverlays::drawOutline(look, QPoint(0, 0), 1, m_over.outline());
    if (m_over.hasRegions())
        BoxOverlays::drawRegions(look, QPoint(0, 0), 1, m_over.regionLines(),
                                 m_over.regionNumbers(), [](QPoint p) { return p; });
    if (m_over.hasGuides()) BoxOverlays::drawGuides(look, QPoint(0, 0), 1, m_over.guides());
    return look;
}

void PictureBox::drawSegment(double x1, double y1, double x2, double y2) {
    QImage& img = target();
    if (img.isNull()) return;
    const QPoint a = toPixel(x1, y1), b = toPixel(x2, y2);
    const QRgb colour = toQRgb(m_fore);
    const bool xorPen = m_drawMode == XorPen;
    // What is drawn over a mark hides it, as paint over paint.
    auto put = [&](int x, int y) {
        applyPixel(reinterpret_cast<QRgb*>(img.scanLine(y)) + x, colour, xorPen);
        m_over.unmark(x, y);
    };
    const QRect r = m_drawWidth <= 1 ? plot::thinLine(img.width(), img.height(), a.x(), a.y(),
                                                      b.x(), b.y(), m_drawStyle == Dotted, put)
                                     : plot::wideLine(img.width(), img.height(), a.x(), a.y(),
                                                      b.x(), b.y(), m_drawWidth, put);
    changed(r);
}

void PictureBox::Line(double x1, double y1, double x2, double y2) {
    drawSegment(x1, y1, x2, y2);
    m_curX = x2;
    m_curY = y2;
}

void PictureBox::LineTo(double x2, double y2) {
    Line(m_curX, m_curY, x2, y2);
}

void PictureBox::PSet(double x, double y, BoxColour colour) {
    const BoxColour fore = m_fore;
    m_fore = colour;
    drawSegment(x, y, x, y);
    m_fore = fore;
    m_curX = x;
    m_curY = y;
}

void PictureBox::Print(const QString& text) {
    QImage& img = target();
    if (img.isNull()) return;
    QFont f = font();
    f.setPointSizeF(m_fontSize > 0 ? m_fontSize : 9);
    const QPoint at = toPixel(m_curX, m_curY);
    QRect box;
    {
        QPainter p(&img);
        p.setFont(f);
        p.setPen(QColor::fromRgb(toQRgb(m_fore)));
        const QFontMetrics fm = p.fontMetrics();
        p.drawText(QPointF(at.x(), at.y() + fm.ascent()), text);
        box = QRect(at.x(), at.y(), fm.horizontalAdvance(text) + 2, fm.height());
        // The next Print starts on the next line, at the left edge.
        const double ppy = pixelsPerUnitY();
        m_curY += ppy > 0 ? fm.height() / ppy : 0;
    }
    m_curX = 0;
    changed(box);
}

void PictureBox::PaintPicture(const QImage& picture, double destX, double destY, double destWidth,
                              double destHeight, double srcX, double srcY, double srcWidth,
                              double srcHeight) {
    QImage& img = target();
    if (img.isNull() || picture.isNull()) return;
    const QPoint d0 = toPixel(destX, destY), d1 = toPixel(destX + destWidth, destY + destHeight);
    const QRect to(d0, QSize(d1.x() - d0.x(), d1.y() - d0.y()));
    stretchNearest(picture, QRectF(srcX, srcY, srcWidth, srcHeight), img, to);
    changed(to.intersected(img.rect()));
}

void stretchNearest(const QImage& picture, const QRectF& from, QImage& dst, const QRect& to) {
    if (picture.isNull() || dst.isNull() || to.width() <= 0 || to.height() <= 0) return;
    if (!(from.width() > 0) || !(from.height() > 0)) return;
    const QImage src = picture.format() == QImage::Format_RGB32
                           ? picture
                           : picture.convertToFormat(QImage::Format_RGB32);
    const QRect clip = to.intersected(dst.rect());
    if (clip.isEmpty() || src.isNull()) return;
    // Each target pixel takes the source pixel under its centre.
    std::vector<int> col(size_t(clip.width()));
    for (int x = 0; x < clip.width(); ++x) {
        const double s = from.x() + (clip.x() + x - to.x() + 0.5) * from.width() / to.width();
        col[size_t(x)] = std::clamp(int(std::floor(s)), 0, src.width() - 1);
    }
    const uchar* srcBits = src.constBits();
    const qsizetype srcStride = src.bytesPerLine();
    uchar* dstBits = dst.bits(); // detached here, once, before the workers start
    const qsizetype dstStride = dst.bytesPerLine();
    auto slices = sliceRows(clip.top(), clip.bottom() + 1, 64);
    forEachSlice(slices, [&](const RowSlice& s) {
        for (int y = s.begin; y < s.end; ++y) {
            const double t = from.y() + (y - to.y() + 0.5) * from.height() / to.height();
            const int srow = std::clamp(int(std::floor(t)), 0, src.height() - 1);
            const auto* in = reinterpret_cast<const QRgb*>(srcBits + srcStride * srow);
            auto* out = reinterpret_cast<QRgb*>(dstBits + dstStride * y) + clip.x();
            for (int x = 0; x < clip.width(); ++x) out[x] = in[col[size_t(x)]];
        }
    });
}

BoxColour PictureBox::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_image.width() || y >= m_image.height()) return -1;
    return fromQRgb(reinterpret_cast<const QRgb*>(m_image.constScanLine(y))[x]);
}

QImage& PictureBox::beginDirectDraw() {
    return target();
}

void PictureBox::endDirectDraw(const QRect& changedPixels) {
    changed(changedPixels);
}

// QWidget's own handlers repaint the whole widget; only the border changes.
void PictureBox::focusInEvent(QFocusEvent*) {
    updateBorder();
}

void PictureBox::focusOutEvent(QFocusEvent*) {
    updateBorder();
}

// The border alone, where the focus mark lies: the picture is not repainted.
void PictureBox::updateBorder() {
    update(QRegion(rect()) - QRegion(rect().adjusted(kBorder, kBorder, -kBorder, -kBorder)));
}

void PictureBox::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QRect all = rect();
    // Sunken three-dimensional border, two pixels wide; filled rather than stroked,
    // so that each ring covers its whole pixel at any screen scale.
    const int w = all.width(), h = all.height();
    const QColor outerTopLeft(160, 160, 160), innerTopLeft(105, 105, 105);
    const QColor outerBottomRight(255, 255, 255), innerBottomRight(227, 227, 227);
    p.fillRect(0, 0, w, 1, outerTopLeft);
    p.fillRect(0, 0, 1, h, outerTopLeft);
    p.fillRect(1, 1, w - 2, 1, innerTopLeft);
    p.fillRect(1, 1, 1, h - 2, innerTopLeft);
    p.fillRect(0, h - 1, w, 1, outerBottomRight);
    p.fillRect(w - 1, 0, 1, h, outerBottomRight);
    p.fillRect(1, h - 2, w - 2, 1, innerBottomRight);
    p.fillRect(w - 2, 1, 1, h - 2, innerBottomRight);
    if (showsFocusMark(this)) { // on the border's outer ring, never over the picture
        p.setPen(QPen(QColor(0, 0, 0), 1, Qt::DotLine));
        p.drawRect(all.adjusted(0, 0, -1, -1));
    }
    const QRect inner(QPoint(kBorder, kBorder), shownInner());
    const QRect damaged = event->rect().intersected(inner);
    if (damaged.isEmpty()) return;
    const QImage& look = m_screen.isNull() ? m_image : m_screen;
    const QPoint shift = viewOrigin() - QPoint(kBorder, kBorder); // widget to display pixels
    const bool plain = viewScale() == ViewScale{} && !m_over.hasMarks() && !m_over.hasOutline() &&
                       !m_over.hasGuides() && !m_over.hasRegions();
    // The screen's whole scale: the view is rendered at its device pixels.
    const int k = std::max(1, int(std::lround(devicePixelRatioF())));
    for (const QRect& r : event->region()) {
        const QRect widget = r.intersected(inner);
        if (widget.isEmpty()) continue;
        if (plain) { // the look as it is: nothing to compose
            p.fillRect(widget, QColor::fromRgb(toQRgb(m_back)));
            const QRect src = widget.translated(shift).intersected(look.rect());
            if (!src.isEmpty()) p.drawImage(src.topLeft() - shift, look, src);
            continue;
        }
        QImage part = m_view.render(look, m_over, widget.translated(shift), k, toQRgb(m_back));
        part.setDevicePixelRatio(k);
        p.drawImage(widget.topLeft(), part);
    }
}

void PictureBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    syncImageSize();
}

void PictureBox::enterEvent(QEnterEvent* event) {
    m_dragAt = event->position();
    m_pointerIn = true;
    QWidget::enterEvent(event);
}

void PictureBox::leaveEvent(QEvent* event) {
    m_pointerIn = false;
    QWidget::leaveEvent(event);
}

void PictureBox::hideEvent(QHideEvent* event) {
    m_pointerIn = false;
    m_autoScroll.stop();
    QWidget::hideEvent(event);
}

void PictureBox::syncImageSize() {
    // A hidden widget hears of its new size only when shown; drawing asks here first.
    const QSize inner = innerSize();
    if (inner == m_image.size()) return;
    // The persistent image follows the box's size and keeps what was drawn.
    const QImage old = m_image;
    m_image = blank(inner, m_back);
    if (!old.isNull() && !m_image.isNull()) {
        QPainter p(&m_image);
        p.drawImage(0, 0, old);
        m_drawn = m_image.rect(); // no longer the bare picture
    }
    m_screen = QImage();
    lookChanged(QRect());
}

void PictureBox::showEvent(QShowEvent* event) {
    // A box shown anew is painted from its persistent image: screen-only drawing is lost.
    if (!m_screen.isNull()) lookChanged(QRect());
    m_screen = QImage();
    QWidget::showEvent(event);
}

int PictureBox::buttonCode(Qt::MouseButtons b) {
    return ((b & Qt::LeftButton) ? 1 : 0) | ((b & Qt::RightButton) ? 2 : 0) |
           ((b & Qt::MiddleButton) ? 4 : 0);
}
int PictureBox::shiftCode(Qt::KeyboardModifiers m) {
    return ((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::ControlModifier) ? 2 : 0) |
           ((m & Qt::AltModifier) ? 4 : 0);
}

QPointF PictureBox::scalePoint(QPointF widgetPos) const {
    // Display pixels from the inner corner, then box pixels under the view.
    const QPointF pos = m_view.toBox(widgetPos - QPointF(kBorder, kBorder) + QPointF(viewOrigin()));
    if (m_scaleMode == Pixels) {
        // The pixel drawn under the pointer, at any screen scale: positions are
        // fractional there, and rounding would reach the neighbour.
        return QPointF(std::floor(pos.x()), std::floor(pos.y()));
    }
    const double ppx = pixelsPerUnitX(), ppy = pixelsPerUnitY();
    return QPointF(ppx > 0 ? pos.x() / ppx : 0, ppy > 0 ? pos.y() / ppy : 0);
}

void PictureBox::emitMouse(QMouseEvent* event, int buttons,
                           void (PictureBox::*signal)(int, int, float, float)) {
    const QPointF at = scalePoint(exactPosition(event));
    event->accept();
    emit(this->*signal)(buttons, shiftCode(event->modifiers()), float(at.x()), float(at.y()));
}

QPointF PictureBox::exactPosition(const QMouseEvent* event) const {
    // Qt rounds a widget event's own position (and the global one) to whole
    // logical pixels; the position in the window keeps the fraction that a
    // screen scale above 1 gives.
    // An event sent straight to the box carries its own position there instead.
    const QPointF exact = event->scenePosition() - QPointF(mapTo(window(), QPoint(0, 0)));
    const QPointF rounded = event->position();
    if (std::abs(exact.x() - rounded.x()) <= 0.5 && std::abs(exact.y() - rounded.y()) <= 0.5)
        return exact;
    return rounded;
}

bool PictureBox::overBorder(const QMouseEvent* event) const {
    const QPointF p = exactPosition(event);
    return p.x() < kBorder || p.y() < kBorder || p.x() >= width() - kBorder ||
           p.y() >= height() - kBorder;
}

// The border is not drawing area; a gesture begun there stays silent.
bool PictureBox::pressOffBox(const QMouseEvent* event) {
    if (m_gestureOffBox || (event->buttons() == event->button() && overBorder(event)))
        m_gestureOffBox = true;
    return m_gestureOffBox;
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    event->accept();
    m_dragButtons = event->buttons();
    if (!pressOffBox(event)) emitMouse(event, buttonCode(event->button()), &PictureBox::MouseDown);
}

// The second press of a double-click is a press like any other (a quick second
// stroke must draw), and says it is a double-click too.
void PictureBox::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    if (pressOffBox(event)) return;
    QPointer<PictureBox> self(this);
    emitMouse(event, buttonCode(event->button()), &PictureBox::MouseDown);
    if (self) emitMouse(event, buttonCode(event->button()), &PictureBox::DblClick);
}

void PictureBox::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    followPointer(event);
    // While a button is held the events follow the pointer everywhere.
    if (m_gestureOffBox || (event->buttons() == Qt::NoButton && overBorder(event))) return;
    emitMouse(event, buttonCode(event->buttons()), &PictureBox::MouseMove);
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    m_dragButtons = event->buttons();
    if (event->buttons() == Qt::NoButton) m_autoScroll.stop();
    if (m_gestureOffBox) {
        if (event->buttons() == Qt::NoButton) m_gestureOffBox = false;
        return;
    }
    emitMouse(event, buttonCode(event->button()), &PictureBox::MouseUp);
}
