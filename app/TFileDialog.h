#pragma once

#include <QFileDialog>

// The file dialog of the window's Open and Save. When Qt's own dialog closes, it also closes
// the completion list of its file name box: after a path typed and Enter, that list would
// otherwise stay on screen over the main window and take its next click. In a Save dialog the
// name follows the file type chosen: "sea.wav" becomes "sea.flac" under the FLAC filter.
class TFileDialog : public QFileDialog {
    Q_OBJECT

public:
    TFileDialog(QWidget* parent, const QStringList& filters, const QString& defaultSuffix);

    // Forgets the files chosen last time, so that a path typed now is the only choice.
    void ForgetSelection();

    void done(int result) override;

    // The extension of a filter such as "FLAC files (*.flac)": "flac".
    static QString SuffixOf(const QString& filter);

private:
    void CloseCompletionList();
    void FollowFilter(const QString& filter);
};
