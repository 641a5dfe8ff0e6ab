// The floor of the start-up comparison: a window of the same size showing
// one line of text, so that it pays for the fonts as the real window does.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Quellmark"));
    window.setFixedSize(809, 363);
    QLabel line(QStringLiteral("AD = Andorra"), &window);
    line.move(8, 6);
    window.show();
    QTimer::singleShot(0, &application, &QApplication::quit);
    return application.exec();
}
