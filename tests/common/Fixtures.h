// The tests' fixture folder: $KVX_FIXTURES, which ctest sets, else
// tests/fixtures below the working folder.
#pragma once

#include <cstdlib>
#include <string>

// Host path of a name in the fixture folder, "" for the folder itself.
inline std::string FixturePath(const std::string& rel = "")
{
    const char* dir = std::getenv("KVX_FIXTURES");
    const std::string root = dir ? dir : "tests/fixtures";
    return rel.empty() ? root : root + "/" + rel;
}
