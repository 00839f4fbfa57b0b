#include "ExceptionDisplay.h"
#include "TApplication.h"
#include "TWindows.h"
#include "qt/QtMessageBoxes.h"

int main(int argc, char* argv[])
{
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
