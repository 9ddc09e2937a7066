#include "cli/Feed.h"

#include "core/Picture.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kWaiting = 1024; // names read ahead of the measuring, at most

QByteArray joined(const QByteArray& dir, const QByteArray& name) {
    return dir.endsWith('/') ? dir + name : dir + '/' + name;
}

// The first bytes of a regular file, read without blocking (it may have been
// swapped for a FIFO since it was looked at).
QByteArray head(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    char buf[12];
    ssize_t n;
    do n = ::read(fd, buf, sizeof buf);
    while (n < 0 && errno == EINTR);
    ::close(fd);
    return n > 0 ? QByteArray(buf, qsizetype(n)) : QByteArray();
}

QString says(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

Feed::Feed(const Options& o, Meeting& meeting) : m_o(o), m_meeting(meeting) {
    if (o.filesFrom == "-") {
        m_listFd = STDIN_FILENO;
    } else if (!o.filesFrom.isEmpty()) {
        m_listFd = ::open(o.filesFrom.constData(), O_RDONLY | O_CLOEXEC);
        m_ownsList = m_listFd >= 0;
    }
    if (listFailed()) {
        m_ended = true;
        return;
    }
    m_thread = std::thread(&Feed::run, this);
}

Feed::~Feed() {
    {
        std::lock_guard lock(m_meeting.m);
        m_stop = true;
    }
    m_meeting.cv.notify_all();
    if (m_thread.joinable()) m_thread.join();
    if (m_ownsList) ::close(m_listFd);
}

bool Feed::foundNothing() const {
    std::lock_guard lock(m_meeting.m);
    return m_foundNothing;
}

bool Feed::readFailed() const {
    std::lock_guard lock(m_meeting.m);
    return m_readFailed;
}

std::optional<Entry> Feed::take() {
    if (m_names.empty()) return std::nullopt;
    Entry e = std::move(m_names.front());
    m_names.pop_front();
    m_meeting.cv.notify_all(); // room for the producer
    return e;
}

bool Feed::give(Entry e) {
    std::unique_lock lock(m_meeting.m);
    m_meeting.cv.wait(lock, [this] { return m_stop || m_names.size() < kWaiting; });
    if (m_stop) return false;
    m_names.push_back(std::move(e));
    lock.unlock();
    m_meeting.cv.notify_all();
    return true;
}

void Feed::run() {
    for (const QByteArray& p : m_o.paths) {
        struct stat st {};
        if (::stat(p.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
            m_walked.clear(); // each named folder is a walk of its own
            walk(p);
        } else if (!give({p, {}})) {
            break;
        }
        std::lock_guard lock(m_meeting.m);
        if (m_stop) break;
    }
    if (m_listFd >= 0) readList();
    {
        std::lock_guard lock(m_meeting.m);
        m_ended = true;
    }
    m_meeting.cv.notify_all();
}

// Depth first, each folder's entries in byte order with its subfolders walked in
// their place; a folder seen before (by device and inode) is named once on
// standard error and not entered again.
void Feed::walk(const QByteArray& top) {
    struct Item {
        QByteArray path;
        bool folder;
    };
    std::deque<Item> pending{{top, true}};
    bool any = false;     // a row came from this folder: a picture, or why it could not be read
    bool entered = false; // it was read (not gone, not walked before)
    while (!pending.empty()) {
        const Item item = std::move(pending.front());
        pending.pop_front();
        if (!item.folder) {
            any = true;
            if (!give({item.path, {}})) return;
            continue;
        }
        struct stat st {};
        if (::stat(item.path.constData(), &st) != 0) continue; // gone since it was listed
        if (!m_walked.emplace(st.st_dev, st.st_ino).second) {
            std::fprintf(stderr,
                         "pixanta-measure: %s: folder already walked, skipped (a link loop or a "
                         "second link to it)\n",
                         item.path.constData());
            continue;
        }
        DIR* d = ::opendir(item.path.constData());
        if (!d) {
            any = true;
            if (!give({item.path, QStringLiteral("folder cannot be read: %1").arg(says(errno))}))
                return;
            continue;
        }
        entered = true;
        QByteArrayList names;
        while (const dirent* e = ::readdir(d)) {
            const QByteArray name(e->d_name);
            if (name != "." && name != "..") names << name;
        }
        ::closedir(d);
        std::sort(names.begin(), names.end());
        std::deque<Item> found;
        for (const QByteArray& name : names) {
            QByteArray path = joined(item.path, name);
            struct stat s {};
            if (::stat(path.constData(), &s) != 0) continue; // a link to nothing
            if (S_ISDIR(s.st_mode)) {
                if (m_o.recursive) found.push_back({std::move(path), true});
            } else if (!S_ISREG(s.st_mode) || picture::startsLikePicture(head(path))) {
                found.push_back({std::move(path), false}); // a FIFO or device: an error row
            }
        }
        pending.insert(pending.begin(), found.begin(), found.end());
        std::lock_guard lock(m_meeting.m);
        if (m_stop) return;
    }
    if (any || !entered) return;
    // Nothing to measure is said, never a table with no rows and status 0.
    std::fprintf(stderr, "pixanta-measure: %s: no pictures found%s\n", top.constData(),
                 m_o.recursive ? "" : " (-r walks its subfolders too)");
    std::lock_guard lock(m_meeting.m);
    m_foundNothing = true;
}

// The list, split as it arrives; polled so that a stop is heard while it waits.
void Feed::readList() {
    const char end = m_o.nulSeparated ? '\0' : '\n';
    QByteArray line;
    char buf[65536];
    auto pass = [&]() {
        if (!m_o.nulSeparated && line.endsWith('\r')) line.chop(1);
        const bool ok = line.isEmpty() || give({line, {}});
        line.clear();
        return ok;
    };
    for (;;) {
        {
            std::lock_guard lock(m_meeting.m);
            if (m_stop) return;
        }
        pollfd p{m_listFd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 200);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        const ssize_t n = ::read(m_listFd, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) {
            std::fprintf(stderr, "pixanta-measure: cannot read the list: %s\n",
                         qPrintable(says(errno)));
            std::lock_guard lock(m_meeting.m);
            m_readFailed = true;
            return;
        }
        if (n == 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] != end) {
                line.append(buf[i]);
            } else if (!pass()) {
                return;
            }
        }
    }
    pass();
}
