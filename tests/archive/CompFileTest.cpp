// TCompFileInMem: naming a file, the stored "MemStream" property, the
// fields of coded and raw files, ExpandToFile and the packer's form data.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "ArchiveTestUtil.h"
#include "C_cfile.h"
#include "DosPath.h"

namespace {

// Root and owner of the components under test, so writing the form writes them too. Its class and
// object names are the ones PackedFormData passes to WritePackedFiles, which lets that stream load
// into it.
class TTestForm : public TComponent {
public:
    TTestForm() : TComponent(nullptr) { SetName("frmMain"); }
    std::string ClassName() const override { return "TfrmMain"; }
};

Bytes FormData(TComponent& root)
{
    TMemoryStream m;
    TWriter w(m);
    w.WriteRootComponent(root);
    return StreamBytes(m);
}

// Fills components that already exist: each test creates and names them under the root first, with
// the names used in the data.
void LoadForm(TComponent& root, const Bytes& data)
{
    TMemoryStream m;
    SetStream(m, data);
    TReader r(m);
    r.ReadRootComponent(root);
}

bool Contains(const Bytes& hay, const std::string& needle)
{
    // Compares bytes, so text is found in the middle of binary form data, zeros included.
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

std::string Dos(const std::string& host)
{
    return HostToDosPath(host);
}

} // namespace

TEST(CompFileInMem, NamedFileRoundTripsThroughFormData)
{
    TempFolder dir;
    const Bytes program = [] {
        // Mixes 120000 bytes that code well with 30000 that do not. The whole still shrinks, so
        // LH5 is kept, yet the coder also meets data it cannot shorten.
        Bytes b = TextSample(120000);
        const Bytes noise = Incompressible(30000);
        b.insert(b.end(), noise.begin(), noise.end());
        return b;
    }();
    WriteFile(dir.Host("browser.exe"), program);

    Bytes data;
    {
        TTestForm form;
        auto* cf = new TCompFileInMem(&form);
        cf->SetName("cfBrowser");
        cf->SetFileName(Dos(dir.Host("browser.exe")));
        EXPECT_EQ(cf->FileName(), "browser.exe");
        // The coded data starts behind the 21-byte stream header. MemStream therefore holds 21 +
        // CompressedSize bytes, and CompressedSize leaves the header out.
        EXPECT_EQ(cf->Position, 21);
        EXPECT_EQ(cf->CompressMethod, coLZH5);
        EXPECT_EQ(cf->CompressID, "LH5");
        EXPECT_EQ(cf->Locked, 0);
        EXPECT_EQ(cf->FullSize, static_cast<int32_t>(program.size()));
        // CheckSum is compared as unsigned because ByteSum is a plain unsigned sum of the
        // uncompressed bytes.
        EXPECT_EQ(static_cast<uint32_t>(cf->CheckSum), ByteSum(program));
        EXPECT_EQ(cf->MemStream().Size(), 21 + cf->CompressedSize);
        EXPECT_LT(cf->CompressedSize, cf->FullSize);
        data = FormData(form);
        EXPECT_TRUE(Contains(data, "MemStream"));
        EXPECT_FALSE(Contains(data, dir.Path())); // no folder in the stored name
    }

    TTestForm form;
    // A second, empty component under the same name: whatever it holds after LoadForm came from
    // the form data alone.
    auto* cf = new TCompFileInMem(&form);
    cf->SetName("cfBrowser");
    LoadForm(form, data);
    EXPECT_EQ(cf->FileName(), "browser.exe");
    EXPECT_EQ(cf->MemStream().Size(), 21 + cf->CompressedSize);

    // The fields drive RunExpandMethod directly, as the compiler does.
    TCompressor comp;
    TMemoryStream out;
    // RunExpandMethod reads from the stream's current position, so the header has to be skipped
    // first.
    cf->MemStream().SetPosition(cf->Position);
    comp.RunExpandMethod(out, cf->MemStream(), cf->CompressedSize, cf->FullSize,
                         static_cast<uint32_t>(cf->CheckSum), cf->CompressMethod, cf->CompressID, cf->Locked);
    EXPECT_EQ(StreamBytes(out), program);

    cf->ExpandToFile(Dos(dir.Host("copy.exe")));
    const Bytes written = ReadFile(dir.Host("copy.exe"));
    EXPECT_EQ(written, program);
    EXPECT_EQ(ByteSum(written), static_cast<uint32_t>(cf->CheckSum));
}

TEST(CompFileInMem, RawFilesAreCarriedWithTheirOwnFields)
{
    TempFolder dir;
    struct Case {
        const char* name;
        Bytes data;
        int32_t position;
    } cases[] = {
        {"TINY.DAT", TextSample(20), 0},
        {"NOISE.DAT", Incompressible(5000), 0},
        {"EMPTY.DAT", {}, 0},
        // Raw data that begins with the signature travels behind a NON header.
        {"SIGNED.DAT",
         [] {
             // The five signature bytes plus 300 of noise make 305 bytes that do not compress.
             // Stored bare they would look like a header when read back, so they get one of their
             // own and Position becomes 21 instead of 0.
             Bytes b(TStreamHeader::Signature, TStreamHeader::Signature + 5);
             const Bytes n = Incompressible(300);
             b.insert(b.end(), n.begin(), n.end());
             return b;
         }(),
         21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir.Host(c.name), c.data);
        TCompFileInMem cf(nullptr);
        cf.SetFileName(Dos(dir.Host(c.name)));
        EXPECT_EQ(cf.Position, c.position);
        // For raw files both sizes are the file's own length. The 21 header bytes of SIGNED.DAT
        // are not counted, so its 305 bytes give 305 here.
        EXPECT_EQ(cf.CompressedSize, static_cast<int32_t>(c.data.size()));
        EXPECT_EQ(cf.FullSize, static_cast<int32_t>(c.data.size()));
        EXPECT_EQ(static_cast<uint32_t>(cf.CheckSum), ByteSum(c.data));
        EXPECT_EQ(cf.Locked, 0);
        EXPECT_EQ(cf.CompressMethod, coNone);
        EXPECT_EQ(cf.CompressID, "NON");

        TCompressor comp;
        TMemoryStream out;
        // Position is 0 or 21 depending on the case; using the field lets one call expand both
        // forms.
        cf.MemStream().SetPosition(cf.Position);
        comp.RunExpandMethod(out, cf.MemStream(), cf.CompressedSize, cf.FullSize,
                             static_cast<uint32_t>(cf.CheckSum), cf.CompressMethod, cf.CompressID, cf.Locked);
        EXPECT_EQ(StreamBytes(out), c.data);
        // The same target is used for each case, so from the second one on this also replaces an
        // existing file, once with an empty one.
        cf.ExpandToFile(Dos(dir.Host("out.dat")));
        EXPECT_EQ(ReadFile(dir.Host("out.dat")), c.data);
    }
}

TEST(CompFileInMem, EmptyComponentWritesNoBinaryValue)
{
    TTestForm form;
    auto* cf = new TCompFileInMem(&form);
    cf->SetName("cfDLL");
    // Nothing was loaded into the component, so not even the property's name may appear in the
    // form data.
    EXPECT_FALSE(Contains(FormData(form), "MemStream"));
}

TEST(CompFileInMem, LongNamesAndOpenErrors)
{
    TempFolder dir;
    const std::string longName(90, 'n');
    WriteFile(dir.Host(longName), TextSample(3000));
    TCompFileInMem cf(nullptr);
    cf.SetFileName(Dos(dir.Host(longName))); // opened by its full path
    // The stored name is cut to 79 characters, although the file itself was found under all 90.
    EXPECT_EQ(cf.FileName(), std::string(79, 'n'));
    EXPECT_EQ(cf.FullSize, 3000);

    // The component still carries the 3000-byte file at this point, so the zeros below show that a
    // failed open drops the earlier contents.
    EXPECT_THROW(cf.SetFileName(Dos(dir.Host("missing.exe"))), EFOpenError);
    EXPECT_EQ(cf.MemStream().Size(), 0);
    EXPECT_EQ(cf.FullSize, 0); // the fields no longer describe a carried file
    EXPECT_EQ(cf.CompressedSize, 0);
    // An empty name is no error; it leaves the component empty.
    cf.SetFileName("");
    EXPECT_EQ(cf.MemStream().Size(), 0);
}

TEST(CompFileInMem, ExpandToFileLeavesNoPartialFile)
{
    TempFolder dir;
    WriteFile(dir.Host("lib.dll"), TextSample(40000));
    WriteFile(dir.Host("target.dll"), ToBytes("old contents"));
    TCompFileInMem cf(nullptr);
    cf.SetFileName(Dos(dir.Host("lib.dll")));
    // Damage the coded data: the expansion fails its checksum.
    cf.MemStream().Memory()[cf.MemStream().Size() / 2] ^= 0x55;
    // Accepts any exception type, because a changed byte in coded data can upset a decoding table,
    // the length or the checksum, depending on where it falls.
    EXPECT_ANY_THROW(cf.ExpandToFile(Dos(dir.Host("new.dll"))));
    EXPECT_FALSE(std::filesystem::exists(dir.Host("new.dll")));
    // Counts every directory entry instead of looking for one name, so a leftover temporary shows
    // up whatever it is called.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 2); // lib.dll and target.dll, no temporary left

    // A good expansion replaces an existing file.
    cf.SetFileName(Dos(dir.Host("lib.dll")));
    // The file name was set again just before to reload intact data, as the copy in memory had
    // been damaged. The target still holds "old contents" until this call.
    cf.ExpandToFile(Dos(dir.Host("target.dll")));
    EXPECT_EQ(ReadFile(dir.Host("target.dll")), TextSample(40000));
}

TEST(CompFileInMem, ExpandToFileFollowsNoLinkPlantedInTheFolder)
{
    TempFolder dir;
    WriteFile(dir.Host("lib.dll"), TextSample(5000));
    TCompFileInMem cf(nullptr);
    cf.SetFileName(Dos(dir.Host("lib.dll")));
    // Dangling links under every name the component's own address would give
    // a temporary file; the expansion must write through none of them.
    const auto base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&cf) >> 4) & 0xFFFFF;
    // The names are ~CF, five hex digits and .TMP. The mask is applied again inside the loop so
    // that the number wraps within 20 bits: a base of FFFFE gives FFFFE, FFFFF, 00000 and 00001.
    // The links point to victim0 to victim3, which do not exist, so writing through one would
    // create its victim file.
    for (uint32_t n = base; n < base + 4; ++n)
        std::filesystem::create_symlink(dir.Host("victim" + std::to_string(n - base)),
                                        dir.Host("~CF" + IntToHex(n & 0xFFFFF, 5) + ".TMP"));
    cf.ExpandToFile(Dos(dir.Host("PIXLOADR.DLL")));
    EXPECT_EQ(ReadFile(dir.Host("PIXLOADR.DLL")), TextSample(5000));
    // The result must be a file of its own, not one of the links renamed into place.
    EXPECT_FALSE(std::filesystem::is_symlink(dir.Host("PIXLOADR.DLL")));
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
        // rfind with position 0 tests only the start of the name, so npos means that the entry is
        // not a victim file.
        EXPECT_EQ(e.path().filename().string().rfind("victim", 0), std::string::npos) << e.path();
        ++files;
    }
    EXPECT_EQ(files, 2 + 4); // lib.dll, PIXLOADR.DLL and the four links

    // A program keeps the execute permission it would get when created.
    cf.ExpandToFile(Dos(dir.Host("copy.exe")));
    // Asks the system whether the current user may execute the file, instead of comparing exact
    // mode bits, which depend on the umask.
    EXPECT_EQ(::access(dir.Host("copy.exe").c_str(), X_OK), 0);
}

TEST(CompFileInMem, PackedFormData)
{
    TempFolder dir;
    WriteFile(dir.Host("browser.exe"), TextSample(60000));
    WriteFile(dir.Host("PIXLOADR.DLL"), Incompressible(2000));
    TMemoryStream packed;
    // Writes form data straight from pairs of component name and file path, with no form or
    // component built. The names must match those given to the components below, or loading cannot
    // place the files.
    WritePackedFiles(packed, "TfrmMain", "frmMain",
                     {{"cfBrowser", Dos(dir.Host("browser.exe"))}, {"cfDLL", Dos(dir.Host("PIXLOADR.DLL"))}});

    TTestForm form;
    auto* browser = new TCompFileInMem(&form);
    browser->SetName("cfBrowser");
    auto* dll = new TCompFileInMem(&form);
    dll->SetName("cfDLL");
    LoadForm(form, StreamBytes(packed));
    EXPECT_EQ(browser->FileName(), "browser.exe");
    EXPECT_EQ(dll->FileName(), "PIXLOADR.DLL");
    EXPECT_EQ(browser->CompressMethod, coLZH5);
    // Noise does not shrink, so the DLL travels raw while the text beside it is coded: one stream
    // carries both forms.
    EXPECT_EQ(dll->CompressMethod, coNone);
    browser->ExpandToFile(Dos(dir.Host("b.out")));
    dll->ExpandToFile(Dos(dir.Host("d.out")));
    EXPECT_EQ(ReadFile(dir.Host("b.out")), TextSample(60000));
    EXPECT_EQ(ReadFile(dir.Host("d.out")), Incompressible(2000));
}
