#include "TFileDialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QItemSelectionModel>
#include <QLineEdit>

TFileDialog::TFileDialog(QWidget* parent, const QStringList& filters, const QString& defaultSuffix)
    : QFileDialog(parent)
{
    setNameFilters(filters);
    setDefaultSuffix(defaultSuffix);
}

// Qt's dialog keeps the last file selected in its list, and adds the file that a typed name
// matches to it: the next Open would then return both, the old one first.
void TFileDialog::ForgetSelection()
{
    for (QAbstractItemView* view : findChildren<QAbstractItemView*>()) {
        if (view->selectionModel())
            view->selectionModel()->clearSelection();
    }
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
