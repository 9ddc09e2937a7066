// libFuzzer target: any bytes, read as a picture file, are decoded whole or
// refused, within the sanitizers' eye. Built with clang and PIXANTA_FUZZ=ON.

#include "core/Picture.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {
std::unique_ptr<QTemporaryDir> dir;
QString path;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv); // image plugins load through it
    dir = std::make_unique<QTemporaryDir>();
    path = dir->filePath(QStringLiteral("input"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    QString why;
    const auto picture = picture::load(path, &why);
    if (picture && !picture::fits(picture->width(), picture->height())) __builtin_trap();
    if (!picture && why.isEmpty()) __builtin_trap(); // a refusal always says why
    return 0;
}
