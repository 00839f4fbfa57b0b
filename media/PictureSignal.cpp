/*
 * Loads a picture file into an owned bitmap and draws it stretched over the canvas's clip
 * rectangle. Load makes the bitmap if there is none, then picks the route by the file name: the
 * bitmap reader's pixels are moved in, while the decoding library fills the bitmap itself and may
 * report finished rows on the way. Both routes end by obtaining the canvas, except that a refused
 * bitmap file returns early.
 */
#include "PictureSignal.h"

#include "TFotodec.h"
#include "core/TBitmap.h"
#include "core/TCanvas.h"
#include "formats/bmp/BitmapReader.h"
#include "platform/BitmapHandle.h"
#include "platform/DebugOutput.h"
#include "platform/TControl.h"

#include <cassert>
#include <cctype>
#include <cstring>
#include <exception>
#include <string>
#include <utility>

namespace {

constexpr const char* kBitmapExtension = ".BMP";
constexpr std::size_t kBitmapExtensionLength = 4;

} // namespace

PictureSignal::PictureSignal(TCanvas* canvas) : TSignalBase(canvas) {}

PictureSignal::~PictureSignal() = default;

void PictureSignal::Draw(TCanvas* canvas)
{
    TCanvas* target = canvas ? canvas : GetCanvas();
    if (!GetBitmap()) {
        TSignalBase::Draw(target);
        return;
    }
    if (target)
        target->StretchDraw(target->ClipRect(), *GetBitmap());
}

std::optional<PictureLoadError> PictureSignal::Load(const char* fileName)
{
    return Load(fileName, {});
}

std::optional<PictureLoadError> PictureSignal::Load(const char* fileName,
                                                    const std::function<void(const TBitmap&, int rows)>& rowsDone)
{
    assert(fileName);
    if (!m_pBitmap)
        SetBitmap(new TBitmap);
    // Cleared for both routes, as only LoadFromLibrary sets it; a bitmap file would otherwise keep
    // the previous picture's warning.
    m_sLoadWarning.clear();
    std::optional<PictureLoadError> error;
    if (IsBitmapFileName(fileName)) {
        // A refusal returns before Assign, so the bitmap keeps what it held.
        BitmapPixels read = ReadBitmapFile(fileName);
        if (read.Error)
            return PictureLoadError{*read.Error, false};
        m_pBitmap->Assign(read.Width, read.Height, std::move(read.Pixels));
    } else {
        // Left empty when nobody listens, because a lambda around an empty rowsDone would look
        // callable to LoadInto and throw std::bad_function_call at the first rows told.
        std::function<void(int rows)> rowsOfBitmap;
        if (rowsDone)
            rowsOfBitmap = [&](int rows) { rowsDone(*m_pBitmap, rows); };
        error = LoadFromLibrary(fileName, rowsOfBitmap);
    }
    ObtainCanvas();
    return error;
}

std::optional<PictureLoadError> PictureSignal::LoadFromLibrary(const char* fileName,
                                                               const std::function<void(int rows)>& rowsDone)
{
    const TFotodec* fotodec = ProgramFotodec::Current();
    if (fotodec)
        fotodec->LoadInto(fileName, *m_pBitmap, rowsDone);
    else
        SetBitmapHandle(*m_pBitmap, nullptr);
    // The bitmap's size decides success, not the error text: a decoded picture may still come with
    // a text, which then becomes the warning.
    if (m_pBitmap->Width() != 0 && m_pBitmap->Height() != 0) {
        if (fotodec)
            m_sLoadWarning = fotodec->GetLastError();
        return std::nullopt;
    }
    // The library's text is this thread's, so it is taken at once, before another decoding.
    PictureLoadError error{fotodec ? fotodec->GetLastError() : "this program has opened no picture library", true};
    // An older library without the error export, or a record the bitmap cannot take, leaves
    // no text.
    if (error.Reason.empty())
        error.Reason = "the picture library gave no usable picture";
    return error;
}

void PictureSignal::ObtainCanvas()
{
    // The canvas is made here, not on the census's first pixel, so that a failure to make it
    // is noticed by a developer and not by the user.
    try {
        m_pBitmap->Canvas();
    } catch (const std::exception&) {
        // The load's result stays as it was; only the debug output tells of the failure.
        WriteDebugText("Failed to obtain canvas\n");
    }
}

void PictureSignal::UpdateHint(TControl* control)
{
    if (!control)
        return;
    if (!m_pBitmap) {
        control->SetShowHint(false);
        return;
    }
    control->SetShowHint(true);
    control->SetHint(std::to_string(GetWidth()) + " X " + std::to_string(GetHeight()));
}

TBitmap* PictureSignal::SetBitmap(TBitmap* bitmap)
{
    // The old bitmap is deleted here, so pointers from an earlier GetBitmap no longer hold.
    m_pBitmap.reset(bitmap);
    return bitmap;
}

TBitmap* PictureSignal::GetBitmap()
{
    return m_pBitmap.get();
}

int PictureSignal::GetWidth()
{
    return m_pBitmap ? m_pBitmap->Width() : 0;
}

int PictureSignal::GetHeight()
{
    return m_pBitmap ? m_pBitmap->Height() : 0;
}

bool PictureSignal::IsBitmapFileName(const char* fileName)
{
    if (!fileName)
        return false;
    const std::size_t length = std::strlen(fileName);
    // Keeps the pointer below from starting before the name: "a.bmp" has 5 characters, so its
    // extension starts at index 1, and ".bmp" alone passes too.
    if (length < kBitmapExtensionLength)
        return false;
    const char* extension = fileName + length - kBitmapExtensionLength;
    for (std::size_t i = 0; i < kBitmapExtensionLength; ++i) {
        // toupper follows the user's locale, as the name's letters do.
        if (std::toupper(static_cast<unsigned char>(extension[i])) != kBitmapExtension[i])
            return false;
    }
    return true;
}
