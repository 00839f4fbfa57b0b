#include "TFotodec.h"

#include <cassert>

namespace {

const TFotodec* g_pProgramFotodec = nullptr; // the program's TProgramFotodec's, while it lives

} // namespace

TFotodec::TFotodec(const char* moduleName) : m_hModule(LoadLibraryA(moduleName))
{
    if (m_hModule)
        m_pLoad = reinterpret_cast<FotodecLoadFunction>(GetProcAddress(m_hModule, kFotodecLoadName));
}

TFotodec::~TFotodec()
{
    if (m_hModule)
        FreeLibrary(m_hModule);
}

HBITMAP TFotodec::LoadBitmap(const char* path) const
{
    return m_pLoad ? m_pLoad(path) : nullptr;
}

TProgramFotodec::TProgramFotodec(const char* moduleName) : m_Fotodec(moduleName)
{
    assert(!g_pProgramFotodec && "a program has one decoding library");
    g_pProgramFotodec = &m_Fotodec;
}

TProgramFotodec::~TProgramFotodec()
{
    g_pProgramFotodec = nullptr;
}

const TFotodec* TProgramFotodec::Current()
{
    return g_pProgramFotodec;
}
