// The document root's image fetch and background, inline image data and
// sizes, the placeholders and the page break.
#include "DocModelTestUtil.h"

#include <QImage>
#include <QTemporaryDir>

#include "ImageDll.h"

namespace {

// Fixture for the document tests. InitDocModel runs once, before the first test of the suite.
// Fetch lets a test pass a C string, with null standing for a missing reference, while transp and
// mask go through by reference so that a test can check what FetchImage did to them.
class Document : public DocFixture {
protected:
    static void SetUpTestSuite() { InitDocModel(); }
    TBitmap* Fetch(const char* src, uint8_t& transp, TBitmap*& mask)
    {
        return Doc.FetchImage(src ? std::optional<std::string>(src) : std::nullopt, transp, mask);
    }
};

TEST_F(Document, Placeholders)
{
    ASSERT_NE(FailedImageBitmap(), nullptr);
    ASSERT_NE(ImagesOffBitmap(), nullptr);
    // ImageBoxSizes builds its expected boxes on these sizes, so a change here has to be carried
    // over there.
    EXPECT_EQ(FailedImageBitmap()->Width(), 27);
    EXPECT_EQ(FailedImageBitmap()->Height(), 30);
    EXPECT_EQ(ImagesOffBitmap()->Width(), 32);
    EXPECT_EQ(ImagesOffBitmap()->Height(), 32);
}

TEST_F(Document, ReferencesDifferingInCaseAndBlanksShareOneEntry)
{
    uint8_t transp = TranspNone;
    TBitmap* mask = nullptr;
    TBitmap* a = Fetch(" pic.GIF ", transp, mask);
    TBitmap* b = Fetch("PIC.gif", transp, mask);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    // The host is asked once, with the reference exactly as the first caller wrote it; trimming
    // and upper case apply to the cache key, checked below as "PIC.GIF".
    EXPECT_EQ(Host.Requested, (std::vector<std::string>{" pic.GIF "}));
    EXPECT_EQ(Doc.ImageCache->Count(), 1);
    EXPECT_EQ(Doc.ImageCache->Strings(0), "PIC.GIF");
    // A missing reference gives no bitmap and doesn't reach the host, so the request count stays
    // at one.
    EXPECT_EQ(Fetch(nullptr, transp, mask), nullptr);
    EXPECT_EQ(Host.Requested.size(), 1u);
}

TEST_F(Document, AFailedReferenceIsAskedForAgain)
{
    Host.Supply = false;
    uint8_t transp = TranspNone;
    TBitmap* mask = nullptr;
    EXPECT_EQ(Fetch("x.gif", transp, mask), nullptr);
    EXPECT_EQ(Fetch("x.gif", transp, mask), nullptr);
    EXPECT_EQ(Host.Requested.size(), 2u);
    // Failures leave no entry in the cache, which is why the second call above asks the host
    // again.
    EXPECT_EQ(Doc.ImageCache->Count(), 0);
}

TEST_F(Document, TranspUseGivesTheCachedImageAMask)
{
    uint8_t transp = TranspNone;
    // A non-null dummy value, so that the null check below proves FetchImage wrote to mask. It
    // must not be dereferenced.
    TBitmap* mask = reinterpret_cast<TBitmap*>(0x1);
    TBitmap* pic = Fetch("p.gif", transp, mask);
    EXPECT_EQ(mask, nullptr);
    TBitmapItem* item = Doc.ImageCache->Item(0);
    EXPECT_EQ(item->Transp, TranspNone);

    transp = TranspCorner;
    // The same bitmap comes back: the mask is added to the existing cache entry instead of making
    // a second one for the transparent use.
    EXPECT_EQ(Fetch("p.gif", transp, mask), pic);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(item->Mask, mask);
    EXPECT_EQ(item->Transp, TranspCorner);
    // Only the bottom-left pixel's colour (white) is transparent.
    EXPECT_EQ(mask->Canvas().Pixel(0, 2), clWhite);
    EXPECT_EQ(mask->Canvas().Pixel(1, 1), clBlack);

    // A later plain request still receives the mask already made, but its own transp stays
    // TranspNone although the entry now says TranspCorner.
    transp = TranspNone;
    TBitmap* again = nullptr;
    Fetch("p.gif", transp, again);
    EXPECT_EQ(again, mask);
    EXPECT_EQ(transp, TranspNone);
}

// Here the colour comes from the host's handler. The inner pixel is transparent and the
// bottom-left corner is not, the reverse of the corner case in the test above.
TEST_F(Document, HandlerColourMakesTheImageTransparent)
{
    Host.SupplyColor = clRed;
    uint8_t transp = TranspNone;
    TBitmap* mask = nullptr;
    ASSERT_NE(Fetch("c.gif", transp, mask), nullptr);
    // The request said TranspNone, so FetchImage itself raised it to TranspOwn.
    EXPECT_EQ(transp, TranspOwn);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->Canvas().Pixel(1, 1), clWhite);
    EXPECT_EQ(mask->Canvas().Pixel(0, 2), clBlack);
    // Reset so that the second fetch, which differs in case and hits the cache, has to report
    // TranspOwn on its own.
    transp = TranspNone;
    Fetch("C.GIF", transp, mask);
    EXPECT_EQ(transp, TranspOwn);
}

TEST_F(Document, WithoutAHandlerTheFileIsRead)
{
    Host.HasHandler = false;
    FreeImageDll();
    QTemporaryDir dir;
    TBitmap pic;
    pic.SetSize(3, 2);
    pic.Canvas().Brush().SetColor(clGreen);
    // The picture is one flat colour, so the corner colour matches everywhere and even the far
    // pixel (2, 0) is white in the mask.
    pic.Canvas().FillRect(Rect(0, 0, 3, 2));
    std::string name = HostToDosPath(dir.filePath("pic.bmp").toStdString());
    pic.SaveToFile(name);
    uint8_t transp = TranspCorner;
    TBitmap* mask = nullptr;
    TBitmap* read = Fetch(name.c_str(), transp, mask);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Width(), 3);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->Canvas().Pixel(2, 0), clWhite);
    // Expanded once: the cache key's name is the one read.
    EXPECT_EQ(Host.Expanded, (std::vector<std::string>{name}));
    // No file has this name, so reading fails and gives null. It comes after the check of
    // Host.Expanded, which expects just the first name.
    EXPECT_EQ(Fetch((name + "x").c_str(), transp, mask), nullptr);
}

TEST_F(Document, BackgroundWaitsForImagesToBeShown)
{
    Doc.SetBackgroundName(std::string("bg.gif"));
    // With images off the name is kept and nothing is requested, so that the background can still
    // be fetched once images are turned on.
    EXPECT_EQ(Doc.FetchBackground(), nullptr);
    EXPECT_EQ(Doc.BackgroundName, std::optional<std::string>("bg.gif"));
    EXPECT_TRUE(Host.Requested.empty());
    Doc.ViewImages = true;
    TBitmap* bg = Doc.FetchBackground();
    ASSERT_NE(bg, nullptr);
    // A fetch uses up the name and keeps the bitmap; the next call returns the same pointer
    // without another request.
    EXPECT_FALSE(Doc.BackgroundName.has_value());
    EXPECT_EQ(Doc.FetchBackground(), bg);
    EXPECT_EQ(Host.Requested.size(), 1u);

    // A background that cannot be had is asked for once, not at every paint.
    Host.Supply = false;
    Doc.SetBackgroundName(std::string("gone.gif"));
    EXPECT_EQ(Doc.FetchBackground(), nullptr);
    EXPECT_EQ(Doc.FetchBackground(), nullptr);
    EXPECT_FALSE(Doc.BackgroundName.has_value());
    EXPECT_EQ(Host.Requested, (std::vector<std::string>{"bg.gif", "gone.gif"}));
}

// ---- Inline images ---------------------------------------------------------------

TEST_F(Document, ImageAttributes)
{
    struct Case {
        std::vector<AttrSpec> attrs;
        // SideSpace is 5 without HSPACE; 7 is taken as given, while -30 comes out as 20. WIDTH
        // alone leaves both sizes at 0, since they count just as a pair.
        int16_t sideSpace, attrW, attrH;
        // An unknown word such as "center" leaves iaBottom. After "Middle", a later "bottom"
        // changes nothing, whereas "LEFT" after "top" does replace it.
        uint8_t align;
        // The name is trimmed, loses its '#' and is put in upper case, so " #nav " gives "NAV"; a
        // lone "#" stays as it is. No value also means that HasUseMap must be false.
        std::optional<std::string> mapRef;
    } cases[] = {
        {{}, 5, 0, 0, iaBottom, std::nullopt},
        {{{atHspace, -30, "-30"}}, 20, 0, 0, iaBottom, std::nullopt},
        {{{atHspace, 7, "7"}}, 7, 0, 0, iaBottom, std::nullopt},
        {{{atWidth, 100, "100"}}, 5, 0, 0, iaBottom, std::nullopt},
        {{{atWidth, 100, "100"}, {atHeight, 50, "50"}}, 5, 100, 50, iaBottom, std::nullopt},
        {{{atAlign, 0, "middle"}}, 5, 0, 0, iaMiddle, std::nullopt},
        {{{atAlign, 0, "Middle"}, {atAlign, 0, "bottom"}}, 5, 0, 0, iaMiddle, std::nullopt},
        {{{atAlign, 0, "center"}}, 5, 0, 0, iaBottom, std::nullopt},
        {{{atAlign, 0, "top"}, {atAlign, 0, "LEFT"}}, 5, 0, 0, iaLeft, std::nullopt},
        {{{atUsemap, 0, "#"}}, 5, 0, 0, iaBottom, "#"},
        {{{atUsemap, 0, " #nav "}}, 5, 0, 0, iaBottom, "NAV"},
    };
    for (const Case& c : cases) {
        TAttributeList list;
        for (const AttrSpec& a : c.attrs)
            list.Add(new TAttribute(a.Which, a.Value, a.Text));
        TImageObj img(3, list);
        EXPECT_EQ(img.CharPos, 3);
        EXPECT_EQ(img.SideSpace, c.sideSpace);
        EXPECT_EQ(img.AttrWidth, c.attrW);
        EXPECT_EQ(img.AttrHeight, c.attrH);
        EXPECT_EQ(img.AlignKind, c.align);
        EXPECT_EQ(img.MapRef, c.mapRef);
        EXPECT_EQ(img.HasUseMap, c.mapRef.has_value());
    }
    auto flags = Attrs({{atBorder, 0, "0"}, {atIsmap, 0, ""}, {atTransp, 0, ""}, {atSrc, 0, ""}});
    TImageObj img(0, *flags);
    EXPECT_TRUE(img.NoBorder);
    EXPECT_TRUE(img.HasIsMap);
    EXPECT_EQ(img.TranspKind, TranspCorner);
    // An empty SRC is kept as an empty string, distinct from a missing attribute, which has no
    // value, as AltText shows below.
    EXPECT_EQ(img.SrcName, std::optional<std::string>(""));
    EXPECT_FALSE(img.AltText.has_value());
    auto border = Attrs({{atBorder, 1, ""}});
    EXPECT_FALSE(TImageObj(0, *border).NoBorder);
}

// Two images share position 2, to show that a look-up takes the first.
TEST_F(Document, ImageListLookUps)
{
    TImageList list;
    auto none = Attrs({});
    for (int16_t pos : {2, 2, 7}) {
        auto* img = new TImageObj(pos, *none);
        // Count() is read before the image is added, so the widths are 10, 11, 12 and the heights
        // 20, 21, 22, which tells the images apart in the checks.
        img->BoxWidth = static_cast<int16_t>(10 + list.Count());
        img->BoxHeight = static_cast<int16_t>(20 + list.Count());
        list.Add(img);
    }
    // A value outside the expected result, to show whether a look-up writes align: a hit does, and
    // a miss returns -1 and leaves it alone.
    uint8_t align = 99;
    EXPECT_EQ(list.FindAt(2), list.Image(0));
    EXPECT_EQ(list.WidthAt(2, align), 10);
    EXPECT_EQ(align, iaBottom);
    EXPECT_EQ(list.HeightAt(7, align), 22);
    align = 99;
    EXPECT_EQ(list.HeightAt(5, align), -1);
    EXPECT_EQ(align, 99);
    struct {
        // The distance runs to the nearest image at or after pos: from 3 to the one at 7 is 4.
        // Past the last image, or in an empty list, it is 9999.
        int16_t pos, distance;
    } cases[] = {{0, 2}, {2, 0}, {3, 4}, {7, 0}, {8, 9999}};
    for (auto c : cases)
        EXPECT_EQ(list.NextImageDistance(c.pos), c.distance) << c.pos;
    EXPECT_EQ(TImageList().NextImageDistance(0), 9999);
}

TEST_F(Document, ImageBoxSizes)
{
    TBitmap canvasBitmap;
    TCanvas& canvas = canvasBitmap.Canvas();
    TUrlTarget link;
    link.Href = "go.htm";
    std::unique_ptr<TSection> plain(NewSection());
    std::unique_ptr<TSection> linked(NewSection(0, paLeft, &link));
    const TFontObj& text = *plain->FontRuns->Run(0);
    const TFontObj& anchor = *linked->FontRuns->Run(0);
    // The ALT text is measured with the run's own font, so the expected box follows the font
    // instead of fixed numbers.
    const int32_t altWidth = Measurer.TextWidth(text.Font->Desc(), "Logo");
    const int32_t altHeight = Measurer.Metrics(text.Font->Desc()).tmHeight;

    struct Case {
        const char* name;
        bool viewImages;
        bool supply;
        std::vector<AttrSpec> attrs;
        bool link;
        // A frame adds one pixel on each side: the 4x3 picture in a link takes 6x5, and the 27x30
        // failure placeholder takes 29x32. ALT text widens the box by its width plus 4. WIDTH and
        // HEIGHT size a loaded picture, but the images-off placeholder stays at 32x32.
        int16_t boxW, boxH;
        // BORDER=0 removes the frame from a loaded picture in a link but not from a failed one.
        // ALT, even when empty, frames a placeholder outside a link.
        bool framed;
    } cases[] = {
        {"off, sized", false, true, {{atWidth, 100, ""}, {atHeight, 50, ""}}, false, 32, 32, false},
        {"picture", true, true, {{atSrc, 0, "p.gif"}}, false, 4, 3, false},
        // clang-format off
        {"picture, sized", true, true, {{atSrc, 0, "p.gif"}, {atWidth, 100, ""}, {atHeight, 50, ""}},
         false, 100, 50, false},
        {"picture in a link", true, true, {{atSrc, 0, "p.gif"}}, true, 6, 5, true},
        {"link, BORDER=0", true, true, {{atSrc, 0, "p.gif"}, {atBorder, 0, "0"}}, true, 4, 3, false},
        {"failed in a link, BORDER=0", true, false, {{atSrc, 0, "q.gif"}, {atBorder, 0, "0"}}, true,
         29, 32, true},
        {"no SRC", true, true, {}, false, 27, 30, false},
        {"failed with ALT", true, false, {{atSrc, 0, "q.gif"}, {atAlt, 0, "Logo"}}, false,
         int16_t(27 + 2 + altWidth + 4), int16_t(std::max(32, altHeight)), true},
        // clang-format on
        {"off with empty ALT", false, true, {{atAlt, 0, ""}}, false, 32 + 2 + 4, 34, true},
    };
    for (const Case& c : cases) {
        Doc.ViewImages = c.viewImages;
        // Set for each row, as the rows share one document and host. The failing rows use q.gif
        // because p.gif is already in the cache from earlier rows and would be found there.
        Host.Supply = c.supply;
        TAttributeList list;
        for (const AttrSpec& a : c.attrs)
            list.Add(new TAttribute(a.Which, a.Value, a.Text));
        TImageObj img(0, list);
        img.ResolveSize(&Doc, canvas, c.link ? anchor : text);
        EXPECT_EQ(img.BoxWidth, c.boxW) << c.name;
        EXPECT_EQ(img.BoxHeight, c.boxH) << c.name;
        EXPECT_EQ(img.Framed, c.framed) << c.name;
        EXPECT_EQ(img.Document, &Doc);
    }
    // A failed picture is not fetched again by the same image.
    Doc.ViewImages = true;
    Host.Supply = false;
    auto src = Attrs({{atSrc, 0, "gone.gif"}});
    TImageObj img(0, *src);
    // Drops the requests made by the rows above, so that the count covers this image alone.
    Host.Requested.clear();
    img.ResolveSize(&Doc, canvas, text);
    img.ResolveSize(&Doc, canvas, text);
    EXPECT_EQ(Host.Requested.size(), 1u);
    // The placeholder is held as the image's picture after the failure. FetchImage by itself would
    // ask again, as AFailedReferenceIsAskedForAgain shows.
    EXPECT_EQ(img.Picture, FailedImageBitmap());
}

// ---- Page break ------------------------------------------------------------------

TEST_F(Document, PageBreakEndsAPrintedPageBelowItsTop)
{
    TBitmap paper;
    paper.SetSize(100, 100);
    auto* gap = new THeadingSpace(1); // 16 pixels
    auto* early = new TPage;
    Doc.AppendSection(new TParagraphSpace); // 14 pixels: a break at 14
    Doc.AppendSection(early);
    Doc.AppendSection(gap);
    Doc.AppendSection(new TPage); // a break at 30
    int32_t maxWidth = 0, cursor = 0;
    // Layout has to come before Draw, as it gives the blocks their positions.
    Doc.Layout(paper.Canvas(), 0, 100, maxWidth, cursor);
    struct Case {
        bool printing;
        int32_t scrollY;
        // At scroll 0 the break at 14 ends the page. At 10 and 12 it lies just 4 and 2 pixels
        // below the top, too close to count, so the break at 30 ends it. Without printing the
        // breaks are ignored.
        int32_t pageBottom;
    } cases[] = {{false, 0, 500}, {true, 0, 14}, {true, 10, 30}, {true, 12, 30}};
    for (const Case& c : cases) {
        Doc.IsPrinting = c.printing;
        Doc.ScrollY = c.scrollY;
        // The rectangle shrinks by the scroll offset, so its bottom stays at 500 in document
        // coordinates. The later rows expect 30 after 14, so each Draw must work out PageBottom
        // afresh.
        Doc.Draw(paper.Canvas(), Rect(0, 0, 100, 500 - c.scrollY), 1300, 0, 0);
        EXPECT_EQ(Doc.PageBottom, c.pageBottom) << c.printing << " " << c.scrollY;
    }
    EXPECT_EQ(early->PaintTop, 14);
    // A page break takes no height itself, which puts the second one at 14 + 16 = 30.
    EXPECT_EQ(early->BlockHeight, 0);
}

TEST_F(Document, ScrollChangeMarksControlsPending)
{
    // Setting the offset it already has is no change and leaves the flag clear; moving to 25 sets
    // it, and the next Draw clears it.
    Doc.SetScrollY(0);
    EXPECT_FALSE(Doc.ControlsPending);
    Doc.SetScrollY(25);
    EXPECT_TRUE(Doc.ControlsPending);
    TBitmap paper;
    paper.SetSize(10, 10);
    Doc.Draw(paper.Canvas(), Rect(0, 0, 10, 10), 1300, 0, 0);
    EXPECT_FALSE(Doc.ControlsPending);
}

} // namespace
