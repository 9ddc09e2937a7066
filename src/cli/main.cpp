// pixanta-measure: the window's measurement for any number of pictures, one row each.

#include "cli/Batch.h"
#include "cli/Merge.h"
#include "cli/Options.h"
#include "cli/Output.h"
#include "core/Platform.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    // A closed standard output is found before anything else can take its number.
    Output out;
    if (!out.isOpen()) {
        std::fputs("pixanta-measure: cannot write the output: standard output is closed\n", stderr);
        return 3;
    }
    const QByteArrayList args = platform::arguments(argc, argv); // names need not be UTF-8
    if (args.contains("--merge")) {
        const QCoreApplication app(argc, argv);
        return runMerge(args, out);
    }
    QString error;
    const auto options = parseOptions(args, &error);
    // Contact sheets write names, which takes fonts: a GUI application without a
    // display. Everything else needs only the core.
    if (options && !options->sheetFile.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The platform's notes (a missing runtime folder) are not the run's: its
        // own messages go to standard error by themselves.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::fprintf(stderr, "pixanta-measure: %s\n", qPrintable(m));
        });
    }
    const std::unique_ptr<QCoreApplication> app(options && !options->sheetFile.isEmpty()
                                                    ? new QGuiApplication(argc, argv)
                                                    : new QCoreApplication(argc, argv));
    QCoreApplication::setApplicationName(QStringLiteral("pixanta-measure"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PIXANTA_VERSION));
    if (!options) {
        // One line that names the fault; the whole usage is one option away.
        std::fprintf(stderr, "pixanta-measure: %s\nsee pixanta-measure --help\n",
                     qPrintable(error));
        return 2;
    }
    bool written = true;
    if (options->help) written = out.write(usageText().toUtf8());
    if (options->version) written = out.write("pixanta-measure " PIXANTA_VERSION "\n");
    if (options->printRecipe && !options->help && !options->version)
        written = out.write(recipeText(options->recipe));
    if (!written) {
        std::fprintf(stderr, "pixanta-measure: cannot write the output: %s\n",
                     qPrintable(out.reason()));
        return 3;
    }
    if (options->help || options->version || options->printRecipe) return 0;
    const bool progress = options->progress.value_or(platform::errorIsTerminal());
    return runBatch(*options, out, progress);
}
