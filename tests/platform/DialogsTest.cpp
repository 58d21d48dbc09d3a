// The dispatch point of boxes and common dialogs, scripted as every test scripts it.
#include <QPrinter>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "Dialogs.h"
#include "DosPath.h"
#include "TitleFor.h"

namespace {

// More than one pass, so that work queued during an earlier pass gets its turn too.
void Turn(int times = 3)
{
    for (int i = 0; i < times; ++i)
        Application->ProcessMessages();
}

TEST(DialogScript, MessageDlgTakesTheQueuedAnswerAndRecordsTheQuestion)
{
    struct Case {
        TMsgDlgType Type;
        TMsgDlgButtons Buttons;
        TModalResult Answer;
        std::string Caption; // empty: the application's title
    };
    // The caption follows from the type of the box. mtCustom has none of its own and falls back to
    // the application's title.
    const Case cases[] = {
        {mtWarning, {mbOK}, mrOk, "Warning"},
        {mtError, mbOKCancel, mrCancel, "Error"},
        {mtInformation, {mbOK}, mrOk, "Information"},
        {mtConfirmation, {mbYes, mbNo}, mrNo, "Confirmation"},
        {mtConfirmation, mbYesNoCancel, mrYes, "Confirmation"},
        {mtCustom, mbAbortRetryIgnore, mrRetry, ""},
    };
    TitleFor title("Scripted App");
    for (const Case& c : cases) {
        // A new script for each case, so that entry 0 of its record is this case's question.
        TDialogScript script;
        script.Box(c.Answer);
        EXPECT_EQ(MessageDlg("Question text", c.Type, c.Buttons, 7), c.Answer);
        ASSERT_EQ(script.Asked().size(), 1u);
        const TModalRequest& r = script.Asked()[0];
        EXPECT_EQ(r.Kind, TModalKind::MessageDlg);
        EXPECT_EQ(r.Text, "Question text");
        EXPECT_EQ(r.Caption, c.Caption.empty() ? std::string("Scripted App") : c.Caption);
        EXPECT_EQ(r.DlgType, c.Type);
        EXPECT_EQ(r.Buttons, c.Buttons);
        EXPECT_EQ(r.HelpCtx, 7);
    }
}

TEST(DialogScript, MessageBoxAndShowMessage)
{
    TitleFor title("Box Owner");
    TDialogScript script;
    // One queue serves both kinds of box, and the answers are used in the order they were added:
    // IDNO for the first, mrOk for ShowMessage, IDRETRY for the last.
    script.Box(IDNO);
    script.Box(mrOk);
    script.Box(IDRETRY);
    EXPECT_EQ(Application->MessageBox("Compiled OK.  Run your site?", "Compile Results",
                                      MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2),
              IDNO);
    ShowMessage("Just so you know");
    EXPECT_EQ(MessageBox("Again?", "Retry", MB_RETRYCANCEL), IDRETRY);

    ASSERT_EQ(script.Asked().size(), 3u);
    EXPECT_EQ(script.Asked()[0].Kind, TModalKind::MessageBox);
    EXPECT_EQ(script.Asked()[0].Caption, "Compile Results");
    EXPECT_EQ(script.Asked()[0].Flags, MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2);
    // ShowMessage arrives as a message dialog with a single OK button, under the application's
    // title.
    EXPECT_EQ(script.Asked()[1].Kind, TModalKind::MessageDlg);
    EXPECT_EQ(script.Asked()[1].Caption, "Box Owner");
    EXPECT_EQ(script.Asked()[1].Buttons, TMsgDlgButtons{mbOK});
    EXPECT_EQ(script.Asked()[1].Text, "Just so you know");
}

TEST(DialogScript, UnscriptedWindowsFailAtOnceAndCancel)
{
    TDialogScript script;
    int result = 0;
    // The macro passes only if the statement raises exactly one non-fatal failure containing this
    // text, so the failure itself is what is tested. The call still returns, with the answer for
    // cancel.
    EXPECT_NONFATAL_FAILURE(result = MessageDlg("Sure?", mtConfirmation, {mbYes, mbNo}, 0),
                            "Unscripted message dialog \"Confirmation\": Sure?");
    EXPECT_EQ(result, mrCancel);
    EXPECT_NONFATAL_FAILURE(result = MessageBox("Gone", "Error", MB_OK), "Unscripted message box");
    // Cancel is returned even though the box offers only OK.
    EXPECT_EQ(result, IDCANCEL);

    TOpenDialog open;
    open.FileName = "C:\\KEEP.HTM";
    bool ok = true;
    EXPECT_NONFATAL_FAILURE(ok = open.Execute(), "Unscripted open dialog");
    EXPECT_FALSE(ok);
    // A cancelled dialog leaves the caller's file name alone.
    EXPECT_EQ(open.FileName, "C:\\KEEP.HTM");

    std::string dir = "C:\\TMP";
    EXPECT_NONFATAL_FAILURE(ok = SelectDirectory(dir, 0, 0), "Unscripted folder dialog");
    EXPECT_FALSE(ok);
    TPrintDialog print;
    EXPECT_NONFATAL_FAILURE(ok = print.Execute(), "Unscripted print dialog");
    EXPECT_FALSE(ok);
    TFindDialog find;
    EXPECT_NONFATAL_FAILURE(ok = find.Execute(), "Unscripted find dialog");
    EXPECT_FALSE(ok);
    // Questions without an answer are recorded too: two boxes, then the open, folder, print and
    // find dialogs.
    EXPECT_EQ(script.Asked().size(), 6u);
}

TEST(DialogScript, TheOuterScriptOfEveryTestCatchesUnscriptedBoxes)
{
    // No script of this test's own: the test program's one answers.
    int result = 0;
    EXPECT_NONFATAL_FAILURE(result = MessageBox("Anyone there?", "Hello", MB_OKCANCEL),
                            "Unscripted message box \"Hello\"");
    EXPECT_EQ(result, IDCANCEL);
}

TEST(DialogScript, AnswersOfAnotherKindOrButtonFail)
{
    {
        TDialogScript script;
        // An answer of the wrong kind fails and counts as cancelled. It must also be used up,
        // since an answer left over would raise another failure when the block closes.
        script.OpenFile("/tmp/x.htm");
        int result = 0;
        EXPECT_NONFATAL_FAILURE(result = MessageDlg("Q", mtInformation, {mbOK}, 0),
                                "Scripted answer for a open dialog, met message dialog");
        EXPECT_EQ(result, mrCancel);
    }
    {
        TDialogScript script;
        // The kind is right here, but Yes isn't among the buttons of the box.
        script.Box(mrYes);
        int result = 0;
        EXPECT_NONFATAL_FAILURE(result = MessageDlg("Only OK", mtInformation, {mbOK}, 0), "is not a button");
        EXPECT_EQ(result, mrCancel);
    }
    {
        TDialogScript script;
        // Even Cancel is refused as a scripted answer when the box has no such button.
        script.Box(IDCANCEL);
        EXPECT_NONFATAL_FAILURE(MessageBox("Yes or no", "Q", MB_YESNO), "is not a button");
    }
}

TEST(DialogScript, AnswersLeftOverFailWhenTheScriptEnds)
{
    // The inner braces make the script end within the statement the macro watches, as the failure
    // comes from its destructor. Both answers are still queued then, so the count is 2 and the box
    // is named first.
    EXPECT_NONFATAL_FAILURE(
        {
            TDialogScript script;
            script.Box(mrOk);
            script.Print(true);
        },
        "2 scripted answer(s) never asked for, the first for a message box");
}

TEST(DialogScript, NestedScriptsRestoreTheOuterOne)
{
    TDialogScript outer;
    outer.Box(mrOk);
    {
        TDialogScript inner;
        // The inner script answers while it lives. The outer one keeps its answer and doesn't
        // record the question, so it still has exactly one entry at the end.
        inner.Box(mrNo);
        EXPECT_EQ(MessageDlg("inner", mtConfirmation, {mbYes, mbNo}, 0), mrNo);
    }
    EXPECT_EQ(MessageDlg("outer", mtInformation, {mbOK}, 0), mrOk);
    ASSERT_EQ(outer.Asked().size(), 1u);
    EXPECT_EQ(outer.Asked()[0].Text, "outer");
}

// Boxes take their default button and are written to stderr; other dialogs
// are cancelled; the dispatcher before is back afterwards.
TEST(DefaultAnswers, BoxesTakeTheirDefaultButton)
{
    // This answer must survive the block below, which shows that TDefaultAnswers didn't draw on
    // the script it covers.
    TDialogScript outer;
    outer.Box(mrOk);
    {
        TDefaultAnswers answers;
        testing::internal::CaptureStderr();
        EXPECT_EQ(MessageDlg("Table has too many Columns", mtError, {mbOK}, 0), mrOk);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("Table has too many Columns"), std::string::npos) << said;
        // The second capture only keeps the output of the following boxes out of the test log.
        testing::internal::CaptureStderr();
        // Yes is the default before No, however the set is written.
        EXPECT_EQ(MessageDlg("q", mtConfirmation, {mbNo, mbYes}, 0), mrYes);
        EXPECT_EQ(MessageDlg("q", mtConfirmation, {mbAbort, mbRetry}, 0), mrAbort);
        EXPECT_EQ(MessageBox("t", "c", MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
        // The box has two buttons, so a default of three points past the end and the first one,
        // Retry, is taken.
        EXPECT_EQ(MessageBox("t", "c", MB_RETRYCANCEL | MB_DEFBUTTON3), IDRETRY);
        EXPECT_EQ(MessageBox("t", "c", MB_OK), IDOK);
        testing::internal::GetCapturedStderr();
        TOpenDialog open;
        EXPECT_FALSE(open.Execute());
    }
    EXPECT_EQ(MessageDlg("outer", mtInformation, {mbOK}, 0), mrOk);
    EXPECT_EQ(outer.Asked().size(), 1u);
}

TEST(OpenDialog, PassesItsSettingsAndReturnsTheChosenFileInDosForm)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string host = tmp.path().toStdString() + "/Site Page.html";

    TOpenDialog dlg;
    dlg.Filter = "HTML|*.htm;*.html";
    dlg.DefaultExt = "htm";
    dlg.InitialDir = "C:\\SITES";
    dlg.Options = ofFileMustExist | ofHideReadOnly;
    dlg.FileName = "C:\\SITES\\OLD.HTM";

    TDialogScript script;
    script.OpenFile(host);
    // An empty path stands for a cancelled dialog.
    script.OpenFile("");
    ASSERT_TRUE(dlg.Execute());
    EXPECT_EQ(dlg.FileName, HostToDosPath(host));
    EXPECT_FALSE(dlg.FileName.empty());
    const std::string chosen = dlg.FileName;
    EXPECT_FALSE(dlg.Execute()) << "cancelled";
    // The cancel keeps the file from the first run, and the second request below shows that it was
    // also offered as the starting name.
    EXPECT_EQ(dlg.FileName, chosen);

    ASSERT_EQ(script.Asked().size(), 2u);
    const TModalRequest& r = script.Asked()[0];
    EXPECT_EQ(r.Kind, TModalKind::OpenFile);
    EXPECT_EQ(r.Filter, "HTML|*.htm;*.html");
    EXPECT_EQ(r.DefaultExt, "htm");
    EXPECT_EQ(r.InitialDir, "C:\\SITES");
    EXPECT_EQ(r.FileName, "C:\\SITES\\OLD.HTM");
    EXPECT_EQ(r.Flags, ofFileMustExist | ofHideReadOnly);
    EXPECT_EQ(script.Asked()[1].FileName, chosen);
}

TEST(SelectDirectory, ExistingAndNewFolders)
{
    namespace fs = std::filesystem;
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const fs::path root = tmp.path().toStdString();
    fs::create_directory(root / "exists");

    constexpr uint32_t all = sdAllowCreate | sdPerformCreate | sdPrompt;
    struct Case {
        const char* Name;
        const char* Folder; // under the temporary root
        uint32_t Options;
        int Prompt; // answer to the creation prompt, 0 when none is expected
        bool Ok;
        bool ExistsAfter;
    };
    // Without sdAllowCreate a missing folder is refused. With it alone the folder is accepted but
    // not made; sdPerformCreate makes it, missing parents included, and sdPrompt asks first. An
    // existing folder needs none of this, so no prompt comes even with all options.
    const Case cases[] = {
        {"existing folder", "exists", 0, 0, true, true},
        {"existing folder, all options", "exists", all, 0, true, true},
        {"new folder not allowed", "new1", 0, 0, false, false},
        {"new folder, confirmed", "new2/deeper", all, mrYes, true, true},
        {"new folder, refused", "new3", all, mrNo, false, false},
        {"new folder, no prompt", "new4", sdAllowCreate | sdPerformCreate, 0, true, true},
        {"new folder, allowed, not made", "new5", sdAllowCreate, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path folder = root / c.Folder;
        TDialogScript script;
        script.Folder(folder.string());
        // Queued only when a prompt is expected. Otherwise the answer would be left over and fail
        // the script, while a prompt that wasn't expected fails as unscripted.
        if (c.Prompt)
            script.Box(c.Prompt);
        std::string dir = "C:\\START";
        EXPECT_EQ(SelectDirectory(dir, c.Options, 3), c.Ok);
        // The caller's string changes only on success; a refusal leaves the starting folder in it.
        EXPECT_EQ(dir, c.Ok ? HostToDosPath(folder.string()) : std::string("C:\\START"));
        EXPECT_EQ(fs::is_directory(folder), c.ExistsAfter);
        ASSERT_GE(script.Asked().size(), 1u);
        EXPECT_EQ(script.Asked()[0].InitialDir, "C:\\START");
        EXPECT_EQ(script.Asked()[0].Flags, c.Options);
        // The prompt is a second request, after the folder dialog, and asks Yes or No.
        if (c.Prompt) {
            ASSERT_EQ(script.Asked().size(), 2u);
            EXPECT_EQ(script.Asked()[1].DlgType, mtConfirmation);
            EXPECT_EQ(script.Asked()[1].Buttons, (TMsgDlgButtons{mbYes, mbNo}));
        }
    }
    TDialogScript script;
    // A cancelled folder dialog returns false at once, so no creation prompt follows even with all
    // options set.
    script.Folder("");
    std::string dir = "C:\\START";
    EXPECT_FALSE(SelectDirectory(dir, all, 0));
    EXPECT_EQ(dir, "C:\\START");
}

TEST(PrintDialog, AnswersAndNamesThePrinterItSetsUp)
{
    QPrinter printer(QPrinter::ScreenResolution);
    // The dialog gets its printer from this function, which refers to a local variable. It is
    // therefore taken out again below, before the printer is destroyed.
    SetPrintDialogPrinter([&printer] { return &printer; });
    TDialogScript script;
    script.Print(true);
    script.Print(false);
    TPrintDialog dlg;
    dlg.Options = poPageNums;
    EXPECT_TRUE(dlg.Execute());
    EXPECT_FALSE(dlg.Execute());
    SetPrintDialogPrinter({});
    ASSERT_EQ(script.Asked().size(), 2u);
    EXPECT_EQ(script.Asked()[0].Kind, TModalKind::Print);
    EXPECT_EQ(script.Asked()[0].Printer, &printer);
    EXPECT_EQ(script.Asked()[0].Flags, poPageNums);
}

TEST(FindDialog, ScriptedFindNextComesAfterExecuteReturns)
{
    TFindDialog dlg;
    dlg.FindText = "old";
    dlg.Options = frDown | frHideWholeWord | frDisableUpDown;
    std::vector<std::pair<std::string, uint32_t>> finds;
    dlg.OnFind = [&](TFindDialog& d) { finds.emplace_back(d.FindText, d.Options); };

    TDialogScript script;
    // These options replace the dialog's own when the press comes, so the hide and disable flags
    // are gone from what OnFind sees and only frFindNext is added.
    script.Find("needle", frDown | frMatchCase);
    ASSERT_TRUE(dlg.Execute());
    EXPECT_TRUE(finds.empty()) << "the dialog is not modal";
    // The press is queued by Execute and delivered only when messages are processed.
    Turn();
    ASSERT_EQ(finds.size(), 1u);
    EXPECT_EQ(finds[0].first, "needle");
    EXPECT_EQ(finds[0].second, frDown | frMatchCase | frFindNext);
    ASSERT_EQ(script.Asked().size(), 1u);
    // The request was recorded at Execute, so it still holds the old text and options.
    EXPECT_EQ(script.Asked()[0].Text, "old");
    EXPECT_EQ(script.Asked()[0].Flags, frDown | frHideWholeWord | frDisableUpDown);
}

TEST(FindDialog, AnExceptionInOnFindReachesTheErrorBox)
{
    TFindDialog dlg;
    // The handler throws while messages are being processed, not inside Execute. The exception
    // must end up as an error box with its message, which takes the second queued answer.
    dlg.OnFind = [](TFindDialog& d) { throw Exception("'" + d.FindText + "' not found"); };
    TDialogScript script;
    script.Find("zz", frDown);
    script.Box(IDOK);
    ASSERT_TRUE(dlg.Execute());
    Turn(5);
    ASSERT_EQ(script.Asked().size(), 2u);
    EXPECT_EQ(script.Asked()[1].Text, "'zz' not found");
}

TEST(FindDialog, ScriptedPressDiesWithTheDialog)
{
    bool called = false;
    {
        // The dialog is declared after the script and so is destroyed first, with its press still
        // waiting. Execute has already used the answer, so the script ends with nothing left over.
        TDialogScript script;
        script.Find("x", 0);
        TFindDialog dlg;
        dlg.OnFind = [&](TFindDialog&) { called = true; };
        ASSERT_TRUE(dlg.Execute());
    }
    // Processing messages now would deliver the press if it had outlived the dialog.
    Turn();
    EXPECT_FALSE(called);
}

} // namespace
