#pragma once

#include "ColorTally.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class TBitmap;

// The census's count taken while a picture is still being decoded: the decoder tells which rows
// are finished (RowsDone), threads of their own count those rows as they come, on the cores the
// decoder leaves free, and Finish counts whatever is left once the picture is whole. While the
// colours are few each worker counts bands of rows in a small table of its own; once they are
// many, each counts every row for the colours of its own slices of the dense table. The tally is
// exactly what ColorTally::Count gives for the finished bitmap: each pixel is counted without its
// top byte, as the bitmap holds it once a decoder's pixels are taken in.
class RowCensus {
public:
    RowCensus();
    ~RowCensus();
    RowCensus(const RowCensus&) = delete;
    RowCensus& operator=(const RowCensus&) = delete;

    // Rows 0 ... rows-1 of bitmap hold their final pixels and stay as they are; its size and its
    // pixels' place stay too until Finish. rows only grows; 0 after other rows means that the
    // rows told so far are not the picture's after all (they are then counted again by Finish).
    void RowsDone(const TBitmap& bitmap, int rows);

    // The count of columns 0 ... columns-1 and rows 0 ... rows-1 of the finished bitmap, as
    // ColorTally::Count gives it (nothing where it gives nothing). Rows already counted are not
    // read again when the bitmap is the one that RowsDone was told of, at the same size.
    std::optional<ColorTally> Finish(const TBitmap& bitmap, int columns, int rows);

private:
    struct Worker;
    struct Run {
        int FirstRow = 0;
        int First = 0; // the column it starts at in its first row
        int EndRow = 0;
    };

    void Start(const TBitmap& bitmap);
    void ShareSlices(int running);
    void Work(Worker& worker);
    bool CountSmallBand(Worker& worker, std::unique_lock<std::mutex>& lock);
    bool CountSlices(Worker& worker, std::unique_lock<std::mutex>& lock);
    void CountRun(Worker& worker, const Run& run);
    void TakeCarries(Worker& worker);
    void Stop();
    bool Matches(const TBitmap& bitmap, int columns, int rows) const;
    std::optional<ColorTally> Gathered();

    // Under m_Mutex, while workers run:
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    int m_nReady = 0;     // rows finished by the decoder
    int m_nNotified = 0;  // rows the workers were woken for
    int m_nClaimed = 0;   // rows handed out in bands while the colours are few
    int m_nSmallBusy = 0; // workers counting such a band
    bool m_bSliced = false; // the colours are many: each worker counts its slices of every row
    int m_nSliceFrom = 0;   // from this row on
    std::vector<Run> m_Runs; // the rests of bands whose small table filled up, counted by slices
    bool m_bClosing = false;
    bool m_bForgotten = false; // the decoder took back its rows
    bool m_bNoTable = false;   // the dense table's memory could not be had

    std::mutex m_CarriesMutex; // for the dense table's carries, which the workers add to
    const TBitmap* m_pBitmap = nullptr; // the bitmap being decoded, once rows come
    const void* m_pPixels = nullptr;    // where its pixels were then
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nBandRows = 1;
    std::unique_ptr<DenseColorTable> m_pTable;
    std::vector<std::unique_ptr<Worker>> m_Workers;
    std::vector<std::thread> m_Threads;
};
