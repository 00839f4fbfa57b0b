#pragma once

// Each test file runs its test class with QTest::qExec and returns the number of failures.
int RunMainWindowTests(int argc, char** argv);
int RunPaletteViewTests(int argc, char** argv);
int RunColorPropertiesTests(int argc, char** argv);
int RunConversionTests(int argc, char** argv);
int RunChannelFormTests(int argc, char** argv);
int RunFilesTests(int argc, char** argv);
int RunMenuBarTests(int argc, char** argv);
int RunSpectrumWindowTests(int argc, char** argv);
int RunMusicToolsTests(int argc, char** argv);
int RunAccessibilityTests(int argc, char** argv);
int RunLiveTests(int argc, char** argv);
int RunEverydayUseTests(int argc, char** argv);
int RunFirstShowingTests(int argc, char** argv);
