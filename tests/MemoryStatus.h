#pragma once
// The process's memory figures, from /proc/self/status, in kB (-1 when unknown).

#include <QFile>

// Under the address sanitizer (gcc's or clang's), whose shadow and quarantine
// add memory of their own.
#if defined(__SANITIZE_ADDRESS__)
#define PIXANTA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PIXANTA_ASAN 1
#endif
#endif
#ifdef PIXANTA_ASAN
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

inline long statusKb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}
