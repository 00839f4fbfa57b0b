#include "ExceptionDisplay.h"
#include "TApplication.h"
#include "TWindows.h"
#include "media/TFotodec.h"
#include "qt/QtMessageBoxes.h"

#include <QTimer>

#include <cstdio>
#include <string_view>

namespace {

constexpr const char* kUsage =
    "Usage: sonopix [Qt options] [FILE]\n"
    "       sonopix --version\n"
    "       sonopix --help\n"
    "\n"
    "Opens the window that turns a picture into sound. FILE, a picture or a .wav sound, is\n"
    "opened at once. The Qt options (such as -platform NAME or -style NAME) go to the toolkit.\n"
    "sonopix-convert does the same without a window.\n";

// Read before the application object exists, which would need a display.
bool Asks(int argc, char* argv[], std::string_view option)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--")
            return false;
        if (argument == option)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    if (Asks(argc, argv, "--version")) {
        std::puts("sonopix " SONOPIX_VERSION);
        return 0;
    }
    if (Asks(argc, argv, "--help") || Asks(argc, argv, "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const ProgramFotodec fotodec;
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
