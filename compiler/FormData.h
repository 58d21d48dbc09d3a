// The stored data of the compiler's main form, written at build time by
// tools/PackFiles as a generated source: the packed image library (and the
// browser) as TCompFileInMem components of frmMain.
#pragma once

#include <cstddef>
#include <cstdint>

struct TStoredData {
    const uint8_t* Data;
    std::size_t Size;
};

TStoredData frmMainStoredData();
