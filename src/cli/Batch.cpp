#include "cli/Batch.h"

#include "cli/Feed.h"

#include "core/Picture.h"
#include "core/Record.h"
#include "core/Result.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThreadPool>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* channelWord(Channel c) {
    switch (c) {
    case Channel::Red:
        return "red";
    case Channel::Green:
        return "green";
    case Channel::Blue:
        return "blue";
    default:
        return "avg";
    }
}

// The column names: one set of range columns per range, suffixed from the second on.
QStringList columns(const Options& o) {
    QStringList c = {QStringLiteral("path"), QStringLiteral("width"), QStringLiteral("height"),
                     QStringLiteral("channel")};
    for (size_t i = 0; i < o.ranges.size(); ++i) {
        const QString s = i == 0 ? QString() : QStringLiteral("_%1").arg(i + 1);
        for (const char* name : {"lo", "hi", "count", "total", "ratio", "percent"})
            c << QString::fromLatin1(name) + s;
    }
    if (o.histogram == 52)
        for (int b = 0; b < 52; ++b)
            c << (b == 51 ? QStringLiteral("bin_255")
                          : QStringLiteral("bin_%1_%2").arg(5 * b).arg(5 * b + 4));
    if (o.histogram == 256)
        for (int d = 0; d < 256; ++d) c << QStringLiteral("d%1").arg(d);
    c << QStringLiteral("error");
    return c;
}

// A name as bytes, printed as UTF-8: a byte outside valid UTF-8 becomes \xHH and
// a backslash \\, so that the text names exactly one file.
QString printable(const QByteArray& name) {
    QString out;
    const auto* b = reinterpret_cast<const unsigned char*>(name.constData());
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n;) {
        // The length of a well-formed sequence at i, or 0 (RFC 3629's table).
        int len = 0;
        const unsigned c = b[i];
        auto cont = [&](qsizetype k, unsigned lo = 0x80, unsigned hi = 0xBF) {
            return i + k < n && b[i + k] >= lo && b[i + k] <= hi;
        };
        if (c < 0x80)
            len = 1;
        else if (c >= 0xC2 && c <= 0xDF && cont(1))
            len = 2;
        else if (c == 0xE0 && cont(1, 0xA0) && cont(2))
            len = 3;
        else if (((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) && cont(1) && cont(2))
            len = 3;
        else if (c == 0xED && cont(1, 0x80, 0x9F) && cont(2))
            len = 3;
        else if (c == 0xF0 && cont(1, 0x90) && cont(2) && cont(3))
            len = 4;
        else if (c >= 0xF1 && c <= 0xF3 && cont(1) && cont(2) && cont(3))
            len = 4;
        else if (c == 0xF4 && cont(1, 0x80, 0x8F) && cont(2) && cont(3))
            len = 4;
        if (len == 0) {
            out += QLatin1String("\\x") +
                   QString::number(c, 16).toUpper().rightJustified(2, QLatin1Char('0'));
            ++i;
        } else if (c == '\\') {
            out += QLatin1String("\\\\");
            ++i;
        } else {
            out += QString::fromUtf8(name.constData() + i, len);
            i += len;
        }
    }
    return out;
}

// The row's fields; an empty string is an empty number.
QStringList fields(const FileResult& r, const Options& o) {
    const bool ok = r.error.isEmpty();
    QStringList f = {printable(r.path), ok ? QString::number(r.width) : QString(),
                     ok ? QString::number(r.height) : QString(),
                     QString::fromLatin1(channelWord(o.channel))};
    for (const auto& [lo, hi] : o.ranges) {
        const Folded k = fold(r.hist, lo, hi);
        f << QString::number(lo) << QString::number(hi);
        if (ok)
            f << QString::number(k.kazu, 'f', 0) << QString::number(k.ten, 'f', 0)
              << (k.ten > 0 ? ratioDigits(k.kazu, k.ten) : QString())
              << (k.ten > 0 ? percentText(k.kazu, k.ten) : QString());
        else
            f << QString() << QString() << QString() << QString();
    }
    if (o.histogram == 52) {
        std::array<std::uint64_t, 52> bins{};
        for (int d = 0; d < 256; ++d) bins[size_t(d / 5)] += r.hist[size_t(d)];
        for (auto n : bins) f << (ok ? QString::number(n) : QString());
    }
    if (o.histogram == 256)
        for (auto n : r.hist) f << (ok ? QString::number(n) : QString());
    f << r.error;
    return f;
}

QString csvField(const QString& s) {
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) &&
        !s.contains(QLatin1Char('\n')) && !s.contains(QLatin1Char('\r')))
        return s;
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString jsonString(const QString& s) {
    const QByteArray a = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}

// TSV has no quoting: a tab, line feed or carriage return is written \t, \n, \r,
// unambiguous because a path's own backslashes are already written \\.
QString tsvField(QString s) {
    s.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return s;
}

} // namespace

FileResult measureFile(const QByteArray& path, const Options& o) {
    FileResult r;
    r.path = path;
    auto fail = [&r](const QString& why) {
        r.error = why;
        return r;
    };
    // Its kind told before it is opened: a FIFO or a device would block or never end.
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return fail(errno == ENOENT || errno == ENOTDIR ? QStringLiteral("no such file")
                                                        : QStringLiteral("cannot be read"));
    if (!S_ISREG(st.st_mode)) return fail(QStringLiteral("not a file"));
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(QStringLiteral("cannot be read"));
    QFile file;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(QStringLiteral("not a file")); // swapped since it was looked at
    }
    QString why;
    const auto loaded = picture::read(file, &why);
    if (!loaded || loaded->isNull())
        return fail(why.isEmpty() ? QStringLiteral("not a picture") : why);
    const QImage img = picture::flattened(*loaded);
    if (img.isNull()) return fail(QStringLiteral("no memory for the picture"));
    r.width = img.width();
    r.height = img.height();
    r.hist = countArea(img, o.channel, o.rect);
    return r;
}

QString headerLine(const Options& o) {
    return columns(o).join(QLatin1Char(o.format == Options::Format::Tsv ? '\t' : ','));
}

QString resultLine(const FileResult& r, const Options& o) {
    const QStringList f = fields(r, o);
    if (o.format == Options::Format::Jsonl) {
        // In column order; counts as numbers, the ratio and percent as printed.
        const QStringList names = columns(o);
        QStringList members;
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString& v = f[i];
            const QString& k = names[i];
            QString value;
            if (k == QLatin1String("path") || k == QLatin1String("channel") ||
                k.startsWith(QLatin1String("ratio")) || k.startsWith(QLatin1String("percent")) ||
                (k == QLatin1String("error") && !v.isEmpty()))
                value = v.isEmpty() ? QStringLiteral("null") : jsonString(v);
            else
                value = v.isEmpty() ? QStringLiteral("null") : v;
            members << jsonString(k) + QLatin1Char(':') + value;
        }
        return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    QStringList out;
    for (const QString& v : f)
        out << (o.format == Options::Format::Csv ? csvField(v) : tsvField(v));
    return out.join(QLatin1Char(o.format == Options::Format::Tsv ? '\t' : ','));
}

int runBatch(const Options& o, Output& out, bool progress) {
    const int jobs = o.jobs > 0 ? o.jobs : std::max(1, QThread::idealThreadCount());
    QThreadPool::globalInstance()->setMaxThreadCount(jobs); // the count within a file

    auto failedWrite = [&out] {
        std::fprintf(stderr, "pixanta-measure: cannot write the output: %s\n",
                     qPrintable(out.reason()));
        return 3;
    };
    if (o.format != Options::Format::Jsonl && !out.write(headerLine(o).toUtf8() + '\n'))
        return failedWrite();

    // A file's result, filled in by its task; rows leave in input order.
    struct Slot {
        std::optional<FileResult> result;
    };
    Meeting meeting;
    std::deque<std::shared_ptr<Slot>> running;
    QThreadPool files; // after the meeting: its tasks are done before it goes
    files.setMaxThreadCount(jobs);
    Feed feed(o, meeting);
    if (feed.listFailed()) {
        std::fprintf(stderr, "pixanta-measure: cannot read %s: %s\n", o.filesFrom.constData(),
                     std::strerror(errno));
        return 1;
    }

    qint64 index = 0, done = 0;
    int status = 0;
    QElapsedTimer clock;
    clock.start();
    const auto window = size_t(jobs) * 4; // results waiting their turn, at most
    std::unique_lock lock(meeting.m);
    for (;;) {
        while (running.size() < window) {
            std::optional<Entry> e = feed.take();
            if (!e) break;
            if (index++ % o.shardCount != o.shardIndex) continue;
            auto slot = std::make_shared<Slot>();
            running.push_back(slot);
            if (!e->error.isEmpty()) {
                FileResult r;
                r.path = e->path;
                r.error = e->error;
                slot->result = std::move(r);
                continue;
            }
            files.start([slot, path = e->path, &o, &meeting] {
                FileResult r = measureFile(path, o);
                {
                    std::lock_guard g(meeting.m);
                    slot->result = std::move(r);
                }
                meeting.cv.notify_all();
            });
        }
        if (!running.empty() && running.front()->result) {
            const FileResult r = std::move(*running.front()->result);
            running.pop_front();
            const bool more = !feed.ended();
            lock.unlock();
            if (!r.error.isEmpty()) status = 1;
            if (!out.write(resultLine(r, o).toUtf8() + '\n')) {
                files.clear();
                return failedWrite();
            }
            ++done;
            if (progress) {
                const double s = double(clock.elapsed()) / 1000;
                std::fprintf(stderr, "\r%lld files, %.1f files/s%s", static_cast<long long>(done),
                             s > 0 ? double(done) / s : 0.0, more ? "" : ", listing done");
                std::fflush(stderr);
            }
            lock.lock();
            continue;
        }
        if (running.empty() && feed.ended()) break;
        meeting.cv.wait(lock);
    }
    lock.unlock();
    if (progress) std::fprintf(stderr, "\n");
    return feed.readFailed() ? 1 : status;
}
