// Fuzz target: the GIF reader that finds a file's transparent colour.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "GifTransparency.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t pos = 0;
    auto read = [&](uint8_t* out, int count) {
        if (count < 0 || size - pos < static_cast<size_t>(count))
            return false;
        std::memcpy(out, data + pos, static_cast<size_t>(count));
        pos += static_cast<size_t>(count);
        return true;
    };
    gif::TRgb rgb;
    gif::TransparentColor(read, rgb);
    return 0;
}
