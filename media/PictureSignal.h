#pragma once

#include "TSignalBase.h"

#include <memory>
#include <string>

class TBitmap;

// The opened picture at its full resolution, shown stretched over its picture area. The census
// and the conversion read (and the census rewrites) its pixels through the bitmap's canvas.
class PictureSignal : public TSignalBase {
public:
    explicit PictureSignal(TCanvas* canvas);
    ~PictureSignal() override;

    // The picture stretched over the clip rectangle, or the placeholder without a bitmap.
    void Draw(TCanvas* canvas) override;
    // A name ending in ".BMP" (any case) goes to the bitmap reader, whose ELibraryError leaves
    // Load; every other file to the decoding library. Afterwards a bitmap always exists: 0 x 0
    // when the library decoded nothing or is missing.
    void Load(const char* fileName) override;
    // Writes the bitmap as a Windows bitmap file and returns true; false without a bitmap.
    // A failure of the writer leaves as ELibraryError.
    bool Save(const char* fileName) override;
    // Shows "WIDTH X HEIGHT" as the control's hint; without a bitmap hides the hint and leaves
    // its text.
    void UpdateHint(TControl* control) override;

    // Takes ownership of bitmap and returns it.
    virtual TBitmap* SetBitmap(TBitmap* bitmap);
    virtual TBitmap* GetBitmap();
    // 0 while there is no bitmap.
    virtual int GetWidth();
    virtual int GetHeight();

    // Why the last Load through the decoding library gave an empty picture, such as "the file
    // ends before its picture data does"; empty when it gave a picture, before any Load, and
    // after a bitmap file (whose reader's failures leave Load as ELibraryError).
    const std::string& GetLoadError() const { return m_sLoadError; }
    // The damage that the last picture from the decoding library was decoded despite, such as
    // "the JPEG data is damaged (...)"; empty for a whole picture.
    const std::string& GetLoadWarning() const { return m_sLoadWarning; }

    static bool IsBitmapFileName(const char* fileName);

private:
    void LoadFromLibrary(const char* fileName);
    void ObtainCanvas();

    std::unique_ptr<TBitmap> m_pBitmap; // null until the first Load
    std::string m_sLoadError;
    std::string m_sLoadWarning;
};
