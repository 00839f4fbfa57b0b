/*
 * Draws the crossed placeholder for signals with nothing of their own to show. A null canvas falls
 * back to the stored one, and if that is null too nothing is drawn.
 */
#include "TSignalBase.h"

#include "core/TCanvas.h"

void TSignalBase::Draw(TCanvas* canvas)
{
    DrawPlaceholder(canvas ? canvas : GetCanvas());
}

void TSignalBase::DrawPlaceholder(TCanvas* canvas)
{
    if (!canvas)
        return;
    canvas->Brush.Color = kGray;
    canvas->Brush.Style = TBrushStyle::Solid;
    const TRect r = canvas->ClipRect();
    canvas->FillRect(r);
    canvas->Pen.Width = 1;
    canvas->Pen.Color = kBlack;
    canvas->MoveTo(r.Left, r.Top);
    canvas->LineTo(r.Right, r.Bottom);
    canvas->MoveTo(r.Right, r.Top);
    canvas->LineTo(r.Left, r.Bottom);
}
