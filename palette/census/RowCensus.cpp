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
// One worker counting by slices keeps up with libjpeg on one core, two with room to spare; more
// of them fill the cache that the decoder needs, and it slows down.
constexpr int kMostWorkers = 2;

} // namespace

struct RowCensus::Worker {
    std::unique_ptr<SmallTally> Small = std::make_unique<SmallTally>();
    std::uint32_t SliceMask = 0; // the dense table's slices it counts
    int SliceRow = -1;           // the next row to count by slices, once they are counted so
    std::size_t RunsDone = 0;    // of m_Runs
    DenseColorTable::Carries Carries;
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
    if (m_nReady - m_nNotified >= m_nBandRows) {
        m_nNotified = m_nReady;
        m_Wake.notify_all();
    }
}

// The decoder keeps a core; a few others count.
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
    const int workers = std::min(cores - 1, kMostWorkers);
    try {
        for (int n = 0; n < workers; ++n)
            m_Workers.push_back(std::make_unique<Worker>());
    } catch (const std::bad_alloc&) {
        m_Workers.clear();
    }
    ShareSlices(static_cast<int>(m_Workers.size()));
    for (const auto& worker : m_Workers) {
        try {
            m_Threads.emplace_back([this, &worker] { Work(*worker); });
        } catch (const std::system_error&) {
            break;
        }
    }
    if (m_Threads.size() < m_Workers.size()) {
        // No rows were told yet, so none is counted by slices.
        std::lock_guard lock(m_Mutex);
        ShareSlices(static_cast<int>(m_Threads.size()));
    }
}

// The slices go round the workers that run, so that each colour has one counter's owner.
void RowCensus::ShareSlices(int running)
{
    for (int worker = 0; worker < static_cast<int>(m_Workers.size()); ++worker) {
        m_Workers[static_cast<std::size_t>(worker)]->SliceMask = 0;
        for (int slice = worker; slice < DenseColorTable::kSlices && worker < running; slice += running)
            m_Workers[static_cast<std::size_t>(worker)]->SliceMask |= 1u << slice;
    }
}

void RowCensus::Work(Worker& worker)
{
    std::unique_lock lock(m_Mutex);
    while (m_bSliced ? CountSlices(worker, lock) : CountSmallBand(worker, lock)) {
    }
}

// One band of rows in the worker's small table; false once nothing is left. A band whose table
// fills up has its rest counted by slices, from then on with every row after the bands handed
// out so far.
bool RowCensus::CountSmallBand(Worker& worker, std::unique_lock<std::mutex>& lock)
{
    m_Wake.wait(lock, [this] { return m_bClosing || m_bSliced || m_nReady - m_nClaimed >= m_nBandRows; });
    if (m_bSliced)
        return true;
    const int available = m_nReady - m_nClaimed;
    if (available <= 0)
        return false; // closing, and nothing is left
    const int first = m_nClaimed;
    m_nClaimed += std::min(available, m_nBandRows);
    const int end = m_nClaimed;
    ++m_nSmallBusy;
    lock.unlock();
    const ScanPosition stop = worker.Small->Scan<true>(*m_pBitmap, m_nWidth, first, end);
    lock.lock();
    --m_nSmallBusy;
    if (stop.y < end) {
        if (!m_bSliced && !m_bNoTable) {
            auto table = std::make_unique<DenseColorTable>();
            if (table->Ok())
                m_pTable = std::move(table);
            else
                m_bNoTable = true;
            m_bSliced = true;
            m_nSliceFrom = m_nClaimed;
        }
        m_Runs.push_back({stop.y, stop.x, end});
    }
    m_Wake.notify_all();
    return true;
}

// The worker's slices of the rests of bands and of the rows that are finished; false once every
// row is counted and no worker has a band of its small table left.
bool RowCensus::CountSlices(Worker& worker, std::unique_lock<std::mutex>& lock)
{
    if (!m_pTable)
        return false; // without the memory nothing more is counted: the census is taken the plain way
    if (worker.SliceRow < 0)
        worker.SliceRow = m_nSliceFrom;
    m_Wake.wait(lock, [&] {
        return worker.RunsDone < m_Runs.size() || m_nReady > worker.SliceRow || (m_bClosing && m_nSmallBusy == 0);
    });
    if (worker.RunsDone < m_Runs.size()) {
        const Run run = m_Runs[worker.RunsDone++];
        lock.unlock();
        CountRun(worker, run);
        lock.lock();
        return true;
    }
    if (m_nReady > worker.SliceRow) {
        const Run run{worker.SliceRow, 0, m_nReady};
        worker.SliceRow = m_nReady;
        lock.unlock();
        CountRun(worker, run);
        lock.lock();
        return true;
    }
    return false; // closing, with every band counted and every run taken
}

void RowCensus::CountRun(Worker& worker, const Run& run)
{
    for (int y = run.FirstRow; y < run.EndRow; ++y)
        m_pTable->CountRowSlices(m_pBitmap->Row(y), y == run.FirstRow ? run.First : 0, m_nWidth, worker.SliceMask,
                                 worker.Carries);
    TakeCarries(worker);
}

// The carries go to the table as they come, while the decoder is still at work, rather than all
// at the end. Every pixel was counted without its top byte, so there are no top bits to add.
void RowCensus::TakeCarries(Worker& worker)
{
    if (worker.Carries.empty())
        return;
    std::lock_guard lock(m_CarriesMutex);
    m_pTable->AddCarries(worker.Carries, 0);
    worker.Carries.clear();
}

void RowCensus::Stop()
{
    {
        std::lock_guard lock(m_Mutex);
        if (m_pBitmap)
            m_bForgotten = true;
        m_bClosing = true;
        m_nReady = m_nClaimed = std::max(m_nReady, m_nClaimed);
        // Workers counting by slices end once nothing is ready beyond their row.
        for (const auto& worker : m_Workers)
            worker->SliceRow = std::max(worker->SliceRow, m_nReady);
        m_Runs.clear();
        for (const auto& worker : m_Workers)
            worker->RunsDone = 0;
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
// few, else added to the dense table that the workers counted the rest in.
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
