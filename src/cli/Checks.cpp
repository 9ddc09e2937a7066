/*
 * Writes check images as files beside or below a marks folder and gathers their tiles into contact
 * sheets. prepare() makes the marks folder, add() takes one result at a time, and finish() writes
 * the tiles still held, so it must follow the last add(). Each step that returns false has first
 * put its reason in m_reason. Existing files are replaced only if ours() finds the check text in
 * them.
 */
#include "cli/Checks.h"

#include "core/Platform.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

namespace {

// Whether a file may be written: it is not there, or it is one of ours.
// Looked at without waiting: a FIFO of that name is not ours.
bool ours(const QByteArray& name) {
    const platform::Kind kind = platform::statusOf(name).kind;
    if (kind == platform::Kind::Missing) return true;
    return kind == platform::Kind::File && platform::head(name, 4096).contains(kCheckText);
}

// On failure `why` goes in as the system's reason and comes out as the whole message, so it must
// not be null.
bool save(const QByteArray& path, const QByteArray& bytes, QString* why) {
    if (platform::saveFile(path, bytes, why)) return true;
    *why = QStringLiteral("cannot write %1: %2")
               .arg(QDir::toNativeSeparators(QFile::decodeName(path)), *why);
    return false;
}

// The folders between a walked folder and a picture found in it ("" for a
// picture named itself): entries' names, never "." or "..".
QByteArray mirrored(const FileResult& r) {
    const QByteArray folder = platform::folderOf(r.path);
    if (r.top <= 0 || folder.size() <= r.top) return {};
    // With top 4, a folder "pics/a" leaves "/a". The separators are then stripped so that the
    // steps are relative to the marks folder.
    QByteArray steps = folder.mid(r.top);
    while (steps.startsWith('/') || steps.startsWith('\\')) steps.remove(0, 1);
    return steps;
}

QString ratioCaption(const FileResult& r) {
    const QString name = QFileInfo(QFile::decodeName(r.path)).fileName();
    if (!r.error.isEmpty()) return name + QStringLiteral("  ") + r.error;
    // Written as a negation so that a NaN area is caught too, before the division.
    if (!(r.area > 0)) return name + QStringLiteral("  (no pixel)");
    return QStringLiteral("%1  %2 %").arg(name).arg(100 * r.counted / r.area, 0, 'f', 2);
}

} // namespace

CheckWriter::CheckWriter(const Options& o) : m_o(o) {}

bool CheckWriter::prepare() {
    QString why;
    if (m_o.marksDir.isEmpty() || platform::makeFolders(m_o.marksDir, &why)) return true;
    m_reason = QStringLiteral("cannot make the folder %1: %2")
                   .arg(QDir::toNativeSeparators(QFile::decodeName(m_o.marksDir)), why);
    return false;
}

bool CheckWriter::add(const FileResult& r, QByteArray* written) {
    // A file with an error gets no check image, even if its counts stand, but its tile still goes
    // on the sheet with the error as caption.
    if (!m_o.marksDir.isEmpty() && r.error.isEmpty()) {
        const QByteArray folder = platform::within(m_o.marksDir, mirrored(r));
        QString why;
        if (!platform::makeFolders(folder, &why)) {
            m_reason = QStringLiteral("cannot make the folder %1: %2")
                           .arg(QDir::toNativeSeparators(QFile::decodeName(folder)), why);
            return false;
        }
        const QByteArray name = r.path.mid(r.path.lastIndexOf('/') + 1);
        const qsizetype dot = name.lastIndexOf('.');
        // A leading dot starts no suffix: ".scan" keeps its whole name as the stem.
        const QByteArray stem = dot > 0 ? name.left(dot) : name;
        const QByteArray ext = m_o.marksPng ? QByteArrayLiteral(".png") : QByteArrayLiteral(".jpg");
        QByteArray path = platform::within(folder, stem + ext);
        // Images of an earlier run are replaced, but those of this run also count as ours, so
        // m_taken keeps them apart: a.png and a.tif give a.jpg and a-2.jpg.
        for (int n = 2; m_taken.contains(path) || !ours(path); ++n)
            path = platform::within(folder, stem + '-' + QByteArray::number(n) + ext);
        if (r.marks.isEmpty()) {
            m_reason =
                QStringLiteral("cannot make the check image of %1").arg(QFile::decodeName(r.path));
            return false;
        }
        if (!save(path, r.marks, &m_reason)) return false;
        m_taken.insert(path);
        if (written) *written = path;
    }
    if (!m_o.sheetFile.isEmpty()) {
        m_tiles.push_back({r.tile, ratioCaption(r)});
        // Writing at 100 tiles limits the images held: 250 pictures make sheets of 100, 100 and
        // 50, the last from finish().
        if (m_tiles.size() == 100) return writeSheet();
    }
    return true;
}

bool CheckWriter::finish() {
    return m_tiles.empty() || writeSheet();
}

bool CheckWriter::writeSheet() {
    // by its bytes: FILE, then FILE-2 (before its suffix) beside it
    const QByteArray& given = m_o.sheetFile;
    const qsizetype slash = given.lastIndexOf('/');
    // A dot in a folder's name or at the start of the file's name is no suffix: "out.d/sheet" has
    // none.
    const qsizetype dot = given.lastIndexOf('.') > slash + 1 ? given.lastIndexOf('.') : -1;
    const QByteArray suffix = dot < 0 ? QByteArray() : given.mid(dot);
    const QByteArray path = ++m_sheets == 1 ? given
                                            : (dot < 0 ? given : given.left(dot)) + '-' +
                                                  QByteArray::number(m_sheets) + suffix;
    // Unlike add(), this tries no other name: a foreign file there ends in failure.
    if (!ours(path)) {
        m_reason = QStringLiteral("not writing over %1: it is not a contact sheet")
                       .arg(QDir::toNativeSeparators(QFile::decodeName(path)));
        return false;
    }
    const QImage sheet = contactSheet(m_tiles, 10, 320, 262);
    m_tiles.clear();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Any suffix but .png, or none, gives a JPEG.
    const bool png = suffix.toLower() == ".png";
    QImageWriter writer(&buffer, png ? "png" : "jpeg");
    writer.setQuality(90);
    // Set before write(), since ours() looks for this text when a later run meets the file.
    writer.setText(QStringLiteral("Description"), QLatin1String(kCheckText));
    if (!writer.write(sheet)) {
        m_reason = QStringLiteral("cannot make the contact sheet: %1").arg(writer.errorString());
        return false;
    }
    return save(path, bytes, &m_reason);
}
