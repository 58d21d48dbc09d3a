// Single-stream expansion of one method. Input: 3 bytes of uncompressed
// size (little-endian, at most 1 MB), a flag byte (bit 0: locked, read with
// a key), 4 bytes of checksum, then the coded data.
#include <cstddef>
#include <cstdint>

#include "Compress.h"

#if defined(KVX_FUZZ_METHOD_RLE)
static const char* const MethodId = "RLE";
#elif defined(KVX_FUZZ_METHOD_LZH)
static const char* const MethodId = "LZH";
#else
static const char* const MethodId = "LH5";
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    const int32_t fullSize = data[0] | data[1] << 8 | data[2] << 16;
    if (fullSize > (1 << 20))
        return 0;
    const bool locked = data[3] & 1;
    TCompressor c;
    c.Key = locked ? 0x2A5F1C03 : 0;
    TStreamHeader h;
    c.InitStreamHeader(h, MethodId, caSingle, fullSize);
    h.CheckSum = uint32_t{data[4]} | uint32_t{data[5]} << 8 | uint32_t{data[6]} << 16 |
        uint32_t{data[7]} << 24;
    uint8_t header[TStreamHeader::Size];
    h.ToBytes(header);
    TMemoryStream src, dst;
    try {
        src.WriteBuffer(header, TStreamHeader::Size);
        if (size > 8)
            src.WriteBuffer(data + 8, static_cast<int32_t>(size - 8));
        src.SetPosition(0);
        c.ExpandSingleStream(dst, src);
    } catch (const Exception&) {
        // Every bad input ends in one of the unit's or the platform's errors.
    }
    return 0;
}
