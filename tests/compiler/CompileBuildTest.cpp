// Builds read back with the container readers, the output's safety on
// cancel and failure, and the report at the end of a build.
#include <QLabel>
#include <sys/stat.h>

#include "CompileRunTestUtil.h"
#include "DosPath.h"
#include "Gauges.h"
#include "MultiFileStream.h"
#include "PlaceFile.h"
#include "QtString.h"
#include "SiteBytes.h"
#include "StreamBytes.h"
#include "VisualCheck.h"

namespace {

// Builds small sites through the compile dialog, then reads the finished program back and compares
// it with the source files and the chosen options. Tests on the fixture write a site first, set
// Request where the defaults will not do, run a build with scripted answers to its boxes, and then
// look at the output folder, the form's result or the recorded program starts. The failure and
// cancel tests first make a good build and keep its bytes, since what they check is that a broken
// build leaves those bytes alone. CommonRootOf is tested on its own, without a build.
class Build : public CompileFixture {
protected:
    // Call it once per test: create_symlink throws when the link is already there. An extra page
    // brings a picture of its own, so WriteSite(12) adds 24 files to the five that can be stored.
    // page2.htm also names a folder and a dangling link, which get gathered as names but cannot be
    // stored.
    void WriteSite(int extraPages = 0)
    {
        std::string index = "<html><body background=\"img/bg.gif\"><img src=\"img/logo.gif\">"
                            "<a href=\"page2.htm\">two</a> <a href=\"a;b$c.htm\">odd name</a>"
                            "<a href=\"http://example.com/web.htm\">a web page</a>";
        for (int i = 0; i < extraPages; ++i) {
            // The page text is one letter repeated, starting again at 'a' with page 26, while the
            // picture's seed i + 9 stays clear of the seeds 3 and 4 used below. The page sits in
            // more/, so its picture link has to climb out with "..".
            const std::string name = "p" + std::to_string(i) + ".htm";
            index += "<a href=\"more/" + name + "\">" + name + "</a> ";
            Tmp.Write("site/more/" + name,
                      "<p>" + std::string(4000, static_cast<char>('a' + i % 26)) + "<img src=\"../img/pic" +
                          std::to_string(i) + ".gif\">");
            Tmp.Write("site/img/pic" + std::to_string(i) + ".gif",
                      SampleBytes(6000, static_cast<uint32_t>(i + 9), TSampleKind::HalfNoise));
        }
        Tmp.Write("site/index.htm", index + "</body></html>");
        Tmp.Write("site/page2.htm",
                  "<p>Second page<img src=\"img/logo.gif\"><img src=\"folder.gif\">"
                  "<img src=\"dangling.gif\"><a href=\"index.htm\">home</a>");
        Tmp.Write("site/a;b$c.htm", "<p>a page with an odd name");
        Tmp.Write("site/img/bg.gif", SampleBytes(500, 3, TSampleKind::HalfNoise));
        Tmp.Write("site/img/logo.gif", SampleBytes(1200, 4, TSampleKind::HalfNoise));
        std::filesystem::create_directory(Tmp.Host("site/folder.gif"));
        std::filesystem::create_symlink(Tmp.Host("site/nowhere.gif"), Tmp.Host("site/dangling.gif"));
    }
    std::string Start() const { return Tmp.Dos("site") + "\\INDEX.HTM"; }

    // A build that ends with "Compiled OK." answered No.
    void BuildOK(bool entireSite = true)
    {
        // Only the results box is scripted. A build that asks anything else first does not pass,
        // as the list of boxes must match exactly.
        Compile(Start(), entireSite, false, [](TDialogScript& s) { s.Box(IDNO); });
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Compile Results|Compiled OK.  Run your site?"});
        EXPECT_TRUE(Form->Result().CompiledOK);
    }

    TSiteReadBack ReadBack(const std::string& exeName)
    {
        return ReadBackSite(Tmp.Dos(OutFolder) + "\\" + exeName);
    }
    // The names in the order the links are met: the start page, its background, picture and two
    // page links. Tests compare the order too, so a new link in WriteSite has to be entered here
    // at its place.
    std::vector<std::string> Stored() const
    {
        return {"INDEX.HTM", "IMG\\BG.GIF", "IMG\\LOGO.GIF", "PAGE2.HTM", "A;B$C.HTM"};
    }
};

} // namespace

TEST_F(Build, EverythingReadsBackThroughTheContainerReaders)
{
    WriteSite();
    BuildOK();
    const TSiteReadBack r = ReadBack("SITE.EXE");
    EXPECT_EQ(r.Index.Names, Stored());
    EXPECT_EQ(Names(), Stored());
    for (std::size_t i = 0; i < r.Contents.size(); ++i) {
        // Stored names are upper case with backslashes, the host files lower case with slashes:
        // IMG\BG.GIF is compared with site/img/bg.gif.
        std::string rel = r.Index.Names[i];
        std::replace(rel.begin(), rel.end(), '\\', '/');
        EXPECT_EQ(r.Contents[i], Tmp.Read("site/" + LowerCase(rel))) << rel;
    }
    const TBrowserConfig& c = r.Config;
    EXPECT_EQ(c.ArchiveName, "SITE.EXE");
    EXPECT_EQ(c.StartPage, "INDEX.HTM");
    // The web link is neither stored nor part of the root.
    EXPECT_EQ(c.SiteRoot, Tmp.Dos("site") + "\\");
    const std::string exe = Out("SITE.EXE");
    const int32_t browserLength = static_cast<int32_t>(BrowserBytes.size());
    EXPECT_EQ(exe.substr(0, BrowserBytes.size()), BrowserBytes);
    // The packed library is copied whole behind the browser: 21 bytes, then CompressedSize bytes
    // of data. Position therefore points 21 bytes past the browser's end, and the archive starts
    // where the data stops.
    EXPECT_EQ(c.DllInfo.Position, browserLength + 21);
    EXPECT_EQ(c.DllInfo.CompressedSize, Dll->CompressedSize);
    EXPECT_EQ(c.DllInfo.FullSize, static_cast<int32_t>(DllBytes.size()));
    EXPECT_EQ(c.DllInfo.CheckSum, Dll->CheckSum);
    EXPECT_EQ(c.DllInfo.CompressID, "LH5");
    EXPECT_EQ(r.Library, DllBytes);
    EXPECT_EQ(c.ArchiveStart, browserLength + 21 + Dll->CompressedSize);
    EXPECT_EQ(exe.substr(static_cast<std::size_t>(browserLength),
                         static_cast<std::size_t>(21 + Dll->CompressedSize)),
              StreamText(Dll->MemStream()));
    EXPECT_TRUE(c.MaximizedWindow && c.ShowMenus && c.ShowWindowFrame && c.BackButton && c.FontButton);
    // The program may run at once; the bar ended at names + 4.
    struct stat st {};
    ASSERT_EQ(::stat(Tmp.Host(OutFolder + "/SITE.EXE").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IXUSR, 0u);
    // Seven names gathered (the folder and the dangling link among them),
    // five stored.
    EXPECT_EQ(Form->gBar->MaxValue(), 7 + 4);
    EXPECT_EQ(Form->gBar->Progress(), Form->gBar->MaxValue());
    EXPECT_EQ(OutFiles(), std::vector<std::string>{"SITE.EXE"});
}

TEST_F(Build, OptionsReachTheRecordAndTheArchive)
{
    WriteSite();
    struct Case {
        const char* Name;
        TCompressionMethod Method;
        bool Seperate;
        bool NavButtons;
    };
    const Case cases[] = {
        {"LZH inside", coLZH5, false, true},
        {"None, separate files", coNone, true, true},
        {"RLE, no buttons", coRLE, false, false},
    };
    // The cases build into the same folder one after another, and Request keeps its values between
    // them, so a case sets each option it depends on.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        Request.Choices.Method = k.Method;
        Request.Choices.Seperate = k.Seperate;
        Request.Choices.NavButtons = k.NavButtons;
        Request.Choices.Menus = false;
        BuildOK();
        const TSiteReadBack r = ReadBack("SITE.EXE");
        EXPECT_EQ(r.Config.ArchiveName, k.Seperate ? "SITE.DB" : "SITE.EXE");
        EXPECT_EQ(r.Config.ArchiveStart,
                  k.Seperate ? 0 : static_cast<int32_t>(BrowserBytes.size()) + 21 + Dll->CompressedSize);
        EXPECT_EQ(r.Index.Names, Stored());
        EXPECT_FALSE(r.Config.ShowMenus);
        EXPECT_EQ(r.Config.BackButton, k.NavButtons);
        EXPECT_EQ(r.Config.HomeButton, k.NavButtons);
        // An entry may carry method 0 in place of the chosen one, so both pass here. With coNone
        // nothing but 0 is accepted.
        for (uint8_t m : r.Methods)
            EXPECT_TRUE(m == static_cast<uint8_t>(k.Method) || m == 0) << int(m);
        if (k.Method == coNone) {
            for (uint8_t m : r.Methods)
                EXPECT_EQ(m, 0);
        }
        // The record is an LH5 stream whatever the archive's method.
        const std::string exe = Out("SITE.EXE");
        // The program's last eight bytes are the record's offset, written twice. Both copies are
        // read and must agree before the offset is used to find the record.
        const int32_t configOffset = static_cast<int32_t>(Le32At(exe, exe.size() - 4));
        EXPECT_EQ(Le32At(exe, exe.size() - 8), static_cast<uint32_t>(configOffset));
        EXPECT_EQ(exe.substr(static_cast<std::size_t>(configOffset) + 5, 3), "LH5");
        if (k.Seperate) {
            // The program ends right after the library stream with the record.
            EXPECT_EQ(configOffset, static_cast<int32_t>(BrowserBytes.size()) + 21 + Dll->CompressedSize);
            EXPECT_EQ(OutFiles(), (std::vector<std::string>{"SITE.DB", "SITE.EXE"}));
        }
        // Takes away the separate archive before the next case builds. For a case that wrote none,
        // remove just returns false.
        std::filesystem::remove(Tmp.Host(OutFolder + "/SITE.DB"));
    }
}

TEST_F(Build, TwoBuildsAreByteIdenticalAlsoOnOneThread)
{
    WriteSite(12);
    BuildOK();
    const std::string first = Out("SITE.EXE");
    // The thread count may change how the work is shared out but not one byte of the result, so
    // both later builds are compared with the first.
    Form->arc->CodingThreads = 1;
    BuildOK();
    EXPECT_EQ(Out("SITE.EXE"), first);
    Form->arc->CodingThreads = 0;
    BuildOK();
    EXPECT_EQ(Out("SITE.EXE"), first);
}

TEST_F(Build, YesRunsTheBuiltProgramByItsPath)
{
    WriteSite();
    Compile(Start(), true, false, [](TDialogScript& s) { s.Box(IDYES); });
    // The results box is the second modal request of the run; entry 0 came before it.
    ASSERT_EQ(Script->Asked().size(), 2u);
    const TModalRequest& box = Script->Asked()[1];
    EXPECT_EQ(box.Flags & MB_TYPEMASK, MB_YESNO);
    // With Yes and No as the buttons, the second is No, so pressing Enter does not start the
    // program.
    EXPECT_EQ(box.Flags & MB_DEFMASK, MB_DEFBUTTON2);
    EXPECT_EQ(box.Flags & MB_ICONMASK, MB_ICONINFORMATION);
    ASSERT_EQ(Launcher.Starts.size(), 1u);
    EXPECT_EQ(Launcher.Starts[0].Program, Tmp.Host(OutFolder + "/SITE.EXE"));
    EXPECT_TRUE(Launcher.Starts[0].Arguments.empty());
}

TEST(CommonRootOf, SharedFolderOfAllNames)
{
    struct Case {
        std::vector<std::string> Names;
        std::string Root;
    };
    const Case cases[] = {
        {{"C:\\SITE\\INDEX.HTM"}, "C:\\SITE\\"},
        {{"C:\\SITE\\INDEX.HTM", "C:\\SITE\\IMG\\A.GIF", "C:\\SITE\\SUB\\B.HTM"}, "C:\\SITE\\"},
        {{"C:\\SITE\\SUB\\INDEX.HTM", "C:\\SITE\\IMG\\A.GIF"}, "C:\\SITE\\"},
        {{"C:\\SITE\\A.HTM", "C:\\SITE2\\B.HTM"}, "C:\\"},
        // Names that differ in their last character only still share it.
        {{"C:\\SITE\\A.HTM", "C:\\SITE\\A.HTX"}, "C:\\SITE\\"},
        {{"C:\\SITE\\A.HTM", "D:\\B.HTM"}, ""},
    };
    for (const Case& c : cases) {
        TStringList list;
        for (const std::string& n : c.Names)
            list.Add(n);
        EXPECT_EQ(CommonRootOf(list), c.Root) << c.Names[0];
    }
    TStringList empty;
    // A list without names has no root to give; that is an error, not an empty string.
    EXPECT_THROW(CommonRootOf(empty), EListError);
}

TEST_F(Build, MissingCustomBrowserFallsBackToTheEmbeddedOne)
{
    WriteSite();
    Request.Choices.CustomBrowser = true;
    // The answers are used in order: OK to the notice about the missing browser, then No to
    // running the site.
    Compile(Start(), true, false, [](TDialogScript& s) {
        s.Box(mrOk);
        s.Box(IDNO);
    });
    ASSERT_EQ(Script->Asked().size(), 3u);
    const TModalRequest& dlg = Script->Asked()[1];
    EXPECT_EQ(dlg.Kind, TModalKind::MessageDlg);
    EXPECT_EQ(dlg.Text, "Custom browser not found.\n\nUsing default browser.");
    EXPECT_EQ(dlg.DlgType, mtConfirmation);
    EXPECT_TRUE(dlg.Buttons == TMsgDlgButtons{mbOK});
    EXPECT_EQ(Out("SITE.EXE").substr(0, BrowserBytes.size()), BrowserBytes);

    // A custom browser that is there is taken as it is.
    Tmp.Write("prog/BROWSER/BROWSER.EXE", "custom browser image");
    // BuildOK allows a single box, so this also shows that the notice is gone once the file
    // exists.
    BuildOK();
    EXPECT_EQ(Out("SITE.EXE").substr(0, 20), "custom browser image");
}

TEST_F(Build, FailuresGiveOnlyTheirMessageAndKeepTheOldOutput)
{
    WriteSite();
    Request.Choices.Seperate = true;
    BuildOK();
    const std::string oldExe = Out("SITE.EXE"), oldDb = Out("SITE.DB");

    struct Case {
        const char* Name;
        std::function<void()> Break;
        std::string Message; // part of the one box's text
        std::function<void()> Mend;
    };
    std::string savedStream;
    // Keeps the output name taken from Break until Mend resets it. The name is held as site.exe
    // and the build writes SITE.EXE, so the hold must work across letter case.
    std::unique_ptr<TNameHold> held;
    const Case cases[] = {
        {"missing output folder", [&] { Request.OutputDir = Tmp.Dos("nowhere") + "\\"; },
         "Cannot create file " + Tmp.Dos("nowhere") + "\\SITE.EXE",
         [&] { Request.OutputDir = Tmp.Dos(OutFolder) + "\\"; }},
        {"damaged packed browser",
         [&] {
             TMemoryStream& m = Browser->MemStream();
             savedStream = StreamText(m);
             // Flips bits of one byte in the middle of the live stream. The same XOR in Mend
             // restores it, since x ^ 0x5A ^ 0x5A is x.
             m.Memory()[m.Length() / 2] ^= 0x5A;
         },
         "",
         [&] {
             TMemoryStream& m = Browser->MemStream();
             m.Memory()[m.Length() / 2] ^= 0x5A;
         }},
        {"output held by another build",
         [&] { held = TNameHold::TryHold(Tmp.Dos(OutFolder) + "\\site.exe"); },
         Tmp.Dos(OutFolder) + "\\SITE.EXE: in use by another build", [&] { held.reset(); }},
        {"missing start page",
         [&] { std::filesystem::rename(Tmp.Host("site/index.htm"), Tmp.Host("site/gone")); },
         "Could not store the start page " + Start(),
         [&] { std::filesystem::rename(Tmp.Host("site/gone"), Tmp.Host("site/index.htm")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Break();
        // Once the failure's box has been asked, the dialog is cancelled so that Compile can
        // return. Script is tested first because the condition may run while none is in place.
        CancelWhen([this] { return Script && !Boxes().empty(); });
        // This case alone opens a further form before its box, which needs an answer of its own.
        // It is found by its text, so the name here and in the table must stay the same.
        const bool missingStart = std::string(c.Name) == "missing start page";
        Compile(Start(), true, false, [&](TDialogScript& s) {
            if (missingStart)
                s.Form(mrOk);
            s.Box(IDOK);
        });
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].find("Compiled OK"), std::string::npos);
        // An empty Message leaves the wording open; the box must still not report success.
        if (!c.Message.empty()) {
            EXPECT_NE(Boxes()[0].find(c.Message), std::string::npos) << Boxes()[0];
        }
        EXPECT_FALSE(Form->Result().CompiledOK);
        EXPECT_EQ(Out("SITE.EXE"), oldExe);
        EXPECT_EQ(Out("SITE.DB"), oldDb);
        // An exact list, so a partly written or temporary file left behind fails the test as well.
        EXPECT_EQ(OutFiles(), (std::vector<std::string>{"SITE.DB", "SITE.EXE"}));
        c.Mend();
    }
    // A good build at the end shows that the mended parts work again and that no failure left the
    // form or the output name blocked.
    BuildOK();
}

TEST_F(Build, CancelWhileGatheringOrCompressingLeavesTheOldOutput)
{
    // Forty extra pages make 87 gathered names, enough for both conditions below, which wait for
    // 20, to come true well before the build is done.
    WriteSite(40);
    Request.Choices.Seperate = true;
    BuildOK();
    const std::string oldExe = Out("SITE.EXE"), oldDb = Out("SITE.DB");
    struct Case {
        const char* Name;
        std::function<bool()> When;
    };
    QImage during;
    const Case cases[] = {
        {"gathering", [this] { return Form->Files().Count() >= 20 && Form->gSpin->isVisible(); }},
        {"compressing",
         [this, &during] {
             if (!Form->pnlText->text().startsWith(QStringLiteral("Compiling ")) ||
                 Form->gBar->Progress() < 20)
                 return false;
             // The picture has to be taken here, while files are being stored, because the cancel
             // that follows ends that state.
             during = Form->grab().toImage();
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CancelWhen(c.When);
        // No answers are scripted: a cancel must end the build without asking or reporting
        // anything.
        EXPECT_FALSE(Compile(Start(), true, false, {}));
        EXPECT_TRUE(Boxes().empty());
        EXPECT_FALSE(Form->Result().CompiledOK);
        EXPECT_EQ(Out("SITE.EXE"), oldExe);
        EXPECT_EQ(Out("SITE.DB"), oldDb);
        EXPECT_EQ(OutFiles(), (std::vector<std::string>{"SITE.DB", "SITE.EXE"}));
    }
    // The dialog showed its bar while the files were stored.
    ASSERT_FALSE(during.isNull());
    // Set up before the pixel check, so that a mismatch there still saves the picture when the
    // scope ends.
    TVisualGuard guard([&] { return during; });
    // A point just inside the bar's left end, expected in the navy of the filled part, as at least
    // 20 steps were done when the picture was taken.
    const QPoint bar = Form->gBar->geometry().topLeft() + QPoint(4, 8);
    EXPECT_EQ(QColor(during.pixel(bar)), QColor(0, 0, 128));
}
