// libFuzzer target: any bytes, cut at each "=====" line into up to four parts'
// outputs, are merged or refused (status 0, 1 or 2), never trusted, within the
// sanitizers' eye. Built with clang and PIXANTA_FUZZ=ON; seeds in fuzz/merge.

#include "cli/Merge.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {
std::unique_ptr<QTemporaryDir> dir;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    dir = std::make_unique<QTemporaryDir>();
    // the merged rows go nowhere: only what the merge does with them counts
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDOUT_FILENO), ::close(null);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QByteArrayList parts = bytes.split('\n');
    QByteArrayList files = {QByteArray()};
    for (const QByteArray& line : parts) {
        if (line == "=====" && files.size() < 4) {
            files << QByteArray();
            continue;
        }
        files.last() += line + '\n';
    }
    files.last().chop(1); // the input's own end, cut off or not
    QByteArrayList args = {"--merge"};
    for (qsizetype k = 0; k < files.size(); ++k) {
        const QString path = dir->filePath(QStringLiteral("part%1").arg(k + 1));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(files[k]);
        args << QFile::encodeName(path);
    }
    Output out;
    const int status = runMerge(args, out);
    if (status < 0 || status > 2) __builtin_trap(); // standard output never fails here
    return 0;
}
