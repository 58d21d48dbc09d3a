// The bytes a memory stream holds, as a byte vector or as a string.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Classes.h"

using Bytes = std::vector<uint8_t>;

inline Bytes StreamBytes(const TMemoryStream& m)
{
    return Bytes(m.Memory(), m.Memory() + m.Length());
}

inline std::string StreamText(const TMemoryStream& m)
{
    return std::string(reinterpret_cast<const char*>(m.Memory()), static_cast<std::size_t>(m.Length()));
}
