// Image reading: GIF transparency, masks, the transparent draw, the image
// library binding and PIXLOADR.DLL itself.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstdlib>
#include <vector>

#include "Dialogs.h"
#include "ImageDll.h"
#include "ImageLibraryUtil.h"
#include "SamplePictures.h"
#include "Screen.h"
#include "ViewerBase.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Append(Bytes& b, std::initializer_list<int> v)
{
    // The values come in as ints so that callers can mix characters, flags and sums in one list;
    // only the low 8 bits are kept. In a 256-entry table, entry 26 has 260 for its first value,
    // which is stored as 4.
    for (int x : v)
        b.push_back(static_cast<uint8_t>(x));
}

// The header and screen descriptor of a 2 x 1 GIF; a global table of
// 2^(SizeBits+1) entries when given, entry i coloured (i*10, i*20, i*30).
Bytes GifHead(char version, bool globalTable, int sizeBits)
{
    Bytes b = {'G', 'I', 'F', '8', uint8_t(version), 'a'};
    // Width 2 and height 1 go low byte first. The packed byte holds the table flag in its top bit
    // and the size in its low three, so the size bits are written even when no table follows.
    Append(b, {2, 0, 1, 0, (globalTable ? 0x80 : 0) | sizeBits, 0, 0});
    if (globalTable)
        for (int i = 0; i < (1 << (sizeBits + 1)); ++i)
            Append(b, {i * 10, i * 20, i * 30});
    return b;
}

void ControlBlock(Bytes& b, bool transparent, int index)
{
    // A graphic control extension: four data bytes (flags, a two-byte delay, the index) and a
    // terminator. The index is written even when the flag is clear, so a case can offer a usable
    // index that must be ignored.
    Append(b, {0x21, 0xF9, 4, transparent ? 1 : 0, 0, 0, index, 0});
}

void ApplicationBlock(Bytes& b)
{
    // Two data sub-blocks follow each other here, 11 bytes and then 3, before the zero that ends
    // them. A reader has to walk the whole chain to reach the block behind it.
    Append(b, {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0});
}

// The image descriptor (with a local table of 4 entries coloured 200+i when
// asked), data for two pixels of index 0 and 1, and the trailer.
void Image(Bytes& b, bool localTable)
{
    // 0x81 flags a local table and gives its size as 2^(1+1) = 4 entries. The trailer is written
    // below, so this must be the last piece added to a file.
    Append(b, {0x2C, 0, 0, 0, 0, 2, 0, 1, 0, localTable ? 0x81 : 0});
    if (localTable)
        for (int i = 0; i < 4; ++i)
            Append(b, {200 + i, 200 + i, 200 + i});
    // LZW, minimum code size 2: clear, 0, 1, end in 3-bit codes.
    Append(b, {2, 2, 0x44, 0x0A, 0, 0x3B});
}

// One hand-made file and the answer expected for it; color counts only when found is true.
struct GifCase {
    const char* name;
    Bytes data;
    bool found;
    TColor color;
};

std::vector<GifCase> GifCases()
{
    std::vector<GifCase> cases;
    auto add = [&](const char* name, Bytes b, bool found, TColor color = 0) {
        cases.push_back({name, std::move(b), found, color});
    };
    {
        // Two table entries, 0 and 1, so index 1 is the last valid one and gives (10, 20, 30).
        Bytes b = GifHead('9', true, 0);
        ControlBlock(b, true, 1);
        Image(b, false);
        add("global table", b, true, TColor(RGB(10, 20, 30)));
    }
    {
        // The same bytes as the case before except for the version digit, so the version alone
        // must turn the answer to false.
        Bytes b = GifHead('7', true, 0);
        ControlBlock(b, true, 1);
        Image(b, false);
        add("GIF87a", b, false);
    }
    {
        // Index 1 is in the table, which leaves the clear flag as the only reason to find nothing.
        Bytes b = GifHead('9', true, 0);
        ControlBlock(b, false, 1);
        Image(b, false);
        add("transparency bit clear", b, false);
    }
    {
        // Size bits 1 make four entries, so index 3 gives (30, 60, 90), provided both earlier
        // extensions are skipped by their exact lengths.
        Bytes b = GifHead('9', true, 1);
        ApplicationBlock(b);
        Append(b, {0x21, 0xFE, 3, 'a', 'b', 'c', 0});
        ControlBlock(b, true, 3);
        Image(b, false);
        add("application and comment blocks first", b, true, TColor(RGB(30, 60, 90)));
    }
    {
        // The table ends at index 1; index 2 is the first one past it.
        Bytes b = GifHead('9', true, 0);
        ControlBlock(b, true, 2);
        Image(b, false);
        add("index past the table", b, false);
    }
    {
        // The size bits claim 256 entries while the table flag is clear, so no table bytes follow.
        // Skipping 768 bytes on the strength of the size bits would miss the control block. Index
        // 2 is then looked up in the local table: 200 + 2.
        Bytes b = GifHead('9', false, 7);
        ControlBlock(b, true, 2);
        Image(b, true);
        add("no global table, local table", b, true, TColor(RGB(202, 202, 202)));
    }
    {
        // Even index 0 has no colour when neither table exists.
        Bytes b = GifHead('9', false, 7);
        ControlBlock(b, true, 0);
        Image(b, false);
        add("no table at all", b, false);
    }
    {
        // Index 1 is valid in both tables: (10, 20, 30) in the global one, 201 three times in the
        // local one. The result shows which was used.
        Bytes b = GifHead('9', true, 1);
        ControlBlock(b, true, 1);
        Image(b, true);
        add("local table wins", b, true, TColor(RGB(201, 201, 201)));
    }
    {
        Bytes b = GifHead('9', true, 0);
        Image(b, false);
        add("image before any control block", b, false);
    }
    {
        // The full table would be 256 * 3 = 768 bytes; what stays is the 13 header bytes and 100
        // entries.
        Bytes b = GifHead('9', true, 7);
        b.resize(13 + 3 * 100);
        add("cut inside the table", b, false);
    }
    {
        // The control block is 8 bytes long, so dropping 3 takes away the second delay byte, the
        // index and the terminator.
        Bytes b = GifHead('9', true, 0);
        ControlBlock(b, true, 1);
        b.resize(b.size() - 3);
        add("cut inside the control block", b, false);
    }
    add("not a GIF", Bytes{'B', 'M', 0, 0}, false);
    return cases;
}

TEST(GifTransparentColor, TableOfHandMadeHeaders)
{
    for (const GifCase& c : GifCases()) {
        TMemoryStream s;
        s.Write(c.data.data(), static_cast<int32_t>(c.data.size()));
        // Writing leaves the position at the end; the parser has to start at the first byte.
        s.SetPosition(0);
        TColor color = 12345;
        EXPECT_EQ(GifTransparentColorOf(s, color), c.found) << c.name;
        // What color holds after a failure is not part of the check.
        if (c.found) {
            EXPECT_EQ(color, c.color) << c.name;
        }
    }
}

// Gives each test a temporary folder, removed with the fixture. HostFile and DosFile name the same
// file, for Qt and for the image code respectively.
class ImageFiles : public ::testing::Test {
protected:
    std::string HostFile(const char* name) { return Dir.filePath(name).toStdString(); }
    std::string DosFile(const char* name) { return HostToDosPath(HostFile(name)); }
    void WriteBytes(const char* name, const Bytes& b)
    {
        // The file is closed, and so flushed, when f leaves scope; a reader called right after
        // sees all the bytes.
        QFile f(Dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(b.data()), qint64(b.size()));
    }
    QTemporaryDir Dir;
};

TEST_F(ImageFiles, GifTransparentColorOfFiles)
{
    Bytes b = GifHead('9', true, 0);
    ControlBlock(b, true, 1);
    Image(b, false);
    WriteBytes("t.gif", b);
    TColor color = 0;
    EXPECT_TRUE(GetGifTransparentColor(DosFile("t.gif"), color));
    EXPECT_EQ(color, TColor(RGB(10, 20, 30)));
    EXPECT_FALSE(GetGifTransparentColor(DosFile("missing.gif"), color));
}

// ---- Masks and the transparent draw ----------------------------------------

std::unique_ptr<TBitmap> Picture(const std::vector<std::vector<TColor>>& rows)
{
    // The width comes from the first row, so there must be at least one row and none may be longer
    // than the first. Pixels are given as rows[y][x].
    auto b = std::make_unique<TBitmap>();
    b->SetSize(int32_t(rows[0].size()), int32_t(rows.size()));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            b->Canvas().SetPixel(int32_t(x), int32_t(y), rows[y][x]);
    return b;
}

// In the mask, white marks transparent pixels and black marks those to draw. With no colour given,
// the expected transparent colour is white, which is what the bottom-left pixel holds, and not the
// red at the top left.
TEST(MakeMask, SetsExactlyThePixelsOfTheTransparentColour)
{
    auto pic = Picture({{clRed, clWhite, clGreen}, {clWhite, clBlue, clWhite}});
    struct Case {
        bool useColor;
        TColor color;
        std::vector<std::vector<TColor>> expect;
    } cases[] = {
        {false, 0, {{clBlack, clWhite, clBlack}, {clWhite, clBlack, clWhite}}},
        {true, clGreen, {{clBlack, clBlack, clWhite}, {clBlack, clBlack, clBlack}}},
    };
    for (const Case& c : cases) {
        // The caller owns the mask it gets back.
        std::unique_ptr<TBitmap> mask(MakeMask(pic.get(), c.useColor, c.color));
        ASSERT_NE(mask, nullptr);
        EXPECT_TRUE(mask->Monochrome());
        ASSERT_EQ(mask->Width(), 3);
        ASSERT_EQ(mask->Height(), 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(mask->Canvas().Pixel(x, y), c.expect[y][x]) << x << "," << y;
    }
    TBitmap empty;
    EXPECT_EQ(MakeMask(&empty, false, 0), nullptr);
}

class TransparentDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Navy does not occur in the picture, so a navy pixel afterwards means the destination was
        // kept. The picture's four colours all differ, so a swapped row or column shows too.
        Dest.SetSize(4, 2);
        Dest.Canvas().Brush().SetColor(clNavy);
        Dest.Canvas().FillRect(Rect(0, 0, 4, 2));
        Pic = Picture({{clRed, clGreen}, {clYellow, clWhite}});
    }
    std::unique_ptr<TBitmap> MaskOf(std::vector<std::vector<TColor>> rows)
    {
        auto m = Picture(rows);
        m->SetMonochrome(true);
        return m;
    }
    TBitmap Dest;
    std::unique_ptr<TBitmap> Pic;
};

TEST_F(TransparentDraw, KeepsTheDestinationWhereTheMaskIsSet)
{
    struct Case {
        std::vector<std::vector<TColor>> mask;
        std::vector<std::vector<TColor>> expect; // the destination's 2 x 2 at x 1
    } cases[] = {
        {{{clBlack, clWhite}, {clBlack, clBlack}}, {{clRed, clNavy}, {clYellow, clWhite}}},
        {{{clBlack, clBlack}, {clBlack, clBlack}}, {{clRed, clGreen}, {clYellow, clWhite}}},
        {{{clWhite, clWhite}, {clWhite, clWhite}}, {{clNavy, clNavy}, {clNavy, clNavy}}},
    };
    for (const Case& c : cases) {
        // Run again by hand for each case, because the draw before it has changed Dest.
        SetUp();
        auto mask = MaskOf(c.mask);
        DrawTransparent(Dest.Canvas().Handle(), Pic.get(), mask.get(), 1, 0, 2, 2);
        for (int y = 0; y < 2; ++y) {
            // The picture covers columns 1 and 2 only; the columns on both sides catch a draw that
            // is too wide or shifted.
            EXPECT_EQ(Dest.Canvas().Pixel(0, y), clNavy);
            EXPECT_EQ(Dest.Canvas().Pixel(3, y), clNavy);
            for (int x = 0; x < 2; ++x)
                EXPECT_EQ(Dest.Canvas().Pixel(1 + x, y), c.expect[y][x]) << x << "," << y;
        }
        // The picture itself is left as it was.
        EXPECT_EQ(Pic->Canvas().Pixel(1, 0), clGreen);
        EXPECT_EQ(Pic->Canvas().Pixel(0, 1), clYellow);
    }
}

TEST_F(TransparentDraw, StretchesThroughTheMask)
{
    Dest.SetSize(4, 4);
    Dest.Canvas().FillRect(Rect(0, 0, 4, 4));
    auto mask = MaskOf({{clBlack, clWhite}, {clBlack, clBlack}});
    DrawTransparent(Dest.Canvas().Handle(), Pic.get(), mask.get(), 0, 0, 4, 4);
    // Each picture pixel now covers 2 x 2. Destination (3, 1) falls on picture pixel (1, 0), which
    // is masked, and (3, 3) falls on (1, 1), which is white.
    EXPECT_EQ(Dest.Canvas().Pixel(0, 0), clRed);
    EXPECT_EQ(Dest.Canvas().Pixel(3, 1), clNavy);
    EXPECT_EQ(Dest.Canvas().Pixel(3, 3), clWhite);
}

TEST_F(TransparentDraw, MonochromeDeviceDrawsNothing)
{
    TBitmap mono;
    mono.SetSize(2, 2);
    mono.SetMonochrome(true);
    mono.Canvas().Brush().SetColor(clBlack);
    mono.Canvas().FillRect(Rect(0, 0, 2, 2));
    // The mask lets the whole picture through and its pixel (1, 1) is white, so black left at that
    // place shows that nothing was drawn.
    auto mask = MaskOf({{clBlack, clBlack}, {clBlack, clBlack}});
    DrawTransparent(mono.Canvas().Handle(), Pic.get(), mask.get(), 0, 0, 2, 2);
    EXPECT_EQ(mono.Canvas().Pixel(1, 1), clBlack);
    EXPECT_EQ(mono.Canvas().Pixel(0, 0), clBlack);
}

// ---- The binding -----------------------------------------------------------------

TEST(DisplayColorBits, ClassesTheDepth)
{
    // The cases sit on both sides of each step: up to 4 bits gives 4, 5 to 15 gives 8, and 16 or
    // more gives 24.
    struct {
        int bits;
        int16_t colorBits;
    } cases[] = {{1, 4}, {4, 4}, {5, 8}, {8, 8}, {15, 8}, {16, 24}, {24, 24}, {32, 24}};
    for (auto c : cases)
        EXPECT_EQ(DisplayColorBitsOf(c.bits), c.colorBits) << c.bits;
    for (int depth : {4, 8, 15, 16, 32}) {
        Screen.SetColorDepth(depth);
        HDC dc = GetDC(nullptr);
        EXPECT_EQ(DisplayColorBits(dc), DisplayColorBitsOf(depth)) << depth;
        ReleaseDC(nullptr, dc);
    }
    // Screen is shared by the whole process, so the depth must not stay at the loop's last value
    // for later tests.
    Screen.SetColorDepth(24);
}

TEST_F(ImageFiles, UnboundReadersFailWithoutTouchingTheBitmap)
{
    // Drops a library that an earlier test may have left bound.
    FreeImageDll();
    // The file is a valid PNG, so the reads can fail only for want of the library. Its size of 3 x
    // 2 differs from the bitmap's 5 x 5, which would reveal a partial read.
    ASSERT_TRUE(SaveSolidPicture(Dir.filePath("p.png"), 3, 2, qRgb(0, 0, 255), "PNG"));
    TBitmap b;
    b.SetSize(5, 5);
    using Reader = bool (*)(const std::string&, int16_t, int16_t, TBitmap&, TReadProgress);
    for (Reader r : {&DllReadBmp, &DllReadGif, &DllReadJpg, &DllReadPng})
        EXPECT_FALSE(r(DosFile("p.png"), 24, 1, b, ImageReadProgress));
    EXPECT_EQ(b.Width(), 5);
    EXPECT_EQ(ReadImageFile(DosFile("p.png")), nullptr);
}

TEST_F(ImageFiles, BmpFallsBackToThePlatformReader)
{
    // With the library unbound, a BMP can still be read, unlike the PNG in the test before.
    FreeImageDll();
    auto pic = Picture({{clRed, clGreen}, {clBlue, clWhite}});
    pic->SaveToFile(DosFile("pic.bmp"));
    std::unique_ptr<TBitmap> read(ReadImageFile(DosFile("pic.bmp")));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Canvas().Pixel(1, 0), clGreen);
    WriteBytes("bad.bmp", Bytes{'B', 'M', 1, 2, 3});
    EXPECT_EQ(ReadImageFile(DosFile("bad.bmp")), nullptr);
    EXPECT_EQ(ReadImageFile(DosFile("missing.bmp")), nullptr);
}

// The library copied into a Windows folder of the test's own.
class PixLoadr : public ImageFiles {
protected:
    // An ASSERT inside Install returns from Install alone; this wrapper makes its failure fatal to
    // SetUp as well, so the test body is not run.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Library.Install(Dir)); }
    // Runs before Dir is destroyed, so the library is freed while its file still exists.
    void TearDown() override { Library.Remove(); }
    TImageLibraryFolder Library;
};

TEST_F(PixLoadr, ReadsTheFourFormatsMadeByTheTest)
{
    LoadImageDll();
    // By the LoadLibrary convention, values below 32 are error codes and not handles.
    ASSERT_GE(ImageDllHandle, 32u);
    QImage img(5, 3, QImage::Format_RGB32);
    img.fill(qRgb(255, 0, 0));
    img.setPixel(4, 2, qRgb(0, 0, 255));
    ASSERT_TRUE(img.save(Dir.filePath("a.bmp"), "BMP"));
    ASSERT_TRUE(img.save(Dir.filePath("a.png"), "PNG"));
    ASSERT_TRUE(img.save(Dir.filePath("a.jpg"), "JPEG", 100));
    WriteBytes("a.gif", MakeTestGif(2, 1, {0, 1}, {qRgb(255, 0, 0), qRgb(0, 255, 0)}, 1));
    // A.PNG names the a.png saved above, so both the file lookup and the choice of reader must
    // ignore case. JPEG is lossy, so its red is checked within bounds instead of exactly.
    struct Case {
        const char* file;
        int w, h;
        bool exact;
    } cases[] = {{"a.bmp", 5, 3, true},
                 {"a.png", 5, 3, true},
                 {"A.PNG", 5, 3, true},
                 {"a.jpg", 5, 3, false},
                 {"a.gif", 2, 1, true}};
    for (const Case& c : cases) {
        std::unique_ptr<TBitmap> b(ReadImageFile(DosFile(c.file)));
        ASSERT_NE(b, nullptr) << c.file;
        EXPECT_EQ(b->Width(), c.w) << c.file;
        EXPECT_EQ(b->Height(), c.h) << c.file;
        COLORREF p = ColorToRGB(b->Canvas().Pixel(0, 0));
        if (c.exact) {
            EXPECT_EQ(p, RGB(255, 0, 0)) << c.file;
        } else {
            EXPECT_GT(GetRValue(p), 200) << c.file;
            EXPECT_LT(GetGValue(p), 60) << c.file;
        }
    }
    // The transparent pixel comes back in the GIF's own colour, so the mask
    // code finds it.
    std::unique_ptr<TBitmap> g(ReadImageFile(DosFile("a.gif")));
    EXPECT_EQ(g->Canvas().Pixel(1, 0), clLime);
    uint8_t transp = TranspNone;
    TBitmap* mask = nullptr;
    std::unique_ptr<TBitmap> shown(LoadImageWithMask(DosFile("a.gif"), transp, mask));
    // The mask comes back through a plain pointer and belongs to the caller, hence the second
    // owner.
    std::unique_ptr<TBitmap> ownMask(mask);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(transp, TranspOwn);
    ASSERT_NE(ownMask, nullptr);
    EXPECT_EQ(ownMask->Canvas().Pixel(0, 0), clBlack);
    EXPECT_EQ(ownMask->Canvas().Pixel(1, 0), clWhite);
    // Other spellings have no reader; a damaged file gives none.
    QFile::copy(Dir.filePath("a.jpg"), Dir.filePath("b.jpeg"));
    // The content is a good JPEG; only the extension differs from a.jpg.
    EXPECT_EQ(ReadImageFile(DosFile("b.jpeg")), nullptr);
    WriteBytes("bad.png", Bytes{1, 2, 3});
    EXPECT_EQ(ReadImageFile(DosFile("bad.png")), nullptr);
}

// A progress callback that returns 0 asks the reader to stop.
int16_t StopAtOnce()
{
    return 0;
}

TEST_F(PixLoadr, StopsWhenTheCallbackSaysSo)
{
    LoadImageDll();
    ASSERT_TRUE(SaveSolidPicture(Dir.filePath("s.png"), 2, 2, qRgb(1, 2, 3), "PNG"));
    TBitmap b;
    EXPECT_FALSE(DllReadPng(DosFile("s.png"), 24, 1, b, StopAtOnce));
    EXPECT_TRUE(b.Empty());
    // The same file and bitmap succeed with the usual callback, so the failure above came from the
    // callback and left the bitmap usable.
    EXPECT_TRUE(DllReadPng(DosFile("s.png"), 24, 1, b, ImageReadProgress));
    EXPECT_EQ(b.Width(), 2);
}

TEST_F(PixLoadr, MapsToTheReaderPalette)
{
    LoadImageDll();
    // (250, 10, 10) is in neither palette entry; the nearer of black and (255, 0, 0) is red.
    ASSERT_TRUE(SaveSolidPicture(Dir.filePath("m.png"), 1, 1, qRgb(250, 10, 10), "PNG"));
    const TBlackRedReaderPalette pal;
    TBitmap b;
    ASSERT_TRUE(DllReadPng(DosFile("m.png"), 8, 1, b, ImageReadProgress));
    EXPECT_EQ(b.Canvas().Pixel(0, 0), clRed);
    ASSERT_NE(b.Palette(), nullptr);
    // The bitmap must hold a palette handle of its own, since pal deletes its handle at the end of
    // its life.
    EXPECT_NE(b.Palette(), pal.Palette);
}

// Records the box's text on the standard error and answers OK.
class EchoDispatcher : public TModalDispatcher {
public:
    TModalAnswer Run(const TModalRequest& r) override
    {
        // The death test below matches its pattern against the child's standard error, so the text
        // has to go there.
        fprintf(stderr, "[%s|%s]\n", r.Caption.c_str(), r.Text.c_str());
        TModalAnswer a;
        a.Result = IDOK;
        return a;
    }
};

TEST(PixLoadrMissing, SaysSoAndEndsWithExitCodeOne)
{
    // The folder holds no library. EXPECT_EXIT runs its block in a child process, so the changed
    // setting, the dispatcher and the exit do not reach the other tests.
    QTemporaryDir empty;
    EXPECT_EXIT(
        {
            setenv("QRV_WINDOWS_DIR", empty.path().toLocal8Bit().constData(), 1);
            EchoDispatcher echo;
            SetModalDispatcher(&echo);
            LoadImageDll();
        },
        ::testing::ExitedWithCode(1), "\\[Error\\|The required file, PIXLOADR.DLL, could not be found\\]");
}

} // namespace
