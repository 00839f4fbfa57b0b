#include "TApplication.h"

#include "ExceptionDisplay.h"
#include "ProgramIcon.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Sonopix"));
    // No display name: on X11 Qt would append it to every caption ("... — Sonopix").
    setDesktopFileName(QStringLiteral("sonopix"));
    setWindowIcon(ProgramIcon());
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(error);
        return false;
    }
}
