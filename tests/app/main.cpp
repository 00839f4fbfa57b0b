#include "AppTests.h"
#include "app/TApplication.h"
#include "media/TFotodec.h"

#include <cstring>
#include <vector>

namespace {

struct TestClass {
    const char* Name;
    int (*Run)(int argc, char** argv);
};

constexpr TestClass kTestClasses[] = {
    {"MainWindowTest", RunMainWindowTests},
    {"PaletteViewTest", RunPaletteViewTests},
    {"ColorPropertiesTest", RunColorPropertiesTests},
    {"ConversionTest", RunConversionTests},
    {"ChannelFormTest", RunChannelFormTests},
    {"SpectrumWindowTest", RunSpectrumWindowTests},
    {"MusicToolsTest", RunMusicToolsTests},
    {"FilesTest", RunFilesTests},
    {"MenuBarTest", RunMenuBarTests},
    {"AccessibilityTest", RunAccessibilityTests},
    {"LiveTest", RunLiveTests},
    {"EverydayUseTest", RunEverydayUseTests},
    {"FirstShowingTest", RunFirstShowingTests},
};

} // namespace

// app_tests [CLASS] [Qt Test options]: the test class named first (each is one CTest entry), or
// all of them in turn.
int main(int argc, char** argv)
{
    // As the program does: opening a JPEG through the dialog goes through the picture library.
    const ProgramFotodec fotodec;
    TApplication application(argc, argv);
    // Every test closes windows; the application must outlive all of them.
    application.setQuitOnLastWindowClosed(false);
    const char* only = argc > 1 && argv[1][0] != '-' ? argv[1] : nullptr;
    std::vector<char*> arguments(argv, argv + argc);
    if (only)
        arguments.erase(arguments.begin() + 1);
    int failures = 0;
    bool found = false;
    for (const TestClass& test : kTestClasses) {
        if (only && std::strcmp(only, test.Name) != 0)
            continue;
        found = true;
        failures += test.Run(static_cast<int>(arguments.size()), arguments.data());
    }
    return found && failures == 0 ? 0 : 1;
}
