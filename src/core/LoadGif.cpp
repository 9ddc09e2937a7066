/*
 * Checks that a GIF's first image can be decoded to its end, using giflib and throwing the rows
 * away. giflib pulls its bytes from the QFile through readFromFile, and gifIsWhole steps through
 * the records until it meets an image. The file position moves as it goes, so a later decoder must
 * seek back first.
 */
#include "core/LoadFormats.h"
#include "core/Picture.h"

#include <gif_lib.h>
#include <vector>

namespace picture::detail {
namespace {

// A failed read is reported as zero bytes, since giflib expects a count and takes a short one as
// an error.
int readFromFile(GifFileType* gif, GifByteType* into, int count) {
    auto* file = static_cast<QFile*>(gif->UserData);
    const qint64 got = file->read(reinterpret_cast<char*>(into), count);
    return got < 0 ? 0 : int(got);
}

// Frees giflib's state on every return path; the QFile stays open, as giflib only knows it through
// the callback.
struct Closer {
    GifFileType* gif;
    ~Closer() {
        int error = 0;
        if (gif) DGifCloseFile(gif, &error);
    }
};

QString gifError(int code) {
    // giflib returns null for a code it has no text for.
    const char* text = GifErrorString(code);
    return text ? QString::fromLatin1(text) : QStringLiteral("corrupt GIF");
}

} // namespace

bool gifIsWhole(QFile& file, QString* why) {
    auto fail = [why](const QString& reason) {
        if (why) *why = reason;
        return false;
    };
    int error = 0;
    GifFileType* gif = DGifOpen(&file, readFromFile, &error);
    if (!gif) return fail(gifError(error));
    const Closer closer{gif};
    if (!fits(gif->SWidth, gif->SHeight)) return fail(QStringLiteral("picture too large"));

    // Extensions before the first image are walked through; the first image must
    // decode row by row to its last pixel, and its data blocks must end properly.
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return fail(gifError(gif->Error));
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                return fail(gifError(gif->Error));
            // The block pointer becomes null at the extension's terminator, which leaves the
            // stream at the next record.
            while (block)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    return fail(gifError(gif->Error));
            continue;
        }
        // The end-of-file record also lands here, when no image came before it.
        if (type != IMAGE_DESC_RECORD_TYPE) return fail(QStringLiteral("no image in the GIF"));
        if (DGifGetImageDesc(gif) == GIF_ERROR) return fail(gifError(gif->Error));
        const GifImageDesc& d = gif->Image;
        if (!fits(d.Width, d.Height)) return fail(QStringLiteral("frame too large"));
        // One row is reused for all lines; interlaced rows arrive out of order, which doesn't
        // matter to a check that only counts them.
        std::vector<GifPixelType> row(size_t(d.Width));
        // The last row also drains the data blocks to their terminator.
        for (int y = 0; y < d.Height; ++y)
            if (DGifGetLine(gif, row.data(), d.Width) == GIF_ERROR)
                return fail(gifError(gif->Error));
        // Later frames are not looked at.
        return true;
    }
}

} // namespace picture::detail
