#include "ExceptionDisplay.h"
#include "TApplication.h"
#include "TWindows.h"
#include "qt/QtMessageBoxes.h"

#include <QTimer>

int main(int argc, char* argv[])
{
    TApplication application(argc, argv);
    InstallQtMessageBoxes(nullptr);
    try {
        TWindows windows;
        InstallQtMessageBoxes(&windows.Form1);
        windows.Form1.show();
        // "sonopix FILE" opens the file once the window is on screen, so that a message about
        // it stands over the window.
        const QStringList arguments = QApplication::arguments();
        if (arguments.size() > 1) {
            const QString path = arguments.at(1);
            QTimer::singleShot(0, &windows.Form1, [&windows, path] { RunHandler([&] { windows.Form1.OpenFile(path); }); });
        }
        return application.exec();
    } catch (const std::exception& error) {
        // As the class library's start-up does: the message, then a normal end.
        ShowException(error);
        return 0;
    }
}
