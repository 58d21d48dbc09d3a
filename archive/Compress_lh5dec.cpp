// -lh5- decoder: static Huffman codes per block over an 8 KB window.
#include <algorithm>
#include <memory>

#include "Compress_codec.h"

namespace compress_detail {

using namespace lh5;

namespace {

// Output goes to a flat buffer: DicSize bytes of history, then a chunk of
// new bytes that is handed over whole. A match may run past the chunk's end
// by up to MaxMatch bytes, and its copy by another 8.
constexpr int32_t ChunkSize = 32 * 1024;
constexpr int32_t ChunkSlack = MaxMatch + 8;

class TLh5Decoder {
public:
    TLh5Decoder(TCodecIO& io, int32_t destSize);
    void Run();

private:
    void StartBlock();
    void ReadPtLen(int n, int countBits, int special);
    void ReadCLen();

    TCodecIO& FIO;
    TBitReader FBits; // between blocks; Run keeps its own copy meanwhile
    const int32_t FDestSize;
    const int32_t FChunk;
    std::unique_ptr<uint8_t[]> FOut;
    TCodeTable<NC, 12> FC;
    TCodeTable<NT, 8> FPt; // the code-length code, then the distance code
    uint32_t FBlockLeft = 0;
};

TLh5Decoder::TLh5Decoder(TCodecIO& io, int32_t destSize)
    : FIO(io), FBits(io), FDestSize(destSize), FChunk(std::min(destSize, ChunkSize)),
      FOut(new uint8_t[static_cast<std::size_t>(DicSize + FChunk + ChunkSlack)])
{
    // The window starts as spaces.
    std::memset(FOut.get(), 0x20, DicSize);
}

void TLh5Decoder::ReadPtLen(int n, int countBits, int special)
{
    const unsigned k = FBits.Get(countBits);
    if (k == 0) {
        FPt.SetSingle(n, FBits.Get(countBits));
        return;
    }
    if (k > static_cast<unsigned>(n))
        throw ELZHBadDecodeTable();
    uint8_t len[NT] = {};
    unsigned i = 0;
    while (i < k) {
        unsigned c = FBits.Peek(3);
        if (c == 7) {
            // 7 and more: continued by 1 bits up to a 0 bit.
            const unsigned peek = FBits.Peek16();
            // The three 1 bits already seen are still on top, so the mask starts at the fourth.
            // 1110 gives 7 and skips 4 bits, 11110 gives 8 and skips 5.
            unsigned mask = 1u << 12;
            while (peek & mask) {
                mask >>= 1;
                ++c;
            }
            if (c > MaxCodeLength)
                throw ELZHBadDecodeTable();
        }
        FBits.Skip(c < 7 ? 3 : static_cast<int>(c) - 3);
        len[i++] = static_cast<uint8_t>(c);
        // After the third code-length entry, 2 bits tell how many zero lengths follow. A special
        // of -1 never matches, as i is at least 1 here.
        if (static_cast<int>(i) == special) {
            unsigned zeros = FBits.Get(2);
            if (i + zeros > static_cast<unsigned>(n))
                throw ELZHBadDecodeTable();
            while (zeros-- > 0)
                len[i++] = 0;
        }
    }
    FPt.Build(n, len);
}

void TLh5Decoder::ReadCLen()
{
    const unsigned k = FBits.Get(CBit);
    if (k == 0) {
        FC.SetSingle(NC, FBits.Get(CBit));
        return;
    }
    if (k > static_cast<unsigned>(NC))
        throw ELZHBadDecodeTable();
    uint8_t len[NC] = {};
    unsigned i = 0;
    while (i < k) {
        const unsigned t = FPt.Decode(FBits);
        if (t <= 2) {
            // Symbol 0 stands for one unused code, 1 for a run of 3 to 18, 2 for 20 or more.
            const unsigned run = t == 0 ? 1 : (t == 1 ? FBits.Get(4) + 3 : FBits.Get(CBit) + 20);
            if (i + run > static_cast<unsigned>(NC))
                throw ELZHBadDecodeTable();
            i += run; // len[] is already 0 there
        } else {
            len[i++] = static_cast<uint8_t>(t - 2);
        }
    }
    FC.Build(NC, len);
}

void TLh5Decoder::StartBlock()
{
    const unsigned count = FBits.Get(16);
    // The order matters: ReadCLen decodes with the code-length code in FPt, which the second
    // ReadPtLen then overwrites with the distance code.
    ReadPtLen(NT, TBit, 3);
    ReadCLen();
    ReadPtLen(NP, PBit, -1);
    FBlockLeft = count == 0 ? 65536 : count;
}

void TLh5Decoder::Run()
{
    uint8_t* const history = FOut.get();
    uint8_t* const chunk = history + DicSize;
    TBitReader bits = FBits;
    uint32_t blockLeft = FBlockLeft;
    int32_t left = FDestSize; // bytes still to hand over
    uint8_t* out = chunk;
    for (;;) {
        // The chunk ends early where the output reaches DestSize; the
        // symbol that reaches it ends the run.
        uint8_t* const limit = chunk + std::min(FChunk, left);
        while (out < limit) {
            if (blockLeft == 0) {
                FBits = bits;
                StartBlock();
                bits = FBits;
                blockLeft = FBlockLeft;
            }
            --blockLeft;
            const unsigned c = FC.Decode(bits);
            if (c < 256) {
                *out++ = static_cast<uint8_t>(c);
                continue;
            }
            const unsigned length = c - (256 - Threshold);
            unsigned distance = FPt.Decode(bits); // its bit length
            if (distance > 1)
                distance = (1u << (distance - 1)) + bits.Get(static_cast<int>(distance) - 1);
            ++distance; // 1..DicSize: within the history
            const uint8_t* src = out - distance;
            uint8_t* const end = out + length;
            if (distance >= 8) {
                // Each 8 bytes are read before any of them is written.
                do {
                    uint64_t v;
                    std::memcpy(&v, src, 8);
                    std::memcpy(out, &v, 8);
                    src += 8;
                    out += 8;
                } while (out < end);
            } else {
                do
                    *out++ = *src++;
                while (out < end);
            }
            out = end;
        }
        const auto made = static_cast<int32_t>(out - chunk);
        if (made >= left) {
            // A final match that runs past DestSize is cut back.
            FIO.Write(chunk, left);
            return;
        }
        FIO.Write(chunk, made);
        left -= made;
        std::memmove(history, out - DicSize, DicSize);
        out = chunk;
    }
}

} // namespace

void Lh5Decode(TCodecIO& io, int32_t destSize)
{
    if (destSize <= 0)
        return;
    auto decoder = std::make_unique<TLh5Decoder>(io, destSize);
    decoder->Run();
}

} // namespace compress_detail
