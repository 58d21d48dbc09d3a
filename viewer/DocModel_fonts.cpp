// Fonts of the text runs and the text width.
#include "DocModel.h"

int32_t GetTextWidth(TCanvas& canvas, const char* text, int32_t count)
{
    // An empty or negative count is zero wide and never reaches the measurer.
    if (count <= 0)
        return 0;
    return CurrentMeasurer().TextWidth(canvas.Font().Desc(), text, count);
}

// ---- TMyFont -------------------------------------------------------------------

void TMyFont::Assign(const TFont& source)
{
    // Only another TMyFont carries a nominal size and pitch; assigning a plain TFont keeps the
    // ones already here.
    if (auto* my = dynamic_cast<const TMyFont*>(&source)) {
        NominalSize = my->NominalSize;
        FixedPitch = my->FixedPitch;
    }
    TFont::Assign(source);
}

void TMyFont::SetNominalSize(const TSectionList* doc, int16_t value)
{
    NominalSize = value;
    // Nominal size 12 stands for the document's own size. With FontSize 10, a value of 18 gives 10
    // * 18 / 12 = 15. Without a document the size becomes 0.
    SetSize(MulDiv(doc ? doc->FontSize : 0, value, 12));
}

// Rebuilds name, size and colour from the document, using the stored FixedPitch and NominalSize.
// Here doc must not be null, unlike in SetNominalSize.
void TMyFont::ApplyDocumentStyle(const TSectionList* doc, TColor color)
{
    SetName(FixedPitch ? doc->PreFontName : doc->FontName);
    SetSize(MulDiv(doc->FontSize, NominalSize, 12));
    SetColor(PaletteRelative(color));
}

const std::shared_ptr<const TUrlTarget>& NoLink()
{
    // All runs without a link share this one empty target, so LinkDest can be dereferenced without
    // a null check.
    static const std::shared_ptr<const TUrlTarget> none = std::make_shared<TUrlTarget>();
    return none;
}

std::shared_ptr<const TUrlTarget> MakeRunLink(const TUrlTarget& url)
{
    if (url.Href.empty() && url.TargetName.empty())
        return NoLink();
    auto link = std::make_shared<TUrlTarget>();
    link->Assign(url);
    return link;
}

bool SameRunFont(const TMyFont& a, const TMyFont& b)
{
    // NominalSize is compared as well as the resulting size, because equal sizes may part later:
    // at FontSize 4, nominal 12 and 13 both round to 4, but at FontSize 12 they give 12 and 13.
    return a.Desc() == b.Desc() && a.Color() == b.Color() && a.NominalSize == b.NominalSize &&
        a.FixedPitch == b.FixedPitch && a.PixelsPerInch() == b.PixelsPerInch();
}

// Returns an equal font from the recent ones, or adds a copy. At most eight are kept and the one
// added first is dropped, as a hit does not move an entry. Runs holding a dropped font keep it
// alive through their shared pointer.
std::shared_ptr<TMyFont> SharedRunFont(TParserShared& shared, const TMyFont& font)
{
    for (const auto& recent : shared.RecentFonts)
        if (SameRunFont(*recent, font))
            return recent;
    auto made = std::make_shared<TMyFont>();
    made->Assign(font);
    constexpr std::size_t Kept = 8;
    if (shared.RecentFonts.size() >= Kept)
        shared.RecentFonts.erase(shared.RecentFonts.begin());
    shared.RecentFonts.push_back(made);
    return made;
}

// ---- TFontObj ------------------------------------------------------------------

TFontObj::TFontObj(TMyFont* afont, int16_t pos) : StartPos(pos), Font(afont), LinkDest(NoLink())
{
    // This run takes over the font passed in and is its only holder, so it may subscribe to
    // changes and keep its metrics in step.
    Font->OnChange = [this] { ReadMetrics(); };
    ReadMetrics();
}

TFontObj::TFontObj(std::shared_ptr<TMyFont> font, int16_t pos)
    : StartPos(pos), Font(std::move(font)), LinkDest(NoLink())
{
    // No subscription here: the font may be held by several runs, and its callback could serve
    // just one of them.
    ReadMetrics();
}

// Call this before changing a run's font. A font held elsewhere too is copied first, so the change
// does not reach the other runs; then the run subscribes to its own font.
TMyFont& TFontObj::OwnFont()
{
    if (Font.use_count() > 1) {
        auto own = std::make_shared<TMyFont>();
        own->Assign(*Font);
        Font = std::move(own);
    }
    if (!Font->OnChange)
        Font->OnChange = [this] { ReadMetrics(); };
    return *Font;
}

void TFontObj::ShareFont(std::shared_ptr<TMyFont> font)
{
    // The callback points at this run, so it is removed before the font is let go. With other
    // holders there is no subscription to remove.
    if (Font && Font.use_count() == 1)
        Font->OnChange = nullptr;
    Font = std::move(font);
    ReadMetrics();
}

TFontObj::TFontObj(const TFontObj& source)
    : TObject(), StartPos(source.StartPos), Font(std::make_shared<TMyFont>()), ScriptKind(source.ScriptKind),
      LinkDest(source.LinkDest)
{
    // The copied run gets a separate font, though the link target stays shared. It has no
    // subscription until OwnFont is called, so the metrics are read here.
    Font->Assign(*source.Font);
    ReadMetrics();
}

TFontObj::~TFontObj()
{
    // A shared font has no subscription; an own one leaves with this run.
    if (Font && Font.use_count() == 1)
        Font->OnChange = nullptr;
}

void TFontObj::ReadMetrics()
{
    TEXTMETRIC tm = CurrentMeasurer().Metrics(Font->Desc());
    // FontHeight includes the external leading and CharHeight does not. The sum is made in 64 bits
    // so that it cannot overflow before being limited to 16.
    FontHeight = Sat16(int64_t(tm.tmHeight) + tm.tmExternalLeading);
    CharHeight = Sat16(tm.tmHeight);
    Descent = Sat16(tm.tmDescent);
    Overhang = Sat16(tm.tmOverhang);
}

void TFontObj::ApplyDocumentStyle(const TSectionList* doc)
{
    // A style that changes nothing keeps a shared font shared.
    TMyFont styled;
    styled.Assign(*Font);
    // The link colour depends on Href alone; a run with just a target name keeps the normal text
    // colour.
    styled.ApplyDocumentStyle(doc, LinkDest->Href.empty() ? doc->FontColor : doc->LinkColor);
    if (!SameRunFont(styled, *Font))
        OwnFont().Assign(styled);
}

// ---- TFontList -----------------------------------------------------------------

std::unique_ptr<TFontList> TFontList::CreateFrom(const TFontList& source)
{
    auto list = std::make_unique<TFontList>();
    for (int i = 0; i < source.Count(); ++i) {
        auto run = std::make_unique<TFontObj>(*source.Run(i));
        // The run is released only after Add has succeeded, so a throwing Add does not leak it.
        list->Add(run.get());
        run.release();
    }
    return list;
}

void TFontList::ApplyDocumentStyle(const TSectionList* doc)
{
    for (int i = 0; i < Count(); ++i)
        Run(i)->ApplyDocumentStyle(doc);
}

// The first run whose StartPos is Pos or more (Count when none): runs are
// kept in increasing StartPos.
int TFontList::FirstRunFrom(int16_t pos) const
{
    return FirstIndexFrom(Count(), pos, [this](int i) { return Run(i)->StartPos; });
}

// Turns the result of FirstRunFrom into the run in force at pos. With runs starting at 0, 10 and
// 20, pos 10 gives run 1 by exact match, pos 15 steps back from run 2 to run 1, and pos 25 gives
// the last run. A position before the first start also gets run 0. An empty list returns null and
// leaves index unset.
TFontObj* TFontList::RunAtFirst(int first, int16_t pos, int16_t& index) const
{
    const int n = Count();
    if (n == 0)
        return nullptr;
    if (first == n) {
        index = static_cast<int16_t>(n - 1);
        return Run(n - 1);
    }
    if (Run(first)->StartPos == pos || first == 0) {
        index = static_cast<int16_t>(first);
        return Run(first);
    }
    index = static_cast<int16_t>(first - 1);
    return Run(first - 1);
}

TFontObj* TFontList::RunAtPos(int16_t pos, int16_t& index) const
{
    return RunAtFirst(FirstRunFrom(pos), pos, index);
}

// ---- TRunCursor ----------------------------------------------------------------

int TRunCursor::Seek(int16_t pos)
{
    // A few steps from the last answer, else a search.
    constexpr int Steps = 8;
    const int n = FRuns.Count();
    int i = FFirst;
    if (i >= 0) {
        for (int k = 0; k < Steps && i < n && FRuns.Run(i)->StartPos < pos; ++k)
            ++i;
        for (int k = 0; k < Steps && i > 0 && FRuns.Run(i - 1)->StartPos >= pos; ++k)
            --i;
    }
    // The guess counts only if it is exactly what FirstRunFrom would return: this run starts at
    // pos or later and the one before it starts earlier. Otherwise, or when there is no earlier
    // answer, the full search decides.
    const bool found = i >= 0 && (i == n || FRuns.Run(i)->StartPos >= pos) &&
        (i == 0 || FRuns.Run(i - 1)->StartPos < pos);
    FFirst = found ? i : FRuns.FirstRunFrom(pos);
    return FFirst;
}

TMyFont* TRunCursor::FontAtPos(int16_t pos, int16_t& overhang)
{
    int16_t index = 0;
    const TFontObj* run = RunAtPos(pos, index);
    // With no runs, overhang keeps the caller's value.
    if (!run)
        return nullptr;
    overhang = run->Overhang;
    return run->Font.get();
}

// Counts the characters from pos to the next run's start, or to length after the last start. With
// starts 0, 10 and 20 and length 26, pos 15 gives 5 and pos 22 gives 4.
int16_t TRunCursor::RunLengthFrom(int16_t pos, int16_t length)
{
    const int n = FRuns.Count();
    int first = Seek(pos);
    // A run starting exactly at pos is the current one, so it is stepped over; otherwise the
    // result would be 0.
    if (first < n && FRuns.Run(first)->StartPos == pos)
        ++first;
    if (first >= n)
        return static_cast<int16_t>(length - pos);
    return static_cast<int16_t>(FRuns.Run(first)->StartPos - pos);
}
