// SIGTERM, SIGHUP and SIGINT end the compiler as closing its window does:
// the library it wrote leaves the Windows folder, the temporary folder is
// as it was, and the settings are written back; also with the first-run
// question or a modal dialog open.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

#include "HookChild.h"
#include "KorvanixCopy.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;
using TFields = THookChild::TFields;

struct TCase {
    const char* Name;
    int Signal;
    // Brings the program to where the signal finds it, from its start.
    std::function<void(THookChild&)> Prepare;
};

void ReadmeShown(THookChild& child)
{
    ASSERT_TRUE(child.WaitFor("box")) << child.Transcript();
    child.Send("answer box No");
    ASSERT_TRUE(child.WaitFor("painted", [](const TFields& f) {
        return f.size() > 1 && f[1].ends_with("\\README.HTM");
    })) << child.Transcript();
}

} // namespace

TEST(KorvanixSignalEndToEnd, ASignalLeavesTheFoldersAsTheyWereAndWritesTheSettings)
{
    const TCase cases[] = {
        {"first-run question waiting", SIGTERM,
         [](THookChild& c) { ASSERT_TRUE(c.WaitFor("box")) << c.Transcript(); }},
        {"a page shown", SIGHUP, [](THookChild& c) { ReadmeShown(c); }},
        {"a page shown", SIGINT, [](THookChild& c) { ReadmeShown(c); }},
        {"Compile Options open", SIGTERM,
         [](THookChild& c) {
             ReadmeShown(c);
             c.Send("click btnCompile");
             ASSERT_TRUE(c.WaitFor("box", [](const TFields& f) { return FieldIs(f, 1, "form"); }))
                 << c.Transcript();
         }},
        {"a box open", SIGINT,
         [](THookChild& c) {
             ReadmeShown(c);
             // A search that finds nothing says so in a box, left unanswered.
             c.Send("answer find OK zebra");
             c.Send("click mnuFind");
             ASSERT_TRUE(c.WaitFor("box", [](const TFields& f) { return FieldIs(f, 1, "box"); }))
                 << c.Transcript();
         }},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(std::string(test.Name) + ", signal " + std::to_string(test.Signal));
        TempFolder tmp;
        CopyKorvanix(tmp);
        THookChild child;
        child.UseFoldersIn(tmp.Path());
        const std::set<std::string> temporary = tmp.Entries("tmp");
        const std::set<std::string> windows = tmp.Entries("win");

        child.Start(tmp.Host("prog/korvanix"));
        test.Prepare(child);
        if (::testing::Test::HasFatalFailure())
            return;
        if (!std::string(test.Name).ends_with("waiting")) {
            EXPECT_TRUE(fs::exists(tmp.Host("win/PIXLOADR.DLL"))) << "written while it runs";
        }
        ASSERT_EQ(::kill(child.Pid(), test.Signal), 0);
        EXPECT_EQ(child.Wait(15000), 128 + test.Signal) << child.Transcript();

        EXPECT_EQ(tmp.Entries("tmp"), temporary);
        EXPECT_EQ(tmp.Entries("win"), windows);
        std::ifstream ini(tmp.Host("prog/KORVANIX.INI"));
        std::stringstream text;
        text << ini.rdbuf();
        EXPECT_NE(text.str().find("Installed=1"), std::string::npos) << "settings written back\n"
                                                                     << text.str();
    }
}
