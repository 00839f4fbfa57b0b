#pragma once

#include "platform/ModuleLoader.h"

// A table of a library's functions (a struct of function pointers named after them), filled
// from the module when first asked for and kept loaded until the program ends: the libraries
// opened this way start threads, error handlers and configuration that outlive any one use.

// Inside a FindAll(ModuleHandle module, Table& library) that starts with `bool found = true;`:
// looks up one function of the table's list, for the list's X-macro.
#define SONOPIX_FIND_EXPORT(name)                                                                  \
    library.name = reinterpret_cast<decltype(library.name)>(FindExport(module, #name));            \
    found = found && library.name != nullptr;

// The table with every function, or null when the module is not there or lacks one of them:
// a library that lacks one is not used at all.
template <class Table>
const Table* OpenKeptModuleTable(const char* moduleName, bool (*findAll)(ModuleHandle, Table&))
{
    static Table table;
    const ModuleHandle module = LoadModule(moduleName);
    if (!module)
        return nullptr;
    if (findAll(module, table))
        return &table;
    FreeModule(module);
    return nullptr;
}
