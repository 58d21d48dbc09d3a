// The HTML parser: scanner, vocabulary tables, body loop and entry points.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "SysUtils.h"

// ---- Symbols ---------------------------------------------------------------

// One symbol per start tag of the tag table (in its order), one per end tag
// of its first 43 rows, one per attribute name, and the special symbols.
enum THtmlSymbol : uint8_t {
    // start tags
    // clang-format off
    tgHtml, tgTitle, tgBody, tgHead, tgB, tgI, tgH, tgEm, tgStrong, tgU,
    tgCite, tgVar, tgTt, tgCode, tgKbd, tgSamp, tgOl, tgUl, tgDir, tgMenu,
    tgDl, tgA, tgAddress, tgBlockquote, tgPre, tgCenter, tgTable, tgTd, tgTh,
    tgCaption, tgForm, tgTextarea, tgSelect, tgOption, tgFont, tgSub, tgSup,
    tgBig, tgSmall, tgP, tgMap, tgFrameset, tgNoframes,
    // start tags without an end symbol
    tgLi, tgBr, tgHr, tgDd, tgDt, tgImg, tgBase, tgTr, tgButton, tgInput,
    tgSelected, tgBasefont, tgArea, tgFrame, tgPage,
    // end tags, in the same order as their start tags
    enHtml, enTitle, enBody, enHead, enB, enI, enH, enEm, enStrong, enU,
    enCite, enVar, enTt, enCode, enKbd, enSamp, enOl, enUl, enDir, enMenu,
    enDl, enA, enAddress, enBlockquote, enPre, enCenter, enTable, enTd, enTh,
    enCaption, enForm, enTextarea, enSelect, enOption, enFont, enSub, enSup,
    enBig, enSmall, enP, enMap, enFrameset, enNoframes,
    // attributes
    atHref, atName, atSrc, atAlt, atAlign, atText, atBgcolor, atLink,
    atBackground, atColspan, atRowspan, atBorder, atCellpadding,
    atCellspacing, atValign, atWidth, atStart, atValue, atType, atCheckbox,
    atRadio, atMethod, atAction, atChecked, atSize, atMaxlength, atCols,
    atRows, atMultiple, atSelected, atFace, atColor, atTransp, atClear,
    atIsmap, atBordercolor, atUsemap, atShape, atCoords, atNohref, atHeight,
    atPlain, atTarget, atNoresize, atScrolling, atHspace,
    // special symbols
    syUnknownAttr, syOtherChar, syUnknownTag, syText, syEof, syEol,
    // clang-format on
    SymbolCount
};
static_assert(SymbolCount <= 256, "symbols travel as 8-bit codes");

// The end symbol of a start tag; syUnknownTag for the tags that have none.
THtmlSymbol EndSymbolOf(THtmlSymbol start);
// The tag table's symbol of Name (upper case); syUnknownTag when none.
THtmlSymbol TagSymbol(std::string_view name, bool endTag);
// The attribute table's symbol of Name (upper case); syUnknownAttr when none.
THtmlSymbol AttributeSymbol(std::string_view name);
// True for the start tags whose attributes the scanner keeps.
bool IsKeptSymbol(THtmlSymbol sym);
// The table name of a symbol ("B", "/B", "HREF"); '#' and a word for the
// special symbols.
std::string SymbolName(THtmlSymbol sym);
// The entity table's character of Name (case counts); -1 when none.
int EntityChar(std::string_view name);

// A colour name of the colour table or hexadecimal RRGGBB (with or without
// '#') as a Windows colour value (red in the low byte); Color is unchanged
// when the text reads as neither.
bool ColorFromString(const std::string& text, int32_t& color);

// An optional sign and decimal digits, or '$' and hexadecimal digits, in
// 32 bits; false on anything else, an empty text included.
bool ReadInteger(std::string_view s, int32_t& value);

// ---- Codes -------------------------------------------------------------------

// The alignment of text blocks, tables and the parser's paragraphs; paNone
// only where an ALIGN may be missing (the cells and rows of a table).
enum class TParaAlign : uint8_t { paNone = 0, paLeft = 1, paCenter = 2, paRight = 3 };
constexpr TParaAlign paNone = TParaAlign::paNone;
constexpr TParaAlign paLeft = TParaAlign::paLeft;
constexpr TParaAlign paCenter = TParaAlign::paCenter;
constexpr TParaAlign paRight = TParaAlign::paRight;

// The alignment an ALIGN word in lower case names ("left", "center",
// "right"); Otherwise for any other word.
TParaAlign ParaAlignOf(std::string_view word, TParaAlign otherwise);

// Where a table cell's content sits in its height (VALIGN).
enum TVertAlign : uint8_t { vaTop = 0, vaMiddle = 1, vaBottom = 2 };

// ---- Errors ------------------------------------------------------------------

class EParseError : public Exception {
public:
    EParseError() : Exception("Open Comment at End of HTML File") {}
};

// ---- Scanner -----------------------------------------------------------------

class TAttributeList;
class TStream;

namespace htmlscan {
// Per character: 1 when it needs folding or a look ahead (line ends, tab,
// '<', 26), 2 for the lower-case letters.
constexpr std::array<uint8_t, 256> MakeCharClass()
{
    std::array<uint8_t, 256> table{};
    for (int c = 'a'; c <= 'z'; ++c)
        table[c] = 2;
    for (const int c : {9, 10, 13, int('<'), 26})
        table[c] = 1;
    return table;
}
} // namespace htmlscan

// The character sources and the tokenizer. One character source is active;
// characters are taken from an in-place buffer, and only a buffer's refill
// goes through the source, so no character costs a call or an allocation.
class THtmlScanner {
public:
    static constexpr char EofChar = 26;
    static constexpr std::size_t FileBufferSize = 2000;
    static constexpr int32_t StreamPiece = 250;
    // Tag and attribute names keep their first MaxNameLength letters; the
    // letters after them are read and dropped.
    static constexpr std::size_t MaxNameLength = 150;
    // A run of text, in the page and in TEXTAREA content, comes as tokens of
    // at most MaxTextToken characters; the rest follows as further tokens.
    static constexpr std::size_t MaxTextToken = 100;

    THtmlScanner();
    ~THtmlScanner();
    THtmlScanner(const THtmlScanner&) = delete;
    THtmlScanner& operator=(const THtmlScanner&) = delete;

    // The memory source reads Length bytes at Buffer in place; the bytes
    // must stay until the scan ends.
    void SelectBuffer(const char* buffer, int32_t length);
    // A text file read through a 2000-byte buffer; a byte 26 ends it.
    void SelectFile(TStream& file);
    // A stream read in pieces of 250 bytes from its current position.
    void SelectStream(TStream& stream);
    // Drops the source (and the file buffer); every read then gives 26.
    void ReleaseSource();

    // The pushback slot empty, no comment open, the first character unread.
    void ResetScanner();

    // The next character, folded, with comments skipped. The common case
    // (a plain character in the buffer, nothing pushed back) stays inline.
    void ReadChar()
    {
        if (FPushback == 0 && FNext < FEnd) {
            const unsigned char c = static_cast<unsigned char>(*FNext);
            if (!(CharClass[c] & ccSpecial)) {
                ++FNext;
                CurrentChar = char(c);
                UpperChar = char(CharClass[c] & ccLower ? c - 32 : c);
                return;
            }
        }
        ReadCharSlow();
    }
    void SkipBlanks();
    void ReadToken();
    bool ReadEntity();

    char CurrentChar = EofChar;
    char UpperChar = EofChar;
    THtmlSymbol Symbol = syEof;
    std::string TokenText; // the text of a text, reference or character token
    int HeadingLevel = 0;
    std::unique_ptr<TAttributeList> AttributeList;
    bool InPre = false;

private:
    enum class TSourceKind : uint8_t { None, Memory, File, Stream };
    static constexpr uint8_t ccSpecial = 1;
    static constexpr uint8_t ccLower = 2;
    static constexpr std::array<uint8_t, 256> CharClass = htmlscan::MakeCharClass();

    void ReadCharSlow();

    char ReadSourceChar()
    {
        if (FNext < FEnd)
            return *FNext++;
        return Refill();
    }
    char Refill();
    char ReadFoldedChar();
    void SkipComment();
    void ReadTag();
    bool ReadAttribute(bool keep);
    void ReadQuotedValue(std::string& text, int32_t& value);
    void ReadNumericValue(std::string& text, int32_t& value);
    void ReadPlainValue(std::string& text);
    bool ReadText();

    TSourceKind FKind = TSourceKind::None;
    const char* FNext = nullptr;
    const char* FEnd = nullptr;
    TStream* FSource = nullptr;
    bool FSourceDone = false;
    std::unique_ptr<char[]> FFileBuffer;
    char FStreamBuffer[256] = {};
    char FPushback = 0;
    bool FInComment = false;
    bool FOpenCommentPending = false; // raised at the next read, after the text before it
    std::string FName;
    std::string FValue;
};

// ---- Parser --------------------------------------------------------------------

class TCell;
class TListBoxFormControlObj;
class TMyFont;
class TSection;
class TSectionList;
class TStringList;
class TTextAreaFormControlObj;
class TUrlTarget;
struct TParserShared;

using TSymbolSet = std::bitset<SymbolCount>;
TSymbolSet SymbolSet(std::initializer_list<THtmlSymbol> symbols);

// The parser-wide record and the element handlers. One parse runs at a
// time; every entry point sets the state up afresh and cleans up after
// itself, also when an exception leaves it.
class THtmlParser : public THtmlScanner {
public:
    static constexpr int MaxFontDepth = 25;

    THtmlParser();
    ~THtmlParser();

    // The entry points: they fill Document and collect the anchor names (in
    // upper case, with their block as object) in Anchors.
    void ParseBufferAsHtml(TSectionList* document, TStringList* anchors, const char* buffer, int32_t length);
    // A file that cannot be opened raises EInOutError; an open comment at
    // the end is dropped (ParsedOpenComment tells).
    void ParseFileAsHtml(TSectionList* document, TStringList* anchors, const std::string& fileName);
    // Every line of the file as a preformatted block in the fixed font.
    void ParseFileAsText(TSectionList* document, TStringList* anchors, const std::string& fileName);
    // HTML read from the stream's beginning in pieces of 250 bytes; an open
    // comment at the end is dropped as by the file entries.
    void ParseStream(TSectionList* document, TStringList* anchors, TStream& stream);

    // Outputs of the last parse, kept until the next one starts.
    std::string ParsedTitle;
    std::string ParsedBase;
    // The file and stream entries dropped an open comment at the end of the page.
    bool ParsedOpenComment = false;

    // The values blocks and runs read while they are made.
    TParserShared& Shared() const { return *FShared; }

    // ---- State of a parse ----
    TSectionList* Document = nullptr;
    // Where finished blocks go. An element parser that points it at a cell
    // of its own puts it back on every path, exceptions included, so that
    // the clean-up never appends to a cell that is gone.
    TCell* CurrentCell = nullptr;
    std::unique_ptr<TSection> CurrentSection;
    TStringList* Anchors = nullptr;
    std::unique_ptr<TMyFont> FontStack[MaxFontDepth];
    int FontDepth = 0; // the top entry is FontStack[FontDepth - 1]
    std::unique_ptr<TUrlTarget> LinkTarget;
    bool InLink = false;
    TParaAlign ParaAlign = paLeft;
    int BaseFontSize = 3;

    // ---- Steps the element parsers share ----
    void InitParser(TSectionList* document, TStringList* anchors);
    void CleanUp();
    void ParseBody(const TSymbolSet& stopSet);
    void ParseElement(int level);
    void ParseTextBody();

    // Lists (OL, UL, DIR, MENU, DL and BLOCKQUOTE) and preformatted text.
    // ParseList returns with the symbol that ended the list current: a list
    // end tag, end of input or a symbol of StopSet.
    void ParseList(int level, THtmlSymbol listSymbol, const TSymbolSet& stopSet);
    // Opens the list whose start tag is current at Level and reads past its
    // end tag. False, with nothing read, when lists and tables already nest
    // MaxNesting deep.
    bool OpenList(int level, const TSymbolSet& stopSet);
    // Called with the PRE start tag just read; returns with the symbol after
    // /PRE current.
    void ParsePre(int level);

    // Called with TABLE current; returns with the symbol after /TABLE (or
    // end of input) current. The table goes to the enclosing cell, also when
    // an exception ends it. Past MaxNesting the TABLE tag is dropped.
    void ParseTable();
    // Forms, form controls and image maps. ParseFormElement handles FORM,
    // /FORM, INPUT, SELECT, TEXTAREA, /TEXTAREA and MAP and reads on;
    // ParsePreFormTag does the same inside PRE, where the character after
    // the element stays current.
    void ParseFormElement(int level);
    void ParsePreFormTag(std::string& line);
    // FORM or /FORM is current: a new form that the controls after it join,
    // or none.
    void SetCurrentForm();
    // INPUT, SELECT or TEXTAREA is current: the control joins CurrentSection.
    // The options of SELECT or the content of TEXTAREA are read up to its end
    // tag and become the control's initial state, also what was read before
    // an error.
    void AddFormControl();
    // Reads OPTION entries up to /SELECT (left current) or end of input.
    void ReadOptions(TListBoxFormControlObj* control);
    // Reads the literal content up to the end tag; the character after it
    // is current.
    void ReadTextAreaContent(TTextAreaFormControlObj* control);
    void ReadTextAreaToken();
    void ReadTextAreaText();
    void ReadTextAreaTag();
    // MAP is current; reads its areas up to /MAP and reads on, except in
    // PRE, where the character after /MAP stays current.
    void ParseMap(bool inPre);

    // Lists and tables nest by recursion: each open one counts here, and
    // none opens past MaxNesting, so hostile pages cannot exhaust the stack.
    static constexpr int MaxNesting = 100;
    int NestingDepth = 0;
    // Counts one level of NestingDepth while it lives.
    class TNestingLevel {
    public:
        explicit TNestingLevel(THtmlParser& parser) : FDepth(parser.NestingDepth) { ++FDepth; }
        ~TNestingLevel() { --FDepth; }
        TNestingLevel(const TNestingLevel&) = delete;
        TNestingLevel& operator=(const TNestingLevel&) = delete;

    private:
        int& FDepth;
    };

    TMyFont& TopFont() { return *FontStack[FontDepth - 1]; }
    bool PushFont();
    void PopFont();
    // Appends CurrentSection to CurrentCell; CurrentSection becomes none.
    void CloseBlock();
    // HR is current: closes the open block, appends the rule and reads on.
    void AddHorzLine();
    void NewBlock(int level, TParaAlign alignment);
    void EnsureBlock(int level);
    // A name of A NAME: in upper case, with CurrentSection as its block.
    // The names of a parse go to Anchors together when it ends.
    void AddAnchor(const std::string& name);
    // Hands the parse's anchors to Anchors in one pass: a sorted list
    // receives them in order of name, and under dupIgnore keeps of equal
    // names the earliest on the page; another list receives them in page order.
    void FlushAnchors();
    void StartRun();
    // Everything the FONT and BASEFONT attributes give; true when the
    // pushed font changed.
    bool ApplyFontTag(THtmlSymbol sym, bool fixed);
    bool ChangeSizeStep(THtmlSymbol sym);
    TParaAlign ReadParaAlign();

    // True for the symbols ParseElement handles.
    static bool IsElementSymbol(THtmlSymbol sym);
    static int FontSizeStep(bool fixed, int points);
    static std::unique_ptr<TMyFont> CreateHeadingFont(const TSectionList* doc, int level,
                                                      const TMyFont& baseFont);

private:
    struct TTableBuild;
    // Closes the open cell, if any, into its row.
    void FinishCell(TTableBuild& build);
    // ALIGN of the current tag; paNone when it has none or an unknown one.
    TParaAlign ReadCellAlign() const;
    // VALIGN of the current tag (top, middle, bottom), else Default.
    TVertAlign ReadCellVAlign(TVertAlign defaultAlign) const;
    void ParseBodyTag();
    void ParseTitle();
    void ParseBase();
    void ParseParagraph(int level);
    void ParseAnchor(int level);
    void ParseFile(TSectionList* document, TStringList* anchors, const std::string& fileName, bool asText);
    // Parses the selected source as HTML into the document; Prepare runs
    // first, inside the clean-up's reach. An open comment at the end raises,
    // or is dropped and told by ParsedOpenComment.
    template <class Prepare>
    void ParseSelectedAsHtml(TSectionList* document, TStringList* anchors, Prepare prepare,
                             bool dropOpenComment);
    void NewTextLine(std::string& line);
    void NewPreLine(std::string& line, int level);
    void HandOver(std::string& line);
    void ParsePreTag(std::string& line, int level, bool& done);

    std::unique_ptr<TParserShared> FShared;
    // The anchors of the parse under way, in page order.
    std::vector<std::pair<std::string, TSection*>> FAnchors;
};
