#include "HeifLibrary.h"

#include <dlfcn.h>

namespace fotodec {

namespace {

constexpr const char* kHeifModuleName = "libheif.so.1";

const HeifLibrary* Open()
{
    static HeifLibrary library;
    void* module = dlopen(kHeifModuleName, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!module)
        return nullptr;
    bool found = true;
#define FOTODEC_HEIF_FIND(name)                                                                     \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(module, #name));                \
    found = found && library.name != nullptr;
    FOTODEC_HEIF_FUNCTIONS(FOTODEC_HEIF_FIND)
#undef FOTODEC_HEIF_FIND
    return found ? &library : nullptr;
}

} // namespace

const HeifLibrary* OpenHeifLibrary()
{
    static const HeifLibrary* const s_pLibrary = Open();
    return s_pLibrary;
}

} // namespace fotodec
