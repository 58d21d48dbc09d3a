// Canonical prefix codes: code assignment and the table decoder.
#include "Compress_codec.h"

namespace compress_detail {

namespace {
constexpr uint16_t EmptySlot = 0xFFFF;
}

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

TCodeTable::TCodeTable(int maxSymbols, int tableBits)
    : FMax(maxSymbols), FTableBits(tableBits), FTable(new uint16_t[std::size_t{1} << tableBits]),
      FLen(new uint8_t[static_cast<std::size_t>(maxSymbols)]()),
      FLeft(new uint16_t[2 * static_cast<std::size_t>(maxSymbols)]),
      FRight(new uint16_t[2 * static_cast<std::size_t>(maxSymbols)])
{
    SetSingle(1, 0);
}

void TCodeTable::SetSingle(int n, unsigned symbol)
{
    if (n < 1 || n > FMax || symbol >= static_cast<unsigned>(n))
        throw ELZHBadDecodeTable();
    FN = static_cast<unsigned>(n);
    std::memset(FLen.get(), 0, static_cast<std::size_t>(n));
    const std::size_t size = std::size_t{1} << FTableBits;
    for (std::size_t i = 0; i < size; ++i)
        FTable[i] = static_cast<uint16_t>(symbol);
}

void TCodeTable::Build(int n, const uint8_t* lengths)
{
    if (n < 1 || n > FMax)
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
    if (total != (uint32_t{1} << MaxCodeLength))
        throw ELZHBadDecodeTable();

    FN = static_cast<unsigned>(n);
    std::memcpy(FLen.get(), lengths, static_cast<std::size_t>(n));
    uint16_t codes[1024];
    MakeCanonicalCodes(n, lengths, codes);
    const std::size_t size = std::size_t{1} << FTableBits;
    for (std::size_t i = 0; i < size; ++i)
        FTable[i] = EmptySlot;

    const int b = FTableBits;
    unsigned nextNode = FN;
    const unsigned nodeLimit = 2 * static_cast<unsigned>(FMax);
    for (int s = 0; s < n; ++s) {
        const int len = lengths[s];
        if (len == 0)
            continue;
        const unsigned code16 = static_cast<unsigned>(codes[s]) << (MaxCodeLength - len);
        if (len <= b) {
            const unsigned first = code16 >> (MaxCodeLength - b);
            const unsigned cnt = 1u << (b - len);
            for (unsigned i = 0; i < cnt; ++i)
                FTable[first + i] = static_cast<uint16_t>(s);
            continue;
        }
        uint16_t* slot = &FTable[code16 >> (MaxCodeLength - b)];
        unsigned mask = 1u << (MaxCodeLength - 1 - b);
        for (int i = len - b; i > 0; --i, mask >>= 1) {
            if (*slot == EmptySlot) {
                if (nextNode >= nodeLimit)
                    throw ELZHBadDecodeTable();
                FLeft[nextNode] = FRight[nextNode] = EmptySlot;
                *slot = static_cast<uint16_t>(nextNode++);
            } else if (*slot < FN) {
                throw ELZHBadDecodeTable();
            }
            slot = (code16 & mask) ? &FRight[*slot] : &FLeft[*slot];
        }
        if (*slot != EmptySlot)
            throw ELZHBadDecodeTable();
        *slot = static_cast<uint16_t>(s);
    }
}

unsigned TCodeTable::Walk(unsigned node, unsigned peek) const
{
    unsigned mask = 1u << (MaxCodeLength - 1 - FTableBits);
    while (node >= FN) {
        if (node == EmptySlot || mask == 0)
            throw ELZHBadDecodeTable();
        node = (peek & mask) ? FRight[node] : FLeft[node];
        mask >>= 1;
    }
    return node;
}

} // namespace compress_detail
