#pragma once
// A recipe: every setting of a measurement in a small TOML file, so that a series
// is measured the same way on every run and by the window and the command line
// alike. Its keys are pixanta-measure's measurement options without "--", and
// its values are what those options take:
//
//   channel = "green"
//   range = ["0-140"]
//   rect = [10, 20, 300, 400]
//   scale = "118.11/cm"
//   [[region]]
//   name = "plot 1"
//   shape = "0,0,100,100"
//
// A regions file (regions = "plots.csv", relative to the recipe) is read in as
// [[region]] tables, so that the recipe's text, and its digest, hold every
// setting.

#include "core/Region.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct RecipeSetting {
    QString key;        // the option's name without "--"
    QStringList values; // one for each time the option is given
    int line = 0;       // where the file gives it; 0 for one not read from a file
};

struct Recipe {
    std::vector<RecipeSetting> settings; // each key once
    std::vector<NamedRegion> regions;    // the regions file's, then the [[region]] tables
    int regionsLine = 0;

    // Adds a value to the key's setting.
    void add(const QString& key, const QString& value, int line = 0);
    void remove(const QString& key);
    const RecipeSetting* find(const QString& key) const;
    bool empty() const { return settings.empty() && regions.empty(); }
};

// The keys a recipe may hold, in the order its text writes them; the ones that may
// be given more than once are written as lists.
const QStringList& recipeKeys();
bool recipeKeyRepeats(const QString& key);

// What a recipe may hold, checked on its text before it is parsed, so that no
// recipe costs more than a few times its size or takes the parser deeper than a
// few levels: its bytes, the dotted parts of a key or a table's name, lists and
// inline tables within each other, and values (a key's, a list's items, a table).
// Its regions are bounded as a regions file's are.
constexpr qint64 kMaxRecipeBytes = 32 << 20;
constexpr int kMaxRecipeKeyParts = 8;
constexpr int kMaxRecipeNesting = 8;
constexpr qint64 kMaxRecipeValues = 100000;

enum class RecipeLimit { None, Bytes, KeyParts, Nesting, Values, Regions, Points };
struct RecipeFault {
    int line = 0;
    RecipeLimit limit = RecipeLimit::None;
};
// "more than 100000 values and tables"...
QString recipeLimitText(RecipeLimit limit);

// Reads a recipe; `folder` (bytes, as the system names it) is where its relative
// file names start. None, with "line N: reason", for a file that is not TOML, an
// unknown key, a value of the wrong kind, or a region that cannot be read; and for
// one past a limit, which `fault` then names. The values themselves are read by
// whoever applies them (and named by their line there).
std::optional<Recipe> parseRecipe(const QByteArray& text, const QByteArray& folder, QString* why,
                                  RecipeFault* fault = nullptr);

// The recipe as a file: its keys in recipeKeys()' order, then the regions.
QByteArray recipeText(const Recipe& recipe);
// The first 8 hexadecimal digits of the SHA-256 of recipeText: equal for equal settings.
QString recipeDigest(const Recipe& recipe);

// A number as recipes write it: the shortest text that gives the double back.
QString recipeNumber(double v);

// A shape as parseShape reads it: "x0,y0,x1,y1" or WKT, each number the shortest
// text that gives it back.
QString shapeText(const Shape& shape);
