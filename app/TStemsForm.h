#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QFileDialog;
class QLineEdit;

// The Save stems dialog: the folder for the stems and whether they are 32-bit float.
class TStemsForm : public QDialog {
    Q_OBJECT

public:
    explicit TStemsForm(QWidget* parent = nullptr);

    QString Folder() const;
    bool Float() const;

    // OK closes the dialog only on a folder that exists, made on the spot when the user agrees.
    void accept() override;

private:
    // False, after saying why, when the typed folder can take no stems.
    bool CheckFolder();
    void CreateUi();
    void BrowseButtonClick();

    QLineEdit* m_pFolderEdit = nullptr;     // owned by the dialog, as are the others
    QCheckBox* m_pFloatCheckBox = nullptr;
    QFileDialog* m_pFolderDialog = nullptr;
};
