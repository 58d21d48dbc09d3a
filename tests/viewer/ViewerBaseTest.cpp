// Name helpers, owning lists, attributes and the image cache.
#include <gtest/gtest.h>

#include "ImageDll.h"
#include "Screen.h"
#include "ViewerBase.h"

namespace {

// A slash in the link is what marks it as a path: only then is the text lowered and its slashes
// turned, so Dir/MixedCase.HTM changes and MixedCase.HTM does not. The bar after a drive letter
// follows the same split: C|/site becomes c:\site, while a|b stays.
TEST(LinkToDosName, ConvertsLinkTexts)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Page.html", "Page.htm"},
        {"Page.HTML", "Page.HTML"},
        {"docs/Intro.html#top", "docs\\intro.htm#top"},
        {"file:///C|/site/a.htm", "c:\\site\\a.htm"},
        {"FILE://SUB/B.HTM", "sub\\b.htm"},
        {"my.htmlfile.htm", "my.htmfile.htm"},
        {"a.html/b.html", "a.htm\\b.html"},
        {"MixedCase.HTM", "MixedCase.HTM"},
        {"Dir/MixedCase.HTM", "dir\\mixedcase.htm"},
        {"file:///", ""},
        {"x/file://y", "x\\y"},
        {"a|b", "a|b"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinkToDosName(c.in), c.out) << c.in;
}

TEST(TrimSpaces, CutsControlCharactersAtBothEnds)
{
    EXPECT_EQ(TrimSpaces(" \t\r\n "), "");
    EXPECT_EQ(TrimSpaces(" two words "), "two words");
    // Codes 1 and 31 are cut like blanks, not just tabs and line ends.
    EXPECT_EQ(TrimSpaces(std::string("\x01x\x1f", 3)), "x");
    EXPECT_EQ(TrimSpaces("inner  kept"), "inner  kept");
}

// An item that counts its destruction.
struct Counted : TObject {
    explicit Counted(int& n) : N(n) {}
    ~Counted() override { ++N; }
    // A reference, so the count outlives the item; the counter must live longer than the list that
    // frees it.
    int& N;
};

TEST(TFreeList, FreesItemsAndSkipsEmptyEntries)
{
    // Declared outside the inner block because the list's destructor still counts into it.
    int freed = 0;
    {
        TFreeList list;
        list.Add(new Counted(freed));
        list.Add(nullptr);
        list.Add(new Counted(freed));
        list.Clear();
        EXPECT_EQ(freed, 2);
        EXPECT_EQ(list.Count(), 0);
        // Left in the list on purpose: the destructor has to free it, which takes the count from 2
        // to 3.
        list.Add(new Counted(freed));
    }
    EXPECT_EQ(freed, 3);
}

TEST(TAttributeList, FindTakesTheFirstMatch)
{
    TAttributeList attrs;
    // A marker value that is compared but never dereferenced; it shows that a failed Find leaves
    // the caller's pointer untouched.
    TAttribute* found = reinterpret_cast<TAttribute*>(0x1);
    EXPECT_FALSE(attrs.Find(7, found));
    EXPECT_EQ(found, reinterpret_cast<TAttribute*>(0x1));
    attrs.Add(new TAttribute(3, 1, "one"));
    attrs.Add(new TAttribute(7, 2, "first"));
    attrs.Add(new TAttribute(7, 3, "second"));
    ASSERT_TRUE(attrs.Find(7, found));
    EXPECT_EQ(found->Text, "first");
    EXPECT_EQ(found->Value, 2);
    // The constructor cuts the text to 255 characters, here from 300.
    EXPECT_EQ(TAttribute(1, 0, std::string(300, 'a')).Text.size(), 255u);
}

TEST(TUrlTarget, AssignsOnlyGivenParts)
{
    TUrlTarget t;
    t.Assign(std::string("a.htm"), std::string("main"));
    // A missing part means keep the old value, so this call changes nothing.
    t.Assign(std::nullopt, std::nullopt);
    EXPECT_EQ(t.Href, "a.htm");
    EXPECT_EQ(t.TargetName, "main");
    t.Assign(std::string("b.htm"), std::nullopt);
    EXPECT_EQ(t.Href, "b.htm");
    EXPECT_EQ(t.TargetName, "main");
}

TEST(WriteTextLine, EndsEveryLineWithCrLf)
{
    TStringSink sink;
    // The length decides, not the terminator: 2 of the 3 characters are written. With length 0 the
    // null pointer below gives an empty line.
    WriteTextLine(sink, "abc", 2);
    WriteTextLine(sink, nullptr, 0);
    EXPECT_EQ(sink.Text, "ab\r\n\r\n");
}

TEST(DibMemory, BlocksOnBothSidesOfTheThresholdBehaveAlike)
{
    // One size just below the threshold and one exactly on it, so both sides of the limit are
    // allocated.
    for (int32_t size : {GlobalDibThreshold - 1, GlobalDibThreshold}) {
        TDibBits rec(AllocDibMemory(size));
        ASSERT_NE(rec->Ptr, nullptr);
        EXPECT_EQ(rec->Size, size);
        // Touches the last byte, to show that the block is usable over its full size.
        rec->Ptr[size - 1] = 0x5A;
        EXPECT_EQ(rec->Ptr[size - 1], 0x5A);
    }
    EXPECT_THROW(AllocDibMemory(-1), EOutOfMemory);
}

TEST(DibRowBytes, PadsRowsToFourBytes)
{
    // The argument is the row width in bits, not pixels. 33 bits need 5 bytes and are padded to 8;
    // three pixels of 24 bits need 9 and get 12.
    EXPECT_EQ(DibRowBytes(1), 4);
    EXPECT_EQ(DibRowBytes(24), 4);
    EXPECT_EQ(DibRowBytes(32), 4);
    EXPECT_EQ(DibRowBytes(33), 8);
    EXPECT_EQ(DibRowBytes(3 * 24), 12);
}

// ---- Image cache -----------------------------------------------------------------

class CacheTest : public ::testing::Test {
protected:
    void AddImage(const std::string& key)
    {
        auto* bmp = new TBitmap;
        bmp->SetSize(2, 2);
        Cache.AddObject(key, new TBitmapItem(bmp, new TBitmap, TranspCorner));
    }
    bool Has(const std::string& key) { return Cache.IndexOf(key) >= 0; }
    // The key must be in the cache, since the index is passed on unchecked. The bitmap is ignored;
    // the call matters because it sets the item's count back to 0.
    void Use(const std::string& key) { Cache.GetImage(Cache.IndexOf(key)); }
    TStringBitmapList Cache;
};

TEST_F(CacheTest, ImageUnusedBeyondTheLimitIsDropped)
{
    Cache.SetUsageLimit(5);
    AddImage("ONCE");
    AddImage("ALWAYS");
    // Each page ages the items by one. ONCE reaches 5 on page 6, which the limit still allows, and
    // is gone at the sixth ageing on page 7. ALWAYS is used after each ageing and so never gets
    // past 1.
    for (int page = 2; page <= 7; ++page) {
        Cache.AgeItems();
        Use("ALWAYS");
        EXPECT_EQ(Has("ONCE"), page <= 6) << "page " << page;
        EXPECT_TRUE(Has("ALWAYS"));
    }
}

TEST_F(CacheTest, LoweringTheLimitDropsOldItemsAtOnce)
{
    // High enough that nothing is dropped while the three page loads build up the ages.
    Cache.SetUsageLimit(5);
    for (const char* k : {"A", "B", "C", "D"})
        AddImage(k);
    // Three page loads leave the ages A 3, B 2, C 1, D 0.
    const std::vector<std::vector<const char*>> used = {{"B", "C", "D"}, {"C", "D"}, {"D"}};
    for (const auto& page : used) {
        Cache.AgeItems();
        for (const char* k : page)
            Use(k);
    }
    // Raising the limit drops nothing; it is the later change to 2 that removes A without another
    // ageing. A is 3 old and goes, B is exactly 2 and stays.
    Cache.SetUsageLimit(20);
    EXPECT_EQ(Cache.Count(), 4);
    Cache.SetUsageLimit(2);
    EXPECT_FALSE(Has("A"));
    EXPECT_TRUE(Has("B"));
    EXPECT_TRUE(Has("C"));
    EXPECT_TRUE(Has("D"));
    EXPECT_EQ(Cache.MaxUsage, 2);
}

TEST_F(CacheTest, LimitZeroKeepsImagesForOnePageOnly)
{
    AddImage("X");
    // A new item has count 0, which is not beyond a limit of 0. The next ageing makes it 1 and
    // drops it.
    Cache.SetUsageLimit(0);
    EXPECT_TRUE(Has("X"));
    Cache.AgeItems();
    EXPECT_FALSE(Has("X"));
}

TEST_F(CacheTest, GetImageResetsTheCount)
{
    AddImage("X");
    Cache.AgeItems();
    Cache.AgeItems();
    int i = Cache.IndexOf("X");
    EXPECT_EQ(Cache.Item(i)->AccessCount, 2);
    TBitmap* b = Cache.GetImage(i);
    // GetImage hands out the item's own bitmap, not a copy.
    EXPECT_EQ(b, Cache.Item(i)->MImage);
    EXPECT_EQ(Cache.Item(i)->AccessCount, 0);
    Cache.Clear();
    EXPECT_EQ(Cache.Count(), 0);
}

// ---- Palette -------------------------------------------------------------------

TEST(Make256Palette, ColourCubeAndGreysBetweenTheSystemColours)
{
    HDC dc = GetDC(nullptr);
    Make256Palette(dc);
    ReleaseDC(nullptr, dc);
    ASSERT_NE(ViewerPalette, nullptr);
    PALETTEENTRY e[256];
    ASSERT_EQ(GetPaletteEntries(ViewerPalette, 0, 256, e), 256u);
    PALETTEENTRY sys[256];
    HDC dc2 = GetDC(nullptr);
    GetSystemPaletteEntries(dc2, 0, 256, sys);
    ReleaseDC(nullptr, dc2);
    auto rgb = [](const PALETTEENTRY& p) { return std::tuple(p.peRed, p.peGreen, p.peBlue); };
    // The cube starts at entry 10 with red running fastest: the index is 10 + r + 6g + 36b, with
    // levels 0 to 5. So 11, 16 and 46 each raise one colour by a level, and 225 = 10 + 5 + 30 +
    // 180 is white.
    EXPECT_EQ(rgb(e[10]), std::tuple(55, 55, 55));
    EXPECT_EQ(rgb(e[11]), std::tuple(115, 55, 55));
    EXPECT_EQ(rgb(e[16]), std::tuple(55, 115, 55));
    EXPECT_EQ(rgb(e[46]), std::tuple(55, 55, 115));
    EXPECT_EQ(rgb(e[225]), std::tuple(255, 255, 255));
    // The 24 greys after the cube, tested at both ends.
    EXPECT_EQ(rgb(e[226]), std::tuple(135, 135, 135));
    EXPECT_EQ(rgb(e[249]), std::tuple(250, 250, 250));
    // The edges of the two ranges taken from the system palette, 0 to 9 and 250 to 255.
    for (int i : {0, 9, 250, 255})
        EXPECT_EQ(e[i], sys[i]) << i;
    FreeViewerPalette();
    EXPECT_EQ(ViewerPalette, nullptr);
}

} // namespace

namespace {

TEST(InitViewerBase, PaletteOnlyOnEightBitDisplays)
{
    // A depth of 16 is reported as 24 colour bits; the other depths here are reported as they are.
    struct {
        int depth;
        uint8_t colorBits;
        bool palette;
    } cases[] = {{8, 8, true}, {24, 24, false}, {4, 4, false}, {16, 24, false}};
    for (auto c : cases) {
        Screen.SetColorDepth(c.depth);
        InitViewerBase();
        EXPECT_EQ(ReaderColorBits, c.colorBits) << c.depth;
        EXPECT_EQ(ReaderFlag, 1);
        EXPECT_EQ(ViewerPalette != nullptr, c.palette) << c.depth;
        EXPECT_EQ(ReaderPalette, ViewerPalette) << c.depth;
        // Clears both palette globals, so each round starts without one.
        FreeViewerPalette();
        EXPECT_EQ(ReaderPalette, nullptr);
    }
    // Leaves the globals set for a 24-bit display rather than for the last case.
    Screen.SetColorDepth(24);
    InitViewerBase();
}

} // namespace

#include <QMetaObject>

#include "Forms.h"

namespace {

TEST(ImageReadProgress, GivesTheEventLoopATurn)
{
    ASSERT_NE(Application, nullptr);
    ASSERT_FALSE(Application->Terminated());
    bool ran = false;
    // Queued, so the lambda cannot run inside this call. Only a turn of the event loop sets the
    // flag, which is what proves that ImageReadProgress handled pending events.
    QMetaObject::invokeMethod(
        Application, [&ran] { ran = true; }, Qt::QueuedConnection);
    EXPECT_EQ(ImageReadProgress(), 1);
    EXPECT_TRUE(ran);
}

} // namespace
