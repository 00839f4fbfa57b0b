#include "TFotodec.h"

TFotodec Fotodec;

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
