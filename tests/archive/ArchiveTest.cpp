// The multi-file archive: writer, lister, entry reader, damaged records;
// and the base-offset stream it is written through.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ArchiveTestUtil.h"
#include "DosPath.h"
#include "MultiFileStream.h"

namespace {

// A listing that hands its entry objects back to the compressor on destruction, also when a failed
// ASSERT leaves the test early. It holds comp by reference, so the compressor must be declared
// before it.
struct Listing {
    TCompressor& comp;
    TStringList list;
    explicit Listing(TCompressor& c) : comp(c) {}
    ~Listing() { comp.ReleaseDirectory(&list); }
    // The cast is unchecked: i must name an item that ReadArchiveDirectory has filled in.
    TCompressedFileInfo& Info(int i)
    {
        return *static_cast<TCompressedFileInfo*>(static_cast<TObject*>(list.GetObject(i)));
    }
};

// Files of a small site under a temporary folder, named in DOS form.
struct Site {
    TempFolder dir;
    std::string root; // DOS form, ending in a backslash
    Site()
    {
        // Img is the only subfolder created, so Add can write to the root and to Img but not to
        // other folders.
        std::filesystem::create_directories(dir.Path() + "/Img");
        root = HostToDosPath(dir.Path()) + "\\";
    }
    // Writes the file under its host path and returns its full DOS path: Img\A.GIF goes to
    // Img/A.GIF in the folder and comes back as root plus Img\A.GIF. Empty data gives an empty
    // file.
    std::string Add(const std::string& rel, const Bytes& data)
    {
        std::string host = rel;
        for (char& c : host)
            if (c == '\\')
                c = '/';
        WriteFile(dir.Path() + "/" + host, data);
        return root + rel;
    }
};

// Returns the whole archive as bytes. The run also changes the caller's list, so pass a copy if
// the full paths are needed again.
Bytes Archive(TCompressor& comp, TStringList& list, TCompressionMethod m)
{
    TMemoryStream dst;
    comp.CompressFileList(dst, list, m);
    // The writer leaves the stream just behind the 21-byte header, at the first entry, and not at
    // the end of the archive.
    EXPECT_EQ(dst.Position(), 21);
    return StreamBytes(dst);
}

// B with the bytes at At replaced.
Bytes Patched(Bytes b, std::size_t at, std::initializer_list<uint8_t> bytes)
{
    // Overwrites in place, so the length stays the same; the range must lie within b. As b is
    // passed by value, the caller's bytes are untouched.
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<long>(at));
    return b;
}

} // namespace

TEST(MultiFile, WriteListAndReadEveryEntry)
{
    Site site;
    const Bytes page = TextSample(30000);
    const Bytes picture = Incompressible(4000);
    const Bytes runs(9000, 'r');
    TStringList files;
    files.Add(site.Add("INDEX.HTM", page));
    files.Add(site.Add("Img\\A.GIF", picture));
    files.Add(site.Add("EMPTY.HTM", {}));
    // Never written to disk. It stands before RUNS.HTM's neighbour position on purpose of the
    // order check: once dropped, RUNS.TXT moves from index 4 to 3.
    files.Add(site.root + "MISSING.HTM");
    files.Add(site.Add("RUNS.TXT", runs));
    const Bytes expected[] = {page, picture, {}, runs};

    for (TCompressionMethod m : {coNone, coRLE, coLZH, coLZH5}) {
        // Key 0 leaves the entries unlocked, while any other key marks them Locked, as checked
        // below.
        for (int32_t key : {0, 77}) {
            SCOPED_TRACE(std::string(CompressionMethodIds[static_cast<int>(m)]) + " key " +
                         std::to_string(key));
            TCompressor comp;
            comp.Key = key;
            // Passed without its final backslash, which the setter has to add.
            comp.SetTargetPath(site.root.substr(0, site.root.size() - 1));
            EXPECT_EQ(comp.TargetPath(), site.root);
            TStringList list;
            // A fresh copy for each of the eight runs, because archiving replaces the full paths
            // with stored names.
            list.Assign(files);
            const Bytes a = Archive(comp, list, m);

            // Missing files are dropped; the list holds the stored names.
            ASSERT_EQ(list.Count(), 4);
            EXPECT_EQ(list[0], "INDEX.HTM");
            EXPECT_EQ(list[1], "Img\\A.GIF");
            TStreamHeader h;
            ASSERT_TRUE(h.FromBytes(a.data()));
            EXPECT_EQ(h.Id(), CompressionMethodIds[static_cast<int>(m)]);
            EXPECT_EQ(h.ArchiveType, 1);
            // The archive header carries the total of the files, 43000 bytes, with the empty file
            // adding nothing. Its own checksum stays 0, as checksums are kept per entry.
            EXPECT_EQ(h.FullSize, 30000 + 4000 + 9000);
            EXPECT_EQ(h.CheckSum, 0u);

            TMemoryStream src;
            SetStream(src, a);
            Listing l(comp);
            comp.ReadArchiveDirectory(src, l.list);
            ASSERT_EQ(l.list.Count(), 4);
            EXPECT_EQ(l.Info(0).EntryOffset, 21);
            for (int i = 0; i < 4; ++i) {
                SCOPED_TRACE(l.list[i]);
                EXPECT_EQ(l.list[i], list[i]);
                const auto& info = l.Info(i);
                EXPECT_EQ(info.FullSize, static_cast<int32_t>(expected[i].size()));
                EXPECT_EQ(info.Locked, key != 0);
                EXPECT_NE(info.FileDate, 0);
                TMemoryStream out;
                std::string name;
                comp.ExpandArchiveEntry(out, src, info.EntryOffset, &name);
                EXPECT_EQ(name, list[i]);
                EXPECT_EQ(StreamBytes(out), expected[i]);
            }
            // The picture does not shrink: stored, method 0, checksum 0.
            if (m != coNone) {
                EXPECT_EQ(l.Info(1).CompressMethod, 0);
                EXPECT_EQ(l.Info(1).CheckSum, 0u);
                EXPECT_EQ(l.Info(1).CompressedSize, 4000);
            } else {
                // Under coNone the checksum field equals the key, 77 or 0, whereas the picture
                // stored as a fallback above has 0 under both keys.
                EXPECT_EQ(l.Info(0).CheckSum, static_cast<uint32_t>(key));
            }
            EXPECT_EQ(l.Info(2).CompressedSize, 0);
        }
    }
}

// Two files with equal contents and one key must give equal coded bytes. If the scrambling ran on
// from one entry into the next, the second would differ, and an entry could not be expanded on its
// own.
TEST(MultiFile, SameKeyScramblesEachEntryFromItsStart)
{
    Site site;
    const Bytes page = TextSample(3000);
    TStringList list;
    list.Add(site.Add("A.HTM", page));
    list.Add(site.Add("B.HTM", page));
    TCompressor comp;
    comp.Key = 0x01020304;
    const Bytes a = Archive(comp, list, coLZH5);
    TMemoryStream src;
    SetStream(src, a);
    Listing l(comp);
    comp.ReadArchiveDirectory(src, l.list);
    ASSERT_EQ(l.list.Count(), 2);
    // Cuts out the coded bytes of entry i, which start behind its 25-byte record and its name.
    auto data = [&](int i) {
        const auto& info = l.Info(i);
        auto at = a.begin() + info.EntryOffset + 25 + static_cast<long>(l.list[i].size());
        return Bytes(at, at + info.CompressedSize);
    };
    EXPECT_EQ(data(0), data(1));
    // The key must change the bytes, and the result must be exactly what a lone codec run with
    // that key gives.
    EXPECT_NE(data(0), EncodeRaw(coLZH5, page));
    EXPECT_EQ(data(0), EncodeRaw(coLZH5, page, 0x01020304));
}

TEST(MultiFile, CheckFileHookSkipsAndStops)
{
    Site site;
    TStringList list;
    for (const char* n : {"1.HTM", "2.HTM", "SKIP.HTM", "3.HTM", "4.HTM"})
        list.Add(site.Add(n, TextSample(100)));
    TCompressor comp;
    comp.SetTargetPath(site.root);
    // The hook sees the stored name, relative to the target path, and answers by changing it: a
    // special value skips the file or stops the run, and other text becomes the name to store.
    comp.OnCheckFile = [](std::string& path, TCProcessMode) {
        if (path == "SKIP.HTM")
            path = CheckFileSkip;
        else if (path == "3.HTM")
            path = CheckFileStop;
        else
            path = "C:" + path; // a drive letter is stripped
    };
    const Bytes a = Archive(comp, list, coLZH5);
    // Skipped and stopping files both leave the list. What remains is the two archived names and
    // 4.HTM, which the run never reached and which therefore keeps its full path.
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[0], "1.HTM");
    EXPECT_EQ(list[1], "2.HTM");
    EXPECT_EQ(list[2], site.root + "4.HTM"); // not processed
    TMemoryStream src;
    SetStream(src, a);
    Listing l(comp);
    comp.ReadArchiveDirectory(src, l.list);
    EXPECT_EQ(l.list.Count(), 2);
}

TEST(MultiFile, OpenErrorWhenAsked)
{
    Site site;
    TStringList list;
    list.Add(site.root + "MISSING.HTM");
    TCompressor comp;
    // Without this flag a missing file is silently dropped from the list, as
    // WriteListAndReadEveryEntry shows.
    comp.ExceptionOnFileError = true;
    TMemoryStream dst;
    EXPECT_THROW(comp.CompressFileList(dst, list, coLZH5), EFOpenError);
}

TEST(MultiFile, StripDriveLetter)
{
    // The drive is removed only when something follows it: c:x becomes x, but C: alone stays as it
    // is.
    const std::pair<const char*, const char*> cases[] = {
        {"D:\\X\\B.HTM", "\\X\\B.HTM"}, {"C:", "C:"}, {"A.HTM", "A.HTM"}, {"c:x", "x"}, {"", ""}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(StripDriveLetter(in), out) << in;
}

// The build predicts the stored names: the list the run leaves holds them.
TEST(MultiFile, StoredNameIsTheNameTheListStores)
{
    Site site;
    const std::vector<std::string> files = {site.Add("A.HTM", TextSample(10)),
                                            site.Add("Img\\B.GIF", TextSample(10))};
    // The roots cover an exact match, a match that differs in case, a subfolder that leaves A.HTM
    // outside the root, and no root at all.
    for (const std::string& root : {site.root, LowerCase(site.root), site.root + "IMG\\", std::string()}) {
        SCOPED_TRACE(root);
        TCompressor comp;
        comp.SetTargetPath(root);
        TStringList list;
        for (const std::string& f : files)
            list.Add(f);
        Archive(comp, list, coNone);
        ASSERT_EQ(list.Count(), 2);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(comp.StoredName(files[static_cast<std::size_t>(i)]), list[i]);
    }
    const struct {
        const char* Root;
        const char* Name;
        const char* Stored;
    } cases[] = {
        {"C:\\SITE\\", "C:\\SITE\\SUB\\A.HTM", "SUB\\A.HTM"},
        {"c:\\site", "C:\\SITE\\A.HTM", "A.HTM"},
        {"C:\\SITE\\", "C:\\OTHER\\A.HTM", "\\OTHER\\A.HTM"},
        {"C:\\SITE\\", "C:\\SITE", "\\SITE"},
        {"", "D:\\A.HTM", "\\A.HTM"},
    };
    for (const auto& c : cases) {
        TCompressor comp;
        comp.SetTargetPath(c.Root);
        EXPECT_EQ(comp.StoredName(c.Name), c.Stored) << c.Root << " " << c.Name;
    }
}

TEST(MultiFile, DamagedArchivesRaiseOrEndTheListing)
{
    Site site;
    TStringList files;
    files.Add(site.Add("A.HTM", TextSample(2000)));
    files.Add(site.Add("B.HTM", TextSample(3000)));
    TCompressor comp;
    comp.SetTargetPath(site.root);
    const Bytes a = Archive(comp, files, coLZH5);
    // Offset of the second record: 21 for the archive header, 25 for the first record, 5 for the
    // name A.HTM, then the first entry's compressed data.
    const int32_t second = 21 + 25 + 5 + [&] {
        TEntryRecord r;
        r.FromBytes(&a[21]);
        return r.CompressedSize;
    }();

    auto patched = [&](std::size_t at, std::initializer_list<uint8_t> bytes) {
        return Patched(a, at, bytes);
    };
    // An archive that ends inside a record just ends the listing: 45 bytes is one short of the
    // header and first record, 21 + 25. A complete record with impossible values raises instead.
    // Numbers are little-endian, so F0 FF FF FF is a size of -16, 00 00 01 00 is 65536, and 00 01
    // is a name length of 256. Within a record the full size is at 8 and the compressed size at
    // 12.
    struct Case {
        const char* name;
        Bytes data;
        int entries; // -1: EInvalidHeader
    } cases[] = {
        {"intact", a, 2},
        {"45 bytes", Bytes(a.begin(), a.begin() + 45), 0},
        {"cut in the second record", Bytes(a.begin(), a.begin() + second + 10), 1},
        {"negative size", patched(21 + 12, {0xF0, 0xFF, 0xFF, 0xFF}), -1},
        {"size past the end", patched(21 + 12, {0x00, 0x00, 0x01, 0x00}), -1},
        {"name length above 255", patched(static_cast<std::size_t>(second), {0x00, 0x01}), -1},
        {"negative full size", patched(21 + 8, {0xFF, 0xFF, 0xFF, 0xFF}), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream src;
        SetStream(src, c.data);
        Listing l(comp);
        if (c.entries < 0) {
            EXPECT_THROW(comp.ReadArchiveDirectory(src, l.list), EInvalidHeader);
        } else {
            comp.ReadArchiveDirectory(src, l.list);
            EXPECT_EQ(l.list.Count(), c.entries);
        }
    }

    // Header errors, and the entry reader's own checks.
    TMemoryStream src;
    // Each header check has its own damage: byte 0 belongs to the signature, byte 12 is the
    // archive type, which must be 1 here, and the three bytes from 5 name the method.
    SetStream(src, patched(0, {'X'}));
    Listing l(comp);
    EXPECT_THROW(comp.ReadArchiveDirectory(src, l.list), EInvalidHeader);
    SetStream(src, patched(12, {0}));
    EXPECT_THROW(comp.ReadArchiveDirectory(src, l.list), EInvalidHeaderArchiveType);
    SetStream(src, patched(5, {'Z', 'Z', 'Z'}));
    EXPECT_THROW(comp.ReadArchiveDirectory(src, l.list), EUnrecognizedCompressionMethod);

    TMemoryStream out;
    // The entry reader gets its offset from the caller and may run without a listing, so it has to
    // refuse the same damage by itself.
    SetStream(src, patched(21 + 12, {0xF0, 0xFF, 0xFF, 0xFF}));
    EXPECT_THROW(comp.ExpandArchiveEntry(out, src, 21), EInvalidHeader);
    SetStream(src, a);
    EXPECT_THROW(comp.ExpandArchiveEntry(out, src, -1), EInvalidHeader);
    // Ten bytes before the end there is no room for a 25-byte record.
    EXPECT_THROW(comp.ExpandArchiveEntry(out, src, static_cast<int32_t>(a.size()) - 10), EInvalidHeader);
    // Byte 16 of the record is the method number, and 9 is none of the known ones.
    SetStream(src, patched(21 + 16, {9}));
    EXPECT_THROW(comp.ExpandArchiveEntry(out, src, 21), EUnrecognizedCompressionMethod);
    // Byte 17 begins the checksum. The data still expands, so the error shows only when the sums
    // are compared.
    SetStream(src, patched(21 + 17, {0x55}));
    EXPECT_THROW(comp.ExpandArchiveEntry(out, src, 21), EBadChecksum);
}

TEST(MultiFile, FilesPastTheLargestArchiveFailBeforeAnyCoding)
{
    // Two sparse files of 1.1 GiB: together past 2^31 - 1 bytes.
    Site site;
    TStringList files;
    files.Add(site.Add("A.HTM", TextSample(100)));
    for (const char* name : {"BIG1.BMP", "BIG2.BMP"}) {
        files.Add(site.Add(name, {}));
        // Sets the length without writing data. 1100 * 2^20 is 1153433600 bytes; twice that plus
        // the 100 bytes of A.HTM makes the 2306867300 in the message. Each file alone would fit.
        std::filesystem::resize_file(site.dir.Host(name), 1100u << 20);
    }
    TCompressor comp;
    TMemoryStream dst;
    try {
        // Caught by hand rather than with EXPECT_THROW because the message is checked too.
        comp.CompressFileList(dst, files, coLZH5);
        ADD_FAILURE() << "no exception";
    } catch (const EArchiveTooLarge& e) {
        EXPECT_EQ(e.Message,
                  "The files to archive take 2306867300 bytes, more than the 2147483647 bytes an "
                  "archive can hold");
    }
    // The total is checked up front: nothing has been written, not even a header, and the list
    // still holds its three paths.
    EXPECT_EQ(dst.Size(), 0);
    EXPECT_EQ(files.Count(), 3);
}

TEST(MultiFile, EntriesMustExpandToTheirFullSize)
{
    // A damaged RLE run count, or a stored entry whose declared size is off,
    // passes the additive checksum: the written size tells.
    Site site;
    Bytes runs = TextSample(400);
    // Zeros add nothing to an additive checksum, so a wrong count for this run changes the
    // output's length but not its sum.
    runs.insert(runs.end(), 100, 0);
    const Bytes tail = TextSample(300);
    runs.insert(runs.end(), tail.begin(), tail.end());
    TCompressor comp;
    comp.SetTargetPath(site.root);
    TStringList rle, stored;
    rle.Add(site.Add("RUNS.HTM", runs));
    stored.Add(site.Add("PLAIN.HTM", tail));
    const Bytes a = Archive(comp, rle, coRLE);
    const Bytes s = Archive(comp, stored, coNone);
    // The coded form of the hundred zeros: the byte, the run marker 0x94 and the count.
    const Bytes run = {0x00, 0x94, 100};
    const auto count = static_cast<std::size_t>(std::search(a.begin(), a.end(), run.begin(), run.end()) -
                                                a.begin()) +
        2;
    // If the run is not found, search returns the end and count becomes size + 2. Stopping here
    // keeps Patched from writing past the buffer.
    ASSERT_LT(count, a.size());

    // fullSize is the size the record declares after patching. The run counts 99 and 233 give one
    // zero too few and 133 too many, while the stored cases alter the declared size and leave the
    // data alone.
    struct Case {
        const char* name;
        Bytes data;
        std::size_t fullSize;
        bool damaged;
    } cases[] = {
        {"RLE intact", a, runs.size(), false},
        {"RLE one zero short", Patched(a, count, {99}), runs.size(), true},
        {"RLE 133 zeros too many", Patched(a, count, {233}), runs.size(), true},
        {"stored intact", s, tail.size(), false},
        {"stored, full size one less", Patched(s, 21 + 8, {static_cast<uint8_t>(tail.size() - 1), 1}),
         tail.size() - 1, true},
        {"stored, full size one more", Patched(s, 21 + 8, {static_cast<uint8_t>(tail.size() + 1), 1}),
         tail.size() + 1, true},
    };
    ASSERT_EQ(tail.size(), 300u); // the patched sizes above are 0x12B and 0x12D
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream src, out;
        SetStream(src, c.data);
        if (!c.damaged) {
            comp.ExpandArchiveEntry(out, src, 21);
            EXPECT_EQ(out.Size(), static_cast<int32_t>(c.fullSize));
            continue;
        }
        // The error may come after part of the output is written, hence the bound on it below.
        EXPECT_THROW(comp.ExpandArchiveEntry(out, src, 21), EBadChecksum);
        EXPECT_LE(out.Size(), static_cast<int32_t>(c.fullSize)); // never more than declared
    }
}

TEST(MultiFileStream, BaseOffsetPositions)
{
    TempFolder dir;
    const std::string host = dir.Host("out.exe");
    WriteFile(host, Bytes(1000, 'e'));
    const std::string name = HostToDosPath(host);
    {
        // Opening an existing file puts the base at its end, so the stream looks empty and the ten
        // digits land at file offsets 1000 to 1009.
        TqrvMultiFileStream s(name, fmOpenReadWrite);
        EXPECT_EQ(s.Base, 1000);
        EXPECT_EQ(s.Position(), 0);
        EXPECT_EQ(s.Size(), 0);
        s.WriteBuffer("0123456789", 10);
        EXPECT_EQ(s.Size(), 10);
        EXPECT_EQ(s.Seek(0, soFromEnd), 10);

        // Moving the base also resets the position to 0. The file now has 1010 bytes, so 510 of
        // them lie behind the new base.
        s.SetBase(500);
        EXPECT_EQ(s.Position(), 0);
        EXPECT_EQ(s.Size(), 510);
        s.SetPosition(21);
        // A plain stream on the same handle sees the absolute position, 500 + 21.
        EXPECT_EQ(THandleStream(s.Handle()).Seek(0, soFromCurrent), 521);
        // Ten before the end is 500 from the base and 1000 in the file, where the first digit was
        // written.
        EXPECT_EQ(s.Seek(-10, soFromEnd), 500);
        char c = 0;
        s.ReadBuffer(&c, 1);
        EXPECT_EQ(c, '0');
        // The size counts from the base too: 500 + 505 gives the 1005 bytes found on disk below.
        s.SetSize(505);
        EXPECT_EQ(s.Size(), 505);
        // The largest 32-bit position no longer fits once the base of 500 is added.
        EXPECT_THROW(s.SetPosition(int64_t{0x7FFFFFFF}), EIntOverflow);
    }
    EXPECT_EQ(ReadFile(host).size(), 1005u);
    EXPECT_THROW(TqrvMultiFileStream(HostToDosPath(dir.Host("none.exe")), fmOpenRead), EFOpenError);
}

TEST(MultiFileStream, ArchiveWrittenBehindOtherData)
{
    Site site;
    TStringList list;
    list.Add(site.Add("A.HTM", TextSample(5000)));
    const std::string exe = site.dir.Host("SITE.EXE");
    WriteFile(exe, Bytes(777, 'x'));
    TCompressor comp;
    comp.SetTargetPath(site.root);
    {
        // The base starts at 777, the end of the existing data, so the archive is appended and the
        // bytes in front are kept.
        TqrvMultiFileStream s(HostToDosPath(exe), fmOpenReadWrite);
        comp.CompressFileList(s, list, coLZH5);
    }
    TqrvMultiFileStream s(HostToDosPath(exe), fmOpenRead);
    // The reader must be given the archive's start. Entry offsets count from there, so the first
    // is 21 as in a separate archive, although it lies at 798 in the file.
    s.SetBase(777);
    Listing l(comp);
    comp.ReadArchiveDirectory(s, l.list);
    ASSERT_EQ(l.list.Count(), 1);
    EXPECT_EQ(l.Info(0).EntryOffset, 21);
    TMemoryStream out;
    comp.ExpandArchiveEntry(out, s, 21);
    EXPECT_EQ(StreamBytes(out), TextSample(5000));
}
