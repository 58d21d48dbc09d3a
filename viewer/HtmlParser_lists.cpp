// Lists and BLOCKQUOTE, and preformatted text read character by character.
#include "HtmlParser.h"

#include "DocModel.h"

namespace {

// Any list end tag ends the innermost open list.
bool IsListEnd(THtmlSymbol sym)
{
    switch (sym) {
    // clang-format off
    case enOl: case enUl: case enDir: case enMenu: case enDl: case enBlockquote:
        // clang-format on
        return true;
    default:
        return false;
    }
}

// The style flag a B, STRONG, I, EM, CITE, VAR or U tag sets (On) or its
// end tag clears; 0 for every other symbol.
TFontStyles InlineStyleOf(THtmlSymbol sym, bool& on)
{
    // The end-tag cases below clear this and fall through to the start tags, so both return the
    // same flag: /B gives fsBold with on false.
    on = true;
    switch (sym) {
    // clang-format off
    case enB: case enStrong: on = false; [[fallthrough]];
    case tgB: case tgStrong: return fsBold;
    case enI: case enEm: case enCite: case enVar: on = false; [[fallthrough]];
    case tgI: case tgEm: case tgCite: case tgVar: return fsItalic;
    case enU: on = false; [[fallthrough]];
    case tgU: return fsUnderline;
    default: return 0;
        // clang-format on
    }
}

// Preformatted text reaches its block in pieces of at most 201 characters.
constexpr std::size_t PrePiece = 200;

} // namespace

// ---- Lists -----------------------------------------------------------------------

bool THtmlParser::OpenList(int level, const TSymbolSet& stopSet)
{
    // False means that nothing was consumed. The caller must then read past the tag itself, and
    // ParseList also counts it.
    if (NestingDepth >= MaxNesting)
        return false;
    const THtmlSymbol listSymbol = Symbol;
    // BLOCKQUOTE text needs no item tag to start it, so the block before it is closed here. For
    // the other lists the open block stays until the first item closes it.
    if (listSymbol == tgBlockquote)
        CloseBlock();
    ParseList(level, listSymbol, stopSet);
    // ParseList can also stop at the end of the input or at a stop symbol; those stay current for
    // the caller.
    if (IsListEnd(Symbol))
        ReadToken();
    return true;
}

void THtmlParser::ParseList(int level, THtmlSymbol listSymbol, const TSymbolSet& stopSet)
{
    // Holds one nesting level for as long as this call runs, whichever return it leaves by.
    const TNestingLevel nesting(*this);
    int16_t itemNumber = 1;
    bool plain = false;
    TAttribute* attr = nullptr;
    // Negative START values are ignored and numbering begins at 1; START=5 numbers the items 5, 6,
    // 7.
    if (listSymbol == tgOl && AttributeList->Find(atStart, attr) && attr->Value >= 0)
        itemNumber = static_cast<int16_t>(attr->Value);
    else if (listSymbol == tgUl)
        plain = AttributeList->Find(atPlain, attr);
    // The level for text and elements between the tags. In a list at level 1, DD sets it to 1 and
    // DT to 0, so later blocks of the same entry keep its indent.
    int itemLevel = level;
    ReadToken();
    // A list with nothing in it leaves the open block untouched; OpenList reads the end tag.
    if (IsListEnd(Symbol))
        return;
    // Start tags of lists nested too deep open nothing; each list end tag
    // first cancels one of them.
    int unopened = 0;
    while (Symbol != syEof) {
        // Suppose one UL was refused inside this list, so unopened is 1. The first /UL brings it
        // back to 0 and the loop goes on; the next one ends this list. Without the count, the
        // inner end tag would close the outer list.
        if (IsListEnd(Symbol)) {
            if (unopened == 0)
                break;
            --unopened;
            ReadToken();
            continue;
        }
        switch (Symbol) {
        case tgLi:
            CloseBlock();
            if (listSymbol == tgOl) {
                CurrentSection = std::make_unique<TOListItem>(Shared(), int16_t(level), itemNumber, TopFont(),
                                                              LinkTarget.get());
                itemNumber = static_cast<int16_t>(itemNumber + 1);
            } else {
                auto item = std::make_unique<TUListItem>(Shared(), int16_t(level), TopFont(),
                                                         LinkTarget.get());
                item->Plain = plain;
                CurrentSection = std::move(item);
            }
            itemLevel = level;
            SkipBlanks();
            ReadToken();
            // A P straight after LI is dropped. ParseParagraph would close the still empty item
            // and put a paragraph space between the marker and its text.
            if (Symbol == tgP)
                ReadToken();
            break;
        case tgDd:
        case tgDt:
            CloseBlock();
            itemLevel = Symbol == tgDd ? level : level - 1;
            CurrentSection = std::make_unique<TDListItem>(Shared(), int16_t(itemLevel), TopFont(),
                                                          LinkTarget.get());
            ReadToken();
            break;
        // clang-format off
        case tgOl: case tgUl: case tgDir: case tgMenu: case tgDl: case tgBlockquote:
            // clang-format on
            if (!OpenList(level + 1, stopSet)) {
                ++unopened;
                ReadToken();
            }
            break;
        case tgHr:
            AddHorzLine();
            break;
        case tgTable:
            // An empty item gets a blank, so that its marker has a line.
            if (CurrentSection && NestingDepth < MaxNesting)
                CurrentSection->EnsureText();
            ParseTable();
            break;
        default:
            // As in ParseBody, elements are tested before stop symbols, so a stop symbol that is
            // also an element does not end the list.
            if (IsElementSymbol(Symbol))
                ParseElement(itemLevel);
            else if (stopSet.test(Symbol))
                return; // the open item stays for the enclosing cell
            else
                ReadToken();
            break;
        }
    }
    // Text after the list must start a block of its own instead of running on in the last item.
    CloseBlock();
}

// ---- Preformatted text -------------------------------------------------------------

void THtmlParser::HandOver(std::string& line)
{
    // Must be called before anything that changes the font, style, link or block, since the
    // collected characters belong to the run that is current now. A block has to be open.
    CurrentSection->AppendText(line);
    line.clear();
}

void THtmlParser::NewPreLine(std::string& line, int level)
{
    // The text goes over before CloseBlock, which leaves CurrentSection null.
    HandOver(line);
    CloseBlock();
    CurrentSection = std::make_unique<TPreFormated>(Shared(), int16_t(level), TopFont(), LinkTarget.get(),
                                                    paLeft);
}

void THtmlParser::ParsePre(int level)
{
    CloseBlock();
    PushFont();
    TopFont().SetName(Document->PreFontName);
    TopFont().SetNominalSize(Document, 10);
    TopFont().FixedPitch = true;
    CurrentSection = std::make_unique<TPreFormated>(Shared(), int16_t(level), TopFont(), LinkTarget.get(),
                                                    paLeft);
    std::string line;
    line.reserve(ShortStringMax + 1);
    InPre = true;
    bool done = false;
    while (!done) {
        // Works on characters, not tokens, so that blanks and line ends keep their place in the
        // text. Only "&" and "<" go through ReadToken, after which reading by character resumes.
        switch (CurrentChar) {
        case '&':
            ReadToken();
            line += TokenText;
            if (line.size() > PrePiece)
                HandOver(line);
            break;
        case '<':
            ReadToken();
            ParsePreTag(line, level, done);
            break;
        case 13:
            NewPreLine(line, level);
            ReadChar();
            break;
        case EofChar:
            done = true;
            break;
        default:
            line.push_back(CurrentChar);
            // The 201st character triggers the hand-over, which keeps the buffer small on very
            // long lines without breaking the line.
            if (line.size() > PrePiece)
                HandOver(line);
            ReadChar();
            break;
        }
    }
    // Reached by /PRE and by the end of the input alike. The remaining text goes in before the
    // block closes, and InPre and the font are restored before the next ordinary token is read.
    HandOver(line);
    CloseBlock();
    InPre = false;
    PopFont();
    ReadToken();
}

// The tags preformatted text knows; every other tag is dropped and its
// content stays in the lines.
void THtmlParser::ParsePreTag(std::string& line, int level, bool& done)
{
    bool on = false;
    if (const TFontStyles flag = InlineStyleOf(Symbol, on)) {
        HandOver(line);
        TParserShared& shared = Shared();
        // This is the same record ParseElement uses, so a B opened before PRE still applies inside
        // it, and one left open here continues after /PRE.
        shared.InlineStyle = on ? TFontStyles(shared.InlineStyle | flag)
                                : TFontStyles(shared.InlineStyle & ~flag);
        StartRun();
        return;
    }
    switch (Symbol) {
    case tgP:
    case tgBr:
        NewPreLine(line, level);
        // A line end directly after the tag is swallowed; otherwise BR at the end of a source line
        // would produce two line breaks.
        if (CurrentChar == 13)
            ReadChar();
        break;
    case enPre:
        done = true;
        break;
    case tgFont:
    case tgBasefont:
        HandOver(line);
        // The true argument picks the fixed-pitch sizes: SIZE=5 gives 15 points here and 18 in
        // ordinary text.
        if (ApplyFontTag(Symbol, true))
            StartRun();
        break;
    case enFont:
        PopFont();
        // Handing over after the pop is fine, because the text still joins the run in progress;
        // the restored font takes effect only at StartRun.
        HandOver(line);
        StartRun();
        break;
    case tgA:
        HandOver(line);
        ParseAnchor(level);
        break;
    case enA:
        HandOver(line);
        if (InLink) {
            LinkTarget->Clear();
            InLink = false;
            PopFont();
        }
        // No null test is needed as in ParseElement, because ParsePre keeps a block open between
        // its lines.
        CurrentSection->SetRunLink(Shared(), lkLinkEnd, Document, nullptr, TopFont());
        break;
    case tgImg:
        HandOver(line);
        CurrentSection->AddInlineImage(*AttributeList);
        break;
    // clang-format off
    case tgInput: case tgSelect: case tgTextarea: case tgForm: case enForm: case tgMap:
        // clang-format on
        ParsePreFormTag(line);
        break;
    default:
        break;
    }
}
