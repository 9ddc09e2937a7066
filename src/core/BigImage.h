#pragma once
// Pictures of many megabytes in memory the kernel can map in 2 MB pages: the
// first write to a fresh buffer then costs a few hundred page faults, not tens
// of thousands.

#include <QImage>

// An uninitialised picture of that size and format; null when there is no memory.
QImage bigImage(int width, int height, QImage::Format format);

// The same with every bit 0: fresh mapped pages are, smaller ones are cleared.
QImage zeroedImage(int width, int height, QImage::Format format);

// On the calling thread from now on: the memory of a picture made here by
// bigImage is kept, when the picture is freed here, for the next bigImage here
// that fits in it, whose pages are then already in place (a batch decodes one
// picture after another on each of its threads). The thread gives it back when it
// ends. A picture freed elsewhere gives its memory back at once.
void keepPictureMemory();
