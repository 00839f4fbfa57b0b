#include "ExceptionDisplay.h"
#include "TApplication.h"
#include "TWindows.h"
#include "media/TFotodec.h"
#include "qt/QtMessageBoxes.h"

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
        return application.exec();
    } catch (const std::exception& error) {
        // As the class library's start-up does: the message, then a normal end.
        ShowException(error);
        return 0;
    }
}
