// A copy of korvanix and its program folder's pages and pictures in a
// folder of a test: the program folder (and its settings file) is the one
// the running file lies in, so a copy, not a link. Also the steps that
// drive such a copy through its test hook to a compile run.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "DosPath.h"
#include "HookChild.h"
#include "ProgramFolder.h"
#include "TempFolder.h"

// Copies the built korvanix into Rel of Tmp; returns the program's host path.
inline std::string CopyKorvanix(TempFolder& tmp, const std::string& rel = "prog")
{
    return CopyProgramFolder(std::filesystem::path(KVX_KORVANIX).parent_path(), tmp.Host(rel)).string();
}

// A korvanix child that builds: its folders below Root, drawing on the
// parent's platform (offscreen under ctest, or a display), program starts
// reported instead of carried out, and a time limit for whole builds.
inline void ConfigureBuildChild(THookChild& child, const std::string& root)
{
    child.UseFoldersIn(root);
    if (const char* platform = std::getenv("QT_QPA_PLATFORM"))
        child.Env["QT_QPA_PLATFORM"] = platform;
    child.Env["KVX_TEST_HOOK_LAUNCH"] = "report";
    child.TimeLimitMs = 60000;
}

// Declines the first-run offer of a korvanix child just started, then opens
// the page PageHost; returns once korvanix shows it.
inline void OpenPageInKorvanix(THookChild& korvanix, const std::string& pageHost)
{
    korvanix.Send("answer box No");
    ASSERT_TRUE(korvanix.WaitFor("page")) << korvanix.Transcript();
    korvanix.Send("answer open OK " + pageHost);
    korvanix.Send("click mnuOpen");
    const std::string dos = ExpandFileName(HostToDosPath(pageHost));
    ASSERT_TRUE(korvanix.WaitFor("page", [&](const THookChild::TFields& f) { return FieldIs(f, 1, dos); }))
        << korvanix.Transcript();
}

// Opens Compile Options and chooses the entire site, a separate data file
// when Separate, and the output folder OutHost.
inline void ChooseEntireSite(THookChild& korvanix, const std::string& outHost, bool separate = false)
{
    korvanix.Send("click btnCompile");
    ASSERT_TRUE(korvanix.WaitFor("box", [](const THookChild::TFields& f) {
        return FieldIs(f, 2, "Compile Options");
    })) << korvanix.Transcript();
    korvanix.Send("click rbEntireSite");
    if (separate)
        korvanix.Send("click chkSeperate");
    korvanix.Send("answer folder OK " + outHost);
    korvanix.Send("click btnBrowse");
    ASSERT_TRUE(korvanix.WaitFor("box", [](const THookChild::TFields& f) { return FieldIs(f, 1, "folder"); }))
        << korvanix.Transcript();
}

// Chooses as ChooseEntireSite does, then presses Button of Compile Options
// ("btnCheck" or "btnBuild"); returns once the compile dialog runs.
inline void StartCompile(THookChild& korvanix, const std::string& outHost, const std::string& button,
                         bool separate = false)
{
    ChooseEntireSite(korvanix, outHost, separate);
    if (::testing::Test::HasFatalFailure())
        return;
    korvanix.Send("click " + button);
    ASSERT_TRUE(korvanix.WaitFor("box", [](const THookChild::TFields& f) {
        return FieldIs(f, 2, "Compiling...");
    })) << korvanix.Transcript();
}
