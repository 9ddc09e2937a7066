#pragma once
// The calls that differ between systems, each with a portable form beside it.

#include <QtGlobal>

// Reads up to n bytes at pos of an open file without moving a shared offset, so
// that several threads can read one file at once; the bytes read, or -1.
qint64 platformReadAt(int fd, char* into, qint64 n, qint64 pos);
