#pragma once
// Standard output written row by row, every write checked: a full disk, a closed
// descriptor or a reader that has gone away ends the run instead of losing rows.

#include <QByteArray>
#include <QString>

class Output {
  public:
    explicit Output(int fd) : m_fd(fd) {}

    // Writes the whole line (its newline included); false, and nothing more is
    // written, from the first write that fails.
    bool write(const QByteArray& line);
    bool failed() const { return m_errno != 0; }
    // Why the write failed, for the message on standard error.
    QString reason() const;

  private:
    int m_fd;
    int m_errno = 0;
};
