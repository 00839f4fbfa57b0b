/*
 * Draws a conversion's progress on one line, paced by StepColumn, which counts the column and
 * calls Draw when enough time has passed. Draw skips an unchanged percentage, and the destructor
 * wipes the line if one was drawn.
 */
#include "ProgressDisplay.h"

#include <string>

namespace {

// Short conversions finish before a bar would be worth reading.
constexpr auto kShowAfter = std::chrono::milliseconds(300);
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr int kBarWidth = 30;

} // namespace

ProgressDisplay::ProgressDisplay(std::FILE* stream, bool enabled, int columnCount)
    : m_pStream(stream), m_bEnabled(enabled && stream != nullptr), m_nColumnCount(columnCount)
{
}

ProgressDisplay::~ProgressDisplay()
{
    if (m_bDrawn) {
        std::fputs("\r\033[K", m_pStream);
        std::fflush(m_pStream);
    }
}

void ProgressDisplay::StepColumn()
{
    // Counted even when nothing is shown, since ColumnsBegun reports it.
    ++m_nColumnsBegun;
    if (!m_bEnabled || m_nColumnCount <= 0)
        return;
    Clock::time_point now = Clock::now();
    if (now - m_Start < kShowAfter || now - m_LastDraw < kRedrawInterval)
        return;
    m_LastDraw = now;
    Draw();
}

void ProgressDisplay::Draw()
{
    // The long long factor keeps the product from overflowing int. Column 50 of 200 gives 25
    // percent, and 30 * 25 / 100 fills 7 of the 30 places.
    int percent = static_cast<int>(100LL * m_nColumnsBegun / m_nColumnCount);
    if (percent == m_nPercentDrawn)
        return;
    m_nPercentDrawn = percent;
    int filled = kBarWidth * percent / 100;
    std::string bar = std::string(filled, '#') + std::string(kBarWidth - filled, '.');
    std::fprintf(m_pStream, "\rConverting [%s] %3d%%  Ctrl-C stops early", bar.c_str(),
                 percent);
    std::fflush(m_pStream);
    m_bDrawn = true;
}
