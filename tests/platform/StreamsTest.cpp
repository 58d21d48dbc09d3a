#include <gtest/gtest.h>

#include "Classes.h"

TEST(MemoryStream, ReadWriteSeekAndShortTransfers)
{
    TMemoryStream m;
    m.WriteBuffer("abcdef", 6);
    EXPECT_EQ(m.Size(), 6);
    EXPECT_EQ(m.Position(), 6);
    m.SetPosition(2);
    char buf[8] = {};
    EXPECT_EQ(m.Read(buf, 8), 4);
    EXPECT_EQ(std::string(buf, 4), "cdef");
    m.SetPosition(4);
    EXPECT_THROW(m.ReadBuffer(buf, 3), EReadError);
    EXPECT_EQ(m.Seek(-1, soFromEnd), 5);
    m.SetSize(3);
    EXPECT_EQ(m.Position(), 3);
    EXPECT_EQ(m.Size(), 3);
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
    EXPECT_EQ(b.CopyFrom(a, 0), 10);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.Memory()), 10), "0123456789");
    a.SetPosition(8);
    EXPECT_THROW(b.CopyFrom(a, 5), EReadError);
}

// A stream whose positions reach past the signed 32-bit range.
class HugeStream : public TStream {
public:
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        pos = (origin == soFromBeginning ? 0 : origin == soFromCurrent ? pos : (int64_t{1} << 33)) + offset;
        return pos;
    }
    int64_t pos = 0;
};

TEST(Stream, PositionsBeyond32BitsOverflow)
{
    HugeStream h;
    EXPECT_THROW(h.Size(), EIntOverflow);
    h.SetPosition(int64_t{1} << 31);
    EXPECT_THROW(h.Position(), EIntOverflow);
    h.SetPosition(100);
    EXPECT_EQ(h.Position(), 100);
    EXPECT_THROW(h.WriteBuffer("x", 1), EWriteError);
}
