#include "window/Session.h"
#include "window/frm1.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    prepareApplication();
    frm1 window;
    window.show();
    window.openArguments(QApplication::arguments()); // as a menu entry or file manager passes it
    return QApplication::exec();
}
