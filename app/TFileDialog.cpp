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
    connect(this, &QFileDialog::filterSelected, this, &TFileDialog::FollowFilter);
}

QString TFileDialog::SuffixOf(const QString& filter)
{
    return filter.section(QStringLiteral("*."), 1).section(QLatin1Char(')'), 0, 0).section(QLatin1Char(' '), 0, 0);
}

// Only a name that ends in another filter's extension, or in none, takes the new one.
void TFileDialog::FollowFilter(const QString& filter)
{
    if (acceptMode() != AcceptSave)
        return;
    const QString suffix = SuffixOf(filter);
    if (suffix.isEmpty())
        return;
    setDefaultSuffix(suffix);
    auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name || name->text().isEmpty())
        return;
    QString text = name->text();
    const int dot = text.lastIndexOf(QLatin1Char('.'));
    const QString typedSuffix = dot > 0 ? text.mid(dot + 1) : QString();
    bool known = typedSuffix.isEmpty();
    for (const QString& other : nameFilters())
        known = known || SuffixOf(other).compare(typedSuffix, Qt::CaseInsensitive) == 0;
    if (!known)
        return;
    if (dot > 0)
        text.truncate(dot);
    name->setText(text + QLatin1Char('.') + suffix);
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
