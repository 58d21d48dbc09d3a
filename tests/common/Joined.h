// The lines of a string list joined with a separator, for comparing a list
// with one expected string.
#pragma once

#include <string>

#include "Classes.h"

inline std::string Joined(const TStrings& list, const std::string& separator = ",")
{
    std::string out;
    for (int i = 0; i < list.Count(); ++i)
        out += (i ? separator : std::string()) + list[i];
    return out;
}
