#include "AppTests.h"
#include "app/TApplication.h"

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    // Every test closes windows; the application must outlive all of them.
    application.setQuitOnLastWindowClosed(false);
    int failures = 0;
    for (auto run : {RunMainWindowTests, RunPaletteViewTests, RunColorPropertiesTests, RunConversionTests,
                     RunChannelFormTests, RunSpectrumWindowTests})
        failures += run(argc, argv);
    return failures == 0 ? 0 : 1;
}
