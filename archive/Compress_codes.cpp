// Prefix codes: the length-limited code builder of the -lh5- encoder, canonical
// code assignment and the table decoder.
#include "Compress_codec.h"

namespace compress_detail {

namespace {
constexpr uint16_t EmptySlot = 0x7FF; // no symbol and no node: a value no table reaches
}

// Counts the codes of each length, derives the first code of each length, then hands codes out in
// symbol order. Lengths 2, 1, 2 give first codes 0 and 2, so the symbols get 10, 0 and 11 in
// binary. Lengths index the count array, so none may exceed MaxCodeLength.
void MakeCanonicalCodes(int n, const uint8_t* lengths, uint16_t* codes)
{
    unsigned count[MaxCodeLength + 1] = {};
    for (int i = 0; i < n; ++i)
        ++count[lengths[i]];
    uint16_t start[MaxCodeLength + 2] = {};
    for (int len = 1; len <= MaxCodeLength; ++len)
        start[len + 1] = static_cast<uint16_t>((start[len] + count[len]) << 1);
    for (int i = 0; i < n; ++i)
        codes[i] = lengths[i] == 0 ? 0 : start[lengths[i]]++;
}

void TCodeBuilder::DownHeap(int i)
{
    const int k = FHeap[i];
    int j;
    while ((j = 2 * i) <= FHeapSize) {
        if (j < FHeapSize && FFreq[FHeap[j]] > FFreq[FHeap[j + 1]])
            ++j;
        if (FFreq[k] <= FFreq[FHeap[j]])
            break;
        FHeap[i] = FHeap[j];
        i = j;
    }
    FHeap[i] = static_cast<int16_t>(k);
}

// Walks the finished tree; ids below FN are leaves. Leaves deeper than 16 are counted as 16, which
// Make then has to repair.
void TCodeBuilder::CountLen(int node, int depth)
{
    if (node < FN) {
        ++FLenCount[depth < 16 ? depth : 16];
    } else {
        CountLen(FLeft[node], depth + 1);
        CountLen(FRight[node], depth + 1);
    }
}

// Builds a Huffman tree and returns its root, which is N or more. With fewer than two used symbols
// it returns the symbol itself, with every length 0. Inner nodes store their sums in freq from
// index N on, so that array needs room for up to 2 * N - 1 entries.
int TCodeBuilder::Make(int n, uint16_t* freq, uint8_t* len, uint16_t* code)
{
    FN = n;
    FFreq = freq;
    FHeapSize = 0;
    // Makes symbol 0 the result when no frequency is set.
    FHeap[1] = 0;
    for (int i = 0; i < n; ++i) {
        len[i] = 0;
        if (freq[i])
            FHeap[++FHeapSize] = static_cast<int16_t>(i);
    }
    if (FHeapSize < 2) {
        code[FHeap[1]] = 0;
        return FHeap[1];
    }
    for (int i = FHeapSize / 2; i >= 1; --i)
        DownHeap(i);
    uint16_t order[lh5::NC]; // symbols in extraction order
    int sorted = 0;
    int avail = n;
    int k;
    do {
        const int i = FHeap[1];
        if (i < n)
            order[sorted++] = static_cast<uint16_t>(i);
        // The last heap entry replaces the extracted one, and sifting it down brings the second
        // rarest to the top.
        FHeap[1] = FHeap[FHeapSize--];
        DownHeap(1);
        const int j = FHeap[1];
        if (j < n)
            order[sorted++] = static_cast<uint16_t>(j);
        k = avail++;
        freq[k] = static_cast<uint16_t>(freq[i] + freq[j]);
        // The new node overwrites the second entry in place, so each round shrinks the heap by
        // one.
        FHeap[1] = static_cast<int16_t>(k);
        DownHeap(1);
        FLeft[k] = static_cast<uint16_t>(i);
        FRight[k] = static_cast<uint16_t>(j);
    } while (FHeapSize > 1);

    for (auto& c : FLenCount)
        c = 0;
    CountLen(k, 0);
    unsigned cum = 0;
    // Adds up the code space in units of a 16-bit code. A complete tree gives 65536, which the
    // mask turns into 0; what remains is the excess caused by clamping.
    for (int i = 16; i > 0; --i)
        cum += static_cast<unsigned>(FLenCount[i]) << (16 - i);
    cum &= 0xFFFF;
    if (cum != 0) {
        // Dropping CUM codes of length 16 removes the excess, and each round below wins one code
        // back by splitting a shorter one in two. Example: 18 symbols at depths 1 to 16, 17 and 17
        // clamp to three codes of 16 and an excess of 1. Three becomes two, then the code of 15
        // turns into two of 16, giving four and again 18 codes.
        FLenCount[16] = static_cast<uint16_t>(FLenCount[16] - cum);
        do {
            for (int i = 15; i > 0; --i) {
                if (FLenCount[i] != 0) {
                    --FLenCount[i];
                    FLenCount[i + 1] = static_cast<uint16_t>(FLenCount[i + 1] + 2);
                    break;
                }
            }
        } while (--cum);
    }
    int next = 0;
    // The order array starts with the rarest symbols, so they take the longest lengths.
    for (int i = 16; i > 0; --i)
        for (int c = FLenCount[i]; c > 0; --c)
            len[order[next++]] = static_cast<uint8_t>(i);
    MakeCanonicalCodes(n, len, code);
    return k;
}

// Fills the table with one symbol and a length of zero. N is checked first because it sizes the
// memset.
template <int MaxSymbols, int TableBits>
void TCodeTable<MaxSymbols, TableBits>::SetSingle(int n, unsigned symbol)
{
    if (n < 1 || n > MaxSymbols || symbol >= static_cast<unsigned>(n))
        throw ELZHBadDecodeTable();
    FN = static_cast<unsigned>(n);
    std::memset(FLen, 0, static_cast<std::size_t>(n));
    const std::size_t size = std::size_t{1} << TableBits;
    for (std::size_t i = 0; i < size; ++i)
        FTable[i] = static_cast<uint16_t>(symbol);
}

// Codes of up to TableBits bits are resolved by the table alone; longer ones continue from their
// slot through FLeft and FRight, one bit per node.
template <int MaxSymbols, int TableBits>
void TCodeTable<MaxSymbols, TableBits>::Build(int n, const uint8_t* lengths)
{
    if (n < 1 || n > MaxSymbols)
        throw ELZHBadDecodeTable();
    uint32_t total = 0;
    for (int i = 0; i < n; ++i) {
        if (lengths[i] > MaxCodeLength)
            throw ELZHBadDecodeTable();
        if (lengths[i] != 0)
            total += uint32_t{1} << (MaxCodeLength - lengths[i]);
    }
    // Only complete prefix codes; all lengths 0 decodes symbol 0 without bits.
    if (total == 0) {
        SetSingle(n, 0);
        return;
    }
    // Too small a sum leaves bit patterns without a symbol, too large a one makes codes overlap.
    if (total != (uint32_t{1} << MaxCodeLength))
        throw ELZHBadDecodeTable();

    FN = static_cast<unsigned>(n);
    std::memcpy(FLen, lengths, static_cast<std::size_t>(n));
    uint16_t codes[1024];
    MakeCanonicalCodes(n, lengths, codes);
    const std::size_t size = std::size_t{1} << TableBits;
    for (std::size_t i = 0; i < size; ++i)
        FTable[i] = EmptySlot;

    const int b = TableBits;
    // Node ids start where symbols end, so a comparison with FN tells them apart.
    unsigned nextNode = FN;
    const unsigned nodeLimit = 2 * static_cast<unsigned>(MaxSymbols);
    for (int s = 0; s < n; ++s) {
        const int len = lengths[s];
        if (len == 0)
            continue;
        const unsigned code16 = static_cast<unsigned>(codes[s]) << (MaxCodeLength - len);
        if (len <= b) {
            // A short code owns every slot that begins with it. In an 8-bit table the 3-bit code
            // 101 fills the 32 slots from 160 to 191.
            const unsigned first = code16 >> (MaxCodeLength - b);
            const unsigned cnt = 1u << (b - len);
            for (unsigned i = 0; i < cnt; ++i)
                FTable[first + i] = static_cast<uint16_t>(s | len << LengthShift);
            continue;
        }
        uint16_t* slot = &FTable[code16 >> (MaxCodeLength - b)];
        // Selects the first code bit that the table index did not use.
        unsigned mask = 1u << (MaxCodeLength - 1 - b);
        for (int i = len - b; i > 0; --i, mask >>= 1) {
            if (*slot == EmptySlot) {
                if (nextNode >= nodeLimit)
                    throw ELZHBadDecodeTable();
                FLeft[nextNode] = FRight[nextNode] = EmptySlot;
                *slot = static_cast<uint16_t>(nextNode++);
            } else if ((*slot & ValueMask) < FN) {
                throw ELZHBadDecodeTable();
            }
            slot = (code16 & mask) ? &FRight[*slot] : &FLeft[*slot];
        }
        if (*slot != EmptySlot)
            throw ELZHBadDecodeTable();
        *slot = static_cast<uint16_t>(s);
    }
}

// Follows the bits after the table index until a value below FN, a symbol, is reached. EmptySlot
// is above any FN, so it enters the loop and is caught before it can index a node.
template <int MaxSymbols, int TableBits>
unsigned TCodeTable<MaxSymbols, TableBits>::Walk(unsigned node, unsigned peek) const
{
    unsigned mask = 1u << (MaxCodeLength - 1 - TableBits);
    while (node >= FN) {
        if (node == EmptySlot || mask == 0)
            throw ELZHBadDecodeTable();
        node = (peek & mask) ? FRight[node] : FLeft[node];
        mask >>= 1;
    }
    return node;
}

// The tables of the -lh5- decoder and LZHUF's position code.
template class TCodeTable<lh5::NC, 12>;
template class TCodeTable<lh5::NT, 8>;
template class TCodeTable<64, 8>;

} // namespace compress_detail
