// The entry reader. Input: one byte selecting the entry offset (0..31,
// bit 5: read with a key), then the archive bytes. Entries that claim more
// than 1 MB are skipped.
#include <cstddef>
#include <cstdint>

#include "Compress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int32_t offset = data[0] & 31;
    const bool withKey = data[0] & 32;
    ++data;
    --size;
    if (size >= static_cast<size_t>(offset) + 12) {
        const uint8_t* p = data + offset + 8;
        const uint32_t fullSize = p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24;
        if (fullSize > (1u << 20))
            return 0;
    }
    TCompressor c;
    c.Key = withKey ? 0x2A5F1C03 : 0;
    TMemoryStream src, dst;
    try {
        if (size > 0)
            src.WriteBuffer(data, static_cast<int32_t>(size));
        std::string name;
        c.ExpandArchiveEntry(dst, src, offset, &name);
    } catch (const Exception&) {
    }
    return 0;
}
