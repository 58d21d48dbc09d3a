/*
 * Keeps a QLabel in step with a caption, a TFont and an automatic size. Changes to the font come
 * back through its OnChange callback, which copies font and colour to the widget; caption, font,
 * wrap and auto-size changes all end in Fit.
 */
#include "StdCtrls.h"

#include "QtString.h"

TLabel::TLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setAutoFillBackground(false);
    FFont.OnChange = [this] { FontChanged(); };
    FontChanged();
}

TLabel::~TLabel()
{
    // The callback holds this label's pointer, so it is dropped before the members go.
    FFont.OnChange = nullptr;
}

std::string TLabel::Caption() const
{
    return FromQString(text());
}

void TLabel::SetCaption(const std::string& value)
{
    setText(ToQString(value));
    Fit();
}

void TLabel::SetAlignment(TAlignment value)
{
    FAlignment = value;
    const Qt::Alignment h = value == taRightJustify ? Qt::AlignRight
        : value == taCenter                         ? Qt::AlignHCenter
                                                    : Qt::AlignLeft;
    setAlignment(h | Qt::AlignTop);
}

void TLabel::SetAutoSize(bool value)
{
    FAutoSize = value;
    Fit();
}

void TLabel::SetWordWrap(bool value)
{
    setWordWrap(value);
    Fit();
}

void TLabel::SetTransparent(bool value)
{
    setAutoFillBackground(!value);
}

void TLabel::FontChanged()
{
    setFont(ToQFont(FFont.Desc()));
    QPalette p = palette();
    p.setColor(QPalette::WindowText, ToQColor(FFont.Color()));
    setPalette(p);
    Fit();
}

void TLabel::Fit()
{
    // A wrapped caption's height depends on its width, so the box is left alone.
    if (FAutoSize && !wordWrap())
        resize(sizeHint());
}
