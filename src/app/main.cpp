#include "QtInstallation.h"
#include "SessionBus.h"
#include "ui/Main.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    avoidStartingASessionBus();
    takeQtOnlyFromItsInstallation();
    QApplication application(argc, argv);
    TMainForm MainForm;
    MainForm.show();
    return application.exec();
}
