// The Compile Messages window: the report's lines, Run, Copy and Print.
#include <QApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <cstdio>
#include <gtest/gtest.h>

#include "AppPaths.h"
#include "C_webbtn.h"
#include "Clipbrd.h"
#include "Dialogs.h"
#include "F_compil.h"
#include "F_errorl.h"
#include "F_main.h"
#include "Gauges.h"
#include "PrintToFile.h"
#include "Printers.h"
#include "QtString.h"
#include "Settings.h"
#include "TempFolder.h"

namespace {

// Fills the messages window from a flat list of page and message strings and reads back what its
// memo, buttons, clipboard and print job make of it. Pairs builds that list and Lines turns the
// memo's text into strings to compare. A test that opens a dialog queues the answer in a
// TDialogScript first, because the call or click that opens it returns only once the dialog is
// answered. The two printing tests differ in reach: one checks which print dialog is asked for,
// the other reads the text of the finished PDF.
std::vector<std::string> Lines(const TfrmCompErrs& f)
{
    std::vector<std::string> v;
    const QStringList lines = f.MmoList->toPlainText().split(QLatin1Char('\n'));
    for (const QString& l : lines)
        v.push_back(FromQString(l));
    return v;
}

// Even positions hold the page, odd ones its message; the count may be odd, which leaves a page
// without a message.
void Pairs(TStringList& list, std::initializer_list<const char*> items)
{
    for (const char* s : items)
        list.Add(s);
}

} // namespace

TEST(CompileMessages, GroupedByPage)
{
    struct Case {
        const char* Name;
        std::initializer_list<const char*> Messages;
        std::vector<std::string> Lines;
    };
    // A heading appears only when the page changes, and a blank line stands between groups: three
    // pairs on pages A, A, B give two headings, three messages and one blank line. An empty page
    // gets no heading, yet the blank line still follows its messages. The lone "B" leaves neither
    // a heading nor a trailing blank line.
    const Case cases[] = {
        {"two pages",
         {"A", "message 1", "A", "message 2", "B", "message 3"},
         {"In A:", "    message 1", "    message 2", "", "In B:", "    message 3"}},
        {"first page empty",
         {"", "first missing", "C:\\S\\X.HTM", "other"},
         {"    first missing", "", "In C:\\S\\X.HTM:", "    other"}},
        {"odd item left out", {"A", "one", "B"}, {"In A:", "    one"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TStringList messages;
        Pairs(messages, c.Messages);
        // The braces matter: with TCompileResult() this would declare a function instead of a
        // form.
        TfrmCompErrs form(TCompileResult{});
        form.FillList(messages);
        EXPECT_EQ(Lines(form), c.Lines);
    }
}

TEST(CompileMessages, WindowAndRunButton)
{
    TCompileResult result;
    result.ExePath = "C:\\NOWHERE\\SITE.EXE";
    // ExePath is the same in both rounds, so Run's state can only follow CompiledOK.
    for (bool ok : {false, true}) {
        result.CompiledOK = ok;
        TfrmCompErrs form(result);
        EXPECT_EQ(form.btnRun->isEnabled(), ok);
        EXPECT_EQ(form.Caption(), "Compile Messages");
        EXPECT_EQ(form.size(), QSize(580, 380));
        EXPECT_EQ(form.btnRun->Hint(), "Run compiled browser");
        EXPECT_EQ(form.btnCopy->Hint(), "Copy to clipboard");
        EXPECT_TRUE(form.MmoList->isReadOnly());
        EXPECT_EQ(form.MmoList->lineWrapMode(), QPlainTextEdit::NoWrap);
        EXPECT_EQ(form.MmoList->font().pixelSize(), 12);
        EXPECT_FALSE(form.pnlProgress->isVisible());
    }
    // ShowCompileMessages runs the window modally; OK ends it, Run keeps it.
    TDialogScript script;
    // Queued before ShowCompileMessages below. The loop's last round left CompiledOK true, so Run
    // is enabled here; click() does nothing on a disabled button.
    script.Form(mrOk, [](TForm& f) {
        auto& errs = static_cast<TfrmCompErrs&>(f);
        EXPECT_EQ(Lines(errs), (std::vector<std::string>{"In P:", "    m"}));
        errs.btnRun->click();
        EXPECT_EQ(errs.ModalResult(), mrNone);
        errs.btnOK->click();
        EXPECT_EQ(errs.ModalResult(), mrOk);
    });
    TStringList messages;
    Pairs(messages, {"P", "m"});
    EXPECT_EQ(ShowCompileMessages(messages, result), mrOk);
}

TEST(CompileMessages, OpensAtItsFirstLineScrolledLeftAndCentred)
{
    // More lines than the memo shows, each wider than it.
    TStringList messages;
    // i / 3 puts three messages on each of 20 pages: 20 headings, 60 messages and 19 blank lines,
    // 99 lines in all.
    for (int i = 0; i < 60; ++i) {
        messages.Add("C:\\SITE\\PAGE" + std::to_string(i / 3) + ".HTM");
        messages.Add("Could not find file C:\\SITE\\" + std::string(120, 'X') + std::to_string(i) + ".HTM");
    }
    TfrmCompErrs form(TCompileResult{});
    form.FillList(messages);
    // Placed away from the centre, as a window system may place a new window.
    form.move(0, 0);
    form.show();
    // The scroll bars get their ranges from the layout done while these events are handled.
    QApplication::processEvents();
    const QScrollBar* h = form.MmoList->horizontalScrollBar();
    const QScrollBar* v = form.MmoList->verticalScrollBar();
    // Without room to scroll, a value of 0 would prove nothing, so the test stops here if either
    // range is empty.
    ASSERT_GT(h->maximum(), 0);
    ASSERT_GT(v->maximum(), 0);
    EXPECT_EQ(h->value(), 0) << "the start of every line shows";
    EXPECT_EQ(v->value(), 0) << "the first heading shows";
    EXPECT_EQ(form.MmoList->textCursor().position(), 0);
    // Asks the memo what is drawn at its top left corner, independently of the scroll bar values.
    EXPECT_EQ(form.MmoList->cursorForPosition(QPoint(2, 2)).block().text(),
              QStringLiteral("In C:\\SITE\\PAGE0.HTM:"));

    EXPECT_EQ(form.HelpContext, 1);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Centres are whole pixels, so odd sizes may put them off by one in each direction.
    EXPECT_LE((form.geometry().center() - area.center()).manhattanLength(), 2)
        << "centred on the screen, like the other dialogs";
    form.hide();
}

TEST(CompileMessages, PrintsThroughTheMainWindowsPrintDialog)
{
    TempFolder tmp;
    tmp.Write("prog/KORVANIX", "");
    ComputeProgramPaths(tmp.Dos("prog/KORVANIX"));
    ChDirToProgramFolder();
    IniFileName = tmp.Dos("prog") + "\\KORVANIX.INI";
    // Set up before the main window exists and released only after the inner block has destroyed
    // it.
    RecentPages = std::make_unique<TStringList>();
    Installed = true;
    {
        korvanix::TfrmMain main;
        // A value set only here; finding it in the request's Flags shows that the options came
        // from this dialog.
        main.dlgPrint.Options = 0x1234;
        TfrmCompErrs form(TCompileResult{});
        TStringList messages;
        Pairs(messages, {"A", "one"});
        form.FillList(messages);
        TDialogScript script;
        script.Print(false);
        form.btnPrint->click();
        ASSERT_EQ(script.Asked().size(), 1u);
        EXPECT_EQ(script.Asked()[0].Kind, TModalKind::Print);
        EXPECT_EQ(script.Asked()[0].Owner, &main) << "the main window's dialog";
        EXPECT_EQ(script.Asked()[0].Flags, 0x1234u);
        main.Close();
    }
    RecentPages.reset();
}

TEST(CompileMessages, CopyTakesTheSelectionOrEverything)
{
    TfrmCompErrs form(TCompileResult{});
    TStringList messages;
    Pairs(messages, {"A", "one", "B", "two"});
    form.FillList(messages);

    // Known old contents, so that the first check can't pass on text left in the clipboard.
    Clipboard().SetAsText("before");
    // textCursor() returns a copy; moving it changes nothing in the memo until setTextCursor.
    QTextCursor c = form.MmoList->textCursor();
    c.setPosition(3);
    form.MmoList->setTextCursor(c);
    form.btnCopy->click();
    EXPECT_EQ(Clipboard().AsText(), "In A:\n    one\n\nIn B:\n    two");
    EXPECT_FALSE(form.MmoList->textCursor().hasSelection());
    EXPECT_EQ(form.MmoList->textCursor().position(), 3);

    // "In A:" and its line break take positions 0 to 5 and the indent 6 to 9, so 10 to 13 spans
    // exactly "one".
    c.setPosition(10);
    c.setPosition(13, QTextCursor::KeepAnchor);
    form.MmoList->setTextCursor(c);
    form.btnCopy->click();
    EXPECT_EQ(Clipboard().AsText(), "one");
    EXPECT_TRUE(form.MmoList->textCursor().hasSelection());
}

TEST(CompileMessages, PrintsEveryLineAsAJob)
{
    TempFolder tmp;
    const std::string pdf = tmp.Host("list.pdf");
    const TPrintToFile printTo(pdf);
    TfrmCompErrs form(TCompileResult{});
    TStringList messages;
    Pairs(messages,
          {"C:\\SITE\\INDEX.HTM", "Could not find file C:\\SITE\\GONE.HTM", "C:\\SITE\\B.HTM",
           "Could not find file C:\\SITE\\LOST.HTM"});
    form.FillList(messages);
    {
        TDialogScript script;
        // The declined dialog comes first, while the PDF can't exist yet; after an accepted one
        // its absence could no longer be checked.
        script.Print(false);
        form.btnPrint->click();
        EXPECT_FALSE(std::filesystem::exists(pdf));
        script.Print(true);
        form.btnPrint->click();
    }
    EXPECT_EQ(Printer().Title(), "QRV korvanix Error List");
    EXPECT_FALSE(form.pnlProgress->isVisible());
    // The memo has five lines here, counting the blank one between the groups; the gauge's maximum
    // is one less, and the bar must end full.
    EXPECT_EQ(form.gBar->MaxValue(), 4);
    EXPECT_EQ(form.gBar->Progress(), 4);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    // Needs pdftotext on the path; the final dash sends the text to standard output. If the tool
    // can't run, text stays empty and the searches below fail.
    const std::string cmd = "pdftotext -layout '" + pdf + "' -";
    std::string text;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            text.append(buf, n);
        ::pclose(p);
    }
    for (const char* line : {"In C:\\SITE\\INDEX.HTM:", "Could not find file C:\\SITE\\GONE.HTM",
                             "In C:\\SITE\\B.HTM:", "Could not find file C:\\SITE\\LOST.HTM"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // The colon limits the match to the headings, whose order must be that of the list. A missing
    // heading is already reported by the loop above.
    EXPECT_LT(text.find("INDEX.HTM:"), text.find("B.HTM:"));
}
