#include "RowCensus.h"

#include "DenseColorTable.h"
#include "SmallTally.h"
#include "core/TBitmap.h"
#include "core/WorkerThreads.h"

#include <algorithm>
#include <system_error>

namespace {

// Smaller pictures are counted whole once decoded, which takes less than starting threads.
constexpr long long kFewestPixels = 1 << 21;
// A worker takes about this many pixels at a time: few enough to follow the decoder closely,
// enough that handing them out costs nothing beside counting them.
constexpr long long kBandPixels = 1 << 16;
// Two workers keep up with libjpeg on one core; more of them only step on each other's counters
// in the shared table, and the decoder slows down as they fill the cache.
constexpr int kMostWorkers = 3;

} // namespace

struct RowCensus::Worker {
    std::unique_ptr<SmallTally> Small = std::make_unique<SmallTally>();
    DenseColorTable* Table = nullptr; // once the small table is full
    DenseColorTable::Carries Carries;
    std::uint32_t TopBits = 0;
};

RowCensus::RowCensus() = default;

RowCensus::~RowCensus()
{
    Stop();
}

void RowCensus::RowsDone(const TBitmap& bitmap, int rows)
{
    if (rows == 0) {
        if (m_pBitmap)
            Stop(); // nothing was told before the first rows
        return;
    }
    if (!m_pBitmap && !m_bForgotten)
        Start(bitmap);
    if (m_Threads.empty())
        return;
    std::lock_guard lock(m_Mutex);
    if (m_bClosing || rows <= m_nReady)
        return;
    m_nReady = std::min(rows, m_nHeight);
    if (m_nReady - m_nClaimed >= m_nBandRows)
        m_Wake.notify_one();
}

// The decoder keeps a core; a few others count, one band of rows at a time.
void RowCensus::Start(const TBitmap& bitmap)
{
    const long long pixels = static_cast<long long>(bitmap.Width()) * bitmap.Height();
    const int cores = WorkerThreads();
    if (pixels < kFewestPixels || cores < 2)
        return;
    m_pBitmap = &bitmap;
    m_pPixels = bitmap.Row(0);
    m_nWidth = bitmap.Width();
    m_nHeight = bitmap.Height();
    m_nBandRows = static_cast<int>(std::clamp<long long>(kBandPixels / m_nWidth, 1, m_nHeight));
    const int workers = std::min({cores - 1, kMostWorkers, (m_nHeight + m_nBandRows - 1) / m_nBandRows});
    for (int n = 0; n < workers; ++n)
        m_Workers.push_back(std::make_unique<Worker>());
    for (const auto& worker : m_Workers) {
        try {
            m_Threads.emplace_back([this, &worker] { Work(*worker); });
        } catch (const std::system_error&) {
            break; // the threads started count it all
        }
    }
}

void RowCensus::Work(Worker& worker)
{
    std::unique_lock lock(m_Mutex);
    for (;;) {
        m_Wake.wait(lock, [this] { return m_bClosing || m_nReady - m_nClaimed >= m_nBandRows; });
        const int available = m_nReady - m_nClaimed;
        if (available <= 0)
            return; // closing, and nothing is left
        const int first = m_nClaimed;
        m_nClaimed += std::min(available, m_nBandRows);
        const int end = m_nClaimed;
        lock.unlock();
        CountBand(worker, first, end);
        lock.lock();
    }
}

// In the worker's small table while it holds the colours, then in the shared dense table, as
// ColorTally::Count does for its parts.
void RowCensus::CountBand(Worker& worker, int first, int end)
{
    if (!worker.Table) {
        const ScanPosition stop = worker.Small->Scan<true>(*m_pBitmap, m_nWidth, first, end);
        if (stop.y == end)
            return;
        if (!UseDenseTable())
            return;
        worker.Table = m_pTable.get();
        worker.Table->CountRowShared(m_pBitmap->Row(stop.y), stop.x, m_nWidth, worker.Carries, worker.TopBits);
        first = stop.y + 1;
    }
    for (int y = first; y < end; ++y)
        worker.Table->CountRowShared(m_pBitmap->Row(y), 0, m_nWidth, worker.Carries, worker.TopBits);
    // The carries go to the table band by band, while the decoder is still at work, rather
    // than all at the end. Every pixel was counted without its top byte, so the workers' top
    // bits say nothing.
    std::lock_guard lock(m_CarriesMutex);
    worker.Table->AddCarries(worker.Carries, 0);
    worker.Carries.clear();
}

bool RowCensus::UseDenseTable()
{
    std::lock_guard lock(m_Mutex);
    if (!m_pTable && !m_bNoTable) {
        auto table = std::make_unique<DenseColorTable>();
        if (table->Ok())
            m_pTable = std::move(table);
        else
            m_bNoTable = true;
    }
    return m_pTable != nullptr;
}

void RowCensus::Stop()
{
    {
        std::lock_guard lock(m_Mutex);
        if (m_pBitmap)
            m_bForgotten = true;
        m_bClosing = true;
        m_nReady = m_nClaimed;
    }
    m_Wake.notify_all();
    for (std::thread& thread : m_Threads)
        thread.join();
    m_Threads.clear();
}

bool RowCensus::Matches(const TBitmap& bitmap, int columns, int rows) const
{
    return !m_bForgotten && m_pBitmap == &bitmap && m_pPixels == bitmap.Row(0) && bitmap.Width() == m_nWidth &&
           bitmap.Height() == m_nHeight && columns == m_nWidth && rows == m_nHeight;
}

std::optional<ColorTally> RowCensus::Finish(const TBitmap& bitmap, int columns, int rows)
{
    if (m_Threads.empty() || !Matches(bitmap, columns, rows)) {
        Stop();
        return ColorTally::Count(bitmap, columns, rows);
    }
    {
        std::lock_guard lock(m_Mutex);
        m_nReady = m_nHeight; // the picture is whole now
        m_bClosing = true;
    }
    m_Wake.notify_all();
    for (std::thread& thread : m_Threads)
        thread.join();
    m_Threads.clear();
    return Gathered();
}

// The workers' tables as one tally: the small tables' colours alone while together they stay
// few, else added to the dense table with the carries the workers gathered.
std::optional<ColorTally> RowCensus::Gathered()
{
    if (m_bNoTable)
        return std::nullopt;
    std::vector<std::unique_ptr<SmallTally>> smalls;
    for (const auto& worker : m_Workers)
        smalls.push_back(std::move(worker->Small));
    ColorTally tally;
    if (!m_pTable) {
        if (std::optional<ColorCounts> merged = MergeSmallTallies(smalls)) {
            tally.m_List = std::move(*merged);
            return tally;
        }
        m_pTable = std::make_unique<DenseColorTable>();
        if (!m_pTable->Ok())
            return std::nullopt;
    }
    for (const auto& small : smalls)
        small->ForEach([&](TColor color, std::int32_t count) { m_pTable->Add(color, count); });
    m_pTable->Finish();
    tally.m_pTable = std::move(m_pTable);
    return tally;
}
