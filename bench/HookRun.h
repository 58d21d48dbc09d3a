// Steps the benchmarks take in korvanix through its test hook: a folder of
// its own for the program, the home page opened, and one timed run of the
// Compile Options dialog over the entire site.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "HookChild.h"
#include "ProgramFolder.h"

// Ends the benchmark: What, then what the program and the hook said.
[[noreturn]] inline void HookFail(const std::string& what, const THookChild& k)
{
    std::fprintf(stderr, "run through the hook: %s\n%s", what.c_str(), k.Transcript().c_str());
    std::exit(1);
}

// A copy of the program and the files it brings in Folder; the copy's path.
inline std::filesystem::path CopyKorvanix(const std::filesystem::path& korvanix,
                                          const std::filesystem::path& folder)
{
    return CopyProgramFolder(korvanix.parent_path(), folder);
}

// Matches a "box" reply of that caption.
inline std::function<bool(const THookChild::TFields&)> BoxNamed(const std::string& caption)
{
    return [caption](const THookChild::TFields& f) { return f.size() > 2 && f[2] == caption; };
}

// Opens Site's index.htm through the File menu.
inline void OpenHomePage(THookChild& k, const std::filesystem::path& site)
{
    k.Send("answer open OK " + (site / "index.htm").string());
    k.Send("click mnuOpen");
    if (!k.WaitFor("page",
                   [](const THookChild::TFields& f) { return f.size() > 1 && f[1].ends_with("INDEX.HTM"); }))
        HookFail("home page not opened", k);
}

// One run of Button in the Compile Options dialog over the entire site into
// Out; seconds from the click to the box with Caption, which must say Text
// and is answered with Answer.
inline double TimeEntireSiteRun(THookChild& k, const std::filesystem::path& out, const std::string& button,
                                const std::string& caption, const std::string& text,
                                const std::string& answer)
{
    k.Send("click btnCompile");
    if (!k.WaitFor("box", BoxNamed("Compile Options")))
        HookFail("no Compile Options", k);
    k.Send("click rbEntireSite");
    k.Send("answer folder OK " + out.string());
    k.Send("click btnBrowse");
    if (!k.WaitFor("box", [](const THookChild::TFields& f) { return f.size() > 1 && f[1] == "folder"; }))
        HookFail("no folder dialog", k);
    k.Send("answer box " + answer);
    // The marker reply orders the start after everything sent before.
    k.Ask("state", "state");
    const auto t0 = std::chrono::steady_clock::now();
    k.Send("click " + button);
    const auto box = k.WaitFor("box", BoxNamed(caption));
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!box || box->size() < 4 || (*box)[3] != text)
        HookFail("no \"" + text + "\"", k);
    return t;
}
