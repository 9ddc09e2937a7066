#pragma once
// The command line of pixanta-measure.

#include "core/Recipe.h"
#include "core/Reference.h"
#include "core/Region.h"
#include "core/Rule.h"
#include "core/Tally.h"
#include "core/Units.h"

#include <QByteArrayList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

struct Options {
    QByteArrayList paths; // as the system gives names: bytes, not always UTF-8
    bool recursive = false;
    QByteArray filesFrom; // "-" for standard input
    bool nulSeparated = false;
    Channel channel = Channel::Average;
    std::vector<std::pair<int, int>> ranges; // inclusive; none given means 0-255
    // Beyond the four channels: a quantity with its ranges (inclusive, in its
    // own units; none given means its graph range), a rule, or a suggested cut.
    std::optional<Quantity> quantity;
    std::vector<std::pair<Decimal, Decimal>> quantityRanges;
    std::optional<Rule> rule;
    enum class Auto { None, Otsu, Triangle } autoCut = Auto::None;
    bool pooled = false; // one cut from every input's histogram together
    // Real units: a scale given, or each picture's own from a known area of it
    // (the whole picture or the rectangle) or from its reference object.
    std::optional<PixelScale> scale;
    std::optional<AreaValue> knownArea;
    std::optional<Rule> reference;
    std::optional<AreaValue> referenceArea;
    std::optional<AreaUnit> areaUnit; // the unit the areas are written in
    bool areas() const { return scale || knownArea || reference; }
    std::optional<QRect> rect; // corners ordered, right and bottom outside
    // Regions: a row each, in the file's order, then the grid's cells; every
    // exclusion (the file's and --exclude's) taken out of each; no-data pixels
    // never counted. Without them, one row a picture as before.
    std::vector<NamedRegion> regions; // exclusions among them
    std::optional<GridSpec> grid;
    std::vector<Shape> excludes;
    std::optional<NoData> nodata;
    bool regional() const { return !regions.empty() || grid || !excludes.empty() || nodata; }
    int histogram = 0; // 0, 52 or 256 columns
    // Check images: each picture with what was counted painted, written to a
    // folder; and contact sheets of them.
    QByteArray marksDir;
    int marksSize = 1600;
    bool marksPng = false;
    QByteArray sheetFile;
    bool checks() const { return !marksDir.isEmpty() || !sheetFile.isEmpty(); }
    enum class Format { Csv, Tsv, Jsonl } format = Format::Csv;
    int jobs = 0; // 0: every core
    int shardIndex = 0, shardCount = 1;
    int tileIndex = 0, tileCount = 1; // of each TIFF's tiles, as stored
    // One of the parts of a run: its rows say which, and with what settings.
    bool part() const { return shardCount > 1 || tileCount > 1; }
    std::optional<bool> progress; // forced on or off; else on when standard error is a terminal
    // A recipe: its settings measured unless an option replaces them; then every
    // row names the settings measured by their digest.
    bool recipeGiven = false;
    bool printRecipe = false; // print the settings as a recipe, measure nothing
    Recipe recipe;            // the settings measured, however given
    QString digest;           // recipeDigest(recipe)
    bool help = false, version = false;
};

// Parses the arguments after the program's name; on a bad option, nullopt and a
// one-line message that names it.
// The quantity a suggested cut is made on: the channel's or the --channel quantity.
Quantity cutQuantity(const Options& o);

// With `settings`, a recipe held in memory is read as --recipe reads a file.
std::optional<Options> parseOptions(const QByteArrayList& args, QString* error,
                                    const Recipe* settings = nullptr);

QString usageText();
