#pragma once

#include <QAccessible>
#include <QRect>
#include <QString>

#include <functional>

class QWidget;

// What a drawn list tells a screen reader: its rows, their texts and places, and the row that
// the keyboard is on.
struct TAccessibleRows {
    std::function<int()> Count;
    std::function<QString(int row)> Text;
    std::function<QRect(int row)> Rect; // in the view's coordinates
    std::function<int()> Current;       // -1 when no row is current
};

// Screen-reader roles for widgets that draw themselves: Qt sees them as plain widgets, which
// assistive technology reads as fillers without content.
namespace TAccessibility {

// The widget reads as role, with its accessible name and description.
void SetRole(QWidget* widget, QAccessible::Role role);
// The widget reads as a list of the rows, the current one selected and, while the widget has
// the focus, focused.
void ShowAsList(QWidget* view, TAccessibleRows rows);
// Tells a screen reader that the list's current row moved or its rows changed.
void CurrentRowChanged(QWidget* view);
void RowsChanged(QWidget* view);

} // namespace TAccessibility
