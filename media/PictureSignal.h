#pragma once

#include "TSignalBase.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class TBitmap;
class TControl;

// Why a picture file gave no picture.
struct PictureLoadError {
    std::string Reason;     // such as "the file ends before its picture data does"
    bool Undecoded = false; // the picture library gave no picture (rather than the bitmap reader refusing it)
};

// The opened picture at its full resolution, shown stretched over its picture area. The census
// and the conversion read (and the census rewrites) its pixels through the bitmap's canvas.
class PictureSignal : public TSignalBase {
public:
    explicit PictureSignal(TCanvas* canvas);
    ~PictureSignal() override;

    // The picture stretched over the clip rectangle, or the placeholder without a bitmap.
    void Draw(TCanvas* canvas) override;
    // A name ending in ".BMP" (any case) goes to the bitmap reader, every other file to the
    // decoding library. Afterwards a bitmap always exists: 0 x 0 when the library decoded
    // nothing or is missing, which comes back as the reason; so does a bitmap file that the
    // reader refuses.
    std::optional<PictureLoadError> Load(const char* fileName);
    // Load that tells rowsDone(bitmap, rows) while the decoding library goes on once rows 0 ...
    // rows-1 of the bitmap are final, as far as the library tells (TFotodec::LoadInto), so that
    // they can be read meanwhile; rowsDone(bitmap, 0) takes back the rows told. Bitmap files are
    // read whole and tell nothing.
    std::optional<PictureLoadError> Load(const char* fileName, const std::function<void(const TBitmap&, int rows)>& rowsDone);
    // Shows "WIDTH X HEIGHT" as the control's hint; without a bitmap hides the hint and leaves
    // its text.
    void UpdateHint(TControl* control);

    // Takes ownership of bitmap and returns it.
    virtual TBitmap* SetBitmap(TBitmap* bitmap);
    virtual TBitmap* GetBitmap();
    // 0 while there is no bitmap.
    virtual int GetWidth();
    virtual int GetHeight();

    // The damage that the last picture from the decoding library was decoded despite, such as
    // "the JPEG data is damaged (...)"; empty for a whole picture.
    const std::string& GetLoadWarning() const { return m_sLoadWarning; }

    static bool IsBitmapFileName(const char* fileName);

private:
    std::optional<PictureLoadError> LoadFromLibrary(const char* fileName, const std::function<void(int rows)>& rowsDone);
    void ObtainCanvas();

    std::unique_ptr<TBitmap> m_pBitmap; // null until the first Load
    std::string m_sLoadWarning;
};
