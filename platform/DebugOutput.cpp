/*
 * Writes text to stderr and flushes at once; null is ignored.
 */
#include "DebugOutput.h"

#include <cstdio>

void OutputDebugStringA(const char* text)
{
    if (!text)
        return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}
