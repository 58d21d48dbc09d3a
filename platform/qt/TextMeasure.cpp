/*
 * Measures and draws single-byte text through one of two backends: Qt's real font metrics, or
 * plain arithmetic on the font height that gives the same numbers on every machine.
 * CurrentMeasurer hands out the shared Qt backend unless another was set or a TMeasurerScope is
 * active. Both turn a font's height into an em size through EmOf and add up the width of each
 * character on its own. The Qt backend keeps what it learns about a font in a cache entry, which
 * its widths, metrics and drawing all go through.
 */
#include "TextMeasure.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <tuple>

#include "QtString.h"
#include "SysUtils.h"

namespace {

TTextMeasurer* GCurrent = nullptr;

TQtMeasurer& QtMeasurer()
{
    static TQtMeasurer measurer;
    return measurer;
}

} // namespace

void RegisterFontSubstitutes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // fontconfig gives this face to DejaVu Sans; the metric-compatible face is Liberation Sans.
    QFont::insertSubstitution("MS Sans Serif", "Liberation Sans");
}

namespace {

// A positive (cell) height is taken as this share of the em height.
int32_t EmFromCell(int32_t cell)
{
    // A cell of 18 gives an em of 16; a cell of 1 would give 0 and is raised to 1.
    return std::max(1, cell * 8 / 9);
}

int32_t EmOf(const TFontDesc& font)
{
    // A negative height is the em size itself, so -12 gives 12; zero gets a default; a positive
    // one is a cell height and is scaled.
    if (font.Height < 0)
        return std::max(1, -font.Height);
    if (font.Height == 0)
        return 13;
    return EmFromCell(font.Height);
}

// Measuring asks this per character: the name is searched in place.
bool IsFixedPitch(const TFontDesc& font)
{
    if (font.Pitch == fpFixed)
        return true;
    // Matches the word anywhere in the name and in any case, as in "Courier New"; only ASCII
    // letters are folded.
    static constexpr std::string_view courier = "COURIER";
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; };
    return std::search(font.Name.begin(), font.Name.end(), courier.begin(), courier.end(),
                       [&](char a, char b) { return upper(a) == b; }) != font.Name.end();
}

} // namespace

TTextMeasurer& CurrentMeasurer()
{
    return GCurrent ? *GCurrent : QtMeasurer();
}

void SetCurrentMeasurer(TTextMeasurer* measurer)
{
    GCurrent = measurer;
}

// Scopes nest if they end in reverse order, since each puts back the pointer it found. The
// measurer must outlive its scope.
TMeasurerScope::TMeasurerScope(TTextMeasurer& measurer) : FPrevious(GCurrent)
{
    GCurrent = &measurer;
}

TMeasurerScope::~TMeasurerScope()
{
    GCurrent = FPrevious;
}

QFont ToQFont(const TFontDesc& font)
{
    RegisterFontSubstitutes();
    QFont f(ToQString(font.Name));
    f.setPixelSize(EmOf(font));
    f.setBold((font.Style & fsBold) != 0);
    f.setItalic((font.Style & fsItalic) != 0);
    f.setUnderline((font.Style & fsUnderline) != 0);
    f.setStrikeOut((font.Style & fsStrikeOut) != 0);
    // TextWidth adds up single advances, so kerning and shaping, which would change widths between
    // neighbours, are off.
    f.setKerning(false);
    f.setStyleStrategy(QFont::PreferNoShaping);
    if (font.Pitch == fpFixed) {
        f.setFixedPitch(true);
        f.setStyleHint(QFont::TypeWriter);
    }
    return f;
}

// ---- Qt backend -------------------------------------------------------------

struct TQtMeasurer::TEntry {
    TFontDesc Desc;
    QFont Font;
    QRawFont Raw;
    // Measured the first time a character is asked: a page uses few of them.
    std::optional<QFontMetrics> Measure;
    // -1 marks a character not measured yet. The braces here give 0, which would count as a
    // measured width, so Entry has to fill in -1.
    std::array<int32_t, 256> Advances{};

    int32_t Advance(unsigned char c)
    {
        int32_t& a = Advances[c];
        if (a < 0)
            a = c < 32 ? 0 : Measure->horizontalAdvance(QChar(static_cast<char16_t>(Cp1252ToUnicode(c))));
        return a;
    }
    std::array<quint32, 256> Glyph{};
    TEXTMETRIC Metric;
};

struct TQtMeasurer::TCache {
    QImage Device{1, 1, QImage::Format_RGB32};
    // Layout measures runs in a few fonts by turns: the fonts used last
    // answer first, most recent at the front, without a search of Entries.
    static constexpr std::size_t RecentCount = 8;
    // Pointers into Entries, which owns the entries through unique_ptr; their addresses hold when
    // the map grows.
    std::array<TEntry*, RecentCount> Recent{};
    std::size_t RecentUsed = 0;
    std::map<std::tuple<std::string, int32_t, int, int>, std::unique_ptr<TEntry>> Entries;

    TEntry* FindRecent(const TFontDesc& font)
    {
        for (std::size_t i = 0; i < RecentUsed; ++i)
            if (TEntry* e = Recent[i]; e->Desc == font) {
                ToFront(i, e);
                return e;
            }
        return nullptr;
    }
    void AddRecent(TEntry* entry)
    {
        if (RecentUsed < RecentCount)
            ++RecentUsed;
        // Expects an entry that is not in the list. Once all 8 places are used, place 7, the one
        // used longest ago, is overwritten.
        ToFront(RecentUsed - 1, entry);
    }

private:
    // Entry goes first; the ones before place At move one on, over At.
    void ToFront(std::size_t at, TEntry* entry)
    {
        // For at = 2, A B C becomes C A B. The copy runs from the back because source and target
        // overlap.
        const auto first = Recent.begin();
        std::copy_backward(first, first + static_cast<std::ptrdiff_t>(at),
                           first + static_cast<std::ptrdiff_t>(at + 1));
        Recent[0] = entry;
    }
};

TQtMeasurer::TQtMeasurer() : FCache(std::make_unique<TCache>())
{
    // 96 dots per inch.
    FCache->Device.setDotsPerMeterX(3780);
    FCache->Device.setDotsPerMeterY(3780);
}

TQtMeasurer::~TQtMeasurer() = default;

// Looks in the recent list, then in the map, and only then builds the entry. The returned
// reference stays valid, as nothing here removes entries.
TQtMeasurer::TEntry& TQtMeasurer::Entry(const TFontDesc& font)
{
    if (TEntry* recent = FCache->FindRecent(font))
        return *recent;
    auto key = std::make_tuple(font.Name, font.Height, int(font.Style), int(font.Pitch));
    auto it = FCache->Entries.find(key);
    if (it != FCache->Entries.end()) {
        FCache->AddRecent(it->second.get());
        return *it->second;
    }

    auto e = std::make_unique<TEntry>();
    e->Desc = font;
    e->Font = ToQFont(font);
    e->Measure.emplace(e->Font, &FCache->Device);
    const QFontMetrics& fm = *e->Measure;
    e->Advances.fill(-1);
    e->Raw = QRawFont::fromFont(e->Font);
    // One character for each of the 256 byte values, in order, so the glyph at index i belongs to
    // byte i.
    QString all;
    for (int c = 0; c < 256; ++c)
        all.append(QChar(static_cast<char16_t>(Cp1252ToUnicode(static_cast<unsigned char>(c)))));
    QList<quint32> glyphs = e->Raw.glyphIndexesForString(all);
    for (int c = 0; c < 256 && c < glyphs.size(); ++c)
        e->Glyph[c] = glyphs[c];

    TEXTMETRIC& m = e->Metric;
    m.tmAscent = fm.ascent();
    m.tmDescent = fm.descent();
    m.tmHeight = m.tmAscent + m.tmDescent;
    // What the line height has beyond the em: ascent 12, descent 3 and an em of 13 give 2.
    m.tmInternalLeading = std::max(0, m.tmHeight - e->Font.pixelSize());
    m.tmExternalLeading = std::max(0, fm.leading());
    m.tmAveCharWidth = fm.averageCharWidth();
    m.tmMaxCharWidth = fm.maxWidth();
    m.tmOverhang = 0;
    TEntry& ref = *e;
    FCache->Entries.emplace(key, std::move(e));
    FCache->AddRecent(&ref);
    return ref;
}

int32_t TQtMeasurer::TextWidth(const TFontDesc& font, const char* text, int32_t count)
{
    if (count <= 0)
        return 0;
    TEntry& e = Entry(font);
    // Summed in 64 bits and capped, so a very long text cannot wrap to a negative width.
    int64_t w = 0;
    for (int32_t i = 0; i < count; ++i)
        w += e.Advance(static_cast<unsigned char>(text[i]));
    return static_cast<int32_t>(std::min<int64_t>(w, INT32_MAX));
}

TEXTMETRIC TQtMeasurer::Metrics(const TFontDesc& font)
{
    return Entry(font).Metric;
}

void TQtMeasurer::DrawText(QPainter& painter, const TFontDesc& font, int32_t x, int32_t baseline,
                           const char* text, int32_t count)
{
    if (count <= 0)
        return;
    TEntry& e = Entry(font);
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(count);
    positions.reserve(count);
    int64_t pos = 0;
    for (int32_t i = 0; i < count; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        glyphs.append(e.Glyph[c]);
        positions.append(QPointF(static_cast<qreal>(pos), 0));
        // The same advances as TextWidth, so drawn text ends where it was measured to end.
        pos += e.Advance(c);
    }
    QGlyphRun run;
    run.setRawFont(e.Raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    run.setUnderline(e.Font.underline());
    run.setStrikeOut(e.Font.strikeOut());
    painter.drawGlyphRun(QPointF(x, baseline), run);
}

std::string TQtMeasurer::ResolvedFamily(const TFontDesc& font)
{
    return FromQString(QFontInfo(Entry(font).Font).family());
}

// ---- Fixed-metric backend ---------------------------------------------------

int32_t TFixedMeasurer::EmPixels(const TFontDesc& font)
{
    return EmOf(font);
}

int32_t TFixedMeasurer::CharWidth(const TFontDesc& font, unsigned char c)
{
    const int32_t p = EmOf(font);
    int32_t k;
    if (IsFixedPitch(font))
        k = 5;
    else if (c == ' ')
        k = 3;
    else if (std::string_view("!'.,:;Iijl|").find(static_cast<char>(c)) != std::string_view::npos)
        k = 2;
    else if (std::string_view("MWmw").find(static_cast<char>(c)) != std::string_view::npos)
        k = 8;
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        k = 6;
    else
        k = 5;
    // Eighths of the em: at 16, "W" is 16 wide, "i" 4 and a bold "i" 5. At an em of 2, "i" would
    // be 0 and is raised to 1.
    int32_t w = std::max(1, p * k / 8);
    if (font.Style & fsBold)
        ++w;
    return w;
}

int32_t TFixedMeasurer::TextWidth(const TFontDesc& font, const char* text, int32_t count)
{
    if (count <= 0)
        return 0;
    // The overhang counts once per run, so unless it is zero, two halves measured apart do not add
    // up to the whole.
    int64_t w = FOverhang;
    for (int32_t i = 0; i < count; ++i)
        w += CharWidth(font, static_cast<unsigned char>(text[i]));
    return static_cast<int32_t>(std::min<int64_t>(w, INT32_MAX));
}

TEXTMETRIC TFixedMeasurer::Metrics(const TFontDesc& font)
{
    const int32_t p = EmOf(font);
    TEXTMETRIC m;
    // An em of 16 gives descent 4, internal leading 2, ascent 14, height 18 and external leading
    // 1.
    m.tmDescent = p / 4;
    m.tmInternalLeading = p / 8;
    m.tmAscent = p - m.tmDescent + m.tmInternalLeading;
    m.tmHeight = m.tmAscent + m.tmDescent;
    m.tmExternalLeading = p / 16;
    m.tmAveCharWidth = CharWidth(font, 'x');
    m.tmMaxCharWidth = CharWidth(font, 'W');
    m.tmOverhang = FOverhang;
    return m;
}

void TFixedMeasurer::DrawText(QPainter& painter, const TFontDesc& font, int32_t x, int32_t baseline,
                              const char* text, int32_t count)
{
    if (count <= 0)
        return;
    const TEXTMETRIC m = Metrics(font);
    const QColor color = painter.pen().color();
    // Equals the baseline less em minus descent: em 16 and baseline 100 give 100 - 14 + 2 = 88.
    const int32_t charTop = baseline - m.tmAscent + m.tmInternalLeading;
    int32_t pos = x;
    for (int32_t i = 0; i < count; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int32_t w = CharWidth(font, c);
        // Each character is a filled box one pixel narrower than its width, which leaves a gap;
        // blanks and one-pixel characters draw nothing.
        if (c != ' ' && w > 1)
            painter.fillRect(QRect(pos, charTop, w - 1, baseline - charTop), color);
        pos += w;
    }
    if (font.Style & fsUnderline)
        painter.fillRect(QRect(x, baseline, pos - x, 1), color);
    if (font.Style & fsStrikeOut)
        painter.fillRect(QRect(x, baseline - m.tmAscent / 2, pos - x, 1), color);
}
