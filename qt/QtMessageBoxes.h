#pragma once

class QWidget;

// Shows the platform layer's message boxes as QMessageBoxes and its beep as the desktop's
// beep. A box owned by the main window is modal over mainWindow (when it still exists); the
// others stand on their own. Calling it again replaces the main window.
void InstallQtMessageBoxes(QWidget* mainWindow);
