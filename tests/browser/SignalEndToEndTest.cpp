// SIGTERM, SIGHUP and SIGINT end a site program as closing its window does:
// the pictures it extracted and the library it wrote are gone and the
// temporary and Windows folders hold what they held before; also with a
// box or a modal form open. An end through Halt leaves no temporary file
// either.
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <set>

#include "BrowserTestUtil.h"
#include "HookChild.h"
#include "SamplePictures.h"

namespace {

namespace fs = std::filesystem;
using TFields = THookChild::TFields;

TSiteContents PictureSite()
{
    TSiteContents contents;
    contents.Front = ReadHostFile(StrippedBrowser());
    contents.Options = AllOptions();
    contents.Files = {
        {"INDEX.HTM", HtmlPage("Home", "<p><img src=\"red.png\"><p><a href=\"gone.htm\">Not stored</a>")},
        {"RED.PNG", RedPicture()},
    };
    return contents;
}

struct TCase {
    const char* Name;
    int Signal;
    // From the shown page to where the signal finds the program.
    std::function<void(THookChild&)> Prepare;
};

void ClickTheMissingLink(THookChild& child)
{
    const std::vector<TFields> links = child.Ask("links", "link");
    const auto link = std::find_if(links.begin(), links.end(),
                                   [](const TFields& f) { return f[1] == "gone.htm"; });
    ASSERT_NE(link, links.end()) << child.Transcript();
    child.Send("click " + (*link)[2] + " " + (*link)[3]);
    ASSERT_TRUE(child.WaitFor("box")) << child.Transcript();
}

} // namespace

TEST(SignalEndToEnd, ASignalLeavesTheTemporaryAndWindowsFoldersAsTheyWere)
{
    const TCase cases[] = {
        {"page with a picture", SIGTERM, [](THookChild&) {}},
        {"page with a picture", SIGHUP, [](THookChild&) {}},
        {"page with a picture", SIGINT, [](THookChild&) {}},
        {"box waiting for its answer", SIGTERM, ClickTheMissingLink},
        {"About box open", SIGHUP,
         [](THookChild& c) {
             c.Send("click mnuAbout");
             ASSERT_TRUE(c.WaitFor("box", [](const TFields& f) { return FieldIs(f, 1, "form"); }))
                 << c.Transcript();
         }},
    };
    TempFolder dir;
    const TSiteProgram site = WriteSiteProgram(dir, "PICTURE.EXE", PictureSite());
    for (const TCase& test : cases) {
        SCOPED_TRACE(std::string(test.Name) + ", signal " + std::to_string(test.Signal));
        TempFolder folders;
        THookChild child;
        child.UseFoldersIn(folders.Path());
        const std::set<std::string> temporary = folders.Entries("tmp");
        const std::set<std::string> windows = folders.Entries("win");
        child.Start(site.ExeHost, {}, site.Folder);
        ASSERT_TRUE(child.WaitFor("painted")) << child.Transcript();
        // The picture went through a temporary file, and the library was written.
        std::set<std::string> made = folders.Entries("tmp");
        EXPECT_TRUE(std::any_of(made.begin(), made.end(), [](const std::string& n) {
            return n.find("/QRV") != std::string::npos;
        })) << testing::PrintToString(made);
        EXPECT_TRUE(folders.Exists("win/PIXLOADR.DLL"));
        test.Prepare(child);
        if (::testing::Test::HasFatalFailure())
            return;

        ASSERT_EQ(::kill(child.Pid(), test.Signal), 0);
        EXPECT_EQ(child.Wait(15000), 128 + test.Signal) << child.Transcript();
        EXPECT_EQ(folders.Entries("tmp"), temporary);
        EXPECT_EQ(folders.Entries("win"), windows);
    }
}

// A library that cannot be loaded ends the program at once after its box;
// the temporary file made at start goes with it.
TEST(SignalEndToEnd, AnUnloadableLibraryEndsTheProgramWithoutTemporaryFilesLeft)
{
    TempFolder dir;
    TSiteContents contents = PictureSite();
    contents.Library = std::string(4096, 'x');
    const TSiteProgram site = WriteSiteProgram(dir, "BROKEN.EXE", contents);
    THookChild child;
    child.UseFoldersIn(dir.Host("run"));
    child.Start(site.ExeHost, {}, site.Folder);
    const auto box = child.WaitFor("box");
    ASSERT_TRUE(box) << child.Transcript();
    ASSERT_GE(box->size(), 4u);
    EXPECT_EQ((*box)[3], "The required file, PIXLOADR.DLL, could not be found");
    EXPECT_FALSE(dir.Entries("run/tmp").empty()) << "the temporary file made at start";
    child.Send("answer box OK");
    EXPECT_EQ(child.Wait(15000), 1) << child.Transcript();
    EXPECT_TRUE(dir.Entries("run/tmp").empty()) << testing::PrintToString(dir.Entries("run/tmp"));
}
