/*
 * Moves the options and the recent pages between the settings file and the globals, and rebuilds
 * the recent-pages menu from its list. InitSettingsUnit loads both at start; later changes stay in
 * memory until the exit routine writes them back. Two tables tie key names to variables, so that
 * reading and writing walk the same Boolean keys in the same order.
 */
#include "Settings.h"

#include <algorithm>

#include <QAction>
#include <QMenu>
#include <QVariant>

#include "AppPaths.h"
#include "IniFiles.h"
#include "QtString.h"

bool Installed = false;
bool SeperateEXE = false;
bool CompileEntireSite = false;
uint8_t CompressionType = 4;
bool MaximizedWindow = true;
bool ShowNavigationButtons = true;
bool ShowMenus = true;
bool ShowWindowFrame = true;
bool BackButton = true;
bool ForwardButton = true;
bool HomeButton = true;
bool RefreshButton = true;
bool PrintButton = true;
bool FontButton = true;
std::unique_ptr<TStringList> RecentPages;

namespace {

const char SectionMain[] = "Main";
const char SectionDefaults[] = "Compiler Defaults";
const char SectionMru[] = "MRU";

const char PagePathProperty[] = "RecentPage";

// The Boolean options of [Compiler Defaults] in file order, with their
// defaults; CompressionType stands after CompileEntireSite.
struct BoolKey {
    const char* Key;
    // Points at the global itself, so one table row serves both the read and the write.
    bool* Value;
    bool Default;
};

const BoolKey LeadingDefaults[] = {
    {"SeperateEXE", &SeperateEXE, false},
    {"CompileEntireSite", &CompileEntireSite, false},
};

const BoolKey TrailingDefaults[] = {
    {"MaximizedWindow", &MaximizedWindow, true},
    {"ShowNavigationButtons", &ShowNavigationButtons, true},
    {"ShowMenus", &ShowMenus, true},
    {"ShowWindowFrame", &ShowWindowFrame, true},
    {"BackButton", &BackButton, true},
    {"ForwardButton", &ForwardButton, true},
    {"HomeButton", &HomeButton, true},
    {"RefreshButton", &RefreshButton, true},
    {"PrintButton", &PrintButton, true},
    {"FontButton", &FontButton, true},
};

constexpr uint8_t DefaultCompressionType = 4;

// Creates the list on first use, so the routines below also work when InitSettingsUnit has not
// run. The reference is good until RecentPages is reset.
TStringList& Pages()
{
    if (!RecentPages)
        RecentPages = std::make_unique<TStringList>();
    return *RecentPages;
}

} // namespace

void InitSettingsUnit()
{
    AddExitProc(SaveSettingsAtExit);
    RecentPages = std::make_unique<TStringList>();
    ReadRecentList();
    ReadSettings();
}

void SaveSettingsAtExit()
{
    try {
        WriteSettings();
        WriteRecentList();
    } catch (const Exception&) {
        // A settings file that cannot be written is not reported.
    }
    // Reached after a failed write too, since the handler above swallows the Exception.
    RecentPages.reset();
}

void ReadSettings()
{
    const TIniFile ini(IniFileName);
    Installed = ini.ReadBool(SectionMain, "Installed", false);
    for (const BoolKey& k : LeadingDefaults)
        *k.Value = ini.ReadBool(SectionDefaults, k.Key, k.Default);
    const int32_t type = ini.ReadInteger(SectionDefaults, "CompressionType", DefaultCompressionType);
    // The range is tested before the narrowing: 257 would otherwise be cut to 1 and select another
    // method. Out-of-range numbers give the default.
    CompressionType = type >= 0 && type <= 255 ? static_cast<uint8_t>(type) : DefaultCompressionType;
    for (const BoolKey& k : TrailingDefaults)
        *k.Value = ini.ReadBool(SectionDefaults, k.Key, k.Default);
}

void WriteSettings()
{
    TIniFile ini(IniFileName);
    ini.WriteBool(SectionMain, "Installed", Installed);
    for (const BoolKey& k : LeadingDefaults)
        ini.WriteBool(SectionDefaults, k.Key, *k.Value);
    ini.WriteInteger(SectionDefaults, "CompressionType", CompressionType);
    for (const BoolKey& k : TrailingDefaults)
        ini.WriteBool(SectionDefaults, k.Key, *k.Value);
}

void ReadRecentList()
{
    const TIniFile ini(IniFileName);
    TStringList keys;
    ini.ReadSection(SectionMru, keys);
    // A count beyond the page lines the section holds is not believed.
    int32_t lines = 0;
    for (int i = 0; i < keys.Count(); ++i)
        if (!SameText(keys[i], "Count"))
            ++lines;
    // With a Count of 9 and three page lines, only keys 0 to 2 are asked for. A negative Count
    // reads nothing.
    const int32_t count = std::min(ini.ReadInteger(SectionMru, "Count", 0), lines);
    TStringList& pages = Pages();
    for (int32_t i = 0; i < count; ++i) {
        // A missing or blank key is skipped and the later pages move up, so no empty entry enters
        // the list.
        const std::string page = ini.ReadString(SectionMru, IntToStr(i), "");
        if (!page.empty())
            pages.Add(page);
    }
}

// The new Count limits what ReadRecentList takes, so higher-numbered keys left by a longer list
// are not read back.
void WriteRecentList()
{
    TIniFile ini(IniFileName);
    const TStringList& pages = Pages();
    ini.WriteInteger(SectionMru, "Count", pages.Count());
    for (int i = 0; i < pages.Count(); ++i)
        ini.WriteString(SectionMru, IntToStr(i), pages[i]);
}

void AddRecentPage(QMenu* Menu, const std::string& Name)
{
    TStringList& pages = Pages();
    const int at = pages.IndexOf(Name);
    // Taking the old entry out first keeps the page single: opening C in the list A, B, C gives C,
    // A, B.
    if (at >= 0)
        pages.Delete(at);
    pages.Insert(0, Name);
    // Index 5 is the sixth entry. The loop, unlike a single test, also trims a longer list that
    // came from the file.
    while (pages.Count() > MaxRecentPages)
        pages.Delete(MaxRecentPages);
    RebuildRecentMenu(Menu);
}

void RebuildRecentMenu(QMenu* Menu)
{
    // Without a menu the list has still been updated by AddRecentPage; just the display is left
    // out.
    if (Menu == nullptr)
        return;
    // The item being clicked may be the one that led here: old items go
    // when control is back in the event loop.
    for (QAction* old : Menu->actions()) {
        Menu->removeAction(old);
        // Removing an action does not destroy it, so those the menu owns are deleted here; an
        // action with another parent is left to its owner.
        if (old->parent() == Menu)
            old->deleteLater();
    }
    const TStringList& pages = Pages();
    for (int i = 0; i < pages.Count(); ++i) {
        const QString path = ToQString(pages[i]);
        QString caption = path;
        // Qt takes a single "&" as the shortcut mark. R&D.htm becomes R&&D.htm in the caption,
        // while the property keeps the real path.
        caption.replace(QLatin1Char('&'), QLatin1String("&&"));
        auto* item = new QAction(caption, Menu);
        item->setProperty("Tag", RecentPageTag);
        item->setProperty(PagePathProperty, path);
        Menu->addAction(item);
    }
    Menu->setEnabled(pages.Count() > 0);
}

std::string RecentPageOf(const QAction* item)
{
    // An action without the property yields 0 from toInt, so ordinary menu items fail the tag test
    // as well.
    if (item == nullptr || item->property("Tag").toInt() != RecentPageTag)
        return {};
    return FromQString(item->property(PagePathProperty).toString());
}
