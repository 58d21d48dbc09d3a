// Client-side image maps: the areas an AREA tag makes and the exact pixels
// each shape holds, edges included.
#include <gtest/gtest.h>

#include <string>

#include "DocModelTestUtil.h"

namespace {

struct AreaSpec {
    const char* shape; // nullptr: no SHAPE attribute
    const char* coords;
    const char* href = "a.htm";
};

std::unique_ptr<TMapItem> MapOf(std::initializer_list<AreaSpec> areas)
{
    auto map = std::make_unique<TMapItem>();
    for (const AreaSpec& a : areas) {
        auto attrs = Attrs({{atHref, 0, a.href}, {atCoords, 0, a.coords}});
        if (a.shape)
            attrs->Add(new TAttribute(atShape, 0, a.shape));
        map->AddArea(*attrs);
    }
    return map;
}

struct PointCase {
    int x, y;
    bool inside;
};

void ExpectPoints(const TMapItem& map, std::initializer_list<PointCase> points, const char* what)
{
    for (const PointCase& p : points) {
        std::unique_ptr<TUrlTarget> url;
        EXPECT_EQ(map.UrlAt(int16_t(p.x), int16_t(p.y), url), p.inside)
            << what << " at " << p.x << "," << p.y;
        EXPECT_EQ(url != nullptr, p.inside) << what << " at " << p.x << "," << p.y;
    }
}

TEST(ImageMap, RectangleHoldsBothCorners)
{
    auto map = MapOf({{nullptr, "10,10,50,30"}});
    ASSERT_EQ(map->AreaCount(), 1);
    ExpectPoints(*map,
                 // clang-format off
                 {{10, 10, true}, {50, 30, true}, {50, 10, true}, {10, 30, true}, {30, 20, true},
                  {51, 30, false}, {50, 31, false}, {9, 10, false}, {10, 9, false}},
                 // clang-format on
                 "rect");
    // Every value but circ and poly is a rectangle.
    for (const char* shape : {"rect", "RECTANGLE", "square"}) {
        auto m = MapOf({{shape, "0,0,0,0"}});
        ExpectPoints(*m, {{0, 0, true}, {1, 0, false}, {0, 1, false}}, shape);
    }
}

TEST(ImageMap, CircleHoldsThePixelsWhoseCentreLiesInside)
{
    // Centre (20, 20), radius 5: the box is 15..25 in each direction.
    auto map = MapOf({{"circle", "20,20,5"}});
    ASSERT_EQ(map->AreaCount(), 1);
    ExpectPoints(*map,
                 // clang-format off
                 {{20, 20, true}, {15, 20, true}, {25, 20, true}, {20, 15, true}, {20, 25, true},
                  {14, 20, false}, {26, 20, false}, {20, 14, false}, {20, 26, false},
                  {23, 23, true}, {24, 24, false}, {16, 16, false}, {17, 17, true}},
                 // clang-format on
                 "circle");
    auto dot = MapOf({{"CIRC", "7,8,0"}});
    ExpectPoints(*dot, {{7, 8, true}, {6, 8, false}, {8, 8, false}, {7, 7, false}, {7, 9, false}},
                 "radius 0");
    EXPECT_EQ(MapOf({{"circle", "7,8"}})->AreaCount(), 0);
}

TEST(ImageMap, PolygonFillsByTheWindingRule)
{
    // A triangle; its pixels are those whose centre lies inside.
    auto tri = MapOf({{"poly", "0,0,40,0,0,40"}});
    ASSERT_EQ(tri->AreaCount(), 1);
    ExpectPoints(*tri,
                 // clang-format off
                 {{0, 0, true}, {38, 0, true}, {39, 1, false}, {0, 38, true}, {1, 39, false},
                  {19, 19, true}, {20, 20, false}, {-1, 5, false}, {40, 0, false}},
                 // clang-format on
                 "triangle");
    // A five-pointed star drawn in one stroke winds twice around its middle,
    // which the winding rule fills (the alternate rule would leave a hole).
    auto star = MapOf({{"polygon", "50,0,79,90,2,35,98,35,21,90"}});
    ExpectPoints(*star, {{50, 50, true}, {50, 5, true}, {10, 36, true}, {50, 80, false}}, "star");
    // An odd last number is ignored; fewer than six numbers make no area.
    auto seven = MapOf({{"poly", "0,0,40,0,0,40,99"}});
    ExpectPoints(*seven, {{1, 1, true}, {38, 38, false}}, "seven numbers");
    EXPECT_EQ(MapOf({{"poly", "0,0,40,0,0"}})->AreaCount(), 0);
}

TEST(ImageMap, CoordsAreReadUpToTheFirstEmptyNumber)
{
    struct Case {
        const char* coords;
        int areas;
        PointCase probe;
    } cases[] = {
        {"5,,7,9", 0, {5, 5, false}},   // only 5 is stored
        {"x12,0,3,3", 1, {0, 0, true}}, // not a number: 0
        {" 2,2,4,4", 1, {1, 2, false}}, // leading blanks are allowed
        {"2 ,2,4,4", 1, {0, 2, true}},  // a trailing blank is not: 0
        {"1,1,3,3,", 1, {3, 3, true}},  // a trailing comma ends the list
        {"", 0, {0, 0, false}},
    };
    for (const Case& c : cases) {
        auto map = MapOf({{nullptr, c.coords}});
        EXPECT_EQ(map->AreaCount(), c.areas) << c.coords;
        ExpectPoints(*map, {c.probe}, c.coords);
    }
    // A second COORDS replaces the numbers of the first: three numbers make
    // no rectangle.
    TMapItem map;
    map.AddArea(*Attrs({{atHref, 0, "a.htm"}, {atCoords, 0, "0,0,50,50"}, {atCoords, 0, "1,1,5"}}));
    EXPECT_EQ(map.AreaCount(), 0);
}

TEST(ImageMap, FirstAreaUnderThePointDecides)
{
    auto map = std::make_unique<TMapItem>();
    map->AddArea(*Attrs({{atNohref, 0, ""}, {atCoords, 0, "0,0,9,9"}}));
    map->AddArea(*Attrs({{atCoords, 0, "10,0,19,9"}})); // no HREF at all
    map->AddArea(*Attrs({{atHref, 0, "x.htm"}, {atTarget, 0, "right"}, {atCoords, 0, "0,0,29,9"}}));
    map->AddArea(*Attrs({{atNohref, 0, ""}, {atHref, 0, "late.htm"}, {atCoords, 0, "0,10,9,19"}}));
    map->AddArea(*Attrs({{atHref, 0, "y.htm"}, {atNohref, 0, ""}, {atCoords, 0, "10,10,19,19"}}));
    ASSERT_EQ(map->AreaCount(), 5);
    ASSERT_EQ(map->AreaTargetNames.Count(), 5);
    struct Case {
        int x, y;
        const char* href; // nullptr: no link
        const char* target;
    } cases[] = {
        {5, 5, nullptr, ""},                                // a NOHREF area hides the link below it
        {15, 5, nullptr, ""},                               // so does an area without HREF
        {25, 5, "x.htm", "right"}, {5, 15, "late.htm", ""}, // an HREF after NOHREF sets the link again
        {15, 15, nullptr, ""},     {25, 15, nullptr, ""},   // no area
    };
    for (const Case& c : cases) {
        std::unique_ptr<TUrlTarget> url;
        bool hit = map->UrlAt(int16_t(c.x), int16_t(c.y), url);
        EXPECT_EQ(hit, c.href != nullptr) << c.x << "," << c.y;
        if (hit && c.href) {
            ASSERT_NE(url, nullptr);
            EXPECT_EQ(url->Href, c.href);
            EXPECT_EQ(url->TargetName, c.target);
        } else {
            EXPECT_EQ(url, nullptr) << c.x << "," << c.y;
        }
    }
}

} // namespace
