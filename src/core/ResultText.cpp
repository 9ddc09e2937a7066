// The result printout's items and the ratio's text.

#include "core/Numbers.h"
#include "core/Record.h"
#include "core/Result.h"

#include <QStringList>

#include <cmath>

namespace {
// kazu / ten in units of 10^-digits, rounded half to even, written without going
// through a binary fraction again.
QString fixed(double kazu, double ten, int digits) {
    // The scaled ratio is rounded once to a whole number and split by integer division, so 1 of 3
    // at six digits gives 333333 and prints 0.333333. Equal counts skip the division and give
    // exactly 1. nearbyint takes halves to even under the default rounding mode; ten must not be 0
    // unless the caller wants 0 of 0 shown as 1.
    const double scale = std::pow(10.0, digits);
    const auto n = static_cast<long long>(kazu == ten ? scale : std::nearbyint(kazu / ten * scale));
    const auto unit = static_cast<long long>(scale);
    // The remainder is padded with zeros to its full width: without that, 5 units of a millionth
    // would read 0.5 and not 0.000005.
    return QStringLiteral("%1.%2").arg(n / unit).arg(n % unit, digits, 10, QLatin1Char('0'));
}

// A tab or line break in the text would split the table's row, so each becomes a space.
QString oneLine(QString s) {
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return s;
}

// The literals are UTF-8 bytes, so the caller must read them with fromUtf8. Any channel other than
// the three colours gets the mean's name.
const char* channelName(Channel c) {
    switch (c) {
    case Channel::Red:
        return "赤";
    case Channel::Green:
        return "緑";
    case Channel::Blue:
        return "青";
    default:
        return "平均";
    }
}
} // namespace

// Built on ratioDigits, so the printout and the table show the same digits for the same counts.
QString ratioText(double kazu, double ten) {
    return QStringLiteral("＝") + ratioDigits(kazu, ten);
}

QString ratioDigits(double kazu, double ten) {
    return fixed(kazu, ten, 6);
}

// The factor of 100 goes in before the rounding, so the two decimals are the percentage's own: 1
// of 8 becomes 1250 hundredths, 12.50.
QString percentText(double kazu, double ten) {
    return fixed(kazu * 100, ten, 2);
}

QString grouped(std::uint64_t n) {
    QString digits = QString::number(n);
    // Works from the right, so an insertion does not move the places still to come: 1234567
    // becomes 1234,567 and then 1,234,567. Stopping at 0 keeps a comma from leading 123.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(','));
    return digits;
}

// Five densities a bin, so bin 50 is 250 to 254 and the last one, 51, holds 255 alone.
QString binSpan(int bin) {
    if (bin >= 51) return QStringLiteral("255");
    return QStringLiteral("%1～%2").arg(5 * bin).arg(5 * bin + 4);
}

namespace {
// A range's end as the row gives it: a density, or with a rule where the
// quantity's level starts (the upper end where the level after it starts, so
// that the range reads lower <= value < upper).
QString rangeEnd(const ScanRecord& r, int level, bool upper) {
    if (!r.rule.isEmpty() && r.ruleQuantity)
        return levelStartText(*r.ruleQuantity, upper ? level + 1 : level);
    return QString::number(level);
}
} // namespace

QString resultTable(const ScanRecord& r) {
    // Right and bottom are written as left + width and top + height, one past the last pixel,
    // because QRect::right() would give the last pixel itself.
    const QString rect = r.rect ? QStringLiteral("%1,%2,%3,%4")
                                      .arg(r.rect->left())
                                      .arg(r.rect->top())
                                      .arg(r.rect->left() + r.rect->width())
                                      .arg(r.rect->top() + r.rect->height())
                                : QStringLiteral("全体");
    const bool any = r.ten > 0;
    const QStringList header = {
        QStringLiteral("画像"),       QStringLiteral("幅"),     QStringLiteral("高さ"),
        QStringLiteral("チャンネル"), QStringLiteral("下限"),   QStringLiteral("上限"),
        QStringLiteral("範囲"),       QStringLiteral("指定色"), QStringLiteral("総数"),
        QStringLiteral("割合"),       QStringLiteral("百分率")};
    // The columns all rows share. Places 7 to 10 hold the whole picture's counts here and are
    // overwritten for each row by rowOf, which relies on this order.
    const QStringList row = {oneLine(r.source),
                             QString::number(r.width),
                             QString::number(r.height),
                             QString::fromUtf8(channelName(r.channel)),
                             rangeEnd(r, r.kara, false),
                             rangeEnd(r, r.made, true),
                             rect,
                             QString::number(r.kazu, 'f', 0),
                             QString::number(r.ten, 'f', 0),
                             any ? ratioDigits(r.kazu, r.ten) : QString(),
                             any ? percentText(r.kazu, r.ten) : QString()};
    QStringList h = header;
    if (!r.rule.isEmpty()) h[3] = QStringLiteral("規則"); // the rule in the channel's place
    // The heading goes in before the count at place 7, matching the insertion in rowOf; the two
    // must change together.
    if (!r.regions.empty()) h.insert(7, QStringLiteral("領域"));
    if (!r.rule.isEmpty()) h << QStringLiteral("値なし"); // and what had no value
    if (r.scaled) // the areas, their unit and the scale, or why there are none
        h << QStringLiteral("面積") << QStringLiteral("総面積") << QStringLiteral("面積の単位")
          << QStringLiteral("縮尺") << QStringLiteral("エラー");
    // One row, or with regions one a region, each with its own counts.
    auto rowOf = [&](const QString* region, double kazu, double ten, std::uint64_t noValue) {
        QStringList v = row;
        v[7] = QString::number(kazu, 'f', 0);
        v[8] = QString::number(ten, 'f', 0);
        v[9] = ten > 0 ? ratioDigits(kazu, ten) : QString();
        v[10] = ten > 0 ? percentText(kazu, ten) : QString();
        if (!r.rule.isEmpty()) v[3] = r.rule;
        // Inserted only after places 7 to 10 are written, since it moves them one to the right.
        if (region) v.insert(7, *region);
        if (!r.rule.isEmpty()) v << QString::number(noValue);
        // Without a scale the areas and the scale are blank, but all five cells are still written
        // so the row keeps the header's width.
        if (r.scaled) {
            const PictureScale& s = *r.scaled;
            auto area = [&](double n) {
                return s.scale ? areaText(areaOf(n, *s.scale, r.areaUnit)) : QString();
            };
            v << area(kazu) << area(ten) << QString::fromUtf8(r.areaUnit.shown)
              << (s.scale ? s.scale->text() : QString()) << scaleFaultText(s.fault);
        }
        return v.join(QLatin1Char('\t')) + QLatin1Char('\n');
    };
    QString out = h.join(QLatin1Char('\t')) + QLatin1Char('\n');
    // With regions, the picture's own totals get no row.
    if (r.regions.empty()) return out + rowOf(nullptr, r.kazu, r.ten, r.noValue);
    for (const ScanRecord::RegionRow& g : r.regions)
        out += rowOf(&g.name, g.kazu, g.ten, g.noValue);
    return out;
}

// No fault gives an empty text, which leaves the error cell blank.
QString scaleFaultText(ScaleFault fault) {
    switch (fault) {
    case ScaleFault::NoReference:
        return QStringLiteral("基準物が見つかりません");
    case ScaleFault::ReferenceOnEdge:
        return QStringLiteral("基準物が端に接しています");
    case ScaleFault::None:
        break;
    }
    return {};
}

QString histogramTable(const ScanRecord& r) {
    QString out = QStringLiteral("濃度\t画素数\n");
    std::array<std::uint64_t, 52> bins{};
    for (int d = 0; d < 256; ++d) {
        out += QStringLiteral("%1\t%2\n").arg(d).arg(r.hist[size_t(d)]);
        // 254 / 5 is 50 and 255 / 5 is 51, so 52 bins take every density, in step with binSpan.
        bins[size_t(d / 5)] += r.hist[size_t(d)];
    }
    out += QStringLiteral("\n区間\t画素数\n");
    for (int i = 0; i < 52; ++i)
        out += QStringLiteral("%1\t%2\n").arg(binSpan(i)).arg(bins[size_t(i)]);
    return out;
}

std::vector<PrintItem> resultItems(double kazu, double ten) {
    // Written as a negation so that a NaN total also gives no items.
    if (!(ten > 0)) return {};
    return {
        {5, 200, 9, PrintForm(kazu)},
        {5, 1500, 9, QStringLiteral("   (指定色)")},
        {15, 3000, 9, QStringLiteral("÷") + StrForm(ten)},
        {15, 4300, 9, QStringLiteral("   (総数)")},
        {15, 6000, 10, ratioText(kazu, ten)},
    };
}
