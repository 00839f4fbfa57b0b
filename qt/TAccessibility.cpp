/*
 * Describes widgets to assistive technology, either by a role or as a list whose rows are not
 * widgets. SetRole and ShowAsList store an entry per widget in a registry, and Factory builds the
 * matching interface from it when Qt asks. Rows become interfaces on demand and answer through the
 * TAccessibleRows callbacks. Call RowsChanged and CurrentRowChanged after the data has changed,
 * because both read the new state through those callbacks.
 */
#include "TAccessibility.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

namespace {

struct TEntry {
    QAccessible::Role Role = QAccessible::Client;
    // Set for a list; Factory then builds a TListView and does not look at Role.
    std::optional<TAccessibleRows> Rows;
};

QHash<const QObject*, TEntry>& Registry()
{
    static QHash<const QObject*, TEntry> registry;
    return registry;
}

class TListView;

// One row of a drawn list. It has no object of its own; the list owns it through the
// accessibility cache.
class TListRow : public QAccessibleInterface {
public:
    TListRow(TListView* list, int row) : m_pList(list), m_nRow(row) {}

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override;

private:
    TListView* m_pList;
    int m_nRow;
};

class TListView : public QAccessibleWidget {
public:
    TListView(QWidget* view, TAccessibleRows rows) : QAccessibleWidget(view, QAccessible::List), m_Rows(std::move(rows)) {}
    // The rows point back at this list, so they are deleted before it goes.
    ~TListView() override { ForgetRows(); }

    const TAccessibleRows& Rows() const { return m_Rows; }
    // A negative count from the callback is treated as an empty list.
    int RowCount() const { return std::max(0, m_Rows.Count()); }
    bool HasFocus() const { return widget()->hasFocus(); }

    int childCount() const override { return RowCount(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= RowCount())
            return nullptr;
        // Ids grow only to the highest row asked for, and 0 marks a row without an interface.
        // Asking for row 5 first makes six slots, five of which stay 0.
        if (static_cast<std::size_t>(index) >= m_Ids.size())
            m_Ids.resize(static_cast<std::size_t>(index) + 1, 0);
        QAccessible::Id& id = m_Ids[static_cast<std::size_t>(index)];
        // Registering hands the new row to the cache. Keeping its id makes later calls return the
        // same object, which the pointer comparison in indexOfChild relies on.
        if (id == 0)
            id = QAccessible::registerAccessibleInterface(new TListRow(const_cast<TListView*>(this), index));
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface* row) const override
    {
        for (int index = 0; index < RowCount(); ++index) {
            if (child(index) == row)
                return index;
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Qt asks in screen coordinates, while the Rect callback answers in the view's own.
        const QPoint at = widget()->mapFromGlobal(QPoint(x, y));
        for (int index = 0; index < RowCount(); ++index) {
            if (m_Rows.Rect(index).contains(at))
                return child(index);
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        const int current = m_Rows.Current();
        return HasFocus() && current >= 0 ? child(current) : nullptr;
    }

    // Rows beyond the count are dropped, so that a reader never holds a row that is gone.
    void ForgetRows(int keep = 0)
    {
        // Dropping from the back keeps each remaining id at its row number: with five ids and keep
        // 3, rows 4 and 3 go.
        while (m_Ids.size() > static_cast<std::size_t>(keep)) {
            if (m_Ids.back() != 0)
                QAccessible::deleteAccessibleInterface(m_Ids.back());
            m_Ids.pop_back();
        }
    }

private:
    TAccessibleRows m_Rows;
    mutable std::vector<QAccessible::Id> m_Ids;
};

bool TListRow::isValid() const
{
    // A row object can outlast its row until RowsChanged runs. Checking the live count keeps the
    // callbacks from being asked for an index past the end.
    return m_pList->isValid() && m_nRow < m_pList->RowCount();
}

QWindow* TListRow::window() const
{
    return m_pList->window();
}

QAccessibleInterface* TListRow::parent() const
{
    return m_pList;
}

QString TListRow::text(QAccessible::Text type) const
{
    return type == QAccessible::Name && isValid() ? m_pList->Rows().Text(m_nRow) : QString();
}

QRect TListRow::rect() const
{
    if (!isValid())
        return {};
    const QRect inView = m_pList->Rows().Rect(m_nRow);
    // The list's own rect is in screen coordinates, so its corner moves the row from view to
    // screen.
    return inView.translated(m_pList->rect().topLeft());
}

QAccessible::State TListRow::state() const
{
    QAccessible::State state;
    state.focusable = true;
    state.selectable = true;
    const bool current = isValid() && m_pList->Rows().Current() == m_nRow;
    state.selected = current;
    state.focused = current && m_pList->HasFocus();
    state.invalid = !isValid();
    return state;
}

QAccessibleInterface* Factory(const QString&, QObject* object)
{
    const auto found = Registry().constFind(object);
    // Null leaves the object to Qt's other factories and its built-in interfaces.
    if (found == Registry().constEnd() || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (found->Rows)
        return new TListView(widget, *found->Rows);
    return new QAccessibleWidget(widget, found->Role);
}

void Register(QWidget* widget, TEntry entry)
{
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
    // The first registration connects the cleanup and later ones only replace the entry. Without
    // the removal, a new object at the same address would inherit the old entry.
    if (!Registry().contains(widget))
        QObject::connect(widget, &QObject::destroyed, [widget] { Registry().remove(widget); });
    Registry().insert(widget, std::move(entry));
    // Setting the widget's accessible name may already have made Qt's own interface for it;
    // the next query then makes this one.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

TListView* ListOf(QWidget* view)
{
    // Checked before the query, which would otherwise create an interface for a view that is no
    // list.
    if (!Registry().contains(view) || !Registry().value(view).Rows)
        return nullptr;
    return dynamic_cast<TListView*>(QAccessible::queryAccessibleInterface(view));
}

} // namespace

namespace TAccessibility {

void SetRole(QWidget* widget, QAccessible::Role role)
{
    Register(widget, TEntry{role, std::nullopt});
}

void ShowAsList(QWidget* view, TAccessibleRows rows)
{
    Register(view, TEntry{QAccessible::List, std::move(rows)});
}

void CurrentRowChanged(QWidget* view)
{
    TListView* list = ListOf(view);
    if (!list || !QAccessible::isActive())
        return;
    const int current = list->Rows().Current();
    // With no current row (a negative index) or one past the end, child gives null and nothing is
    // announced.
    if (QAccessibleInterface* row = list->child(current)) {
        QAccessibleEvent selection(row, QAccessible::Selection);
        QAccessible::updateAccessibility(&selection);
        // Focus is reported only while the view has the keyboard; the selection changes either
        // way.
        if (list->HasFocus()) {
            QAccessibleEvent focus(row, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    }
}

void RowsChanged(QWidget* view)
{
    TListView* list = ListOf(view);
    if (!list)
        return;
    // Done even when no reader is active, since rows made earlier are still cached. The rows kept
    // need no update: they read their text and position afresh at each query.
    list->ForgetRows(list->RowCount());
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent reorder(view, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
    // A row number may now stand for other content, so the current row is announced again after
    // the reorder.
    CurrentRowChanged(view);
}

} // namespace TAccessibility
