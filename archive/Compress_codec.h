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
    // The input bytes not yet handed out, as one span that the caller
    // consumes; at the current block's end the next block is read first. An
    // empty span is the end of the input.
    struct TSpan {
        const uint8_t* Begin;
        const uint8_t* End;
    };
    TSpan TakeInput()
    {
        if (FInCur == FInEnd && !Refill())
            return {FInEnd, FInEnd};
        const TSpan span{FInCur, FInEnd};
        FInCur = FInEnd;
        return span;
    }

    void PutByte(uint8_t b)
    {
        if (FOutCur == FOutLimit)
            MakeRoom();
        *FOutCur++ = b;
    }
    // Count bytes, as PutByte would take them one by one.
    void Write(const uint8_t* bytes, int32_t count);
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
// zero bits; consuming one of them raises EBadChecksum. It takes the input
// blocks from the context whole and reads their bytes itself; a reader is a
// value, so a decoder may keep a copy of it in registers and store it back.
class TBitReader {
public:
    explicit TBitReader(TCodecIO& io) : FIO(&io) { Fill(); }

    // The next N bits (0..16) without consuming them.
    unsigned Peek(int n) const { return static_cast<unsigned>((FBuf >> 32) >> (32 - n)) & ((1u << n) - 1); }
    unsigned Peek16() const { return static_cast<unsigned>(FBuf >> 48); }
    void Skip(int n)
    {
        // Past the end the look-ahead holds the zero bits shifted in, and the
        // count goes below 0 once one of them is consumed.
        FBuf <<= n;
        FCount -= n;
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
    // Tops the look-ahead up to 57..64 bits, a whole byte at a time.
    void Fill()
    {
        if (FEnd - FIn >= 8) {
            uint64_t v;
            std::memcpy(&v, FIn, 8);
            v = __builtin_bswap64(v);
            const int bytes = (64 - FCount) >> 3;
            // The bits of a byte not yet counted are its own: taking it
            // later ORs in the same bits.
            FBuf |= v >> FCount;
            FIn += bytes;
            FCount += 8 * bytes;
            return;
        }
        *this = FillSlowly(*this);
    }
    // The end of an input block: byte by byte, across the refill. By value,
    // so that the caller's copy stays out of memory.
    [[gnu::noinline]] static TBitReader FillSlowly(TBitReader r);

    TCodecIO* FIO;
    uint64_t FBuf = 0;
    int FCount = 0;               // bits of input in FBuf, from the top
    const uint8_t* FIn = nullptr; // the unread rest of the input block
    const uint8_t* FEnd = nullptr;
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

// Decodes one canonical prefix code of up to MaxSymbols symbols: direct
// look-up on the first TableBits bits, a small tree for longer codes. Build
// accepts only complete codes (or all lengths 0) and raises
// ELZHBadDecodeTable otherwise. The arrays are part of the object, so a
// decoder that holds its tables reaches them without a pointer.
template <int MaxSymbols, int TableBits>
class TCodeTable {
public:
    TCodeTable() { SetSingle(1, 0); }
    void Build(int n, const uint8_t* lengths);
    // A code of one symbol that takes no bits.
    void SetSingle(int n, unsigned symbol);

    unsigned Decode(TBitReader& bits) const
    {
        const unsigned peek = bits.Peek16();
        const unsigned entry = FTable[peek >> (16 - TableBits)];
        unsigned c = entry & ValueMask;
        int length = static_cast<int>(entry >> LengthShift);
        if (c >= FN) {
            c = Walk(c, peek);
            length = FLen[c];
        }
        bits.Skip(length);
        return c;
    }
    int Length(unsigned symbol) const { return FLen[symbol]; }

private:
    // A look-up entry: a symbol with its code length above it, or a node
    // of the tree (length 0) for longer codes.
    static constexpr int LengthShift = 11;
    static constexpr unsigned ValueMask = (1u << LengthShift) - 1;
    static constexpr int MaxNodes = 2 * MaxSymbols;
    static_assert(MaxNodes < ValueMask, "node numbers fit below the length");

    unsigned Walk(unsigned node, unsigned peek) const;

    unsigned FN = 0;
    uint16_t FTable[1 << TableBits];
    uint8_t FLen[MaxSymbols];
    uint16_t FLeft[MaxNodes];
    uint16_t FRight[MaxNodes];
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

// What the LH5 encoder keeps from one run to the next for a caller that
// codes many inputs in turn on one thread: its text and match trie, about
// 300 KB, taken on first use. Each run resets only what the last one used,
// and codes the bytes a fresh encoder would. One run at a time.
class TLh5Workspace {
public:
    TLh5Workspace();
    ~TLh5Workspace();
    TLh5Workspace(const TLh5Workspace&) = delete;
    TLh5Workspace& operator=(const TLh5Workspace&) = delete;

    struct TNode;
    struct TState;
    TState& State();

private:
    std::unique_ptr<TState> FState;
};

// The codecs; each runs over the context of one run.
void RleEncode(TCodecIO& io);
void RleDecode(TCodecIO& io);
void LzhufEncode(TCodecIO& io);
void LzhufDecode(TCodecIO& io, int32_t destSize);
void Lh5Encode(TCodecIO& io);
void Lh5Encode(TCodecIO& io, TLh5Workspace& workspace);
void Lh5Decode(TCodecIO& io, int32_t destSize);

// One codec run between two streams. Returns the coded bytes written when
// compressing; CheckSum is the sum of the uncompressed bytes.
int32_t RunCodec(TStream& dest, TStream& source, int32_t sourceSize, int32_t destSize,
                 TCompressionMethod method, uint32_t& checkSum, bool expanding, bool locked,
                 const TCompressor& owner);

} // namespace compress_detail
