// Tables as the parser builds them: rows, cells and the caption, text
// between cells, alignment and style in cells, errors inside a table and
// nesting past the cap.
#include <chrono>
#include <cstdio>

#include "TablesTestUtil.h"
#include "TempFolder.h"

namespace {

class TablesParser : public TablesFixture {
protected:
    std::string Dump(const std::string& html)
    {
        Parse(html);
        return DocDump(Doc);
    }
    // The page through the file entry, as the viewer loads it.
    std::string DumpFile(const std::string& html)
    {
        const TempFolder dir;
        dir.Write("page.htm", html);
        Doc.Clear();
        Parser.ParseFileAsHtml(&Doc, &Anchors, dir.Dos("page.htm"));
        return DocDump(Doc);
    }
};

// Every dump starts with the empty block the parser opens first.
#define EMPTY "S0 a1: [12]\"\"\n"
#define TABLE "table a1 sp3 in1\n"
#define CELL(text) "    cell v1\n      S0 a1: [12]\"" text "\"\n"

TEST_F(TablesParser, RowsCellsAndCaption)
{
    const TParseCase cases[] = {
        {"<table><tr><td>a<td>b</table>", EMPTY TABLE "  row\n" CELL("a") CELL("b")},
        {"<table><td>a<tr><td>b</table>", EMPTY TABLE "  row\n" CELL("a") "  row\n" CELL("b")},
        // An empty first row stays.
        {"<table><tr><tr><td>a</table>", EMPTY TABLE "  row\n  row\n" CELL("a")},
        // A table without rows has one empty row.
        {"<table></table>x", EMPTY TABLE "  row\nS0 a1: [12]\"x\"\n"},
        // Text between cells, or before the first, goes ahead of the table.
        {"<table>t<tr><td>a</td>u<td>b</table>",
         EMPTY "S0 a1: [12]\"t\"\nS0 a1: [12]\"u\"\n" TABLE "  row\n" CELL("a") CELL("b")},
        // B between cells has no effect; inside a cell it has.
        {"<table><tr><td>a</td><b><td>b<b>c</table>d",
         EMPTY TABLE "  row\n" CELL("a") "    cell v1\n      S0 a1: [12]\"b\"[12B]\"c\"\n"
                                         "S0 a1: [12]\"d\"\n"},
        // TH is bold and centred unless it or its row says otherwise; the
        // style and alignment before the table come back after it.
        {"<center><table><tr><th>h<td>d<tr align=right><th>r</table>x",
         "S0 a1: [12]\"\"\nS0 a2: [12]\"\"\ntable a2 sp3 in1\n  row\n"
         "    cell v1\n      S0 a2: [12B]\"h\"\n"
         "    cell v1\n      S0 a1: [12]\"d\"\n"
         "  row\n    cell v1\n      S0 a3: [12B]\"r\"\nS0 a2: [12]\"x\"\n"},
        {"<table><tr><th align=left>l<td align=center>c</table>",
         EMPTY TABLE "  row\n    cell v1\n      S0 a1: [12B]\"l\"\n    cell v1\n      S0 a2: [12]\"c\"\n"},
        // VALIGN of the cell, else of its row, else middle.
        {"<table><tr valign=bottom><td>a<td valign=TOP>b<td valign=x>c<tr><td>d</table>",
         EMPTY TABLE "  row\n    cell v2\n      S0 a1: [12]\"a\"\n    cell v0\n      S0 a1: [12]\"b\"\n"
                     "    cell v2\n      S0 a1: [12]\"c\"\n  row\n" CELL("d")},
        // The caption: above unless ALIGN=bottom in any case; centred.
        {"<table><caption>c</caption><tr><td>a</table>",
         EMPTY TABLE "  caption\n    S0 a2: [12]\"c\"\n  row\n" CELL("a")},
        {"<table><tr><td>a<caption align=BOTTOM>c</table>",
         EMPTY TABLE "  caption bottom\n    S0 a2: [12]\"c\"\n  row\n" CELL("a")},
        {"<table><caption align=top>c<td>a</table>",
         EMPTY TABLE "  caption\n    S0 a2: [12]\"c\"\n  row\n" CELL("a")},
        // A nested table is read whole before the outer cell goes on.
        {"<table><tr><td>a<table><tr><td>b</table>c<td>d</table>",
         EMPTY TABLE "  row\n    cell v1\n      S0 a1: [12]\"a\"\n      " TABLE "        row\n"
                     "          cell v1\n            S0 a1: [12]\"b\"\n      S0 a1: [12]\"c\"\n" CELL("d")},
        // Attributes reach the table and its cells.
        {"<table border=2 cellspacing=0 cellpadding=4 width=50% bgcolor=red bordercolor=#00ff00>"
         "<tr><td colspan=2 rowspan=3 width=40 bgcolor=blue>a</table>",
         EMPTY "table border a1 sp1 in5 w50% #0000FF bordercolor #00FF00\n  row\n"
               "    cell span 2x3 w40 v1 #FF0000\n      S0 a1: [12]\"a\"\n"},
        // An unclosed table runs to the end and is kept.
        {"<table><tr><td>a", EMPTY TABLE "  row\n" CELL("a")},
        // In a list item: an empty item gets a blank before the table.
        {"<ul><li><table><td>a</table>b</ul>",
         EMPTY "ul1: [12]\" \"\n" TABLE "  row\n" CELL("a") "S1 a1: [12]\"b\"\n"},
    };
    for (const TParseCase& c : cases)
        EXPECT_EQ(Dump(c.Html), c.Dump) << "input: " << c.Html;
}

// An open comment near the end of a page loses nothing: the partial table
// joins the page with every text read, in order. (The scanner drops the
// token that runs into the comment, so the texts end in BR.)
TEST_F(TablesParser, OpenCommentInsideATableKeepsThePage)
{
    const TParseCase cases[] = {
        {"<table><td>abc<!", EMPTY TABLE "  row\n" CELL("abc")},
        {"<table><td>a</td>b<!", EMPTY "S0 a1: [12]\"b\"\n" TABLE "  row\n" CELL("a")},
        {"<table><caption>c<!", EMPTY TABLE "  caption\n    S0 a2: [12]\"c\"\n  row\n"},
        {"<table><td>abc<br><!", EMPTY TABLE "  row\n" CELL("abc")},
        {"<table><td>a</td>b<br><!", EMPTY "S0 a1: [12]\"b\"\n" TABLE "  row\n" CELL("a")},
        {"<table><caption>c<br><!", EMPTY TABLE "  caption\n    S0 a2: [12]\"c\"\n  row\n"},
        {"<table><tr><td>a<table><td>b<br><!",
         EMPTY TABLE "  row\n    cell v1\n      S0 a1: [12]\"a\"\n      " TABLE "        row\n"
                     "          cell v1\n            S0 a1: [12]\"b\"\n"},
        {"x<table><th>h<br></table><b>y<br><!",
         "S0 a1: [12]\"x\"\n" TABLE "  row\n    cell v1\n      S0 a2: [12B]\"h\"\n      S0 a2: [12B]\"\"\n"
         "S0 a1: [12B]\"y\"\n"},
    };
    for (const TParseCase& c : cases) {
        EXPECT_EQ(DumpFile(c.Html), c.Dump) << "input: " << c.Html;
        EXPECT_TRUE(Parser.ParsedOpenComment) << c.Html;
        EXPECT_EQ(Parser.CurrentCell, &Doc);
        EXPECT_EQ(Parser.NestingDepth, 0);
    }
}

int Depth(const ThtmlTable* t)
{
    int depth = 0;
    while (t) {
        ++depth;
        const ThtmlTable* inner = nullptr;
        const TCellObj* cell = t->Row(0)->Count() > 0 ? t->Row(0)->Cell(0) : nullptr;
        for (int i = 0; cell && i < cell->Body->Count(); ++i)
            if (auto* n = dynamic_cast<const ThtmlTable*>(cell->Body->Block(i)))
                inner = n;
        t = inner;
    }
    return depth;
}

// Past the nesting cap a TABLE tag is dropped: its rows and cells join the
// innermost table, and its /TABLE ends that table.
TEST_F(TablesParser, TablesNestedPastTheCapJoinTheInnermost)
{
    const auto t0 = std::chrono::steady_clock::now();
    const int n = 100000;
    Parse(Repeat("<table><tr><td>x", n) + Repeat("</table>", n) + "after");
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(s, 5.0);
    ASSERT_NE(Table(), nullptr);
    EXPECT_EQ(Depth(Table()), THtmlParser::MaxNesting);
    EXPECT_EQ(Parser.NestingDepth, 0);
    // A table inside the 100th list is dropped: its row and cell join the
    // table around it, its /TABLE ends that table.
    Parse(Repeat("<ul><li>", 99) + "<table><tr><td>a<table><tr><td>b</table>c</table>d" +
          Repeat("</ul>", 99));
    const std::string dump = DocDump(Doc);
    EXPECT_NE(
        dump.find("ul99: [12]\" \"\n" TABLE "  row\n" CELL("a") "  row\n" CELL("b") "S99 a1: [12]\"cd\"\n"),
        std::string::npos)
        << dump.substr(dump.size() - 300);
}

} // namespace
