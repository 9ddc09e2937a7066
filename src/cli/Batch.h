#pragma once
// Measuring many pictures: the inputs in order, a few at a time, one row each.

#include "cli/Options.h"
#include "cli/Output.h"

// What one file measured, or why it could not be.
struct FileResult {
    QByteArray path; // as the system gives it
    int width = 0, height = 0;
    Histogram256 hist{};
    QString error; // empty when measured
};

// Decodes and counts one file exactly as the window does.
FileResult measureFile(const QByteArray& path, const Options& o);

QString headerLine(const Options& o);
QString resultLine(const FileResult& r, const Options& o);

// Runs the whole batch, writing rows to out as soon as they and every row before
// them are done; returns the exit status (0 all measured, 1 some failed, 3 the
// output could not be written, which ends the run).
int runBatch(const Options& o, Output& out, bool progress);
