// LZHUF codec: LZ77 over a 4 KB ring with an adaptive Huffman code for
// literals and match lengths and a fixed code for the upper position bits.
#include <algorithm>
#include <vector>

#include "Compress_codec.h"

namespace compress_detail {

namespace {

// Must be a power of two, because ring positions wrap by masking with N - 1.
constexpr int N = 4096;                    // ring buffer
constexpr int F = 60;                      // longest match
constexpr int Threshold = 2;               // longer matches are coded
constexpr int NChar = 256 - Threshold + F; // 314 symbols
constexpr int T = NChar * 2 - 1;           // 627 tree nodes
constexpr int R = T - 1;                   // root
constexpr unsigned MaxFreq = 0x8000;
constexpr int Roots = 4096; // hashed tree roots
// One past the last ring position, so it has a slot of its own in the link arrays. Writes through
// an absent child land there and need no test.
constexpr int Nil = N;

// Code lengths of the upper 6 position bits; the codes are canonical.
constexpr uint8_t PositionLength(unsigned v)
{
    // The groups hold 1, 3, 8, 12, 24 and 16 values. Their shares 1/8 + 3/16 + 8/32 + 12/64 +
    // 24/128 + 16/256 add up to 1, so no code is left unassigned.
    return v < 1 ? 3 : v < 4 ? 4 : v < 12 ? 5 : v < 24 ? 6 : v < 48 ? 7 : 8;
}

// The adaptive Huffman tree, alike on both sides.
class TAdaptiveTree {
public:
    // Starts with every symbol at frequency 1, then joins neighbours in pairs: nodes 0 and 1 under
    // 314, up to 624 and 625 under the root 626. Frequencies never fall as the index rises, and
    // Update relies on that order.
    TAdaptiveTree();
    void Update(unsigned c);
    // Path bits from the root to the symbol's leaf; Count gets their number.
    uint64_t Code(unsigned c, int& count) const;
    // Siblings sit at adjacent indices, so adding the bit read to the first child's index picks
    // the branch. A value of T or more is a leaf and carries the symbol.
    unsigned Decode(TBitReader& bits) const
    {
        unsigned c = FSon[R];
        while (c < T)
            c = FSon[c + bits.Get(1)];
        return c - T;
    }

private:
    void Rebuild();

    // Ordered by frequency; the extra entry at T is a sentinel above any count, which stops the
    // upward scan in Update.
    uint16_t FFreq[T + 1];
    // Indexed by node below T and by symbol + T above it, so a symbol's leaf is found directly.
    uint16_t FParent[T + NChar];
    // Below T this is the first of two adjacent children; otherwise it is symbol + T.
    uint16_t FSon[T];
};

TAdaptiveTree::TAdaptiveTree()
{
    for (int i = 0; i < NChar; ++i) {
        FFreq[i] = 1;
        FSon[i] = static_cast<uint16_t>(i + T);
        FParent[i + T] = static_cast<uint16_t>(i);
    }
    for (int i = 0, j = NChar; j <= R; i += 2, ++j) {
        FFreq[j] = static_cast<uint16_t>(FFreq[i] + FFreq[i + 1]);
        FSon[j] = static_cast<uint16_t>(i);
        FParent[i] = FParent[i + 1] = static_cast<uint16_t>(j);
    }
    FFreq[T] = 0xFFFF;
    // Node 0 is always a leaf, so a parent of 0 can mark the end of the climb in Update.
    FParent[R] = 0;
}

// Halves the leaf frequencies and builds the tree anew. The root count then drops from 32768 to at
// most 16541, which keeps the counts within 16 bits.
void TAdaptiveTree::Rebuild()
{
    int j = 0;
    for (int i = 0; i < T; ++i) {
        if (FSon[i] >= T) {
            // Rounding up keeps a frequency of 1 from becoming 0. Leaves are packed to the front
            // in their old order, so they stay sorted.
            FFreq[j] = static_cast<uint16_t>((FFreq[i] + 1) / 2);
            FSon[j] = FSon[i];
            ++j;
        }
    }
    for (int i = 0, k = NChar; k < T; i += 2, ++k) {
        const unsigned f = static_cast<unsigned>(FFreq[i]) + FFreq[i + 1];
        FFreq[k] = static_cast<uint16_t>(f);
        int at = k - 1;
        // The scan stops at i + 1 at the latest, since the sum is no less than either part. The
        // pair being joined is therefore never shifted by the insertion.
        while (f < FFreq[at])
            --at;
        ++at;
        const std::size_t moved = static_cast<std::size_t>(k - at);
        std::memmove(&FFreq[at + 1], &FFreq[at], moved * sizeof(uint16_t));
        FFreq[at] = static_cast<uint16_t>(f);
        std::memmove(&FSon[at + 1], &FSon[at], moved * sizeof(uint16_t));
        FSon[at] = static_cast<uint16_t>(i);
    }
    // Parents are derived only now, because the insertions above kept moving nodes.
    for (int i = 0; i < T; ++i) {
        const unsigned k = FSon[i];
        if (k >= T)
            FParent[k] = static_cast<uint16_t>(i);
        else
            FParent[k] = FParent[k + 1] = static_cast<uint16_t>(i);
    }
}

// Adds one to each node from the symbol's leaf to the root. A node that would break the frequency
// order first changes places with the last node of its old frequency. In a fresh tree symbol 0
// rises to 2 and node 0 swaps with node 313, as node 314 already has 2. Encoder and decoder must
// call this once per symbol, in the same order.
void TAdaptiveTree::Update(unsigned symbol)
{
    if (FFreq[R] == MaxFreq)
        Rebuild();
    unsigned c = FParent[symbol + T];
    do {
        const unsigned k = ++FFreq[c];
        unsigned l = c + 1;
        if (k > FFreq[l]) {
            while (k > FFreq[++l]) {
            }
            --l;
            FFreq[c] = FFreq[l];
            FFreq[l] = static_cast<uint16_t>(k);

            // Only the subtrees change places, so the parents of both sets of children must
            // follow. The climb then goes on from l, where the counted symbol now lies.
            const unsigned i = FSon[c];
            FParent[i] = static_cast<uint16_t>(l);
            if (i < T)
                FParent[i + 1] = static_cast<uint16_t>(l);
            const unsigned j = FSon[l];
            FSon[l] = static_cast<uint16_t>(i);
            FParent[j] = static_cast<uint16_t>(c);
            if (j < T)
                FParent[j + 1] = static_cast<uint16_t>(c);
            FSon[c] = static_cast<uint16_t>(j);
            c = l;
        }
    } while ((c = FParent[c]) != 0);
}

// Climbs from leaf to root, so the first bit found is the last one sent. First children have even
// indices, which makes the low bit of a node's index its branch bit. The cap on the root frequency
// keeps the path far shorter than 64 bits.
uint64_t TAdaptiveTree::Code(unsigned c, int& count) const
{
    uint64_t code = 0;
    int n = 0;
    unsigned k = FParent[c + T];
    do {
        code |= static_cast<uint64_t>(k & 1) << n;
        ++n;
    } while ((k = FParent[k]) != R);
    count = n;
    return code;
}

// Writes a code of up to 64 bits, 16 at a time from the top.
void PutLong(TBitWriter& bits, uint64_t code, int count)
{
    // A 20-bit code goes out as its upper 16 bits, then its lower 4.
    while (count > 16) {
        count -= 16;
        bits.Put(16, static_cast<uint32_t>(code >> count));
    }
    bits.Put(count, static_cast<uint32_t>(code));
}

class TLzhufEncoder {
public:
    explicit TLzhufEncoder(TCodecIO& io)
        : FIO(io), FBits(io), FText(N + F - 1, 0), FLeft(N + 1 + Roots + 1, Nil),
          FRight(N + 1 + Roots + 1, Nil), FDad(N + 1 + Roots + 1, Nil)
    {
        uint8_t len[64];
        for (unsigned v = 0; v < 64; ++v)
            len[v] = PositionLength(v);
        MakeCanonicalCodes(64, len, FPCode);
        for (unsigned v = 0; v < 64; ++v)
            FPLen[v] = len[v];
    }
    void Run();

private:
    // Picks a root from the whole first byte and a 4-bit hash of the next two. Strings equal in
    // three bytes share a root, so no match long enough to be coded is missed. Bytes 0x61, 0x62,
    // 0x63 give x = 1 and root 4097 + 97 + 256 = 4450.
    unsigned RootOf(unsigned r) const
    {
        const unsigned x = FText[r + 1] ^ FText[r + 2];
        return N + 1 + FText[r] + 256 * ((x ^ (x >> 4)) & 0x0F);
    }
    void InsertNode(unsigned r);
    void DeleteNode(unsigned p);
    // The code must be taken before Update, since the decoder reads the symbol with the tree as it
    // was.
    void EncodeChar(unsigned c)
    {
        int count;
        const uint64_t code = FTree.Code(c, count);
        PutLong(FBits, code, count);
        FTree.Update(c);
    }
    // Position 130 is sent as the code for 2, then 2 in six bits.
    void EncodePosition(unsigned c)
    {
        const unsigned i = c >> 6;
        FBits.Put(FPLen[i], FPCode[i]);
        FBits.Put(6, c & 0x3F);
    }

    TCodecIO& FIO;
    TBitWriter FBits;
    TAdaptiveTree FTree;
    // The first F - 1 bytes are repeated past N, so a comparison of F bytes can start anywhere in
    // the ring without wrapping.
    std::vector<uint8_t> FText;
    std::vector<uint16_t> FLeft;
    std::vector<uint16_t> FRight;
    std::vector<uint16_t> FDad;
    // Distance back to the match, less one.
    unsigned FMatchPosition = 0;
    unsigned FMatchLength = 0;
    uint16_t FPCode[64];
    uint8_t FPLen[64];
};

// Adds the string at r to its search tree and leaves the longest match met on the way down in
// FMatchLength and FMatchPosition. The length stays 0 if none exceeds Threshold.
void TLzhufEncoder::InsertNode(unsigned r)
{
    // A root holds no string; its tree hangs from the right link, so the first step must go right.
    int cmp = 1;
    const uint8_t* key = &FText[r];
    unsigned p = RootOf(r);
    FRight[r] = FLeft[r] = Nil;
    FMatchLength = 0;
    for (;;) {
        if (cmp >= 0) {
            if (FRight[p] != Nil) {
                p = FRight[p];
            } else {
                FRight[p] = static_cast<uint16_t>(r);
                FDad[r] = static_cast<uint16_t>(p);
                return;
            }
        } else {
            if (FLeft[p] != Nil) {
                p = FLeft[p];
            } else {
                FLeft[p] = static_cast<uint16_t>(r);
                FDad[r] = static_cast<uint16_t>(p);
                return;
            }
        }
        const uint8_t* other = &FText[p];
        // The root already fixes the first byte, so comparison starts at the second.
        unsigned i = 1;
        for (; i < F; ++i)
            if ((cmp = key[i] - other[i]) != 0)
                break;
        if (i > Threshold) {
            // The mask handles wrapping: r = 10 and p = 4090 give 16 - 1 = 15. Among equal lengths
            // the nearest wins, as small positions have shorter codes.
            const unsigned position = ((r - p) & (N - 1)) - 1;
            if (i > FMatchLength) {
                FMatchPosition = position;
                if ((FMatchLength = i) >= F)
                    break;
            } else if (i == FMatchLength && position < FMatchPosition) {
                FMatchPosition = position;
            }
        }
    }
    // Equal over all F bytes: r takes p's place.
    FDad[r] = FDad[p];
    FLeft[r] = FLeft[p];
    FRight[r] = FRight[p];
    FDad[FLeft[p]] = static_cast<uint16_t>(r);
    FDad[FRight[p]] = static_cast<uint16_t>(r);
    if (FRight[FDad[p]] == p)
        FRight[FDad[p]] = static_cast<uint16_t>(r);
    else
        FLeft[FDad[p]] = static_cast<uint16_t>(r);
    // Marks p as out of the tree, so the later DeleteNode for it does nothing.
    FDad[p] = Nil;
}

void TLzhufEncoder::DeleteNode(unsigned p)
{
    if (FDad[p] == Nil)
        return;
    unsigned q;
    if (FRight[p] == Nil) {
        q = FLeft[p];
    } else if (FLeft[p] == Nil) {
        q = FRight[p];
    } else {
        // With two children, p is replaced by the largest node of its left subtree, which keeps
        // the order. That node has no right child, so its left child can fill the gap it leaves.
        q = FLeft[p];
        if (FRight[q] != Nil) {
            do {
                q = FRight[q];
            } while (FRight[q] != Nil);
            FRight[FDad[q]] = FLeft[q];
            FDad[FLeft[q]] = FDad[q];
            FLeft[q] = FLeft[p];
            FDad[FLeft[p]] = static_cast<uint16_t>(q);
        }
        FRight[q] = FRight[p];
        FDad[FRight[p]] = static_cast<uint16_t>(q);
    }
    FDad[q] = FDad[p];
    if (FRight[FDad[p]] == p)
        FRight[FDad[p]] = static_cast<uint16_t>(q);
    else
        FLeft[FDad[p]] = static_cast<uint16_t>(q);
    FDad[p] = Nil;
}

// Keeps s exactly F ahead of r in the ring: s is both the end of the look-ahead and the oldest
// string, which must leave its tree before its byte is overwritten.
void TLzhufEncoder::Run()
{
    unsigned s = 0;
    unsigned r = N - F;
    for (unsigned i = 0; i < r; ++i)
        FText[i] = ' ';
    int len = FIO.ReadBlock(&FText[r], F);
    if (len == 0)
        return;
    // Makes the spaces before the text available as matches from the first symbol on.
    for (unsigned i = 1; i <= F; ++i)
        InsertNode(r - i);
    // Must come last, because the loop starts from the match that this call leaves.
    InsertNode(r);
    do {
        // Comparisons cover F bytes even when fewer remain, so the match is cut to the real text.
        if (FMatchLength > static_cast<unsigned>(len))
            FMatchLength = static_cast<unsigned>(len);
        if (FMatchLength <= Threshold) {
            FMatchLength = 1;
            EncodeChar(FText[r]);
        } else {
            // Length 3 becomes symbol 256 and length 60 becomes 313.
            EncodeChar(255 - Threshold + FMatchLength);
            EncodePosition(FMatchPosition);
        }
        const unsigned lastMatchLength = FMatchLength;
        unsigned i = 0;
        // The count is tested before reading, so no byte is taken from the input and then dropped.
        for (int c; i < lastMatchLength && (c = FIO.GetByte()) >= 0; ++i) {
            DeleteNode(s);
            FText[s] = static_cast<uint8_t>(c);
            if (s < F - 1)
                FText[s + N] = static_cast<uint8_t>(c);
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            InsertNode(r);
        }
        // After the input ends, the rest of the match is stepped over without new bytes and the
        // look-ahead shrinks. It reaches 0 exactly, since no match is longer than len.
        while (i++ < lastMatchLength) {
            DeleteNode(s);
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            if (--len)
                InsertNode(r);
        }
    } while (len > 0);
    FBits.PadToByte();
}

void LzhufDecodeRun(TCodecIO& io, int64_t destSize)
{
    TBitReader bits(io);
    auto tree = std::make_unique<TAdaptiveTree>();
    uint8_t len[64];
    for (unsigned v = 0; v < 64; ++v)
        len[v] = PositionLength(v);
    TCodeTable<64, 8> positions;
    positions.Build(64, len);
    std::vector<uint8_t> ring(N, ' ');
    // The spaces and the start position must equal the encoder's, or early matches would copy
    // other bytes.
    unsigned r = N - F;
    int64_t count = 0;
    while (count < destSize) {
        const unsigned c = tree->Decode(bits);
        tree->Update(c);
        if (c < 256) {
            io.PutByte(static_cast<uint8_t>(c));
            ring[r] = static_cast<uint8_t>(c);
            r = (r + 1) & (N - 1);
            ++count;
            continue;
        }
        // Upper 6 bits through the fixed code, lower 6 verbatim.
        const unsigned upper = positions.Decode(bits);
        const unsigned position = (upper << 6) | bits.Get(6);
        unsigned src = (r - position - 1) & (N - 1);
        // A final match that runs past DestSize is cut back.
        const auto j = static_cast<unsigned>(std::min<int64_t>(c - 255 + Threshold, destSize - count));
        // Copying bytewise through the ring lets a match overlap its own output: position 0 with
        // length 5 repeats the last byte five times.
        for (unsigned k = 0; k < j; ++k) {
            const uint8_t b = ring[(src + k) & (N - 1)];
            io.PutByte(b);
            ring[r] = b;
            r = (r + 1) & (N - 1);
        }
        count += j;
    }
}

} // namespace

void LzhufEncode(TCodecIO& io)
{
    auto encoder = std::make_unique<TLzhufEncoder>(io);
    encoder->Run();
}

// The stream has no end mark, so destSize alone ends decoding; zero or less reads nothing.
void LzhufDecode(TCodecIO& io, int32_t destSize)
{
    if (destSize <= 0)
        return;
    LzhufDecodeRun(io, destSize);
}

} // namespace compress_detail
