#pragma once

// Loading shared libraries at run time, the way the program's module functions work: a module
// is found by a bare file name through the dynamic loader's usual search (the executable's
// RUNPATH, LD_LIBRARY_PATH, then the system's directories) or opened by a path.

// An opaque handle of a loaded module; null when loading failed.
struct LoadedModule;
using ModuleHandle = LoadedModule*;

// The address of an exported function, to be cast to its real type before the call.
using ExportedFunction = void (*)();

// Loads the module, or returns null when it cannot be found or loaded. Each successful
// call must be matched by one FreeModule.
ModuleHandle LoadModule(const char* fileName);
// The exported function procName of module, or null when module does not export it.
ExportedFunction FindExport(ModuleHandle module, const char* procName);
// Releases one load of module; false when module is null or was not loaded.
bool FreeModule(ModuleHandle module);
