#pragma once

#include <QObject>
#include <QPointer>

#include <deque>
#include <memory>
#include <utility>
#include <vector>

class QEvent;

// The window's input while a conversion runs in its button handler. The conversion lets the
// application handle its pending events once per column, so that the progress bar is painted,
// but no user action may run meanwhile: key presses are taken away and kept only to look for
// Esc, one per column; mouse input and close requests are held back and handed out again, in
// their order, when this object goes; drags are refused. Everything else (painting, timers)
// goes on.
class TConversionInput : public QObject {
public:
    TConversionInput();
    ~TConversionInput() override;

    // Handles the pending events, then takes the first key press kept, if any: true if it was Esc.
    bool PollEscape();
    // Takes the first key press kept, if any, without handling events: true if it was Esc.
    bool TakeEscape();
    // Input flows normally again (for a message box after the conversion); what was held back
    // still waits until this object goes.
    void Release();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_bHolding = false;
    std::deque<int> m_PressedKeys;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> m_HeldEvents;
};
