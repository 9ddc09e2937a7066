#pragma once
// Pictures of many megabytes in memory the kernel can map in 2 MB pages: the
// first write to a fresh buffer then costs a few hundred page faults, not tens
// of thousands.

#include <QImage>

// An uninitialised picture of that size and format; null when there is no memory.
QImage bigImage(int width, int height, QImage::Format format);

// The same with every bit 0: fresh mapped pages are, smaller ones are cleared.
QImage zeroedImage(int width, int height, QImage::Format format);
