// Archive entries coded by worker threads: the archive and the list must be
// byte for byte those of a one-thread run, whatever the file handler does.
#include <gtest/gtest.h>

#include <filesystem>

#include "ArchiveTestUtil.h"
#include "DosPath.h"
#include "Joined.h"

namespace {

// Everything one Compress call yields that may not depend on the number of threads.
struct TArchiveRun {
    Bytes Archive;
    std::vector<std::string> List;
    std::vector<std::string> Offered; // names the handler saw, in order
};

// A site of many small files of every kind, and the odd ones: missing, a
// folder, a dangling link, empty, incompressible, runs.
class ParallelSite : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        // Ends in a backslash so that names can be appended directly; the same string is the
        // compressor's target path.
        Root = HostToDosPath(Dir.Path()) + "\\";
        fs::create_directories(Dir.Path() + "/img");
        for (int i = 0; i < 40; ++i) {
            const std::string name = "PAGE" + std::to_string(i) + ".HTM";
            // Every third page, 14 of the 40, is incompressible, with its own seed. Sizes differ
            // from page to page, from 500 to 14578 bytes, so entries in a wrong order would change
            // the archive.
            Bytes data = i % 3 == 0
                ? Incompressible(500 + 97 * static_cast<std::size_t>(i), static_cast<uint32_t>(i + 1))
                : TextSample(2000 + 331 * static_cast<std::size_t>(i));
            WriteFile(Dir.Host(name), data);
            Files.push_back(Root + name);
            // No such file is ever written; it follows PAGE5.HTM in the list.
            if (i == 5)
                Files.push_back(Root + "MISSING.HTM");
            if (i == 9) {
                fs::create_directory(Dir.Host("FOLDER.GIF"));
                Files.push_back(Root + "FOLDER.GIF");
            }
            if (i == 13) {
                // The link's target does not exist. On disk the name is in lower case and in the
                // list in upper case, as with the other odd files.
                fs::create_symlink(Dir.Host("nowhere"), Dir.Host("dangling.gif"));
                Files.push_back(Root + "DANGLING.GIF");
            }
            if (i == 17) {
                WriteFile(Dir.Host("img/empty.gif"), {});
                Files.push_back(Root + "IMG\\EMPTY.GIF");
            }
        }
        WriteFile(Dir.Host("runs.bmp"), Bytes(200000, 7));
        Files.push_back(Root + "RUNS.BMP");
    }

    TArchiveRun Compress(int threads, TCompressionMethod m, int32_t key, const TFilenameCheckEvent& handler)
    {
        TCompressor comp;
        comp.CodingThreads = threads;
        comp.Key = key;
        comp.SetTargetPath(Root);
        TArchiveRun run;
        // The handler is wrapped so that each name is recorded before the handler can change or
        // clear it. With an empty handler OnCheckFile is left unset and Offered stays empty.
        if (handler)
            comp.OnCheckFile = [&](std::string& path, TCProcessMode mode) {
                run.Offered.push_back(path);
                handler(path, mode);
            };
        // A new list for each run, because compressing rewrites it: full paths go in, and the
        // names read back no longer have the root.
        TStringList list;
        for (const std::string& f : Files)
            list.Add(f);
        TMemoryStream dst;
        comp.CompressFileList(dst, list, m);
        run.Archive = StreamBytes(dst);
        run.List = LinesOf(list);
        return run;
    }

    TempFolder Dir;
    std::string Root;
    std::vector<std::string> Files;
};

} // namespace

TEST_F(ParallelSite, ByteIdenticalToOneThread)
{
    struct Handler {
        const char* Name;
        TFilenameCheckEvent Fn;
    };
    int n = 0;
    const Handler handlers[] = {
        {"no handler", {}},
        {"renames and skips",
         [&n](std::string& path, TCProcessMode) {
             ++n;
             if (n % 5 == 0)
                 path = "RENAMED\\" + path;
             else if (n % 7 == 0)
                 path = CheckFileSkip;
         }},
        {"stops at the 25th",
         [&n](std::string& path, TCProcessMode) {
             if (++n == 25)
                 path = CheckFileStop;
         }},
    };
    for (const Handler& h : handlers) {
        for (TCompressionMethod m : {coNone, coRLE, coLZH, coLZH5}) {
            for (int32_t key : {0, 1234}) {
                SCOPED_TRACE(std::string(h.Name) + " " + CompressionMethodIds[static_cast<int>(m)] + " key " +
                             std::to_string(key));
                n = 0;
                const TArchiveRun one = Compress(1, m, key, h.Fn);
                n = 0;
                const TArchiveRun many = Compress(8, m, key, h.Fn);
                EXPECT_EQ(one.Archive, many.Archive);
                EXPECT_EQ(one.List, many.List);
                EXPECT_EQ(one.Offered, many.Offered);
                // The folder and the dangling link are left out silently.
                for (const std::string& s : many.List) {
                    EXPECT_EQ(s.find("FOLDER"), std::string::npos);
                    EXPECT_EQ(s.find("DANGLING"), std::string::npos);
                }
            }
        }
    }
}

TEST_F(ParallelSite, EntriesReadBackUnderTheirNewNames)
{
    const TArchiveRun run = Compress(8, coLZH5, 0, [](std::string& path, TCProcessMode) {
        // The handler is given the name without the root, so the bare file name matches.
        if (path == "PAGE3.HTM")
            path = "Moved\\Three.htm";
    });
    TMemoryStream src;
    SetStream(src, run.Archive);
    TCompressor comp;
    TStringList dir;
    comp.ReadArchiveDirectory(src, dir);
    ASSERT_EQ(dir.Count(), static_cast<int>(run.List.size()));
    const int i = dir.IndexOf("Moved\\Three.htm");
    // IndexOf gives a negative number for a missing name, and i is used as an index below.
    ASSERT_GE(i, 0);
    TMemoryStream out;
    comp.ExpandArchiveEntry(
        out, src, static_cast<TCompressedFileInfo*>(static_cast<TObject*>(dir.GetObject(i)))->EntryOffset);
    EXPECT_EQ(StreamBytes(out), ReadFile(Dir.Host("PAGE3.HTM")));
    // Comes last because EntryOffset is read from an object held by this directory list.
    comp.ReleaseDirectory(&dir);
}

TEST_F(ParallelSite, AFileTooLargeForMemoryIsStreamedByTheWriter)
{
    // 33 MiB, or 34603008 bytes, of one value, which RLE shrinks to very little.
    WriteFile(Dir.Host("big.bmp"), Bytes(33u << 20, 1));
    // Placed after PAGE0 to PAGE2 and before any entry that gets left out, so it must still be at
    // index 3 of the resulting list.
    Files.insert(Files.begin() + 3, Root + "BIG.BMP");
    const TArchiveRun one = Compress(1, coRLE, 0, {});
    const TArchiveRun many = Compress(4, coRLE, 0, {});
    EXPECT_EQ(one.Archive, many.Archive);
    EXPECT_EQ(many.List[3], "BIG.BMP");
}
