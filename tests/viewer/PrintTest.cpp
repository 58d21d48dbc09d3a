// Printing the shown page into PDF files: page ranges, page ends, the job
// and the printer font around it, and what reaches the paper by pixels.
#include <QFile>
#include <QFileInfo>

#include "Fixtures.h"
#include "PrintTestUtil.h"
#include "SamplePictures.h"

namespace {

// Qt's fonts, so that pdftotext reads the pages back.
class PrintText : public PrintFixture {
protected:
    // The measurer must stay above its scope: members are built in this order and destroyed in
    // reverse, so the scope is gone before the measurer it refers to.
    TQtMeasurer Qt;
    TMeasurerScope QtScope{Qt};
};

// A page of paragraphs that prints on about four and a half pages.
std::string FivePages(TestViewer& v, const std::function<void(const std::string&)>& load, int32_t paperHeight)
{
    // A first load of 100 paragraphs only measures: DocHeight divided by 100 is the height of one,
    // whatever the fonts on this machine.
    load(Paragraphs(100));
    // The count that fills 9/2 pages. With paper 1000 high and a trial document of 2000, a
    // paragraph takes 20, and 100 * 1000 * 9 / 2 / 2000 gives 225 of them, or 4500. The half page
    // keeps rounding and page-end gaps from changing the number of pages.
    const int n = static_cast<int>(int64_t(100) * paperHeight * 9 / 2 / v.DocHeight);
    const std::string page = Paragraphs(n);
    load(page);
    return page;
}

TEST_F(PrintText, PageRangesPrintThoseAndNoOthers)
{
    FivePages(
        *V, [this](const std::string& s) { Load(s); }, PaperHeight());
    // The end of the range may lie far beyond the document; printing stops with the last page.
    V->Print(1, 9999);
    ASSERT_EQ(Pages(Pdf), 5);
    // The texts of the full print serve as the reference for every range below.
    const std::vector<QString> full = PageTexts(Pdf);
    ASSERT_EQ(full.size(), 5u) << "no empty page after the last";
    EXPECT_TRUE(full[0].startsWith("Para 1 ")) << full[0].toStdString();

    // An end past page 5 is cut, so 4 to 9999 gives two pages. A start past the last page, or an
    // end before the start, must create no file at all.
    struct Case {
        int16_t from, to;
        int pages; // 0: no file
    } cases[] = {{2, 3, 2}, {1, 1, 1}, {5, 5, 1}, {4, 9999, 2}, {6, 9, 0}, {7, 9, 0}, {3, 2, 0}};
    for (const Case& c : cases) {
        // Each case prints to a name of its own, so a file from an earlier range cannot be taken
        // for this one's.
        const QString pdf = UsePdf(QString("range-%1-%2.pdf").arg(c.from).arg(c.to));
        V->Print(c.from, c.to);
        if (c.pages == 0) {
            EXPECT_FALSE(QFile::exists(pdf)) << c.from << "-" << c.to;
            continue;
        }
        ASSERT_EQ(Pages(pdf), c.pages) << c.from << "-" << c.to;
        const std::vector<QString> part = PageTexts(pdf);
        ASSERT_EQ(part.size(), size_t(c.pages)) << c.from << "-" << c.to;
        // Page i of the part is page from - 1 + i of the full print: for 2 to 3, part[0] must
        // equal full[1]. Skipped pages must therefore break at the same places as printed ones.
        for (int i = 0; i < c.pages; ++i)
            EXPECT_EQ(part[size_t(i)].toStdString(), full[size_t(c.from - 1 + i)].toStdString())
                << c.from << "-" << c.to << " page " << i + 1;
    }
    // The ranges that printed nothing must not leave a job open either.
    EXPECT_FALSE(Printer().Printing());
}

TEST_F(PrintText, PageBreaksAndLinesStartPages)
{
    // A break ends a page only if something is on it. At the top of the document or right after
    // another break it adds no blank page, and a break after the last text starts no new one.
    struct Case {
        const char* name;
        std::string html;
        std::vector<const char*> pageStarts;
    } cases[] = {
        {"a break below the top", "<p>Alpha one<page><p>Beta two", {"Alpha one", "Beta two"}},
        {"a break at the top", "<page><p>Alpha one<p>Beta two", {"Alpha one"}},
        {"two breaks together", "<p>Alpha one<page><page><p>Beta two", {"Alpha one", "Beta two"}},
        {"a break at the end", "<p>Alpha one<page>", {"Alpha one"}},
    };
    for (const Case& c : cases) {
        Load("<html><body>" + c.html + "</body></html>");
        V->Print(1, 9999);
        const std::vector<QString> pages = PageTexts(Pdf);
        // The number of pages is compared first, since a blank page would show up there; it also
        // keeps the index below within pageStarts.
        ASSERT_EQ(pages.size(), c.pageStarts.size()) << c.name;
        for (size_t i = 0; i < pages.size(); ++i)
            EXPECT_TRUE(pages[i].startsWith(c.pageStarts[i])) << c.name << ": " << pages[i].toStdString();
    }
}

TEST_F(PrintText, ALineThatWouldCrossTheBottomStartsTheNextPage)
{
    // One block of lines: each is printed once, in order, whole.
    std::string html = "<html><body><p>";
    // Enough lines to need a second page, which is checked after printing. A BR goes before every
    // line but the first, so all of them share one block with no empty line at its end.
    const int lines = 100;
    for (int i = 1; i <= lines; ++i)
        html += (i > 1 ? "<br>" : "") +
            QString("Line %1 of the block").arg(i, 3, 10, QChar('0')).toStdString();
    Load(html + "</body></html>");
    V->Print(1, 9999);
    const std::vector<QString> pages = PageTexts(Pdf);
    ASSERT_GE(pages.size(), 2u);
    // The lines of all pages are joined in page order. A line printed on both sides of a page end
    // would raise the count, and a lost one would lower it.
    QStringList all;
    for (const QString& page : pages) {
        const QStringList pageLines = page.split('\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(pageLines.isEmpty());
        all += pageLines;
    }
    ASSERT_EQ(all.size(), lines);
    for (int i = 1; i <= lines; ++i)
        EXPECT_EQ(all[i - 1].trimmed().toStdString(),
                  QString("Line %1 of the block").arg(i, 3, 10, QChar('0')).toStdString());
}

TEST_F(PrintText, TheFixturePagePrintsAsLaidOut)
{
    // The fixture page holds a table that does not fit below the text of page 1 and a break before
    // its last part, which makes three pages.
    V->OpenHtmlFile(HostToDosPath(FixturePath("viewer/print.htm")));
    V->Print(1, 9999);
    const std::vector<QString> pages = PageTexts(Pdf);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_TRUE(pages[0].startsWith("A page to print"));
    EXPECT_FALSE(pages[0].contains("The first row")) << "the table moves whole";
    EXPECT_TRUE(pages[1].startsWith("Row")) << pages[1].toStdString();
    EXPECT_TRUE(pages[1].endsWith("whatever room is left on this one.")) << "the break ends page 2";
    EXPECT_TRUE(pages[2].startsWith("The third page"));
    // The page's, the tiles' and the table's colours stay on the screen.
    const QRgb screenOnly[] = {0xFFE8C0, 0xFFF0E8, 0xF0D8C0, 0xC0FFC0, 0xFFC0C0, 0xC0C0FF};
    // Pages 1 and 2 are searched for each colour in turn. An invalid box means that no pixel
    // matched; the mask leaves out the alpha byte.
    for (int page = 1; page <= 2; ++page) {
        const QImage picture = PagePicture(Pdf, page);
        ASSERT_FALSE(picture.isNull());
        TVisualGuard guard([&] { return picture; }, "page" + std::to_string(page));
        for (QRgb colour : screenOnly)
            EXPECT_FALSE(PixelBox(picture, [&](QRgb c) { return (c & 0xFFFFFF) == colour; }).isValid())
                << page << " " << std::hex << colour;
        EXPECT_EQ(picture.pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);
    }
}

// A table of Rows one-line rows ("Row 01" ...) whose top lies at about Top,
// below a picture as tall as it takes.
class PrintTables : public PrintText {
protected:
    // The picture is a single solid colour, so the IMG tag can stretch it to any spacer height and
    // one small file serves all the tests.
    void SetUp() override { ASSERT_TRUE(SaveSolidPicture(Dir.filePath("p.bmp"), 4, 4, qRgb(0, 160, 0))); }
    // Two digits make every name six characters long, which the row test relies on when it cuts
    // the names out of the printed lines.
    static QString RowName(int i) { return QString("Row %1").arg(i, 2, 10, QChar('0')); }
    void LoadTable(int32_t spacer, int rows)
    {
        std::string html = "<html><body><p><img src=\"p.bmp\" width=10 height=" + std::to_string(spacer) +
            "><table border=1>";
        for (int i = 1; i <= rows; ++i)
            html += "<tr><td>" + RowName(i).toStdString() + " of the table</td></tr>";
        Load(html + "</table><p>After the table</body></html>");
    }
    // Loads the table with its top at Top (within a pixel or two); its block.
    const ThtmlTable* TableAt(int32_t top, int rows)
    {
        // The first load finds where the table lands below a spacer of 100.
        LoadTable(100, rows);
        int32_t y = 0;
        const ThtmlTable* t = Table(y);
        if (!t)
            return nullptr;
        // Everything but the spacer takes y - 100, so the spacer must be top less that. If the
        // table landed at 140 and 500 is wanted, the spacer becomes 460. The wanted top must lie
        // below what is above the table anyway, or the height would turn negative.
        LoadTable(100 + top - y, rows);
        t = Table(y);
        EXPECT_NEAR(y, top, 2);
        return t;
    }
    const ThtmlTable* Table(int32_t& top) const
    {
        // Finds the first table among the document's own blocks and sets top to its position.
        // Without a table, top keeps its value, the failure is recorded and the caller gets a null
        // pointer to check for.
        for (int i = 0; i < V->Document->Count(); ++i)
            if (auto* t = dynamic_cast<const ThtmlTable*>(V->Document->Block(i))) {
                top = V->BlockTopOf(i);
                return t;
            }
        ADD_FAILURE() << "no table";
        return nullptr;
    }
};

TEST_F(PrintTables, ATableCrossingTheBottomMovesWholeOnlyFromTheLowerHalf)
{
    const int32_t h = PaperHeight();
    // A table that crosses the page end moves whole only if it starts in the lower half and fits
    // on one page. The second case starts 100 above the middle and the third is too tall, so both
    // begin on page 1 and split between rows.
    struct Case {
        const char* name;
        int32_t top;
        int rows;
        bool whole; // moved whole to page 2
    } cases[] = {
        {"300 pixels from below the middle", h - 150, 12, true},
        {"from the upper half", h / 2 - 100, 30, false},
        {"taller than a page", h - 150, 60, false},
    };
    for (const Case& c : cases) {
        const ThtmlTable* t = TableAt(c.top, c.rows);
        ASSERT_NE(t, nullptr) << c.name;
        // This and the next check make sure the case is what its name says on this machine: the
        // table does cross the bottom, and just the one of 60 rows is taller than a page.
        ASSERT_GT(c.top + t->BlockHeight, h) << c.name << ": it crosses the bottom";
        EXPECT_EQ(t->BlockHeight < h - 1, c.rows < 60) << c.name;
        V->Print(1, 9999);
        const std::vector<QString> pages = PageTexts(Pdf);
        ASSERT_GE(pages.size(), 2u) << c.name;
        // No row may be on page 1 if the table moves, and at least one must be there if it splits.
        EXPECT_EQ(pages[0].contains("Row "), !c.whole) << c.name;
        if (c.whole) {
            EXPECT_TRUE(pages[1].startsWith(RowName(1))) << c.name << ": " << pages[1].toStdString();
        }
        // Every row once, in order.
        QStringList rows;
        // Keeps the first six characters of each row line, such as "Row 07". Joined in page order
        // they must be the complete list, so a row that is lost, repeated at a page end or out of
        // order shows.
        for (const QString& page : pages)
            for (const QString& line : page.split('\n'))
                if (line.trimmed().startsWith("Row "))
                    rows += line.trimmed().left(6);
        QStringList expect;
        for (int i = 1; i <= c.rows; ++i)
            expect += RowName(i);
        EXPECT_EQ(rows.join(',').toStdString(), expect.join(',').toStdString()) << c.name;
        // The text after the table must follow it on the last page, not be left behind when the
        // table moves.
        EXPECT_TRUE(pages.back().endsWith("After the table")) << c.name;
    }
}

// ---- The job around the drawing ----------------------------------------------

// Metrics as the fixed font's, but drawing fails.
class FailingMeasurer : public TFixedMeasurer {
public:
    // Measuring is inherited and still works, so layout succeeds and the exception comes in the
    // middle of an open print job.
    void DrawText(QPainter&, const TFontDesc&, int32_t, int32_t, const char*, int32_t) override
    {
        throw Exception("Drawing failed");
    }
};

TEST_F(PrintFixture, PrinterFontIsSizedForThePrinterAfterwards)
{
    Load(Paragraphs(3));
    TFont& font = Printer().Canvas().Font();
    // The good print comes first and leaves a file at the same path, so the failing pass also
    // shows that an aborted job leaves no file there.
    for (bool failing : {false, true}) {
        // The resolution is set before the size, so the height is worked out at 300 dots per inch:
        // 10 * 300 / 72 is 41.7, hence -42 below. Print must put back all three values, whether it
        // ends normally or by an exception.
        font.SetPixelsPerInch(300);
        font.SetSize(10);
        if (failing) {
            FailingMeasurer measurer;
            // The scope ends with this block, so the failing measurer serves this one print and is
            // not used after it is gone.
            TMeasurerScope scope(measurer);
            EXPECT_THROW(V->Print(1, 9999), Exception);
            EXPECT_FALSE(QFile::exists(Pdf)) << "the job is aborted";
        } else {
            V->Print(1, 9999);
            EXPECT_EQ(Pages(Pdf), 1);
        }
        EXPECT_FALSE(Printer().Printing()) << failing;
        EXPECT_EQ(font.Size(), 10) << failing;
        EXPECT_EQ(font.PixelsPerInch(), 300) << failing;
        EXPECT_EQ(font.Height(), -42) << failing;
    }
}

TEST_F(PrintFixture, NothingWhileProcessing)
{
    Load(Paragraphs(3));
    // While the viewer is marked as processing, Print returns without starting a job and without
    // an error.
    V->SetProcessing(true);
    V->Print(1, 9999);
    V->SetProcessing(false);
    EXPECT_FALSE(QFile::exists(Pdf));
}

TEST_F(PrintFixture, APrinterThatCannotBeginRaises)
{
    Load(Paragraphs(3));
    TFont& font = Printer().Canvas().Font();
    font.SetPixelsPerInch(300);
    font.SetSize(10);
    // The folder does not exist, so the job fails as it begins, before a page is drawn. The font
    // and the printing state must be restored on this path too.
    UsePdf("missing/folder/out.pdf");
    EXPECT_THROW(V->Print(1, 9999), EPrinter);
    EXPECT_FALSE(Printer().Printing());
    EXPECT_FALSE(QFile::exists(Pdf));
    EXPECT_EQ(font.Height(), -42);
    EXPECT_EQ(font.PixelsPerInch(), 300);
    // The printer still serves the next job.
    UsePdf("out.pdf");
    // The same printer object is used again, so nothing of the failed start may block a later job.
    V->Print(1, 9999);
    EXPECT_EQ(Pages(Pdf), 1);
}

// ---- On paper, by pixels (fixed metrics: glyphs are solid blocks) --------

bool IsBlack(QRgb c)
{
    // The alpha byte is masked out, and the match is exact: grey pixels of a smoothed edge do not
    // count as ink.
    return (c & 0xFFFFFF) == 0;
}
bool IsWhite(QRgb c)
{
    return (c & 0xFFFFFF) == 0xFFFFFF;
}

TEST_F(PrintFixture, ALineKeepsItsLaidOutLengthOnPaper)
{
    struct Case {
        const char* text;
    } cases[] = {{"abc defgh"},
                 {"Some words of a line, long enough to reach across the "
                  "paper from its left margin"}};
    // The viewer is made wide enough for the longer text to stay on one line, as checked below; a
    // wrapped line would make the measured width meaningless.
    V->resize(1000, 300);
    for (const Case& c : cases) {
        Load(std::string("<html><body><p>") + c.text + "</body></html>");
        TSection* s = FirstText();
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->TextLines.Count(), 1) << c.text;
        // The glyph blocks end one pixel before the last advance.
        const int32_t w = s->MeasureText(V->PaintPanel->Canvas(), 0, s->CharCount, true) - 1;
        // The line must fit on the paper with room to spare, or clipping at the edge would shorten
        // the ink.
        ASSERT_LT(w, PaperWidth() - 20);
        V->Print(1, 9999);
        const QImage page = PagePicture(Pdf, 1);
        ASSERT_FALSE(page.isNull());
        TVisualGuard guard([&] { return page; }, "line");
        const QRect ink = PixelBox(page, IsBlack);
        EXPECT_NEAR(ink.width(), w * 300.0 / 96, 2) << c.text;
        // The glyphs are as high as on the screen (12 pixels for lower-case
        // letters at 12 points), at the printer's scale.
        EXPECT_NEAR(ink.height(), 12 * 300.0 / 96, 2) << c.text;
    }
}

TEST_F(PrintFixture, PaperIsWhiteAndTextBlack)
{
    // The page sets a colour almost everywhere it can: body, tile, text, link, font, table, cell
    // and border. None of them may reach the paper.
    ASSERT_TRUE(SaveSolidPicture(Dir.filePath("tile.bmp"), 8, 8, qRgb(0, 0, 255)));
    Load("<html><body bgcolor=red background=tile.bmp text=green link=yellow>"
         "<p>plain <font color=\"#00FF00\">green</font> <a href=\"x.htm\">link</a> text"
         "<hr><table border=3 bgcolor=aqua bordercolor=blue><tr><td>one</td>"
         "<td bgcolor=yellow><font color=red>two</font></td><td></td></tr></table></body></html>");
    // If the tile had failed to load, its absence on paper would prove nothing.
    ASSERT_NE(V->Document->BackgroundBitmap, nullptr) << "the screen shows the tile";
    V->Print(1, 9999);
    const QImage page = PagePicture(Pdf, 1);
    ASSERT_FALSE(page.isNull());
    TVisualGuard guard([&] { return page; });
    // Text black; the rule and the frames in silver and the button shadow's
    // grey; nothing else on white.
    int black = 0, silver = 0, other = 0;
    // Every pixel is sorted by exact colour. White and the shadow's grey are let through
    // uncounted; whatever is left counts as other and must be zero.
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb c = page.pixel(x, y) & 0xFFFFFF;
            if (IsBlack(c))
                ++black;
            else if (c == 0xC0C0C0)
                ++silver;
            else if (!IsWhite(c) && c != 0x808080)
                ++other;
        }
    EXPECT_GT(black, 1000) << "the text";
    EXPECT_GT(silver, 1000) << "the frames";
    EXPECT_EQ(other, 0) << "no other colour";
}

TEST_F(PrintFixture, EachControlPrintsAsItsOutline)
{
    struct Case {
        const char* html;
        bool ellipse;
    } cases[] = {
        {"<input type=text size=5>", false},
        {"<input type=password value=secret>", false},
        {"<input type=checkbox checked>", false},
        {"<input type=radio name=r checked>", true},
        {"<input type=submit value=Go>", false},
        {"<select><option>one<option>two</select>", false},
        {"<select size=3><option>one<option>two</select>", false},
        {"<textarea rows=2 cols=10>text</textarea>", false},
    };
    // Table frames leave a grey pen on the printer's canvas; outlines are
    // still black.
    Load("<html><body><table border=2><tr><td>x</td></tr></table></body></html>");
    // This print is made only for the pen it leaves behind; its result is not looked at.
    V->Print(1, 9999);
    for (const Case& c : cases) {
        Load(std::string("<html><body><form>") + c.html + "</form></body></html>");
        ASSERT_EQ(V->Document->Forms.Count(), 1) << c.html;
        const TFormControlObj* control = V->Document->Form(0)->Control(0);
        const int32_t w = control->ControlWidth(), h = control->ControlHeight();
        // The control must be large enough for its centre to lie clear of the outline, or the
        // check for a white centre could hit the border.
        ASSERT_GT(w, 4) << c.html;
        V->Print(1, 9999);
        const QImage page = PagePicture(Pdf, 1, 1200, 800);
        ASSERT_FALSE(page.isNull());
        TVisualGuard guard([&] { return page; });
        // Only the outline is on the paper: no window, no marker byte, no text.
        const QRect ink = PixelBox(page, IsBlack);
        ASSERT_TRUE(ink.isValid()) << c.html;
        EXPECT_NEAR(ink.width(), w * 300.0 / 96, 4) << c.html;
        EXPECT_NEAR(ink.height(), h * 300.0 / 96, 4) << c.html;
        // A white centre shows that the outline is not filled. A rectangle has ink in the corner
        // of its bounding box and an ellipse does not, which tells the two apart. Both touch the
        // left edge at half height.
        EXPECT_TRUE(IsWhite(page.pixel(ink.center()))) << c.html;
        EXPECT_EQ(IsBlack(page.pixel(ink.topLeft())), !c.ellipse) << c.html;
        EXPECT_TRUE(IsBlack(page.pixel(ink.left(), ink.center().y()))) << c.html;
    }
    // A hidden input has no place: nothing is printed.
    Load("<html><body><form><input type=hidden name=h value=v></form></body></html>");
    // With a hidden input as the page's sole content, a page is still printed, but without a black
    // pixel.
    V->Print(1, 9999);
    const QImage page = PagePicture(Pdf, 1, 1200, 800);
    EXPECT_FALSE(PixelBox(page, IsBlack).isValid());
}

TEST_F(PrintFixture, SkippedPagesLeaveNothingInTheFile)
{
    std::string html = "<html><body>";
    // Enough paragraphs to reach a fifth page. All are the same, so any two full pages should need
    // about the same space in the file.
    for (int i = 0; i < 400; ++i)
        html += "<p>The same paragraph again, with words enough to fill a line of the page.\n";
    Load(html + "</body></html>");
    V->Print(1, 1);
    const qint64 first = QFileInfo(Pdf).size();
    UsePdf("fifth.pdf");
    V->Print(5, 5);
    ASSERT_EQ(Pages(Pdf), 1);
    const qint64 fifth = QFileInfo(Pdf).size();
    EXPECT_GT(first, 0);
    // If pages 1 to 4 were drawn into the file and merely not shown, it would be several times as
    // large as the one for page 1. Half as much again leaves room for small differences.
    EXPECT_LE(fifth, first * 3 / 2) << first << " " << fifth;
}

TEST_F(PrintFixture, AFloatTallerThanAPageGoesOnOverTheNextPage)
{
    ASSERT_TRUE(SaveSolidPicture(Dir.filePath("p.bmp"), 10, 10, qRgb(0, 160, 0)));
    const int32_t h = PaperHeight();
    // The float is 300 taller than the page while the text beside it is one short line, so only
    // the picture can make a second page.
    Load("<html><body><p><img src=\"p.bmp\" align=left width=60 height=" + std::to_string(h + 300) +
         ">A short last paragraph.</body></html>");
    V->Print(1, 9999);
    ASSERT_EQ(Pages(Pdf), 2);
    const QImage second = PagePicture(Pdf, 2);
    ASSERT_FALSE(second.isNull());
    TVisualGuard guard([&] { return second; });
    // The colour is the picture's own: 160 is A0 in hex.
    const QRect green = PixelBox(second, [](QRgb c) { return (c & 0xFFFFFF) == 0x00A000; });
    ASSERT_TRUE(green.isValid()) << "the picture's lower part";
    EXPECT_NEAR(green.width(), 60 * 300.0 / 96, 2);
    // What the picture reaches below page 1 (the document's height is the
    // float's bottom); the text stays on page 1.
    ASSERT_GT(V->DocHeight, h + 300);
    // Page 2 shows what is left after one paper height. If the document is 310 taller than the
    // page, the rest is 310 * 300 / 96, about 969 pixels.
    EXPECT_NEAR(green.height(), (V->DocHeight - h) * 300.0 / 96, 4);
    // From the top of the printable area: nothing lands in the margin.
    const QRect paint = Printer().QtPrinter().pageLayout().paintRectPixels(300);
    EXPECT_NEAR(green.top(), paint.top(), 1);
    EXPECT_FALSE(PixelBox(second, IsBlack).isValid());
}

} // namespace
