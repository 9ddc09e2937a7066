// Draws the built-in pictures and the window icon into assets/, deterministically.
// The map and the pork slice are calibrated on the decoded JPEG files, so that
// the figures the help texts promise hold for what the program really reads.
//
// Usage: make_assets <assets-dir>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

// ---------------------------------------------------------------- noise

struct Noise {
    // The seed alone decides the lattice, so two objects built with one seed give the same field.
    // That lets a redraw repeat all but the shapes whose scales have changed.
    explicit Noise(unsigned seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(0, 1);
        for (auto& v : lattice) v = u(rng);
    }
    double at(double x, double y) const { // smooth value noise on a 64-cell torus
        // floor, not plain truncation, keeps fx and fy in 0..1 for negative coordinates too: -0.25
        // gives cell -1 and fraction 0.75.
        const int xi = int(std::floor(x)), yi = int(std::floor(y));
        const double fx = x - xi, fy = y - yi;
        // The mask wraps lattice indices in both directions, so 64 reads column 0 and -1 reads
        // column 63.
        auto L = [&](int i, int j) { return lattice[size_t(((j & 63) * 64) + (i & 63))]; };
        // This easing has zero slope at 0 and 1, so neighbouring cells meet without a visible
        // crease.
        auto s = [](double t) { return t * t * (3 - 2 * t); };
        const double a = L(xi, yi), b = L(xi + 1, yi), c = L(xi, yi + 1), d = L(xi + 1, yi + 1);
        // Bilinear blend of the four corners: with both fractions 0 it yields a, with both 1 the
        // terms cancel down to d. The result stays within the range of the corners.
        return a + (b - a) * s(fx) + (c - a) * s(fy) + (a - b - c + d) * s(fx) * s(fy);
    }
    // Sums octaves of halving weight and divides by the total weight, so the result stays in 0..1
    // whatever the count. Four octaves weigh 0.5 + 0.25 + 0.125 + 0.0625 = 0.9375. Pass at least
    // one octave, or the division is 0 by 0.
    double fbm(double x, double y, int octaves) const {
        double sum = 0, amp = 0.5, norm = 0;
        for (int o = 0; o < octaves; ++o) {
            sum += amp * at(x, y);
            norm += amp;
            x *= 2.03, y *= 2.03, amp *= 0.5;
        }
        return sum / norm;
    }
    std::array<double, 64 * 64> lattice{};
};

// Encodes into memory so that main can measure a picture and later save the very same bytes.
QByteArray encodeJpeg(const QImage& img, int quality) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, "jpeg");
    w.setQuality(quality);
    w.write(img);
    return bytes;
}

// Reads the JPEG back, compression losses included, and brings it to RGB32 so that counting sees
// plain 8-bit channels.
QImage decode(const QByteArray& bytes) {
    QByteArray copy = bytes;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    QImageReader r(&buf, "jpeg");
    return r.read().convertToFormat(QImage::Format_RGB32);
}

// Counts pixels whose channel is at least lo; the upper end is implicitly 255. Channel 0 is red, 1
// is green and any other value is blue. The area must lie inside the image.
int countChannel(const QImage& img, int channel, int lo, QRect area = {}) {
    // A default QRect is null and stands for the whole picture.
    if (area.isNull()) area = img.rect();
    int n = 0;
    // QRect's bottom and right are the last row and column inside it, hence <=. A box with top 214
    // and height 66 covers rows 214 to 279.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            const int v = channel == 0 ? qRed(p) : channel == 1 ? qGreen(p) : qBlue(p);
            n += v >= lo ? 1 : 0;
        }
    return n;
}

// Succeeds only if the file opens and takes every byte. The directory must already exist, since
// opening a file does not create it.
bool save(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    return f.write(bytes) == bytes.size();
}

// ------------------------------------------------------------------ map

constexpr int kMapW = 272, kMapH = 298;
const QRect kSouthBox(96, 214, 42, 66); // the southern basin, for the help text's 7 %

// The lake: a long northern basin, a narrow strait and a small southern basin,
// each a chain of discs along a spine with a ragged shore.
struct Lake {
    // Both scales multiply radii only. The spines and the strait stay put, so the basins swell or
    // shrink in place while main tunes them.
    double northScale = 1, southScale = 1;
    bool contains(double x, double y, const Noise& n) const {
        // fbm lies in 0..1, so the shore moves by at most 3.5 pixels either way.
        const double shore = (n.fbm(x * 0.09, y * 0.09, 4) - 0.5) * 7.0;
        // Gives the signed distance to a tapering band round a segment: negative inside, positive
        // outside. The point is projected on the segment, t is clamped to its ends, and the radius
        // at t is subtracted. A point on the strait's spine therefore gives -2.6.
        auto spine = [&](double x0, double y0, double x1, double y1, auto radius) {
            const double dx = x1 - x0, dy = y1 - y0;
            double t = ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy);
            t = std::clamp(t, 0.0, 1.0);
            const double ex = x - (x0 + t * dx), ey = y - (y0 + t * dy);
            return std::sqrt(ex * ex + ey * ey) - radius(t);
        };
        const double north1 = spine(150, 28, 158, 92, [&](double t) {
            return northScale * (8 + 26 * std::pow(std::sin(3.14159 * (0.15 + 0.85 * t) / 2), 0.7));
        });
        // Starts with radius 34, the value north1 ends with at the shared point (158, 92), so the
        // two halves join without a step. It narrows to 12 * 0.65 = 7.8 at the strait.
        const double north2 = spine(158, 92, 128, 198, [&](double t) {
            return northScale * (34 - 22 * t * t) * (1 - 0.35 * std::pow(t, 6));
        });
        const double strait = spine(128, 196, 121, 216, [](double) { return 2.6; });
        // The radius begins at 4, peaks at 12 near t = 0.43 and is back to about 4 from t = 0.87
        // on, where min stops the sine from going negative.
        const double south = spine(121, 214, 112, 268, [&](double t) {
            return southScale * (4 + 8 * std::sin(3.14159 * std::min(1.0, t * 1.15)));
        });
        // The smallest distance is the union of the three bands. The strait is tested apart from
        // the shore noise, because a shift of up to 3.5 pixels could close a channel of radius
        // 2.6.
        const double d = std::min({north1, north2, south});
        return d + shore * (d > -4 ? 1 : 0) < 0 || strait < 0;
    }
};

// All seeds are fixed, so between calibration rounds only the lake's outline changes and the
// measured difference comes from its scales.
QImage drawMap(const Lake& lake) {
    const Noise terrain(7), detail(11), shoreNoise(3);
    QImage img(kMapW, kMapH, QImage::Format_RGB32);
    // Heights are computed for the whole map first, because shading a pixel also reads its lower
    // right neighbour.
    std::vector<double> height(size_t(kMapW * kMapH));
    for (int y = 0; y < kMapH; ++y)
        for (int x = 0; x < kMapW; ++x) {
            // Mountains rise away from the lake basin, highest to the north-west.
            const double dx = (x - 140) / 120.0, dy = (y - 150) / 150.0;
            const double basin = std::sqrt(dx * dx + dy * dy);
            // Near (140, 150) basin is about 0, so middling noise of 0.5 gives 0.275 - 0.12 =
            // 0.155, which is plains. The basin term reaches 1 on an ellipse 120 wide and 150 high
            // from there.
            double h = 0.55 * terrain.fbm(x * 0.025, y * 0.025, 6) + 0.55 * basin - 0.12;
            // The extra lift is 0.125 at the top left corner and fades to nothing where x + y
            // reaches 285.
            h += 0.25 * std::max(0.0, (0.5 - (x + y) / 570.0));
            height[size_t(y * kMapW + x)] = std::clamp(h, 0.0, 1.0);
        }
    auto H = [&](int x, int y) {
        // Coordinates are clamped to the map, so shading at the border reuses the edge heights
        // instead of reading outside the vector.
        return height[size_t(std::clamp(y, 0, kMapH - 1) * kMapW + std::clamp(x, 0, kMapW - 1))];
    };
    for (int y = 0; y < kMapH; ++y)
        for (int x = 0; x < kMapW; ++x) {
            const double h = H(x, y);
            QColor c;
            if (h < 0.28)
                c = QColor(198, 224, 160); // plains
            else if (h < 0.42)
                c = QColor(150, 200, 118); // low hills
            else if (h < 0.58)
                c = QColor(98, 160, 86); // forest
            else if (h < 0.74)
                c = QColor(70, 128, 70); // high forest
            else if (h < 0.86)
                c = QColor(150, 150, 110); // bare ridges
            else
                c = QColor(232, 234, 226); // snow
            // Hill shading from the north-west.
            const double shade = std::clamp((H(x - 1, y - 1) - H(x + 1, y + 1)) * 9.0, -0.22, 0.22);
            const double grain = (detail.fbm(x * 0.3, y * 0.3, 2) - 0.5) * 0.08;
            // The cap of 236 keeps shaded land below the blue level of 240 that main counts as
            // lake. Bright snow would otherwise pass it: 226 * 1.22 is about 275.
            auto ch = [&](int v) { return std::clamp(int(v * (1 + shade + grain)), 0, 236); };
            img.setPixel(x, y, qRgb(ch(c.red()), ch(c.green()), ch(c.blue())));
        }

    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Towns on the plains: pale grey-white patches.
    std::mt19937 rng(5);
    // The list is used twice: for the patches here, and for the circles drawn once the lake is in
    // place.
    const QPointF towns[] = {{96, 232}, {70, 120}, {205, 168}, {214, 44}, {150, 252}, {60, 200}};
    for (const QPointF& t : towns) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(222, 220, 210));
        p.drawEllipse(t, 9, 6);
    }
    // Rivers run down to the lake.
    p.setPen(QPen(QColor(70, 130, 205), 1.4));
    p.setBrush(Qt::NoBrush);
    const QPointF sources[] = {{20, 40}, {40, 150}, {250, 110}, {230, 230}, {100, 10}, {200, 290}};
    for (const QPointF& s : sources) {
        QPainterPath river(s);
        QPointF at = s;
        const QPointF target(140, 150);
        std::uniform_real_distribution<double> wob(-6, 6);
        for (int i = 0; i < 8; ++i) {
            // Each step covers 16 % of the remaining way plus a jitter of up to 6 pixels per axis.
            // After eight steps about a quarter of the way is left, as 0.84^8 is 0.25. All rivers
            // draw from one generator, so adding or reordering a source alters those after it.
            at += (target - at) * 0.16 + QPointF(wob(rng), wob(rng));
            river.lineTo(at);
        }
        p.drawPath(river);
    }
    // Roads round the shore and across the hills.
    const QColor road(214, 70, 50);
    // The highway is stroked twice: a dark 2.6 line first, then a yellow 1.4 line on top, which
    // leaves a rim of 0.6 on each side.
    p.setPen(QPen(QColor(120, 40, 30), 2.6));
    QPainterPath highway;
    highway.moveTo(10, 286);
    highway.cubicTo(80, 250, 90, 180, 70, 110);
    highway.cubicTo(60, 60, 120, 20, 190, 8);
    p.drawPath(highway);
    p.setPen(QPen(QColor(236, 200, 70), 1.4));
    p.drawPath(highway);
    p.setPen(QPen(road, 1.2));
    QPainterPath east;
    east.moveTo(262, 290);
    east.cubicTo(215, 230, 205, 150, 212, 60);
    east.lineTo(200, 5);
    p.drawPath(east);
    QPainterPath cross;
    cross.moveTo(96, 232);
    cross.cubicTo(150, 270, 200, 240, 262, 200);
    p.drawPath(cross);

    // The lake, flat in one saturated blue, over everything it covers.
    p.end();
    // Pixels are set directly, without antialiasing, so the whole lake has blue 254 before
    // compression, clear of the threshold of 240. The painter is closed first because this
    // bypasses it.
    for (int y = 0; y < kMapH; ++y)
        for (int x = 0; x < kMapW; ++x)
            if (lake.contains(x, y, shoreNoise)) img.setPixel(x, y, qRgb(70, 70, 254));

    // Marks come after the lake so that water cannot cover them.
    p.begin(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Place marks: a town circle and a few peaks.
    for (const QPointF& t : towns) {
        p.setPen(QPen(QColor(20, 20, 20), 1));
        p.setBrush(QColor(230, 230, 230));
        p.drawEllipse(t, 2.5, 2.5);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 40, 30));
    const QPointF peaks[] = {{40, 50}, {30, 90}, {236, 130}, {245, 40}};
    for (const QPointF& k : peaks) {
        QPolygonF tri;
        tri << k + QPointF(0, -4) << k + QPointF(-3.5, 2.5) << k + QPointF(3.5, 2.5);
        p.drawPolygon(tri);
    }
    // A scale bar and the north arrow, in dark ink.
    p.setPen(QPen(QColor(30, 30, 30), 1));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(200, 284), QPointF(250, 284));
    p.drawLine(QPointF(200, 281), QPointF(200, 287));
    p.drawLine(QPointF(225, 282), QPointF(225, 286));
    p.drawLine(QPointF(250, 281), QPointF(250, 287));
    QPolygonF arrow;
    arrow << QPointF(252, 12) << QPointF(247, 26) << QPointF(252, 22) << QPointF(257, 26);
    p.setBrush(QColor(30, 30, 30));
    p.drawPolygon(arrow);
    // Without this reset the frame below would be filled with dark ink and hide the map.
    p.setBrush(Qt::NoBrush);
    // The half-pixel offset centres the one-pixel pen on the outermost pixels, so the frame is
    // sharp and not cut off.
    p.drawRect(QRectF(0.5, 0.5, kMapW - 1, kMapH - 1));
    p.end();
    return img;
}

// ----------------------------------------------------------------- pork

constexpr int kPorkW = 340, kPorkH = 250;

// Draws a slice that depends on its two factors alone, since the seeds are fixed. size mainly
// drives the red count and fat the blue count that main tunes.
struct Slice {
    double size = 1; // scales the outline
    double fat = 1;  // scales the fat bands
    QImage draw() const {
        const Noise edge(21), grain(22), marble(23);
        QImage img(kPorkW, kPorkH, QImage::Format_RGB32);
        std::mt19937 rng(9);
        // Values up to 14 stay far below both counting thresholds, red 60 and blue 170.
        std::uniform_int_distribution<int> dark(0, 14);
        for (int y = 0; y < kPorkH; ++y)
            for (int x = 0; x < kPorkW; ++x) {
                const int d = dark(rng);
                img.setPixel(x, y, qRgb(d, d, d)); // black cloth
            }
        const double cx = 172, cy = 128;
        for (int y = 0; y < kPorkH; ++y)
            for (int x = 0; x < kPorkW; ++x) {
                // An irregular oval with a flatter lower side, like a loin chop.
                const double ang = std::atan2(y - cy, x - cx);
                // The noise is sampled along a circle, so the outline closes without a jump where
                // the angle wraps. The factor stays within 0.84..1.16.
                const double wob =
                    1 +
                    0.16 * (edge.fbm(std::cos(ang) * 2 + 5, std::sin(ang) * 2 + 5, 4) - 0.5) * 2;
                // The two half-heights can differ because ey is 0 at y = cy, where the halves
                // meet.
                const double rx = 132 * size * wob, ry = (y < cy ? 92 : 70) * size * wob;
                const double ex = (x - cx) / rx, ey = (y - cy) / ry;
                const double r = std::sqrt(ex * ex + ey * ey);
                if (r > 1) continue;
                // Fat: a rim along the upper side, a seam across, and marbling.
                const double rimDepth = (1 - r) * std::min(rx, ry);
                const bool upper = y < cy + 20 * std::sin((x - cx) / 40.0);
                const bool rim = rimDepth < (upper ? 15.0 : 6.0) * fat;
                const double seamY =
                    cy + 22 + 18 * std::sin((x - cx) / 55.0) + 6 * edge.at(x * 0.05, 3);
                const bool seam = std::fabs(y - seamY) < 4.2 * fat && std::fabs(x - cx) < 95 * size;
                const double m = marble.fbm(x * 0.06, y * 0.06, 4);
                // Taking a narrow band round one noise level traces its contour, which gives thin
                // winding veins rather than blobs.
                const bool marbled = std::fabs(m - 0.5) < 0.018 * fat && r < 0.85;
                const double g = grain.fbm(x * 0.18, y * 0.05, 3) - 0.5;
                int red, green, blue;
                if (rim || seam || marbled) {
                    // Blue is 205..223 in fat but at most 77 in lean meat, while red is at least
                    // 118 in both. So before compression, red from 60 counts the whole slice and
                    // blue from 170 only the fat.
                    red = 242 + int(g * 14), green = 232 + int(g * 14), blue = 214 + int(g * 18);
                } else {
                    const double shade = 1 - 0.25 * r * r;
                    red = int((188 + g * 60) * shade);
                    green = int((56 + g * 30) * shade);
                    blue = int((62 + g * 30) * shade);
                }
                img.setPixel(x, y,
                             qRgb(std::clamp(red, 0, 255), std::clamp(green, 0, 255),
                                  std::clamp(blue, 0, 255)));
            }
        return img;
    }
};

// ----------------------------------------------------------------- icon

// One 32 x 32 image of 16 colours (4 bits a pixel), no transparent pixel.
QByteArray encodeIcon16(const QImage& img, const std::array<QRgb, 16>& palette) {
    QByteArray out;
    // Icon fields are little-endian, so the low byte goes first whatever the machine.
    auto u16 = [&](quint16 v) { out.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto u32 = [&](quint32 v) { u16(quint16(v & 0xFFFF)), u16(quint16(v >> 16)); };
    const int w = 32, h = 32;
    // Two pixels share a byte, giving 512 bytes of colour. The mask has one bit a pixel, 4 bytes a
    // row, giving 128. With the 40-byte header and 64-byte palette the image is 744 bytes.
    const quint32 xorBytes = quint32(w / 2 * h), andBytes = quint32(4 * h);
    const quint32 imageBytes = 40 + 16 * 4 + xorBytes + andBytes;
    u16(0), u16(1), u16(1); // icon directory: one image
    out.append(char(w)).append(char(h)).append(char(16)).append(char(0));
    u16(1), u16(4), u32(imageBytes), u32(6 + 16);
    // The header height is 64, twice the real one, because it counts the colour rows and the mask
    // rows together.
    u32(40), u32(quint32(w)), u32(quint32(2 * h)), u16(1), u16(4), u32(0), u32(xorBytes + andBytes);
    u32(0), u32(0), u32(16), u32(0);
    for (QRgb c : palette)
        out.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append(char(0));
    // Looks for an exact match with alpha forced to opaque, as qRgb sets it in the palette. A
    // colour that is not there becomes entry 0.
    auto index = [&](QRgb c) {
        for (int i = 0; i < 16; ++i)
            if (palette[size_t(i)] == (c | 0xFF000000u)) return i;
        return 0;
    };
    // The left pixel takes the high four bits: aqua (14) beside blue (12) gives 0xEC. Rows are 16
    // bytes, already a multiple of 4, so they need no padding.
    for (int y = h - 1; y >= 0; --y) // bottom-up rows
        for (int x = 0; x < w; x += 2)
            out.append(char((index(img.pixel(x, y)) << 4) | index(img.pixel(x + 1, y))));
    out.append(QByteArray(int(andBytes), '\0')); // every pixel opaque
    return out;
}

// Uses only colours that are exact entries of main's palette; any other would be written as entry
// 0, black.
QImage drawIcon() {
    QImage img(32, 32, QImage::Format_RGB32);
    img.fill(qRgb(0, 255, 0));
    const QRgb black = qRgb(0, 0, 0), aqua = qRgb(0, 255, 255), blue = qRgb(0, 0, 255);
    for (int i = 0; i < 32; ++i) {
        img.setPixel(i, 0, black), img.setPixel(i, 31, black);
        img.setPixel(0, i, black), img.setPixel(31, i, black);
    }
    // The lake: filled, then outlined where it meets the land.
    auto inLake = [](int x, int y) {
        // Two ellipses, n and s, joined by a block of 3 x 3 pixels for the strait.
        const double n = ((x - 13) / 7.5) * ((x - 13) / 7.5) + ((y - 10) / 7.0) * ((y - 10) / 7.0);
        const double s = ((x - 9) / 3.0) * ((x - 9) / 3.0) + ((y - 20) / 4.5) * ((y - 20) / 4.5);
        return n <= 1 || s <= 1 || (x >= 9 && x <= 11 && y >= 15 && y <= 17);
    };
    for (int y = 1; y < 31; ++y)
        for (int x = 1; x < 31; ++x) {
            if (!inLake(x, y)) continue;
            // A lake pixel with any of its four direct neighbours on land belongs to the outline.
            const bool edge =
                !inLake(x - 1, y) || !inLake(x + 1, y) || !inLake(x, y - 1) || !inLake(x, y + 1);
            img.setPixel(x, y, edge ? blue : aqua);
        }
    // The square-metre sign at the lower right: an m with a raised 2.
    const char* glyph[] = {
        "            ###", "              #", "            ###",
        "            #  ", "#### ###    ###", "#   #   #      ",
        "#   #   #      ", "#   #   #      ", "#   #   #      ",
    };
    // The glyph is 15 wide and 9 high, so it fills columns 15..29 and rows 20..28, inside the
    // black frame.
    for (int r = 0; r < 9; ++r)
        for (int cpos = 0; glyph[r][cpos]; ++cpos)
            if (glyph[r][cpos] == '#') img.setPixel(15 + cpos, 20 + r, black);
    return img;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_assets <assets-dir>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));

    // Map: the whole blue 240..255 share near 0.164, the southern basin near 7 % of the lake.
    Lake lake;
    QByteArray mapJpeg;
    QImage map;
    // Draw, compress, decode, measure, correct. The bytes live outside the loop, so the round that
    // meets both tolerances, or else the fortieth, is what gets saved.
    for (int round = 0; round < 40; ++round) {
        mapJpeg = encodeJpeg(drawMap(lake), 92);
        map = decode(mapJpeg);
        const int lakePx = countChannel(map, 2, 240);
        const int southPx = countChannel(map, 2, 240, kSouthBox);
        // The target of 0.164 of 81,056 pixels is about 13,293, and the tolerance is about 65
        // pixels.
        const double ratio = double(lakePx) / (kMapW * kMapH);
        const double southShare = double(southPx) / lakePx;
        std::printf("map round %d: lake %d (%.4f), south %.3f\n", round, lakePx, ratio, southShare);
        if (std::fabs(ratio - 0.164) < 0.0008 && std::fabs(southShare - 0.07) < 0.004) break;
        // Area grows roughly with the square of a scale, so exponents near one half correct most
        // of an error. A ratio of 0.150 enlarges the north by about 5.5 %. The southern share also
        // depends on the northern basin, hence the repeated rounds.
        lake.northScale *= std::pow(0.164 / ratio, 0.6);
        lake.southScale *= std::pow(0.07 / southShare, 0.5);
    }

    // Pork: red 60..255 about 35,100 pixels, blue 170..255 about 10,300.
    Slice slice;
    QByteArray porkJpeg;
    for (int round = 0; round < 40; ++round) {
        porkJpeg = encodeJpeg(slice.draw(), 92);
        const QImage pork = decode(porkJpeg);
        const int meat = countChannel(pork, 0, 60), fat = countChannel(pork, 2, 170);
        std::printf("pork round %d: red>=60 %d, blue>=170 %d, ratio %.4f\n", round, meat, fat,
                    double(fat) / meat);
        if (std::fabs(meat - 35100) < 150 && std::fabs(fat - 10300) < 100) break;
        slice.size *= std::sqrt(35100.0 / meat);
        // The second factor allows for the size change just made: if meat was too high the slice
        // will shrink and lose fat with it, so the bands are widened a little.
        slice.fat *= std::pow(10300.0 / fat, 0.8) * std::pow(double(meat) / 35100.0, 0.3);
    }

    // The position in this table is the index stored in the icon's pixels, so the order matters.
    const std::array<QRgb, 16> vga = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    // The first failed save stops the later ones and makes the exit code 1; a missing argument
    // gives 2.
    const bool ok =
        save(dir.filePath(QStringLiteral("map.jpg")), mapJpeg) &&
        save(dir.filePath(QStringLiteral("pork.jpg")), porkJpeg) &&
        save(dir.filePath(QStringLiteral("pixanta.ico")), encodeIcon16(drawIcon(), vga));
    std::printf("southern basin box: %d,%d %dx%d\n", kSouthBox.x(), kSouthBox.y(),
                kSouthBox.width(), kSouthBox.height());
    return ok ? 0 : 1;
}
