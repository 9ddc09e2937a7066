/*
 * Paints counted pixels on a copy of the picture, then scales that copy and draws outlines on it,
 * and lays captioned images out in a grid. Counting runs at full size, before any scaling, because
 * smoothing blends neighbouring colours. Outlines come after scaling, so their pen keeps its
 * width.
 */
#include "core/Check.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>

CheckImage checkImage(const QImage& picture, const CountTest& test, const PixelSet& area) {
    CheckImage out;
    out.painted = picture.convertToFormat(QImage::Format_RGB32);
    // A failed conversion returns with both counts still 0.
    if (out.painted.isNull()) return out;
    out.area = area.count();
    for (const PixelRun& run : area.runs()) {
        // RGB32 lets a row be read as QRgb values, and scanLine() detaches, so a caller's picture
        // sharing these pixels stays unpainted.
        auto* p = reinterpret_cast<QRgb*>(out.painted.scanLine(run.y));
        for (int x = run.x0; x < run.x1; ++x)
            if (test.counts(p[x])) p[x] = kCheckMark, ++out.counted;
    }
    return out;
}

QImage outlinedCheck(const QImage& painted, const std::vector<CheckOutline>& outlines,
                     int maxSide) {
    if (painted.isNull()) return {};
    const int side = std::max(painted.width(), painted.height());
    const double f = side > maxSide ? double(maxSide) / side : 1.0;
    // With maxSide 1600, 4000 x 3000 gives f = 0.4 and 1600 x 1200. The floor of 1 keeps a 4000 x
    // 1 strip from rounding to no height.
    QImage out = f < 1 ? painted.scaled(std::max(1, int(painted.width() * f + 0.5)),
                                        std::max(1, int(painted.height() * f + 0.5)),
                                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       : painted.copy();
    // Taken from the rounded size, not from f, so outlines match the real pixels: the 4000 x 1
    // strip has sy = 1, not 0.4.
    const double sx = double(out.width()) / painted.width(),
                 sy = double(out.height()) / painted.height();
    QPainter p(&out);
    for (const CheckOutline& o : outlines) {
        p.setPen(QPen(QColor::fromRgb(o.colour), 2));
        if (o.shape.rect) {
            const QRectF& r = *o.shape.rect;
            // The two-pixel pen on the pixels just outside, on all four sides: the
            // right and bottom edges lie one past the last column and row inside.
            p.drawRect(QRectF(r.left() * sx - 1, r.top() * sy - 1, r.width() * sx + 2,
                              r.height() * sy + 2));
        }
        for (const auto& ring : o.shape.rings) {
            QPolygonF poly;
            for (const QPointF& q : ring) poly << QPointF(q.x() * sx, q.y() * sy);
            p.drawPolygon(poly);
        }
    }
    p.end();
    return out;
}

QImage contactSheet(const std::vector<SheetTile>& tiles, int columns, int tileWidth,
                    int tileHeight) {
    columns = std::max(1, std::min(columns, int(tiles.size())));
    // Rounds up: 7 tiles in 3 columns need 3 rows. No tiles gives one blank cell.
    const int rows = int((tiles.size() + size_t(columns) - 1) / size_t(columns));
    QImage sheet(columns * tileWidth, std::max(1, rows) * tileHeight, QImage::Format_RGB32);
    sheet.fill(qRgb(255, 255, 255));
    QPainter p(&sheet);
    QFont font = p.font();
    font.setPixelSize(13);
    p.setFont(font);
    const QFontMetrics metrics(font);
    const int line = metrics.height() + 4, pad = 4;
    for (size_t i = 0; i < tiles.size(); ++i) {
        const QRect cell(int(i % size_t(columns)) * tileWidth,
                         int(i / size_t(columns)) * tileHeight, tileWidth, tileHeight);
        const QRect room = cell.adjusted(pad, pad, -pad, -pad - line);
        const QImage& img = tiles[i].image;
        if (img.isNull()) {
            p.fillRect(room, QColor(200, 200, 200));
        } else {
            const QImage fitted =
                img.scaled(room.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            p.drawImage(room.topLeft() + QPoint((room.width() - fitted.width()) / 2,
                                                (room.height() - fitted.height()) / 2),
                        fitted);
        }
        p.setPen(Qt::black);
        const QRect text(cell.left() + pad, cell.bottom() - pad - line + 1, cell.width() - 2 * pad,
                         line);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(tiles[i].caption, Qt::ElideMiddle, text.width()));
    }
    p.end();
    return sheet;
}
