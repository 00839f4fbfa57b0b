/*
 * Loads a picture and counts its colours into the request's table, gathering all of it in one
 * PictureRead; when loading fails, that result carries the error and nothing else.
 */
#include "PictureRead.h"

#include "core/TBitmap.h"
#include "palette/census/ColorCensus.h"
#include "palette/census/RowCensus.h"

#include <functional>

PictureRead ReadPicture(PictureRequest request)
{
    PictureRead read;
    auto picture = std::make_shared<PictureSignal>(nullptr);
    // The fast census counts the rows the decoder has finished while it decodes the others.
    RowCensus rows;
    // Stays empty for the reference census, which is not given the finished rows.
    std::function<void(const TBitmap&, int)> rowsDone;
    if (!request.ReferenceForms)
        rowsDone = [&rows](const TBitmap& bitmap, int done) { rows.RowsDone(bitmap, done); };
    if (std::optional<PictureLoadError> error = picture->Load(request.Path.c_str(), rowsDone)) {
        read.Error = std::move(error);
        return read;
    }
    TCanvas& canvas = picture->GetBitmap()->Canvas();
    if (request.ReferenceForms)
        read.Caption = CountColorsReference(request.ShownName, canvas, picture->GetWidth(), picture->GetHeight(),
                                            request.Downgrade, request.Table);
    else
        read.Caption = CountColors(request.ShownName, canvas, picture->GetWidth(), picture->GetHeight(),
                                   request.Downgrade, request.Table, rows);
    // The moves wait until the census is done, since it fills the table in and reads the canvas
    // that picture owns.
    read.Table = std::move(request.Table);
    read.Picture = std::move(picture);
    read.Path = std::move(request.Path);
    return read;
}
