#pragma once
// What one scan measured, as it ran, and the tables it is copied out as.

#include "core/Quantity.h"
#include "core/Scale.h"
#include "core/Tally.h"

#include <QRect>
#include <QString>
#include <optional>
#include <vector>

struct ScanRecord {
    QString source;            // the file's name, or the built-in picture's
    int width = 0, height = 0; // of the picture scanned
    Channel channel = Channel::Average;
    int kara = 0, made = 255;
    std::optional<QRect> rect; // corners ordered, right and bottom outside; none: the whole picture
    double kazu = 0, ten = 0;
    Histogram256 hist{};       // exact counts by density, or by the rule's first quantity's level
    QString rule;              // the colour rule counted in place of the channel, if any
    std::uint64_t noValue = 0; // with a rule: pixels where a quantity has no value
    // With regions, each one's counts as they ran (the rectangle's first, as
    // 選択範囲); kazu and ten are then the whole set's.
    struct RegionRow {
        QString name;
        double kazu = 0, ten = 0;
        std::uint64_t noValue = 0;
    };
    std::vector<RegionRow> regions;
    std::optional<PictureScale> scaled;   // with a scale: the one this picture had
    AreaUnit areaUnit{"m2", "m²", 1.0};   // and the unit its areas are written in
    std::optional<Quantity> ruleQuantity; // with a rule: what kara and made are levels of
};

// The ratio as the printout writes it, without its sign: "0.163726".
QString ratioDigits(double kazu, double ten);
// The share in percent to two decimals, halves to even: "16.37".
QString percentText(double kazu, double ten);
// A header line and one row, tab-separated, ready for a spreadsheet. With a
// scale, エラー says why a picture has no areas.
QString resultTable(const ScanRecord& r);
// Why a picture has no scale from its reference, as the window says it; empty
// for none.
QString scaleFaultText(ScaleFault fault);
// 256 rows of density and count, then the 52 bins with their spans and counts.
QString histogramTable(const ScanRecord& r);
// A bin's span of densities: "240～244", or "255" for the last.
QString binSpan(int bin);
// Whole numbers with digit grouping: "12,345".
QString grouped(std::uint64_t n);
