// The HTML parser: body loop, fonts, headings, paragraphs, links, anchors,
// BODY, TITLE, BASE, colours, the entry points and hostile input.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "DosPath.h"
#include "ParsedDoc.h"
#include "TempFolder.h"

namespace {

// Writes a file into the folder; its DOS path.
std::string WriteFile(const TempFolder& folder, const std::string& name, const std::string& bytes)
{
    folder.Write(name, bytes);
    // The parser's file entries are called with DOS paths here, so the helper answers that form
    // rather than the host path.
    return folder.Dos(name);
}

} // namespace

// In the dumps, S opens a text block, a1, a2 and a3 are left, centred and right alignment, and the
// brackets before a run give its point size and styles, with F for the fixed font. An empty page
// still gives one empty block.
TEST(ParserTest, TextAndInlineStyles)
{
    const TParseCase cases[] = {
        {"hello  world\r\n", "S0 a1: [12]\"hello world \"\n"},
        {"a <b>b</b> c", "S0 a1: [12]\"a \"[12B]\"b\"[12]\" c\"\n"},
        {"<b><b>x</b>y", "S0 a1: [12B]\"x\"[12]\"y\"\n"},
        {"<strong>a</strong><i>b</i><em>c</em><cite>d</cite><var>e</var><u>f</u>",
         "S0 a1: [12B]\"a\"[12I]\"b\"[12I]\"c\"[12I]\"d\"[12I]\"e\"[12U]\"f\"\n"},
        {"<b><i>a</b>b</i>c", "S0 a1: [12BI]\"a\"[12I]\"b\"[12]\"c\"\n"},
        {"x<sub>2</sub>y<sup>3</sup>z", "S0 a1: [12]\"x\"[9 sub]\"2\"[12]\"y\"[9 sup]\"3\"[12]\"z\"\n"},
        {"<tt>a</tt><code>b</code><kbd>c</kbd><samp>d</samp>e",
         "S0 a1: [10F]\"a\"[10F]\"b\"[10F]\"c\"[10F]\"d\"[12]\"e\"\n"},
        {"a&amp;b &lt;c&gt; &nbsp;&#150;", "S0 a1: [12]\"a&b <c> \\xA0\\x96\"\n"},
        // clang-format off
        {"a<blink>b</blink>>c\x02" "d", "S0 a1: [12]\"abcd\"\n"},
        {"a\x1A" "b", "S0 a1: [12]\"a\"\n"},
        // clang-format on
        {"", "S0 a1: [12]\"\"\n"},
        {"a<img src=x.gif>b", "S0 a1: [12]\"a{img}b\"\n"},
    };
    // Every case is parsed by a parser and document of its own, so a tag left open in one page
    // cannot colour the next.
    RunCases(cases);
}

// SIZE picks a step from 1 to 7, and a signed value counts from the base step, which is 3 unless
// BASEFONT changes it. Size +1 is thus step 4, 14 points; after BASEFONT 5 it is step 6, 24
// points. Results outside the range stop at 8 or 36 points.
TEST(ParserTest, FontTags)
{
    // Of two SIZE attributes the last counts. BASEFONT takes the size but not the colour or face.
    // The dump prints a colour with blue in the high byte, so red reads #0000FF. BIG at 36 points
    // and SMALL at 8 push no font, yet their closing tags pop one: in "<font size=7><big>a</big>b"
    // the /BIG ends the FONT, and b is back at 12.
    const TParseCase cases[] = {
        {"<font size=+1>a</font>b", "S0 a1: [14]\"a\"[12]\"b\"\n"},
        {"<font size=9>a", "S0 a1: [36]\"a\"\n"},
        {"<font size=-5>a", "S0 a1: [8]\"a\"\n"},
        {"<font size=2 size=5>a", "S0 a1: [18]\"a\"\n"},
        {"<basefont size=5><font size=+1>a", "S0 a1: [24]\"a\"\n"},
        // Sizes at the 32-bit edges saturate instead of wrapping.
        {"<font size=+2147483647>a", "S0 a1: [36]\"a\"\n"},
        {"<font size=-2147483648>a", "S0 a1: [8]\"a\"\n"},
        {"<basefont size=2147483647><font size=+2147483647>a", "S0 a1: [36]\"a\"\n"},
        {"<basefont size=-2147483648><font size=-2147483647>a", "S0 a1: [8]\"a\"\n"},
        {"<basefont size=5 color=red face=Arial>a", "S0 a1: [18]\"a\"\n"},
        {"<font color=red face=Arial>a", "S0 a1: [12 'Arial' #0000FF]\"a\"\n"},
        {"<font color='#F00'>a", "S0 a1: [12 #000F00]\"a\"\n"},
        {"<font color=nocolor>a</font>b", "S0 a1: [12]\"a\"[12]\"b\"\n"},
        {"<font>a</font>b", "S0 a1: [12]\"a\"[12]\"b\"\n"},
        {"<big>a</big><small>b</small>", "S0 a1: [14]\"a\"[10]\"b\"\n"},
        {"<font size=7><big>a</big>b", "S0 a1: [36]\"a\"[12]\"b\"\n"},
        {"<font size=1><small>a</small>b", "S0 a1: [8]\"a\"[12]\"b\"\n"},
        {"<tt><font size=+1>a", "S0 a1: [14F]\"a\"\n"},
    };
    RunCases(cases);
}

// Pushes beyond 25 fonts fail; their closing tags pop enclosing fonts.
TEST(ParserTest, FontStackIsBounded)
{
    // This font takes one of the 25 places, so the last of the 25 pushes below finds no room.
    std::string html = "<font size=1>";
    for (int i = 0; i < 25; ++i)
        html += "<font size=7>";
    html += "x";
    // The 25 closing tags pop the 24 large fonts and then the size 1 font as well. That is why y
    // comes out at 12 points; with an unbounded stack it would be 8.
    for (int i = 0; i < 25; ++i)
        html += "</font>";
    // The last closing tag meets an empty stack and must do no harm: z stays at the default 12
    // points, in a run of its own.
    html += "y</font>z";
    EXPECT_EQ(ParsedDump(html), "S0 a1: [36]\"x\"[12]\"y\"[12]\"z\"\n");
}

// A block tag ends the current text block even when that is empty, hence the empty S0 at the head
// of pages that open with a heading. The number after hspace is the heading's level.
TEST(ParserTest, HeadingsAndBlocks)
{
    // H7 is no known level: it gives hspace0 and leaves the font alone. A heading that is not
    // closed gets no space after it. HR without attributes has height 2 and width -1, the mark for
    // no width given.
    const TParseCase cases[] = {
        {"<h1>Title</h1>text",
         "S0 a1: [12]\"\"\nhspace1\nS0 a1: [24B]\"Title\"\nhspace1\nS0 a1: [12]\"text\"\n"},
        {"<h7>x</h7>", "S0 a1: [12]\"\"\nhspace0\nS0 a1: [12]\"x\"\nhspace0\n"},
        {"<h3 align=center>x", "S0 a1: [12]\"\"\nhspace3\nS0 a2: [15B]\"x\"\n"},
        // BIG does nothing at 15 points; its /BIG pops the heading font.
        {"<h3>x<big>y</big>z</h3>w", "S0 a1: [12]\"\"\nhspace3\nS0 a1: [15B]\"xy\"[12]\"zw\"\n"},
        {"<address>a</address>b", "S0 a1: [12]\"\"\nS0 a1: [12I]\"a\"\nS0 a1: [12]\"b\"\n"},
        {"x<hr size=5 width=50%>y", "S0 a1: [12]\"x\"\nhr 5 50%\nS0 a1: [12]\"y\"\n"},
        {"x<hr>", "S0 a1: [12]\"x\"\nhr 2 -1\n"},
        {"a<page>b", "S0 a1: [12]\"a\"\npage\nS0 a1: [12]\"b\"\n"},
    };
    RunCases(cases);
}

// Paragraph tags in a row leave a single para. BR keeps the paragraph's alignment, while the next
// P without ALIGN goes back to a1. An unknown value such as "middle" counts as none.
TEST(ParserTest, ParagraphsBreaksAndCentering)
{
    // CLEAR is noted on the block that follows the break, 1 for left and 3 for all. A line ended
    // by BR with no text holds one blank. CENTER does not nest: the first /CENTER ends it, so c is
    // a1 after two openings.
    const TParseCase cases[] = {
        {"a<p> b", "S0 a1: [12]\"a\"\npara\nS0 a1: [12]\"b\"\n"},
        {"<p><p></p><p align=center>x", "S0 a1: [12]\"\"\npara\nS0 a2: [12]\"x\"\n"},
        {"<p align=right>a<br>b<p>c",
         "S0 a1: [12]\"\"\npara\nS0 a3: [12]\"a\"\nS0 a3: [12]\"b\"\npara\nS0 a1: [12]\"c\"\n"},
        {"<p align=middle>a", "S0 a1: [12]\"\"\npara\nS0 a1: [12]\"a\"\n"},
        {"<p ALIGN=Right>a", "S0 a1: [12]\"\"\npara\nS0 a3: [12]\"a\"\n"},
        {"a<br clear=all>b<br clear=Left>c",
         "S0 a1: [12]\"a\"\nS0 a1 clear3: [12]\"b\"\nS0 a1 clear1: [12]\"c\"\n"},
        {"<br><br>", "S0 a1: [12]\" \"\nS0 a1: [12]\" \"\nS0 a1: [12]\"\"\n"},
        {"<center>a<center>b</center>c",
         "S0 a1: [12]\"\"\nS0 a2: [12]\"a\"\nS0 a2: [12]\"b\"\nS0 a1: [12]\"c\"\n"},
        {"<center><p>a", "S0 a1: [12]\"\"\nS0 a2: [12]\"\"\npara\nS0 a2: [12]\"a\"\n"},
    };
    RunCases(cases);
}

// A link stays open across P and across the end of a style, until its own closing tag. The default
// link blue prints as #FF0000 because of the byte order. Anchor names are stored in upper case,
// and the number after the arrow is the index of the block that holds the anchor.
TEST(ParserTest, LinksAndAnchors)
{
    // In the last page the blocks are 0 empty, 1 space, 2 heading, 3 space, 4 x and 5 the rule, so
    // H points to 2. The anchor after the rule needs a block to point to and makes the empty one
    // at index 6, which "x<hr>" alone does not get.
    const TParseCase cases[] = {
        {"<a href=\"p.htm\">go</a> on", "S0 a1: [12U #FF0000 ->p.htm]\"go\"[12]\" on\"\n"},
        {"<a href=x target=_top>a", "S0 a1: [12U #FF0000 ->x @_top]\"a\"\n"},
        {"<a href=x>a<p>b", "S0 a1: [12U #FF0000 ->x]\"a\"\npara\nS0 a1: [12U #FF0000 ->x]\"b\"\n"},
        {"a<b><a href=x>b</b>c</a>d",
         "S0 a1: [12]\"a\"[12BU #FF0000 ->x]\"b\"[12U #FF0000 ->x]\"c\"[12]\"d\"\n"},
        {"<a name=intro>x</a>y", "S0 a1: [12]\"x\"[12]\"y\"\n#INTRO -> 0\n"},
        {"<a name=\"\">x", "S0 a1: [12]\"x\"\n# -> 0\n"},
        {"a<p><a name=n1 href=h>b</a><a name=N2>",
         "S0 a1: [12]\"a\"\npara\nS0 a1: [12U #FF0000 ->h]\"b\"\n#N1 -> 2\n#N2 -> 2\n"},
        {"<h1><a name=h>T</a></h1>x<hr><a name=after>",
         "S0 a1: [12]\"\"\nhspace1\nS0 a1: [24B]\"T\"\nhspace1\nS0 a1: [12]\"x\"\nhr 2 -1\n"
         "S0 a1: [12]\"\"\n#H -> 2\n#AFTER -> 6\n"},
    };
    RunCases(cases);
}

// A sorted anchor list, as the viewer keeps it, gets every name in the order
// its look-up searches, names alike in their first eight bytes and letters
// past ASCII included; of equal names the one earliest on the page is kept.
TEST(ParserTest, AnchorsGoToASortedListInItsOrder)
{
    // The first and the last name differ only in case, so they are one anchor to the list.
    const char* const names[] = {"abcdefghz", "ABCDEFGHA", "abcdefgh", "ABC",
                                 "\xE9t\xE9", "Z",         "",         "ABCDEFGHZ"};
    std::string html;
    // The paragraph's text carries the index of its name, which lets the loop below tell which
    // paragraph an anchor points to.
    for (std::size_t k = 0; k < std::size(names); ++k)
        html += std::string("<p><a name=\"") + names[k] + "\">p" + std::to_string(k) + "</a>";
    TParsedDoc t;
    // The order has to be set before the parse, as the test is about how the parser inserts into a
    // list already sorted.
    t.Anchors.SetSorted(true);
    t.Parse(html);
    // Eight names less the one repeated.
    ASSERT_EQ(t.Anchors.Count(), 7);
    // The strict comparison proves the order and also that no name is in the list twice.
    for (int i = 1; i < t.Anchors.Count(); ++i)
        EXPECT_LT(CompareText(t.Anchors[i - 1], t.Anchors[i]), 0) << t.Anchors[i];
    // Each name's block is the paragraph of its first appearance.
    for (std::size_t k = 0; k < std::size(names); ++k) {
        int index = -1;
        ASSERT_TRUE(t.Anchors.Find(UpperCase(names[k]), index)) << names[k];
        const auto* block = static_cast<const TSection*>(t.Anchors.Objects(index));
        // Finds the earliest name equal to this one. For k = 7, ABCDEFGHZ, it stops at 0, so the
        // block must read p0 and not p7.
        std::size_t first = 0;
        while (UpperCase(names[first]) != UpperCase(names[k]))
            ++first;
        EXPECT_EQ(std::string(block->TextBuffer.get(), std::size_t(block->CharCount)),
                  "p" + std::to_string(first))
            << names[k];
    }
}

// BODY drops the text and the font set before it while the document is still in its first block.
// Once a P has begun a further block, a late BODY changes nothing and the text runs on, as "xy"
// shows. Text after /BODY is dropped, even if another BODY follows.
TEST(ParserTest, BodyTitleAndBase)
{
    const TParseCase cases[] = {
        {"junk<body>x", "S0 a1: [12]\"x\"\n"},
        {"<html><head><title>T</title></head><body>x</body></html>y", "S0 a1: [12]\"x\"\n"},
        {"a</body>b", "S0 a1: [12]\"a\"\n"},
        {"a</body><body>b", "S0 a1: [12]\"a\"\n"},
        // An anchor before BODY moves to the block BODY makes.
        {"<a name=top>x<body>y", "S0 a1: [12]\"y\"\n#TOP -> 0\n"},
        {"<p>x<body>y", "S0 a1: [12]\"\"\npara\nS0 a1: [12]\"xy\"\n"},
        {"<font size=7>a<body>b", "S0 a1: [12]\"b\"\n"},
        {"<title>T</title><p>x", "S0 a1: [12]\"\"\npara\nS0 a1: [12]\"x\"\n"},
    };
    RunCases(cases);

    // Blanks in a title shrink to one but are not trimmed at the ends. Another tag ends the title,
    // a second TITLE adds to the first, and of two HREFs in BASE the last is kept.
    const struct {
        const char* Html;
        const char* Title;
        const char* Base;
    } meta[] = {
        {"<title>My  Page</title>", "My Page", ""},
        {"<title> a &amp; b </title>", " a & b ", ""},
        {"<title>T<b>x</b>", "T", ""},
        {"<title>a</title><title>b</title>", "ab", ""},
        {"<base href=\"http://h/d/\" href=DosPath>", "", "DosPath"},
        {"<base target=x>", "", ""},
    };
    for (const auto& m : meta) {
        TParsedDoc t;
        t.Parser.ParseBufferAsHtml(&t.Doc, &t.Anchors, m.Html, int32_t(std::strlen(m.Html)));
        EXPECT_EQ(t.Parser.ParsedTitle, m.Title) << m.Html;
        EXPECT_EQ(t.Parser.ParsedBase, m.Base) << m.Html;
    }
    // A title of 300 letters is cut to 255.
    TParsedDoc t;
    const std::string longTitle = "<title>" + std::string(300, 't') + "</title>";
    t.Parser.ParseBufferAsHtml(&t.Doc, &t.Anchors, longTitle.data(), int32_t(longTitle.size()));
    EXPECT_EQ(t.Parser.ParsedTitle, std::string(255, 't'));
}

// Colours set by BODY carry 0x02 in their top byte, above the blue, green and red bytes. A value
// that is empty, missing or no colour leaves the document's default in place. In the last case a P
// comes before BODY, so none of its attributes are taken.
TEST(ParserTest, BodyColours)
{
    const struct {
        const char* Html;
        TColor Text, Back, Link;
        const char* Background;
    } cases[] = {
        {"<body text=red bgcolor=\"#00FF00\" link=navy background=bg.gif>x", 0x020000FF, 0x0200FF00,
         0x02800000, "bg.gif"},
        {"<body text=\"ff0000\" link=RED bgcolor=#F00>", 0x020000FF, 0x02000F00, 0x020000FF, nullptr},
        {"<body text=#GG0000 bgcolor=\"\" link>", clBlack, clWhite, LinkBlue, nullptr},
        {"<p><body text=red bgcolor=red link=red background=b.gif>", clBlack, clWhite, LinkBlue, nullptr},
    };
    for (const auto& c : cases) {
        TParsedDoc t;
        t.Parser.ParseBufferAsHtml(&t.Doc, &t.Anchors, c.Html, int32_t(std::strlen(c.Html)));
        EXPECT_EQ(t.Doc.FontColor, c.Text) << c.Html;
        EXPECT_EQ(t.Doc.BackColor, c.Back) << c.Html;
        EXPECT_EQ(t.Doc.LinkColor, c.Link) << c.Html;
        EXPECT_EQ(t.Doc.BackgroundName.has_value(), c.Background != nullptr) << c.Html;
        // Both sides are tested so that a missing name fails the check above instead of reading an
        // empty optional.
        if (c.Background && t.Doc.BackgroundName) {
            EXPECT_EQ(*t.Doc.BackgroundName, c.Background);
        }
    }
    // TEXT colours the text that follows; a later link takes LINK.
    EXPECT_EQ(ParsedDump("<body text=red link=lime>a<a href=h>b"),
              "S0 a1: [12]\"a\"[12U #200FF00 ->h]\"b\"\n");
}

// Hex text is read as red, green, blue and stored with red in the low byte: #123456 gives
// 0x563412. Short forms are not widened, so #F00 is the number 000F00, a dark green. A # is
// skipped wherever it stands. Names match in any case but must match whole, with no blanks around
// them.
TEST(ParserTest, ColorFromString)
{
    const struct {
        const char* Text;
        bool Ok;
        int32_t Color;
    } cases[] = {
        // clang-format off
        {"#FF0000", true, 0x0000FF}, {"FF0000", true, 0x0000FF}, {"ff0000", true, 0x0000FF},
        {"Red", true, 0x0000FF}, {"RED", true, 0x0000FF}, {"#00FF00", true, 0x00FF00},
        {"navy", true, 0x800000}, {"Silver", true, 0xC0C0C0}, {"fuchsia", true, 0xFF00FF},
        {"#F00", true, 0x000F00}, {"#123456", true, 0x563412}, {"F#F0000", true, 0x0000FF},
        {"#GG0000", false, 0}, {"", false, 0}, {"#", false, 0}, {" red", false, 0},
        {"whitesmoke", false, 0}, {"redx", false, 0},
        // clang-format on
    };
    for (const auto& c : cases) {
        // A value that no case expects, to show that a failed conversion leaves the caller's
        // variable as it was.
        int32_t color = 0x7777;
        EXPECT_EQ(ColorFromString(c.Text, color), c.Ok) << c.Text;
        EXPECT_EQ(color, c.Ok ? c.Color : 0x7777) << c.Text;
    }
}

TEST(ParserTest, EntryPointsAndErrors)
{
    TempFolder files;
    const std::string openComment = "text<p>more<br><!-- never closed";
    const std::string expected = "S0 a1: [12]\"text\"\npara\nS0 a1: [12]\"more\"\n";

    { // The memory entry passes the error on; the document keeps its text.
        TParsedDoc t;
        EXPECT_THROW(
            t.Parser.ParseBufferAsHtml(&t.Doc, &t.Anchors, openComment.data(), int32_t(openComment.size())),
            EParseError);
        EXPECT_EQ(t.Dump(), expected);
        // The error must not leave state of the broken page behind, or the next parse with this
        // parser would start with its fonts, link or section.
        EXPECT_EQ(t.Parser.FontDepth, 0);
        EXPECT_EQ(t.Parser.LinkTarget, nullptr);
        EXPECT_EQ(t.Parser.CurrentSection, nullptr);
    }
    { // The file entry drops it and tells.
        TParsedDoc t;
        t.Parser.ParseFileAsHtml(&t.Doc, &t.Anchors, WriteFile(files, "open.htm", openComment));
        EXPECT_EQ(t.Dump(), expected);
        EXPECT_TRUE(t.Parser.ParsedOpenComment);
        const std::string page = WriteFile(files, "page.htm", "<title>P</title>x");
        // The same parser goes on with an emptied document, so the flag and title checked next
        // show what a new parse resets.
        t.Doc.Clear();
        t.Parser.ParseFileAsHtml(&t.Doc, &t.Anchors, page);
        EXPECT_FALSE(t.Parser.ParsedOpenComment);
        EXPECT_EQ(t.Parser.ParsedTitle, "P");
        // A page without TITLE has none, whatever the page before had.
        t.Doc.Clear();
        t.Parser.ParseFileAsHtml(&t.Doc, &t.Anchors, WriteFile(files, "notitle.htm", "y"));
        EXPECT_EQ(t.Parser.ParsedTitle, "");
        EXPECT_EQ(t.Dump(), "S0 a1: [12]\"y\"\n");
        // The text just before an open comment is kept.
        t.Doc.Clear();
        t.Parser.ParseFileAsHtml(&t.Doc, &t.Anchors, WriteFile(files, "tail.htm", "<p>abc def<!x"));
        EXPECT_EQ(t.Dump(), "S0 a1: [12]\"\"\npara\nS0 a1: [12]\"abc def\"\n");
        EXPECT_TRUE(t.Parser.ParsedOpenComment);
    }
    { // A file that cannot be opened.
        TParsedDoc t;
        // A missing file is an error for the caller, unlike an open comment, which this entry only
        // records in its flag.
        EXPECT_THROW(t.Parser.ParseFileAsHtml(&t.Doc, &t.Anchors, files.Dos("none.htm")), EInOutError);
        EXPECT_THROW(t.Parser.ParseFileAsText(&t.Doc, &t.Anchors, files.Dos("none.txt")), EInOutError);
        EXPECT_EQ(t.Parser.FontDepth, 0);
        EXPECT_FALSE(t.Parser.ParsedOpenComment);
    }
    { // The stream entry reads from the beginning and drops an open
        // comment as the file entry does.
        TParsedDoc t;
        TMemoryStream stream;
        const std::string html = std::string(600, 'a') + "<b>b";
        // Writing leaves the stream's position at the end, so the parse finds text only if it goes
        // back to the start itself.
        stream.WriteBuffer(html.data(), int32_t(html.size()));
        t.Parser.ParseStream(&t.Doc, &t.Anchors, stream);
        EXPECT_EQ(t.Dump(), "S0 a1: [12]\"" + std::string(600, 'a') + "\"[12B]\"b\"\n");
        EXPECT_FALSE(t.Parser.ParsedOpenComment);
        TParsedDoc u;
        TMemoryStream open;
        open.WriteBuffer(openComment.data(), int32_t(openComment.size()));
        u.Parser.ParseStream(&u.Doc, &u.Anchors, open);
        EXPECT_EQ(u.Dump(), expected);
        EXPECT_TRUE(u.Parser.ParsedOpenComment);
        EXPECT_EQ(u.Parser.FontDepth, 0);
        EXPECT_EQ(u.Parser.CurrentSection, nullptr);
    }
}

// Tags and entities stay as typed in a text file, but comments are still removed and 0x1A still
// ends it. CR, LF and the pair each end a line, and a tab becomes a blank here. An empty line
// holds one blank, as does the line after a final line end. The empty S0 comes before the first
// line.
TEST(ParserTest, PlainTextFiles)
{
    TempFolder files;
    const std::string line500(500, 'x');
    const TParseCase cases[] = {
        {"a\r\n\tb <b>c&amp;\r\nlast\r\n",
         "S0 a1: [12]\"\"\npre0: [10F]\"a\"\npre0: [10F]\" b <b>c&amp;\"\npre0: [10F]\"last\"\n"
         "pre0: [10F]\" \"\n"},
        {"one\n\ntwo", "S0 a1: [12]\"\"\npre0: [10F]\"one\"\npre0: [10F]\" \"\npre0: [10F]\"two\"\n"},
        {"a<!-- gone -->b\rc\x1A"
         "d",
         "S0 a1: [12]\"\"\npre0: [10F]\"ab\"\npre0: [10F]\"c\"\n"},
        {"\x02\x04\xFF", "S0 a1: [12]\"\"\npre0: [10F]\"\\x02\\x04\\xFF\"\n"},
        // The pending text of the line with the open comment is lost.
        {"a\r\nb<!x", "S0 a1: [12]\"\"\npre0: [10F]\"a\"\npre0: [10F]\" \"\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        TParsedDoc t;
        const std::string file = WriteFile(files, "t" + std::to_string(n++) + ".txt", c.Html);
        t.Parser.ParseFileAsText(&t.Doc, &t.Anchors, file);
        EXPECT_EQ(t.Dump(), c.Dump) << c.Html;
        // Looks for the one case with an open comment; the closed "<!-- gone -->" must leave the
        // flag off.
        EXPECT_EQ(t.Parser.ParsedOpenComment, std::string(c.Html).find("<!x") != std::string::npos);
    }
    TParsedDoc t;
    t.Parser.ParseFileAsText(&t.Doc, &t.Anchors, WriteFile(files, "long.txt", line500));
    // A line of 500 letters is neither cut nor split.
    EXPECT_EQ(t.Dump(), "S0 a1: [12]\"\"\npre0: [10F]\"" + line500 + "\"\n");
}

// Any bytes, any nesting, any size: parsed, or the open-comment error.
TEST(ParserTest, HostileInputEnds)
{
    std::string bytes;
    // 7919 is odd, so the products run through all 256 byte values in each 256 steps, in mixed
    // order: 0, then 239, and so on. The 4096 bytes hold each value 16 times.
    for (int i = 0; i < 4096; ++i)
        bytes += char((i * 7919) % 256);
    std::string deep;
    // Thousands of fonts are opened, far past the 25 the stack holds, along with links, styles and
    // blocks that are not closed.
    for (int i = 0; i < 3000; ++i)
        deep += "<font size=+1><h1><a href=x name=n><b><sub><address><big><tt><center>";
    std::string deepClose;
    // The reverse: closing tags with nothing open, each of which must find an empty stack or an
    // unset style.
    for (int i = 0; i < 3000; ++i)
        deepClose += "</font></h1></a></b></sub></address></big></tt></center></p><br>";
    // The first two give their length because they hold a zero byte, where a plain literal would
    // end.
    const std::string inputs[] = {
        std::string("\0\x02\x04\x1A\xFF", 5),
        std::string("<\0\x1A>", 4),
        bytes,
        deep + "x",
        deepClose + "y",
        std::string(300000, 'w') + "<p>" + std::string(100000, '<'),
        std::string(50000, '&') + std::string(50000, '>'),
        "<a href=\"" + std::string(100000, '"'),
        "<img src='" + std::string(100000, 'x'),
        "<body " + std::string(100000, 'a') + "=",
    };
    for (const auto& html : inputs) {
        const auto start = std::chrono::steady_clock::now();
        TParsedDoc t;
        try {
            // An open comment may end the parse with EParseError; any other exception fails the
            // test. The font stack must be empty either way.
            t.Parser.ParseBufferAsHtml(&t.Doc, &t.Anchors, html.data(), int32_t(html.size()));
        } catch (const EParseError&) {
        }
        EXPECT_EQ(t.Parser.FontDepth, 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    }
    // The 20000-character block limit holds for one long run of text.
    TParsedDoc t;
    const std::string words(200000, 'w');
    t.Parser.ParseBufferAsHtml(&t.Doc, &t.Anchors, words.data(), int32_t(words.size()));
    // The run has no blank to break at, and a single block remains, so text past the limit is
    // dropped and not carried into a new block.
    ASSERT_EQ(t.Doc.Count(), 1);
    // The check allows 100 characters over the limit of 20000.
    EXPECT_LE(t.Doc.Block(0)->CharCount, 20100);
}
