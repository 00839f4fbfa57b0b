#pragma once

#include <chrono>
#include <cstdio>

// A progress bar on one terminal line, shown only when the conversion runs long enough to
// need it and redrawn a few times a second; the line is cleared again at the end.
class ProgressDisplay {
public:
    // stream must be a terminal for anything to show; columnCount is the picture's width.
    ProgressDisplay(std::FILE* stream, bool enabled, int columnCount);
    ~ProgressDisplay();
    ProgressDisplay(const ProgressDisplay&) = delete;
    ProgressDisplay& operator=(const ProgressDisplay&) = delete;

    // Called as each column begins.
    void StepColumn();
    int ColumnsBegun() const { return m_nColumnsBegun; }

private:
    using Clock = std::chrono::steady_clock;

    void Draw();

    std::FILE* m_pStream = nullptr; // borrowed
    bool m_bEnabled = false;
    bool m_bDrawn = false;
    int m_nColumnCount = 0;
    int m_nColumnsBegun = 0;
    int m_nPercentDrawn = -1;
    Clock::time_point m_Start = Clock::now();
    Clock::time_point m_LastDraw {};
};
