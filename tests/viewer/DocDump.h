// A compact text form of a parsed document, for tests that compare what the
// parser built with what a table of cases expects.
#pragma once

#include <cstdint>
#include <string>

class TSectionList;
class TStringList;

// One line per block, in document order:
//   text blocks   "S<level> a<align>[ clear<n>][ kind<n> #<item>]: " then the runs
//   preformatted  "pre<level>: " then the runs
//   list items    "ul<level>[ plain]", "ol<level> #<number>" or "dl<level>", then
//                 " kind<n>" when ItemKind is not the class's and " a<align>"
//                 when not left, then ": " and the runs
//   spaces        "para", "hspace<level>"; rules "hr <thickness> <width>[%]"; "page"
//   tables        "table[ border] a<align> sp<spacing> in<inset>[ w<width>[%]][ #<bg>]
//                 [ bordercolor #<colour>]", then indented by two: "caption" (or
//                 "caption bottom") when the caption has blocks, and per row "row"
//                 with its cells, "cell[ span <cols>x<rows>][ w<width>[%]] v<valign>
//                 [ #<bg>]" or "placeholder r<rows>"; each body's blocks follow
//                 indented under their cell or caption
// A run that holds characters (or the first run of an empty block) is
// "[<nominal><B><I><U><F>[ sub|sup][ '<face>'][ #<colour>][ -><href>][ @<target>]]"
// followed by its text in double quotes; the face and colour show only when
// they differ from the document's default name (or fixed-pitch name) and
// text colour. Image markers show as {img}, control markers as {ctl}, other
// characters below 32 and above 126 as \xNN.
// Then each form: 'form "<method>" "<action>"' and one indented line per
// control: its kind, "name"="value" and what the kind adds (size, limit,
// checked, rows, options as "text"="value" with * when selected, lines).
// Then each map: 'map "<NAME>" <area count>'.
// With anchors, each anchor follows as "#<NAME> -> <block index>" (-1 when
// its block is not in the document, "none" without block).
std::string DocDump(const TSectionList& doc, const TStringList* anchors = nullptr);
// The text with characters below 32 and above 126, and the backslash, as \xNN.
std::string Escaped(const std::string& text);
// A colour value in hexadecimal, at least six digits.
std::string HexColor(int32_t color);
