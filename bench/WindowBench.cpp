#include "WindowBench.h"

#include "JobFiles.h"
#include "ManualRuns.h"

#include "app/TWindows.h"
#include "document/Document.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kRepetitions = 15;
// A conversion clicked in the window is to take at most this many times the converter's.
constexpr double kTargetRatio = 1.2;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct WindowCase {
    std::string picture;
    double durationS;
};

// The converter's conversion, in this process: its document converts with callbacks as cheap
// as its own (a column counter, a flag for Ctrl-C).
double ConverterSeconds(Document& document)
{
    std::atomic<int> columns{0};
    std::atomic<bool> stop{false};
    ConversionCallbacks callbacks;
    callbacks.OnColumn = [&columns] { ++columns; };
    callbacks.ShouldStop = [&stop] { return stop.load(); };
    const Clock::time_point start = Clock::now();
    const ConversionReport report = document.Convert(callbacks);
    const double seconds = SecondsSince(start);
    if (report.Error)
        std::fprintf(stderr, "the converter's conversion failed: %s\n", report.Error->c_str());
    return seconds;
}

struct WindowTimes {
    double ClickS = 0.0; // the click's handler: the conversion and the views told of the sound
    double WholeS = 0.0; // until the window has painted the new sound as well
};

// Convert clicked in the window, until the window has shown the new sound (its paint included).
WindowTimes WindowSeconds(TWindows& windows)
{
    auto* convert = windows.Form1.findChild<QPushButton*>(QStringLiteral("ConvertButton"));
    const Clock::time_point start = Clock::now();
    convert->click();
    WindowTimes times;
    times.ClickS = SecondsSince(start);
    QCoreApplication::processEvents();
    times.WholeS = SecondsSince(start);
    return times;
}

// The window's conversion beside the converter's of the same picture and duration, in pairs.
void RunWindowConversion(benchmark::State& state, const WindowCase& job)
{
    auto windows = std::make_unique<TWindows>();
    windows->Form1.show();
    QCoreApplication::processEvents();
    windows->Form1.findChild<QLineEdit*>(QStringLiteral("DurationEdit"))->setText(QString::number(job.durationS));
    // A new table takes the process's next notes, which run out of range after a few windows:
    // both are given the first note step's.
    windows->Form1.findChild<QLineEdit*>(QStringLiteral("NoteStepEdit"))->setText(QStringLiteral("1"));
    Document converter;
    converter.AssignNoteStep(1);
    ConversionSettings settings = converter.GetSettings();
    settings.DurationS = job.durationS;
    converter.SetSettings(settings);
    if (!windows->Form1.OpenFile(QString::fromStdString(job.picture)) ||
        converter.OpenPicture(job.picture, job.picture)) {
        state.SkipWithError(("cannot open " + job.picture).c_str());
        return;
    }
    for (auto _ : state) {
        // The window's sound counts as unsaved; opening nothing else, nothing asks.
        const WindowTimes window = WindowSeconds(*windows);
        const double windowS = window.WholeS;
        const double converterS = ConverterSeconds(converter);
        state.SetIterationTime(windowS);
        state.counters["click_handler"] = window.ClickS * 1e3;
        state.counters["floor_ms"] = converterS * 1e3;
        state.counters["converter_ms"] = converterS * 1e3;
        state.counters["ratio"] = windowS / converterS;
        state.counters["target_ratio"] = kTargetRatio;
    }
}

// A picture opened in the window while a timer of 1 ms counts how long the window's event loop
// was away at most: the time the window could not repaint.
void RunWindowOpen(benchmark::State& state, const std::string& picture)
{
    auto windows = std::make_unique<TWindows>();
    windows->Form1.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        Clock::time_point last = Clock::now();
        double longestS = 0.0;
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            const Clock::time_point now = Clock::now();
            longestS = std::max(longestS, std::chrono::duration<double>(now - last).count());
            last = now;
        });
        ticks.start(1);
        const Clock::time_point start = Clock::now();
        const bool opened = windows->Form1.OpenFile(QString::fromStdString(picture));
        const double seconds = SecondsSince(start);
        longestS = std::max(longestS, SecondsSince(last));
        if (!opened) {
            state.SkipWithError(("cannot open " + picture).c_str());
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["longest_without_repaint_ms"] = longestS * 1e3;
    }
}

template <class Function> void Register(const std::string& name, Function function)
{
    RegisterManualRuns(name, kRepetitions, function);
}

} // namespace

void RegisterWindowBenchmarks()
{
    Register("window convert example 5s/production", [](benchmark::State& state) {
        RunWindowConversion(state, {SONOPIX_EXAMPLE_PICTURE, 5.0});
    });
    Register("window open 24MP JPEG", [](benchmark::State& state) {
        if (Files().Error.empty())
            RunWindowOpen(state, Files().Jpeg);
        else
            state.SkipWithError(Files().Error.c_str());
    });
    Register("window convert 1080p bitmap 60s/production", [](benchmark::State& state) {
        if (Files().Error.empty())
            RunWindowConversion(state, {Files().Bitmap, 60.0});
        else
            state.SkipWithError(Files().Error.c_str());
    });
}
