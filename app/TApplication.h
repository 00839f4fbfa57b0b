#pragma once

#include <QApplication>

// The application object: the program's title and icon, and the last line of the exception
// display for events that are not handled through RunHandler.
class TApplication : public QApplication {
    Q_OBJECT

public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
