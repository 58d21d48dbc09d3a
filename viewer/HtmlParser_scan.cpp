// The scanner: character sources, line-end and tab folding, comments, tokens
// and attribute values.
#include "HtmlParser.h"

#include <cstring>

#include "Classes.h"
#include "ViewerBase.h"

namespace {

// clang-format off
inline bool IsLetter(char u) { return u >= 'A' && u <= 'Z'; }
// Letters pass IsLetter in upper case only, so callers test UpperChar there, while a digit is the
// same in CurrentChar and UpperChar.
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
// clang-format on

// Codes 0 to 12, 14 to 31, '&', '<' and '>' end a run of text.
inline bool IsTextStop(char c)
{
    // The cast keeps codes 128 to 255 inside text; as a signed char they would be negative and
    // count as below 32. Code 13 is let through because ReadText handles line ends itself.
    const auto u = static_cast<unsigned char>(c);
    return (u < 32 && u != 13) || c == '&' || c == '<' || c == '>';
}

// Appends only as much of more as still fits under limit. The size test comes first because limit
// - s.size() is unsigned and would wrap if s were already longer.
void AppendCut(std::string& s, std::string_view more, std::size_t limit)
{
    if (s.size() < limit)
        s.append(more.substr(0, limit - s.size()));
}

} // namespace

// Converts the whole string or fails: a blank or any other stray character gives false, and value
// is then left as it was, so callers set their own fallback. It takes decimal with an optional
// sign, or hexadecimal after '$', as ColorFromString passes it.
bool ReadInteger(std::string_view s, int32_t& value)
{
    std::size_t i = 0;
    if (s.empty())
        return false;
    if (s[0] == '$') {
        // At most eight digits may follow the '$', which is what fits in 32 bits without overflow.
        // "$FFFFFFFF" is accepted and comes out as -1.
        if (s.size() == 1 || s.size() > 9)
            return false;
        uint32_t v = 0;
        for (i = 1; i < s.size(); ++i) {
            const char c = Upper(s[i]);
            int digit;
            if (IsDigit(c))
                digit = c - '0';
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return false;
            v = v * 16 + uint32_t(digit);
        }
        value = static_cast<int32_t>(v);
        return true;
    }
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        i = 1;
    }
    // A sign with nothing after it is not a number.
    if (i == s.size())
        return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (!IsDigit(s[i]))
            return false;
        v = v * 10 + (s[i] - '0');
        // Stops before a long run of digits can overflow v, yet lets 2147483648 through, since
        // "-2147483648" is valid and the sign is applied only after the loop.
        if (v > int64_t(INT32_MAX) + 1)
            return false;
    }
    if (negative)
        v = -v;
    // Refuses the one magnitude the loop let through for the negative case: "2147483648" without a
    // minus ends here.
    if (v > INT32_MAX || v < INT32_MIN)
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

// ---- Character sources -------------------------------------------------------

THtmlScanner::THtmlScanner() : AttributeList(std::make_unique<TAttributeList>())
{
    TokenText.reserve(ShortStringMax + 1);
    FName.reserve(ShortStringMax + 1);
    FValue.reserve(ShortStringMax + 1);
}

THtmlScanner::~THtmlScanner() = default;

// The characters are not copied: FNext walks the caller's buffer, which must stay alive while it
// is being scanned. A null buffer or a length of zero or less gives an empty range, so the first
// read already delivers the end of input.
void THtmlScanner::SelectBuffer(const char* buffer, int32_t length)
{
    ReleaseSource();
    FKind = TSourceKind::Memory;
    FNext = buffer;
    FEnd = buffer && length > 0 ? buffer + length : buffer;
}

void THtmlScanner::SelectFile(TStream& file)
{
    ReleaseSource();
    FKind = TSourceKind::File;
    FSource = &file;
    FFileBuffer = std::make_unique<char[]>(FileBufferSize);
}

// The stream is only pointed to, as in SelectFile, and must outlive the scan. Its pieces go to
// FStreamBuffer, so no heap buffer is needed.
void THtmlScanner::SelectStream(TStream& stream)
{
    ReleaseSource();
    FKind = TSourceKind::Stream;
    FSource = &stream;
}

// Forgets the source but not the scanning state. The pushed-back character, the current character
// and a pending error belong to ResetScanner.
void THtmlScanner::ReleaseSource()
{
    FKind = TSourceKind::None;
    FNext = FEnd = nullptr;
    FSource = nullptr;
    FSourceDone = false;
    FFileBuffer.reset();
}

// Drops what an earlier input may have left, such as a pushed-back character or a pending comment
// error. CurrentChar becomes EofChar, so ReadToken reports syEof until a first character has been
// read.
void THtmlScanner::ResetScanner()
{
    FPushback = 0;
    FInComment = false;
    FOpenCommentPending = false;
    CurrentChar = UpperChar = EofChar;
    Symbol = syEof;
    TokenText.clear();
    HeadingLevel = 0;
}

// The buffer is used up: fill it again from the source, or deliver the end
// of input, which every source repeats from then on.
char THtmlScanner::Refill()
{
    switch (FKind) {
    case TSourceKind::File: {
        // Once a read has failed or a 26 has been met, the file is not read again, even if bytes
        // follow the 26.
        if (FSourceDone)
            return EofChar;
        const int32_t n = FSource->Read(FFileBuffer.get(), int32_t(FileBufferSize));
        if (n <= 0) {
            FSourceDone = true;
            return EofChar;
        }
        FNext = FFileBuffer.get();
        FEnd = FNext + n;
        // A byte 26 is the end of a text file.
        if (const void* stop = std::memchr(FNext, EofChar, std::size_t(n))) {
            FEnd = static_cast<const char*>(stop);
            FSourceDone = true;
        }
        // The 26 was the very first byte of the piece, so there is no character to hand out.
        if (FNext == FEnd)
            return EofChar;
        return *FNext++;
    }
    case TSourceKind::Stream: {
        // Pieces of at most 250 bytes; a short piece is followed by a 26.
        int32_t n = FSource->Read(FStreamBuffer, StreamPiece);
        if (n < 0)
            n = 0;
        // The 26 takes the place after the last byte read, which exists because n is below
        // StreamPiece. A full piece gets none; if the stream ends right there, the next call reads
        // nothing and delivers a lone 26.
        if (n < StreamPiece)
            FStreamBuffer[n++] = EofChar;
        FNext = FStreamBuffer;
        FEnd = FStreamBuffer + n;
        return *FNext++;
    }
    case TSourceKind::Memory:
    case TSourceKind::None:
        break;
    }
    return EofChar;
}

// ---- Folding and comments ----------------------------------------------------

char THtmlScanner::ReadFoldedChar()
{
    char c;
    if (FPushback != 0) {
        c = FPushback;
        FPushback = 0;
    } else {
        c = ReadSourceChar();
    }
    if (c == 10 || c == 13) {
        // CR LF, LF CR, CR and LF are one line end each.
        const char next = ReadSourceChar();
        // The character after a line end is swallowed only if it completes a pair. For CR CR LF
        // the second CR is pushed back, then pairs with the LF, so two line ends come out. What is
        // pushed back is still raw and is folded on its own turn.
        if (next != (c == 13 ? 10 : 13))
            FPushback = next;
        c = 13;
    } else if (c == 9) {
        c = ' ';
    } else if (c == EofChar && FInComment) {
        // Cleared before the throw, so that the error is raised once and later reads deliver
        // EofChar in the normal way.
        FInComment = false;
        throw EParseError();
    }
    return c;
}

// After "<!": up to and past the '>' that ends the comment. A dash comment
// ends at "--", further dashes, blanks and line ends, then '>'.
void THtmlScanner::SkipComment()
{
    FInComment = true;
    char c = ReadFoldedChar();
    bool dashes = false;
    if (c == '-') {
        c = ReadFoldedChar();
        // Only two dashes directly after "<!" open a dash comment. "<!DOCTYPE x>" and "<!-x>" both
        // end at their first '>'.
        dashes = c == '-';
    }
    if (!dashes) {
        while (c != '>')
            c = ReadFoldedChar();
    } else {
        // The closing dashes must be new ones: in "<!-->" the '>' is passed over and the search
        // for "--" goes on.
        c = ReadFoldedChar();
        for (;;) {
            while (c != '-')
                c = ReadFoldedChar();
            c = ReadFoldedChar();
            // A single dash is comment text, as in "<!-- a-b -->". After "--" and its trailing
            // blanks, any character other than '>' also sends the loop back to searching.
            if (c != '-')
                continue;
            while (c == '-')
                c = ReadFoldedChar();
            while (c == ' ' || c == 13)
                c = ReadFoldedChar();
            if (c == '>')
                break;
        }
    }
    FInComment = false;
}

// Delivers the next character outside comments into CurrentChar, with its upper-case form in
// UpperChar. A comment leaves no trace, so "a<!-- x -->b" reads as a, then b.
void THtmlScanner::ReadCharSlow()
{
    if (FOpenCommentPending) {
        FOpenCommentPending = false;
        throw EParseError();
    }
    for (;;) {
        const char c = ReadFoldedChar();
        if (c == '<') {
            // Reading the source directly is right here: ReadFoldedChar fills FPushback only after
            // a line end, so it is empty once a '<' has come back. A character other than '!' goes
            // into FPushback unfolded and is folded when it is read.
            const char next = ReadSourceChar();
            if (next == '!') {
                SkipComment();
                continue;
            }
            FPushback = next;
        }
        CurrentChar = c;
        UpperChar = Upper(c);
        return;
    }
}

void THtmlScanner::SkipBlanks()
{
    while (CurrentChar == ' ' || CurrentChar == 13)
        ReadChar();
}

// ---- Tokens ------------------------------------------------------------------

void THtmlScanner::ReadToken()
{
    TokenText.clear();
    // This test has to come before the one for EofChar, because ReadText sets both, and the error
    // would otherwise be lost behind a plain syEof.
    if (FOpenCommentPending) {
        FOpenCommentPending = false;
        throw EParseError();
    }
    if (CurrentChar == EofChar) {
        Symbol = syEof;
        return;
    }
    if (CurrentChar == '<') {
        ReadTag();
        return;
    }
    if (ReadEntity() || ReadText())
        return;
    // What gets here is a lone '>' or a control code, which neither ReadEntity nor ReadText takes.
    Symbol = syOtherChar;
    TokenText.assign(1, CurrentChar);
    ReadChar();
}

void THtmlScanner::ReadTag()
{
    ReadChar();
    bool endTag = false;
    if (UpperChar == '/') {
        endTag = true;
        ReadChar();
    }
    FName.clear();
    // Only letters belong to a name, so "H2" stops at the digit, which is then read as the heading
    // level. Letters beyond MaxNameLength are consumed but not stored.
    while (IsLetter(UpperChar)) {
        if (FName.size() < MaxNameLength)
            FName.push_back(UpperChar);
        ReadChar();
    }
    Symbol = TagSymbol(FName, endTag);
    SkipBlanks();
    HeadingLevel = 0;
    // "<H3>" gives level 3; "<H7>" leaves the level at 0, and the digit is skipped with the rest
    // of the tag.
    if ((Symbol == tgH || Symbol == enH) && UpperChar >= '1' && UpperChar <= '6') {
        HeadingLevel = UpperChar - '0';
        ReadChar();
    }
    // Other tags leave AttributeList untouched, so it still describes the last kept start tag.
    // Their attributes are read all the same, to find the '>' that really ends the tag.
    const bool keep = !endTag && IsKeptSymbol(Symbol);
    if (keep)
        AttributeList->Clear();
    while (ReadAttribute(keep)) {
    }
    while (UpperChar != '>' && UpperChar != EofChar)
        ReadChar();
    ReadChar();
}

// Reads one name with its optional value. It returns false at the first character that is not a
// letter, and ReadTag then skips to the '>'.
bool THtmlScanner::ReadAttribute(bool keep)
{
    SkipBlanks();
    if (!IsLetter(UpperChar))
        return false;
    FName.clear();
    while (IsLetter(UpperChar)) {
        if (FName.size() < MaxNameLength)
            FName.push_back(UpperChar);
        ReadChar();
    }
    const THtmlSymbol which = AttributeSymbol(FName);
    SkipBlanks();
    FValue.clear();
    // BORDER without a value counts as 1; "BORDER=0" replaces that with 0. Every other attribute
    // without a value has 0.
    int32_t value = which == atBorder ? 1 : 0;
    if (UpperChar == '=') {
        ReadChar();
        SkipBlanks();
        if (CurrentChar == '"' || CurrentChar == '\'')
            ReadQuotedValue(FValue, value);
        else if (UpperChar == '+' || UpperChar == '-' || IsDigit(UpperChar))
            ReadNumericValue(FValue, value);
        else
            ReadPlainValue(FValue);
    }
    if (keep)
        AttributeList->Add(new TAttribute(which, value, FValue));
    return true;
}

// Reads up to the matching quote, decoding entities and dropping line ends. A '>' or the end of
// input also closes the value, so a forgotten quote does not swallow the rest of the page; the '>'
// is left for ReadTag.
void THtmlScanner::ReadQuotedValue(std::string& text, int32_t& value)
{
    const char quote = CurrentChar;
    ReadChar();
    while (text.size() < ShortStringMax) {
        if (CurrentChar == quote || CurrentChar == '>' || CurrentChar == EofChar)
            break;
        if (CurrentChar == 13) {
            ReadChar();
        } else if (CurrentChar == '&') {
            // ReadEntity sets Symbol to syText, but ReadTag has already stored the tag's symbol
            // there, so it is put back.
            const THtmlSymbol saved = Symbol;
            ReadEntity();
            Symbol = saved;
            AppendCut(text, TokenText, ShortStringMax);
        } else {
            text.push_back(CurrentChar);
            ReadChar();
        }
    }
    if (CurrentChar == quote)
        ReadChar();
    // Trim characters 0 to 32 at both ends.
    std::size_t first = 0, last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= 32)
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= 32)
        --last;
    text = text.substr(first, last - first);
    std::string_view number = text;
    const auto percent = number.find('%');
    // The text keeps its percent sign while the number loses it: "50%" gives 50. The empty test is
    // needed because size() - 1 would then equal npos, the result of the failed find, and
    // remove_suffix would run on an empty view.
    if (!number.empty() && percent == number.size() - 1)
        number.remove_suffix(1);
    if (!ReadInteger(number, value))
        value = 0;
}

// Collects everything up to a blank, '%' or '>', so "12px" is stored as "12PX" with value 0.
// Blanks before the percent sign are allowed: "50 %" gives the text "50%" and the value 50.
void THtmlScanner::ReadNumericValue(std::string& text, int32_t& value)
{
    if (UpperChar == '+' || UpperChar == '-') {
        text.push_back(UpperChar);
        ReadChar();
    }
    while (UpperChar != ' ' && UpperChar != 13 && UpperChar != EofChar && UpperChar != '%' &&
           UpperChar != '>') {
        if (text.size() < ShortStringMax)
            text.push_back(UpperChar);
        ReadChar();
    }
    SkipBlanks();
    if (!ReadInteger(text, value))
        value = 0;
    if (CurrentChar == '%') {
        if (text.size() < ShortStringMax)
            text.push_back('%');
        ReadChar();
    }
}

// Stores CurrentChar, not UpperChar, since the case of an address or a name matters. Entities are
// not decoded here, unlike in a quoted value.
void THtmlScanner::ReadPlainValue(std::string& text)
{
    while (UpperChar != ' ' && UpperChar != 13 && UpperChar != EofChar && UpperChar != '>') {
        if (text.size() < ShortStringMax)
            text.push_back(CurrentChar);
        ReadChar();
    }
}

// Turns "&...;" into one character in TokenText, or spells it back as text if it is unknown. As
// the result is text, "&lt;" yields a '<' that can't open a tag. The semicolon is optional.
bool THtmlScanner::ReadEntity()
{
    if (UpperChar != '&')
        return false;
    Symbol = syText;
    ReadChar();
    // Large enough because the loops return at four digits or seven name characters.
    char collected[8];
    int count = 0;
    TokenText.clear();
    if (UpperChar == '#') {
        ReadChar();
        while (IsDigit(CurrentChar)) {
            collected[count++] = CurrentChar;
            ReadChar();
            // Four digits are given back unconverted, so "&#0065;" stays literal while "&#65;"
            // gives 'A'. The rest of the input follows as ordinary text.
            if (count == 4) {
                TokenText.assign("&#").append(collected, 4);
                return true;
            }
        }
        const bool semicolon = CurrentChar == ';';
        if (semicolon)
            ReadChar();
        // Stays -1 when no digit was found, so "&#;" falls through to the branch that spells it
        // back.
        int n = -1;
        if (count > 0) {
            n = 0;
            for (int i = 0; i < count; ++i)
                n = n * 10 + (collected[i] - '0');
        }
        if (n == 9)
            TokenText.assign(1, ' ');
        else if (n == 10 || (n >= 32 && n <= 255))
            TokenText.assign(1, char(n));
        else {
            TokenText.assign("&#").append(collected, std::size_t(count));
            if (semicolon)
                TokenText.push_back(';');
        }
        return true;
    }
    while (IsLetter(UpperChar) || IsDigit(UpperChar)) {
        collected[count++] = CurrentChar;
        ReadChar();
        // The longest name in EntityNames has six characters, so seven can't match any.
        if (count == 7) {
            TokenText.assign(1, '&').append(collected, 7);
            return true;
        }
    }
    const bool semicolon = CurrentChar == ';';
    if (semicolon)
        ReadChar();
    const std::string_view name(collected, std::size_t(count));
    const int c = EntityChar(name);
    if (c >= 0) {
        TokenText.assign(1, char(c));
    } else {
        TokenText.assign(1, '&').append(name);
        if (semicolon)
            TokenText.push_back(';');
    }
    return true;
}

// Gathers a run of text up to MaxTextToken characters; a longer run continues in the next token.
// Outside InPre a run of blanks and line ends becomes one blank, while inside it each one is kept.
bool THtmlScanner::ReadText()
{
    try {
        while (TokenText.size() < MaxTextToken && !IsTextStop(CurrentChar)) {
            if (!InPre && (CurrentChar == ' ' || CurrentChar == 13)) {
                TokenText.push_back(' ');
                SkipBlanks();
            } else {
                TokenText.push_back(CurrentChar);
                ReadChar();
            }
        }
    } catch (const EParseError&) {
        // Input ended inside a comment: the text before it is still a token,
        // and the error comes with the next read.
        if (TokenText.empty())
            throw;
        FOpenCommentPending = true;
        CurrentChar = UpperChar = EofChar;
    }
    if (TokenText.empty())
        return false;
    Symbol = syText;
    return true;
}
