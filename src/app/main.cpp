#include "QtInstallation.h"
#include "SessionBus.h"
#include "ui/MainWindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    avoidStartingASessionBus();
    takeQtOnlyFromItsInstallation();
    QApplication application(argc, argv);
    ui::MainWindow window;
    window.show();
    return application.exec();
}
