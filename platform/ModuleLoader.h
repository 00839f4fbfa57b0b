#pragma once

#include <optional>
#include <string>

// Loading shared libraries at run time, the way the program's module functions work: a module
// is found by a bare file name through the dynamic loader's usual search (the executable's
// RUNPATH, LD_LIBRARY_PATH, then the system's directories) or opened by a path.

// An opaque handle of a loaded module; null when no module was found. A module is looked up
// by name, and one that is not there (or cannot be loaded) is absence, not a failure: the
// program runs on without it.
struct LoadedModule;
using ModuleHandle = LoadedModule*;

// The address of an exported function, to be cast to its real type before the call.
using ExportedFunction = void (*)();

// Loads the module, or returns null when it cannot be found or loaded. Each successful
// call must be matched by one FreeModule.
ModuleHandle LoadModule(const char* fileName);
// The exported function procName of module, or null when module does not export it.
ExportedFunction FindExport(ModuleHandle module, const char* procName);
// Releases one load of module; the reason when it could not (a null module, or the loader's
// message).
std::optional<std::string> FreeModule(ModuleHandle module);
