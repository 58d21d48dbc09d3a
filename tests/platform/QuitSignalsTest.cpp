// SIGTERM, SIGHUP and SIGINT close a program the way its user does, from
// wherever it is: idle, a box waiting for its answer, a modal form, a
// handler at work, a box asked before the loop runs, Qt's own box and file
// dialog. The fixture
// program says "closed" from its main form's close handler.
#include <algorithm>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

#include "HookChild.h"
#include "TempFolder.h"

namespace {

using TFields = THookChild::TFields;

class QuitSignals : public ::testing::Test {
protected:
    void SetUp() override { Child.UseFoldersIn(Folder.Path()); }
    void TearDown() override { Child.Kill(); }

    // The index of the first line that is exactly Line, or -1.
    int IndexOf(const std::string& line) const
    {
        const auto it = std::find(Child.Lines.begin(), Child.Lines.end(), line);
        return it == Child.Lines.end() ? -1 : static_cast<int>(it - Child.Lines.begin());
    }

    TempFolder Folder;
    THookChild Child;
};

struct TCase {
    const char* Name;
    std::vector<std::string> Args;
    // Brings the program to where the signal finds it.
    std::function<void(THookChild&)> Prepare;
    // The line the interrupted work writes as it ends; empty: none.
    std::string Cancelled;
};

bool Title(THookChild& child, const std::string& title)
{
    const std::vector<TFields> s = child.Ask("state", "state");
    return !s.empty() && FieldIs(s[0], 2, title);
}

} // namespace

TEST_F(QuitSignals, EachSignalEndsTheModalLoopThenClosesTheMainForm)
{
    const TCase cases[] = {
        {"idle", {}, [](THookChild& c) { ASSERT_TRUE(Title(c, "Hook fixture")) << c.Transcript(); }, ""},
        {"box waiting for its answer",
         {},
         [](THookChild& c) {
             c.Send("click btnBox");
             ASSERT_TRUE(c.WaitFor("box")) << c.Transcript();
         },
         "result\t2"},
        {"modal form",
         {},
         [](THookChild& c) {
             c.Send("click btnForm");
             ASSERT_TRUE(c.WaitFor("box")) << c.Transcript();
             ASSERT_TRUE(Title(c, "Modal")) << c.Transcript();
         },
         "result\t2"},
        {"handler at work",
         {},
         [](THookChild& c) {
             c.Send("click btnBusy");
             ASSERT_TRUE(c.WaitFor("busy")) << c.Transcript();
         },
         // Boxes asked while the program quits close at once: OK alone, else Cancel.
         "result\tdone\t1\t2"},
        {"box before the loop runs",
         {"ask-at-start"},
         [](THookChild& c) { ASSERT_TRUE(c.WaitFor("box")) << c.Transcript(); },
         "start\t2"},
        {"Qt's box",
         {"qt-boxes"},
         [](THookChild& c) {
             c.Send("click btnBox");
             ASSERT_TRUE(Title(c, "Confirmation")) << c.Transcript();
         },
         "result\t2"},
        {"Qt's file dialog",
         {"qt-boxes"},
         [](THookChild& c) {
             c.Send("click btnOpen");
             ASSERT_TRUE(Title(c, "Open")) << c.Transcript();
         },
         "result\tcancelled"},
    };
    const int signals[] = {SIGTERM, SIGHUP, SIGINT};
    int n = 0;
    for (const TCase& test : cases)
        for (int signal : {signals[n++ % 3], SIGTERM}) {
            SCOPED_TRACE(std::string(test.Name) + ", signal " + std::to_string(signal));
            Child.Kill();
            Child.Lines.clear();
            Child.Start(KVX_HOOK_APP, test.Args);
            test.Prepare(Child);
            if (HasFatalFailure())
                return;
            ASSERT_EQ(::kill(Child.Pid(), signal), 0);
            // Stdin stays open: the signal alone ends the program.
            EXPECT_EQ(Child.Wait(10000), 128 + signal) << Child.Transcript();
            const int closed = IndexOf("closed");
            EXPECT_GE(closed, 0) << Child.Transcript();
            if (!test.Cancelled.empty()) {
                const int cancelled = IndexOf(test.Cancelled);
                EXPECT_GE(cancelled, 0) << Child.Transcript();
                EXPECT_LT(cancelled, closed) << "the main form closes after the modal loop ended\n"
                                             << Child.Transcript();
            }
        }
}

TEST_F(QuitSignals, ASignalIgnoredAtStartStaysIgnored)
{
    struct sigaction ignore {
    }, earlier{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &earlier), 0);
    Child.Start(KVX_HOOK_APP);
    ::sigaction(SIGHUP, &earlier, nullptr);
    ASSERT_TRUE(Title(Child, "Hook fixture")) << Child.Transcript();

    ASSERT_EQ(::kill(Child.Pid(), SIGHUP), 0);
    EXPECT_FALSE(Child.WaitFor("closed", {}, 500)) << Child.Transcript();
    EXPECT_TRUE(Title(Child, "Hook fixture")) << "still running\n" << Child.Transcript();
    ASSERT_EQ(::kill(Child.Pid(), SIGTERM), 0);
    EXPECT_EQ(Child.Wait(10000), 128 + SIGTERM) << Child.Transcript();
}
