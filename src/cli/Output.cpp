/*
 * Opens standard output once and stops at the first write that fails.
 */
#include "cli/Output.h"

#include "core/Platform.h"

Output::Output() {
    platform::openOutput(m_out);
}

bool Output::write(const QByteArray& line) {
    if (failed()) return false;
    if (!m_out.isOpen()) {
        m_reason = QStringLiteral("standard output is closed");
        return false;
    }
    if (platform::writeAll(m_out, line.constData(), line.size(), &m_reason)) return true;
    // failed() tests this text, so a failure must never leave it empty.
    if (m_reason.isEmpty()) m_reason = QStringLiteral("write failed");
    return false;
}
