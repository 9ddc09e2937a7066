/*
 * Gives the rest of the program one set of file, stream and memory calls with two bodies, chosen
 * when it is built: direct POSIX calls, or Qt and the C++ library. Both bodies answer to the same
 * contract, so a change to one function's results usually needs its twin changed as well. Opening
 * a picture goes through openFile, which sorts out the kind with statusOf and then leaves the
 * opening to the chosen openRegular. Faults travel back as a return value plus an optional text in
 * `why`, which may be null. Apart from one lock in the portable readAt, no state is kept between
 * calls.
 */
#include "core/Platform.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#if defined(Q_OS_UNIX) && !defined(PIXANTA_PORTABLE)
// This one macro picks the half of the file that is built. Windows does not define Q_OS_UNIX, so
// it takes the portable half just as a PIXANTA_PORTABLE build does.
#define PIXANTA_POSIX 1
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <io.h>
#include <qt_windows.h>
#include <shellapi.h>
#endif

namespace platform {

bool portable() {
#ifdef PIXANTA_POSIX
    return false;
#else
    return true;
#endif
}

// Both loops start at 1, which leaves out the program's own name.
QByteArrayList arguments(int argc, char** argv) {
    QByteArrayList out;
#ifdef Q_OS_WIN
    int n = 0;
    // Windows hands main its arguments in the active code page, where some names cannot be
    // written, so the wide command line is split again here. Should that split fail, control falls
    // through to argv below.
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n)) {
        for (int i = 1; i < n; ++i) out << QFile::encodeName(QString::fromWCharArray(wide[i]));
        LocalFree(wide);
        return out;
    }
#endif
    for (int i = 1; i < argc; ++i) out << QByteArray(argv[i]);
    return out;
}

namespace {
// Opens the file by the system's own means once it is known to be a regular
// file: nullptr, or why not.
const char* openRegular(const QByteArray& path, QFile& file);
// Returning false every time lets a caller set the reason and leave in a single return statement.
bool fail(QString* why, const char* reason) {
    if (why) *why = QString::fromLatin1(reason);
    return false;
}
} // namespace

// The kind is looked up first so that a missing name, a folder and a device each get their own
// reason. That answer may be stale by the time of the open, which is why the POSIX openRegular
// checks again on the descriptor it gets.
bool openFile(const QByteArray& path, QFile& file, QString* why) {
    const Status s = statusOf(path);
    if (s.kind == Kind::Missing) return fail(why, "no such file");
    if (s.kind == Kind::Unreadable) return fail(why, "cannot be read");
    if (s.kind != Kind::File) return fail(why, "not a file");
    const char* fault = openRegular(path, file);
    // A null fault means success; otherwise fail passes the text on and its false becomes the
    // result.
    return !fault || fail(why, fault);
}

QByteArray folderOf(const QByteArray& path) {
#ifdef Q_OS_WIN
    // Windows accepts both separators, so the later of the two ends the folder part.
    const qsizetype slash = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
#else
    const qsizetype slash = path.lastIndexOf('/');
#endif
    if (slash < 0) return QByteArrayLiteral(".");
    // "/a.jpg" has its slash at 0 and gives "/", since cutting there would leave an empty name;
    // "x/y/a.jpg" gives "x/y".
    return slash == 0 ? path.left(1) : path.left(slash);
}

QByteArray within(const QByteArray& folder, const QByteArray& name) {
    if (name.isEmpty()) return folder;
    // An empty folder adds nothing: putting a slash after it would turn a relative name into one
    // at the root.
    if (QFileInfo(QFile::decodeName(name)).isAbsolute() || folder.isEmpty()) return name;
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

#ifdef PIXANTA_POSIX

namespace {
// Takes the error number as an argument, so the caller reads errno before another call can change
// it.
QString says(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

Status statusOf(const QByteArray& path) {
    struct stat st {};
    // ENOTDIR counts as missing too: it comes when a part of the path that should be a folder is a
    // file, so nothing can have that name. Other errors, such as a folder that may not be
    // searched, say nothing about whether the file exists.
    if (::stat(path.constData(), &st) != 0)
        return {errno == ENOENT || errno == ENOTDIR ? Kind::Missing : Kind::Unreadable, {}};
    // An inode number is unique only within its device, so both go into the id, with a colon so
    // that 1 and 23 cannot be taken for 12 and 3.
    const QByteArray id =
        QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino));
    if (S_ISDIR(st.st_mode)) return {Kind::Folder, id};
    return {S_ISREG(st.st_mode) ? Kind::File : Kind::Other, id};
}

namespace {
// Opened without waiting: a FIFO swapped in since it was looked at would block a
// plain open, and is refused.
const char* openRegular(const QByteArray& path, QFile& file) {
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "cannot be read";
    // fstat asks about the descriptor already held, not the name, so the file that was checked is
    // the file that will be read. From a successful open on, the QFile owns the descriptor; before
    // that it has to be closed here.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return "not a file"; // swapped since it was looked at
    }
    return nullptr;
}
} // namespace

QByteArray head(const QByteArray& path, int n) {
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) { // a FIFO's bytes are not taken
        ::close(fd);
        return {};
    }
    QByteArray buf(n, Qt::Uninitialized);
    ssize_t got;
    // A signal can interrupt the read before any byte has come, which is no fault, so it is tried
    // again.
    do got = ::read(fd, buf.data(), size_t(n));
    while (got < 0 && errno == EINTR);
    ::close(fd);
    // Fewer than n bytes is normal for a short file; the buffer was not initialised, so it is cut
    // to what was really read.
    return got > 0 ? buf.left(qsizetype(got)) : QByteArray();
}

std::optional<QByteArrayList> entries(const QByteArray& folder, QString* why) {
    DIR* d = ::opendir(folder.constData());
    if (!d) {
        if (why) *why = says(errno);
        return std::nullopt;
    }
    QByteArrayList names;
    while (const dirent* e = ::readdir(d)) {
        // The name is copied at once because the next readdir may overwrite the entry.
        const QByteArray name(e->d_name);
        if (name != "." && name != "..") names << name;
    }
    ::closedir(d);
    return names;
}

bool makeFolders(const QByteArray& path, QString* why) {
    auto failed = [why](int error) {
        if (why) *why = says(error);
        return false;
    };
    // Each prefix that ends at a slash or at the end of the path is made in turn: "a/b" makes "a"
    // at 1 and "a/b" at 3. Starting at 1 keeps a leading slash from giving an empty name.
    for (qsizetype at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        const QByteArray part = path.left(at);
        // EEXIST is also what a plain file of that name gives. It is let through here, and either
        // the next mkdir or the check after the loop then refuses it.
        if (::mkdir(part.constData(), 0777) == 0 || errno == EEXIST) continue;
        if (errno == EACCES || errno == EROFS || errno == ENOENT) {
            // not made, but perhaps there already, as a folder above ours may be
            struct stat st {};
            if (::stat(part.constData(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        }
        return failed(errno);
    }
    // Success above may only mean that the names were there already, so the last one must still
    // prove to be a folder.
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) return failed(errno);
    if (!S_ISDIR(st.st_mode)) return failed(ENOTDIR);
    // Making an entry in a folder needs search permission as well as write permission.
    if (::access(path.constData(), W_OK | X_OK) != 0) return failed(errno);
    return true;
}

bool saveFile(const QByteArray& path, const QByteArray& bytes, QString* why) {
    // The temporary file lies in the same folder because rename replaces a file in one step only
    // within one file system. mkostemp writes the chosen letters over the X's, so `temp` holds the
    // real name afterwards.
    QByteArray temp = path + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        if (why) *why = says(errno);
        return false;
    }
    // Keeps the first fault. Each later step runs only while this is 0, except the close, which
    // must happen in either case, and any fault ends in the unlink.
    int error = 0;
    for (qsizetype done = 0; done < bytes.size() && !error;) {
        const ssize_t k = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (k < 0 && errno == EINTR) continue;
        // A write that takes nothing is treated as an I/O error, since going on would loop for
        // ever.
        if (k <= 0)
            error = k < 0 ? errno : EIO;
        else
            done += k;
    }
    // the file as others would see it: rw for all the umask lets through
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // mkostemp makes the file readable by its owner alone. With a umask of 022 this turns 0600
    // into 0644.
    if (!error && ::fchmod(fd, 0666 & ~mask) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno; // a full disk may say so only here
    if (!error && ::rename(temp.constData(), path.constData()) != 0) error = errno;
    if (!error) return true;
    ::unlink(temp.constData());
    if (why) *why = says(error);
    return false;
}

qint64 readAt(QFile& file, char* into, qint64 n, qint64 pos) {
    const int fd = file.handle();
    qint64 done = 0;
    // pread may give less than was asked, so the loop goes on until n bytes are there or the file
    // ends. A fault after some bytes returns those bytes, and -1 is kept for a fault with nothing
    // read.
    while (done < n) {
        const ssize_t k = ::pread(fd, into + done, size_t(n - done), off_t(pos + done));
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) return done > 0 ? done : -1;
        if (k == 0) break;
        done += k;
    }
    return done;
}

bool openList(const QByteArray& path, QFile& list, QString* why) {
    // Standard input is borrowed and must stay open when the QFile goes, while a descriptor opened
    // here is handed over to it.
    const int fd = path == "-" ? STDIN_FILENO : ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 ||
        !list.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered,
                   path == "-" ? QFileDevice::DontCloseHandle : QFileDevice::AutoCloseHandle)) {
        if (why) *why = says(errno);
        if (fd > STDIN_FILENO) ::close(fd);
        return false;
    }
    return true;
}

// The end byte is not used here, so one call may bring several names or a part of one, and the
// caller has to split them.
qint64 readSome(QFile& list, char* into, qint64 n, char, int waitMs, QString* why) {
    pollfd p{list.handle(), POLLIN, 0};
    const int ready = ::poll(&p, 1, waitMs);
    // An interrupted wait reads as nothing yet, which gives the caller its turn instead of
    // starting the wait anew.
    if (ready == 0 || (ready < 0 && errno == EINTR)) return -2;
    if (ready < 0) {
        if (why) *why = says(errno);
        return -1;
    }
    const ssize_t got = ::read(list.handle(), into, size_t(n));
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return -2;
    if (got < 0 && why) *why = says(errno);
    return got;
}

bool openOutput(QFile& out) {
    // F_GETFD fails on a closed descriptor, so a program started without standard output learns it
    // here and not at its first write.
    return ::fcntl(STDOUT_FILENO, F_GETFD) >= 0 &&
           out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered,
                    QFileDevice::DontCloseHandle);
}

bool writeAll(QFile& out, const char* bytes, qint64 n, QString* why) {
    while (n > 0) {
        // A pipe or terminal may take only part of the bytes; the pointer and the count then move
        // on together.
        const ssize_t k = ::write(out.handle(), bytes, size_t(n));
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) {
            if (why) *why = says(k < 0 ? errno : EIO);
            return false;
        }
        bytes += k;
        n -= k;
    }
    return true;
}

bool errorIsTerminal() {
    return ::isatty(STDERR_FILENO) != 0;
}

void* mapPages(std::size_t size) {
#ifdef __linux__
    // Anonymous pages come zeroed from the kernel. The madvise after this is only a request, and
    // its result is ignored because the mapping works with ordinary pages too.
    void* at = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) return nullptr;
    ::madvise(at, size, MADV_HUGEPAGE);
    return at;
#else
    (void)size;
    return nullptr;
#endif
}

void unmapPages(void* at, std::size_t size) {
#ifdef __linux__
    ::munmap(at, size);
#else
    (void)at, (void)size;
#endif
}

#else // the portable forms: Qt and standard C++

namespace {
QString named(const QByteArray& path) {
    return QFile::decodeName(path);
}
} // namespace

Status statusOf(const QByteArray& path) {
    const QFileInfo info(named(path));
    if (!info.exists()) return {Kind::Missing, {}};
    // The canonical path has its links resolved, so two routes to one folder give the same id.
    const QByteArray id = info.canonicalFilePath().toUtf8();
    if (info.isDir()) return {Kind::Folder, id};
    return {info.isFile() ? Kind::File : Kind::Other, id};
}

namespace {
const char* openRegular(const QByteArray& path, QFile& file) {
    file.setFileName(named(path));
    return file.open(QIODevice::ReadOnly) ? nullptr : "cannot be read";
}
} // namespace

QByteArray head(const QByteArray& path, int n) {
    // The kind is tested before the open, so a pipe or device is not opened at all.
    if (statusOf(path).kind != Kind::File) return {};
    QFile f(named(path));
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

std::optional<QByteArrayList> entries(const QByteArray& folder, QString* why) {
    const QDir dir(named(folder));
    // entryList gives an empty list for a folder it cannot read, which would look just like an
    // empty folder.
    if (!dir.isReadable()) {
        if (why) *why = QStringLiteral("not readable");
        return std::nullopt;
    }
    QByteArrayList names;
    for (const QString& n :
         dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        names << QFile::encodeName(n);
    return names;
}

bool makeFolders(const QByteArray& path, QString* why) {
    const QFileInfo info(named(path));
    // mkpath also succeeds when the folder is already there, so whether it can be written in is
    // asked separately.
    if (QDir().mkpath(named(path)) && QFileInfo(named(path)).isDir() &&
        QFileInfo(named(path)).isWritable())
        return true;
    if (why)
        *why = info.exists() && !info.isDir() ? QStringLiteral("not a folder")
                                              : QStringLiteral("cannot be made or written in");
    return false;
}

bool saveFile(const QByteArray& path, const QByteArray& bytes, QString* why) {
    // Unbuffered, so that a short write is seen: a buffered one may commit a cut file.
    QSaveFile f(named(path));
    // Cleared so that a value left by an earlier call is not reported as this one's reason.
    errno = 0;
    // commit is reached only when every byte was taken; without it QSaveFile drops its temporary
    // file and leaves the old one as it was.
    if (f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && f.write(bytes) == bytes.size() &&
        f.commit())
        return true;
    // Qt's own text may be "Unknown error"; the C library's names the reason
    const int error = errno;
    if (why) *why = error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : f.errorString();
    return false;
}

qint64 readAt(QFile& file, char* into, qint64 n, qint64 pos) {
    // The lock is shared by all files, not one for each, so portable reads run one at a time even
    // on different files.
    static std::mutex lock; // one offset for all: the seek and the read go together
    const std::lock_guard<std::mutex> hold(lock);
    return file.seek(pos) ? file.read(into, n) : -1;
}

// Unbuffered, a byte at a time: Qt's buffered read of a pipe waits for a whole
// buffer, and a name must leave as soon as it has come.
bool openList(const QByteArray& path, QFile& list, QString* why) {
    const auto mode = QIODevice::ReadOnly | QIODevice::Unbuffered;
    // The name must be set before the open, and the comma operator keeps that order within the one
    // expression.
    const bool ok =
        path == "-" ? list.open(stdin, mode) : (list.setFileName(named(path)), list.open(mode));
    if (!ok && why) *why = list.errorString();
    return ok;
}

qint64 readSome(QFile& list, char* into, qint64 n, char end, int, QString* why) {
    qint64 got = 0;
    char c = 0;
    while (got < n && list.getChar(&c)) {
        into[got++] = c;
        // The end byte is stored and counted before the loop stops, so the caller finds it as the
        // last byte.
        if (c == end) break;
    }
    // No bytes can mean the end or a fault; only a recorded error away from the end gives -1.
    if (got == 0 && !list.atEnd() && list.error() != QFileDevice::NoError) {
        if (why) *why = list.errorString();
        return -1;
    }
    return got;
}

bool openOutput(QFile& out) {
    return out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool writeAll(QFile& out, const char* bytes, qint64 n, QString* why) {
    while (n > 0) {
        const qint64 k = out.write(bytes, n);
        if (k <= 0) {
            if (why) *why = out.errorString();
            return false;
        }
        bytes += k;
        n -= k;
    }
    // Standard output's own buffer is emptied at once: a row leaves when it is done.
    if (!out.flush()) {
        if (why) *why = out.errorString();
        return false;
    }
    return true;
}

bool errorIsTerminal() {
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr)) != 0;
#else
    return false;
#endif
}

void* mapPages(std::size_t) {
    return nullptr;
}

void unmapPages(void*, std::size_t) {}

#endif

} // namespace platform
