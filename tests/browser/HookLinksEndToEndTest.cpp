// The test hook's "links" reply on a page wider and taller than the window:
// every point it names is one a user can click, and the click follows that
// link.
#include <algorithm>
#include <string>
#include <vector>

#include "BrowserTestUtil.h"
#include "HookChild.h"
#include "SamplePictures.h"

namespace {

using TFields = THookChild::TFields;

// Rows of a picture of growing width and a link after it: the links start
// at every column up to and past the window's right edge, and there are
// more rows than the window shows.
constexpr int FirstWidth = 745;
constexpr int Rows = 40;

std::string LinkName(int row)
{
    return "P" + std::to_string(FirstWidth + row) + ".HTM";
}

TSiteContents WideTallSite()
{
    TSiteContents contents;
    contents.Front = ReadHostFile(StrippedBrowser());
    contents.Options = AllOptions();
    std::string body;
    for (int row = 0; row < Rows; ++row)
        body += "<table cellspacing=0 cellpadding=0><tr><td><img src=\"RED.PNG\" width=" +
            std::to_string(FirstWidth + row) + " height=10></td><td nowrap><a href=\"" + LinkName(row) +
            "\">Link " + std::to_string(row) + "</a></td></tr></table>";
    contents.Files.push_back({"INDEX.HTM", HtmlPage("Edges", body)});
    contents.Files.push_back({"RED.PNG", RedPicture()});
    for (int row = 0; row < Rows; ++row)
        contents.Files.push_back({LinkName(row), HtmlPage(LinkName(row), "<p>" + LinkName(row))});
    return contents;
}

struct TBox {
    int X = 0, Y = 0, W = 0, H = 0;
    bool Contains(int x, int y) const { return x >= X && y >= Y && x < X + W && y < Y + H; }
};

TBox RectOf(const TFields& control)
{
    return {std::stoi(control[5]), std::stoi(control[6]), std::stoi(control[7]), std::stoi(control[8])};
}

} // namespace

TEST(HookLinksEndToEnd, EveryReportedPointLiesOnThePageAndFollowsItsLink)
{
    TempFolder dir;
    const TSiteProgram site = WriteSiteProgram(dir, "GRID.EXE", WideTallSite());
    THookChild child;
    child.UseFoldersIn(dir.Host());
    child.Start(site.ExeHost, {}, site.Folder);
    ASSERT_TRUE(child.WaitFor("painted", [](const TFields& f) { return FieldIs(f, 1, "INDEX.HTM"); }))
        << child.Transcript();

    TBox viewer;
    for (const TFields& f : child.Ask("controls", "control"))
        if (f.size() > 8 && f[1] == "HTML")
            viewer = RectOf(f);
    ASSERT_GT(viewer.W, 0) << child.Transcript();

    const std::vector<TFields> links = child.Ask("links", "link");
    // The rows at the top, whose links start well inside the window, are all there.
    for (int row = 0; row < 12; ++row)
        EXPECT_TRUE(std::any_of(links.begin(), links.end(),
                                [&](const TFields& f) { return FieldIs(f, 1, LinkName(row)); }))
            << LinkName(row) << "\n"
            << child.Transcript();
    for (const TFields& link : links) {
        ASSERT_EQ(link.size(), 4u);
        const int x = std::stoi(link[2]), y = std::stoi(link[3]);
        SCOPED_TRACE(link[1] + " at " + link[2] + "," + link[3]);
        // Inside the viewer, off its one-pixel frame; the scroll bars are
        // checked by the click itself, which they would swallow.
        EXPECT_TRUE(viewer.Contains(x - 1, y - 1) && viewer.Contains(x + 1, y + 1));
        child.Send("click " + link[2] + " " + link[3]);
        const auto page = child.WaitFor("page", {}, 5000);
        ASSERT_TRUE(page) << child.Transcript();
        EXPECT_EQ((*page)[1], link[1]);
        if (FieldIs(*page, 1, "INDEX.HTM"))
            continue;
        child.Send("click btnBack");
        ASSERT_TRUE(child.WaitFor("page", [](const TFields& f) { return FieldIs(f, 1, "INDEX.HTM"); }))
            << child.Transcript();
    }
    child.Send("quit");
    EXPECT_EQ(child.Wait(), 0) << child.Transcript();
}
