// Pictures of a page shown by the viewer: the link under a point of an
// ISMAP or USEMAP picture, also when the view is scrolled.
#include <QImage>

#include "DocModelTestUtil.h"
#include "PageViewerTestUtil.h"
#include "SamplePictures.h"

namespace {

// The fixture opens pages written to its folder and asks the viewer for the link under a view
// point. Picture searches the document that is open at the time, so its pointers are fetched again
// after each Load or OpenHtmlFile.
class ImagesViewer : public ViewerFixture {
protected:
    // A page with ISMAP and USEMAP pictures (20 x 30) after Lines paragraphs.
    void Load(int lines)
    {
        ASSERT_TRUE(SaveSolidPicture(Dir.filePath("p.bmp"), 20, 30, qRgb(0, 160, 0)));
        std::string page = "<html><body>";
        for (int i = 0; i < lines; ++i)
            page += "<p>line " + std::to_string(i) + "\n";
        page += "<p>ab <a href=\"m.htm\" target=\"f\"><img src=\"p.bmp\" border=0 ismap></a>"
                " <img src=\"p.bmp\" usemap=\"#Nav\"> cd</body></html>";
        V->OpenHtmlFile(Write("page.htm", page));
        auto* map = new TMapItem;
        // The page refers to "#Nav" and the map is named "NAV", so the link is found only if the
        // hash and the case don't count. The map joins the document after the page has been
        // opened.
        map->Name = "NAV";
        map->AddArea(*Attrs({{atHref, 0, "left.htm"}, {atCoords, 0, "0,0,9,29"}}));
        V->Document->ImageMaps.Add(map);
    }
    TImageObj* Picture(int index)
    {
        // Load puts both pictures into its last paragraph, so the search runs from the end; there
        // index 0 is the ISMAP picture and 1 the USEMAP one.
        for (int i = V->Document->Count() - 1; i >= 0; --i)
            if (auto* s = dynamic_cast<TSection*>(V->Document->Block(i)); s && s->InlineImages->Count())
                return s->InlineImages->Image(index);
        return nullptr;
    }
    std::string HrefAt(int x, int y)
    {
        std::unique_ptr<TUrlTarget> url;
        if (!V->GetUrlAt(x, y, url) || !url)
            return "(none)";
        return url->Href + (url->TargetName.empty() ? "" : " > " + url->TargetName);
    }
};

TEST_F(ImagesViewer, PointsOnPicturesGiveTheirLinks)
{
    TVisualGuard guard([this] { return Paint(); });
    struct Case {
        const char* name;
        int lines;
        int viewTop;
    } cases[] = {{"at the top", 0, 0}, {"scrolled to the end", 30, 100000}};
    for (const Case& c : cases) {
        Load(c.lines);
        V->SetViewTop(c.viewTop);
        Paint();
        // The offset is read back rather than taken from viewTop, since 100000 is only a request
        // far down the page.
        const int32_t scrollY = V->Document->ScrollY;
        EXPECT_EQ(scrollY > 0, c.viewTop > 0) << c.name;
        TImageObj* isMap = Picture(0);
        TImageObj* useMap = Picture(1);
        ASSERT_NE(isMap, nullptr) << c.name;
        ASSERT_NE(useMap, nullptr) << c.name;
        ASSERT_EQ(isMap->PicWidth, 20) << c.name;
        // PaintY counts from the top of the document, while GetUrlAt takes view rows, so the
        // scroll offset comes off first.
        const int y = isMap->PaintY - scrollY;
        EXPECT_EQ(HrefAt(isMap->PaintX + 12, y + 7), "m.htm?12,7 > f") << c.name;
        // The last pixel of a 20 x 30 picture is 19,29, counted from its own corner.
        EXPECT_EQ(HrefAt(isMap->PaintX + 19, y + 29), "m.htm?19,29 > f") << c.name;
        const int uy = useMap->PaintY - scrollY;
        EXPECT_EQ(HrefAt(useMap->PaintX + 9, uy + 29), "left.htm") << c.name;
        // The area "0,0,9,29" includes column 9; column 10 is still on the picture but outside the
        // area, and no A tag surrounds it.
        EXPECT_EQ(HrefAt(useMap->PaintX + 10, uy), "(none)") << c.name;
    }
}

// The same SRC in two folders names two files: each page shows its own.
TEST_F(ImagesViewer, CacheKeyIsTheFileTheReferenceNames)
{
    V->SetViewImages(true);
    const QRgb colours[] = {qRgb(200, 0, 0), qRgb(0, 0, 200)};
    std::string pages[2];
    // Both pages use the same SRC with different colours, so a cache keyed by SRC alone would show
    // the red picture on the second page.
    for (int i = 0; i < 2; ++i) {
        const std::string folder = i == 0 ? "one" : "two";
        QDir().mkpath(Dir.filePath(QString::fromStdString(folder + "/images")));
        ASSERT_TRUE(SaveSolidPicture(Dir.filePath(QString::fromStdString(folder + "/images/logo.bmp")), 6, 5,
                                     colours[i]));
        pages[i] = Write(folder + "/page.htm", "<img src=\"images/logo.bmp\">");
    }
    for (int i = 0; i < 2; ++i) {
        V->OpenHtmlFile(pages[i]);
        TImageObj* pic = Picture(0);
        ASSERT_NE(pic, nullptr);
        ASSERT_NE(pic->Picture, nullptr);
        // QRgb and RGB order their channels differently, so the expected colour is rebuilt from
        // its parts; green is 0 in both.
        EXPECT_EQ(pic->Picture->Canvas().Pixel(1, 1), RGB(qRed(colours[i]), 0, qBlue(colours[i])))
            << pages[i];
    }
    EXPECT_EQ(V->Document->ImageCache->Count(), 2);

    // A handler without a key callback: the expanded name is the key; with
    // one, its answer is, and the handler still gets the SRC as written.
    std::vector<std::string> asked;
    V->OnBitmapRequest = [&](TPageViewer&, const std::string& src, TBitmap*& bitmap, TColor&) {
        asked.push_back(src);
        bitmap = new TBitmap;
        bitmap->SetSize(3, 3);
    };
    // The blank before the name must not make a new key: this page lies in "one" too, so it names
    // the file already cached.
    V->OpenHtmlFile(Write("one/other.htm", "<img src=\" images/logo.bmp\">"));
    EXPECT_TRUE(asked.empty()) << "the first folder's picture is cached under its file";
    V->SetOnBitmapKey([](TPageViewer&, const std::string& src) { return "ENTRY:" + src; });
    // This page's picture is already cached under its file, but the key is now "ENTRY:" plus the
    // SRC, which misses and makes the handler run once.
    V->OpenHtmlFile(pages[1]);
    EXPECT_EQ(asked, (std::vector<std::string>{"images/logo.bmp"}));
    EXPECT_GE(V->Document->ImageCache->IndexOf("ENTRY:IMAGES/LOGO.BMP"), 0);
}

} // namespace
