// A copy of korvanix and its program folder's pages and pictures in a
// folder of a test: the program folder (and its settings file) is the one
// the running file lies in, so a copy, not a link.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "HookChild.h"
#include "TempFolder.h"

// Copies the built korvanix into Rel of Tmp; returns the program's host path.
inline std::string CopyKorvanix(TempFolder& tmp, const std::string& rel = "prog")
{
    namespace fs = std::filesystem;
    const fs::path built = fs::path(KVX_KORVANIX).parent_path();
    fs::create_directories(tmp.Host(rel));
    for (const auto& e : fs::directory_iterator(built)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && (name == "korvanix" || name.ends_with(".htm") || name.ends_with(".gif")))
            fs::copy_file(e.path(), tmp.Host(rel + "/" + name));
    }
    return tmp.Host(rel + "/korvanix");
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
