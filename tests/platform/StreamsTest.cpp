/*
 * Checks the stream classes in memory, on a stub and on real files. Read and Write may move fewer
 * bytes than asked and return the count, while ReadBuffer and WriteBuffer raise an error unless
 * the whole count is moved. The stub reports huge positions to reach the overflow checks without
 * huge data. The file cases run from a table, each wrapped by Raises into a yes or no answer, and
 * the folder is examined afterwards for side effects.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "Classes.h"
#include "DosPath.h"
#include "TempFolder.h"

TEST(MemoryStream, ReadWriteSeekAndShortTransfers)
{
    TMemoryStream m;
    m.WriteBuffer("abcdef", 6);
    EXPECT_EQ(m.Size(), 6);
    EXPECT_EQ(m.Position(), 6);
    m.SetPosition(2);
    char buf[8] = {};
    // Four bytes are left from position 2 of 6, so a request for 8 returns 4 without an error.
    EXPECT_EQ(m.Read(buf, 8), 4);
    EXPECT_EQ(std::string(buf, 4), "cdef");
    m.SetPosition(4);
    // Only two bytes are left from position 4. The seek that follows counts from the end, so it
    // gives 5 wherever the failed read left the position.
    EXPECT_THROW(m.ReadBuffer(buf, 3), EReadError);
    EXPECT_EQ(m.Seek(-1, soFromEnd), 5);
    // The position was 5, and cutting the stream to 3 bytes pulls it back to the new end.
    m.SetSize(3);
    EXPECT_EQ(m.Position(), 3);
    EXPECT_EQ(m.Size(), 3);
    // A position past the end is allowed, and the write there grows the stream to 10 + 1 bytes.
    // Byte 5 held 'f' before the cut, so the 0 shows that the gap is cleared.
    m.SetPosition(10);
    m.WriteBuffer("z", 1);
    EXPECT_EQ(m.Size(), 11);
    EXPECT_EQ(m.Memory()[5], 0);
}

TEST(MemoryStream, CopyFromWholeStream)
{
    TMemoryStream a, b;
    a.WriteBuffer("0123456789", 10);
    a.SetPosition(7);
    // A count of 0 copies the whole source from its start, even though its position is 7.
    EXPECT_EQ(b.CopyFrom(a, 0), 10);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.Memory()), 10), "0123456789");
    a.SetPosition(8);
    // Two bytes are left from position 8 and five are asked for.
    EXPECT_THROW(b.CopyFrom(a, 5), EReadError);
}

// A stream whose positions reach past the signed 32-bit range.
class HugeStream : public TStream {
public:
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        // The end lies at 2 to the 33rd, so a seek from the end gives a position no int32_t can
        // hold.
        pos = (origin == soFromBeginning ? 0 : origin == soFromCurrent ? pos : (int64_t{1} << 33)) + offset;
        return pos;
    }
    int64_t pos = 0;
};

TEST(Stream, PositionsBeyond32BitsOverflow)
{
    HugeStream h;
    EXPECT_THROW(h.Size(), EIntOverflow);
    // One more than the largest int32_t: setting the position works, and reading it back as 32
    // bits raises the error.
    h.SetPosition(int64_t{1} << 31);
    EXPECT_THROW(h.Position(), EIntOverflow);
    h.SetPosition(100);
    EXPECT_EQ(h.Position(), 100);
    // The stub's Write takes 0 of the 1 byte, which WriteBuffer turns into an error.
    EXPECT_THROW(h.WriteBuffer("x", 1), EWriteError);
}

namespace {

// True when F raises exactly an E (or a class derived from it).
template <class E>
std::function<bool()> Raises(std::function<void()> f)
{
    // Holds its own copy of f, so the table can call it later. No exception and an exception of
    // another type both give false.
    return [f] {
        try {
            f();
        } catch (const E&) {
            return true;
        } catch (...) {
            return false;
        }
        return false;
    };
}

} // namespace

TEST(FileStream, ErrorCases)
{
    TempFolder folder;
    const std::string root = folder.Path();
    const std::string dos = HostToDosPath(root);
    std::ofstream(root + "/data.bin") << "0123456789";
    std::ofstream(root + "/locked.bin") << "secret";
    std::filesystem::permissions(root + "/locked.bin", std::filesystem::perms::none);
    std::filesystem::create_directory(root + "/Folder");
    const bool rightsApply = ::geteuid() != 0; // no file is closed to root

    // The temporary stream closes at once, so only the constructor is under test. Names in
    // capitals must find the files written in small letters.
    const auto open = [&](const char* name, uint16_t mode) { TFileStream(dos + "\\" + name, mode); };
    const struct {
        const char* name;
        std::function<bool()> raises;
        bool needsRights;
    } cases[] = {
        {"missing", Raises<EFOpenError>([&] { open("MISSING.BIN", fmOpenRead); }), false},
        {"missing folder", Raises<EFCreateError>([&] { open("NoFolder\\NEW.BIN", fmCreate); }), false},
        {"folder, read", Raises<EFOpenError>([&] { open("FOLDER", fmOpenRead); }), false},
        {"folder, write", Raises<EFOpenError>([&] { open("FOLDER", fmOpenReadWrite); }), false},
        {"folder, create", Raises<EFCreateError>([&] { open("FOLDER", fmCreate); }), false},
        {"no rights, read", Raises<EFOpenError>([&] { open("LOCKED.BIN", fmOpenRead); }), true},
        {"no rights, create", Raises<EFCreateError>([&] { open("LOCKED.BIN", fmCreate); }), true},
        {"read past the end", Raises<EReadError>([&] {
             TFileStream f(dos + "\\DATA.BIN", fmOpenRead);
             char buf[16];
             EXPECT_EQ(f.Read(buf, 16), 10); // a short read is no error
             // Two bytes are left from position 8 of 10, one fewer than ReadBuffer is asked for.
             f.SetPosition(8);
             f.ReadBuffer(buf, 3);
         }),
         false},
        {"write to a read-only stream", Raises<EWriteError>([&] {
             TFileStream f(dos + "\\DATA.BIN", fmOpenRead);
             EXPECT_EQ(f.Write("x", 1), 0);
             f.WriteBuffer("x", 1);
         }),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRights && !rightsApply)
            continue;
        EXPECT_TRUE(c.raises());
    }
    // The failed calls changed nothing.
    std::ifstream in(root + "/data.bin", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "0123456789");
    EXPECT_FALSE(std::filesystem::exists(root + "/NoFolder"));
}
