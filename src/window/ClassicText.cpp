/*
 * Splits a text at its line breaks, wraps each paragraph to a width and stacks the lines one em
 * apart, whatever spacing the font itself asks for. set() discards the previous layout and builds
 * the new one; draw() replays it, so set() has to run again after a change of text, font or width.
 */
#include "window/ClassicText.h"

#include <QFontInfo>
#include <QPainter>
#include <QTextOption>

void ClassicText::set(const QString& text, const QFont& font, double width) {
    m_paragraphs.clear();
    m_lines.clear();
    // Points at 96 dots per inch, the resolution the layout's boxes are sized for.
    m_lineHeight = QFontInfo(font).pointSizeF() * 96.0 / 72.0;
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // y runs on across paragraphs because all layouts are drawn from one origin: a font resolved
    // to 9 pt puts lines at 0, 12 and 24.
    double y = 0;
    int index = 0;
    for (const QString& paragraph : plain.split(QLatin1Char('\n'))) {
        auto layout = std::make_unique<QTextLayout>(paragraph, font);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        // An empty paragraph still yields one line, so blank lines keep their height.
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            m_lines.push_back({paragraph.mid(line.textStart(), line.textLength()),
                               line.naturalTextWidth(), y, index});
            y += m_lineHeight;
        }
        layout->endLayout();
        m_paragraphs.push_back(std::move(layout));
        ++index;
    }
}

void ClassicText::draw(QPainter& p, QPointF origin) const {
    for (const auto& layout : m_paragraphs) layout->draw(&p, origin);
}
