#include "cli/Checks.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

namespace {

// Whether a file may be written: it is not there, or it is one of ours.
bool ours(const QString& path) {
    QFile f(path);
    if (!f.exists()) return true;
    if (!f.open(QIODevice::ReadOnly)) return false;
    return f.read(4096).contains(kCheckText);
}

bool save(const QString& path, const QByteArray& bytes, QString* why) {
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit()) return true;
    *why =
        QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(path), f.errorString());
    return false;
}

QString ratioCaption(const FileResult& r) {
    const QString name = QFileInfo(QFile::decodeName(r.path)).fileName();
    if (!r.error.isEmpty()) return name + QStringLiteral("  ") + r.error;
    if (!(r.area > 0)) return name + QStringLiteral("  (no pixel)");
    return QStringLiteral("%1  %2 %").arg(name).arg(100 * r.counted / r.area, 0, 'f', 2);
}

} // namespace

CheckWriter::CheckWriter(const Options& o) : m_o(o) {}

bool CheckWriter::add(const FileResult& r) {
    if (!m_o.marksDir.isEmpty() && r.error.isEmpty()) {
        const QDir dir(QFile::decodeName(m_o.marksDir));
        if (!dir.exists() && !QDir().mkpath(dir.path())) {
            m_reason = QStringLiteral("cannot make the folder %1")
                           .arg(QDir::toNativeSeparators(dir.path()));
            return false;
        }
        const QString stem = QFileInfo(QFile::decodeName(r.path)).completeBaseName();
        const QString ext = m_o.marksPng ? QStringLiteral(".png") : QStringLiteral(".jpg");
        QString path = dir.filePath(stem + ext);
        for (int n = 2; m_taken.contains(path) || !ours(path); ++n)
            path = dir.filePath(QStringLiteral("%1-%2%3").arg(stem).arg(n).arg(ext));
        if (r.marks.isEmpty()) {
            m_reason =
                QStringLiteral("cannot make the check image of %1").arg(QFile::decodeName(r.path));
            return false;
        }
        if (!save(path, r.marks, &m_reason)) return false;
        m_taken.insert(path);
    }
    if (!m_o.sheetFile.isEmpty()) {
        m_tiles.push_back({r.tile, ratioCaption(r)});
        if (m_tiles.size() == 100) return writeSheet();
    }
    return true;
}

bool CheckWriter::finish() {
    return m_tiles.empty() || writeSheet();
}

bool CheckWriter::writeSheet() {
    const QFileInfo given(QFile::decodeName(m_o.sheetFile));
    const QString path = ++m_sheets == 1 ? given.filePath()
                                         : given.dir().filePath(QStringLiteral("%1-%2.%3")
                                                                    .arg(given.completeBaseName())
                                                                    .arg(m_sheets)
                                                                    .arg(given.suffix()));
    if (!ours(path)) {
        m_reason = QStringLiteral("not writing over %1: it is not a contact sheet")
                       .arg(QDir::toNativeSeparators(path));
        return false;
    }
    const QImage sheet = contactSheet(m_tiles, 10, 320, 262);
    m_tiles.clear();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool png = given.suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0;
    QImageWriter writer(&buffer, png ? "png" : "jpeg");
    writer.setQuality(90);
    writer.setText(QStringLiteral("Description"), QLatin1String(kCheckText));
    if (!writer.write(sheet)) {
        m_reason = QStringLiteral("cannot make the contact sheet: %1").arg(writer.errorString());
        return false;
    }
    return save(path, bytes, &m_reason);
}
