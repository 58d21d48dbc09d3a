// Whole site programs: written the way a build writes them, read back the
// way the browser reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Compress.h"
#include "DosPath.h"
#include "Joined.h"
#include "MultiFileStream.h"
#include "SampleBytes.h"
#include "SiteBytes.h"
#include "SiteFormat.h"
#include "StreamBytes.h"
#include "TempFolder.h"

namespace {

// What a build leaves, and what the reader must find again.
struct BuiltSite {
    std::string ExePath;
    std::string ArchivePath;
    TBrowserConfig Config;
    int32_t BrowserLength = 0;
    int32_t LibraryStreamLength = 0;
    int32_t ConfigOffset = 0;
    std::string Library;
    std::vector<std::string> StoredNames;
    std::vector<std::string> Contents;
};

class SiteContainerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        files = {
            {"site/INDEX.HTM", SampleBytes(3000, 1, TSampleKind::Text)},
            {"site/IMG/A.GIF", SampleBytes(700, 2, TSampleKind::Noise)},
            {"site/EMPTY.HTM", ""},
            {"site/SUB/PAGE.HTM", SampleBytes(90, 3, TSampleKind::Text)},
        };
        for (const auto& [rel, bytes] : files)
            tmp.Write(rel, bytes);
        tmp.Write("out/.keep", "");
    }

    // The steps of a build, in their order, each opening and closing the file.
    BuiltSite Build(bool separate)
    {
        BuiltSite s;
        s.ExePath = tmp.Dos("out") + "\\MYSITE.EXE";
        s.ArchivePath = separate ? ChangeFileExt(s.ExePath, SiteDbExtension) : s.ExePath;
        TCompressor arc;

        // Browser image and the image-library stream.
        const std::string browser = SampleBytes(1500, 7, TSampleKind::Noise);
        s.Library = SampleBytes(5000, 8, TSampleKind::Text);
        TMemoryStream library, libraryStream;
        library.WriteBuffer(s.Library.data(), static_cast<int32_t>(s.Library.size()));
        library.SetPosition(0);
        arc.CompressSingleStream(libraryStream, library, coLZH5);
        TStreamHeader header;
        EXPECT_TRUE(header.FromBytes(libraryStream.Memory()));
        s.BrowserLength = static_cast<int32_t>(browser.size());
        s.LibraryStreamLength = libraryStream.Size();
        TBrowserConfig& c = s.Config;
        // clang-format off
        c.DllInfo = {s.BrowserLength + TStreamHeader::Size, s.LibraryStreamLength - TStreamHeader::Size,
                     header.FullSize, static_cast<int32_t>(header.CheckSum), static_cast<uint8_t>(coLZH5),
                     header.Id(), header.Locked};
        // clang-format on
        {
            TMemoryStream image;
            image.WriteBuffer(browser.data(), s.BrowserLength);
            libraryStream.SaveToStream(image);
            image.SaveToFile(s.ExePath);
            c.ArchiveStart = separate ? 0 : image.Size();
        }

        // The archive.
        arc.SetTargetPath(tmp.Dos("site"));
        TStringList list;
        for (const auto& [rel, bytes] : files) {
            list.Add(tmp.Dos(rel));
            s.Contents.push_back(bytes);
        }
        {
            TqrvMultiFileStream out(s.ArchivePath, separate ? fmCreate : fmOpenReadWrite | fmShareExclusive);
            arc.CompressFileList(out, list, coLZH5);
        }
        s.StoredNames = LinesOf(list);

        // The index, from the archive's own directory.
        c.IndexOffset = AppendArchiveIndex(s.ArchivePath, c.ArchiveStart, arc);

        // The record and the two offsets.
        c.ArchiveName = ExtractFileName(s.ArchivePath);
        c.SiteRoot = arc.TargetPath();
        c.StartPage = list[0];
        c.MaximizedWindow = c.ShowMenus = c.HomeButton = c.FontButton = true;
        {
            TqrvMultiFileStream out(s.ExePath, fmOpenReadWrite | fmShareExclusive);
            s.ConfigOffset = out.Base;
            WriteConfigStream(out, c, arc);
            WriteConfigOffset(out, s.ConfigOffset);
        }
        {
            TqrvMultiFileStream out(s.ExePath, fmOpenReadWrite | fmShareExclusive);
            WriteConfigOffset(out, s.ConfigOffset);
        }
        return s;
    }

    static void ExpectSite(const std::string& exePath, const BuiltSite& want)
    {
        const TSiteReadBack r = ReadBackSite(exePath);
        EXPECT_EQ(r.Config, want.Config);
        EXPECT_EQ(r.Library, want.Library);
        EXPECT_EQ(r.Index.Names, want.StoredNames);
        ASSERT_FALSE(r.Index.EntryOffsets.empty());
        EXPECT_EQ(r.Index.EntryOffsets[0], FirstEntryOffset);
        EXPECT_EQ(r.Contents, want.Contents);
    }

    TempFolder tmp;
    std::vector<std::pair<std::string, std::string>> files;
};

} // namespace

TEST_F(SiteContainerTest, ArchiveInsideTheProgram)
{
    const BuiltSite s = Build(false);
    EXPECT_EQ(s.StoredNames,
              (std::vector<std::string>{"INDEX.HTM", "IMG\\A.GIF", "EMPTY.HTM", "SUB\\PAGE.HTM"}));
    EXPECT_EQ(s.Config.ArchiveName, "MYSITE.EXE");
    EXPECT_EQ(s.Config.StartPage, "INDEX.HTM");
    EXPECT_EQ(s.Config.SiteRoot, tmp.Dos("site") + "\\");

    const std::string file = tmp.Read("out/MYSITE.EXE");
    const std::size_t size = file.size();
    // Browser, library stream, archive, index, record stream, K, K.
    EXPECT_EQ(file.compare(s.BrowserLength, 5, "KQDA\x1A"), 0);
    EXPECT_EQ(s.Config.ArchiveStart, s.BrowserLength + s.LibraryStreamLength);
    EXPECT_EQ(file.compare(static_cast<std::size_t>(s.Config.ArchiveStart), 5, "KQDA\x1A"), 0);
    EXPECT_EQ(static_cast<uint8_t>(file[static_cast<std::size_t>(s.Config.ArchiveStart) + 12]), 1); // caMulti
    EXPECT_GT(s.ConfigOffset, s.Config.ArchiveStart + s.Config.IndexOffset);
    EXPECT_EQ(file.compare(static_cast<std::size_t>(s.ConfigOffset), 5, "KQDA\x1A"), 0); // record is coded
    EXPECT_EQ(Le32At(file, size - 8), static_cast<uint32_t>(s.ConfigOffset));
    EXPECT_EQ(Le32At(file, size - 4), static_cast<uint32_t>(s.ConfigOffset));
    // The index ends with its four zero bytes right where the record stream begins.
    EXPECT_EQ(Le32At(file, static_cast<std::size_t>(s.ConfigOffset) - 4), 0u);
    EXPECT_EQ(Le32At(file, static_cast<std::size_t>(s.Config.ArchiveStart + s.Config.IndexOffset)), 4u);

    ExpectSite(s.ExePath, s);
}

TEST_F(SiteContainerTest, SeparateDataFile)
{
    const BuiltSite s = Build(true);
    EXPECT_EQ(s.Config.ArchiveName, "MYSITE.DB");
    EXPECT_EQ(s.Config.ArchiveStart, 0);

    // The program ends right after the library stream with the record and the offsets.
    const std::string exe = tmp.Read("out/MYSITE.EXE");
    EXPECT_EQ(s.ConfigOffset, s.BrowserLength + s.LibraryStreamLength);
    EXPECT_LE(exe.size(), static_cast<std::size_t>(s.ConfigOffset) + BrowserConfigSize + ConfigTailSize);
    // The data file is the archive and the index, nothing after it.
    const std::string db = tmp.Read("out/MYSITE.DB");
    EXPECT_EQ(db.compare(0, 5, "KQDA\x1A"), 0);
    const std::size_t indexLength = 4 + 4 * s.StoredNames.size() + 4 +
        std::string("INDEX.HTM\r\nIMG\\A.GIF\r\nEMPTY.HTM\r\nSUB\\PAGE.HTM\r\n").size();
    EXPECT_EQ(db.size(), static_cast<std::size_t>(s.Config.IndexOffset) + indexLength);

    ExpectSite(s.ExePath, s);

    // Renamed after the build, the program still finds its record, but looks
    // for the archive under the name the record gives.
    tmp.Write("out/RENAMED.EXE", exe);
    ExpectSite(tmp.Dos("out") + "\\RENAMED.EXE", s);
}

TEST(SiteConfigStream, RawRecordReadAtK)
{
    TBrowserConfig c;
    c.ArchiveName = "RAW.EXE";
    c.StartPage = "A\\B.HTM";
    c.IndexOffset = 77;
    c.PrintButton = true;
    const TBrowserConfigBytes record = EncodeBrowserConfig(c);

    TMemoryStream file;
    const std::string prefix = SampleBytes(123, 5, TSampleKind::Noise);
    file.WriteBuffer(prefix.data(), static_cast<int32_t>(prefix.size()));
    const int32_t k = file.Size();
    file.WriteBuffer(record.data(), BrowserConfigSize);
    WriteConfigOffset(file, k);
    WriteConfigOffset(file, k);
    TCompressor arc;
    EXPECT_EQ(ReadSiteConfig(file, arc), c);

    // The writer codes the record, and the coded stream reads back the same.
    TMemoryStream coded;
    coded.WriteBuffer(prefix.data(), static_cast<int32_t>(prefix.size()));
    WriteConfigStream(coded, c, arc);
    EXPECT_LT(coded.Size() - k, BrowserConfigSize);
    WriteConfigOffset(coded, k);
    WriteConfigOffset(coded, k);
    EXPECT_EQ(ReadSiteConfig(coded, arc), c);

    // A record that coding would not shrink is written as its plain bytes.
    TBrowserConfig noisy = c;
    noisy.ArchiveName = SampleBytes(255, 11, TSampleKind::Noise);
    noisy.SiteRoot = SampleBytes(255, 12, TSampleKind::Noise);
    noisy.StartPage = SampleBytes(255, 13, TSampleKind::Noise);
    TMemoryStream plain;
    plain.WriteBuffer(prefix.data(), static_cast<int32_t>(prefix.size()));
    WriteConfigStream(plain, noisy, arc);
    ASSERT_EQ(plain.Size() - k, BrowserConfigSize);
    const TBrowserConfigBytes want = EncodeBrowserConfig(noisy);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), plain.Memory() + k));
    WriteConfigOffset(plain, k);
    WriteConfigOffset(plain, k);
    EXPECT_EQ(ReadSiteConfig(plain, arc), noisy);
}

TEST_F(SiteContainerTest, DamagedTailsRaise)
{
    const BuiltSite s = Build(false);
    const std::string good = tmp.Read("out/MYSITE.EXE");
    // Replaces the record stream by a raw record with one field changed.
    const auto withRecord = [&](std::string& f, const std::function<void(TBrowserConfig&)>& change) {
        TBrowserConfig c = s.Config;
        change(c);
        PutRawRecord(f, s.ConfigOffset, c);
    };
    const std::size_t indexAt = static_cast<std::size_t>(s.Config.ArchiveStart + s.Config.IndexOffset);

    const struct {
        const char* what;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"cut short by one byte", [](std::string& f) { f.pop_back(); }},
        {"cut inside the record stream",
         [&](std::string& f) { f.resize(static_cast<std::size_t>(s.ConfigOffset) + 10); }},
        {"cut to a few bytes", [](std::string& f) { f.resize(6); }},
        {"offset past the end",
         [&](std::string& f) { SetConfigOffsets(f, static_cast<uint32_t>(f.size() + 100)); }},
        {"offset into the tail",
         [&](std::string& f) { SetConfigOffsets(f, static_cast<uint32_t>(f.size() - 8)); }},
        {"negative offset", [&](std::string& f) { SetConfigOffsets(f, 0x80000000u); }},
        {"offset 0 (a bare program's zero tail)", [&](std::string& f) { SetConfigOffsets(f, 0); }},
        {"offset far before the tail",
         [&](std::string& f) { SetConfigOffsets(f, static_cast<uint32_t>(s.Config.ArchiveStart)); }},
        {"the two offsets differ",
         [&](std::string& f) { Put32At(f, f.size() - 8, static_cast<uint32_t>(s.ConfigOffset) + 1); }},
        {"raw record of 809 bytes", [&](std::string& f) { PutRawRecord(f, s.ConfigOffset, s.Config, 809); }},
        {"raw record of 811 bytes", [&](std::string& f) { PutRawRecord(f, s.ConfigOffset, s.Config, 811); }},
        {"raw record shorter than 810",
         [&](std::string& f) { SetConfigOffsets(f, static_cast<uint32_t>(f.size() - 8 - 500)); }},
        {"coded record of another size",
         [&](std::string& f) { Put32At(f, static_cast<std::size_t>(s.ConfigOffset) + 8, 100000000); }},
        {"index count too large", [&](std::string& f) { Put32At(f, indexAt, 1000); }},
        {"index count negative", [&](std::string& f) { Put32At(f, indexAt, 0xFFFFFFFFu); }},
        {"index offsets out of order", [&](std::string& f) { Put32At(f, indexAt + 8, 21); }},
        {"index name differs from its entry",
         [&](std::string& f) { f[f.find("EMPTY.HTM\r\n", indexAt) + 4] = 'X'; }},
        {"index offset inside another entry",
         [&](std::string& f) { Put32At(f, indexAt + 16, Le32At(f, indexAt + 16) + 1); }},
        {"index offset past the archive",
         [&](std::string& f) { withRecord(f, [](TBrowserConfig& c) { c.IndexOffset = 1 << 30; }); }},
        {"index offset inside the header",
         [&](std::string& f) { withRecord(f, [](TBrowserConfig& c) { c.IndexOffset = 3; }); }},
        {"library outside the file",
         [&](std::string& f) {
             withRecord(f, [](TBrowserConfig& c) { c.DllInfo.CompressedSize = 1 << 30; });
         }},
        {"library method unknown",
         [&](std::string& f) { withRecord(f, [](TBrowserConfig& c) { c.DllInfo.CompressMethod = 9; }); }},
    };
    for (const auto& c : cases) {
        std::string bad = good;
        c.damage(bad);
        tmp.Write("out/MYSITE.EXE", bad);
        EXPECT_THROW(ReadBackSite(s.ExePath), ESiteFormatError) << c.what;
    }

    tmp.Write("out/MYSITE.EXE", good);
    ExpectSite(s.ExePath, s);
}
