// libFuzzer target: any bytes, read as a recipe, are read whole or refused with a
// reason, within the limits and the sanitizers' eye. Built with clang and
// PIXANTA_FUZZ=ON.

#include "core/Recipe.h"

#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {
std::unique_ptr<QTemporaryDir> dir; // where a recipe's regions file would be: none is
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    dir = std::make_unique<QTemporaryDir>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    QString why;
    RecipeFault fault;
    const auto recipe = parseRecipe(text, QFile::encodeName(dir->path()), &why, &fault);
    if (!recipe) {
        if (why.isEmpty()) __builtin_trap(); // a refusal always says why
        return 0;
    }
    if (recipe->regions.size() > size_t(kMaxRegions)) __builtin_trap();
    qint64 points = 0;
    for (const NamedRegion& r : recipe->regions)
        for (const auto& ring : r.shape.rings) points += qint64(ring.size());
    if (points > kMaxPoints) __builtin_trap();
    (void)recipeDigest(*recipe);
    return 0;
}
