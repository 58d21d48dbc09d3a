// Text blocks: the character buffer, font runs, image and control markers.
#include "DocModel.h"

#include <cstring>

#include "HtmlParser.h"

// Builds a text block during parsing: characters go into one buffer, while font runs, links,
// images and controls sit in lists keyed by buffer position. An image or control takes one marker
// character, which ImageAt and ControlAt test before looking up the position. StartRun and
// SetRunLink act from the current CharCount on, so they must be called before the text they apply
// to. Terminate trims the buffer and writes the closing zero.
TSection::TSection(TParserShared& shared, int16_t level, const TMyFont& afont, const TUrlTarget* url,
                   TParaAlign alignment)
    : FontRuns(std::make_unique<TFontList>()), InlineImages(std::make_unique<TImageList>()),
      Controls(std::make_unique<TFormControlList>()), ListLevel(level),
      ListIndent(Sat16(int32_t(level) * ListIndentStep)), Alignment(alignment)
{
    shared.SubSupMode = ssNone;
    TMyFont font;
    font.Assign(afont);
    font.SetStyle(font.Style() | shared.InlineStyle);
    auto run = std::make_unique<TFontObj>(SharedRunFont(shared, font), 0);
    if (url)
        run->LinkDest = MakeRunLink(*url);
    FontRuns->Add(run.get());
    run.release();
}

TSection::TSection(TSectionList* doc, const TSection& source)
    : TSectionBase(source), BufferSize(source.BufferSize), FontRuns(TFontList::CreateFrom(*source.FontRuns)),
      InlineImages(TImageList::CreateCopy(*source.InlineImages)),
      Controls(std::make_unique<TFormControlList>()), ListLevel(source.ListLevel),
      ListIndent(source.ListIndent), ItemNumber(source.ItemNumber),
      MarkerFont(source.MarkerFont ? std::make_shared<TMyFont>() : nullptr), ItemKind(source.ItemKind),
      Alignment(source.Alignment), BreakClear(source.BreakClear)
{
    CharCount = source.CharCount;
    if (source.TextBuffer && BufferSize > 0) {
        TextBuffer = std::make_unique<char[]>(static_cast<std::size_t>(BufferSize));
        std::memcpy(TextBuffer.get(), source.TextBuffer.get(), static_cast<std::size_t>(CharCount));
        TextBuffer[CharCount] = 0;
    }
    if (MarkerFont)
        MarkerFont->Assign(*source.MarkerFont);
    for (int i = 0; i < source.Controls->Count(); ++i) {
        auto stand = std::make_unique<TPrintedControl>(doc, *source.Controls->Control(i));
        if (!PrintedControls)
            PrintedControls = std::make_unique<TFreeList>();
        PrintedControls->Add(stand.get());
        Controls->Add(stand.release());
    }
}

TSection::~TSection() = default;

TSectionBase* TSection::Clone(TSectionList* doc) const
{
    return new TSection(doc, *this);
}

TImageObj* TSection::FindImage(int32_t pos) const
{
    return InlineImages->FindAt(static_cast<int16_t>(pos));
}

TFormControlObj* TSection::FindControl(int32_t pos) const
{
    return Controls->FindAt(static_cast<int16_t>(pos));
}

void TSection::GrowBuffer(int32_t newSize)
{
    if (newSize <= BufferSize)
        return;
    auto buffer = std::make_unique<char[]>(static_cast<std::size_t>(newSize));
    if (TextBuffer && CharCount > 0)
        std::memcpy(buffer.get(), TextBuffer.get(), static_cast<std::size_t>(CharCount));
    TextBuffer = std::move(buffer);
    BufferSize = Sat16(newSize);
}

void TSection::StoreText(const char* text, int32_t count)
{
    if (count <= 0)
        return;
    // The 1 reserves the closing zero and the 100 spares a reallocation per short piece: 5
    // characters in an empty block allocate 105 bytes, so 99 more fit before the next growth.
    if (CharCount + count + 1 > BufferSize)
        GrowBuffer(CharCount + count + 100);
    std::memcpy(TextBuffer.get() + CharCount, text, static_cast<std::size_t>(count));
    CharCount += count;
}

void TSection::AppendText(const std::string& text)
{
    if (text.empty() || CharCount > TextLimit)
        return;
    const char* p = text.data();
    int32_t n = static_cast<int32_t>(std::min(text.size(), ShortStringMax));
    // Blanks collapse across calls: "a " followed by " b" gives "a b". Just one blank is dropped,
    // so further blanks inside the piece stay.
    if ((CharCount == 0 || TextBuffer[CharCount - 1] == ' ') && *p == ' ') {
        ++p;
        --n;
    }
    // A block holding nothing but floating images still counts as empty, so its leading blank goes
    // too. The loop reaches CharCount only if every character so far marks a floating image.
    if (CharCount > 0 && n > 0 && *p == ' ') {
        int32_t i = 0;
        while (i < CharCount) {
            TImageObj* img = ImageAt(i);
            if (!img || !img->Floats())
                break;
            ++i;
        }
        if (i == CharCount) {
            ++p;
            --n;
        }
    }
    StoreText(p, n);
}

TParaAlign TSection::EnsureText()
{
    if (CharCount == 0) {
        // AppendText drops a leading blank, so a letter is stored first and then overwritten.
        AppendText("X");
        TextBuffer[0] = ' ';
    }
    return Alignment;
}

// Without the attribute BreakClear keeps its value; anything but left or right, even an empty
// value, means bcAll.
void TSection::ReadBreakClear(const TAttributeList& attrs)
{
    TAttribute* clear = nullptr;
    if (!attrs.Find(atClear, clear))
        return;
    std::string v = LowerCase(clear->Text.substr(0, 15));
    BreakClear = v == "left" ? bcLeft : (v == "right" ? bcRight : bcAll);
}

void TSection::StartRun(TParserShared& shared, const TSectionList* doc, const TMyFont& newFont)
{
    TMyFont font;
    font.Assign(newFont);
    font.SetStyle(font.Style() | shared.InlineStyle);
    // Sub- and superscripts take three quarters of the size: 12 becomes 9.
    if (shared.SubSupMode != ssNone)
        font.SetNominalSize(doc, Sat16(MulDiv(font.NominalSize, 3, 4)));
    TFontObj* last = FontRuns->Run(FontRuns->Count() - 1);
    // A run without characters is restyled in place, so two changes in a row leave no empty run.
    if (last->StartPos == CharCount) {
        last->ShareFont(SharedRunFont(shared, font));
    } else {
        auto run = std::make_unique<TFontObj>(SharedRunFont(shared, font), Sat16(CharCount));
        // A font change inside an anchor must not end the link.
        run->LinkDest = last->LinkDest;
        FontRuns->Add(run.get());
        last = run.release();
    }
    last->ScriptKind = shared.SubSupMode;
}

void TSection::SetRunLink(TParserShared& shared, TLinkKind kind, const TSectionList* doc,
                          const TUrlTarget* url, const TMyFont& newFont)
{
    // StartRun goes first so that the last run begins at CharCount; otherwise the link of text
    // already stored would change.
    StartRun(shared, doc, newFont);
    TFontObj* last = FontRuns->Run(FontRuns->Count() - 1);
    last->LinkDest = kind == lkLinkStart && url ? MakeRunLink(*url) : NoLink();
}

void TSection::AddInlineImage(const TAttributeList& attrs)
{
    // Taken before the marker is appended, the position equals the marker's index, which ImageAt
    // relies on.
    auto img = std::make_unique<TImageObj>(Sat16(CharCount), attrs);
    InlineImages->Add(img.get());
    img.release();
    AppendText(std::string(1, ImageMarker));
}

TFormControlObj* TSection::AddFormControl(TParserShared& shared, TFormElement element, TSectionList* doc,
                                          const TAttributeList& attrs)
{
    std::string type;
    if (element == feInput) {
        TAttribute* a = nullptr;
        if (attrs.Find(atType, a))
            type = LowerCase(a->Text.substr(0, 20));
    }
    TFormControlObj* control = CreateFormControl(shared, element, type, doc, Sat16(CharCount), attrs);
    // A hidden control is returned to the caller but gets neither a marker nor a list entry.
    if (control && !control->Hidden()) {
        Controls->Add(control);
        AppendText(std::string(1, ControlMarker));
    }
    return control;
}

void TSection::RefreshFonts()
{
    if (Document) {
        FontRuns->ApplyDocumentStyle(Document);
        if (MarkerFont) {
            if (MarkerFont.use_count() > 1) {
                auto own = std::make_shared<TMyFont>();
                own->Assign(*MarkerFont);
                MarkerFont = std::move(own);
            }
            MarkerFont->ApplyDocumentStyle(Document, Document->FontColor);
        }
    }
    TSectionBase::RefreshFonts();
}

void TSection::Terminate()
{
    if (!TextBuffer || CharCount >= BufferSize)
        return;
    // The finished block keeps only its text and the zero after it.
    if (BufferSize > CharCount + 1) {
        // The text moves here, so a LineRec::Start taken earlier would point into the freed
        // buffer.
        auto buffer = std::make_unique<char[]>(static_cast<std::size_t>(CharCount) + 1);
        std::memcpy(buffer.get(), TextBuffer.get(), static_cast<std::size_t>(CharCount));
        TextBuffer = std::move(buffer);
        BufferSize = Sat16(CharCount + 1);
    }
    TextBuffer[CharCount] = 0;
}
