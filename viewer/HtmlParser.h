// The HTML parser: scanner, vocabulary tables, body loop and entry points.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "SysUtils.h"

// ---- Symbols ---------------------------------------------------------------

// One symbol per start tag of the tag table (in its order), one per end tag
// of its first 43 rows, one per attribute name, and the special symbols.
enum THtmlSymbol : uint8_t {
    // start tags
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

// An optional sign and decimal digits, or '$' and hexadecimal digits, in
// 32 bits; false on anything else, an empty text included.
bool ReadInteger(std::string_view s, int32_t& value);

// ---- Errors ------------------------------------------------------------------

class EParseError : public Exception {
public:
    EParseError() : Exception("Open Comment at End of HTML File") {}
};

// ---- Scanner -----------------------------------------------------------------

class TAttributeList;
class TStream;

// The character sources and the tokenizer. One character source is active;
// characters are taken from an in-place buffer, and only a buffer's refill
// goes through the source, so no character costs a call or an allocation.
class THtmlScanner {
public:
    static constexpr char EofChar = 26;
    static constexpr std::size_t FileBufferSize = 2000;
    static constexpr int32_t StreamPiece = 250;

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

    void ReadChar();
    void SkipBlanks();
    void ReadToken();
    bool ReadEntity();

    char CurrentChar = EofChar;
    char UpperChar = EofChar;
    THtmlSymbol Symbol = syEof;
    std::string TokenText;      // at most 150 characters
    int HeadingLevel = 0;
    std::unique_ptr<TAttributeList> AttributeList;
    bool InPre = false;

private:
    enum class TSourceKind : uint8_t { None, Memory, File, Stream };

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
    std::string FName;
    std::string FValue;
};
