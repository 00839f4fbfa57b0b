/*
 * Writes text to stderr and flushes it at once; null writes nothing.
 */
#include "DebugOutput.h"

#include <cstdio>

void WriteDebugText(const char* text)
{
    if (!text)
        return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}
