#pragma once
// Why a file was refused, in the window's words.

#include <QString>

// The loader's reason ("cut off", "not a picture", ...) in Japanese.
QString japaneseReason(const QString& why);
