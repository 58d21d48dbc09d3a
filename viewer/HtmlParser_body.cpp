// The body loop, text blocks and inline elements: fonts, headings,
// paragraphs, links and anchors, BODY, TITLE and BASE.
#include "HtmlParser.h"

#include <algorithm>

#include "DocModel.h"

namespace {

// Point sizes of the HTML size steps 1 to 7 (index 0 unused).
constexpr int ProportionalSizes[8] = {0, 8, 10, 12, 14, 18, 24, 36};
// The same steps in fixed pitch. ApplyFontTag uses this row only when its fixed argument is true,
// as ParsePreTag passes it: step 3 then gives 10 points instead of 12.
constexpr int FixedSizes[8] = {0, 7, 8, 10, 12, 15, 20, 30};
// Heading sizes by level; level 0 is a heading without a valid digit.
constexpr int HeadingSizes[7] = {12, 24, 18, 15, 12, 10, 8};

// The symbols ParseElement handles.
const TSymbolSet ElementSymbols = SymbolSet(
    {syText, tgB,        enB,       tgStrong,   enStrong,   tgI,   enI,    tgEm,     enEm,     tgCite,
     enCite, tgVar,      enVar,     tgU,        enU,        tgSub, enSub,  tgSup,    enSup,    tgTt,
     tgCode, tgKbd,      tgSamp,    enTt,       enCode,     enKbd, enSamp, enFont,   enBig,    enSmall,
     tgFont, tgBasefont, tgBig,     tgSmall,    tgP,        enP,   tgBr,   tgCenter, enCenter, tgH,
     enH,    tgAddress,  enAddress, tgA,        enA,        tgImg, tgPage, tgPre,    tgTable,  tgForm,
     enForm, tgInput,    tgSelect,  tgTextarea, enTextarea, tgMap});

std::string Cut(const std::string& s, std::size_t n)
{
    return s.size() > n ? s.substr(0, n) : s;
}

} // namespace

// ParseList asks here before it calls ParseElement, so the list loop and ParseBody hand over the
// same set of symbols. A symbol added to ElementSymbols also needs a case in ParseElement, or its
// tag is read and dropped.
bool THtmlParser::IsElementSymbol(THtmlSymbol sym)
{
    return ElementSymbols.test(sym);
}

TSymbolSet SymbolSet(std::initializer_list<THtmlSymbol> symbols)
{
    TSymbolSet set;
    for (const THtmlSymbol s : symbols)
        set.set(s);
    return set;
}

// ---- Blocks --------------------------------------------------------------------

void THtmlParser::CloseBlock()
{
    // The cell takes over the block and CurrentSection becomes null, which is the state "no open
    // block". Code that needs a block afterwards must call NewBlock or EnsureBlock first. With no
    // open block this does nothing, so calling it twice adds nothing twice.
    if (CurrentSection)
        CurrentCell->AppendSection(CurrentSection.release());
}

// The open block is appended first so that the line comes after it in the cell. No block is open
// afterwards; the next text makes one through EnsureBlock. The attributes must be used before
// ReadToken moves on to the next tag.
void THtmlParser::AddHorzLine()
{
    CloseBlock();
    CurrentCell->AppendSection(new THorzLine(*AttributeList));
    ReadToken();
}

// The new block starts with the font on top of the stack, the styles in Shared and the current
// link target, so fonts and links that are still open carry on across a block boundary.
void THtmlParser::NewBlock(int level, TParaAlign alignment)
{
    CloseBlock();
    CurrentSection = std::make_unique<TSection>(Shared(), int16_t(level), TopFont(), LinkTarget.get(),
                                                alignment);
}

void THtmlParser::EnsureBlock(int level)
{
    if (!CurrentSection)
        NewBlock(level, ParaAlign);
}

void THtmlParser::AddAnchor(const std::string& name)
{
    if (Anchors)
        FAnchors.emplace_back(UpperCase(name), CurrentSection.get());
}

namespace {

// The first eight bytes of S as a number, padded with zeros: a smaller key
// means a smaller string, equal keys leave the order to the whole strings.
uint64_t OrderPrefix(const std::string& s)
{
    uint64_t key = 0;
    for (std::size_t i = 0; i < 8; ++i)
        key = (key << 8) | (i < s.size() ? static_cast<unsigned char>(s[i]) : 0u);
    return key;
}

} // namespace

void THtmlParser::FlushAnchors()
{
    if (!Anchors) {
        FAnchors.clear();
        return;
    }
    // Each name then goes to the end of the sorted list: no insertion moves
    // the ones before it. The names are in upper case, so their bytes
    // compare as the list compares them; of equal names the earlier on the
    // page stays first.
    struct TKey {
        uint64_t Prefix;
        std::size_t Index;
    };
    std::vector<TKey> order;
    order.reserve(FAnchors.size());
    for (std::size_t i = 0; i < FAnchors.size(); ++i)
        order.push_back({OrderPrefix(FAnchors[i].first), i});
    if (Anchors->Sorted())
        std::sort(order.begin(), order.end(), [this](const TKey& a, const TKey& b) {
            if (a.Prefix != b.Prefix)
                return a.Prefix < b.Prefix;
            const int c = FAnchors[a.Index].first.compare(FAnchors[b.Index].first);
            return c < 0 || (c == 0 && a.Index < b.Index);
        });
    const bool firstOnly = Anchors->Sorted() && Anchors->Duplicates() == dupIgnore;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto& [name, block] = FAnchors[order[i].Index];
        if (!firstOnly || i == 0 || FAnchors[order[i - 1].Index].first != name)
            Anchors->AddObject(name, block);
    }
    FAnchors.clear();
}

void THtmlParser::StartRun()
{
    // Callers change the font stack or the shared styles first and then call this, so that text
    // appended later gets the new look. Without an open block nothing is needed, because NewBlock
    // reads the same state when it builds the next one.
    if (CurrentSection)
        CurrentSection->StartRun(Shared(), Document, TopFont());
}

// ---- Fonts ---------------------------------------------------------------------

bool THtmlParser::PushFont()
{
    // On a full stack nothing changes and TopFont stays the font of the enclosing element.
    // Otherwise the new entry starts as a copy of the top font, so a tag changes only the
    // properties it names and inherits the rest.
    if (FontDepth >= MaxFontDepth)
        return false;
    auto font = std::make_unique<TMyFont>();
    font->Assign(TopFont());
    FontStack[FontDepth++] = std::move(font);
    return true;
}

void THtmlParser::PopFont()
{
    // The bottom font, set up by InitParser, is never popped here, so surplus end tags cannot
    // empty the stack and TopFont always has an entry to return.
    if (FontDepth > 1)
        FontStack[--FontDepth].reset();
}

// Finds the step whose size is exactly the given one, with no rounding: for proportional text 14
// gives 4, while 11 gives -1. Index 0 is left out of the search.
int THtmlParser::FontSizeStep(bool fixed, int points)
{
    for (int step = 1; step <= 7; ++step)
        if ((fixed && FixedSizes[step] == points) || ProportionalSizes[step] == points)
            return step;
    return -1;
}

bool THtmlParser::ChangeSizeStep(THtmlSymbol sym)
{
    // BIG on 14 points finds step 4 and moves to step 5, which is 18 points; SMALL on the same
    // size gives step 3, 12 points. At the ends of the scale, BIG on 36 or SMALL on 8, the
    // function returns false before anything is pushed.
    int step = FontSizeStep(false, TopFont().NominalSize);
    if (sym == tgBig && step >= 1 && step <= 6)
        ++step;
    else if (sym == tgSmall && step >= 2 && step <= 7)
        --step;
    else
        return false;
    if (!PushFont())
        return false;
    TopFont().SetNominalSize(Document, int16_t(ProportionalSizes[step]));
    return true;
}

bool THtmlParser::ApplyFontTag(THtmlSymbol sym, bool fixed)
{
    // BASEFONT uses only SIZE; its colour and face are ignored.
    const bool isBase = sym == tgBasefont;
    bool sizeGiven = false, colorGiven = false, faceGiven = false;
    int step = 3;
    TColor color = 0;
    std::string face;
    for (int i = 0; i < AttributeList->Count(); ++i) {
        TAttribute* a = AttributeList->Item(i);
        if (a->Which == atSize) {
            // In 64 bits: a relative size may be any 32-bit number.
            int64_t size = a->Value;
            if (a->Text.size() >= 2 && (a->Text[0] == '+' || a->Text[0] == '-'))
                size += BaseFontSize;
            // With BaseFontSize 3, a text of "+2" with Value 2 gives step 5, and "+9" with Value 9
            // gives 12, which is held to 7. A sign with nothing after it does not count as
            // relative. The clamp keeps the step a valid index into both size tables.
            step = int(std::clamp<int64_t>(size, 1, 7));
            if (isBase)
                BaseFontSize = step;
            sizeGiven = true;
        } else if (a->Which == atColor && !isBase) {
            if (ColorFromString(a->Text, color))
                colorGiven = true;
        } else if (a->Which == atFace && !isBase) {
            if (!a->Text.empty()) {
                face = Cut(a->Text, 50);
                faceGiven = true;
            }
        }
    }
    if (!PushFont())
        return false;
    // The copy is already pushed at this point, even for a FONT tag with no usable attribute, so
    // that its /FONT has an entry to pop. False only tells the caller that no new run is needed,
    // since the copy looks like the font below it.
    if (!sizeGiven && !colorGiven && !faceGiven)
        return false;
    TMyFont& top = TopFont();
    if (colorGiven)
        top.SetColor(color);
    if (sizeGiven)
        top.SetNominalSize(Document, int16_t(fixed ? FixedSizes[step] : ProportionalSizes[step]));
    if (faceGiven)
        top.SetName(face);
    return true;
}

std::unique_ptr<TMyFont> THtmlParser::CreateHeadingFont(const TSectionList* doc, int level,
                                                        const TMyFont& baseFont)
{
    auto font = std::make_unique<TMyFont>();
    font->Assign(baseFont);
    // Any level outside 1 to 6 is treated as level 0: 12 points and no added bold. This also keeps
    // the index inside HeadingSizes. A level 2 heading becomes bold at 18 points and keeps the
    // colour and face of baseFont.
    if (level < 0 || level > 6)
        level = 0;
    if (level >= 1)
        font->SetStyle(font->Style() | fsBold);
    font->SetNominalSize(doc, int16_t(HeadingSizes[level]));
    return font;
}

TParaAlign THtmlParser::ReadParaAlign()
{
    // Looks at the current symbol and its attributes, so it must be called before ReadToken
    // replaces them. Only P and H tags can carry an alignment; for others, /P among them, the
    // prevailing ParaAlign is returned.
    if (Symbol != tgP && Symbol != tgH)
        return ParaAlign;
    TAttribute* align = nullptr;
    if (!AttributeList->Find(atAlign, align))
        return ParaAlign;
    return ParaAlignOf(LowerCase(Cut(align->Text, 10)), ParaAlign);
}

// ---- The body loop -------------------------------------------------------------

void THtmlParser::ParseBody(const TSymbolSet& stopSet)
{
    // Each branch must move past its symbol, or the loop would not end; that is why a list refused
    // by OpenList is skipped with ReadToken. Element symbols are tested before stopSet, so a
    // symbol in both sets is treated as an element. A stop symbol is left unread for the caller,
    // while /BODY is consumed below the loop.
    while (Symbol != syEof && Symbol != enBody) {
        switch (Symbol) {
        case tgTitle:
            ParseTitle();
            break;
        case tgBody:
            ParseBodyTag();
            break;
        case tgHr:
            AddHorzLine();
            break;
        case tgBase:
            ParseBase();
            break;
        // clang-format off
        case tgOl: case tgUl: case tgDir: case tgMenu: case tgDl: case tgBlockquote:
            // clang-format on
            if (!OpenList(1, stopSet))
                ReadToken();
            break;
        default:
            if (ElementSymbols.test(Symbol))
                ParseElement(0);
            else if (stopSet.test(Symbol))
                return;
            else
                ReadToken();
            break;
        }
    }
    ReadToken();
}

// BODY before the first block replaces the block made so far, and its
// attributes set the page's colours and background.
void THtmlParser::ParseBodyTag()
{
    if (CurrentCell->Count() == 0) {
        const std::unique_ptr<TSection> dropped = std::move(CurrentSection);
        for (int i = 0; i < AttributeList->Count(); ++i) {
            const TAttribute* a = AttributeList->Item(i);
            TColor color;
            switch (a->Which) {
            case atBackground:
                Document->SetBackgroundName(a->Text);
                break;
            case atText:
                if (ColorFromString(a->Text, color)) {
                    color = PaletteRelative(color);
                    TopFont().SetColor(color);
                    Document->FontColor = color;
                }
                break;
            case atBgcolor:
                if (ColorFromString(a->Text, color))
                    Document->SetBackColor(PaletteRelative(color));
                break;
            case atLink:
                if (ColorFromString(a->Text, color))
                    Document->LinkColor = PaletteRelative(color);
                break;
            default:
                break;
            }
        }
        CurrentSection = std::make_unique<TSection>(Shared(), 0, *FontStack[0], nullptr, ParaAlign);
        // Anchors made before BODY move to the block that replaces theirs.
        if (dropped)
            for (auto& anchor : FAnchors)
                if (anchor.second == dropped.get())
                    anchor.second = CurrentSection.get();
    }
    ReadToken();
}

void THtmlParser::ParseTitle()
{
    ReadToken();
    while (Symbol == syText) {
        // The length test comes first because the subtraction is unsigned and would wrap for a
        // title over the limit. The first token that is not text ends the title and stays current
        // for ParseBody.
        if (ParsedTitle.size() < ShortStringMax)
            ParsedTitle += Cut(TokenText, ShortStringMax - ParsedTitle.size());
        ReadToken();
    }
}

void THtmlParser::ParseBase()
{
    // The last HREF found wins, and a later BASE tag replaces the value of an earlier one.
    for (int i = 0; i < AttributeList->Count(); ++i) {
        const TAttribute* a = AttributeList->Item(i);
        if (a->Which == atHref)
            ParsedBase = Cut(a->Text, ShortStringMax);
    }
    ReadToken();
}

// ---- Elements ------------------------------------------------------------------

void THtmlParser::ParseElement(int level)
{
    // Cases that end in break rely on the ReadToken at the bottom. Cases that return have called a
    // handler that already moved to the next token; reading again there would lose it.
    TParserShared& shared = Shared();
    switch (Symbol) {
    case syText:
        EnsureBlock(level);
        CurrentSection->AppendText(TokenText);
        break;

    // clang-format off
    case tgB: case tgStrong: shared.InlineStyle |= fsBold; StartRun(); break;
    // Inline styles are flags, not a stack: after two B tags a single /B ends bold. STRONG and B
    // share one flag, so either end tag closes the other.
    case enB: case enStrong: shared.InlineStyle &= TFontStyles(~fsBold); StartRun(); break;
    case tgI: case tgEm: case tgCite: case tgVar:
        // clang-format on
        shared.InlineStyle |= fsItalic;
        StartRun();
        break;
    case enI:
    case enEm:
    case enCite:
    case enVar:
        shared.InlineStyle &= TFontStyles(~fsItalic);
        StartRun();
        break;
    // clang-format off
    case tgU: shared.InlineStyle |= fsUnderline; StartRun(); break;
    case enU: shared.InlineStyle &= TFontStyles(~fsUnderline); StartRun(); break;
    case tgSub: shared.SubSupMode = ssSub; StartRun(); break;
    case tgSup: shared.SubSupMode = ssSup; StartRun(); break;
    // SUB and SUP share one mode, so the later one replaces the earlier and either end tag returns
    // to the normal line.
    case enSub: case enSup: shared.SubSupMode = ssNone; StartRun(); break;

    case tgTt: case tgCode: case tgKbd: case tgSamp:
        // clang-format on
        if (PushFont()) {
            TopFont().SetName(Document->PreFontName);
            TopFont().SetNominalSize(Document, 10);
            TopFont().FixedPitch = true;
            StartRun();
        }
        break;
    // clang-format off
    case enTt: case enCode: case enKbd: case enSamp: case enFont: case enBig: case enSmall:
        // clang-format on
        PopFont();
        // These end tags share one font stack and take the top entry whatever tag pushed it; a
        // /FONT can therefore end a TT.
        StartRun();
        break;
    case tgFont:
    case tgBasefont:
        if (ApplyFontTag(Symbol, false))
            StartRun();
        break;
    case tgBig:
    case tgSmall:
        if (ChangeSizeStep(Symbol))
            StartRun();
        break;

    case tgP:
    case enP:
        ParseParagraph(level);
        return;
    case tgBr: {
        // The alignment is taken from the block before CloseBlock gives it away, so that a line
        // broken inside a right-aligned paragraph stays right-aligned even when ParaAlign is left.
        const TParaAlign align = CurrentSection ? CurrentSection->EnsureText() : ParaAlign;
        CloseBlock();
        NewBlock(level, align);
        CurrentSection->ReadBreakClear(*AttributeList);
        break;
    }
    case tgCenter:
    case enCenter:
        CloseBlock();
        // ParaAlign outlasts this block and is the default for the following ones. CENTER is not
        // counted: the first /CENTER goes back to left, however many are open.
        ParaAlign = Symbol == tgCenter ? paCenter : paLeft;
        NewBlock(level, ParaAlign);
        break;

    case tgH:
        if (FontDepth < MaxFontDepth) {
            CloseBlock();
            // The heading font is based on the surrounding font, so TopFont must be read before
            // FontDepth grows. When the stack is full the whole tag is skipped and its text
            // carries on in the current block.
            FontStack[FontDepth] = CreateHeadingFont(Document, HeadingLevel, TopFont());
            ++FontDepth;
            CurrentCell->AppendSection(new THeadingSpace(int16_t(HeadingLevel)));
            NewBlock(level, ReadParaAlign());
        }
        break;
    case enH:
        // No block is opened after the heading; the following text gets one from EnsureBlock, with
        // the font that is on top after the pop.
        if (FontDepth > 1) {
            CloseBlock();
            CurrentCell->AppendSection(new THeadingSpace(int16_t(HeadingLevel)));
            PopFont();
        }
        break;
    case tgAddress:
        CloseBlock();
        PushFont();
        TopFont().SetStyle(TopFont().Style() | fsItalic);
        NewBlock(level, ParaAlign);
        break;
    case enAddress:
        CloseBlock();
        PopFont();
        break;

    case tgA:
        ParseAnchor(level);
        break;
    case enA:
        if (InLink) {
            LinkTarget->Clear();
            InLink = false;
            PopFont();
        }
        // This runs after PopFont, so the run that follows the link gets the font from before it.
        if (CurrentSection)
            CurrentSection->SetRunLink(shared, lkLinkEnd, Document, nullptr, TopFont());
        break;
    case tgImg:
        EnsureBlock(level);
        CurrentSection->AddInlineImage(*AttributeList);
        break;
    case tgPage:
        CloseBlock();
        CurrentCell->AppendSection(new TPage());
        break;
    case tgPre:
        ParsePre(level);
        return;
    case tgTable:
        ParseTable();
        return;
    // clang-format off
    case tgForm: case enForm: case tgInput: case tgSelect: case tgTextarea: case enTextarea:
    // clang-format on
    case tgMap:
        ParseFormElement(level);
        return;
    default:
        break;
    }
    ReadToken();
}

// A run of P and /P tags gives one paragraph space; the alignment of the
// last of them applies to the next block.
void THtmlParser::ParseParagraph(int level)
{
    CloseBlock();
    CurrentCell->AppendSection(new TParagraphSpace());
    SkipBlanks();
    // Read before ReadToken, while the P tag and its attributes are still current.
    TParaAlign align = ReadParaAlign();
    ReadToken();
    while (Symbol == tgP || Symbol == enP) {
        align = ReadParaAlign();
        SkipBlanks();
        ReadToken();
    }
    NewBlock(level, align);
}

void THtmlParser::ParseAnchor(int level)
{
    for (int i = 0; i < AttributeList->Count(); ++i) {
        const TAttribute* a = AttributeList->Item(i);
        if (a->Which == atName) {
            // An anchor must point at a block, so one is opened if necessary. HREF does not need
            // this: a block opened later receives LinkTarget from NewBlock.
            EnsureBlock(level);
            AddAnchor(a->Text);
        } else if (a->Which == atHref) {
            TAttribute* target = nullptr;
            if (AttributeList->Find(atTarget, target))
                LinkTarget->Assign(a->Text, target->Text);
            else
                LinkTarget->Assign(a->Text, std::nullopt);
            InLink = true;
            // The link look is a font pushed on the stack, and InLink tells the /A handling that
            // there is one to pop. No token is read here, because ParseElement goes on by token
            // and ParsePre by character.
            PushFont();
            TopFont().SetStyle(TopFont().Style() | fsUnderline);
            TopFont().SetColor(Document->LinkColor);
            if (CurrentSection)
                CurrentSection->SetRunLink(Shared(), lkLinkStart, Document, LinkTarget.get(), TopFont());
        }
    }
}
