#include "C_webbtn.h"

#include "SharedResources.h"

TqrvWebBtn::TqrvWebBtn(QWidget* parent) : TSpeedButton(parent), FButtonImage(std::make_unique<TBitmap>())
{
    FButtonImage->SetTransparent(true);
}

TqrvWebBtn::~TqrvWebBtn() = default;

void TqrvWebBtn::SetEnabled(bool value)
{
    TSpeedButton::SetEnabled(value);
    UpdateImage();
}

void TqrvWebBtn::SetNumGlyphs(int value)
{
    TSpeedButton::SetNumGlyphs(value);
    UpdateImage();
}

void TqrvWebBtn::GlyphChanged()
{
    UpdateImage();
}

void TqrvWebBtn::MouseEnter()
{
    MouseInside = true;
    UpdateImage();
    update();
}

void TqrvWebBtn::MouseLeave()
{
    MouseInside = false;
    UpdateImage();
    update();
}

void TqrvWebBtn::UpdateImage()
{
    if (!FButtonImage)
        return;
    TBitmap& glyph = Glyph();
    int part = MouseInside && Enabled() ? 2 : 1;
    if (NumGlyphs() < 2)
        part = 1;
    const int w = glyph.Width() / NumGlyphs();
    const int h = glyph.Height();
    if (w <= 0 || h <= 0) {
        FButtonImage->SetSize(0, 0);
        update();
        return;
    }
    FButtonImage->SetSize(w, h);
    FButtonImage->Canvas().CopyRect({0, 0, w, h}, glyph.Canvas(), {(part - 1) * w, 0, part * w, h});
    if (!Enabled())
        MakeDisabledImage();
    update();
}

void TqrvWebBtn::MakeDisabledImage()
{
    TBitmap& image = *FButtonImage;
    const int w = image.Width(), h = image.Height();
    if (w <= 0 || h <= 0)
        return;
    TCanvas& canvas = image.Canvas();
    HDC dest = canvas.Handle();
    // 1. The shape: every pixel but the picture's transparent colour.
    struct TMono {
        HDC DC = CreateCompatibleDC(nullptr);
        HBITMAP Bitmap = nullptr;
        HGDIOBJ Old = nullptr;
        ~TMono()
        {
            if (Old)
                SelectObject(DC, Old);
            if (Bitmap)
                DeleteObject(Bitmap);
            DeleteDC(DC);
        }
    } mono;
    mono.Bitmap = CreateBitmap(w, h, 1, 1, nullptr);
    mono.Old = SelectObject(mono.DC, mono.Bitmap);
    const COLORREF oldSrcBk = SetBkColor(dest, ColorToRGB(image.TransparentColor()));
    BitBlt(mono.DC, 0, 0, w, h, dest, 0, 0, SRCCOPY);
    SetBkColor(dest, oldSrcBk);
    // 2. The face.
    canvas.Brush().SetColor(clBtnFace);
    canvas.Brush().SetStyle(bsSolid);
    canvas.FillRect({0, 0, w, h});
    dest = canvas.Handle();
    // 3. The shape in white one pixel right and down.
    const COLORREF oldText = SetTextColor(dest, RGB(0, 0, 0));
    const COLORREF oldBk = SetBkColor(dest, RGB(255, 255, 255));
    BitBlt(dest, 1, 1, w, h, mono.DC, 0, 0, MERGEPAINT);
    // 4. The shape blackened in place.
    BitBlt(dest, 0, 0, w, h, mono.DC, 0, 0, SRCAND);
    // 5. The black shape in the shadow colour: shape expands to the shadow
    // colour, background to black.
    SetTextColor(dest, ColorToRGB(clBtnShadow));
    SetBkColor(dest, RGB(0, 0, 0));
    BitBlt(dest, 0, 0, w, h, mono.DC, 0, 0, SRCPAINT);
    // 6. The DC as it was.
    SetTextColor(dest, oldText);
    SetBkColor(dest, oldBk);
    canvas.SetCopyMode(SRCCOPY);
}

void TqrvWebBtn::Paint()
{
    TBitmap offscreen;
    offscreen.SetSize(width(), height());
    TCanvas& canvas = offscreen.Canvas();
    DrawFace(canvas, width() - 1, height() - 1);
    DrawGlyphAndCaption(canvas);
    Canvas().Draw(0, 0, offscreen);
}

void TqrvWebBtn::DrawFace(TCanvas& canvas, int w, int h)
{
    canvas.Brush().SetColor(clBtnFace);
    canvas.Brush().SetStyle(bsSolid);
    canvas.FillRect({0, 0, width(), height()});
    if (!(MouseInside && Enabled()))
        return;
    const bool pressed = Pressed();
    TPen& pen = canvas.Pen();
    pen.SetWidth(1);
    pen.SetColor(pressed ? clBtnShadow : clBtnHighlight);
    canvas.MoveTo(0, h);
    canvas.LineTo(0, 0);
    canvas.LineTo(w, 0);
    pen.SetColor(pressed ? clBtnHighlight : clBtnShadow);
    canvas.LineTo(w, h);
    canvas.LineTo(-1, h);
}

void TqrvWebBtn::DrawGlyphAndCaption(TCanvas& canvas)
{
    canvas.SetFont(Font());
    const std::string caption = Caption();
    const int th = caption.empty() ? 0 : canvas.TextHeight(caption);
    const int ih = FButtonImage->Height();
    const int iw = FButtonImage->Width();
    const int shift = Pressed() ? 1 : 0;
    const int top = Margin() >= 0 ? Margin() + shift : height() / 2 - (th + ih + Spacing()) / 2 + shift;
    const int captionTop = top + ih + Spacing();
    if (!FButtonImage->Empty())
        canvas.Draw(width() / 2 - iw / 2 + shift, top, *FButtonImage);
    if (caption.empty())
        return;
    const int captionLeft = width() / 2 - canvas.TextWidth(caption) / 2 + shift;
    canvas.Brush().SetStyle(bsClear);
    if (Enabled()) {
        canvas.TextOut(captionLeft, captionTop, caption);
        return;
    }
    const TColor color = canvas.Font().Color();
    canvas.Font().SetColor(clWindow);
    canvas.TextOut(captionLeft + 1, captionTop + 1, caption);
    canvas.Font().SetColor(clBtnShadow);
    canvas.TextOut(captionLeft, captionTop, caption);
    canvas.Font().SetColor(color);
}

TqrvWebBtn* NewWebButton(QWidget* parent, const char* name, const char* caption, const char* glyph)
{
    auto* button = new TqrvWebBtn(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->SetCaption(caption);
    button->SetLayout(blGlyphTop);
    button->SetNumGlyphs(2);
    LoadSharedBitmap(button->Glyph(), glyph);
    return button;
}
