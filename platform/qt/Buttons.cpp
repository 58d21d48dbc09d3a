/*
 * Implements two buttons over Qt. The speed button draws itself: paintEvent opens a TControlPaint
 * on the canvas and calls Paint, which works out picture, positions and colours afresh from the
 * fields, so the setters that change its look store a value and ask for an update. The bitmap
 * button leaves drawing to QPushButton and turns its glyph into an icon whenever the glyph or the
 * picture count changes; a click passes its modal result to the form. Both follow their glyph
 * through OnChange and detach from it in their destructors.
 */
#include "Buttons.h"

#include <QBitmap>
#include <QEnterEvent>
#include <QPaintEvent>
#include <QPixmap>
#include <algorithm>

#include "ExtCtrls.h"
#include "QtString.h"

// ---- TSpeedButton ---------------------------------------------------------------

TSpeedButton::TSpeedButton(QWidget* parent)
    : QAbstractButton(parent), FCanvas(std::make_unique<TControlCanvas>(this))
{
    resize(25, 25);
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover, false);
    // GlyphChanged is virtual, so a derived button can react to a new picture in its own way.
    FGlyph.OnChange = [this] { Guard([this] { GlyphChanged(); }); };
    FFont.OnChange = [this] { FontChanged(); };
    FontChanged();
}

TSpeedButton::~TSpeedButton()
{
    // The callbacks capture this; they are cleared so that no change reported during destruction
    // can reach a button that is partly gone.
    FGlyph.OnChange = nullptr;
    FFont.OnChange = nullptr;
}

void TSpeedButton::SetNumGlyphs(int value)
{
    // The lower bound matters most: Paint divides the glyph's width by this number.
    FNumGlyphs = std::clamp(value, 1, 4);
    update();
}

void TSpeedButton::SetEnabled(bool value)
{
    setEnabled(value);
    update();
}

std::string TSpeedButton::Caption() const
{
    return FromQString(text());
}

void TSpeedButton::SetCaption(const std::string& value)
{
    setText(ToQString(value));
    update();
}

std::string TSpeedButton::Hint() const
{
    return FromQString(toolTip());
}

void TSpeedButton::SetHint(const std::string& value)
{
    setToolTip(ToQString(value));
}

void TSpeedButton::SetMargin(int value)
{
    FMargin = value;
    update();
}

void TSpeedButton::SetSpacing(int value)
{
    FSpacing = value;
    update();
}

void TSpeedButton::SetLayout(TButtonLayout value)
{
    FLayout = value;
    update();
}

void TSpeedButton::SetDown(bool value)
{
    FDown = value;
    update();
}

TButtonState TSpeedButton::State() const
{
    if (!isEnabled())
        return bsDisabled;
    // Pressed by the mouse and held down by code look the same; disabled goes before both.
    return isDown() || FDown ? bsDown : bsUp;
}

QSize TSpeedButton::sizeHint() const
{
    // The current size is the hint, so a size set by code is also what a layout is told.
    return size();
}

void TSpeedButton::FontChanged()
{
    setFont(ToQFont(FFont.Desc()));
    update();
}

void TSpeedButton::Paint()
{
    TCanvas& canvas = *FCanvas;
    const int w = width(), h = height();
    const TButtonState state = State();
    canvas.Brush().SetColor(clBtnFace);
    canvas.Brush().SetStyle(bsSolid);
    canvas.FillRect({0, 0, w, h});
    const bool sunken = state == bsDown;
    TRect frame{0, 0, w, h};
    // Light falls from the top left; swapping the two colours makes the button look pressed in.
    Frame3D(canvas, frame, sunken ? clBtnShadow : clBtnHighlight, sunken ? clBtnHighlight : clBtnShadow, 1);

    // The picture of the state, when the glyph holds one for it.
    TBitmap part;
    if (!FGlyph.Empty()) {
        int index = 0;
        // A state without a picture of its own falls back to the first one: with two pictures, a
        // pressed button still shows picture 0.
        if (state == bsDisabled && FNumGlyphs > 1)
            index = 1;
        else if (state == bsDown && FNumGlyphs > 2)
            index = 2;
        // A glyph 64 wide with 4 pictures gives 16 each, so the disabled picture covers x from 16
        // to 32.
        const int pw = FGlyph.Width() / FNumGlyphs;
        part.SetSize(pw, FGlyph.Height());
        part.Canvas().CopyRect({0, 0, pw, FGlyph.Height()}, FGlyph.Canvas(),
                               {index * pw, 0, (index + 1) * pw, FGlyph.Height()});
        part.SetTransparent(true);
    }
    // Must come before TextExtent, which measures with the canvas font. It is set at each paint
    // because the disabled branch below changes the font's colour.
    canvas.SetFont(FFont);
    const std::string caption = Caption();
    const TSize text = caption.empty() ? TSize{} : canvas.TextExtent(caption);
    const int gw = part.Width(), gh = part.Height();
    // The gap counts only when there are both a picture and a caption; either one alone is centred
    // by itself.
    const int spacing = caption.empty() || part.Empty() ? 0 : FSpacing;
    const bool vertical = FLayout == blGlyphTop || FLayout == blGlyphBottom;
    const int total = vertical ? gh + spacing + text.cy : gw + spacing + text.cx;
    const int extent = vertical ? h : w;
    // Picture, gap and caption are placed as one block along the main axis. With w 100, a picture
    // 16 wide, spacing 4 and text 40 wide, total is 60 and start is 20, so blGlyphLeft puts the
    // picture at 20 and the text at 40, while blGlyphRight puts the text at 20 and the picture at
    // 64. A margin of 0 or more replaces the centred start.
    const int start = FMargin >= 0 ? FMargin : (extent - total) / 2;
    const int shift = sunken ? 1 : 0;
    int gx, gy, tx, ty;
    if (vertical) {
        gx = (w - gw) / 2;
        tx = (w - text.cx) / 2;
        gy = FLayout == blGlyphTop ? start : start + text.cy + spacing;
        ty = FLayout == blGlyphTop ? start + gh + spacing : start;
    } else {
        gy = (h - gh) / 2;
        ty = (h - text.cy) / 2;
        gx = FLayout == blGlyphLeft ? start : start + text.cx + spacing;
        tx = FLayout == blGlyphLeft ? start + gw + spacing : start;
    }
    if (!part.Empty())
        canvas.Draw(gx + shift, gy + shift, part);
    if (!caption.empty()) {
        canvas.Brush().SetStyle(bsClear);
        // Light text one pixel down and right, with dark text drawn over it, gives the engraved
        // look. The clear brush keeps the second text from wiping out the first.
        if (state == bsDisabled) {
            canvas.Font().SetColor(clBtnHighlight);
            canvas.TextOut(tx + 1, ty + 1, caption);
            canvas.Font().SetColor(clBtnShadow);
        }
        canvas.TextOut(tx + shift, ty + shift, caption);
    }
}

void TSpeedButton::paintEvent(QPaintEvent* e)
{
    Guard([&] {
        // Stays in scope for the whole of Paint, including a derived class's version.
        TControlPaint paint(*FCanvas, e);
        Paint();
    });
}

void TSpeedButton::enterEvent(QEnterEvent* e)
{
    QAbstractButton::enterEvent(e);
    Guard([this] { MouseEnter(); });
}

void TSpeedButton::leaveEvent(QEvent* e)
{
    QAbstractButton::leaveEvent(e);
    Guard([this] { MouseLeave(); });
}

// ---- TBitBtn --------------------------------------------------------------------

namespace {

struct TKindInfo {
    TBitBtnKind Kind;
    const char* Caption;
    TModalResult Result;
};

const TKindInfo Kinds[] = {
    // clang-format off
    {bkOK, "OK", mrOk},         {bkCancel, "Cancel", mrCancel}, {bkHelp, "&Help", mrNone},
    {bkYes, "&Yes", mrYes},     {bkNo, "&No", mrNo},            {bkClose, "&Close", mrNone},
    {bkAbort, "Abort", mrAbort}, {bkRetry, "&Retry", mrRetry},  {bkIgnore, "&Ignore", mrIgnore},
    // clang-format on
    {bkAll, "&All", mrAll},
};

} // namespace

TBitBtn::TBitBtn(QWidget* parent) : QPushButton(parent)
{
    resize(75, 25);
    // Keeps the button from becoming a dialog's default button merely by taking the focus.
    setAutoDefault(false);
    FGlyph.OnChange = [this] { UpdateIcon(); };
    connect(this, &QPushButton::clicked, this, SafeHandler([this] {
                if (FModalResult == mrNone)
                    return;
                // The form is looked up at each click, so the button may be moved to another one;
                // in a window that is not a TForm the click sets nothing.
                if (auto* form = qobject_cast<TForm*>(window()))
                    form->SetModalResult(FModalResult);
            }));
}

TBitBtn::~TBitBtn()
{
    // UpdateIcon must not run on a button that is being destroyed.
    FGlyph.OnChange = nullptr;
}

void TBitBtn::SetNumGlyphs(int value)
{
    FNumGlyphs = std::clamp(value, 1, 4);
    UpdateIcon();
}

std::string TBitBtn::Caption() const
{
    return FromQString(text());
}

void TBitBtn::SetCaption(const std::string& value)
{
    setText(ToQString(value));
}

std::string TBitBtn::Hint() const
{
    return FromQString(toolTip());
}

void TBitBtn::SetHint(const std::string& value)
{
    setToolTip(ToQString(value));
}

void TBitBtn::SetKind(TBitBtnKind value)
{
    FKind = value;
    // bkCustom has no entry, so choosing it leaves caption and modal result as they are. Other
    // kinds overwrite both, so a caption of one's own must be set after the kind.
    for (const TKindInfo& k : Kinds)
        if (k.Kind == value) {
            setText(QString::fromLatin1(k.Caption));
            FModalResult = k.Result;
        }
}

void TBitBtn::UpdateIcon()
{
    if (FGlyph.Empty()) {
        setIcon(QIcon());
        return;
    }
    const QImage& all = FGlyph.Image();
    const int pw = all.width() / FNumGlyphs;
    const QImage first = all.copy(0, 0, pw, all.height());
    QPixmap pixmap = QPixmap::fromImage(first);
    // The bottom left pixel names the transparent colour. It is read from the first picture alone,
    // and each pixel of exactly that colour is masked out.
    const QRgb transparent = first.pixel(0, first.height() - 1);
    pixmap.setMask(QBitmap::fromImage(first.createMaskFromColor(transparent, Qt::MaskInColor)));
    setIcon(QIcon(pixmap));
    // Without this Qt would scale the icon down to the style's default size when the picture is
    // larger.
    setIconSize(pixmap.size());
}
