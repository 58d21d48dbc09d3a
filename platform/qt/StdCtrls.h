// Standard controls of the class library that are more than their Qt
// widget: the label.
#pragma once

#include <QLabel>
#include <cstdint>
#include <string>

#include "Graphics.h"

enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };

// A label: a caption in a font of the system (its colour included), aligned
// in its box; with AutoSize the box takes the caption's size.
class TLabel : public QLabel {
public:
    explicit TLabel(QWidget* parent = nullptr);
    ~TLabel() override;

    std::string Caption() const;
    void SetCaption(const std::string& value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    void SetWordWrap(bool value);
    // Without its own background the label shows its parent's.
    void SetTransparent(bool value);
    TFont& Font() { return FFont; }

private:
    void FontChanged();
    void Fit();
    TFont FFont;
    TAlignment FAlignment = taLeftJustify;
    bool FAutoSize = true;
};
