// The indent manager: floats at both margins and list levels.
#include <gtest/gtest.h>

#include "DocModel.h"
#include "HtmlParser.h"

namespace {

std::unique_ptr<TImageObj> Float(uint8_t align, int16_t width, int16_t height, int16_t hspace)
{
    TAttributeList none;
    auto img = std::make_unique<TImageObj>(0, none);
    img->AlignKind = align;
    img->BoxWidth = width;
    img->BoxHeight = height;
    img->SideSpace = hspace;
    return img;
}

TEST(IndentManager, EmptyManagerAnswersTheEdges)
{
    IndentManager m;
    m.Reset(7, 600);
    EXPECT_EQ(m.LeftAt(0), 7);
    EXPECT_EQ(m.RightAt(1000), 600);
    EXPECT_EQ(m.FloatBottom(), 0);
    int32_t l = -5, r = -5;
    m.ClearPositions(l, r);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(m.LevelClearY(), 1);
}

TEST(IndentManager, LeftFloatTakesItsBandInclusive)
{
    IndentManager m;
    m.Reset(0, 600);
    auto img = Float(iaLeft, 100, 50, 5);
    m.AddFloat(10, img.get());
    EXPECT_EQ(img->Indent, 0);
    struct {
        int32_t y;
        int16_t left;
    } rows[] = {{9, 0}, {10, 105}, {35, 105}, {60, 105}, {61, 0}};
    for (auto r : rows)
        EXPECT_EQ(m.LeftAt(r.y), r.left) << "y " << r.y;
    int32_t l = 0, r = 0;
    m.ClearPositions(l, r);
    EXPECT_EQ(l, 61);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(m.FloatBottom(), 60);

    // A second float beside the first starts at its right border.
    auto second = Float(iaLeft, 40, 10, 5);
    m.AddFloat(20, second.get());
    EXPECT_EQ(second->Indent, 105);
    EXPECT_EQ(m.LeftAt(25), 150);
    EXPECT_EQ(m.LeftAt(31), 105);
}

TEST(IndentManager, RightFloatEndsAtTheRightBorder)
{
    IndentManager m;
    m.Reset(0, 600);
    auto img = Float(iaRight, 100, 30, 5);
    m.AddFloat(0, img.get());
    EXPECT_EQ(m.RightAt(15), 495);
    EXPECT_EQ(img->Indent, 500);
    EXPECT_EQ(m.RightAt(31), 600);
    int32_t l = 0, r = 0;
    m.ClearPositions(l, r);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 31);
    // Drawing re-anchors the records at another X.
    m.Reset(20, 620);
    EXPECT_EQ(m.RightAt(15), 515);
}

TEST(IndentManager, InlineImagesTakeNoBand)
{
    IndentManager m;
    m.Reset(0, 600);
    for (uint8_t align : {iaTop, iaMiddle, iaBottom}) {
        auto img = Float(align, 100, 30, 5);
        m.AddFloat(0, img.get());
    }
    m.AddFloat(0, nullptr);
    EXPECT_EQ(m.LeftRecs.Count() + m.RightRecs.Count(), 0);
}

TEST(IndentManager, ListLevelsOpenAndClose)
{
    IndentManager m;
    m.Reset(0, 600);
    m.SetListLevel(10, 2);
    ASSERT_EQ(m.LeftRecs.Count(), 2);
    EXPECT_EQ(m.LeftRecs.At<IndentRec>(0)->X, 35);
    EXPECT_EQ(m.LeftRecs.At<IndentRec>(1)->X, 70);
    EXPECT_EQ(m.LeftAt(10), 70);
    m.SetListLevel(40, 2);
    EXPECT_EQ(m.LeftRecs.Count(), 2);
    m.SetListLevel(40, 1);
    EXPECT_EQ(m.LeftAt(40), 35);
    EXPECT_EQ(m.LeftAt(39), 70);
    EXPECT_EQ(m.LeftRecs.At<IndentRec>(1)->Level, 0);
    EXPECT_EQ(m.LeftRecs.At<IndentRec>(1)->Bottom, 39);
    // The closed level now counts as a float band.
    EXPECT_EQ(m.FloatBottom(), 39);
}

TEST(IndentManager, NestedLevelIndentsPastAFloat)
{
    IndentManager m;
    m.Reset(0, 600);
    auto img = Float(iaLeft, 100, 50, 5);
    m.AddFloat(0, img.get());
    m.SetListLevel(10, 1);
    EXPECT_EQ(m.LeftAt(10), 140);
    // The float reaches further right than the level's indent: nothing does,
    // so the list clears below nothing but the level record itself.
    EXPECT_EQ(m.LevelClearY(), 1);
    IndentManager n;
    n.Reset(0, 600);
    n.SetListLevel(0, 1);
    auto wide = Float(iaLeft, 100, 50, 5);
    n.AddFloat(10, wide.get());
    EXPECT_EQ(wide->Indent, 35);
    EXPECT_EQ(n.LevelClearY(), 61);
}

} // namespace

// Layout asks from the top down, but hit tests and drawing may ask above an
// earlier question: every answer must be the one a scan of all bands gives.
TEST(IndentManager, EdgesAreExactInAnyQueryOrder)
{
    IndentManager m;
    m.Reset(10, 500);
    std::vector<std::unique_ptr<TImageObj>> imgs;
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32_t>((seed >> 16) % n);
    };
    auto brute = [](const TFreeList& recs, int32_t y, bool left) {
        int32_t x = 0;
        for (int i = 0; i < recs.Count(); ++i) {
            auto* r = recs.At<IndentRec>(i);
            if (r->Top <= y && y <= r->Bottom)
                x = left ? std::max<int32_t>(x, r->X) : std::min<int32_t>(x, r->X);
        }
        return x;
    };
    // Level-0 bands' largest bottom plus one, 0 when there are none.
    auto bruteClear = [](const TFreeList& recs) {
        bool any = false;
        int32_t bottom = 0;
        for (int i = 0; i < recs.Count(); ++i)
            if (auto* r = recs.At<IndentRec>(i); r->Level == 0) {
                bottom = any ? std::max(bottom, r->Bottom) : r->Bottom;
                any = true;
            }
        return any ? bottom + 1 : 0;
    };
    auto bruteLevelClear = [](const IndentManager& im) {
        int32_t a = 0;
        for (int i = 0; i < im.LeftRecs.Count(); ++i)
            if (auto* r = im.LeftRecs.At<IndentRec>(i); r->Level == im.OpenLevel)
                a = r->X;
        bool any = false;
        int32_t bottom = 0;
        for (int i = 0; i < im.LeftRecs.Count(); ++i)
            if (auto* r = im.LeftRecs.At<IndentRec>(i); r->X > a) {
                bottom = any ? std::max(bottom, r->Bottom) : r->Bottom;
                any = true;
            }
        return any ? bottom + 1 : 1;
    };
    int32_t y = 0;
    for (int step = 0; step < 400; ++step) {
        switch (next(4)) {
        case 0:
            imgs.push_back(Float(next(2) ? iaLeft : iaRight, static_cast<int16_t>(10 + next(50)),
                                 static_cast<int16_t>(5 + next(60)), 2));
            m.AddFloat(y, imgs.back().get());
            break;
        case 1:
            m.SetListLevel(y, static_cast<int16_t>(next(6)));
            break;
        default:
            break;
        }
        // One question at the current row, one somewhere above it.
        for (int32_t q : {y, y - next(200)}) {
            EXPECT_EQ(m.LeftAt(q), Sat16(brute(m.LeftRecs, q, true) + 10)) << "row " << q;
            EXPECT_EQ(m.RightAt(q), Sat16(brute(m.RightRecs, q, false) + 500)) << "row " << q;
        }
        // The rows below bands, as a plain walk over every band gives them.
        int32_t leftClear = 0, rightClear = 0;
        m.ClearPositions(leftClear, rightClear);
        EXPECT_EQ(leftClear, bruteClear(m.LeftRecs)) << "step " << step;
        EXPECT_EQ(rightClear, bruteClear(m.RightRecs)) << "step " << step;
        EXPECT_EQ(m.FloatBottom(), std::max({0, bruteClear(m.LeftRecs) - 1, bruteClear(m.RightRecs) - 1}))
            << "step " << step;
        EXPECT_EQ(m.LevelClearY(), bruteLevelClear(m)) << "step " << step;
        y += next(30);
    }
}
