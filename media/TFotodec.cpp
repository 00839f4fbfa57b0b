/*
 * Loads the decoding library on first use and passes its pictures into a TBitmap. The decoding
 * methods and GetLastError first call Load, which looks up the exports once; which exports were
 * found then decides the route, from decoding by rows through decoding into the bitmap to a plain
 * bitmap handle. ProgramFotodec publishes its TFotodec through one global pointer while it lives.
 */
#include "TFotodec.h"

#include "platform/BitmapHandle.h"

#include <cassert>

namespace {

const TFotodec* g_pProgramFotodec = nullptr; // the program's ProgramFotodec's, while it lives

} // namespace

TFotodec::TFotodec(const char* moduleName) : m_sModuleName(moduleName ? moduleName : "")
{
}

// The library and the decoders it links (HEIF's among them) take tens of milliseconds to load:
// a window that shows no picture, or only bitmaps, need not wait for them.
void TFotodec::Load() const
{
    // A failed load counts as done too: the lambda returns normally, so call_once does not try
    // again for this object.
    std::call_once(m_Loaded, [this] {
        m_hModule = LoadModule(m_sModuleName.empty() ? nullptr : m_sModuleName.c_str());
        if (!m_hModule)
            return;
        m_pLoad = reinterpret_cast<FotodecLoadFunction>(FindExport(m_hModule, kFotodecLoadName));
        m_pGetError = reinterpret_cast<FotodecErrorFunction>(FindExport(m_hModule, kFotodecErrorName));
        m_pLoadInto = reinterpret_cast<FotodecLoadIntoFunction>(FindExport(m_hModule, kFotodecLoadIntoName));
        m_pLoadByRows = reinterpret_cast<FotodecLoadByRowsFunction>(FindExport(m_hModule, kFotodecLoadByRowsName));
    });
}

TFotodec::~TFotodec()
{
    if (m_hModule)
        FreeModule(m_hModule);
}

FotodecBitmap* TFotodec::LoadBitmap(const char* path) const
{
    Load();
    return m_pLoad ? m_pLoad(path) : nullptr;
}

void TFotodec::LoadInto(const char* path, TBitmap& bitmap) const
{
    Load();
    if (m_pLoad && m_pLoadInto)
        SetDecodedBitmapHandle(bitmap, m_pLoadInto(path, BitmapPixelsFor, &bitmap));
    else
        SetBitmapHandle(bitmap, LoadBitmap(path));
}

void TFotodec::LoadInto(const char* path, TBitmap& bitmap, const std::function<void(int rows)>& rowsDone) const
{
    Load();
    if (!m_pLoad || !m_pLoadByRows || !rowsDone) {
        LoadInto(path, bitmap);
        return;
    }
    // The last count passed on, so a 0 from the library itself leaves nothing to take back below.
    int told = 0;
    const std::function<void(int rows)> telling = [&](int rows) {
        told = rows;
        rowsDone(rows);
    };
    // Points at locals of this call, so it is valid only until m_pLoadByRows returns.
    DecodeTarget target{&bitmap, &telling};
    FotodecBitmap* handle = m_pLoadByRows(path, TargetPixelsFor, TargetRowsDone, &target);
    // Whoever reads the rows told must stop before the bitmap takes pixels from elsewhere.
    if (told > 0 && !IsDecodedInPlace(bitmap, handle))
        rowsDone(0);
    SetDecodedBitmapHandle(bitmap, handle);
}

std::string TFotodec::GetLastError() const
{
    Load();
    // The module is checked before its export, so the text names the first thing that failed; an
    // empty result means the library gave no text.
    if (!m_hModule)
        return "the picture library " + m_sModuleName + " is missing or cannot be loaded";
    if (!m_pLoad)
        return "the picture library " + m_sModuleName + " has no " + kFotodecLoadName;
    const char* text = m_pGetError ? m_pGetError() : nullptr;
    return text ? text : "";
}

ProgramFotodec::ProgramFotodec(const char* moduleName) : m_Fotodec(moduleName)
{
    assert(!g_pProgramFotodec && "a program has one decoding library");
    g_pProgramFotodec = &m_Fotodec;
}

ProgramFotodec::~ProgramFotodec()
{
    g_pProgramFotodec = nullptr;
}

const TFotodec* ProgramFotodec::Current()
{
    return g_pProgramFotodec;
}
