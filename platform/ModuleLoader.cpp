#include "ModuleLoader.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#if defined(__SANITIZE_ADDRESS__)
#define SONOPIX_DLOPEN_IS_WRAPPED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SONOPIX_DLOPEN_IS_WRAPPED 1
#endif
#endif

namespace {

// Local binding keeps the library's symbols out of the program's global namespace.
constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL;

#if defined(SONOPIX_DLOPEN_IS_WRAPPED)
struct Freer {
    void operator()(void* p) const { std::free(p); }
};

// AddressSanitizer wraps dlopen, so the loader takes the sanitizer's runtime for the caller and
// ignores the program's RUNPATH. Sanitized builds therefore walk the program's own search path
// (LD_LIBRARY_PATH, RUNPATH, the system's directories) themselves.
void* OpenThroughProgramSearchPath(const char* fileName)
{
    void* program = dlopen(nullptr, RTLD_NOW);
    Dl_serinfo size{};
    if (!program || dlinfo(program, RTLD_DI_SERINFOSIZE, &size) != 0)
        return nullptr;
    std::unique_ptr<Dl_serinfo, Freer> paths(static_cast<Dl_serinfo*>(std::malloc(size.dls_size)));
    if (!paths || dlinfo(program, RTLD_DI_SERINFOSIZE, paths.get()) != 0 ||
        dlinfo(program, RTLD_DI_SERINFO, paths.get()) != 0)
        return nullptr;
    for (unsigned i = 0; i < paths->dls_cnt; ++i) {
        const std::string path = std::string(paths->dls_serpath[i].dls_name) + "/" + fileName;
        if (void* module = dlopen(path.c_str(), kOpenFlags))
            return module;
    }
    return nullptr;
}
#endif

void* Open(const char* fileName)
{
#if defined(SONOPIX_DLOPEN_IS_WRAPPED)
    if (!std::strchr(fileName, '/')) {
        if (void* module = OpenThroughProgramSearchPath(fileName))
            return module;
    }
#endif
    return dlopen(fileName, kOpenFlags);
}

// Whether the tests make the module missing: SONOPIX_TEST_MISSING_MODULES lists file names,
// separated by colons. A system library cannot be taken from one process otherwise (the loader
// finds it in its own directories whatever the search path says), yet the programs must still
// do every job that does not need it, and say which library a job lacks.
bool MissingForTests(std::string_view fileName)
{
    const char* listed = std::getenv("SONOPIX_TEST_MISSING_MODULES");
    for (std::string_view rest = listed ? listed : ""; !rest.empty();) {
        const std::size_t end = rest.find(':');
        if (rest.substr(0, end) == fileName)
            return true;
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return false;
}

} // namespace

ModuleHandle LoadModule(const char* fileName)
{
    if (!fileName || !*fileName || MissingForTests(fileName))
        return nullptr;
    return static_cast<ModuleHandle>(Open(fileName));
}

ExportedFunction FindExport(ModuleHandle module, const char* procName)
{
    if (!module || !procName)
        return nullptr;
    return reinterpret_cast<ExportedFunction>(dlsym(module, procName));
}

std::optional<std::string> FreeModule(ModuleHandle module)
{
    if (!module)
        return std::string("no module to release");
    if (dlclose(module) != 0) {
        const char* reason = dlerror();
        return std::string(reason ? reason : "the module cannot be released");
    }
    return std::nullopt;
}
