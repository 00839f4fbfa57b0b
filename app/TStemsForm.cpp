/*
 * Builds a modal-style dialog that collects a folder path and a float choice, and writes no files
 * itself. The constructor creates every widget before anything can read them, and the caller reads
 * both values back through the getters once the dialog is accepted.
 */
#include "TStemsForm.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TStemsForm::TStemsForm(QWidget* parent) : QDialog(parent)
{
    CreateUi();
}

void TStemsForm::CreateUi()
{
    setObjectName(QStringLiteral("StemsForm"));
    setWindowTitle(QStringLiteral("Save stems"));
    // Created without a parent: installing the outer layout on the dialog hands it this widget and
    // the others placed in the rows, so none is deleted by hand.
    m_pFolderEdit = new QLineEdit;
    m_pFolderEdit->setObjectName(QStringLiteral("FolderEdit"));
    auto* browse = new QPushButton(QStringLiteral("&Browse..."));
    browse->setObjectName(QStringLiteral("BrowseButton"));
    m_pFloatCheckBox = new QCheckBox(QStringLiteral("32-bit &float (a finer rounding of each stem)"));
    m_pFloatCheckBox->setObjectName(QStringLiteral("FloatCheckBox"));
    m_pFolderDialog = new QFileDialog(this, QStringLiteral("Folder for the stems"));
    m_pFolderDialog->setObjectName(QStringLiteral("StemsFolderDialog"));
    // Directory mode makes the selection a folder instead of a file; ShowDirsOnly takes effect
    // only in this mode.
    m_pFolderDialog->setFileMode(QFileDialog::Directory);
    m_pFolderDialog->setOption(QFileDialog::ShowDirsOnly);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_pFolderEdit);
    folderRow->addWidget(browse);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OkButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelButton"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("One WAV file per sounding colour, into the folder:")));
    layout->addLayout(folderRow);
    layout->addWidget(m_pFloatCheckBox);
    layout->addWidget(buttons);

    connect(browse, &QPushButton::clicked, this, &TStemsForm::BrowseButtonClick);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString TStemsForm::Folder() const
{
    // The text as it stands, typed or browsed, without a check that it is filled in or names an
    // existing folder.
    return m_pFolderEdit->text();
}

bool TStemsForm::Float() const
{
    return m_pFloatCheckBox->isChecked();
}

void TStemsForm::BrowseButtonClick()
{
    // Cancelling or an empty selection leaves the typed path untouched; the emptiness test also
    // guards front().
    if (m_pFolderDialog->exec() == QDialog::Accepted && !m_pFolderDialog->selectedFiles().isEmpty())
        m_pFolderEdit->setText(m_pFolderDialog->selectedFiles().front());
}
