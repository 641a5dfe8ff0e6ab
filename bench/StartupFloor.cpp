// The floor of the start-up comparison: an empty window of the same size.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Quellmark"));
    window.setFixedSize(809, 363);
    window.show();
    QTimer::singleShot(0, &application, &QApplication::quit);
    return application.exec();
}
