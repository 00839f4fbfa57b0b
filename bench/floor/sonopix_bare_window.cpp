// The floor of the window's start-up: a bare Qt main window of the window's design size, shown
// at once, with nothing in it.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.resize(550, 471);
    window.show();
    return application.exec();
}
