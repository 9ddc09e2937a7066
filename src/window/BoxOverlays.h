#pragma once
// What is drawn over a picture box and never into it: the selection outline and
// the scan's yellow marks. No read of the box's picture or image sees them; the
// box composes them into what the screen shows.

#include <QImage>
#include <QLine>
#include <QRect>
#include <array>
#include <span>
#include <vector>

class BoxOverlays {
  public:
    static constexpr QRgb kYellow = 0xFFFFFF00u;

    // ---- the selection outline: four one-pixel dotted lines, xor white, through
    // the corner pixels (box pixels), drawn at the view's display pixels.
    void setOutline(QPoint a, QPoint b);
    // The box pixels the outline covered; empty when there was none.
    QRect clearOutline();
    bool hasOutline() const { return m_hasOutline; }
    QRect outlineBounds() const;
    const std::array<QLine, 4>& outline() const { return m_outline; }
    // The outline's lines, mapped to display pixels, onto an image that holds
    // display pixels from `origin` on, each k x k image pixels.
    static void drawOutline(QImage& onto, QPoint origin, int k, const std::array<QLine, 4>& lines);

    // ---- guides: solid one-pixel lines in one colour, through box pixels (the
    // reference's frame, a line being measured). Cls leaves them; their owner
    // takes them away.
    static constexpr QRgb kGuide = 0xFFFF00FFu; // magenta: seen on leaves, soil and red alike
    void setGuides(std::vector<QLine> lines) { m_guides = std::move(lines); }
    QRect clearGuides();
    bool hasGuides() const { return !m_guides.empty(); }
    QRect guideBounds() const;
    const std::vector<QLine>& guides() const { return m_guides; }
    static void drawGuides(QImage& onto, QPoint origin, int k, std::span<const QLine> lines);

    // ---- the marks: one byte a box pixel, 0xFF where marked.
    bool hasMarks() const { return m_rows > 0; }
    // A mask for the next scan, of the box's size: the old marks' memory when it
    // fits, all clear when asked (else the caller writes every byte). The old
    // marks are gone from then on.
    QImage takeMask(QSize size, bool cleared);
    // Shows a mask's rows [0, rows): a running scan shows the rows it has done.
    void setMarks(QImage mask, int rows);
    void showRows(int rows) { m_rows = rows; }
    // The box pixels the marks covered; empty when there were none. Their memory
    // stays for the next mask: tuning the range and scanning again is the common
    // case, and a fresh mask costs the kernel's clearing of every page.
    QRect clearMarks();
    // Clears the marks and frees their memory (a new picture).
    QRect dropMarks();
    void mark(int x, int y) {
        if (x >= 0 && y >= 0 && x < m_marks.width() && y < m_rows) m_marks.scanLine(y)[x] = 0xFF;
    }
    // A drawing over a marked pixel hides its mark there.
    void unmark(int x, int y) {
        if (x >= 0 && y >= 0 && x < m_marks.width() && y < m_rows) m_marks.scanLine(y)[x] = 0;
    }
    bool marked(int x, int y) const {
        return x >= 0 && y >= 0 && x < m_marks.width() && y < m_rows && m_marks.constScanLine(y)[x];
    }
    // The mask's row y, or null where no mark is shown.
    const uchar* markRow(int y) const {
        return (y >= 0 && y < m_rows) ? m_marks.constScanLine(y) : nullptr;
    }
    // Yellow over the marked pixels of part, which holds box pixels from `at` on.
    void paintMarks(QImage& part, QPoint at) const;

  private:
    std::array<QLine, 4> m_outline{};
    std::vector<QLine> m_guides;
    bool m_hasOutline = false;
    QImage m_marks; // Format_Grayscale8, the box's inner size
    int m_rows = 0;
};
