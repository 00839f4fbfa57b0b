#pragma once

#include <string>

// What the media objects need of a control: a hint text and whether it is shown as a tooltip.
// The window derives from it to forward both to its widget.
class TControl {
public:
    virtual ~TControl() = default;

    const std::string& Hint() const { return m_Hint; }
    bool ShowHint() const { return m_bShowHint; }
    virtual void SetHint(const std::string& hint) { m_Hint = hint; }
    virtual void SetShowHint(bool show) { m_bShowHint = show; }

private:
    std::string m_Hint;
    bool m_bShowHint = false;
};
