#pragma once

class TCanvas;

// A media object bound to the drawing surface of one picture area of the window.
class TSignalBase {
public:
    explicit TSignalBase(TCanvas* canvas) : m_pCanvas(canvas) {}
    virtual ~TSignalBase() = default;
    TSignalBase(const TSignalBase&) = delete;
    TSignalBase& operator=(const TSignalBase&) = delete;

    // Draws on canvas, or on GetCanvas() when canvas is null.
    virtual void Draw(TCanvas* canvas);
    virtual TCanvas* GetCanvas() { return m_pCanvas; }
    virtual TCanvas* SetCanvas(TCanvas* canvas) { return m_pCanvas = canvas; }

    // Grey over the clip rectangle with a black cross from corner to corner: what an area
    // shows while it has nothing to show.
    static void DrawPlaceholder(TCanvas* canvas);

protected:

    TCanvas* m_pCanvas = nullptr; // belongs to the picture area
};
