/*
 * Asks for a folder and a sample format, and closes on OK only once the folder exists. CreateUi
 * builds the widgets and sends OK to accept, which lets CheckFolder decide whether the dialog may
 * close. The answers stay in the widgets, where Folder and Float read them, so they can be fetched
 * after the dialog closes and for as long as it lives.
 */
#include "TStemsForm.h"

#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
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
    // Made without a parent; the dialog takes ownership when the layout set on it receives the
    // widget.
    m_pFolderEdit = new QLineEdit;
    m_pFolderEdit->setObjectName(QStringLiteral("FolderEdit"));
    m_pFolderEdit->setAccessibleName(QStringLiteral("Folder for the stems"));
    auto* browse = new QPushButton(QStringLiteral("&Browse..."));
    browse->setObjectName(QStringLiteral("BrowseButton"));
    m_pFloatCheckBox = new QCheckBox(QStringLiteral("32-bit &float (a finer rounding of each stem)"));
    m_pFloatCheckBox->setObjectName(QStringLiteral("FloatCheckBox"));

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_pFolderEdit);
    folderRow->addWidget(browse);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OkButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelButton"));
    auto* layout = new QVBoxLayout(this);
    auto* folderLabel = new QLabel(QStringLiteral("One WAV file per sounding colour, into the f&older:"));
    // The buddy makes the label's shortcut, Alt+O, put the focus into the edit field.
    folderLabel->setBuddy(m_pFolderEdit);
    layout->addWidget(folderLabel);
    layout->addLayout(folderRow);
    layout->addWidget(m_pFloatCheckBox);
    layout->addWidget(buttons);

    connect(browse, &QPushButton::clicked, this, &TStemsForm::BrowseButtonClick);
    // accept is virtual, so this connection to QDialog's reaches the override below, and the
    // folder is checked first.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString TStemsForm::Folder() const
{
    // Spaces alone count as no folder, since CheckFolder tests the trimmed text.
    return m_pFolderEdit->text().trimmed();
}

bool TStemsForm::Float() const
{
    return m_pFloatCheckBox->isChecked();
}

// Made when first used: a file dialog watches its folder from the moment it exists.
void TStemsForm::BrowseButtonClick()
{
    if (!m_pFolderDialog) {
        m_pFolderDialog = new QFileDialog(this, QStringLiteral("Folder for the stems"));
        m_pFolderDialog->setObjectName(QStringLiteral("StemsFolderDialog"));
        m_pFolderDialog->setFileMode(QFileDialog::Directory);
        m_pFolderDialog->setOption(QFileDialog::ShowDirsOnly);
    }
    // Cancel leaves the typed text as it was; the test for an empty selection guards the call of
    // front.
    if (m_pFolderDialog->exec() == QDialog::Accepted && !m_pFolderDialog->selectedFiles().isEmpty())
        m_pFolderEdit->setText(m_pFolderDialog->selectedFiles().front());
}

void TStemsForm::accept()
{
    // After a refusal the dialog stays open with its text, ready to be corrected.
    if (CheckFolder())
        QDialog::accept();
}

// Goes from the cheapest answer to the one that changes the disk: empty text, an existing folder,
// a file of that name, then an offer to make the folder.
bool TStemsForm::CheckFolder()
{
    const QString folder = Folder();
    // With the platform's separators, for the messages only; the file calls use the text as typed.
    const std::string shown = QDir::toNativeSeparators(folder).toStdString();
    const auto refuse = [](const std::string& text) {
        ShowErrorBox(text, MessageBoxOwner::MainWindow);
        return false;
    };
    if (folder.isEmpty())
        return refuse("Type or browse for the folder that the stems go into.");
    const QFileInfo where(folder);
    if (where.isDir())
        return true;
    if (where.exists())
        return refuse(shown + " is a file, not a folder.");
    const MessageBoxRequest question{"The folder " + shown + " does not exist.\nMake it?", "Sonopix",
                                     MessageBoxButtons::YesNo, MessageBoxIcon::Question, MessageBoxOwner::MainWindow};
    // Any answer but Yes returns to the dialog without a further message.
    if (ShowMessageBox(question) != AnswerYes)
        return false;
    // mkpath makes missing parent folders too, and fails where, say, part of the path is a file.
    if (!QDir().mkpath(folder))
        return refuse("Could not make the folder " + shown + ".");
    return true;
}
