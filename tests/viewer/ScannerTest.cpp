// The HTML scanner: tokens, attributes, references, comments and sources.
#include <gtest/gtest.h>

#include <string>

#include "Classes.h"
#include "DocDump.h"
#include "HtmlParser.h"
#include "ViewerBase.h"

namespace {

// The current token in a compact form: "text", ?c for a single character,
// <TAG NAME=text:value ...> with the kept attributes.
std::string Describe(const THtmlScanner& s)
{
    // Text, single characters and unknown tags return here; the other symbols fall through to the
    // tag format below.
    switch (s.Symbol) {
    // clang-format off
    case syText: return '"' + Escaped(s.TokenText) + '"';
    // Written without quotes, so a stray ?> can't be taken for the text token ">" that &gt; gives.
    case syOtherChar: return '?' + Escaped(s.TokenText);
    case syUnknownTag: return "<#tag>";
    default: break;
        // clang-format on
    }
    std::string out = "<" + SymbolName(s.Symbol);
    // All heading levels share one symbol, so the level is added by hand: <h3> gives H3, while
    // <H7> is out of range and gives H0.
    if (s.Symbol == tgH || s.Symbol == enH)
        out += std::to_string(s.HeadingLevel);
    // For other tags the list still holds the attributes of the last kept tag; without this test
    // the <b> in <a href=x><b> would print HREF=x.
    if (IsKeptSymbol(s.Symbol)) {
        for (int i = 0; i < s.AttributeList->Count(); ++i) {
            const TAttribute* a = s.AttributeList->Item(i);
            out += ' ' + SymbolName(THtmlSymbol(a->Which)) + '=' + Escaped(a->Text) + ':' +
                std::to_string(a->Value);
        }
    }
    return out + '>';
}

// Needs a source selected on the scanner beforehand. Joins the descriptions with single spaces;
// spaces that belong to a text token stay visible inside its quotes.
std::string ScanAll(THtmlScanner& s)
{
    std::string out;
    // Loads the first character, which ReadToken expects to find waiting.
    s.ReadChar();
    // The bound turns a scanner that never reaches the end into a failed comparison, marked "(no
    // end)", instead of a test that hangs.
    for (int guard = 0; guard < 100000; ++guard) {
        s.ReadToken();
        if (s.Symbol == syEof)
            return out;
        if (!out.empty())
            out += ' ';
        out += Describe(s);
    }
    return out + " (no end)";
}

// Passes the length explicitly, so zero bytes in the string reach the scanner as input. Parse
// errors pass through to the caller.
std::string Scan(const std::string& html, bool inPre = false)
{
    THtmlScanner s;
    s.SelectBuffer(html.data(), int32_t(html.size()));
    s.InPre = inPre;
    return ScanAll(s);
}

struct TCase {
    const char* Html;
    const char* Tokens;
};

// EXPECT_EQ lets the remaining rows run after a mismatch, and the escaped input in the message
// tells which row failed.
void RunCases(const TCase* cases, std::size_t n, bool inPre = false)
{
    for (std::size_t i = 0; i < n; ++i)
        EXPECT_EQ(Scan(cases[i].Html, inPre), cases[i].Tokens) << "input: " << Escaped(cases[i].Html);
}

} // namespace

// A < opens a tag even before a space, and > closes it even inside quotes, so 'a>b.gif' is cut to
// a. Quoted values lose line ends and comments and have their references decoded; unquoted ones
// keep &amp; as written. The number after the colon is 0 when the text doesn't read as one: 50%
// gives 50, $1F gives 31, 5%% gives 0. Repeated attributes are all kept, in order.
TEST(ScannerTest, TagsAndAttributes)
{
    const TCase cases[] = {
        {"a < b c > d", "\"a \" <#tag> \" d\""},
        {"< B>x", "<#tag> \"x\""},
        {"<b>x</B>", "<B> \"x\" </B>"},
        {"</BR></li></TR></IMG><br>", "<#tag> <#tag> <#tag> <#tag> <BR>"},
        {"<blink>x</blink>", "<#tag> \"x\" <#tag>"},
        {"<h3 align=center>", "<H3 ALIGN=center:0>"},
        {"<H7>", "<H0>"},
        {"<H 2></h4>", "<H2> </H4>"},
        {"<img ismap border>", "<IMG ISMAP=:0 BORDER=:1>"},
        {"<img border=''>", "<IMG BORDER=:0>"},
        {"<img border=3 foo=bar>", "<IMG BORDER=3:3 #attribute=bar:0>"},
        {"<font size=+2>", "<FONT SIZE=+2:2>"},
        {"<font size=-1 color=\"#FF0000\">", "<FONT SIZE=-1:-1 COLOR=#FF0000:0>"},
        {"<img width='50%'>", "<IMG WIDTH=50%:50>"},
        {"<img width=50 %>", "<IMG WIDTH=50%:50>"},
        {"<img width=\" 7% \">", "<IMG WIDTH=7%:7>"},
        {"<img width=\"5%%\">", "<IMG WIDTH=5%%:0>"},
        {"<img width=\"$1F\">", "<IMG WIDTH=$1F:31>"},
        {"<img src=2page.gif>", "<IMG SRC=2PAGE.GIF:0>"},
        {"<img src=Page.GIF>", "<IMG SRC=Page.GIF:0>"},
        {"<img src='a>b.gif'>", "<IMG SRC=a:0> \"b.gif'\" ?>"},
        {"<a href='x\r\ny'>", "<A HREF=xy:0>"},
        {"<a href=\"a&amp;b&lt;\">", "<A HREF=a&b<:0>"},
        {"<a href=a&amp;b>", "<A HREF=a&amp;b:0>"},
        {"<a href=\"x<!-- c -->y\">", "<A HREF=xy:0>"},
        {"<a href = \"x\" name = y>", "<A HREF=x:0 NAME=y:0>"},
        {"<a href=>x", "<A HREF=:0> \"x\""},
        {"<td value=1 value=2>", "<TD VALUE=1:1 VALUE=2:2>"},
        {"<p align=right>", "<P ALIGN=right:0>"},
        {"<body bgcolor=white text=#000000 link=\"blue\">",
         "<BODY BGCOLOR=white:0 TEXT=#000000:0 LINK=blue:0>"},
        {"<a href=\"x\" target=_top>", "<A HREF=x:0 TARGET=_top:0>"},
    };
    RunCases(cases, std::size(cases));
}

// Tags outside the kept set leave the attribute list of the last kept tag.
TEST(ScannerTest, OnlyKeptTagsRefillTheAttributes)
{
    // The name attributes sit on a <b> and on an end tag, both outside the kept set, so they must
    // be read past without replacing href.
    const std::string html = "<a href=x><b name=y></a name=z><i>";
    THtmlScanner s;
    s.SelectBuffer(html.data(), int32_t(html.size()));
    s.ReadChar();
    for (const THtmlSymbol expected : {tgA, tgB, enA, tgI}) {
        s.ReadToken();
        ASSERT_EQ(s.Symbol, expected);
        // Must be an ASSERT: the lines below take item 0, which an empty list doesn't have.
        ASSERT_EQ(s.AttributeList->Count(), 1);
        EXPECT_EQ(s.AttributeList->Item(0)->Which, atHref);
        EXPECT_EQ(s.AttributeList->Item(0)->Text, "x");
    }
    s.ReadToken();
    EXPECT_EQ(s.Symbol, syEof);
}

// Values hold 255 characters. An unquoted value drops its surplus, but a quoted one stops at the
// limit and the scanner goes on reading inside the quotes: of 300 letters, the last 45 and the
// quote become one unknown attribute.
TEST(ScannerTest, LongNamesAndValuesAreCut)
{
    const std::string longName(400, 'B');
    EXPECT_EQ(Scan("<" + longName + ">x"), "<#tag> \"x\"");

    const std::string value(300, 'v');
    const std::string cut(255, 'v');
    EXPECT_EQ(Scan("<a href=" + value + ">"), "<A HREF=" + cut + ":0>");
    EXPECT_EQ(Scan("<a href=\"" + value + "\">"), "<A HREF=" + cut + ":0 #attribute=:0>");
    // The rest of a cut quoted value reads as further attributes.
    EXPECT_EQ(Scan("<a href=\"" + cut + "name=q\">"), "<A HREF=" + cut + ":0 NAME=q\":0>");
    // A decoded reference counts as one character: 254 letters and the & make 255, so the &lt;
    // after them no longer fits.
    EXPECT_EQ(Scan("<a href=\"" + std::string(254, 'v') + "&amp;&lt;\">"),
              "<A HREF=" + std::string(254, 'v') + "&:0>");
}

// A decoded reference is a text token of its own, and its semicolon may be missing. Names are
// case-sensitive, so &AMP; stays as written, as do numbers without a character, such as 7, 0 or
// 256. At most three digits are taken: &#065 is A, but &#0065; stays literal and splits before its
// semicolon.
TEST(ScannerTest, CharacterReferences)
{
    const TCase cases[] = {
        {"&lt;b&gt;", "\"<\" \"b\" \">\""},
        {"&amp;&quot;", "\"&\" \"\"\""},
        {"&nbsp x", "\"\\xA0\" \" x\""},
        {"&AMP;", "\"&AMP;\""},
        {"&frac14;&yuml;&Agrave", "\"\\xBC\" \"\\xFF\" \"\\xC0\""},
        {"&abcdefg;", "\"&abcdefg\" \";\""},
        {"&abcdef;", "\"&abcdef;\""},
        {"& x", "\"&\" \" x\""},
        {"&;", "\"&;\""},
        {"&#65;&#065", "\"A\" \"A\""},
        {"&#0065;", "\"&#0065\" \";\""},
        {"&#9;&#10;&#32;", "\" \" \"\\x0A\" \" \""},
        {"&#7;&#300;&#;&#0;", "\"&#7;\" \"&#300;\" \"&#;\" \"&#0;\""},
        {"&#x41;", "\"&#\" \"x41;\""},
        // 128 to 159 are the code page's characters (dashes, quotes).
        {"&#150;&#147;&#128;", "\"\\x96\" \"\\x93\" \"\\x80\""},
        {"&#255;&#256;", "\"\\xFF\" \"&#256;\""},
    };
    RunCases(cases, std::size(cases));
}

TEST(ScannerTest, TextAndSingleCharacters)
{
    const TCase cases[] = {
        {"a  \t b\r\n\r\nc", "\"a b c\""},
        {"x>y", "\"x\" ?> \"y\""},
        // clang-format off
        {"a\x02" "b", "\"a\" ?\\x02 \"b\""},
        {"ab\x1A" "cd", "\"ab\""},
        // clang-format on
        {"<b\x1A>x", "<B> ?> \"x\""},
        {"\xE9t\xE9", "\"\\xE9t\\xE9\""},
        {"<", "<#tag>"},
        {"a<", "\"a\" <#tag>"},
    };
    RunCases(cases, std::size(cases));
    // Kept out of the table because a plain C string would end at the zero byte.
    EXPECT_EQ(Scan(std::string("a\0b", 3)), "\"a\" ?\\x00 \"b\"");

    // Text tokens hold at most 100 characters, so 250 come out as 100, 100 and 50.
    const std::string long250(250, 'a');
    EXPECT_EQ(Scan(long250),
              "\"" + std::string(100, 'a') + "\" \"" + std::string(100, 'a') + "\" \"" +
                  std::string(50, 'a') + "\"");
}

// In preformatted text CR LF and LF CR each count as one line end, while the same character twice
// counts as two. A tab becomes one space, and runs of spaces are kept.
TEST(ScannerTest, LineEndsAndTabsFold)
{
    const TCase cases[] = {
        {"a\r\nb", "\"a\\x0Db\""},
        {"a\n\rb", "\"a\\x0Db\""},
        {"a\rb", "\"a\\x0Db\""},
        {"a\nb", "\"a\\x0Db\""},
        {"a\r\rb", "\"a\\x0D\\x0Db\""},
        {"a\n\nb", "\"a\\x0D\\x0Db\""},
        {"a\r\n\r\nb", "\"a\\x0D\\x0Db\""},
        {"a\tb  c", "\"a b  c\""},
        {"a<\nb", "\"a\" <#tag>"},
    };
    RunCases(cases, std::size(cases), true);
}

// A comment leaves no token and doesn't split the text around it. It ends at two dashes followed
// by >, with further dashes or white space allowed between. The opening dashes don't count towards
// the end, so <!--> is still open. Without two dashes after <! the first > ends it.
TEST(ScannerTest, CommentsVanish)
{
    const TCase cases[] = {
        {"a<!-- x -->b", "\"ab\""},
        {"a<!-- a -- b -->b", "\"ab\""},
        {"<!---->x", "\"x\""},
        {"<!-- -->x", "\"x\""},
        {"<!-- a -- -- >x", "\"x\""},
        {"<!-- a ---\r\n  >x", "\"x\""},
        {"<!-- a -- - ->x-->y", "\"y\""},
        {"<!-->x-->y", "\"y\""},
        {"<!--->x-->y", "\"y\""},
        {"<!DOCTYPE html>x", "\"x\""},
        {"<!>x", "\"x\""},
        {"<!-x>y", "\"y\""},
        {"<!--a--><!--b-->c", "\"c\""},
        {"<b<!-- x -->>y", "<B> \"y\""},
    };
    RunCases(cases, std::size(cases));
}

TEST(ScannerTest, OpenCommentRaises)
{
    for (const char* html :
         {"<!", "a<!-- x", "<!-->", "<!--->", "<!x", "<!-- a -- b", "<a href=\"<!-- x\">"}) {
        // Caught by hand so that the message can be compared too; another exception type escapes
        // and fails the test.
        try {
            Scan(html);
            ADD_FAILURE() << "no error for " << html;
        } catch (const EParseError& e) {
            EXPECT_STREQ(e.what(), "Open Comment at End of HTML File");
        }
    }
}

// A stream that hands out at most Chunk bytes per read.
class TChunkStream : public TMemoryStream {
public:
    explicit TChunkStream(int32_t chunk) : Chunk(chunk) {}
    int32_t Read(void* buffer, int32_t count) override
    {
        // Reading less than asked, though more data follows, imitates a source that delivers in
        // pieces.
        return TMemoryStream::Read(buffer, count < Chunk ? count : Chunk);
    }
    int32_t Chunk;
};

TEST(ScannerTest, SourcesAgree)
{
    // Tags, references and line ends across the 250- and 2000-byte borders.
    std::string html;
    // The growing numbers change the length of the pieces, so the borders fall at varying places
    // within them.
    for (int i = 0; html.size() < 5000; ++i)
        html += "<a href=\"p" + std::to_string(i) + ".htm\">w&amp;" + std::to_string(i) +
            "</a>\r\n<!-- c -->";
    const std::string expected = Scan(html);
    // The first size exceeds the whole input and never shortens a read; the second caps each read
    // at 250 bytes.
    for (const int32_t chunk : {1 << 20, 250}) {
        TChunkStream file(chunk);
        file.WriteBuffer(html.data(), int32_t(html.size()));
        // Writing leaves the position at the end, so the stream is rewound before the scan, and
        // again for the second scanner.
        file.SetPosition(0);
        THtmlScanner s;
        s.SelectFile(file);
        EXPECT_EQ(ScanAll(s), expected) << "file source, reads of " << chunk;

        file.SetPosition(0);
        THtmlScanner t;
        t.SelectStream(file);
        EXPECT_EQ(ScanAll(t), expected) << "stream source, reads of " << chunk;
    }
}

TEST(ScannerTest, EndOfInputPerSource)
{
    // A 26 in a text file is its end, also inside a tag.
    const std::string html = "ab<b\x1A>cd";
    TMemoryStream file;
    file.WriteBuffer(html.data(), int32_t(html.size()));
    file.SetPosition(0);
    THtmlScanner s;
    s.SelectFile(file);
    EXPECT_EQ(ScanAll(s), "\"ab\" <B>");
    // In a buffer the 26 only closes the tag; the > after it is then a character of its own and
    // the scan goes on.
    EXPECT_EQ(Scan(html), "\"ab\" <B> ?> \"cd\"");

    // A short read of the stream source is followed by the end character.
    TChunkStream stream(3);
    stream.WriteBuffer("abcdef", 6);
    stream.SetPosition(0);
    THtmlScanner t;
    t.SelectStream(stream);
    EXPECT_EQ(ScanAll(t), "\"abc\"");

    // Past the end every source keeps giving the end of input.
    THtmlScanner u;
    u.SelectBuffer("x", 1);
    u.ReadChar();
    u.ReadToken();
    for (int i = 0; i < 3; ++i) {
        u.ReadToken();
        EXPECT_EQ(u.Symbol, syEof);
    }
}

// The lookups expect upper-case names; the flag asks for the end tag, which LI doesn't have.
TEST(ScannerTest, VocabularyTables)
{
    EXPECT_EQ(TagSymbol("HTML", false), tgHtml);
    EXPECT_EQ(TagSymbol("PAGE", false), tgPage);
    EXPECT_EQ(TagSymbol("NOFRAMES", true), enNoframes);
    EXPECT_EQ(TagSymbol("LI", true), syUnknownTag);
    EXPECT_EQ(TagSymbol("html", false), syUnknownTag);
    EXPECT_EQ(EndSymbolOf(tgFont), enFont);
    EXPECT_EQ(EndSymbolOf(tgBr), syUnknownTag);
    EXPECT_EQ(AttributeSymbol("HSPACE"), atHspace);
    EXPECT_EQ(AttributeSymbol("VALUE"), atValue);
    EXPECT_EQ(AttributeSymbol("VSPACE"), syUnknownAttr);

    int kept = 0;
    for (int s = 0; s < SymbolCount; ++s)
        kept += IsKeptSymbol(THtmlSymbol(s));
    // The total catches a symbol added to or dropped from the kept set that the two lists below
    // don't mention.
    EXPECT_EQ(kept, 26);
    for (const THtmlSymbol s : {tgBody, tgH, tgA, tgP, tgFrameset, tgBr, tgBasefont, tgFrame})
        EXPECT_TRUE(IsKeptSymbol(s)) << SymbolName(s);
    for (const THtmlSymbol s : {tgHtml, tgB, tgDl, tgNoframes, tgLi, tgPage, enBody})
        EXPECT_FALSE(IsKeptSymbol(s)) << SymbolName(s);

    // Rows 5 to 100 run through 160 to 255; 215 and 247 have no name.
    int named = 0;
    for (const char* name : {"nbsp", "yuml", "Ouml", "Oslash", "ouml", "oslash", "THORN", "thorn"})
        named += EntityChar(name) >= 0;
    EXPECT_EQ(named, 8);
    // These four lie on either side of the unnamed 215 and 247, where a table that forgot a gap
    // would be off by one.
    EXPECT_EQ(EntityChar("Ouml"), 214);
    EXPECT_EQ(EntityChar("Oslash"), 216);
    EXPECT_EQ(EntityChar("ouml"), 246);
    EXPECT_EQ(EntityChar("oslash"), 248);
    EXPECT_EQ(EntityChar(""), -1);
    // A name of length one holding a zero byte, which must not match as if it were empty.
    EXPECT_EQ(EntityChar(std::string_view("\0", 1)), -1);
}

// The whole text must be the number, without spaces or trailing characters. Hexadecimal takes $
// and no sign, and eight digits fill all 32 bits, so $FFFFFFFF reads as -1; decimal 2147483648 is
// one too large and fails.
TEST(ScannerTest, IntegerReading)
{
    const struct {
        const char* Text;
        bool Ok;
        int32_t Value;
    } cases[] = {
        {"12", true, 12},         {"+7", true, 7},
        {"-0", true, 0},          {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0}, {"$ff", true, 255},
        {"$FFFFFFFF", true, -1},  {"$100000000", false, 0},
        {"", false, 0},           {"-", false, 0},
        {"$", false, 0},          {"0x10", false, 0},
        {" 1", false, 0},         {"1 ", false, 0},
        {"-$1", false, 0},        {"12a", false, 0},
    };
    for (const auto& c : cases) {
        int32_t v = 0;
        EXPECT_EQ(ReadInteger(c.Text, v), c.Ok) << c.Text;
        // The value left behind by a failed read is not checked.
        if (c.Ok) {
            EXPECT_EQ(v, c.Value) << c.Text;
        }
    }
}
