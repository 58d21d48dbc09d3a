// The vocabulary tables of the scanner and the parser: tag, attribute,
// entity and colour names, the tags whose attributes are kept, and the
// ALIGN words.
#include "HtmlParser.h"

namespace {

// The first 43 tag rows have both a start and an end symbol, the other 15 only a start symbol. The
// asserts below check the lengths of the two symbol ranges, not their order.
constexpr int TagRows = 58;
constexpr int TagRowsWithEnd = 43;
static_assert(tgPage - tgHtml + 1 == TagRows);
static_assert(enNoframes - enHtml + 1 == TagRowsWithEnd);

// A row's index is the offset of its symbol from tgHtml, and for the first 43 rows also from
// enHtml. A tag added or moved here must move alike in the enumeration, or names silently map to
// the wrong symbols. Tags with an end symbol must stay ahead of LI, the first row without one.
constexpr std::string_view TagNames[TagRows] = {
    "HTML", "TITLE",    "BODY",     "HEAD",       "B",        "I",      "H",     "EM",  "STRONG", "U",
    "CITE", "VAR",      "TT",       "CODE",       "KBD",      "SAMP",   "OL",    "UL",  "DIR",    "MENU",
    "DL",   "A",        "ADDRESS",  "BLOCKQUOTE", "PRE",      "CENTER", "TABLE", "TD",  "TH",     "CAPTION",
    "FORM", "TEXTAREA", "SELECT",   "OPTION",     "FONT",     "SUB",    "SUP",   "BIG", "SMALL",  "P",
    "MAP",  "FRAMESET", "NOFRAMES", "LI",         "BR",       "HR",     "DD",    "DT",  "IMG",    "BASE",
    "TR",   "BUTTON",   "INPUT",    "SELECTED",   "BASEFONT", "AREA",   "FRAME", "PAGE"};

// Rows of the attribute table; VALUE stands twice, the first row wins.
struct TAttributeRow {
    std::string_view Name;
    THtmlSymbol Sym;
};
// clang-format off
constexpr TAttributeRow AttributeRows[] = {
    {"HREF", atHref}, {"NAME", atName}, {"SRC", atSrc}, {"ALT", atAlt},
    {"ALIGN", atAlign}, {"TEXT", atText}, {"BGCOLOR", atBgcolor},
    {"LINK", atLink}, {"BACKGROUND", atBackground}, {"COLSPAN", atColspan},
    {"ROWSPAN", atRowspan}, {"BORDER", atBorder},
    {"CELLPADDING", atCellpadding}, {"CELLSPACING", atCellspacing},
    {"VALIGN", atValign}, {"WIDTH", atWidth}, {"START", atStart},
    {"VALUE", atValue}, {"TYPE", atType}, {"CHECKBOX", atCheckbox},
    {"RADIO", atRadio}, {"METHOD", atMethod}, {"ACTION", atAction},
    {"CHECKED", atChecked}, {"SIZE", atSize}, {"MAXLENGTH", atMaxlength},
    {"COLS", atCols}, {"ROWS", atRows}, {"MULTIPLE", atMultiple},
    {"VALUE", atValue}, {"SELECTED", atSelected}, {"FACE", atFace},
    {"COLOR", atColor}, {"TRANSP", atTransp}, {"CLEAR", atClear},
    {"ISMAP", atIsmap}, {"BORDERCOLOR", atBordercolor}, {"USEMAP", atUsemap},
    {"SHAPE", atShape}, {"COORDS", atCoords}, {"NOHREF", atNohref},
    {"HEIGHT", atHeight}, {"PLAIN", atPlain}, {"TARGET", atTarget},
    {"NORESIZE", atNoresize}, {"SCROLLING", atScrolling},
    {"HSPACE", atHspace}};
// clang-format on
static_assert(sizeof(AttributeRows) / sizeof(AttributeRows[0]) == 47);

// Rows 1 to 4 name & < > "; row j from 5 on gives code j + 155. The two
// unnamed rows (codes 215 and 247) are empty and match nothing.
constexpr int EntityRows = 100;
// Case matters, as some names differ in nothing else: Agrave is row 37 and gives 37 + 155 = 192,
// agrave is row 69 and gives 224. The position is the code, so no row can be dropped or inserted.
constexpr std::string_view EntityNames[EntityRows] = {
    "amp",    "lt",     "gt",     "quot",   "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",
    "brvbar", "sect",   "uml",    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",
    "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",
    "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute",
    "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "",
    "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",
    "igrave", "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde",
    "ouml",   "",       "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// The start tags whose attributes the scanner keeps for the parser.
constexpr THtmlSymbol KeptTags[] = {tgBody, tgH,       tgOl,       tgUl,       tgA,      tgTable,  tgTd,
                                    tgTh,   tgCaption, tgForm,     tgTextarea, tgSelect, tgOption, tgFont,
                                    tgP,    tgMap,     tgFrameset, tgBr,       tgHr,     tgImg,    tgBase,
                                    tgTr,   tgInput,   tgBasefont, tgArea,     tgFrame};

// Turns the list into one flag per tag row, so that the test is a single index. It runs at compile
// time, where a symbol in KeptTags outside the tag rows is an index out of range and stops the
// build.
constexpr std::array<bool, TagRows> MakeKeptRows()
{
    std::array<bool, TagRows> rows{};
    for (const THtmlSymbol sym : KeptTags)
        rows[sym - tgHtml] = true;
    return rows;
}
constexpr std::array<bool, TagRows> KeptRows = MakeKeptRows();

// Colour names in the order they are tried, with their RRGGBB.
struct TColorRow {
    std::string_view Name;
    uint32_t Rgb;
};
constexpr TColorRow ColorRows[16] = {
    {"BLACK", 0x000000},  {"MAROON", 0x800000},  {"GREEN", 0x008000}, {"OLIVE", 0x808000},
    {"NAVY", 0x000080},   {"PURPLE", 0x800080},  {"TEAL", 0x008080},  {"GRAY", 0x808080},
    {"SILVER", 0xC0C0C0}, {"RED", 0xFF0000},     {"LIME", 0x00FF00},  {"YELLOW", 0xFFFF00},
    {"BLUE", 0x0000FF},   {"FUCHSIA", 0xFF00FF}, {"AQUA", 0x00FFFF},  {"WHITE", 0xFFFFFF}};

// RRGGBB to a colour value with red in the low byte.
int32_t RgbToColor(uint32_t v)
{
    // Red and blue change places and green stays: MAROON, 0x800000, becomes 0x000080. Bits above
    // the low 24 are dropped.
    return int32_t(((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF));
}

} // namespace

// Relies on start and end symbols running in the same order. A start tag without an end symbol,
// such as tgBr, gives syUnknownTag, as does a symbol that is no start tag.
THtmlSymbol EndSymbolOf(THtmlSymbol start)
{
    if (start >= tgHtml && start < tgHtml + TagRowsWithEnd)
        return THtmlSymbol(enHtml + (start - tgHtml));
    return syUnknownTag;
}

// The comparison is exact and the table is in capitals, so the caller has to pass the name in
// capitals.
THtmlSymbol TagSymbol(std::string_view name, bool endTag)
{
    for (int row = 0; row < TagRows; ++row) {
        if (name == TagNames[row]) {
            if (!endTag)
                return THtmlSymbol(tgHtml + row);
            // A known name can still fail as an end tag: BR is row 44, past the 43 with end
            // symbols.
            return row < TagRowsWithEnd ? THtmlSymbol(enHtml + row) : syUnknownTag;
        }
    }
    return syUnknownTag;
}

// Takes capitals too. SELECTED is both a tag and an attribute, so the caller must know which kind
// of name it holds.
THtmlSymbol AttributeSymbol(std::string_view name)
{
    for (const auto& row : AttributeRows)
        if (name == row.Name)
            return row.Sym;
    return syUnknownAttr;
}

bool IsKeptSymbol(THtmlSymbol sym)
{
    // The range test has to come first, since it keeps the index inside KeptRows for end tags,
    // attributes and the scanner's own symbols.
    return sym >= tgHtml && sym <= tgPage && KeptRows[sym - tgHtml];
}

// The reverse of the two lookups: a start tag gives its bare name, an end tag the name after a
// slash, and symbols without a name in the tables a word beginning with #.
std::string SymbolName(THtmlSymbol sym)
{
    if (sym >= tgHtml && sym <= tgPage)
        return std::string(TagNames[sym - tgHtml]);
    if (sym >= enHtml && sym <= enNoframes) {
        std::string name = "/";
        name += TagNames[sym - enHtml];
        return name;
    }
    for (const auto& row : AttributeRows)
        if (row.Sym == sym)
            return std::string(row.Name);
    switch (sym) {
    // clang-format off
    case syUnknownAttr: return "#attribute";
    case syOtherChar: return "#char";
    case syUnknownTag: return "#tag";
    case syText: return "#text";
    case syEof: return "#eof";
    case syEol: return "#eol";
    default: return "#?";
        // clang-format on
    }
}

int EntityChar(std::string_view name)
{
    // Without this test an empty name would match the first unnamed row and come back as code 215.
    if (name.empty())
        return -1;
    for (int row = 0; row < EntityRows; ++row) {
        if (name == EntityNames[row]) {
            switch (row) {
            // clang-format off
            case 0: return '&';
            case 1: return '<';
            case 2: return '>';
            case 3: return '"';
            // The index counts from 0 and the codes from row 1, hence the + 1: nbsp, at index 4,
            // gives 160.
            default: return row + 1 + 155;
                // clang-format on
            }
        }
    }
    return -1;
}

// The words are matched in lower case. The fallback lets a caller tell a missing or unknown word
// from a real choice: ReadCellAlign passes paNone, so that the alignment of the row or the default
// stands.
TParaAlign ParaAlignOf(std::string_view word, TParaAlign otherwise)
{
    if (word == "left")
        return paLeft;
    if (word == "center")
        return paCenter;
    if (word == "right")
        return paRight;
    return otherwise;
}

// On false the caller's colour is left as it was, so a default set beforehand survives.
bool ColorFromString(const std::string& text, int32_t& color)
{
    if (text.empty())
        return false;
    // The cut cannot produce a false match, as the longest name has 7 letters and a longer text
    // keeps up to 10.
    const std::string name = UpperCase(text.substr(0, 10));
    for (const auto& row : ColorRows) {
        if (name == row.Name) {
            color = RgbToColor(row.Rgb);
            return true;
        }
    }
    // The $ marks the digits as hexadecimal, and the first # is taken out wherever it stands. So
    // #FF8000 becomes $#FF8000, then $FF8000, and ends as the colour 0x0080FF; FF8000 without the
    // # gives the same.
    std::string hex = "$" + text;
    if (const auto sharp = hex.find('#'); sharp != std::string::npos)
        hex.erase(sharp, 1);
    int32_t v;
    if (!ReadInteger(hex, v))
        return false;
    color = RgbToColor(uint32_t(v));
    return true;
}
