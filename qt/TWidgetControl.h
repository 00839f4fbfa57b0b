#pragma once

#include "platform/TControl.h"

#include <QPointer>

class QWidget;

// A control's hint as the media objects set it, shown as the widget's tooltip while the hint
// is switched on.
class TWidgetControl : public TControl {
public:
    explicit TWidgetControl(QWidget* widget);

    void SetHint(const std::string& hint) override;
    void SetShowHint(bool show) override;

private:
    void ShowOnWidget();

    QPointer<QWidget> m_pWidget; // owned by its layout
};
