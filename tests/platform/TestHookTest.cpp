// The test hook: a fixture program driven as a child process, and the
// engine's parsing of command lines.
#include <QImage>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

#include "HookChild.h"
#include "TempFolder.h"
#include "TestHook_internal.h"

namespace {

using TFields = THookChild::TFields;

class TestHookChild : public ::testing::Test {
protected:
    // The environment has to be complete before Start, because the child receives it when it is
    // launched. The offscreen platform lets the tests run without a display.
    void SetUp() override
    {
        Child.Env["QT_QPA_PLATFORM"] = "offscreen";
        Child.Env["TMPDIR"] = FTemp.string();
        Child.Env["QRV_WINDOWS_DIR"] = FTemp.string();
        const std::string runtime = (FTemp / "run").string();
        std::filesystem::create_directories(runtime);
        // XDG_RUNTIME_DIR must be open to its owner alone; Qt complains about a folder with wider
        // permissions.
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        Child.Env["XDG_RUNTIME_DIR"] = runtime;
    }
    // Runs also after a failed ASSERT has left the test early, so no child outlives its test.
    void TearDown() override { Child.Kill(); }

    void Start(const std::vector<std::string>& args = {}) { Child.Start(KVX_HOOK_APP, args); }

    // The control line of that name.
    TFields Control(const std::string& name)
    {
        // Asks the program anew at each call, so the fields show the present state. An unknown
        // name gives an empty list, which is why callers check the size before they index it.
        for (const TFields& f : Child.Ask("controls", "control"))
            if (f.size() > 1 && f[1] == name)
                return f;
        return {};
    }

    TempFolder FFolder;
    // Initialised from FFolder, which must therefore stay declared before it.
    std::filesystem::path FTemp{FFolder.Path()};
    THookChild Child;
};

TEST_F(TestHookChild, StateControlsAndLinksDescribeTheActiveWindow)
{
    Start();
    const std::vector<TFields> state = Child.Ask("state", "state");
    ASSERT_EQ(state.size(), 1u) << Child.Transcript();
    // The bytes C3 84 are a capital A with diaeresis in UTF-8. The escape ends at the G only
    // because G is no hex digit; a letter from A to F there would be read as part of it.
    const TFields expected{
        "state", "frmHook", "Hook fixture", "C:\\SITE\\P\xC3\x84GE.HTM", "A page", "3", "1", "0", "normal",
        "1",     "1"};
    EXPECT_EQ(state[0], expected);

    const TFields box = Control("btnBox");
    EXPECT_EQ(box, (TFields{"control", "btnBox", "1", "1", "0", "10", "10", "100", "25"}))
        << Child.Transcript();
    // A button that is off keeps "1" in field 2 and has "0" in field 3, while a hidden menu item
    // has "0" in field 2.
    const TFields off = Control("btnOff");
    ASSERT_GE(off.size(), 4u);
    EXPECT_EQ(off[2], "1");
    EXPECT_EQ(off[3], "0");
    const TFields hidden = Control("mnuHidden");
    ASSERT_GE(hidden.size(), 3u);
    EXPECT_EQ(hidden[2], "0");
    const TFields file = Control("mnuFile");
    ASSERT_EQ(file.size(), 9u);
    EXPECT_GT(std::stoi(file[7]), 0) << "the menu title has its place in the bar";

    const std::vector<TFields> links = Child.Ask("links", "link");
    // The second address holds a blank and still arrives as one field, since tabs and not blanks
    // separate the fields.
    EXPECT_EQ(links,
              (std::vector<TFields>{{"link", "next.htm", "15", "25"}, {"link", "http://x/y z", "5", "6"}}));
    EXPECT_EQ(Child.Finish(), 0);
}

TEST_F(TestHookChild, QueuedAndAwaitedAnswersReachTheBoxes)
{
    Start();
    // Queued before the box is asked.
    Child.Send("answer box Yes");
    Child.Send("click btnBox");
    auto asked = Child.WaitFor("box");
    ASSERT_TRUE(asked) << Child.Transcript();
    // The line break in the text travels escaped on the program's single output line, and Split
    // turns it back.
    EXPECT_EQ(*asked, (TFields{"box", "box", "Confirmation", "Go on?\nSay yes."}));
    auto result = Child.WaitFor("result");
    ASSERT_TRUE(result);
    EXPECT_EQ((*result)[1], "6");

    // Asked with nothing queued: the box waits for its answer.
    Child.Send("click btnBox");
    // The answer may be sent only after the box has reported itself; sent earlier it would be
    // queued, and this would repeat the case above.
    ASSERT_TRUE(Child.WaitFor("box"));
    Child.Send("answer box No");
    result = Child.WaitFor("result");
    ASSERT_TRUE(result);
    EXPECT_EQ((*result)[1], "7");

    // Click by position, the menu item, the open dialog with a path holding a blank.
    const TFields box = Control("btnBox");
    ASSERT_EQ(box.size(), 9u);
    Child.Send("answer box yes");
    // Fields 5 and 6 are the button's left and top. With 10 and 10 the click goes to 15, 15, well
    // inside its 100 by 25.
    Child.Send("click " + std::to_string(std::stoi(box[5]) + 5) + " " +
               std::to_string(std::stoi(box[6]) + 5));
    result = Child.WaitFor("result");
    ASSERT_TRUE(result);
    EXPECT_EQ((*result)[1], "6");
    Child.Send("answer box OK");
    Child.Send("click mnuAsk");
    result = Child.WaitFor("result");
    ASSERT_TRUE(result);
    EXPECT_EQ((*result)[1], "1");
    Child.Send("answer open OK /tmp/a b/page.htm");
    Child.Send("click btnOpen");
    result = Child.WaitFor("result");
    ASSERT_TRUE(result);
    // Everything after OK is the path, blank included, and the program sees it in DOS form on
    // drive C.
    EXPECT_EQ((*result)[1], "C:\\tmp\\a b\\page.htm");
    EXPECT_EQ(Child.Finish(), 0);
}

TEST_F(TestHookChild, ModalFormsRunTheirLoopsAndAreDrivenByClicksAndKeys)
{
    Start();
    Child.Send("click btnForm");
    auto asked = Child.WaitFor("box");
    ASSERT_TRUE(asked) << Child.Transcript();
    EXPECT_EQ((*asked)[1], "form");
    EXPECT_EQ((*asked)[2], "Modal");
    const std::vector<TFields> state = Child.Ask("state", "state");
    ASSERT_EQ(state.size(), 1u);
    // While the modal form runs its loop, commands are still served and the state describes that
    // form instead of frmHook.
    EXPECT_EQ(state[0][1], "frmModal");
    Child.Send("click btnClose");
    auto result = Child.WaitFor("result");
    ASSERT_TRUE(result) << Child.Transcript();
    EXPECT_EQ((*result)[1], "1");

    Child.Send("click btnForm");
    ASSERT_TRUE(Child.WaitFor("box"));
    Child.Send("key Escape");
    result = Child.WaitFor("result");
    ASSERT_TRUE(result) << Child.Transcript();
    // Escape ends the form with 2, the cancel result, where its button gave 1.
    EXPECT_EQ((*result)[1], "2");

    Child.Send("key F1");
    auto help = Child.WaitFor("help");
    ASSERT_TRUE(help) << Child.Transcript();
    EXPECT_EQ((*help)[1], "7");
    EXPECT_EQ(Child.Finish(), 0);
}

TEST_F(TestHookChild, QuitDuringAModalFormEndsItBeforeTheMainFormCloses)
{
    Start();
    Child.Send("click btnForm");
    ASSERT_TRUE(Child.WaitFor("box")) << Child.Transcript();
    Child.Send("quit");
    EXPECT_EQ(Child.Wait(10000), 0) << Child.Transcript();
    const auto result = std::find(Child.Lines.begin(), Child.Lines.end(), "result\t2");
    const auto closed = std::find(Child.Lines.begin(), Child.Lines.end(), "closed");
    ASSERT_NE(closed, Child.Lines.end()) << Child.Transcript();
    // If the result line is missing, result equals end() and is not less than closed, so this one
    // comparison covers both a wrong order and a missing line.
    EXPECT_LT(result, closed) << Child.Transcript();
}

TEST_F(TestHookChild, AClickMovesTheFocusSoThatKeysTypeIntoTheClickedEdit)
{
    Start();
    // The press on a button takes the focus there first, as a user's would.
    Child.Send("click btnOpen");
    Child.Send("answer open Cancel");
    // Waits until the cancelled dialog has returned, so that the next click meets the main form.
    ASSERT_TRUE(Child.WaitFor("result")) << Child.Transcript();
    Child.Send("click edtText");
    // The blank has to be sent by name, as blanks separate the words of a command.
    for (const char* key : {"a", "$", "space", ";"})
        Child.Send(std::string("key ") + key);
    std::optional<TFields> text;
    // Each key gives one text line, so the fourth holds the whole text. A wait that times out
    // empties the optional, and the last one is checked below.
    for (int i = 0; i < 4; ++i)
        text = Child.WaitFor("text", {}, 5000);
    ASSERT_TRUE(text) << Child.Transcript();
    EXPECT_EQ((*text)[1], "a$ ;");
    EXPECT_EQ(Child.Finish(), 0);
}

TEST_F(TestHookChild, CommandsThatCannotBeCarriedOutSaySo)
{
    Start();
    const struct {
        const char* Command;
        const char* Reply;
    } cases[] = {
        {"click nosuch", "click"},      {"click btnOff", "click"}, {"click mnuHidden", "click"},
        {"click 5000 5", "click"},      {"key NoSuchKey", "key"},  {"answer dialog OK", "answer"},
        {"answer box Maybe", "answer"}, {"jump", "jump"},
    };
    // All cases go to the same running program: a refused command gives an error line naming the
    // command's word, and the next one is still carried out.
    for (const auto& c : cases) {
        Child.Send(c.Command);
        auto error = Child.WaitFor("error");
        ASSERT_TRUE(error) << c.Command;
        EXPECT_EQ((*error)[1], c.Reply) << c.Command;
    }
    EXPECT_EQ(Child.Finish(), 0);
}

TEST_F(TestHookChild, GrabWritesTheWindowAsAPicture)
{
    Start();
    const std::string path = (FTemp / "grab.png").string();
    Child.Send("grab " + path);
    // The reply has to come first, as the picture is written by another process and may not be
    // complete before it.
    auto reply = Child.WaitFor("grab");
    ASSERT_TRUE(reply) << Child.Transcript();
    EXPECT_EQ((*reply)[1], path);
    QImage picture(QString::fromStdString(path));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), 320);
    EXPECT_GE(picture.height(), 200);
    EXPECT_EQ(Child.Finish(), 0);
}

TEST_F(TestHookChild, TheEndOfInputAnswersCancelAndEndsTheProgram)
{
    // The box asked before the loop runs waits on stdin; its end cancels it.
    Start({"ask-at-start"});
    auto asked = Child.WaitFor("box");
    ASSERT_TRUE(asked);
    EXPECT_EQ((*asked)[3], "Asked at start");
    EXPECT_EQ(Child.Finish(10000), 0);
    bool cancelled = false;
    // Finish has already returned, so the answer is looked up among all lines kept; 2 is the
    // cancel result.
    for (const std::string& line : Child.Lines)
        cancelled = cancelled || line == "start\t2";
    EXPECT_TRUE(cancelled) << Child.Transcript();
}

TEST_F(TestHookChild, OffTheProgramWritesNothing)
{
    // Must be set before Start. With the hook off the program cannot be told to quit, so the
    // argument makes it end by itself.
    Child.Hook = false;
    Start({"quit-soon"});
    EXPECT_EQ(Child.Wait(10000), 0);
    EXPECT_TRUE(Child.Lines.empty()) << Child.Transcript();
}

TEST(TestHookParsing, CommandLinesSplitAtBlanksAndKeepTheRest)
{
    std::string rest;
    // At most three words are split off, runs of blanks and tabs counting as one separator; what
    // follows is kept whole, so a path may hold blanks.
    EXPECT_EQ(hook::SplitCommand("answer  open\tOK /a b/c d.htm", 3, &rest),
              (std::vector<std::string>{"answer", "open", "OK"}));
    EXPECT_EQ(rest, "/a b/c d.htm");
    EXPECT_EQ(hook::SplitCommand("  click btnBack  ", 3, &rest),
              (std::vector<std::string>{"click", "btnBack"}));
    // With fewer words than the limit the rest is emptied, and the path left from the call before
    // does not survive.
    EXPECT_EQ(rest, "");
    EXPECT_TRUE(hook::SplitCommand(" \t ", 3, &rest).empty());
}

TEST(TestHookParsing, ResultNamesAndEscapes)
{
    const struct {
        const char* Name;
        int Result;
    } names[] = {{"OK", 1}, {"cancel", 2}, {"mrYes", 6}, {"IDNO", 7}, {"Retry", 4}, {"8", 8}};
    // Names match in any case, with or without the mr or ID prefix, and a plain number stands for
    // itself.
    for (const auto& n : names) {
        int r = -1;
        EXPECT_TRUE(hook::ResultByName(n.Name, r)) << n.Name;
        EXPECT_EQ(r, n.Result) << n.Name;
    }
    int r = 0;
    EXPECT_FALSE(hook::ResultByName("perhaps", r));
    EXPECT_EQ(hook::EscapeField("a\tb\\c\nd\re"), "a\\tb\\\\c\\nd\\re");
    // The tab inside the first field is escaped and does not split; only the real tab before x
    // does, and Split then restores the field exactly.
    EXPECT_EQ(THookChild::Split(hook::EscapeField("a\tb\\c\nd") + "\tx"), (TFields{"a\tb\\c\nd", "x"}));
}

} // namespace
