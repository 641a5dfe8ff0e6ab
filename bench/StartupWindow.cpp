// The program's start, ending as soon as the window is up and the event
// loop has nothing left to do. Reads Quellmark.ini beside the executable.
#include "ui/MainWindow.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    ui::MainWindow window;
    window.show();
    // Zero-time timers run once the queue of pending events is empty.
    QTimer::singleShot(0, &application, &QApplication::quit);
    return application.exec();
}
