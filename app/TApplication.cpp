#include "TApplication.h"

#include "ExceptionDisplay.h"
#include "ProgramIcon.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Sonopix"));
    setApplicationDisplayName(QStringLiteral("Sonopix"));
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
