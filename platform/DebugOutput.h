#pragma once

// Diagnostics for a developer, not for the user: the text goes to stderr as it is, with no
// line feed added.
void WriteDebugText(const char* text);
