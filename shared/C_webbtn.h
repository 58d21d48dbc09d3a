// The flat tool button of every button bar: flat until the mouse is over it,
// then a thin raised frame and its second picture; embossed when disabled.
#pragma once

#include "Buttons.h"
#include "Graphics.h"

class TqrvWebBtn : public TSpeedButton {
public:
    explicit TqrvWebBtn(QWidget* parent = nullptr);
    ~TqrvWebBtn() override;

    bool GetEnabled() const { return Enabled(); }
    void SetEnabled(bool value) override;
    int GetNumGlyphs() const { return NumGlyphs(); }
    void SetNumGlyphs(int value) override;

    // The mouse is over the button.
    bool MouseInside = false;
    // The picture that is painted: one cut from the glyph, or its embossed form.
    TBitmap& ButtonImage() { return *FButtonImage; }

    void UpdateImage();
    // The face colour, a highlight copy of the picture's shape one pixel
    // right and down, and the shape in the shadow colour.
    void MakeDisabledImage();

protected:
    void Paint() override;
    void MouseEnter() override;
    void MouseLeave() override;
    void GlyphChanged() override;

    void DrawFace(TCanvas& canvas, int w, int h);
    void DrawGlyphAndCaption(TCanvas& canvas);

private:
    bool Pressed() const { return isDown() || Down(); }
    std::unique_ptr<TBitmap> FButtonImage;
};

// A tool button of a button bar: the picture above the caption, the shared
// picture Glyph holding the plain and the hover picture side by side.
TqrvWebBtn* NewWebButton(QWidget* parent, const char* name, const char* caption, const char* glyph);
