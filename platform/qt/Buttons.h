// The speed button and the bitmap button of the class library.
#pragma once

#include <QAbstractButton>
#include <QPushButton>
#include <cstdint>
#include <memory>
#include <string>

#include "Forms.h"
#include "Graphics.h"

class QEnterEvent;
class QPaintEvent;

enum TButtonState : uint8_t { bsUp, bsDisabled, bsDown, bsExclusive };
enum TButtonLayout : uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// A graphic button: a glyph bitmap that holds NumGlyphs pictures of equal
// width side by side (up, disabled, down, exclusive), a caption, a font,
// Margin (-1: centred) and Spacing between picture and caption. It paints
// through Paint on its canvas; the mouse entering and leaving reach
// MouseEnter and MouseLeave. Its click is QAbstractButton's clicked signal.
class TSpeedButton : public QAbstractButton {
public:
    explicit TSpeedButton(QWidget* parent = nullptr);
    ~TSpeedButton() override;

    TBitmap& Glyph() { return FGlyph; }
    int NumGlyphs() const { return FNumGlyphs; }
    // 1 to 4.
    virtual void SetNumGlyphs(int value);
    bool Enabled() const { return isEnabled(); }
    virtual void SetEnabled(bool value);

    std::string Caption() const;
    void SetCaption(const std::string& value);
    std::string Hint() const;
    void SetHint(const std::string& value);
    TFont& Font() { return FFont; }
    int Margin() const { return FMargin; }
    void SetMargin(int value);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int value);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout value);
    // Held down by code (a button of a group).
    bool Down() const { return FDown; }
    void SetDown(bool value);

    // bsDisabled, bsDown while pressed or held down, else bsUp.
    TButtonState State() const;
    TControlCanvas& Canvas() { return *FCanvas; }

    QSize sizeHint() const override;

protected:
    // Draws the button on Canvas, inside the paint event.
    virtual void Paint();
    virtual void MouseEnter() {}
    virtual void MouseLeave() {}
    virtual void GlyphChanged() { update(); }

    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void FontChanged();
    TBitmap FGlyph;
    TFont FFont;
    int FNumGlyphs = 1;
    int FMargin = -1;
    int FSpacing = 4;
    TButtonLayout FLayout = blGlyphLeft;
    bool FDown = false;
    std::unique_ptr<TControlCanvas> FCanvas;
};

// clang-format off
enum TBitBtnKind : uint8_t { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort,
                             bkRetry, bkIgnore, bkAll };
// clang-format on

// A push button with a glyph (its first picture, without its transparent
// colour) before the caption. A kind other than bkCustom gives the usual
// caption and modal result.
class TBitBtn : public QPushButton {
public:
    explicit TBitBtn(QWidget* parent = nullptr);
    ~TBitBtn() override;

    TBitmap& Glyph() { return FGlyph; }
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int value);
    std::string Caption() const;
    void SetCaption(const std::string& value);
    std::string Hint() const;
    void SetHint(const std::string& value);
    TBitBtnKind Kind() const { return FKind; }
    void SetKind(TBitBtnKind value);
    // Set on the form the button is on when it is clicked (mrNone: none).
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult value) { FModalResult = value; }

private:
    void UpdateIcon();
    TBitmap FGlyph;
    int FNumGlyphs = 1;
    TBitBtnKind FKind = bkCustom;
    TModalResult FModalResult = mrNone;
};
