// Machinery shared by the built-in codecs: the byte I/O context of one run,
// the bit reader and writer (most significant bit first) and the canonical
// prefix codes. Internal to the Compress unit.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "Compress.h"

namespace compress_detail {

constexpr int32_t IoBufferSize = 8192;

struct TCodecOptions {
    int32_t SourceSize = 0;
    int64_t Budget = 0x7FFFFFFF; // bytes the output may take
    bool Expanding = false;      // past the budget the data is damaged
    bool ScrambleOutput = false;
    bool UnscrambleInput = false;
    int32_t Key = 0;
    const TShowProgressEvent* Progress = nullptr;
};

// Buffered byte input and output of one codec run. The per-byte calls are
// inline; refills, flushes, sums, key scrambling and progress happen once
// per 8192-byte block.
class TCodecIO {
public:
    TCodecIO(TStream& source, TStream& dest, const TCodecOptions& options);
    TCodecIO(const TCodecIO&) = delete;
    TCodecIO& operator=(const TCodecIO&) = delete;

    // The next input byte, or -1 when the input is exhausted.
    int GetByte()
    {
        if (FInCur == FInEnd && !Refill())
            return -1;
        return *FInCur++;
    }
    // Up to Count bytes into Buffer; fewer only at the end of the input.
    int32_t ReadBlock(uint8_t* buffer, int32_t count);
    // Bytes of the current input block not yet handed out.
    int32_t InputAvailable() const { return static_cast<int32_t>(FInEnd - FInCur); }
    const uint8_t* InputCursor() const { return FInCur; }
    void InputSkip(int32_t n) { FInCur += n; }

    void PutByte(uint8_t b)
    {
        if (FOutCur == FOutLimit)
            MakeRoom();
        *FOutCur++ = b;
    }
    // Writes what the output buffer holds to Dest.
    void Flush();

    uint32_t InputSum() const { return FInSum; }
    uint32_t OutputSum() const { return FOutSum; }
    uint32_t OutputCount() const { return FOutCount + static_cast<uint32_t>(FOutCur - FOutStart); }

private:
    bool Refill();
    void MakeRoom();
    void Scramble(uint8_t* p, std::size_t n);
    void SetOutLimit();

    TStream& FSource;
    TStream& FDest;
    std::unique_ptr<uint8_t[]> FInBuf;
    std::unique_ptr<uint8_t[]> FOutBuf;
    const uint8_t* FInCur;
    const uint8_t* FInEnd;
    int32_t FRemaining;
    int32_t FBytesRead = 0;
    uint32_t FInSum = 0;
    uint8_t* FOutStart;
    uint8_t* FOutCur;
    uint8_t* FOutLimit;
    uint32_t FOutSum = 0;
    uint32_t FOutCount = 0; // bytes flushed so far
    int64_t FBudget;        // bytes still allowed, counted at the buffer start
    bool FExpanding;
    bool FScrambleOut;
    bool FUnscrambleIn;
    uint8_t FKey[4];
    unsigned FKeyIndex = 0;
    const TShowProgressEvent* FProgress;
};

// Input past the end of the coded data was consumed.
[[noreturn]] void RaiseTruncated();

// Reads bits most significant first. Past the end of the input it feeds
// zero bits; consuming one of them raises EBadChecksum.
class TBitReader {
public:
    explicit TBitReader(TCodecIO& io) : FIO(io) { Fill(); }

    // The next N bits (0..16) without consuming them.
    unsigned Peek(int n) const { return static_cast<unsigned>((FBuf >> 32) >> (32 - n)) & ((1u << n) - 1); }
    unsigned Peek16() const { return static_cast<unsigned>(FBuf >> 48); }
    void Skip(int n)
    {
        FBuf <<= n;
        FCount -= n;
        if (FCount < FPad)
            RaiseTruncated();
        if (FCount < 32)
            Fill();
    }
    unsigned Get(int n)
    {
        unsigned v = Peek(n);
        Skip(n);
        return v;
    }

private:
    void Fill()
    {
        while (FCount <= 56) {
            int c = FIO.GetByte();
            if (c < 0) {
                c = 0;
                FPad += 8;
            }
            FBuf |= static_cast<uint64_t>(c) << (56 - FCount);
            FCount += 8;
        }
    }

    TCodecIO& FIO;
    uint64_t FBuf = 0;
    int FCount = 0; // valid bits, from the top of FBuf
    int FPad = 0;   // zero bits past the end among them (the last ones)
};

// Writes bits most significant first; a partial last byte is padded with zeros.
class TBitWriter {
public:
    explicit TBitWriter(TCodecIO& io) : FIO(io) {}
    // The low N bits (0..24) of Value.
    void Put(int n, uint32_t value)
    {
        FAcc = (FAcc << n) | (value & ((1u << n) - 1));
        FCount += n;
        while (FCount >= 8) {
            FCount -= 8;
            FIO.PutByte(static_cast<uint8_t>(FAcc >> FCount));
        }
    }
    void PadToByte()
    {
        if (FCount > 0)
            Put(8 - FCount, 0);
    }

private:
    TCodecIO& FIO;
    uint32_t FAcc = 0;
    int FCount = 0;
};

constexpr int MaxCodeLength = 16;

// Canonical codes from code lengths: shorter codes are numerically smaller,
// codes of one length rise with the symbol.
void MakeCanonicalCodes(int n, const uint8_t* lengths, uint16_t* codes);

// Decodes one canonical prefix code: direct look-up on the first TableBits
// bits, a small tree for longer codes. Build accepts only complete codes
// (or all lengths 0) and raises ELZHBadDecodeTable otherwise.
class TCodeTable {
public:
    TCodeTable(int maxSymbols, int tableBits);
    void Build(int n, const uint8_t* lengths);
    // A code of one symbol that takes no bits.
    void SetSingle(int n, unsigned symbol);

    unsigned Decode(TBitReader& bits) const
    {
        unsigned peek = bits.Peek16();
        unsigned c = FTable[peek >> (16 - FTableBits)];
        if (c >= FN)
            c = Walk(c, peek);
        bits.Skip(FLen[c]);
        return c;
    }
    int Length(unsigned symbol) const { return FLen[symbol]; }

private:
    unsigned Walk(unsigned node, unsigned peek) const;

    int FMax;
    int FTableBits;
    unsigned FN = 0;
    std::unique_ptr<uint16_t[]> FTable;
    std::unique_ptr<uint8_t[]> FLen;
    std::unique_ptr<uint16_t[]> FLeft;
    std::unique_ptr<uint16_t[]> FRight;
};

// Constants of the -lh5- method, shared by its encoder and decoder.
namespace lh5 {

constexpr int DicBits = 13;
constexpr int DicSize = 1 << DicBits; // window
constexpr int MaxMatch = 256;
constexpr int Threshold = 3;                       // shortest match
constexpr int NC = 255 + MaxMatch + 2 - Threshold; // literal/length symbols: 510
constexpr int NP = DicBits + 1;                    // distance symbols: 14
constexpr int NT = 16 + 3;                         // code-length symbols: 19
constexpr int CBit = 9;                            // width of the literal/length count
constexpr int PBit = 4;                            // width of the distance count
constexpr int TBit = 5;                            // width of the code-length count

} // namespace lh5

// Builds a Huffman code for n symbols (at most the literal/length symbols of
// -lh5-) from their frequencies, its lengths limited to 16 bits; lengths go
// to len, canonical codes to code. The result is the root: a symbol when
// fewer than two symbols occur.
class TCodeBuilder {
public:
    int Make(int n, uint16_t* freq, uint8_t* len, uint16_t* code);

private:
    void DownHeap(int i);
    void CountLen(int node, int depth);

    int FN = 0;
    int FHeapSize = 0;
    uint16_t* FFreq = nullptr;
    int16_t FHeap[lh5::NC + 1] = {};
    uint16_t FLeft[2 * lh5::NC - 1] = {};
    uint16_t FRight[2 * lh5::NC - 1] = {};
    uint16_t FLenCount[17] = {};
};

// The codecs; each runs over the context of one run.
void RleEncode(TCodecIO& io);
void RleDecode(TCodecIO& io);
void LzhufEncode(TCodecIO& io);
void LzhufDecode(TCodecIO& io, int32_t destSize);
void Lh5Encode(TCodecIO& io);
void Lh5Decode(TCodecIO& io, int32_t destSize);

// One codec run between two streams. Returns the coded bytes written when
// compressing; CheckSum is the sum of the uncompressed bytes.
int32_t RunCodec(TStream& dest, TStream& source, int32_t sourceSize, int32_t destSize,
                 TCompressionMethod method, uint32_t& checkSum, bool expanding, bool locked,
                 const TCompressor& owner);

} // namespace compress_detail
