// Run-length codec: runs of three or more equal bytes become the byte, the
// escape byte and the count; the escape byte itself is sent as 0x94 0x00.
#include "Compress_codec.h"

namespace compress_detail {

namespace {

constexpr uint8_t RleEscape = 0x94;

void PutLiteral(TCodecIO& io, uint8_t b)
{
    io.PutByte(b);
    if (b == RleEscape)
        io.PutByte(0);
}

// Ends a run whose first byte has already been written.
void EmitRun(TCodecIO& io, unsigned count, uint8_t b)
{
    if (count == 1 || count == 2) {
        for (unsigned i = 1; i < count; ++i)
            io.PutByte(b);
    } else {
        io.PutByte(RleEscape);
        io.PutByte(static_cast<uint8_t>(count));
    }
}

} // namespace

void RleEncode(TCodecIO& io)
{
    uint8_t previous = 0;
    bool first = true;
    bool inRun = false;
    unsigned count = 0;
    for (int c; (c = io.GetByte()) >= 0;) {
        const auto a = static_cast<uint8_t>(c);
        if (inRun) {
            if (a == previous && count < 255) {
                ++count;
            } else {
                EmitRun(io, count, previous);
                previous = a;
                PutLiteral(io, a);
                inRun = false;
            }
        } else {
            if (a == RleEscape) {
                PutLiteral(io, a);
            } else if (a != previous || first) {
                io.PutByte(a);
            } else {
                count = 2;
                inRun = true;
            }
            previous = a;
        }
        first = false;
    }
    if (inRun)
        EmitRun(io, count, previous);
}

void RleDecode(TCodecIO& io)
{
    uint8_t previous = 0;
    for (int c; (c = io.GetByte()) >= 0;) {
        const auto a = static_cast<uint8_t>(c);
        if (a == RleEscape) {
            const int n = io.GetByte();
            if (n > 0) {
                for (int i = 1; i < n; ++i)
                    io.PutByte(previous);
            } else {
                io.PutByte(RleEscape);
            }
        } else {
            io.PutByte(a);
        }
        previous = a;
    }
}

} // namespace compress_detail
