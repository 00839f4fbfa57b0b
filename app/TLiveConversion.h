#pragma once

#include "core/FoldingWorker.h"
#include "document/Conversion.h"
#include "synth/LiveConversion.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <string>

// The window's conversions while View > Live is on: each change's snapshot is converted on a
// thread of its own, changes that come faster are folded into the latest (FoldingWorker), and
// each sound comes back on the window's thread, newer than the one before, unless cancelled.
class TLiveConversion : public QObject {
public:
    using SoundReady = std::function<void(ConvertedSound sound)>;

    // sound is called with each finished sound, refusals included (their Error set).
    TLiveConversion(QObject* parent, SoundReady sound);
    ~TLiveConversion() override;

    // Converts the snapshot after the conversion that runs, in place of any that waits.
    void Request(ConversionInput snapshot);
    // Stops what runs and waits; no sound asked for before comes back.
    void Cancel();
    // Returns once the last request is done and its sound, if any, handed over (for tests).
    void WaitUntilDone();

private:
    void Deliver(std::uint64_t request, ConvertedSound sound);

    SoundReady m_SoundReady;
    std::uint64_t m_nRequested = 0; // the number of the latest request
    std::uint64_t m_nDelivered = 0; // of the newest sound handed over, or cancelled up to
    LiveConversion m_Conversion;    // only used on the worker's thread
    FoldingWorker m_Worker;         // last: stops and ends first
};
