// pixanta-measure: the window's measurement for any number of pictures, one row each.

#include "cli/Batch.h"
#include "cli/Options.h"

#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pixanta-measure"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PIXANTA_VERSION));
    QString error;
    // arguments() needs the application object made above; mid(1) drops the program's own name,
    // which parseOptions does not expect.
    const auto options = parseOptions(QCoreApplication::arguments().mid(1), &error);
    if (!options) {
        std::fprintf(stderr, "pixanta-measure: %s\n\n%s", qPrintable(error),
                     qPrintable(usageText()));
        // Status 2 marks a command line that could not be parsed; the usage text goes to standard
        // error here, but to standard output when it was asked for.
        return 2;
    }
    // Help is tested before version, so it wins when both are given.
    if (options->help) {
        std::fputs(qPrintable(usageText()), stdout);
        return 0;
    }
    if (options->version) {
        std::printf("pixanta-measure %s\n", PIXANTA_VERSION);
        return 0;
    }
    QTextStream out(stdout);
    const bool progress = options->progress.value_or(isatty(STDERR_FILENO) != 0);
    return runBatch(*options, out, progress);
}
