// The archive lister over arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "Compress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TCompressor c;
    TStringList list;
    TMemoryStream src;
    try {
        if (size > 0)
            src.WriteBuffer(data, static_cast<int32_t>(size));
        src.SetPosition(0);
        c.ReadArchiveDirectory(src, list);
    } catch (const Exception&) {
    }
    // Placed after the try block so that entries listed before an exception are released as well
    // as those of a complete listing.
    c.ReleaseDirectory(&list);
    return 0;
}
