#pragma once

#include <QKeySequence>
#include <QObject>
#include <QStringList>

class QAction;
class QMenu;
class QMenuBar;

// The main window's menu bar: File, Tones, View and Help. It only holds the menus and their
// actions; the window connects the actions to its handlers. Later tools add their entries
// through AddFileExport and AddTonesTool, so the menus keep their order.
class TMainMenu : public QObject {
    Q_OBJECT

public:
    explicit TMainMenu(QMenuBar* bar);

    // Entries of the Open recent submenu, newest first; an empty list disables the submenu.
    void ShowRecentFiles(const QStringList& paths);
    // Adds the action to File, after the other exports and before Quit.
    void AddFileExport(QAction* action);
    // Adds the action to Tones, after the entries already there.
    void AddTonesTool(QAction* action);

    QMenu* FileMenu = nullptr;   // owned by the menu bar
    QMenu* TonesMenu = nullptr;  // owned by the menu bar
    QMenu* ViewMenu = nullptr;   // owned by the menu bar
    QMenu* HelpMenu = nullptr;   // owned by the menu bar
    QMenu* RecentMenu = nullptr; // owned by FileMenu

    QAction* OpenPictureAction = nullptr; // all actions are owned by their menus
    QAction* OpenSoundAction = nullptr;
    QAction* SaveSoundAction = nullptr;
    QAction* QuitAction = nullptr;
    QAction* NoteStepAction = nullptr;
    QAction* SpectrumAction = nullptr;
    QAction* LiveAction = nullptr;     // checkable
    QAction* LoopAction = nullptr;     // checkable
    QAction* AboutAction = nullptr;

signals:
    // A path of the Open recent submenu was chosen.
    void RecentFileChosen(const QString& path);

private:
    void CreateFileMenu(QMenuBar* bar);
    QAction* AddAction(QMenu* menu, const QString& text, const char* name, const QKeySequence& shortcut = {});

    QAction* m_pQuitSeparator = nullptr; // the exports go above it
};
