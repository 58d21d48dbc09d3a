// Our LH5 and LZHUF streams against the peer tools: lhasa checks and
// expands our data wrapped in a minimal LHA header; our decoder expands
// the -lh5- entries that jlha writes.
#include <gtest/gtest.h>

#include "ArchiveTestUtil.h"

namespace {

// Works bit by bit, low bit first, from a start value of 0 and with no final inversion, which is
// the CRC-16 that LHA headers carry. Empty data gives 0; the single byte 0x01 gives 0xC0C1.
uint16_t Crc16(const Bytes& data)
{
    uint16_t crc = 0;
    for (uint8_t b : data) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

// Appends the low byte first, as LHA stores its numbers: 0x1234 becomes 34 12. Bits above the
// lowest 16 are dropped by the casts.
void Put16(Bytes& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(Bytes& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// An LHA archive of one entry with a level-0 or level-1 header.
Bytes LhaArchive(int level, const std::string& method, const std::string& name, const Bytes& coded,
                 const Bytes& original)
{
    // Collects the bytes that the header checksum covers, from the method id on. The size and
    // checksum bytes that precede them depend on the finished h, so they are set last.
    Bytes h;
    h.insert(h.end(), method.begin(), method.end());
    Put32(h, static_cast<uint32_t>(coded.size())); // level 1: plus the (empty) extension headers
    Put32(h, static_cast<uint32_t>(original.size()));
    Put32(h, 0x5A8C0000); // a DOS date and time
    h.push_back(0x20);
    h.push_back(static_cast<uint8_t>(level));
    h.push_back(static_cast<uint8_t>(name.size()));
    h.insert(h.end(), name.begin(), name.end());
    // The CRC is taken over the original data, not the coded bytes, so a reader can check it only
    // after expanding.
    Put16(h, Crc16(original));
    if (level == 1) {
        h.push_back('U');
        Put16(h, 0); // no extension header
    }
    uint8_t sum = 0;
    for (uint8_t v : h)
        sum = static_cast<uint8_t>(sum + v);
    // The extra byte at the end stays 0: read as the size of a next header, it ends the archive.
    Bytes a(2 + h.size() + coded.size() + 1, 0);
    // The size leaves out these first two bytes and must fit in one byte. With the name DATA.BIN
    // it is 30 at level 0 and 33 at level 1; a much longer name would wrap it.
    a[0] = static_cast<uint8_t>(h.size());
    a[1] = sum;
    std::copy(h.begin(), h.end(), a.begin() + 2);
    std::copy(coded.begin(), coded.end(), a.begin() + 2 + static_cast<long>(h.size()));
    return a;
}

struct Sample {
    const char* name;
    Bytes data;
};

std::vector<Sample> Samples()
{
    Bytes runs;
    // Run lengths grow from 50 to 1493 bytes, 30860 in all. Neighbouring runs differ in their
    // letter, so no two merge.
    for (int i = 0; i < 40; ++i)
        runs.insert(runs.end(), static_cast<std::size_t>(50 + 37 * i), static_cast<uint8_t>('a' + i % 26));
    return {
        {"empty", {}},
        {"one byte", ToBytes("A")},
        {"runs", runs},
        {"text longer than the window", TextSample(50000)},
        {"many blocks", TextSample(700000)},
        {"incompressible", Incompressible(30000)},
    };
}

} // namespace

TEST(Interop, LhasaChecksAndExpandsOurStreams)
{
    if (!HaveTool("lhasa"))
        GTEST_SKIP() << "lhasa is not installed";
    TempFolder dir;
    const std::string archive = dir.Host("ours.lzh");
    struct Method {
        TCompressionMethod method;
        const char* lhaId;
    } methods[] = {{coLZH5, "-lh5-"}, {coLZH, "-lh1-"}};
    for (const auto& m : methods) {
        for (const auto& s : Samples()) {
            // Coded once per sample: the same stream goes under both header levels.
            const Bytes coded = EncodeRaw(m.method, s.data);
            for (int level : {0, 1}) {
                SCOPED_TRACE(std::string(m.lhaId) + " level " + std::to_string(level) + ": " + s.name);
                WriteFile(archive, LhaArchive(level, m.lhaId, "DATA.BIN", coded, s.data));
                std::string out;
                EXPECT_EQ(RunCommand("lhasa t '" + archive + "' 2>&1", &out), 0) << out;
                // The expanded data comes on standard output, so messages are kept out of it; the
                // next check compares it byte for byte.
                EXPECT_EQ(RunCommand("lhasa pq '" + archive + "' 2>/dev/null", &out), 0);
                EXPECT_TRUE(ToBytes(out) == s.data) << "expanded " << out.size() << " of " << s.data.size();
            }
        }
    }
}

TEST(Interop, LhasaRejectsADamagedStream)
{
    if (!HaveTool("lhasa"))
        GTEST_SKIP() << "lhasa is not installed";
    // The check above is meaningful only if a wrong stream fails it.
    TempFolder dir;
    const Bytes data = TextSample(20000);
    Bytes coded = EncodeRaw(coLZH5, data);
    // Flips one bit in the middle of the coded data. The header is built from the undamaged
    // original, so its sizes, CRC and checksum are right and only the stream is wrong.
    coded[coded.size() / 2] ^= 0x10;
    WriteFile(dir.Host("bad.lzh"), LhaArchive(0, "-lh5-", "DATA.BIN", coded, data));
    EXPECT_NE(RunCommand("lhasa t '" + dir.Host("bad.lzh") + "' >/dev/null 2>&1"), 0);
}

TEST(Interop, WeExpandJlhaEntries)
{
    if (!HaveTool("jlha"))
        GTEST_SKIP() << "jlha is not installed";
    TempFolder dir;
    std::vector<Sample> samples = Samples();
    std::string names;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        std::string name = std::to_string(i);
        name.insert(0, 1, 'f');
        name += ".bin";
        WriteFile(dir.Host(name), samples[i].data);
        names += " " + name;
    }
    std::string out;
    // Run inside the folder, so that plain names f0.bin to f5.bin suffice. The rest reads
    // peer.lzh, hence the ASSERT.
    ASSERT_EQ(RunCommand("cd '" + dir.Path() + "' && jlha a peer.lzh" + names + " 2>&1", &out), 0) << out;
    const Bytes a = ReadFile(dir.Host("peer.lzh"));

    // Level-2 headers: total header size, method, sizes; the data follows.
    int lh5Entries = 0;
    std::size_t p = 0;
    // The furthest fixed field read below is the level byte at p + 20, so 24 remaining bytes keep
    // each of these reads in range. A shorter tail, such as a lone end byte, stops the walk.
    while (p + 24 <= a.size()) {
        const std::size_t headerSize = a[p] | a[p + 1] << 8;
        if (headerSize == 0)
            break;
        ASSERT_EQ(a[p + 20], 2) << "level-2 header expected";
        const std::string method(a.begin() + static_cast<long>(p) + 2, a.begin() + static_cast<long>(p) + 7);
        // Each byte is widened to uint32_t before the shift; a plain byte would be promoted to
        // int, and a top byte of 0x80 or more would reach its sign bit.
        auto get32 = [&](std::size_t at) {
            return uint32_t{a[at]} | uint32_t{a[at + 1]} << 8 | uint32_t{a[at + 2]} << 16 |
                uint32_t{a[at + 3]} << 24;
        };
        const uint32_t packed = get32(p + 7);
        const uint32_t original = get32(p + 11);
        // The name is in extension header 1: find which sample this is by size.
        ASSERT_LE(p + headerSize + packed, a.size());
        const Bytes data(a.begin() + static_cast<long>(p + headerSize),
                         a.begin() + static_cast<long>(p + headerSize + packed));
        // Entries with another method are passed over here, but the step at the end of the loop
        // still moves past their data.
        if (method == "-lh5-") {
            ++lh5Entries;
            const Bytes expanded = DecodeRaw(coLZH5, data, static_cast<int32_t>(original));
            bool matched = false;
            // Compares by content with each sample, so the order and names of the entries do not
            // matter.
            for (const auto& s : samples)
                matched = matched || expanded == s.data;
            EXPECT_TRUE(matched) << "entry of " << original << " bytes";
        }
        p += headerSize + packed;
    }
    // The runs and both texts are compressible: jlha codes them with -lh5-.
    EXPECT_GE(lh5Entries, 3);
}
