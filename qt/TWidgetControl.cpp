/*
 * Keeps the tooltip in step with the hint: both setters store through the base class first,
 * because the tooltip is rebuilt from the stored state.
 */
#include "TWidgetControl.h"

#include <QWidget>

TWidgetControl::TWidgetControl(QWidget* widget) : m_pWidget(widget) {}

void TWidgetControl::SetHint(const std::string& hint)
{
    TControl::SetHint(hint);
    ShowOnWidget();
}

void TWidgetControl::SetShowHint(bool show)
{
    TControl::SetShowHint(show);
    ShowOnWidget();
}

void TWidgetControl::ShowOnWidget()
{
    if (m_pWidget)
        m_pWidget->setToolTip(ShowHint() ? QString::fromStdString(Hint()) : QString());
}
