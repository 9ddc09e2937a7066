#include "cli/Batch.h"

#include "measure/Picture.h"
#include "measure/Record.h"
#include "measure/Result.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <cstdio>
#include <deque>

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

// The row's fields; an empty string is an empty number.
QStringList fields(const FileResult& r, const Options& o) {
    const bool ok = r.error.isEmpty();
    QStringList f = {r.path, ok ? QString::number(r.width) : QString(),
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

QString tsvField(QString s) {
    for (QChar c : {QLatin1Char('\t'), QLatin1Char('\n'), QLatin1Char('\r')})
        s.replace(c, QLatin1Char(' '));
    return s;
}

// The inputs in order: named files as they are, folders walked in name order
// with their pictures told by content, then the list file, read as it goes.
class Inputs {
  public:
    explicit Inputs(const Options& o) : m_o(o) {
        for (const QString& p : o.paths) m_pending.push_back(p);
        if (!o.filesFrom.isEmpty()) {
            if (o.filesFrom == QLatin1String("-"))
                m_list.open(stdin, QIODevice::ReadOnly);
            else {
                m_list.setFileName(o.filesFrom);
                m_list.open(QIODevice::ReadOnly);
            }
        }
    }
    bool listFailed() const { return !m_o.filesFrom.isEmpty() && !m_list.isOpen(); }

    // The next path, or nullopt at the end.
    std::optional<QString> next() {
        for (;;) {
            if (!m_pending.empty()) {
                const QString p = m_pending.front();
                m_pending.pop_front();
                if (QFileInfo(p).isDir()) {
                    expand(p);
                    continue;
                }
                return p;
            }
            if (!m_list.isOpen()) return std::nullopt;
            const std::optional<QString> line = readEntry();
            if (!line) return std::nullopt;
            if (!line->isEmpty()) return line;
        }
    }

  private:
    void expand(const QString& dir) {
        QDir d(dir);
        const auto entries = d.entryInfoList(
            QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        std::deque<QString> found;
        for (const QFileInfo& e : entries) {
            if (e.isDir()) {
                if (m_o.recursive) found.push_back(e.filePath());
            } else if (picture::looksLikePicture(e.filePath())) {
                found.push_back(e.filePath());
            }
        }
        m_pending.insert(m_pending.begin(), found.begin(), found.end());
    }

    std::optional<QString> readEntry() {
        QByteArray bytes;
        char c = 0;
        const char end = m_o.nulSeparated ? '\0' : '\n';
        bool any = false;
        while (m_list.getChar(&c)) {
            any = true;
            if (c == end) break;
            bytes.append(c);
        }
        if (!any) return std::nullopt;
        if (!m_o.nulSeparated && bytes.endsWith('\r')) bytes.chop(1);
        return QString::fromLocal8Bit(bytes);
    }

    const Options& m_o;
    std::deque<QString> m_pending;
    QFile m_list;
};

} // namespace

FileResult measureFile(const QString& path, const Options& o) {
    FileResult r;
    r.path = path;
    QString why;
    const auto loaded = picture::load(path, &why);
    if (!loaded || loaded->isNull()) {
        r.error = why.isEmpty() ? QStringLiteral("not a picture") : why;
        return r;
    }
    const QImage img = picture::flattened(*loaded);
    if (img.isNull()) {
        r.error = QStringLiteral("no memory for the picture");
        return r;
    }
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

int runBatch(const Options& o, QTextStream& out, bool progress) {
    const int jobs = o.jobs > 0 ? o.jobs : std::max(1, QThread::idealThreadCount());
    // Files run on a pool of their own; the count within a file uses the global one.
    QThreadPool files;
    files.setMaxThreadCount(jobs);
    QThreadPool::globalInstance()->setMaxThreadCount(jobs);

    Inputs inputs(o);
    if (inputs.listFailed()) {
        std::fprintf(stderr, "pixanta-measure: cannot read %s\n", qPrintable(o.filesFrom));
        return 1;
    }
    if (o.format != Options::Format::Jsonl) out << headerLine(o) << '\n';
    out.flush();

    std::deque<QFuture<FileResult>> running;
    qint64 index = 0, done = 0;
    int status = 0;
    bool more = true;
    QElapsedTimer clock;
    clock.start();
    const auto window = size_t(jobs) * 4; // results waiting their turn, at most
    while (more || !running.empty()) {
        while (more && running.size() < window) {
            const std::optional<QString> p = inputs.next();
            if (!p) {
                more = false;
                break;
            }
            if (index++ % o.shardCount != o.shardIndex) continue;
            running.push_back(
                QtConcurrent::run(&files, [path = *p, &o] { return measureFile(path, o); }));
        }
        if (running.empty()) break;
        const FileResult r = running.front().result();
        running.pop_front();
        if (!r.error.isEmpty()) status = 1;
        out << resultLine(r, o) << '\n';
        out.flush();
        ++done;
        if (progress) {
            const double s = double(clock.elapsed()) / 1000;
            std::fprintf(stderr, "\r%lld files, %.1f files/s%s", static_cast<long long>(done),
                         s > 0 ? double(done) / s : 0.0, more ? "" : ", listing done");
            std::fflush(stderr);
        }
    }
    if (progress) std::fprintf(stderr, "\n");
    return status;
}
