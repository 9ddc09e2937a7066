#pragma once
// The command line of pixanta-measure.

#include "core/Tally.h"

#include <QByteArrayList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

struct Options {
    QByteArrayList paths; // as the system gives names: bytes, not always UTF-8
    bool recursive = false;
    QByteArray filesFrom; // "-" for standard input
    bool nulSeparated = false;
    Channel channel = Channel::Average;
    std::vector<std::pair<int, int>> ranges; // inclusive; none given means 0-255
    std::optional<QRect> rect;               // corners ordered, right and bottom outside
    int histogram = 0;                       // 0, 52 or 256 columns
    enum class Format { Csv, Tsv, Jsonl } format = Format::Csv;
    int jobs = 0; // 0: every core
    int shardIndex = 0, shardCount = 1;
    std::optional<bool> progress; // forced on or off; else on when standard error is a terminal
    bool help = false, version = false;
};

// Parses the arguments after the program's name; on a bad option, nullopt and a
// one-line message that names it.
std::optional<Options> parseOptions(const QByteArrayList& args, QString* error);

QString usageText();
