#include "cli/Feed.h"

#include "core/Picture.h"
#include "core/Platform.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr size_t kWaiting = 1024; // names read ahead of the measuring, at most

// Qt and every system it runs on take '/' between a folder and its entries.
QByteArray joined(const QByteArray& dir, const QByteArray& name) {
#ifdef Q_OS_WIN
    if (dir.endsWith('\\')) return dir + name;
#endif
    return dir.endsWith('/') ? dir + name : dir + '/' + name;
}

// A name ending as pictures' names do (".jpg", ".PNG"...): a file so named that is
// not one is an error, never passed over in silence.
bool namedLikePicture(const QByteArray& name) {
    static const QByteArrayList ends = [] {
        QByteArrayList out;
        for (const QString& p : picture::usualNamePatterns()) out << p.mid(1).toLatin1();
        return out;
    }();
    const QByteArray lower = name.toLower();
    return std::any_of(ends.begin(), ends.end(),
                       [&](const QByteArray& e) { return lower.endsWith(e); });
}

} // namespace

Feed::Feed(const Options& o, Meeting& meeting) : m_o(o), m_meeting(meeting) {
    if (!o.filesFrom.isEmpty()) platform::openList(o.filesFrom, m_list, &m_listFault);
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
        if (platform::statusOf(p).kind == platform::Kind::Folder) {
            m_walked.clear(); // each named folder is a walk of its own
            walk(p);
        } else if (!give({p, {}})) {
            break;
        }
        std::lock_guard lock(m_meeting.m);
        if (m_stop) break;
    }
    if (m_list.isOpen()) readList();
    {
        std::lock_guard lock(m_meeting.m);
        m_ended = true;
    }
    m_meeting.cv.notify_all();
}

// Depth first, each folder's entries in byte order with its subfolders walked in
// their place; a folder seen before (by its identity) is named once on
// standard error and not entered again.
void Feed::walk(const QByteArray& top) {
    struct Item {
        QByteArray path;
        bool folder;
    };
    std::deque<Item> pending{{top, true}};
    bool any = false;     // a row came from this folder: a picture, or why it could not be read
    bool entered = false; // it was read (not gone, not walked before)
    qint64 skipped = 0;   // files that are not pictures, nor named as one
    while (!pending.empty()) {
        const Item item = std::move(pending.front());
        pending.pop_front();
        if (!item.folder) {
            any = true;
            if (!give({item.path, {}, top.size()})) return;
            continue;
        }
        const platform::Status st = platform::statusOf(item.path);
        if (st.kind != platform::Kind::Folder) continue; // gone since it was listed
        if (!m_walked.insert(st.id).second) {
            std::fprintf(stderr,
                         "pixanta-measure: %s: folder already walked, skipped (a link loop or a "
                         "second link to it)\n",
                         item.path.constData());
            continue;
        }
        QString why;
        std::optional<QByteArrayList> listed = platform::entries(item.path, &why);
        if (!listed) {
            any = true;
            if (!give({item.path, QStringLiteral("folder cannot be read: %1").arg(why)})) return;
            continue;
        }
        entered = true;
        QByteArrayList names = std::move(*listed);
        std::sort(names.begin(), names.end());
        std::deque<Item> found;
        for (const QByteArray& name : names) {
            QByteArray path = joined(item.path, name);
            const platform::Kind kind = platform::statusOf(path).kind;
            if (kind == platform::Kind::Missing || kind == platform::Kind::Unreadable) {
                // a link to nothing: its row when named as a picture, else counted
                if (namedLikePicture(name))
                    found.push_back({std::move(path), false});
                else
                    ++skipped;
                continue;
            }
            if (kind == platform::Kind::Folder) {
                if (m_o.recursive) found.push_back({std::move(path), true});
            } else if (kind != platform::Kind::File || namedLikePicture(name) ||
                       picture::startsLikePicture(platform::head(path, 12))) {
                // a FIFO, a device, or a picture's name on another file: an error row
                found.push_back({std::move(path), false});
            } else {
                ++skipped;
            }
        }
        pending.insert(pending.begin(), found.begin(), found.end());
        std::lock_guard lock(m_meeting.m);
        if (m_stop) return;
    }
    if (skipped > 0)
        std::fprintf(stderr, "pixanta-measure: %s: %lld %s, skipped\n", top.constData(),
                     static_cast<long long>(skipped),
                     skipped == 1 ? "file is not a picture" : "files are not pictures");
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
        QString why;
        const qint64 n = platform::readSome(m_list, buf, sizeof buf, end, 200, &why);
        if (n == -2) continue; // nothing yet: a stop is heard
        if (n < 0) {
            std::fprintf(stderr, "pixanta-measure: cannot read the list: %s\n", qPrintable(why));
            std::lock_guard lock(m_meeting.m);
            m_readFailed = true;
            return;
        }
        if (n == 0) break;
        for (qint64 i = 0; i < n; ++i) {
            if (buf[i] != end) {
                line.append(buf[i]);
            } else if (!pass()) {
                return;
            }
        }
    }
    pass();
}
