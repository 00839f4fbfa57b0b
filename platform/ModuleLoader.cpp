#include "ModuleLoader.h"

#include <dlfcn.h>

HMODULE LoadLibraryA(const char* fileName)
{
    if (!fileName || !*fileName)
        return nullptr;
    // Local binding keeps the library's symbols out of the program's global namespace.
    return static_cast<HMODULE>(dlopen(fileName, RTLD_NOW | RTLD_LOCAL));
}

FARPROC GetProcAddress(HMODULE module, const char* procName)
{
    if (!module || !procName)
        return nullptr;
    return reinterpret_cast<FARPROC>(dlsym(module, procName));
}

bool FreeLibrary(HMODULE module)
{
    return module && dlclose(module) == 0;
}
