// libFuzzer target: any bytes, read as a regions file, are read whole or refused
// with a reason; every shape read gives pixels inside the picture, in row order and
// apart, whatever its coordinates, within the sanitizers' eye. Built with clang and
// PIXANTA_FUZZ=ON.

#include "core/Region.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    QString why;
    const auto regions = parseRegionFile(text, &why);
    if (!regions) {
        if (why.isEmpty()) __builtin_trap(); // a refusal always says why
        return 0;
    }
    if (regions->empty() || regions->size() > size_t(kMaxRegions)) __builtin_trap();
    constexpr int w = 37, h = 23;
    for (const NamedRegion& r : *regions) {
        const PixelSet set = PixelSet::of(r.shape, w, h);
        const PixelRun* last = nullptr;
        for (const PixelRun& run : set.runs()) {
            if (run.y < 0 || run.y >= h || run.x0 < 0 || run.x0 >= run.x1 || run.x1 > w)
                __builtin_trap();
            if (last && (run.y < last->y || (run.y == last->y && run.x0 <= last->x1)))
                __builtin_trap();
            last = &run;
        }
        if (set.count() > std::uint64_t(w) * h) __builtin_trap();
    }
    return 0;
}
