#pragma once
// Measuring many pictures: the inputs in order, a few at a time, one row each.

#include "cli/Options.h"
#include "cli/Output.h"
#include "core/Check.h"
#include "core/Scale.h"
#include "core/Threshold.h"

#include <functional>
#include <memory>

// What one file measured, or why it could not be.
struct FileResult {
    QByteArray path;   // as the system gives it
    qsizetype top = 0; // found in a walk: the length of the walked folder's name
    int width = 0, height = 0;
    Histogram256 hist{};                      // the channel's densities, or the quantity's levels
    std::vector<RuleCount> rules;             // a rule's count, or one a quantity's range
    std::uint64_t noValue = 0;                // pixels whose quantity has no value
    std::optional<Cut> cut;                   // the picture's own suggested cut
    std::optional<PixelScale> scale;          // for the areas, when asked
    std::optional<ReferenceRegion> reference; // the picture's reference object
    ScaleFault fault = ScaleFault::None;      // why it has no scale: an error, its counts kept
    bool thin = false;                        // the reference is far from compact: a warning
    std::vector<RegionCount> regions;         // with regions: a row each
    QByteArray marks;                         // --marks: the check image, encoded
    QByteArray checkImage;                    // --marks: the name it was written under
    QImage tile;                              // --sheet: the check image, tile-sized
    double counted = 0, area = 0;             // the check image's yellow pixels and area
    QString error;                            // empty when measured
    // Its counts stand: measured, or all but its areas.
    bool hasCounts() const { return error.isEmpty() || fault != ScaleFault::None; }
};

// What the options ask of every file, decided once for all colours.
struct Plan {
    std::vector<std::shared_ptr<const RuleTable>> rules;
    std::shared_ptr<const LevelTable> levels;
    ScaleSource scale; // areas: how each picture gets its scale
    static Plan of(const Options& o);
};

// Decodes and counts one file exactly as the window does.
FileResult measureFile(const QByteArray& path, const Options& o, const Plan& plan);

// A cut's count: the levels from the cut to the top, and all the pixels (those
// without a value too); no cut counts none.
struct CutCount {
    std::uint64_t above = 0, all = 0;
};
CutCount countFromCut(const Histogram256& hist, std::uint64_t noValue,
                      const std::optional<Cut>& cut);

QString headerLine(const Options& o);
// A row of fields under those column names, written in the format.
QString rowLine(const QStringList& names, const QStringList& fields, Options::Format format);
// The file's row, or with regions a row a region, joined by line feeds.
QString resultLine(const FileResult& r, const Options& o, const std::optional<Cut>& pooledCut = {});
// One region's row, its counts the region's (none: the file's own row).
QString resultLine(const FileResult& r, const Options& o, const std::optional<Cut>& pooledCut,
                   const RegionCount* region);

// Measures every input a few at a time and hands each result to `each` in input
// order (`more`: names are still arriving); `each` returns false to stop.
struct BatchEnd {
    bool listFailed = false;   // --files-from could not be opened
    QString listFault;         // why
    bool readFailed = false;   // nor read to its end
    bool foundNothing = false; // a folder named held no picture
    bool stopped = false;      // `each` said so
};
BatchEnd measureInputs(const Options& o, const std::function<bool(FileResult&&, bool more)>& each);

// Runs the whole batch, writing rows to out as soon as they and every row before
// them are done; returns the exit status (0 all measured, 1 some failed, 3 the
// output could not be written, which ends the run).
int runBatch(const Options& o, Output& out, bool progress);
