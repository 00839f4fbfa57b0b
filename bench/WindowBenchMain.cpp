#include "JobFiles.h"
#include "PairSummary.h"
#include "WindowBench.h"

#include "app/TApplication.h"
#include "media/TFotodec.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <cstdlib>

// The window's benchmarks run on Qt's offscreen platform unless another is asked for: they
// measure the window's own work, which a display would only add its drawing to.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const ScratchDirectory settings;
    // The window keeps its place and recent files; here they stay in a folder of the run's own.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(settings / "config"));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const ProgramFotodec fotodec;
    TApplication application(argc, argv);
    RegisterWindowBenchmarks();
    RegisterStartupBenchmarks();
    PairSummary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    summary.PrintPairs();
    benchmark::Shutdown();
    return 0;
}
