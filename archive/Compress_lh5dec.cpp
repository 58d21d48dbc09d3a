// -lh5- decoder: static Huffman codes per block over an 8 KB window.
#include <algorithm>
#include <vector>

#include "Compress_codec.h"

namespace compress_detail {

using namespace lh5;

namespace {

// Run turns codes into bytes and calls StartBlock whenever the current block has no codes left.
// StartBlock fills FPt and FC from the bit stream; FC then yields literals and match lengths,
// while DecodeP draws distances from FPt. FWindow mirrors the latest output, so matches can copy
// from it.
class TLh5Decoder {
public:
    explicit TLh5Decoder(TCodecIO& io) : FIO(io), FBits(io), FWindow(DicSize, 0x20) {}
    void Run(int64_t destSize);

private:
    void StartBlock();
    void ReadPtLen(int n, int countBits, int special);
    void ReadCLen();
    // The symbol is the bit width of the distance, whose top 1 bit is implied: symbol 5 means 16
    // plus 4 more bits, so 16 to 31. Symbols 0 and 1 are the distance itself.
    unsigned DecodeP()
    {
        unsigned j = FPt.Decode(FBits);
        if (j > 1)
            j = (1u << (j - 1)) + FBits.Get(static_cast<int>(j) - 1);
        return j;
    }

    TCodecIO& FIO;
    TBitReader FBits;
    std::vector<uint8_t> FWindow;
    TCodeTable FC{NC, 12};
    TCodeTable FPt{NT, 8}; // the code-length code, then the distance code
    uint32_t FBlockLeft = 0;
};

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

void TLh5Decoder::Run(int64_t destSize)
{
    uint8_t* const window = FWindow.data();
    constexpr unsigned mask = DicSize - 1;
    unsigned wpos = 0;
    int64_t done = 0;
    while (done < destSize) {
        if (FBlockLeft == 0)
            StartBlock();
        // The count is in codes, so a match uses up one, however long it is.
        --FBlockLeft;
        const unsigned c = FC.Decode(FBits);
        if (c < 256) {
            const auto b = static_cast<uint8_t>(c);
            FIO.PutByte(b);
            window[wpos] = b;
            wpos = (wpos + 1) & mask;
            ++done;
            continue;
        }
        // A final match that runs past DestSize is cut back.
        unsigned length = static_cast<unsigned>(std::min<int64_t>(c - (256 - Threshold), destSize - done));
        // Distance 0 means the byte just written. The copy goes byte by byte because a match may
        // overlap its own output.
        unsigned src = (wpos - DecodeP() - 1) & mask;
        done += length;
        while (length-- > 0) {
            const uint8_t b = window[src];
            src = (src + 1) & mask;
            window[wpos] = b;
            wpos = (wpos + 1) & mask;
            FIO.PutByte(b);
        }
    }
}

} // namespace

void Lh5Decode(TCodecIO& io, int32_t destSize)
{
    if (destSize <= 0)
        return;
    auto decoder = std::make_unique<TLh5Decoder>(io);
    decoder->Run(destSize);
}

} // namespace compress_detail
