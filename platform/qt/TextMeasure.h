// Text measuring: every text width and font metric of the system goes
// through one measurer. Two backends: Qt's font metrics on a 96-DPI device,
// and a fixed-metric font for exact, machine-independent layouts in tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class QFont;
class QPainter;

enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
// A set of TFontStyle bits.
using TFontStyles = uint8_t;

enum TFontPitch : uint8_t { fpDefault, fpVariable, fpFixed };

// What selects a font on a device. Height follows Windows: negative is the
// character (em) height in logical pixels, positive the cell height
// (character height plus internal leading).
struct TFontDesc {
    std::string Name = "MS Sans Serif";
    int32_t Height = -11;
    TFontStyles Style = 0;
    TFontPitch Pitch = fpDefault;

    // The numbers first: fonts of one page mostly differ in them.
    bool operator==(const TFontDesc& other) const
    {
        return Height == other.Height && Style == other.Style && Pitch == other.Pitch && Name == other.Name;
    }
};

// The text metrics of a font, in logical pixels.
struct TEXTMETRIC {
    int32_t tmHeight = 0; // ascent + descent
    int32_t tmAscent = 0;
    int32_t tmDescent = 0;
    int32_t tmInternalLeading = 0; // part of the ascent above the character height
    int32_t tmExternalLeading = 0; // extra space between lines
    int32_t tmAveCharWidth = 0;
    int32_t tmMaxCharWidth = 0;
    int32_t tmOverhang = 0; // extra width synthesized styles add to a string
};

class TTextMeasurer {
public:
    virtual ~TTextMeasurer() = default;

    // The text extent of Count bytes (Windows-1252): the sum of the
    // characters' advances plus the overhang; 0 for an empty run.
    virtual int32_t TextWidth(const TFontDesc& font, const char* text, int32_t count) = 0;
    virtual TEXTMETRIC Metrics(const TFontDesc& font) = 0;
    // Paints the run with its left edge at X and its baseline at Baseline, in
    // the painter's current pen colour, each character at the position the
    // advances give, so drawing matches measuring.
    virtual void DrawText(QPainter& painter, const TFontDesc& font, int32_t x, int32_t baseline,
                          const char* text, int32_t count) = 0;

    int32_t TextWidth(const TFontDesc& font, const std::string& s)
    {
        return TextWidth(font, s.data(), static_cast<int32_t>(s.size()));
    }
};

// The process-wide measurer: the Qt backend unless a test installed another.
TTextMeasurer& CurrentMeasurer();
// Nullptr restores the Qt backend. The caller keeps ownership.
void SetCurrentMeasurer(TTextMeasurer* measurer);

// Installs a measurer for its lifetime and puts the previous one back.
class TMeasurerScope {
public:
    explicit TMeasurerScope(TTextMeasurer& measurer);
    ~TMeasurerScope();
    TMeasurerScope(const TMeasurerScope&) = delete;
    TMeasurerScope& operator=(const TMeasurerScope&) = delete;

private:
    TTextMeasurer* FPrevious;
};

// Qt's metrics on a 96-DPI device with kerning and shaping off, so a width
// is the sum of the characters' advances; a table of 256 advances per font.
// The overhang is 0.
class TQtMeasurer : public TTextMeasurer {
public:
    TQtMeasurer();
    ~TQtMeasurer() override;
    int32_t TextWidth(const TFontDesc& font, const char* text, int32_t count) override;
    TEXTMETRIC Metrics(const TFontDesc& font) override;
    void DrawText(QPainter& painter, const TFontDesc& font, int32_t x, int32_t baseline, const char* text,
                  int32_t count) override;
    using TTextMeasurer::TextWidth;

    // The family the font actually resolved to (for checks of the aliases).
    std::string ResolvedFamily(const TFontDesc& font);

private:
    struct TEntry;
    TEntry& Entry(const TFontDesc& font);
    struct TCache;
    std::unique_ptr<TCache> FCache;
};

// The fixed-metric font. With P = the em height in pixels (-Height, or
// Height * 8 / 9 for a positive cell height; at least 1):
//   descent = P / 4, internal leading = P / 8, ascent = P - descent + internal
//   leading, height = ascent + descent, external leading = P / 16;
//   advance of character C = max(1, P * K / 8) with K = 3 for a blank,
//   2 for "!'.,:;Iijl|", 8 for "MWmw", 6 for other capitals and digits, 5 for
//   everything else; a fixed-pitch font (fpFixed, or a name holding
//   "Courier") gives K = 5 to every character; bold adds 1 to every advance.
//   The overhang (0 unless set) applies to every font.
// Drawing paints each character that is not a blank as a solid block, from the
// character top (top + internal leading) to the baseline, one pixel narrower
// than its advance; underline is the row below the baseline, strike-out the
// row at ascent / 2 above the baseline.
class TFixedMeasurer : public TTextMeasurer {
public:
    int32_t TextWidth(const TFontDesc& font, const char* text, int32_t count) override;
    TEXTMETRIC Metrics(const TFontDesc& font) override;
    void DrawText(QPainter& painter, const TFontDesc& font, int32_t x, int32_t baseline, const char* text,
                  int32_t count) override;
    using TTextMeasurer::TextWidth;

    static int32_t EmPixels(const TFontDesc& font);
    static int32_t CharWidth(const TFontDesc& font, unsigned char c);

    int32_t Overhang() const { return FOverhang; }
    void SetOverhang(int32_t value) { FOverhang = value; }

private:
    int32_t FOverhang = 0;
};

// Registers the substitution of "MS Sans Serif" by Liberation Sans with Qt
// (fontconfig resolves the other Windows faces by its metric aliases); ToQFont
// does it on first use, a program calls it at start-up for its widgets.
void RegisterFontSubstitutes();

// The Qt font for a description: pixel size from the height, kerning off,
// no shaping; "MS Sans Serif" is substituted by Liberation Sans.
QFont ToQFont(const TFontDesc& font);
