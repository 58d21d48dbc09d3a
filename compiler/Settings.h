// The compiler's settings file (IniFileName) and its recent home pages.
//
// The file is read once at start into the globals below and RecentPages,
// and written back once at program end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Classes.h"

class QAction;
class QMenu;

// Tag of the menu items that stand for a recent page.
constexpr int RecentPageTag = 10001;
constexpr int MaxRecentPages = 5;

// [Main]
extern bool Installed;
// [Compiler Defaults]
extern bool SeperateEXE;
extern bool CompileEntireSite;
extern uint8_t CompressionType; // 0 none, 1 RLE, anything else LZH
extern bool MaximizedWindow;
extern bool ShowNavigationButtons;
extern bool ShowMenus;
extern bool ShowWindowFrame;
extern bool BackButton;
extern bool ForwardButton;
extern bool HomeButton;
extern bool RefreshButton;
extern bool PrintButton;
extern bool FontButton;
// [MRU]: full page paths, newest first, no two equal without regard to case.
extern std::unique_ptr<TStringList> RecentPages;

// Registers SaveSettingsAtExit, creates RecentPages and reads the file.
void InitSettingsUnit();
// Writes the file and frees RecentPages; a file that cannot be written is
// not reported.
void SaveSettingsAtExit();

void ReadSettings();
void WriteSettings();
void ReadRecentList();
// Count and the numbered keys; keys beyond the count stay in the file.
void WriteRecentList();

// Moves (or puts) Name to the top of RecentPages, keeps the newest five and
// rebuilds Menu.
void AddRecentPage(QMenu* Menu, const std::string& Name);
// One item per recent page, its caption the path with "&" doubled. A click
// on an item reaches the handler connected to Menu's triggered signal, the
// menu's own; the item has the property "Tag" RecentPageTag and keeps its
// page (RecentPageOf). Menu is enabled exactly when it has items.
void RebuildRecentMenu(QMenu* Menu);
// The page that a recent-pages item stands for; empty for any other action.
std::string RecentPageOf(const QAction* item);
