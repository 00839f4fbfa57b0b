#pragma once

#include "platform/ModuleLoader.h"

// A table of a library's functions (a struct of function pointers named after them), filled
// from the module when first asked for and kept loaded until the program ends: the libraries
// opened this way start threads, error handlers and configuration that outlive any one use.

// Looks up one function of a table's list, for the list's X-macro (inside the finder that
// SONOPIX_KEPT_MODULE_TABLE defines).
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

// Defines `const Table* OpenName()`: the kept table of the module moduleName, whose functions the
// X-macro FUNCTIONS lists (each library's header says which it uses).
#define SONOPIX_KEPT_MODULE_TABLE(Table, OpenName, moduleName, FUNCTIONS)                          \
    const Table* OpenName()                                                                        \
    {                                                                                              \
        static const Table* const s_pLibrary =                                                     \
            OpenKeptModuleTable<Table>(moduleName, [](ModuleHandle module, Table& library) {       \
                bool found = true;                                                                 \
                FUNCTIONS(SONOPIX_FIND_EXPORT)                                                     \
                return found;                                                                      \
            });                                                                                    \
        return s_pLibrary;                                                                         \
    }
