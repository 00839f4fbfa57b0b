#pragma once

class TCanvas;
class TControl;

// A media object bound to the drawing surface of one picture area of the window.
class TSignalBase {
public:
    explicit TSignalBase(TCanvas* canvas) : m_pCanvas(canvas) {}
    virtual ~TSignalBase() = default;
    TSignalBase(const TSignalBase&) = delete;
    TSignalBase& operator=(const TSignalBase&) = delete;

    // Draws on canvas, or on GetCanvas() when canvas is null.
    virtual void Draw(TCanvas* canvas);
    virtual void Load(const char* fileName) = 0;
    // Returns false when the file could not be written completely.
    virtual bool Save(const char* fileName) = 0;
    virtual TCanvas* GetCanvas() { return m_pCanvas; }
    virtual TCanvas* SetCanvas(TCanvas* canvas) { return m_pCanvas = canvas; }
    virtual void UpdateHint(TControl* control) = 0;

protected:
    // Grey over the clip rectangle with a black cross from corner to corner.
    static void DrawPlaceholder(TCanvas* canvas);

    TCanvas* m_pCanvas = nullptr; // belongs to the picture area
};
