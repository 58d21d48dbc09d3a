// The bitmap file reader on arbitrary bytes: a picture or EInvalidGraphic,
// never a crash.
#include <cstddef>
#include <cstdint>

#include "Graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMemoryStream stream;
    stream.Write(data, static_cast<int32_t>(size));
    stream.SetPosition(0);
    TBitmap bitmap;
    try {
        bitmap.LoadFromStream(stream);
    } catch (const Exception&) {
        return 0;
    }
    // A picture that loaded can be drawn and written back.
    bitmap.Canvas().Pixel(0, 0);
    TMemoryStream out;
    bitmap.SaveToStream(out);
    return 0;
}
