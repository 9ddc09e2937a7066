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

    // ---- regions: outlines in a colour each, through box pixels, and a number
    // beside each, drawn in display pixels in a 3 x 5 figure font.
    struct Outline {
        QLine line;
        QRgb colour;
    };
    struct Number {
        QPoint at; // box pixel the figures start beside
        int value;
        QRgb colour;
    };
    void setRegions(std::vector<Outline> lines, std::vector<Number> numbers) {
        m_regionLines = std::move(lines), m_regionNumbers = std::move(numbers);
    }
    bool hasRegions() const { return !m_regionLines.empty() || !m_regionNumbers.empty(); }
    QRect regionBounds() const;
    const std::vector<Outline>& regionLines() const { return m_regionLines; }
    const std::vector<Number>& regionNumbers() const { return m_regionNumbers; }
    // Each outline and number mapped by `map` from box to display pixels.
    template <class Map>
    static void drawRegions(QImage& onto, QPoint origin, int k, const std::vector<Outline>& lines,
                            const std::vector<Number>& numbers, Map map);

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
    std::vector<Outline> m_regionLines;
    std::vector<Number> m_regionNumbers;
    bool m_hasOutline = false;
    QImage m_marks; // Format_Grayscale8, the box's inner size
    int m_rows = 0;
};

#include "window/Plot.h"

template <class Map>
void BoxOverlays::drawRegions(QImage& onto, QPoint origin, int k, const std::vector<Outline>& lines,
                              const std::vector<Number>& numbers, Map map) {
    const int w = (onto.width() + k - 1) / k, h = (onto.height() + k - 1) / k;
    auto put = [&](int x, int y, QRgb c) { // one display pixel, k x k device pixels
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        for (int j = y * k; j < std::min(onto.height(), (y + 1) * k); ++j)
            std::fill_n(reinterpret_cast<QRgb*>(onto.scanLine(j)) + x * k,
                        std::min(onto.width(), (x + 1) * k) - x * k, c);
    };
    for (const Outline& o : lines) {
        const QLine l(map(o.line.p1()) - origin, map(o.line.p2()) - origin);
        plot::thinLine(w, h, l.x1(), l.y1(), l.x2(), l.y2(), false,
                       [&](int x, int y) { put(x, y, o.colour); });
    }
    // 3 x 5 figures, a row of three bits each, top first.
    static constexpr unsigned short kFigures[10] = {0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9,
                                                    0x79CF, 0x79EF, 0x7249, 0x7BEF, 0x7BCF};
    for (const Number& n : numbers) {
        const QString digits = QString::number(n.value);
        const QPoint at = map(n.at) - origin + QPoint(2, 2);
        for (qsizetype d = 0; d < digits.size(); ++d) {
            const unsigned short f = kFigures[digits[d].unicode() - '0'];
            const int x0 = at.x() + int(d) * 4;
            for (int y = -1; y <= 5;
                 ++y) // a dark ground one pixel around, so that it reads on any picture
                for (int x = -1; x <= 3; ++x) put(x0 + x, at.y() + y, 0xFF000000u);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 3; ++x)
                    if (f >> (14 - (3 * y + x)) & 1u) put(x0 + x, at.y() + y, n.colour);
        }
    }
}
