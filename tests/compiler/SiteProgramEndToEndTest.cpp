// Site programs that korvanix builds, run as real processes: starts while
// korvanix rebuilds the same program, and links written in every form that
// the compile run stores, each followed by a click.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>

#include "DosPath.h"
#include "HookChild.h"
#include "KorvanixCopy.h"
#include "LinkForms.h"
#include "TempFolder.h"

namespace {

using TFields = THookChild::TFields;

class SiteProgramEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        CopyKorvanix(Tmp);
        Tmp.Write("out/.keep", "");
    }

    void Configure(THookChild& child) { ConfigureBuildChild(child, Tmp.Path()); }

    // Starts korvanix, declines the first-run offer and opens the page.
    void OpenInKorvanix(const std::string& pageHost)
    {
        Configure(Korvanix);
        Korvanix.Start(Tmp.Host("prog/korvanix"), {}, Tmp.Host("prog"));
        OpenPageInKorvanix(Korvanix, pageHost);
    }

    // Starts a build of the entire site into out/, declining to run the
    // result; returns once the compile dialog runs.
    void StartBuild()
    {
        Korvanix.Send("answer box No");
        StartCompile(Korvanix, Tmp.Host("out"), "btnBuild");
    }
    static bool IsBuilt(const TFields& f) { return FieldIs(f, 0, "box") && FieldIs(f, 2, "Compile Results"); }
    void Build()
    {
        StartBuild();
        const auto done = Korvanix.WaitFor("box", [](const TFields& f) { return IsBuilt(f); });
        ASSERT_TRUE(done) << Korvanix.Transcript();
        ASSERT_TRUE(FieldIs(*done, 3, "Compiled OK.  Run your site?")) << Korvanix.Transcript();
    }

    // The next page event or box of the child; none past its time limit.
    static std::optional<TFields> NextPageOrBox(THookChild& child)
    {
        for (;;) {
            std::optional<TFields> f = child.ReadLine();
            if (!f || FieldIs(*f, 0, "page") || FieldIs(*f, 0, "box"))
                return f;
        }
    }

    std::string Exe() const { return Tmp.Host("out/DEMO.EXE"); }

    TempFolder Tmp;
    THookChild Korvanix;
};

// The home page, with a text whose length follows Round, so that each
// build puts the archive's parts at other offsets.
std::string HomePage(int round)
{
    return "<html><head><title>Home</title></head><body><p><a href=\"next.htm\">next</a><p>" +
        std::string(static_cast<std::size_t>(300 + 997 * round), 'w') + "</body></html>";
}

} // namespace

// Every start while builds replace the program shows the start page; none
// reads one build's record against another build's file. Each build is
// met by a few starts at once; KVX_REBUILDS sets the number of builds (8
// by default).
TEST_F(SiteProgramEndToEnd, StartsWhileKorvanixRebuildsTheProgramNeverMeetAnotherBuild)
{
    const char* rounds = std::getenv("KVX_REBUILDS");
    const int builds = rounds ? std::atoi(rounds) : 8;
    constexpr int StartsPerBuild = 4;
    Tmp.Write("site/index.htm", HomePage(0));
    Tmp.Write("site/next.htm", "<html><head><title>Next</title></head><body><p>next</body></html>");
    OpenInKorvanix(Tmp.Host("site/index.htm"));
    Build();

    int starts = 0;
    std::vector<std::string> torn;
    for (int round = 1; round <= builds; ++round) {
        Tmp.Write("site/index.htm", HomePage(round));
        StartBuild();
        THookChild sites[StartsPerBuild];
        for (THookChild& site : sites) {
            Configure(site);
            site.Start(Exe(), {}, Tmp.Host("out"));
        }
        for (THookChild& site : sites) {
            const std::optional<TFields> first = NextPageOrBox(site);
            ++starts;
            if (!first || !FieldIs(*first, 0, "page") || !FieldIs(*first, 1, "INDEX.HTM")) {
                torn.push_back(first ? first->back() : "no page: " + site.Transcript());
                site.Send("answer box OK");
            }
            site.Send("quit");
            EXPECT_EQ(site.Finish(), 0) << site.Transcript();
        }
        ASSERT_TRUE(Korvanix.WaitFor("box", [](const TFields& f) { return IsBuilt(f); }))
            << Korvanix.Transcript();
    }
    std::cout << "[ figures  ] " << torn.size() << " of " << starts << " starts during " << builds
              << " builds met another build\n";
    EXPECT_TRUE(torn.empty()) << testing::PrintToString(torn);
    Korvanix.Send("quit");
    EXPECT_EQ(Korvanix.Finish(), 0) << Korvanix.Transcript();
}

// Korvanix builds the site of the link-form table; in the site program each
// link is clicked where the viewer shows it, on the page that holds it, and
// leads to the page the compile run stored.
TEST_F(SiteProgramEndToEnd, EveryLinkFormKorvanixStoresIsFollowedByAClick)
{
    for (const TLinkFormPage& p : LinkFormPages())
        Tmp.Write("site/" + p.Rel, p.Html);
    OpenInKorvanix(Tmp.Host("site/INDEX.HTM"));
    Build();
    Korvanix.Send("quit");
    EXPECT_EQ(Korvanix.Finish(), 0) << Korvanix.Transcript();

    THookChild site;
    Configure(site);
    site.Start(Exe(), {}, Tmp.Host("out"));
    // Waits for the page and its first paint, so that its links are shown.
    const auto reach = [&site](const std::string& stored) {
        const std::optional<TFields> f = NextPageOrBox(site);
        if (!f || !FieldIs(*f, 0, "page") || !FieldIs(*f, 1, stored))
            return false;
        return site.WaitFor("painted", [&](const TFields& p) { return FieldIs(p, 1, stored); }).has_value();
    };
    const auto click = [&site](const std::string& link) {
        for (const TFields& f : site.Ask("links", "link"))
            if (FieldIs(f, 1, link) && f.size() > 3) {
                site.Send("click " + f[2] + " " + f[3]);
                return true;
            }
        return false;
    };
    ASSERT_TRUE(reach("INDEX.HTM")) << site.Transcript();

    int followed = 0;
    const std::vector<TLinkForm>& forms = LinkForms();
    for (const char* page : {"INDEX.HTM", "SUB\\INNER.HTM", "SUB\\DEEP\\X.HTM"}) {
        SCOPED_TRACE(page);
        if (std::string(page) != "INDEX.HTM") {
            // Reached from the start page through the first link to it.
            const auto to = std::find_if(forms.begin(), forms.end(), [&](const TLinkForm& f) {
                return std::string(f.Page) == "INDEX.HTM" && std::string(f.Stored) == page;
            });
            ASSERT_NE(to, forms.end());
            site.Send("click btnHome");
            ASSERT_TRUE(reach("INDEX.HTM")) << site.Transcript();
            ASSERT_TRUE(click(to->Link)) << site.Transcript();
            ASSERT_TRUE(reach(page)) << site.Transcript();
        }
        for (const TLinkForm& form : forms) {
            if (std::string(form.Page) != page)
                continue;
            SCOPED_TRACE(form.Link);
            ASSERT_TRUE(click(form.Link)) << site.Transcript();
            const bool reached = reach(form.Stored);
            EXPECT_TRUE(reached) << site.Transcript();
            if (!reached) {
                site.Send("answer box OK");
                continue;
            }
            ++followed;
            site.Send("click btnBack");
            ASSERT_TRUE(reach(page)) << site.Transcript();
        }
    }
    std::cout << "[ figures  ] " << followed << " of " << forms.size() << " link forms followed\n";
    EXPECT_EQ(followed, static_cast<int>(forms.size()));
    site.Send("key Escape");
    EXPECT_EQ(site.Wait(), 0) << site.Transcript();
}
