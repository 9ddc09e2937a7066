#include "cli/Output.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

bool Output::write(const QByteArray& line) {
    if (failed()) return false;
    const char* p = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, p, size_t(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_errno = n < 0 ? errno : EIO;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

QString Output::reason() const {
    return QString::fromLocal8Bit(std::strerror(m_errno));
}
