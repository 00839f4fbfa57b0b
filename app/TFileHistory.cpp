/*
 * Stores the recent files and the last dialog folder in the program's settings, with no copy in
 * memory. Paths are made absolute first, so a relative and a full name of one file match.
 */
#include "TFileHistory.h"

#include "ProgramSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

constexpr const char* kRecentFilesKey = "files/recent";
constexpr const char* kLastFolderKey = "files/lastFolder";

QSettings Settings()
{
    return ProgramSettings();
}

QString Absolute(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

QStringList TFileHistory::RecentFiles() const
{
    return Settings().value(QLatin1String(kRecentFilesKey)).toStringList().mid(0, kMaxRecentFiles);
}

void TFileHistory::Remember(const QString& path)
{
    QStringList files = RecentFiles();
    // Removing before prepending moves a known file to the front; a ninth file pushes the oldest
    // out.
    files.removeAll(Absolute(path));
    files.prepend(Absolute(path));
    Settings().setValue(QLatin1String(kRecentFilesKey), files.mid(0, kMaxRecentFiles));
}

void TFileHistory::Forget(const QString& path)
{
    QStringList files = RecentFiles();
    // The settings are written only if the list really changed.
    if (files.removeAll(Absolute(path)) > 0)
        Settings().setValue(QLatin1String(kRecentFilesKey), files);
}

QString TFileHistory::LastFolder() const
{
    const QString folder = Settings().value(QLatin1String(kLastFolderKey)).toString();
    // A folder deleted since the last run falls back to the home folder.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void TFileHistory::SetLastFolderOf(const QString& path)
{
    Settings().setValue(QLatin1String(kLastFolderKey), QFileInfo(path).absolutePath());
}
