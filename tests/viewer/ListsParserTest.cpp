// Lists, BLOCKQUOTE and preformatted text as the parser builds them, and the
// nesting cap on hostile pages.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "ParsedDoc.h"

namespace {

// Every dump of these cases starts with the empty block the parser opens
// before the first tag.
#define EMPTY "S0 a1: [12]\"\"\n"

} // namespace

TEST(ListsParser, UnorderedListsNest)
{
    const TParseCase cases[] = {
        {"<ul><li>a<li>b</ul>c", EMPTY "ul1: [12]\"a\"\nul1: [12]\"b\"\nS0 a1: [12]\"c\"\n"},
        {"<ul><li>a<ul><li>b</ul><li>c</ul>", EMPTY "ul1: [12]\"a\"\nul2: [12]\"b\"\nul1: [12]\"c\"\n"},
        {"<ul plain><li>a<ul><li>b</ul></ul>", EMPTY "ul1 plain: [12]\"a\"\nul2: [12]\"b\"\n"},
        {"<ul><li>a<ul plain><li>b</ul></ul>", EMPTY "ul1: [12]\"a\"\nul2 plain: [12]\"b\"\n"},
        {"<dir plain><li>a</dir><menu><li>b</menu>", EMPTY "ul1: [12]\"a\"\nul1: [12]\"b\"\n"},
        // Text after a nested list goes on at the item's level.
        {"<ul><li>a<ul><li>b</ul>c</ul>", EMPTY "ul1: [12]\"a\"\nul2: [12]\"b\"\nS1 a1: [12]\"c\"\n"},
        // Any list end tag ends the innermost list.
        {"<ul><li>a</ol>b", EMPTY "ul1: [12]\"a\"\nS0 a1: [12]\"b\"\n"},
        // Text before the first item continues the open block; an empty
        // list makes nothing.
        {"a<ul>b<li>c</ul>", "S0 a1: [12]\"ab\"\nul1: [12]\"c\"\n"},
        {"a<ul></ul>b", "S0 a1: [12]\"ab\"\n"},
        // LI directly followed by P makes no paragraph; a later P does.
        {"<ul><li> <p>a<p>b</ul>", EMPTY "ul1: [12]\"a\"\npara\nS1 a1: [12]\"b\"\n"},
        {"<ul><li>a<hr size=4>b</ul>", EMPTY "ul1: [12]\"a\"\nhr 4 -1\nS1 a1: [12]\"b\"\n"},
        // Unknown tags and LI-like tags of the body are dropped.
        {"<ul><li>a<blink>b<td>c</ul>", EMPTY "ul1: [12]\"abc\"\n"},
        // Items take the top font and the open link.
        {"<font size=5><a href=u><ul><li>a</a><li>b</ul>",
         "S0 a1: [18U #FF0000 ->u]\"\"\nul1: [18U #FF0000 ->u]\"a\"\nul1: [18]\"b\"\n"},
        {"<ul><li>a", EMPTY "ul1: [12]\"a\"\n"},
        {"<li>a</ul>b", "S0 a1: [12]\"ab\"\n"},
    };
    RunCases(cases);
}

TEST(ListsParser, OrderedListsCountFromStart)
{
    const TParseCase cases[] = {
        {"<ol><li>a<li>b</ol>", EMPTY "ol1 #1: [12]\"a\"\nol1 #2: [12]\"b\"\n"},
        {"<ol start=5><li>a<li>b</ol>", EMPTY "ol1 #5: [12]\"a\"\nol1 #6: [12]\"b\"\n"},
        {"<ol start=0><li>a<li>b</ol>", EMPTY "ol1 #0: [12]\"a\"\nol1 #1: [12]\"b\"\n"},
        {"<ol start=-2><li>a<li>b</ol>", EMPTY "ol1 #1: [12]\"a\"\nol1 #2: [12]\"b\"\n"},
        {"<ol start=32767><li>a<li>b</ol>", EMPTY "ol1 #32767: [12]\"a\"\nol1 #-32768: [12]\"b\"\n"},
        // A nested list counts for itself; the outer numbering goes on.
        {"<ol><li>a<ol><li>b</ol><li>c</ol>",
         EMPTY "ol1 #1: [12]\"a\"\nol2 #1: [12]\"b\"\nol1 #2: [12]\"c\"\n"},
        {"<ol><li>a<ul><li>b</ul><li>c</ol>", EMPTY "ol1 #1: [12]\"a\"\nul2: [12]\"b\"\nol1 #2: [12]\"c\"\n"},
    };
    RunCases(cases);
}

TEST(ListsParser, DefinitionListsAndBlockquotes)
{
    const TParseCase cases[] = {
        {"<dl><dt>term<dd>desc</dl>", EMPTY "dl0: [12]\"term\"\ndl1: [12]\"desc\"\n"},
        {"<ul><li>a<dl><dt>t<dd>d<dd>e</dl></ul>",
         EMPTY "ul1: [12]\"a\"\ndl1: [12]\"t\"\ndl2: [12]\"d\"\ndl2: [12]\"e\"\n"},
        // DT and DD are taken in any list; text after DT stays one level out.
        {"<ol><dd>a<dt>b<p>c</ol>", EMPTY "dl1: [12]\"a\"\ndl0: [12]\"b\"\npara\nS0 a1: [12]\"c\"\n"},
        // BLOCKQUOTE closes the open block and indents one level.
        {"a<blockquote>b</blockquote>c", "S0 a1: [12]\"a\"\nS1 a1: [12]\"b\"\nS0 a1: [12]\"c\"\n"},
        {"<blockquote><li>x<li>y</blockquote>", EMPTY "ul1: [12]\"x\"\nul1: [12]\"y\"\n"},
        {"<ul><li>a<blockquote>q</blockquote>b</ul>",
         EMPTY "ul1: [12]\"a\"\nS2 a1: [12]\"q\"\nS1 a1: [12]\"b\"\n"},
        {"<ol><li>a<blockquote><li>q</blockquote><li>b</ol>",
         EMPTY "ol1 #1: [12]\"a\"\nul2: [12]\"q\"\nol1 #2: [12]\"b\"\n"},
    };
    RunCases(cases);
}

TEST(ListsParser, PreformattedLines)
{
    const TParseCase cases[] = {
        // Blanks stay, tabs arrive as single blanks; the body collapses
        // blanks again after /PRE.
        {"<pre>  a  b\tc </pre>d   e", EMPTY "pre0: [10F]\"  a  b c \"\nS0 a1: [12]\"d e\"\n"},
        // One block per line; a line end after the start tag gives an empty
        // first line, and an empty line is one blank.
        {"<pre>\na\n\nb</pre>",
         EMPTY "pre0: [10F]\" \"\npre0: [10F]\"a\"\npre0: [10F]\" \"\npre0: [10F]\"b\"\n"},
        // P and BR start a line and swallow one line end after them.
        {"<pre>a<br>\nb<p>\n\nc</pre>",
         EMPTY "pre0: [10F]\"a\"\npre0: [10F]\"b\"\npre0: [10F]\" \"\npre0: [10F]\"c\"\n"},
        {"<pre>&lt;a&gt; &amp; &copy;&#65;</pre>", EMPTY "pre0: [10F]\"<a> & \\xA9A\"\n"},
        {"<pre>a<b>b</b><i>c</i><u>d</u></pre>", EMPTY "pre0: [10F]\"a\"[10BF]\"b\"[10IF]\"c\"[10UF]\"d\"\n"},
        // From '<' to the next '>' is a tag: a<b reads the B tag, a < b an
        // unknown one.
        {"<pre>a<b then>c</pre>", EMPTY "pre0: [10F]\"a\"[10BF]\"c\"\n"},
        {"<pre>a < b > c</pre>", EMPTY "pre0: [10F]\"a  c\"\n"},
        // Other tags are dropped, their content stays.
        {"<pre><h1>a</h1><tt>b<ul><li>c<sub>d</sub><center>e<table>f<big>g</pre>",
         EMPTY "pre0: [10F]\"abcdefg\"\n"},
        {"<pre><font size=7>a</font><font size=1>b</pre>", EMPTY "pre0: [30F]\"a\"[7F]\"b\"\n"},
        {"<pre><a href=u>a\nb</a>c</pre>",
         EMPTY "pre0: [10UF #FF0000 ->u]\"a\"\npre0: [10UF #FF0000 ->u]\"b\"[10F]\"c\"\n"},
        {"<pre>a\n<a name=n>b<img src=x.gif>c</pre>",
         EMPTY "pre0: [10F]\"a\"\npre0: [10F]\"b{img}c\"\n#N -> 2\n"},
        // PRE closes the open block; an unclosed one runs to the end.
        {"x<pre>a<td>b", "S0 a1: [12]\"x\"\npre0: [10F]\"ab\"\n"},
        {"<ul><li>a<pre>x</pre>b</ul>", EMPTY "ul1: [12]\"a\"\npre1: [10F]\"x\"\nS1 a1: [12]\"b\"\n"},
    };
    RunCases(cases);
}

// Long lines stay one block; entities cannot overrun the line buffer.
TEST(ListsParser, LongPreformattedLines)
{
    const std::string x500(500, 'x');
    EXPECT_EQ(ParsedDump("<pre>" + x500 + "\ny</pre>"),
              EMPTY "pre0: [10F]\"" + x500 + "\"\npre0: [10F]\"y\"\n");
    EXPECT_EQ(ParsedDump("<pre>" + Repeat("&amp;", 600) + "</pre>"),
              EMPTY "pre0: [10F]\"" + std::string(600, '&') + "\"\n");
}

// An open comment inside PRE: the error reaches the caller and the parser
// keeps nothing.
TEST(ListsParser, OpenCommentInsidePre)
{
    TParsedDoc t;
    EXPECT_THROW(t.Parse("<ul><li><pre>a\nb<!-- open"), EParseError);
    EXPECT_FALSE(t.Parser.InPre);
    EXPECT_EQ(t.Parser.FontDepth, 0);
    EXPECT_EQ(t.Parser.NestingDepth, 0);
    EXPECT_EQ(DocDump(t.Doc), EMPTY "ul1: [12]\"\"\npre1: [10F]\"a\"\npre1: [10F]\" \"\n");
}

// Past 100 levels a list start tag opens nothing: its content joins the
// list at level 100, and each end tag first cancels one such tag.
TEST(ListsParser, NestingStopsAtTheCap)
{
    const std::string html = Repeat("<ul>", 102) + "<li>a" + Repeat("</ul>", 2) + "<li>b</ul><li>c" +
        Repeat("<blockquote>", 100) + "<li>d</ul><li>e" + Repeat("</ul>", 200) + "<li>f";
    TParsedDoc t;
    t.Parse(html);
    EXPECT_EQ(DocDump(t.Doc),
              EMPTY "ul100: [12]\"a\"\nul100: [12]\"b\"\nul99: [12]\"c\"\n"
                    "ul100: [12]\"d\"\nul100: [12]\"e\"\nS0 a1: [12]\"f\"\n");
    EXPECT_EQ(t.Parser.NestingDepth, 0);
}

TEST(ListsParser, HundredThousandNestedListsAreBounded)
{
    const int n = 100000;
    for (const char* open : {"<ul><li>x", "<ol><li>x<blockquote>"}) {
        const std::string close = open[1] == 'u' ? "</ul>" : "</blockquote></ol>";
        const std::string html = Repeat(open, n) + Repeat(close, n) + "<p>after";
        const auto start = std::chrono::steady_clock::now();
        TParsedDoc t;
        t.Parse(html);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << open;
        int items = 0, deepest = 0;
        for (int i = 0; i < t.Doc.Count(); ++i)
            if (auto* item = dynamic_cast<TUListItem*>(t.Doc.Block(i))) {
                ++items;
                deepest = std::max<int>(deepest, item->ListLevel);
            }
        EXPECT_EQ(items, n) << open;
        EXPECT_EQ(deepest, THtmlParser::MaxNesting) << open;
        const std::string dump = DocDump(t.Doc);
        const std::string end = "\npara\nS0 a1: [12]\"after\"\n";
        ASSERT_GT(dump.size(), end.size());
        EXPECT_EQ(dump.substr(dump.size() - end.size()), end) << open;
    }
}
