/*
 * Prepares the environment before QApplication exists, since making it already reads those
 * settings, then shows the window until it closes.
 */
#include "QtInstallation.h"
#include "SessionBus.h"
#include "ui/MainWindow.h"
#include "ui/SessionEnd.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    avoidStartingASessionBus();
    takeQtOnlyFromItsInstallation();
    QApplication application(argc, argv);
    ui::MainWindow window;
    ui::closeAtSessionEnd(window);
    window.show();
    return application.exec();
}
