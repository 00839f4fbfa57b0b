#include "ExceptionDisplay.h"
#include "TApplication.h"
#include "TWindows.h"
#include "media/TFotodec.h"
#include "qt/QtMessageBoxes.h"

#include <QTimer>

#include <cstdio>
#include <string_view>

namespace {

// Read before the application object exists, which would need a display.
bool AsksForVersion(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--")
            return false;
        if (argument == "--version")
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    if (AsksForVersion(argc, argv)) {
        std::puts("sonopix " SONOPIX_VERSION);
        return 0;
    }
    const TProgramFotodec fotodec;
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
