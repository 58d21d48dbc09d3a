// Inline images drawn in their text blocks: in the line and floating, with
// and without a given size, placeholders and ALT text while images are off
// or missing, transparency on screen and on the printing copy, and the link
// under a point through ISMAP and USEMAP. The fixed-metric font: lower-case
// letters advance 10 and blanks 6; a glyph is a block from 12 pixels above
// its baseline to the baseline, one pixel narrower than its advance.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdlib>
#include <optional>

#include "DosPath.h"
#include "ImageDll.h"
#include "ImageLibraryUtil.h"
#include "TextLayoutUtil.h"
#include "VisualCheck.h"

namespace {

constexpr QRgb White = 0xFFFFFF;
constexpr QRgb Black = 0x000000;
constexpr QRgb Green = 0x00FF00;
constexpr QRgb Blue = 0x0000FF;
constexpr QRgb Red = 0xFF0000;

// Supplies for an SRC "WxH" a picture of that size, its left half green and
// its right half blue; nothing for any other SRC.
class PictureHost : public RecordingHost {
public:
    bool RequestBitmap(const std::string& src, TBitmap*& bitmap, TColor& color) override
    {
        Requested.push_back(src);
        int w = 0, h = 0;
        if (std::sscanf(src.c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0)
            return true;
        bitmap = new TBitmap;
        bitmap->SetSize(w, h);
        bitmap->Canvas().Brush().SetColor(clLime);
        bitmap->Canvas().FillRect(Rect(0, 0, w, h));
        bitmap->Canvas().Brush().SetColor(clBlue);
        bitmap->Canvas().FillRect(Rect(w / 2, 0, w, h));
        color = -1;
        return true;
    }
};

class ImagesDraw : public TextLayoutFixture {
protected:
    static void SetUpTestSuite()
    {
        if (!ImagesOffBitmap())
            InitDocModel();
    }

    ImagesDraw()
    {
        Doc.Host = &Pictures;
        Bitmap.SetSize(200, 120);
        Fill(clWhite);
    }
    void Fill(TColor color)
    {
        Bitmap.Canvas().Brush().SetColor(color);
        Bitmap.Canvas().FillRect(Rect(0, 0, 200, 120));
    }
    // An image with the given attributes appended to the block.
    TImageObj* Img(TSection& s, std::initializer_list<AttrSpec> attrs)
    {
        s.AddInlineImage(*Attrs(attrs));
        return s.InlineImages->Image(s.InlineImages->Count() - 1);
    }
    void Draw(TSectionList& doc) { doc.Draw(Bitmap.Canvas(), Rect(0, 0, 200, 120), 1300, 0, 0); }
    void LayAndDraw(int32_t width = 200)
    {
        Lay(width);
        Draw(Doc);
    }
    QRgb Px(int x, int y) const { return Bitmap.Image().pixel(x, y) & 0xFFFFFFu; }
    std::unique_ptr<TUrlTarget> UrlAt(int x, int y)
    {
        std::unique_ptr<TUrlTarget> url;
        if (!Doc.UrlAt(Bitmap.Canvas(), int16_t(x), y, url))
            return nullptr;
        return url;
    }

    PictureHost Pictures;
    TBitmap Bitmap;
};

TEST_F(ImagesDraw, InlineImageStandsByItsAlignmentAtItsOwnOrGivenSize)
{
    TVisualGuard guard([this] { return Bitmap.Image(); });
    struct Case {
        const char* name;
        std::initializer_list<AttrSpec> attrs;
        int w, h; // the box
        int top;  // the box's top in the line
    } cases[] = {
        // On the baseline: 30 with a 30 high box, else 15.
        {"own size", {{atSrc, 0, "20x30"}}, 20, 30, 0},
        {"given size", {{atSrc, 0, "20x30"}, {atWidth, 40, "40"}, {atHeight, 10, "10"}}, 40, 10, 5},
        {"width alone", {{atSrc, 0, "20x30"}, {atWidth, 40, "40"}}, 20, 30, 0},
        // At the text's top; centred on the text's middle, the line growing
        // 6 above and 5 below its text (baseline 21).
        {"top", {{atSrc, 0, "20x30"}, {atAlign, 0, "top"}}, 20, 30, 0},
        {"middle", {{atSrc, 0, "20x30"}, {atAlign, 0, "Middle"}}, 20, 30, 1},
    };
    for (const Case& c : cases) {
        Doc.Clear();
        Fill(clWhite);
        TSection* s = Para("ab ");
        TImageObj* img = Img(*s, c.attrs);
        Append(*s, " cd");
        Add(s);
        LayAndDraw();
        EXPECT_EQ(img->BoxWidth, c.w) << c.name;
        EXPECT_EQ(img->BoxHeight, c.h) << c.name;
        EXPECT_EQ(img->PaintX, 26) << c.name;
        EXPECT_EQ(img->PaintY, c.top) << c.name;
        const int left = 26, right = 26 + c.w - 1, top = c.top, bottom = c.top + c.h - 1;
        // The picture is stretched to the box: green left half, blue right half.
        EXPECT_EQ(Px(left, top), Green) << c.name;
        EXPECT_EQ(Px(left + c.w / 2 - 1, bottom), Green) << c.name;
        EXPECT_EQ(Px(left + c.w / 2, top), Blue) << c.name;
        EXPECT_EQ(Px(right, bottom), Blue) << c.name;
        EXPECT_EQ(Px(left - 1, top), White) << c.name;
        EXPECT_EQ(Px(right + 1, bottom), White) << c.name;
        if (top > 0) {
            EXPECT_EQ(Px(left, top - 1), White) << c.name;
        }
        EXPECT_EQ(Px(left, bottom + 1), White) << c.name;
        // The text after the image on the line's baseline: a blank, then c
        // from 26 + w + 6.
        const LineRec& line = Line(*s, 0);
        const int baseline = line.SpaceAbove + line.TextHeight - line.Descent;
        EXPECT_EQ(Px(right + 1 + 6 + 2, baseline - 1), Black) << c.name;
        EXPECT_EQ(Px(right + 1 + 6 + 2, baseline), White) << c.name;
    }
}

// MIDDLE centres on the characters' height, not on the line height that
// the external leading adds to.
TEST_F(ImagesDraw, MiddleCentresOnTheCharacterHeight)
{
    class TLeadingMeasurer : public TFixedMeasurer {
    public:
        TEXTMETRIC Metrics(const TFontDesc& font) override
        {
            TEXTMETRIC tm = TFixedMeasurer::Metrics(font);
            tm.tmExternalLeading = 10;
            return tm;
        }
    } leading;
    TMeasurerScope scope(leading);
    TSection* s = Para("ab ");
    TImageObj* img = Img(*s, {{atSrc, 0, "20x30"}, {atAlign, 0, "middle"}});
    Append(*s, " cd");
    Add(s);
    LayAndDraw();
    const TFontObj* run = s->FontRuns->Run(0);
    ASSERT_EQ(run->FontHeight, run->CharHeight + 10);
    const LineRec& line = Line(*s, 0);
    const int baseline = line.SpaceAbove + line.TextHeight - line.Descent;
    EXPECT_EQ(img->PaintY, baseline + run->Descent - run->CharHeight / 2 - 30 / 2);
    EXPECT_EQ(Px(26, img->PaintY), Green);
    EXPECT_EQ(Px(26, img->PaintY - 1), White);
}

// A float is drawn at the top of the band the layout reserved for it: after
// text on its line (below that line) and after a BR CLEAR offset.
TEST_F(ImagesDraw, FloatsAreDrawnAtTheTopOfTheirBand)
{
    struct Case {
        const char* name;
        bool clear;
    } cases[] = {{"after text", false}, {"after a clear", true}};
    for (const Case& c : cases) {
        Doc.Clear();
        Fill(clWhite);
        TSection* first = Para("x");
        Img(*first, {{atSrc, 0, "20x30"}, {atAlign, 0, "left"}});
        Add(first);
        TSection* s = Para(c.clear ? "" : "ab ");
        if (c.clear)
            s->BreakClear = bcLeft;
        else // an inline picture that reaches below the text
            Img(*s, {{atSrc, 0, "10x40"}, {atAlign, 0, "top"}});
        TImageObj* img = Img(*s, {{atSrc, 0, "20x30"}, {atAlign, 0, "left"}});
        Append(*s, " cd");
        Add(s);
        LayAndDraw();
        const auto* band = Doc.Indents->LeftRecs.At<IndentRec>(1);
        ASSERT_NE(band, nullptr) << c.name;
        EXPECT_EQ(img->PaintY, band->Top) << c.name;
        EXPECT_EQ(img->PaintX, band->X - 20 - img->SideSpace) << c.name;
        EXPECT_EQ(Px(img->PaintX, band->Top), Green) << c.name;
        EXPECT_EQ(Px(img->PaintX + 19, band->Top + 29), Blue) << c.name;
    }
}

TEST_F(ImagesDraw, FloatingImagesStandAtTheMarginsWithTextBeside)
{
    TVisualGuard guard([this] { return Bitmap.Image(); });
    struct Case {
        const char* name;
        std::initializer_list<AttrSpec> attrs;
        int x, w, h;        // where the image stands
        int16_t besideLeft; // where the text lines beside it start
        int besideRight;    // and the X they end before
    } cases[] = {
        {"left, own size", {{atSrc, 0, "20x30"}, {atAlign, 0, "left"}}, 0, 20, 30, 25, 100},
        {"right, given size, hspace 2",
         {{atSrc, 0, "20x30"},
          {atAlign, 0, "RIGHT"},
          {atWidth, 30, "30"},
          {atHeight, 40, "40"},
          {atHspace, 2, "2"}},
         // clang-format off
         70, 30, 40, 0, 68},
        // clang-format on
    };
    for (const Case& c : cases) {
        Doc.Clear();
        Fill(clWhite);
        TSection* s = Para("");
        TImageObj* img = Img(*s, c.attrs);
        Append(*s, "aaa bbb ccc ddd eee fff ggg");
        Add(s);
        LayAndDraw(100);
        EXPECT_EQ(img->PaintX, c.x) << c.name;
        EXPECT_EQ(img->PaintY, 0) << c.name;
        EXPECT_EQ(Px(c.x, 0), Green) << c.name;
        EXPECT_EQ(Px(c.x + c.w - 1, c.h - 1), Blue) << c.name;
        EXPECT_EQ(Px(c.x, c.h), White) << c.name;
        EXPECT_EQ(Px(c.x == 0 ? c.w : c.x - 1, 0), White) << c.name;
        // Lines beside the image keep clear of it; the line below it does not.
        ASSERT_GE(s->TextLines.Count(), 3) << c.name;
        int32_t top = 0;
        for (int i = 0; i < s->TextLines.Count(); ++i) {
            const LineRec& line = Line(*s, i);
            const bool beside = top < c.h;
            if (beside)
                EXPECT_EQ(line.Indent, c.besideLeft) << c.name << " line " << i;
            else
                EXPECT_EQ(line.Indent, 0) << c.name << " line " << i;
            for (int x = (beside ? c.besideRight : 200); x < 200; ++x)
                for (int y = top; y < top + line.TextHeight && beside; ++y)
                    ASSERT_NE(Px(x, y), Black) << c.name << " at " << x << "," << y;
            top += line.SpaceAbove + line.TextHeight + line.SpaceBelow;
        }
        EXPECT_EQ(Px(2, top - 8), Black) << c.name << ": the last line starts at the margin";
    }
}

TEST_F(ImagesDraw, PlaceholdersAndAltText)
{
    TVisualGuard guard([this] { return Bitmap.Image(); });
    struct Case {
        const char* name;
        bool viewImages;
        const char* src;
        const char* alt; // nullptr: none
        bool link;
        bool failed; // the failed-image placeholder, else images-off
        bool framed;
    } cases[] = {
        {"images off", false, "20x30", nullptr, false, false, false},
        {"images off, ALT", false, "20x30", "xy", false, false, true},
        {"images off, in a link", false, "20x30", nullptr, true, false, true},
        {"missing picture, ALT", true, "none", "xy", false, true, true},
        {"missing picture", true, "none", nullptr, false, true, false},
    };
    for (const Case& c : cases) {
        Doc.Clear();
        Fill(clWhite);
        Doc.ViewImages = c.viewImages;
        TSection* s = Para("ab");
        if (c.link)
            Link(*s, "u.htm");
        TImageObj* img = c.alt
            ? Img(*s, {{atSrc, 0, c.src}, {atAlt, 0, c.alt}, {atWidth, 50, "50"}, {atHeight, 50, "50"}})
            : Img(*s, {{atSrc, 0, c.src}, {atWidth, 50, "50"}, {atHeight, 50, "50"}});
        Add(s);
        LayAndDraw();
        TBitmap* pic = c.failed ? FailedImageBitmap() : ImagesOffBitmap();
        const int frame = c.framed ? 1 : 0;
        const int altWidth = c.alt ? 20 + 4 : 0;
        EXPECT_EQ(img->BoxWidth, pic->Width() + 2 * frame + altWidth) << c.name;
        EXPECT_EQ(img->BoxHeight, pic->Height() + 2 * frame) << c.name;
        EXPECT_EQ(img->PaintX, 20 + frame) << c.name;
        // The box stands on the baseline, which lies at the box's bottom.
        const int top = img->PaintY - frame;
        const LineRec& line = Line(*s, 0);
        EXPECT_EQ(top + img->BoxHeight, line.SpaceAbove + line.TextHeight - line.Descent) << c.name;
        // The placeholder at its own size, whatever WIDTH and HEIGHT say.
        for (auto [px, py] :
             {std::pair{0, 0}, {pic->Width() - 1, pic->Height() - 1}, {pic->Width() / 2, pic->Height() / 2}})
            EXPECT_EQ(Px(img->PaintX + px, img->PaintY + py), pic->Image().pixel(px, py) & 0xFFFFFFu)
                << c.name << " pixel " << px << "," << py;
        // The frame in the run's colour, or none.
        // Where a frame would be: the frame's colour, else the picture.
        const QRgb frameColor = c.link ? Blue : Black;
        const int right = 20 + img->BoxWidth - 1, bottom = top + img->BoxHeight - 1;
        auto edge = [&](int x, int y, int px, int py) {
            EXPECT_EQ(Px(x, y), c.framed ? frameColor : pic->Image().pixel(px, py) & 0xFFFFFFu)
                << c.name << " at " << x << "," << y;
        };
        edge(20, top + 3, 0, 3);
        edge(right, bottom - 3, pic->Width() - 1, pic->Height() - 4);
        edge(24, bottom, 4, pic->Height() - 1);
        if (c.alt) {
            // "xy" after the picture, centred in the box by the font's height
            // 18 and descent 4.
            const int x = 20 + pic->Width() + 2;
            const int base = top + img->BoxHeight - (img->BoxHeight / 2 - 18 / 2 + 4);
            EXPECT_EQ(Px(x, base - 12), Black) << c.name;
            EXPECT_EQ(Px(x + 18, base - 1), Black) << c.name;
            EXPECT_EQ(Px(x, base - 13), White) << c.name;
            EXPECT_EQ(Px(x, base), White) << c.name;
        }
    }
}

TEST_F(ImagesDraw, ImageUnderAPointGivesTheLinkForIsMapAndUseMap)
{
    // ab, then a framed ISMAP image in a link, then a USEMAP image and text
    // in a link, then an image without link or map.
    TSection* s = Para("ab");
    Link(*s, "map.htm");
    TImageObj* isMap = Img(*s, {{atSrc, 0, "20x30"}, {atIsmap, 0, ""}});
    Link(*s, nullptr);
    TImageObj* useMap = Img(*s, {{atSrc, 0, "20x30"}, {atUsemap, 0, " #nav"}});
    Link(*s, "text.htm");
    Append(*s, "cd");
    Link(*s, nullptr);
    TImageObj* plain = Img(*s, {{atSrc, 0, "20x30"}, {atUsemap, 0, "#other"}});
    Add(s);
    auto* nav = new TMapItem;
    nav->Name = "NAV";
    nav->AddArea(*Attrs({{atHref, 0, "area.htm"}, {atTarget, 0, "side"}, {atCoords, 0, "0,0,9,9"}}));
    Doc.ImageMaps.Add(nav);
    auto* lower = new TMapItem;
    lower->Name = "other"; // names compare exactly; MapRef is upper case
    lower->AddArea(*Attrs({{atHref, 0, "lower.htm"}, {atCoords, 0, "0,0,99,99"}}));
    Doc.ImageMaps.Add(lower);
    LayAndDraw();
    ASSERT_TRUE(isMap->Framed);
    ASSERT_FALSE(useMap->Framed);
    ASSERT_EQ(isMap->PaintX, 21);
    ASSERT_EQ(useMap->PaintX, 42);
    ASSERT_EQ(plain->PaintX, 82);

    struct Case {
        int x, y;
        const char* href; // nullptr: no link
        const char* target;
    } cases[] = {
        {21 + 12, isMap->PaintY + 7, "map.htm?12,7", "main"},
        {21, isMap->PaintY, "map.htm?0,0", "main"},
        {21 + 19, isMap->PaintY + 29, "map.htm?19,29", "main"},
        // The frame is no part of the picture: the link of the line's text.
        {20, isMap->PaintY + 5, "map.htm", "main"},
        {21 + 20, isMap->PaintY + 5, "map.htm", "main"},
        {25, isMap->PaintY + 30, "map.htm", "main"},
        {42 + 5, useMap->PaintY + 9, "area.htm", "side"},
        {42 + 9, useMap->PaintY, "area.htm", "side"},
        // Outside every area the map decides too: no link.
        {42 + 10, useMap->PaintY + 5, nullptr, nullptr},
        {42 + 19, useMap->PaintY + 29, nullptr, nullptr},
        {62 + 5, 30 - 5, "text.htm", "main"},
        // A map of another name is not found, and the image has no link.
        {82 + 5, plain->PaintY + 5, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TUrlTarget> url = UrlAt(c.x, c.y);
        EXPECT_EQ(url != nullptr, c.href != nullptr) << c.x << "," << c.y;
        if (url && c.href) {
            EXPECT_EQ(url->Href, c.href) << c.x << "," << c.y;
            EXPECT_EQ(url->TargetName, c.target) << c.x << "," << c.y;
        }
    }
}

// ---- Transparency through the image library ---------------------------------

using Bytes = std::vector<uint8_t>;

// The image library copied into a Windows folder of the test's own and
// bound; the page's pictures are files in the same temporary folder.
class ImagesTransparency : public ImagesDraw {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Library.Install(Dir));
        LoadImageDll();
        Host.HasHandler = false;
        Doc.Host = &Host;
    }
    void TearDown() override { Library.Remove(); }
    std::string WriteFile(const char* name, const Bytes& data)
    {
        QFile f(Dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(data.data()), qint64(data.size()));
        return HostToDosPath(Dir.filePath(name).toStdString());
    }

    QTemporaryDir Dir;
    TImageLibraryFolder Library;
};

// A transparent picture is read twice (for its mask, then to show): when
// the second read fails, nothing is kept, the mask neither.
TEST_F(ImagesTransparency, NoMaskWithoutThePicture)
{
    const std::string gif = WriteFile(
        "gone.gif", MakeTestGif(4, 2, {0, 1, 1, 0, 0, 0, 0, 0}, {qRgb(255, 0, 0), qRgb(0, 255, 0)}, 1));
    const QString host = Dir.filePath("gone.gif");
    // The first read's progress turn queues the removal for the second's.
    int turns = 0;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            ++turns;
            QMetaObject::invokeMethod(
                // clang-format off
                qApp, [&] { ++turns; QFile::remove(host); }, Qt::QueuedConnection);
            // clang-format on
        },
        Qt::QueuedConnection);
    uint8_t transp = TranspNone;
    TBitmap* mask = reinterpret_cast<TBitmap*>(1);
    std::unique_ptr<TBitmap> shown(LoadImageWithMask(gif, transp, mask));
    ASSERT_EQ(turns, 2) << "one progress turn before each read";
    EXPECT_EQ(transp, TranspOwn);
    EXPECT_EQ(shown, nullptr);
    EXPECT_EQ(mask, nullptr);
}

// The mask is made from the picture's own colours: the read for it does not
// map to the reader palette, which the shown picture does.
TEST_F(ImagesTransparency, MaskReadWithoutTheReaderPalette)
{
    // Red and a green that the two-colour palette below does not hold.
    const std::string gif = WriteFile(
        "p.gif", MakeTestGif(4, 2, {0, 1, 1, 0, 0, 0, 0, 0}, {qRgb(255, 0, 0), qRgb(0, 200, 0)}, 1));
    const TBlackRedReaderPalette pal;
    uint8_t transp = TranspNone;
    TBitmap* mask = nullptr;
    std::unique_ptr<TBitmap> shown(LoadImageWithMask(gif, transp, mask));
    std::unique_ptr<TBitmap> ownedMask(mask);
    EXPECT_EQ(ReaderPalette, pal.Palette);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(transp, TranspOwn);
    // The green pixels are the transparent ones; the shown picture is mapped.
    EXPECT_EQ(mask->Canvas().Pixel(1, 0), clWhite);
    EXPECT_EQ(mask->Canvas().Pixel(2, 0), clWhite);
    EXPECT_EQ(mask->Canvas().Pixel(0, 0), clBlack);
    EXPECT_EQ(shown->Canvas().Pixel(1, 0), clBlack);
    EXPECT_EQ(shown->Canvas().Pixel(0, 0), clRed);
}

TEST_F(ImagesTransparency, TransparentGifShowsTheBackgroundOnScreenAndWhiteOnPaper)
{
    TVisualGuard guard([this] { return Bitmap.Image(); });
    // 4 x 2: a red frame around two transparent (lime) pixels.
    const std::string gif = WriteFile(
        "t.gif", MakeTestGif(4, 2, {0, 1, 1, 0, 0, 0, 0, 0}, {qRgb(255, 0, 0), qRgb(0, 255, 0)}, 1));
    TSection* s = Para("");
    TImageObj* own = Img(*s, {{atSrc, 0, gif}});
    TImageObj* big = Img(*s, {{atSrc, 0, gif}, {atWidth, 8, "8"}, {atHeight, 4, "4"}});
    Add(s);
    Fill(clBlue);
    LayAndDraw();
    ASSERT_EQ(own->TranspKind, TranspOwn);
    ASSERT_NE(own->PicMask, nullptr);
    ASSERT_EQ(big->PaintX, 4);

    // The picture's transparent pixels stretch with it.
    struct Case {
        int x, y;
        QRgb screen;
        QRgb paper;
    } cases[] = {
        // The picture at its size on the baseline, rows 2 and 3.
        {0, 2, Red, Red},
        {1, 2, Blue, White},
        {2, 2, Blue, White},
        {3, 2, Red, Red},
        {1, 3, Red, Red},
        // Twice its size, rows 0 to 3.
        // clang-format off
        {4, 0, Red, Red}, {5, 1, Red, Red}, {6, 0, Blue, White}, {9, 1, Blue, White},
        {10, 0, Red, Red}, {11, 3, Red, Red}, {6, 2, Red, Red},
        // clang-format on
        // Beside and above the pictures.
        {12, 0, Blue, Blue},
        {0, 0, Blue, Blue},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Px(c.x, c.y), c.screen) << "screen " << c.x << "," << c.y;
    // The cached picture is unchanged by the transparent draw.
    EXPECT_EQ(own->Picture->Image().pixel(1, 0) & 0xFFFFFFu, Green);

    // The printing copy shares the pictures and prints the transparent parts white.
    TSectionList copy(Doc);
    copy.IsPrinting = true;
    int32_t maxWidth = 0, cursor = 0;
    copy.Layout(Canvas, 0, 200, maxWidth, cursor);
    Fill(clBlue);
    Draw(copy);
    const auto* printed = static_cast<TSection*>(copy.Block(0))->InlineImages->Image(0);
    EXPECT_EQ(printed->Picture, own->Picture);
    EXPECT_EQ(printed->PicMask, own->PicMask);
    for (const Case& c : cases)
        EXPECT_EQ(Px(c.x, c.y), c.paper) << "paper " << c.x << "," << c.y;

    // A printer's device has no pixels to read back: the same through a painter.
    QImage page(40, 10, QImage::Format_RGB32);
    page.fill(qRgb(0, 0, 255));
    {
        QPainter painter(&page);
        HDC dc = CreatePainterDC(&painter);
        TCanvas printer;
        printer.SetHandle(dc);
        copy.Draw(printer, Rect(0, 0, 40, 10), 1300, 0, 0);
        printer.SetHandle(nullptr);
        DeleteDC(dc);
    }
    for (const Case& c : cases)
        EXPECT_EQ(page.pixel(c.x, c.y) & 0xFFFFFFu, c.paper) << "printer " << c.x << "," << c.y;
}

} // namespace
