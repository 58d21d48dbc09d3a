// Start-up: the window and button options of the record, the Windows 3.1
// look, the developer configuration, and program files that hold no site.
#include <QLabel>
#include <QMenuBar>
#include <functional>

#include "BrowserTestUtil.h"
#include "C_webbtn.h"
#include "ExtCtrls.h"
#include "SiteBytes.h"
#include "StdCtrls.h"

namespace {

class Startup : public BrowserFixture {
protected:
    TSiteContents Contents(const TBrowserConfig& options)
    {
        TSiteContents contents;
        contents.Options = options;
        contents.Files = {{"INDEX.HTM", HtmlPage("Home", "<p>Start")}};
        return contents;
    }
};

// Which of the six buttons a case shows, in record order.
struct TButtons {
    // Home stands before Refresh here, but Refresh before Home in Lefts. {0, 0, 1, 1, 0, 0}
    // therefore goes with {-1, -1, 2, 49, -1, -1}: Refresh at 2, Home at 49.
    bool Back, Forward, Home, Refresh, Print, Font;
};

} // namespace

// Each row sets the nine flags, starts a browser on a freshly written program and compares the
// window with the row. Shown buttons are packed from the left without gaps, the first at 2 and
// each further one 47 to the right, so Back, Home and Font alone stand at 2, 49 and 96.
TEST_F(Startup, WindowAndButtonsFollowTheNineFlags)
{
    struct TCase {
        const char* What;
        bool Maximized, Menus, Frame;
        TButtons Shown;
        // Left edges of Back, Forward, Refresh, Home, Print, Font; -1 hidden.
        std::vector<int> Lefts;
        // True as soon as one button is shown; menus and frame have no say in it.
        bool TopPanel;
        // bvNone only in the row where menus, frame and buttons are all off; one of them is enough
        // for bvLowered.
        TPanelBevel ViewerBevel;
    };
    const TCase cases[] = {
        {"everything on", true, true, true, {1, 1, 1, 1, 1, 1}, {2, 49, 96, 143, 190, 237}, true, bvLowered},
        {"everything off", false, false, false, {0, 0, 0, 0, 0, 0}, {-1, -1, -1, -1, -1, -1}, false, bvNone},
        {"only Font", true, true, true, {0, 0, 0, 0, 0, 1}, {-1, -1, -1, -1, -1, 2}, true, bvLowered},
        // clang-format off
        {"Back, Home and Font packed in their order", false, true, true, {1, 0, 1, 0, 0, 1},
         {2, -1, -1, 49, -1, 96}, true, bvLowered},
        {"Refresh before Home", true, true, true, {0, 0, 1, 1, 0, 0}, {-1, -1, 2, 49, -1, -1}, true, bvLowered},
        {"no button, menus shown", true, true, false, {0, 0, 0, 0, 0, 0}, {-1, -1, -1, -1, -1, -1}, false, bvLowered},
        {"no button, frame shown", true, false, true, {0, 0, 0, 0, 0, 0}, {-1, -1, -1, -1, -1, -1}, false, bvLowered},
        {"buttons without menus and frame", true, false, false, {0, 1, 0, 0, 1, 0}, {-1, 2, -1, -1, 49, -1}, true,
         // clang-format on
         bvLowered},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TBrowserConfig o;
        o.MaximizedWindow = c.Maximized;
        o.ShowMenus = c.Menus;
        o.ShowWindowFrame = c.Frame;
        o.BackButton = c.Shown.Back;
        o.ForwardButton = c.Shown.Forward;
        o.HomeButton = c.Shown.Home;
        o.RefreshButton = c.Shown.Refresh;
        o.PrintButton = c.Shown.Print;
        o.FontButton = c.Shown.Font;
        TDialogScript script;
        browser::TfrmMain& f = Start(WriteSiteProgram(Dir, "SITE.EXE", Contents(o)));
        EXPECT_EQ(Inner(f).BrowserConfig.FontButton, c.Shown.Font);
        EXPECT_EQ(f.windowState().testFlag(Qt::WindowMaximized), c.Maximized);
        EXPECT_EQ(f.windowFlags().testFlag(Qt::FramelessWindowHint), !c.Frame);
        EXPECT_EQ(f.mnuMain->isHidden(), !c.Menus);
        for (QAction* top : f.mnuMain->actions())
            EXPECT_EQ(top->isVisible(), c.Menus) << top->text().toStdString();
        const TqrvWebBtn* order[] = {f.btnBack, f.btnForward, f.btnRefresh, f.btnHome, f.btnPrint, f.btnFont};
        for (int i = 0; i < 6; ++i) {
            // isHidden tells the button's own state; isVisible would also be false for a shown
            // button in a hidden parent.
            EXPECT_EQ(order[i]->isHidden(), c.Lefts[i] < 0) << i;
            if (c.Lefts[i] >= 0) {
                EXPECT_EQ(order[i]->x(), c.Lefts[i]) << i;
            }
        }
        EXPECT_EQ(f.pnlTop->isVisible(), c.TopPanel);
        EXPECT_EQ(f.lblSpacerTop->isVisible(), c.TopPanel);
        EXPECT_EQ(f.pnlHTML->BevelInner(), c.ViewerBevel);
        EXPECT_EQ(Shown(), "INDEX.HTM");
        EXPECT_TRUE(script.Asked().empty());
        Form.reset();
    }
}

TEST_F(Startup, TheWindows31LookIsPlainer)
{
    SetReportedWindowsVersion(3, 10);
    // A destructor puts version 3.95 back even when the ASSERT below leaves the test early, so
    // later tests do not start with the 3.1 look.
    struct TRestore {
        ~TRestore() { SetReportedWindowsVersion(3, 95); }
    } restore;
    browser::TfrmMain& f = Start(WriteSiteProgram(Dir, "SITE.EXE", Contents(AllOptions())));
    ASSERT_TRUE(IsWin31);
    EXPECT_EQ(f.pnlTop->height(), 46);
    EXPECT_EQ(f.pnlTop->BevelInner(), bvNone);
    EXPECT_EQ(f.pnlTop->BevelOuter(), bvRaised);
    EXPECT_TRUE(f.lblSpacerTop->isHidden());
    EXPECT_EQ(f.pnlHTML->BevelInner(), bvNone);
    // f must not be used after this, so the second start gets a reference of its own.
    Form.reset();

    SetReportedWindowsVersion(3, 95);
    browser::TfrmMain& g = Start(WriteSiteProgram(Dir, "SITE.EXE", Contents(AllOptions())));
    EXPECT_EQ(g.pnlTop->height(), 48);
    EXPECT_EQ(g.pnlTop->BevelInner(), bvRaised);
    EXPECT_EQ(g.pnlTop->BevelOuter(), bvLowered);
    EXPECT_FALSE(g.lblSpacerTop->isHidden());
}

// The same program is started twice and only the case of the argument changes. With "testing" the
// record stored in the file counts; with "TESTING" a built-in record replaces it, so the values
// expected below have nothing to do with SITE.EXE.
TEST_F(Startup, OnlyTheExactWordTestingSelectsTheDeveloperConfiguration)
{
    const TSiteProgram site = WriteSiteProgram(Dir, "SITE.EXE", Contents(TBrowserConfig()));
    {
        const char* const args[] = {"browser", "testing"};
        SetCommandLine(2, args);
        TDialogScript script;
        browser::TfrmMain& f = Start(site);
        EXPECT_EQ(Inner(f).BrowserConfig.ArchiveName, "SITE.EXE");
        EXPECT_EQ(Shown(), "INDEX.HTM");
        EXPECT_TRUE(script.Asked().empty());
        Form.reset();
    }
    // The library is there already: the developer record points at none.
    Dir.Write("win/PIXLOADR.DLL", ReadHostFile(BuiltLibraryPath()));
    const char* const args[] = {"browser", "TESTING"};
    SetCommandLine(2, args);
    TDialogScript script;
    script.Box(IDOK);
    browser::TfrmMain& f = Start(site);
    const TBrowserConfig& c = Inner(f).BrowserConfig;
    EXPECT_EQ(c.ArchiveName, "u:\\play\\qzbuild\\test.exe");
    EXPECT_EQ(c.ArchiveStart, 509106);
    EXPECT_EQ(c.IndexOffset, 1388904);
    EXPECT_EQ(c.SiteRoot, "D:\\");
    // Position -1 with size 0 stands for no library in the program, which is why DllPath stays
    // empty although PIXLOADR.DLL is in the Windows folder.
    EXPECT_EQ(c.DllInfo.Position, -1);
    EXPECT_EQ(c.DllInfo.CompressedSize, 0);
    EXPECT_EQ(c.StartPage, "vkso\\index.htm");
    EXPECT_TRUE(c.MaximizedWindow && c.ShowMenus && c.ShowWindowFrame && c.BackButton && c.ForwardButton &&
                c.HomeButton && c.RefreshButton && c.PrintButton && c.FontButton);
    EXPECT_TRUE(Inner(f).DllPath.empty());
    // Its archive is not here: one box, and no site.
    ASSERT_EQ(Boxes(script).size(), 1u);
    EXPECT_EQ(Boxes(script)[0], "Cannot open file u:\\play\\qzbuild\\test.exe");
    EXPECT_EQ(Inner(f).IndexList, nullptr);
    EXPECT_EQ(Inner(f).ArchiveStream, nullptr);
    EXPECT_EQ(Shown(), "");
}

// Each case damages a fresh copy of the good file's bytes and writes it over the same path, so
// damages never add up.
TEST_F(Startup, AProgramFileThatHoldsNoSiteSaysSoOnceAndOpensNothing)
{
    const TSiteProgram good = WriteSiteProgram(Dir, "SITE.EXE", Contents(AllOptions()));
    const std::string bytes = ReadHostFile(good.ExeHost);
    // The record stored raw with N bytes in place of the coded stream.
    const auto rawRecord = [&](std::string& f, std::size_t n) {
        PutRawRecord(f, good.ConfigOffset, good.Config, n);
    };
    const auto k = static_cast<std::size_t>(good.ConfigOffset);
    // The last 8 bytes are the two offsets of 4 bytes each, so size() - 8 addresses the first
    // copy: it becomes k + 1 while the second stays k. For the checksum, XOR with 0x55 changes the
    // byte whatever it held. The raw lengths 809 and 811 are refused on either side of 810.
    const struct {
        const char* What;
        std::function<void(std::string&)> Damage;
        // Text looked for in the box besides its common beginning. An empty one is found in any
        // string, so for those rows only the beginning of the message is tested.
        const char* Reason;
    } cases[] = {
        {"a bare browser", [](std::string& f) { f = ReadHostFile(StrippedBrowser()); },
         "Configuration offset 0"},
        {"cut short", [&](std::string& f) { f.resize(k + 12); }, ""},
        {"the two copies unequal",
         [&](std::string& f) { Put32At(f, f.size() - 8, static_cast<uint32_t>(k) + 1); },
         "The two configuration offsets differ"},
        {"offset 0", [&](std::string& f) { SetConfigOffsets(f, 0); }, "Configuration offset 0 lies outside"},
        {"offset past the end",
         [&](std::string& f) { SetConfigOffsets(f, static_cast<uint32_t>(f.size() + 10)); },
         "lies outside the file"},
        {"a raw record of 809 bytes", [&](std::string& f) { rawRecord(f, 809); },
         "Configuration record is 809 bytes long"},
        {"a raw record of 811 bytes", [&](std::string& f) { rawRecord(f, 811); },
         "Configuration record is 811 bytes long"},
        {"a bad checksum", [&](std::string& f) { f[k + 13] = static_cast<char>(f[k + 13] ^ 0x55); }, ""},
        {"a file of four bytes", [](std::string& f) { f = "MZ\0\0"; }, "too short for a site program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        std::string bad = bytes;
        c.Damage(bad);
        Dir.Write("out/SITE.EXE", bad);
        TDialogScript script;
        script.Box(IDOK);
        browser::TfrmMain& f = Start(good);
        Pump(20);
        const std::vector<std::string> boxes = Boxes(script);
        ASSERT_EQ(boxes.size(), 1u);
        const std::string head = HostToDosPath(good.ExeHost) + " holds no site: ";
        EXPECT_EQ(boxes[0].compare(0, head.size(), head), 0) << boxes[0];
        EXPECT_NE(boxes[0].find(c.Reason), std::string::npos) << boxes[0];
        // The check for a site has to come before the library is unpacked; a library in the
        // Windows folder would mean that this order was broken.
        EXPECT_FALSE(Dir.Exists("win/PIXLOADR.DLL")) << "no library written";
        EXPECT_TRUE(Inner(f).DllPath.empty());
        EXPECT_EQ(Inner(f).IndexList, nullptr) << "no site opened";
        EXPECT_EQ(Shown(), "");
        Form.reset();
        EXPECT_TRUE(Dir.List("tmp").empty());
    }
}

TEST_F(Startup, ARawRecordReadsLikeACodedOne)
{
    TBrowserConfig options = AllOptions();
    // One flag off among nine tells the stored record from one with every flag on; the hidden
    // Print button shows it at the end.
    options.PrintButton = false;
    const TSiteProgram site = WriteSiteProgram(Dir, "SITE.EXE", Contents(options));
    std::string bytes = ReadHostFile(site.ExeHost);
    // Makes sure the program starts out with a coded record; otherwise the test would replace raw
    // by raw and prove nothing.
    ASSERT_EQ(bytes.compare(static_cast<std::size_t>(site.ConfigOffset), 5, "KQDA\x1A"), 0)
        << "written coded";
    const TBrowserConfigBytes r = EncodeBrowserConfig(site.Config);
    // Cuts off the coded record and both offsets. Archive and index lie before this point and keep
    // their places, so the old ConfigOffset is right for the raw record too.
    bytes.resize(static_cast<std::size_t>(site.ConfigOffset));
    bytes.append(reinterpret_cast<const char*>(r.data()), r.size());
    // Each offset is stored low byte first: 0x00012345 becomes 45 23 01 00, written twice as the
    // last eight bytes.
    for (int copy = 0; copy < 2; ++copy)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>(static_cast<uint32_t>(site.ConfigOffset) >> (8 * i)));
    Dir.Write("out/SITE.EXE", bytes);
    TDialogScript script;
    browser::TfrmMain& f = Start(site);
    EXPECT_EQ(Inner(f).BrowserConfig, site.Config);
    EXPECT_EQ(Shown(), "INDEX.HTM");
    EXPECT_TRUE(f.btnPrint->isHidden());
}
