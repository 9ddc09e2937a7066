#pragma once
// Plain text laid out as the classic toolkit lays it out in a box: a paragraph at
// each line break, lines broken at the box's width (between words, or inside a
// word too long for a line, never before a closing mark), and lines one em apart.

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <vector>

class QPainter;

class ClassicText {
  public:
    void set(const QString& text, const QFont& font, double width);
    // One em of the font, the classic fonts' line height.
    double lineHeight() const { return m_lineHeight; }
    double height() const { return m_lineHeight * double(m_lines.size()); }

    struct Line {
        QString text;
        double width = 0; // the advance of its characters
        double y = 0;     // its top, from the first line's
        int paragraph = 0;
    };
    const std::vector<Line>& lines() const { return m_lines; }
    void draw(QPainter& p, QPointF origin) const;

  private:
    std::vector<std::unique_ptr<QTextLayout>> m_paragraphs;
    std::vector<Line> m_lines;
    double m_lineHeight = 0;
};
