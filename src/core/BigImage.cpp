/*
 * Backs pictures of 8 MiB and more with mapped pages, and leaves smaller ones, or a failed
 * mapping, to QImage's own allocation. Each mapped picture carries a heap-allocated record of its
 * block, which the cleanup function uses and deletes when the last copy goes. A thread that opted
 * in parks one freed block in its thread-local slot for a later picture.
 */
#include "core/BigImage.h"

#include "core/Platform.h"

#include <utility>

namespace {
constexpr qsizetype kHuge = qsizetype(2) << 20;

struct Mapping {
    void* at;
    size_t size;
};
// A thread's kept memory: one picture's, given back when the thread ends.
struct Spare {
    bool keep = false;
    Mapping kept{nullptr, 0};
    ~Spare() {
        if (kept.at) platform::unmapPages(kept.at, kept.size);
    }
};
thread_local Spare t_spare;
void unmap(void* info) {
    auto* m = static_cast<Mapping*>(info);
    if (t_spare.keep && !t_spare.kept.at) {
        t_spare.kept = *m; // the next picture of this thread may have it
    } else {
        platform::unmapPages(m->at, m->size);
    }
    delete m;
}

QImage mapped(int width, int height, QImage::Format format, bool fresh) {
    QImage probe(1, 1, format); // the depth of a pixel in this format
    // Rows are padded to whole 32-bit words: 3 pixels of 24 bits take 72 bits, so 12 bytes.
    const qsizetype stride = ((qsizetype(width) * probe.depth() + 31) / 32) * 4;
    const qsizetype bytes = stride * height;
    if (width > 0 && height > 0 && bytes >= 4 * kHuge) {
        auto size = size_t((bytes + kHuge - 1) / kHuge * kHuge);
        Mapping& kept = t_spare.kept;
        // A kept block holds old pixels, so a request for cleared memory skips it. The upper bound
        // stops a 10 MiB picture from occupying more than 20 MiB.
        if (!fresh && kept.at && kept.size >= size && kept.size <= 2 * size) {
            const Mapping m = std::exchange(kept, Mapping{nullptr, 0});
            return QImage(static_cast<uchar*>(m.at), width, height, stride, format, unmap,
                          new Mapping(m));
        }
        if (void* at = platform::mapPages(size))
            return QImage(static_cast<uchar*>(at), width, height, stride, format, unmap,
                          new Mapping{at, size});
    }
    return {};
}
} // namespace

QImage bigImage(int width, int height, QImage::Format format) {
    QImage img = mapped(width, height, format, false);
    return img.isNull() ? QImage(width, height, format) : img;
}

QImage zeroedImage(int width, int height, QImage::Format format) {
    QImage img = mapped(width, height, format, true);
    if (!img.isNull()) return img; // the kernel's pages start cleared
    img = QImage(width, height, format);
    if (!img.isNull()) img.fill(0);
    return img;
}

void keepPictureMemory() {
    t_spare.keep = true;
}
