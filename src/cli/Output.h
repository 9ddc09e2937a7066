#pragma once
// Standard output written row by row, every write checked: a full disk, a closed
// descriptor or a reader that has gone away ends the run instead of losing rows.

#include <QByteArray>
#include <QFile>
#include <QString>

class Output {
  public:
    Output(); // standard output
    // False when standard output is closed: nothing can be written.
    bool isOpen() const { return m_out.isOpen(); }

    // Writes the whole line (its newline included); false, and nothing more is
    // written, from the first write that fails.
    bool write(const QByteArray& line);
    bool failed() const { return !m_reason.isEmpty(); }
    // Why the write failed, for the message on standard error.
    QString reason() const { return m_reason; }

  private:
    QFile m_out;
    QString m_reason;
};
