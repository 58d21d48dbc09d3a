#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SiteFormat.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& b, std::size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

void PutStr(Bytes& b, std::size_t at, const std::string& s)
{
    b[at] = static_cast<uint8_t>(s.size());
    std::memcpy(&b[at + 1], s.data(), s.size());
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Le32(uint32_t v)
{
    Bytes b(4);
    Put32(b, 0, v);
    return b;
}

Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

TBrowserConfig SampleConfig()
{
    TBrowserConfig c;
    c.ArchiveName = "MYSITE.EXE";
    c.ArchiveStart = 509666;
    c.IndexOffset = 90133;
    c.SiteRoot = "C:\\SITE\\";
    c.DllInfo = {381565, 128101, 315840, -2, 4, "LH5", 0};
    c.StartPage = "INDEX.HTM";
    c.MaximizedWindow = true;
    c.ShowMenus = false;
    c.ShowWindowFrame = true;
    c.BackButton = true;
    c.ForwardButton = false;
    c.HomeButton = true;
    c.RefreshButton = false;
    c.PrintButton = false;
    c.FontButton = true;
    return c;
}

} // namespace

TEST(BrowserConfig, GoldenBytesAtEveryOffset)
{
    Bytes want(810, 0);
    PutStr(want, 0, "MYSITE.EXE");
    Put32(want, 256, 509666);
    Put32(want, 260, 90133);
    PutStr(want, 264, "C:\\SITE\\");
    Put32(want, 520, 381565);
    Put32(want, 524, 128101);
    Put32(want, 528, 315840);
    Put32(want, 532, 0xFFFFFFFEu);
    want[536] = 4;
    PutStr(want, 537, "LH5");
    Put32(want, 541, 0);
    PutStr(want, 545, "INDEX.HTM");
    const uint8_t flags[9] = {1, 0, 1, 1, 0, 1, 0, 0, 1};
    std::memcpy(&want[801], flags, 9);

    const TBrowserConfig c = SampleConfig();
    const TBrowserConfigBytes got = EncodeBrowserConfig(c);
    EXPECT_EQ(Bytes(got.begin(), got.end()), want);
    EXPECT_EQ(DecodeBrowserConfig(want.data(), want.size()), c);

    // Garbage in a read record's string tails does not survive a rewrite.
    Bytes dirty = want;
    dirty[0 + 1 + 10] = 'X';
    dirty[264 + 200] = 'Y';
    dirty[545 + 255] = 'W';
    const TBrowserConfig read = DecodeBrowserConfig(dirty.data(), dirty.size());
    EXPECT_EQ(read, c);
    EXPECT_EQ(EncodeBrowserConfig(read), got);
}

TEST(BrowserConfig, LongStringsAreCutToTheirFields)
{
    TBrowserConfig c;
    c.StartPage = std::string(300, 'P');
    c.DllInfo.CompressID = "LH5X";
    const TBrowserConfigBytes b = EncodeBrowserConfig(c);
    EXPECT_EQ(b[545], 255);
    EXPECT_EQ(b[800], 'P');
    EXPECT_EQ(b[537], 3);
    EXPECT_EQ(b[541], 0); // 'X' does not spill into Locked
    const TBrowserConfig back = DecodeBrowserConfig(b.data(), b.size());
    EXPECT_EQ(back.StartPage, std::string(255, 'P'));
    EXPECT_EQ(back.DllInfo.CompressID, "LH5");
}

TEST(BrowserConfig, DecodeChecksWhatItReads)
{
    const TBrowserConfigBytes good = EncodeBrowserConfig(SampleConfig());
    Bytes b(good.begin(), good.end());
    EXPECT_THROW(DecodeBrowserConfig(b.data(), 809), ESiteFormatError);
    EXPECT_THROW(DecodeBrowserConfig(b.data(), 0), ESiteFormatError);

    Bytes longId = b;
    longId[537] = 4;
    EXPECT_THROW(DecodeBrowserConfig(longId.data(), longId.size()), ESiteFormatError);

    // Any non-zero flag byte is true; trailing bytes after the record are ignored.
    Bytes odd = b;
    odd[802] = 7;
    odd.push_back(0xEE);
    EXPECT_TRUE(DecodeBrowserConfig(odd.data(), odd.size()).ShowMenus);
}

TEST(ArchiveIndex, GoldenBlockAndRoundTrip)
{
    TArchiveIndex index;
    index.EntryOffsets = {21, 60, 1000};
    index.Names = {"INDEX.HTM", "IMG\\A.GIF", "B.HTM"};
    const Bytes want = Cat(
        {Le32(3), Le32(21), Le32(60), Le32(1000), Text("INDEX.HTM\r\nIMG\\A.GIF\r\nB.HTM\r\n"), Le32(0)});
    EXPECT_EQ(EncodeArchiveIndex(index), want);

    // In a site program the record stream and the offsets follow the index.
    Bytes inFile = want;
    inFile.insert(inFile.end(), {'K', 'Q', 'D', 'A', 0x1A, 1, 2, 3});
    EXPECT_EQ(DecodeArchiveIndex(inFile.data(), inFile.size(), 1100), index);

    TArchiveIndex empty;
    EXPECT_EQ(EncodeArchiveIndex(empty), Cat({Le32(0), Le32(0)}));
    const Bytes e = EncodeArchiveIndex(empty);
    EXPECT_EQ(DecodeArchiveIndex(e.data(), e.size(), 21).Count(), 0);
}

TEST(ArchiveIndex, WriterRefusesWhatCannotBeReadBack)
{
    const struct {
        std::vector<int32_t> offsets;
        std::vector<std::string> names;
    } cases[] = {
        {{21, 40}, {"A.HTM"}},
        {{21}, {""}},
        {{21}, {"A\r\nB.HTM"}},
        {{21}, {std::string("A\0B", 3)}},
    };
    for (const auto& c : cases) {
        TArchiveIndex index{c.offsets, c.names};
        EXPECT_THROW(EncodeArchiveIndex(index), ESiteFormatError) << c.names[0];
    }
}

TEST(ArchiveIndex, DamagedBlocksRaise)
{
    const Bytes names = Text("A.HTM\r\nB.HTM\r\n");
    const struct {
        const char* what;
        Bytes block;
        int32_t archiveLength;
    } cases[] = {
        {"shorter than count and terminator", Le32(0), 100},
        {"count larger than the bytes", Cat({Le32(1000), Le32(21), Le32(0)}), 100},
        {"negative count", Cat({Le32(0xFFFFFFFF), Le32(0), Le32(0)}), 100},
        {"cut inside the names", Cat({Le32(2), Le32(21), Le32(40), Text("A.HTM\r\nB.H")}), 100},
        {"terminator cut short", Cat({Le32(2), Le32(21), Le32(40), names, Bytes{0, 0}}), 100},
        {"fewer names than offsets", Cat({Le32(2), Le32(21), Le32(40), Text("A.HTM\r\n"), Le32(0)}), 100},
        {"more names than offsets", Cat({Le32(1), Le32(21), names, Le32(0)}), 100},
        {"name without CR LF", Cat({Le32(2), Le32(21), Le32(40), Text("A.HTM\r\nB.HTM"), Le32(0)}), 100},
        {"name ended by LF alone", Cat({Le32(2), Le32(21), Le32(40), Text("A.HTM\nB.HTM\r\n"), Le32(0)}),
         100},
        {"empty name", Cat({Le32(2), Le32(21), Le32(40), Text("\r\nB.HTM\r\n"), Le32(0)}), 100},
        {"offset inside the header", Cat({Le32(2), Le32(20), Le32(40), names, Le32(0)}), 100},
        {"offsets out of order", Cat({Le32(2), Le32(40), Le32(21), names, Le32(0)}), 100},
        {"record past the archive", Cat({Le32(2), Le32(21), Le32(71), names, Le32(0)}), 100},
    };
    for (const auto& c : cases)
        EXPECT_THROW(DecodeArchiveIndex(c.block.data(), c.block.size(), c.archiveLength), ESiteFormatError)
            << c.what;

    // The last case's limit is exact: a record of 25 + 5 bytes at 70 fits 100.
    const Bytes fits = Cat({Le32(2), Le32(21), Le32(70), names, Le32(0)});
    EXPECT_EQ(DecodeArchiveIndex(fits.data(), fits.size(), 100).EntryOffsets[1], 70);
}

TEST(ArchiveIndex, ReadFromAnArchiveStream)
{
    TArchiveIndex index{{21, 50}, {"A.HTM", "B.HTM"}};
    TMemoryStream archive;
    const Bytes body(80, 0xAB);
    archive.WriteBuffer(body.data(), static_cast<int32_t>(body.size()));
    WriteArchiveIndex(archive, index);
    EXPECT_EQ(ReadArchiveIndex(archive, 80), index);
    EXPECT_THROW(ReadArchiveIndex(archive, 20), ESiteFormatError);
    EXPECT_THROW(ReadArchiveIndex(archive, archive.Size() + 1), ESiteFormatError);
    EXPECT_THROW(ReadArchiveIndex(archive, 70), ESiteFormatError); // lands inside the archive data
}

TEST(ConfigOffset, LastFourBytesChecked)
{
    const struct {
        const char* what;
        Bytes file;
        int32_t want; // -1: raises
    } cases[] = {
        {"two copies after a record", Cat({Bytes(30, 7), Le32(10), Le32(10)}), 10},
        {"copies differ", Cat({Bytes(30, 7), Le32(10), Le32(11)}), -1},
        {"offset 0, the program's first byte", Cat({Bytes(30, 7), Le32(0), Le32(0)}), -1},
        {"first byte after the program start", Cat({Bytes(30, 7), Le32(1), Le32(1)}), 1},
        {"offset just before the tail", Cat({Bytes(30, 7), Le32(29), Le32(29)}), 29},
        {"offset at the tail", Cat({Bytes(30, 7), Le32(30), Le32(30)}), -1},
        {"offset past the end", Cat({Bytes(30, 7), Le32(5000), Le32(5000)}), -1},
        {"negative offset", Cat({Bytes(30, 7), Le32(0xFFFFFFF0), Le32(0xFFFFFFF0)}), -1},
        {"cut short", Bytes{1, 0, 0, 0}, -1},
        {"nothing but the tail", Cat({Le32(0), Le32(0)}), -1},
        {"empty", Bytes{}, -1},
    };
    for (const auto& c : cases) {
        TMemoryStream m;
        m.WriteBuffer(c.file.data(), static_cast<int32_t>(c.file.size()));
        if (c.want < 0)
            EXPECT_THROW(ReadConfigOffset(m), ESiteFormatError) << c.what;
        else
            EXPECT_EQ(ReadConfigOffset(m), c.want) << c.what;
    }

    TMemoryStream m;
    WriteConfigOffset(m, 0x01020304);
    EXPECT_EQ(m.Size(), 4);
    EXPECT_EQ(m.Memory()[0], 4);
    EXPECT_EQ(m.Memory()[3], 1);
}
