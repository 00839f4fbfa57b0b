#include "TFileDialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>

TFileDialog::TFileDialog(QWidget* parent, const QStringList& filters, const QString& defaultSuffix)
    : QFileDialog(parent)
{
    setNameFilters(filters);
    setDefaultSuffix(defaultSuffix);
}

void TFileDialog::done(int result)
{
    CloseCompletionList();
    QFileDialog::done(result);
}

void TFileDialog::CloseCompletionList()
{
    for (const QLineEdit* box : findChildren<QLineEdit*>()) {
        if (QCompleter* completer = box->completer())
            completer->popup()->hide();
    }
}
