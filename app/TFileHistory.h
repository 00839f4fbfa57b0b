#pragma once

#include <QString>
#include <QStringList>

// The files opened lately and the folder last used in a file dialog, kept between runs in the
// user's settings (QSettings, organisation and application "sonopix"). Every call reads or
// writes the settings afresh, so two windows never hold different lists.
class TFileHistory {
public:
    static constexpr int kMaxRecentFiles = 8;

    // Absolute paths, newest first.
    QStringList RecentFiles() const;
    // Puts the file first, once, and keeps kMaxRecentFiles at most.
    void Remember(const QString& path);
    // Drops a file that could not be opened.
    void Forget(const QString& path);

    // The folder of the file chosen last in an Open or Save dialog; the home folder at first.
    QString LastFolder() const;
    void SetLastFolderOf(const QString& path);
};
