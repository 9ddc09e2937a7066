#include "window/Session.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

void prepareApplication() {
    // The title of the messages and dialogs that have none of their own.
    QCoreApplication::setApplicationName(QStringLiteral("Pixanta"));
    // The whole interface is Japanese, whatever the system's locale: Qt's dialog,
    // its buttons and the scroll bars' menus too.
    // Qt's other Japanese texts (a file's type) follow the default locale.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    static bool translated = false;
    if (!translated) {
        translated = true;
        const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        for (const char* name : {"qtbase", "qt"}) {
            auto* t = new QTranslator(QCoreApplication::instance());
            if (t->load(QLocale(QLocale::Japanese, QLocale::Japan), QString::fromLatin1(name),
                        QStringLiteral("_"), dir))
                QCoreApplication::installTranslator(t);
            else
                delete t;
        }
    }
    // The program writes no files: Qt's file dialog keeps its state in the user's
    // settings, so those go where nothing can be created.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
}
