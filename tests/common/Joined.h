// The lines of a string list as a vector, or joined with a separator into
// one string, for comparing a list with what a test expects.
#pragma once

#include <string>
#include <vector>

#include "Classes.h"

inline std::vector<std::string> LinesOf(const TStrings& list)
{
    std::vector<std::string> lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list[i]);
    return lines;
}

inline std::string Joined(const TStrings& list, const std::string& separator = ",")
{
    std::string out;
    for (int i = 0; i < list.Count(); ++i)
        out += (i ? separator : std::string()) + list[i];
    return out;
}
