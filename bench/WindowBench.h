#pragma once

// The window's work beside the same work without it, run by sonopix_window_bench: a conversion
// clicked in the window beside the converter's conversion of the same picture in the same
// process, as "NAME/production" with its floor.
void RegisterWindowBenchmarks();
// The window's start-up as a process under an X server of its own (Xvfb): from the start of
// sonopix until its main window is mapped, beside a bare Qt window (bench/floor) in the same run.
void RegisterStartupBenchmarks();
