/*
 * Checks how the program's options and its list of recent pages travel between global variables,
 * an INI file and a menu. The fixture points IniFileName at a temporary folder and puts a new list
 * in RecentPages; the tests then set the globals, call the read, write or menu functions, and
 * compare the outcome. Because that state is global, a test that reads back what it wrote must
 * first change it, or old values would pass for read ones.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QEventLoop>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <string>
#include <vector>

#include "AppPaths.h"
#include "IniFiles.h"
#include "Joined.h"
#include "QtString.h"
#include "Settings.h"
#include "TempFolder.h"

namespace {

// Every option away from its default.
void SetAllAwayFromDefaults()
{
    Installed = true;
    SeperateEXE = true;
    CompileEntireSite = true;
    CompressionType = 0;
    for (bool* b : {&MaximizedWindow, &ShowNavigationButtons, &ShowMenus, &ShowWindowFrame, &BackButton,
                    &ForwardButton, &HomeButton, &RefreshButton, &PrintButton, &FontButton})
        *b = false;
}

std::vector<std::string> Pages()
{
    return LinesOf(*RecentPages);
}

// A settings file in a temporary folder, and a fresh recent list.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        IniFileName = tmp.Dos() + "\\KORVANIX.INI";
        RecentPages = std::make_unique<TStringList>();
    }
    void TearDown() override { RecentPages.reset(); }

    void WriteIni(const std::string& text) { tmp.Write("KORVANIX.INI", text); }
    std::string IniText() { return tmp.Read("KORVANIX.INI"); }

    TempFolder tmp;
};

} // namespace

TEST_F(SettingsTest, DefaultsWithoutAFile)
{
    SetAllAwayFromDefaults();
    RecentPages->Add("stale");
    // The new list drops "stale", so the count of 0 below shows that reading a missing file adds
    // no entries.
    RecentPages = std::make_unique<TStringList>();
    ReadRecentList();
    ReadSettings();
    EXPECT_FALSE(Installed);
    EXPECT_FALSE(SeperateEXE);
    EXPECT_FALSE(CompileEntireSite);
    EXPECT_EQ(CompressionType, 4);
    for (bool b : {MaximizedWindow, ShowNavigationButtons, ShowMenus, ShowWindowFrame, BackButton,
                   ForwardButton, HomeButton, RefreshButton, PrintButton, FontButton})
        EXPECT_TRUE(b);
    EXPECT_EQ(RecentPages->Count(), 0);

    QMenu menu("Home Pages");
    menu.addAction("left over");
    // With no pages to show, the rebuild also takes out the left-over action and disables the menu
    // and its own action.
    RebuildRecentMenu(&menu);
    EXPECT_TRUE(menu.actions().isEmpty());
    EXPECT_FALSE(menu.isEnabled());
    EXPECT_FALSE(menu.menuAction()->isEnabled());
}

TEST_F(SettingsTest, WriteThenReadAgainstGoldenText)
{
    SetAllAwayFromDefaults();
    CompressionType = 1;
    ShowMenus = true;
    FontButton = true;
    RecentPages->Add("C:\\SITE\\B.HTM");
    RecentPages->Add("C:\\SITE\\A.HTM");
    WriteSettings();
    WriteRecentList();
    // The comparison is byte for byte: it fixes the order of sections and keys, CR LF line ends, 1
    // and 0 for booleans, and page keys numbered from 0.
    EXPECT_EQ(IniText(),
              "[Main]\r\n"
              "Installed=1\r\n"
              "\r\n"
              "[Compiler Defaults]\r\n"
              "SeperateEXE=1\r\n"
              "CompileEntireSite=1\r\n"
              "CompressionType=1\r\n"
              "MaximizedWindow=0\r\n"
              "ShowNavigationButtons=0\r\n"
              "ShowMenus=1\r\n"
              "ShowWindowFrame=0\r\n"
              "BackButton=0\r\n"
              "ForwardButton=0\r\n"
              "HomeButton=0\r\n"
              "RefreshButton=0\r\n"
              "PrintButton=0\r\n"
              "FontButton=1\r\n"
              "\r\n"
              "[MRU]\r\n"
              "Count=2\r\n"
              "0=C:\\SITE\\B.HTM\r\n"
              "1=C:\\SITE\\A.HTM\r\n");

    const bool before[] = {Installed, SeperateEXE, CompileEntireSite, MaximizedWindow, ShowMenus, FontButton};
    // Each of the six compared options is set to the opposite of its saved value, so a match
    // afterwards has to come from the file.
    Installed = SeperateEXE = CompileEntireSite = false;
    MaximizedWindow = true;
    ShowMenus = FontButton = false;
    CompressionType = 9;
    RecentPages = std::make_unique<TStringList>();
    ReadSettings();
    ReadRecentList();
    const bool after[] = {Installed, SeperateEXE, CompileEntireSite, MaximizedWindow, ShowMenus, FontButton};
    EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(after)));
    EXPECT_EQ(CompressionType, 1);
    EXPECT_EQ(Pages(), (std::vector<std::string>{"C:\\SITE\\B.HTM", "C:\\SITE\\A.HTM"}));
}

TEST_F(SettingsTest, ValuesAsTheFileHoldsThem)
{
    // The same text is read as a byte and as two booleans. "300" and "-1" do not fit 0 to 255, so
    // the byte falls back to 4, yet as nonzero numbers they give true. "abc" and "" are no
    // numbers, so each key keeps its own default.
    const struct {
        const char* value;
        uint8_t compression;
        bool separate; // default false
        bool menus;    // default true
    } cases[] = {
        {"0x10", 16, true, true}, {"abc", 4, false, true},  {"1", 1, true, true},
        {"7", 7, true, true},     {"300", 4, true, true},   {"-1", 4, true, true},
        {"0", 0, false, false},   {"255", 255, true, true}, {"", 4, false, true},
    };
    for (const auto& c : cases) {
        const std::string v = c.value;
        // The section name is in lower case here, unlike in the written file, and still has to be
        // found.
        WriteIni("[compiler defaults]\r\nCompressionType=" + v + "\r\nSeperateEXE=" + v +
                 "\r\nShowMenus=" + v + "\r\n");
        ReadSettings();
        EXPECT_EQ(CompressionType, c.compression) << v;
        EXPECT_EQ(SeperateEXE, c.separate) << v;
        EXPECT_EQ(ShowMenus, c.menus) << v;
    }
}

TEST_F(SettingsTest, RecentListKeepsFiveNewestWithoutDuplicates)
{
    QMenu menu("Home Pages");
    for (const char* p : {"C:\\P1.HTM", "C:\\P2.HTM", "C:\\P3.HTM", "C:\\P4.HTM", "C:\\P5.HTM", "C:\\P6.HTM"})
        AddRecentPage(&menu, p);
    EXPECT_EQ(
        Pages(),
        (std::vector<std::string>{"C:\\P6.HTM", "C:\\P5.HTM", "C:\\P4.HTM", "C:\\P3.HTM", "C:\\P2.HTM"}));
    EXPECT_EQ(menu.actions().size(), 5);

    // Opened again in other letter case: moved to the top, not repeated.
    AddRecentPage(&menu, "c:\\p3.htm");
    // P3 stood fourth; it goes to the front in the new spelling and the others keep their order,
    // so nothing falls out.
    EXPECT_EQ(
        Pages(),
        (std::vector<std::string>{"c:\\p3.htm", "C:\\P6.HTM", "C:\\P5.HTM", "C:\\P4.HTM", "C:\\P2.HTM"}));
    EXPECT_EQ(FromQString(menu.actions()[0]->text()), "c:\\p3.htm");
}

TEST_F(SettingsTest, RecentListInTheFile)
{
    // An older file with more keys than the new count.
    WriteIni("[MRU]\r\nCount=3\r\n0=C:\\X.HTM\r\n1=C:\\Y.HTM\r\n2=C:\\Z.HTM\r\n");
    RecentPages = std::make_unique<TStringList>();
    // Passing null for the menu updates the list alone. The file's X, Y and Z were not read, so
    // they are not in it.
    AddRecentPage(nullptr, "C:\\A.HTM");
    AddRecentPage(nullptr, "C:\\B.HTM");
    WriteRecentList();
    TIniFile ini(IniFileName);
    EXPECT_EQ(ini.ReadInteger("MRU", "Count", -1), 2);
    EXPECT_EQ(ini.ReadString("MRU", "0", ""), "C:\\B.HTM");
    EXPECT_EQ(ini.ReadString("MRU", "1", ""), "C:\\A.HTM");
    // Writing replaces Count and keys 0 and 1 but leaves the old key 2 in place; Count=2 keeps a
    // later read from reaching it.
    EXPECT_EQ(ini.ReadString("MRU", "2", ""), "C:\\Z.HTM");

    // A file edited by hand may list more than five; all are read.
    WriteIni("[MRU]\r\nCount=7\r\n0=a\r\n1=b\r\n2=c\r\n3=d\r\n4=e\r\n5=f\r\n6=g\r\n");
    RecentPages = std::make_unique<TStringList>();
    ReadRecentList();
    EXPECT_EQ(RecentPages->Count(), 7);

    // A count the section cannot hold is not believed, and no empty name is
    // listed: only page lines count, and a missing or empty one is skipped.
    const struct {
        const char* File;
        // In the last case three page lines cut the count of 4 to 3, so keys 0 to 2 are tried: 0
        // gives a, 1 is missing, 2 gives c, and 3=d is out of reach.
        std::vector<std::string> Pages;
    } cases[] = {
        {"[MRU]\r\nCount=2000000000\r\n0=a\r\n", {"a"}},
        {"[MRU]\r\nCount=1000000\r\n0=a\r\n", {"a"}},
        {"[MRU]\r\nCount=3\r\n0=a\r\n1=\r\n2=c\r\n", {"a", "c"}},
        {"[MRU]\r\nCount=2\r\n1=b\r\n", {}},
        {"[MRU]\r\nCount=4\r\n0=a\r\n2=c\r\n3=d\r\n", {"a", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        WriteIni(c.File);
        RecentPages = std::make_unique<TStringList>();
        ReadRecentList();
        EXPECT_EQ(Pages(), c.Pages);
    }
}

TEST_F(SettingsTest, MenuItemsKeepTheirPageAndReachTheMenusHandler)
{
    QMenu menu("Home Pages");
    std::vector<std::string> opened;
    // Connected to the menu rather than to an item, so the handler goes on working after a rebuild
    // replaces the items.
    QObject::connect(&menu, &QMenu::triggered, [&](QAction* a) { opened.push_back(RecentPageOf(a)); });
    AddRecentPage(&menu, "C:\\R&D\\A&&B.HTM");
    AddRecentPage(&menu, "C:\\PLAIN.HTM");
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_TRUE(menu.isEnabled());

    QAction* item = menu.actions()[1];
    // Qt takes a single & in a menu text as a shortcut mark, so each one is doubled: R&D becomes
    // R&&D, and && becomes &&&&.
    EXPECT_EQ(item->text(), QString("C:\\R&&D\\A&&&&B.HTM"));
    EXPECT_EQ(item->property("Tag").toInt(), RecentPageTag);
    EXPECT_EQ(item->parent(), &menu);

    // Clicking an item that rebuilds the menu leaves the clicked item alive
    // until control returns to the event loop.
    QPointer<QAction> clicked = item;
    // Slots run in the order they were connected, so this one rebuilds the menu after the first
    // has recorded the page.
    QObject::connect(&menu, &QMenu::triggered, [&](QAction* a) {
        RebuildRecentMenu(&menu);
        EXPECT_TRUE(clicked);
        EXPECT_EQ(RecentPageOf(a), "C:\\R&D\\A&&B.HTM");
    });
    item->trigger();
    EXPECT_EQ(opened, std::vector<std::string>{"C:\\R&D\\A&&B.HTM"});
    EXPECT_EQ(menu.actions().size(), 2);
    // The zero timer ends the loop after one short turn, enough for the replaced item to be
    // deleted, which turns the QPointer null.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(clicked);
    // The items left are the two new ones (besides the menu's own action).
    auto children = menu.findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly);
    children.removeAll(menu.menuAction());
    EXPECT_EQ(children.size(), 2);

    QAction other("Open", nullptr);
    EXPECT_EQ(RecentPageOf(&other), "");
}

TEST_F(SettingsTest, StartUpAndExitWork)
{
    WriteIni("[Main]\r\nInstalled=1\r\n[MRU]\r\nCount=1\r\n0=C:\\HOME.HTM\r\n");
    RecentPages.reset();
    InitSettingsUnit();
    EXPECT_TRUE(Installed);
    ASSERT_TRUE(RecentPages);
    EXPECT_EQ(Pages(), std::vector<std::string>{"C:\\HOME.HTM"});

    AddRecentPage(nullptr, "C:\\NEXT.HTM");
    HomeButton = false;
    // Running the exit procedures saves both the list and the options and frees the list, so the
    // results are checked in the file.
    RunExitProcs();
    EXPECT_FALSE(RecentPages);
    TIniFile ini(IniFileName);
    EXPECT_EQ(ini.ReadString("MRU", "0", ""), "C:\\NEXT.HTM");
    // The fallback passed here is true, so false can only have been read from the file.
    EXPECT_FALSE(ini.ReadBool("Compiler Defaults", "HomeButton", true));

    // A folder that cannot hold the file: nothing is reported.
    IniFileName = tmp.Dos() + "\\MISSING\\KORVANIX.INI";
    // The exit run freed the list, so a new one is needed to show that it is released even when
    // saving fails.
    RecentPages = std::make_unique<TStringList>();
    EXPECT_NO_THROW(SaveSettingsAtExit());
    EXPECT_FALSE(RecentPages);
}
