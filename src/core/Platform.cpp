#include "core/Platform.h"

#include <algorithm>
#include <cerrno>
#include <mutex>

#if defined(Q_OS_UNIX) && !defined(PIXANTA_PORTABLE)
#include <unistd.h>

qint64 platformReadAt(int fd, char* into, qint64 n, qint64 pos) {
    qint64 done = 0;
    while (done < n) {
        const ssize_t k = ::pread(fd, into + done, size_t(n - done), off_t(pos + done));
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) return done > 0 ? done : -1;
        if (k == 0) break;
        done += k;
    }
    return done;
}

#else
#ifdef Q_OS_WIN
#include <io.h>
#define PIXANTA_SEEK _lseeki64
#define PIXANTA_READ(fd, p, n) _read(fd, p, unsigned(n))
#else
#include <unistd.h>
#define PIXANTA_SEEK lseek
#define PIXANTA_READ(fd, p, n) read(fd, p, size_t(n))
#endif

// One offset for all: the seek and the read go together.
qint64 platformReadAt(int fd, char* into, qint64 n, qint64 pos) {
    static std::mutex lock;
    const std::lock_guard<std::mutex> hold(lock);
    if (PIXANTA_SEEK(fd, pos, SEEK_SET) < 0) return -1;
    qint64 done = 0;
    while (done < n) {
        const qint64 want = std::min<qint64>(n - done, qint64(1) << 30);
        const auto k = PIXANTA_READ(fd, into + done, want);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) return done > 0 ? done : -1;
        if (k == 0) break;
        done += k;
    }
    return done;
}
#endif
