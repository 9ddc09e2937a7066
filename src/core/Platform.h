#pragma once
// Every call that differs between systems, behind one small interface: the POSIX
// and Linux calls where the system has them, and for the others (and in a build
// with PIXANTA_PORTABLE) a form made of Qt and standard C++ alone. Names are bytes
// as the system gives them; the portable forms read them as Qt names files
// (QFile::decodeName), so there a name must be valid in the system's encoding.

#include <QByteArray>
#include <QByteArrayList>
#include <QFile>
#include <QString>
#include <cstddef>
#include <optional>

namespace platform {

// True when this build uses only the portable forms.
bool portable();

// The program's arguments as bytes that name files (on Windows the wide command
// line in UTF-8, as QFile::encodeName gives names there).
QByteArrayList arguments(int argc, char** argv);

// What a name is, links followed; `id` is the same for two names of one folder
// (device and inode, or the canonical path), so that a walk can tell a loop.
enum class Kind { Missing, Unreadable, File, Folder, Other }; // Other: FIFO, socket, device
struct Status {
    Kind kind = Kind::Missing;
    QByteArray id;
};
Status statusOf(const QByteArray& path);

// Opens a regular file for reading into `file`, never waiting on a FIFO or device
// (one may have been swapped in since it was looked at); false with why ("no such
// file", "cannot be read", "not a file").
bool openFile(const QByteArray& path, QFile& file, QString* why);

// The folder a file's name starts in, as bytes ("." for a bare name), and a name
// within a folder (an absolute name stays as it is).
QByteArray folderOf(const QByteArray& path);
QByteArray within(const QByteArray& folder, const QByteArray& name);

// Up to n first bytes of a regular file, read without waiting; empty on any fault
// and for anything else (a FIFO, a device).
QByteArray head(const QByteArray& path, int n);

// A folder's entries but . and .., in no order; none, with why, when it cannot be read.
std::optional<QByteArrayList> entries(const QByteArray& folder, QString* why);

// Makes a folder and the folders it is in; false with the system's reason (and
// when it is there but cannot be written in).
bool makeFolders(const QByteArray& path, QString* why);
// Writes a whole file under a temporary name beside it, then gives it its name,
// so that no reader sees it half written; false with the system's reason.
bool saveFile(const QByteArray& path, const QByteArray& bytes, QString* why);

// Reads up to n bytes at pos of an open file without moving a shared offset, so
// that several threads can read one file at once; the bytes read, or -1.
qint64 readAt(QFile& file, char* into, qint64 n, qint64 pos);

// A list of names to read: a file, or standard input for "-"; false with why.
bool openList(const QByteArray& path, QFile& list, QString* why);
// What the list has, up to n bytes, waiting at most waitMs for it where the
// system can wait so: the bytes read, 0 at its end, -1 on a fault (with why), -2
// when nothing came in time. The portable form waits until there is some, and
// reads up to the next `end` byte at most, so that a name is passed on as soon
// as it has come.
qint64 readSome(QFile& list, char* into, qint64 n, char end, int waitMs, QString* why);

// Standard output, opened for writing unbuffered; false when it is closed.
bool openOutput(QFile& out);
// Writes all n bytes; false, with the system's reason, at the first fault.
bool writeAll(QFile& out, const char* bytes, qint64 n, QString* why);
// Whether standard error is a terminal (never, where that cannot be told).
bool errorIsTerminal();

// Memory of `size` bytes (a multiple of 2 MB) in 2 MB pages where the system
// gives them, cleared; nullptr where it does not, or when none is left.
void* mapPages(std::size_t size);
void unmapPages(void* at, std::size_t size);

} // namespace platform
