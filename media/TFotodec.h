#pragma once

#include "platform/FotodecBitmap.h"
#include "platform/ModuleLoader.h"

#include <functional>
#include <mutex>
#include <string>

class TBitmap;

// The picture-decoding library, found by this bare name through the dynamic loader's search.
inline constexpr const char* kFotodecModuleName = "libfotodec.so";
// The library's export that decodes a file.
inline constexpr const char* kFotodecLoadName = "_LoadJpegBitmapHandle";
// The library's export that decodes a file into the caller's pixels.
inline constexpr const char* kFotodecLoadIntoName = "_LoadBitmapInto";
// The library's export that decodes into the caller's pixels and tells which rows are finished.
inline constexpr const char* kFotodecLoadByRowsName = "_LoadBitmapIntoByRows";
// The library's export that says why the last decoding on this thread gave no picture.
inline constexpr const char* kFotodecErrorName = "_GetLastLoadError";

// The picture-decoding library for every picture file that is no Windows bitmap. Loaded once,
// by the first call that needs it (from any thread), and released when the object is
// destroyed; without the library, or without its export, nothing is decoded and no message is
// shown.
class TFotodec {
public:
    explicit TFotodec(const char* moduleName = kFotodecModuleName);
    ~TFotodec();
    TFotodec(const TFotodec&) = delete;
    TFotodec& operator=(const TFotodec&) = delete;

    // The decoded picture of the file at path, owned by the caller; null when the library
    // produced none or is not there.
    FotodecBitmap* LoadBitmap(const char* path) const;
    // Decodes the file at path into bitmap, straight into its pixels where the library can;
    // leaves the bitmap empty (0 x 0) when the library produced no picture or is not there.
    void LoadInto(const char* path, TBitmap& bitmap) const;
    // LoadInto that tells rowsDone(rows) once rows 0 ... rows-1 of the bitmap hold their final
    // pixels, while the library goes on decoding the others (as far as it can tell; a library
    // that cannot tells nothing); rowsDone(0) afterwards takes back the rows told, when the
    // pixels were not decoded in place after all.
    void LoadInto(const char* path, TBitmap& bitmap, const std::function<void(int rows)>& rowsDone) const;
    // Why this thread's last LoadBitmap gave no picture, such as "the file ends before its
    // picture data does"; a text about the library itself when it is missing or lacks its
    // export; after a picture, the damage it was decoded despite or empty; empty when a library
    // without the error export says nothing.
    std::string GetLastError() const;

private:
    void Load() const;

    // Set once by Load.
    mutable std::once_flag m_Loaded;
    mutable ModuleHandle m_hModule = nullptr;
    mutable FotodecLoadFunction m_pLoad = nullptr;
    mutable FotodecErrorFunction m_pGetError = nullptr; // null in a library that predates the export
    mutable FotodecLoadIntoFunction m_pLoadInto = nullptr; // null in a library that predates the export
    mutable FotodecLoadByRowsFunction m_pLoadByRows = nullptr; // likewise
    std::string m_sModuleName;
};

// The program's one decoding library, which PictureSignal decodes with. The programs that open
// pictures make one first thing in main() and keep it until main() returns, so the library is
// there for every window (loaded when the first picture needs it) and released after the last
// one is gone; a program (or a
// test) that makes none loads no library, and then no picture goes to it.
class ProgramFotodec {
public:
    explicit ProgramFotodec(const char* moduleName = kFotodecModuleName);
    ~ProgramFotodec();
    ProgramFotodec(const ProgramFotodec&) = delete;
    ProgramFotodec& operator=(const ProgramFotodec&) = delete;

    // The library of the program's ProgramFotodec; null while there is none.
    static const TFotodec* Current();

private:
    TFotodec m_Fotodec;
};
