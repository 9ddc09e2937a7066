#pragma once
// Why a file was refused, in the window's words.

#include <QString>

// The loader's reason ("cut off", "not a picture", ...) in Japanese.
QString japaneseReason(const QString& why);
// A picture of one level under a cut of its own: there is no cut to count from.
QString noCutReason();
