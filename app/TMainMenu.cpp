/*
 * Builds the whole menu bar in the constructor; afterwards this class changes only the Open recent
 * submenu and takes in the entries that other tools bring. Menus and fixed actions get object
 * names by which they can be found. A recent entry reports its path through RecentFileChosen,
 * while the fixed actions are left unconnected here.
 */
#include "TMainMenu.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>

namespace {

// The menus' own mnemonics avoid the letters that the form's controls use (Open, Downgrade,
// Note Step, Duration, Range, Convert, Play, Save, About, Exit), so that Alt+letter stays
// unambiguous.
QMenu* AddMenu(QMenuBar* bar, const QString& title, const char* name)
{
    QMenu* menu = bar->addMenu(title);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

// "&1 sea.bmp" for the first entry, with the folder in the status tip.
QString RecentEntryText(int index, const QString& path)
{
    const QString name = QDir::toNativeSeparators(path).section(QDir::separator(), -1);
    // Only the digits 1 to 9 can be mnemonics: index 8 gives "&9", index 9 a plain "10".
    const QString number = index < 9 ? QStringLiteral("&%1").arg(index + 1) : QString::number(index + 1);
    // Qt takes a single ampersand for a mnemonic, so the name's own are doubled: "a&b.bmp" becomes
    // "a&&b.bmp" and is shown as it is spelled.
    return number + QLatin1Char(' ') + QString(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

TMainMenu::TMainMenu(QMenuBar* bar) : QObject(bar)
{
    // The order of these calls is the order on the bar and within each menu.
    CreateFileMenu(bar);

    TonesMenu = AddMenu(bar, tr("To&nes"), "TonesMenu");
    NoteStepAction = AddAction(TonesMenu, tr("&Note step"), "NoteStepAction");

    ViewMenu = AddMenu(bar, tr("V&iew"), "ViewMenu");
    SpectrumAction = AddAction(ViewMenu, tr("&Spectrum"), "SpectrumAction");
    LiveAction = AddAction(ViewMenu, tr("&Live"), "LiveAction", QKeySequence(Qt::CTRL | Qt::Key_L));
    LiveAction->setCheckable(true);
    LoopAction = AddAction(ViewMenu, tr("L&oop"), "LoopAction");
    LoopAction->setCheckable(true);

    HelpMenu = AddMenu(bar, tr("&Help"), "HelpMenu");
    AboutAction = AddAction(HelpMenu, tr("&About"), "AboutAction", QKeySequence(Qt::Key_F1));
}

void TMainMenu::CreateFileMenu(QMenuBar* bar)
{
    FileMenu = AddMenu(bar, tr("&File"), "FileMenu");
    OpenPictureAction = AddAction(FileMenu, tr("Open &picture…"), "OpenPictureAction", QKeySequence::Open);
    OpenSoundAction = AddAction(FileMenu, tr("Open &sound…"), "OpenSoundAction");
    RecentMenu = FileMenu->addMenu(tr("Open &recent"));
    RecentMenu->setObjectName(QStringLiteral("RecentMenu"));
    FileMenu->addSeparator();
    SaveSoundAction = AddAction(FileMenu, tr("S&ave sound…"), "SaveSoundAction", QKeySequence::Save);
    m_pQuitSeparator = FileMenu->addSeparator();
    QuitAction = AddAction(FileMenu, tr("&Quit"), "QuitAction", QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Starts the submenu empty, and so disabled, until a list is given.
    ShowRecentFiles({});
}

QAction* TMainMenu::AddAction(QMenu* menu, const QString& text, const char* name, const QKeySequence& shortcut)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    return action;
}

void TMainMenu::ShowRecentFiles(const QStringList& paths)
{
    // Clearing deletes the old entries, which the submenu owns, and their connections with them.
    RecentMenu->clear();
    for (int i = 0; i < paths.size(); ++i) {
        const QString path = paths.at(i);
        QAction* entry = RecentMenu->addAction(RecentEntryText(i, path));
        entry->setToolTip(QDir::toNativeSeparators(path));
        entry->setStatusTip(QDir::toNativeSeparators(path));
        // The entry holds its own copy of the path as it was given, not the native form shown in
        // the tips.
        connect(entry, &QAction::triggered, this, [this, path] { emit RecentFileChosen(path); });
    }
    RecentMenu->setToolTipsVisible(true);
    RecentMenu->setEnabled(!paths.isEmpty());
}

void TMainMenu::AddFileExport(QAction* action)
{
    // Inserting in front of the separator puts each new export below the earlier ones. The menu
    // doesn't take ownership, so the action must be kept alive by whoever made it.
    FileMenu->insertAction(m_pQuitSeparator, action);
}

void TMainMenu::AddTonesTool(QAction* action)
{
    TonesMenu->addAction(action);
}
