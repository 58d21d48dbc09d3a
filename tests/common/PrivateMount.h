// Whether a test can put a small memory file system over a folder of its
// own in a mount namespace of a child's own (root, and a kernel and
// container that allow it), to run the child on a full disk.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "TempFolder.h"

inline const std::string UnshareProgram = "/usr/bin/unshare";

inline bool PrivateMountsWork()
{
    if (::geteuid() != 0 || !std::filesystem::exists(UnshareProgram))
        return false;
    TempFolder probe;
    const std::string command = UnshareProgram + " -m sh -c 'mount -t tmpfs -o size=4k tmpfs \"$0\"' '" +
        probe.Host() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}
