// The test hook: end-to-end tests, benchmarks and anyone checking a build
// drive a program as a child process through line commands on its standard
// input, and read its replies and events on its standard output.
//
// It is off unless the environment variable KVX_TEST_HOOK is set; off,
// nothing reads stdin or writes stdout. On, commands arrive through a socket
// notifier (the event loop never blocks on a read), SIGPIPE is ignored, and
// every reply and event is one line, its fields separated by tabs and
// written in UTF-8 (a backslash, tab, CR or LF inside a field is written
// \\, \t, \r, \n), flushed at once.
//
// Commands (fields separated by blanks or tabs):
//   state                  state, window, title (empty before the first
//                          window), file, page title, history
//                          count and index, processing, normal|maximized,
//                          frame, menu bar visible
//   controls               a "control" line per named widget and action of
//                          the active window: name, visible, enabled,
//                          checked, x, y, width, height
//   links                  a "link" line per link the viewer shows: URL, x, y
//   click X Y | click NAME a left press and release
//   key NAME               a key press and release at the focus
//   answer KIND RESULT [TEXT]  queues the answer for the next box or dialog
//                          of that kind (box, open, folder, print, find);
//                          TEXT, the rest of the line, is a host path or the
//                          find text
//   grab PATH              the active window as a PNG; replies "grab", PATH
//   quit                   closes the main window
// A command that cannot be carried out replies "error", the command, why.
//
// Events: "page", file, title after each page change; "painted", file after
// the first paint of each page; "box", kind, caption, text for every box or
// dialog asked (modal forms as kind "form": they run their real loops and
// are driven with click). A box asked with nothing queued reads stdin until
// an answer of its kind comes; the end of stdin answers Cancel and quits
// (TApplication::RequestQuit), and so does a quit signal (QuitSignals.h)
// that comes during the wait.
// With KVX_TEST_HOOK_LAUNCH=report, a program start of the shell is not
// carried out but reported: "launch", the host program, its arguments.
#pragma once

#include <functional>
#include <string>
#include <vector>

// A link the viewer shows, at a point (window coordinates) that the viewer's
// own hit test maps to it.
struct THookLink {
    std::string Url;
    int X = 0;
    int Y = 0;
};

// What a program tells the hook about its viewer. Texts are in the system's
// code page.
struct THookViewer {
    std::function<std::string()> CurrentFile;
    std::function<std::string()> PageTitle;
    std::function<int()> HistoryCount;
    std::function<int()> HistoryIndex;
    std::function<bool()> Processing;
    std::function<std::vector<THookLink>()> Links;
};

// True when KVX_TEST_HOOK is set.
bool TestHookRequested();
// Starts the hook when it is requested; the application must exist. It
// stays until the application ends.
void InitTestHook();
bool TestHookOn();
// Reports program starts instead of carrying them out, when asked (above).
void StartHookLaunchReports();
// The program's registration point; the viewer fields of "state" and the
// "links" reply come from here.
void RegisterHookViewer(THookViewer viewer);
// Writes one event line (fields in the system's code page); nothing when the
// hook is off.
void HookEvent(const std::vector<std::string>& fields);
