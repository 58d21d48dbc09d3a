// The built-in codecs over their run context: known vectors, round trips,
// malformed and truncated input.
#include <gtest/gtest.h>

#include "ArchiveTestUtil.h"
#include "Compress_codec.h"

namespace {

std::string Hex(const Bytes& b)
{
    static const char* d = "0123456789ABCDEF";
    std::string s;
    for (uint8_t v : b) {
        if (!s.empty())
            s += ' ';
        s += d[v >> 4];
        s += d[v & 15];
    }
    return s;
}

Bytes Repeat(uint8_t b, std::size_t n)
{
    return Bytes(n, b);
}

} // namespace

TEST(Codecs, KnownVectors)
{
    struct Case {
        TCompressionMethod method;
        Bytes input;
        std::string coded;
    } cases[] = {
        {coLZH5, ToBytes("A"), "00 01 00 00 04 10 00"},
        {coLZH5, Repeat('A', 300), "00 03 28 04 4B FC 16 E6 94 60 60 16"},
        {coLZH, ToBytes("A"), "E6 80"},
        {coLZH5, {}, ""},
        {coLZH, {}, ""},
        {coRLE, {}, ""},
        {coRLE, ToBytes("AAAB"), "41 94 03 42"},
        {coRLE, ToBytes("AAB"), "41 41 42"},
        {coRLE, Repeat('A', 300), "41 94 FF 41 94 2D"},
        {coRLE, {0x94, 0x94}, "94 00 94 00"},
        {coRLE, {0, 0, 1}, "00 00 01"},
        {coRLE, {7, 7, 7, 0x94, 0x94, 0x94}, "07 94 03 94 00 94 00 94 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CompressionMethodIds[static_cast<int>(c.method)] +
                     (" of " + Hex(c.input).substr(0, 40)));
        const Bytes coded = EncodeRaw(c.method, c.input);
        EXPECT_EQ(Hex(coded), c.coded);
        EXPECT_EQ(DecodeRaw(c.method, coded, static_cast<int32_t>(c.input.size())), c.input);
    }
}

TEST(Codecs, RoundTripsOverInputs)
{
    Bytes spaces = Repeat(' ', 100);
    Bytes mixed = TextSample(40000);
    Bytes noise = Incompressible(20000);
    mixed.insert(mixed.end(), noise.begin(), noise.end());
    mixed.insert(mixed.end(), 5000, 0);
    struct Input {
        const char* name;
        Bytes data;
    } inputs[] = {
        {"one byte", ToBytes("x")},
        {"spaces", spaces},
        {"escape bytes", Repeat(0x94, 700)},
        {"run of 70000", Repeat('z', 70000)},
        {"text past the windows", TextSample(300000)},
        {"exactly one first pass", TextSample(7936)},
        {"incompressible", Incompressible(50000)},
        {"mixed", mixed},
        // Matches that overlap their own output, at every short distance.
        {"periods 1 to 20",
         [] {
             Bytes b;
             for (int period = 1; period <= 20; ++period)
                 for (int i = 0; i < 600; ++i)
                     b.push_back(static_cast<uint8_t>('a' + (i % period) * 7 % 26 + period));
             return b;
         }()},
        {"all byte values",
         [] {
             Bytes b;
             for (int r = 0; r < 40; ++r)
                 for (int i = 0; i < 256; ++i)
                     b.push_back(static_cast<uint8_t>(i * (r + 1)));
             return b;
         }()},
    };
    for (TCompressionMethod m : {coRLE, coLZH, coLZH5}) {
        for (const auto& in : inputs) {
            SCOPED_TRACE(std::string(CompressionMethodIds[static_cast<int>(m)]) + ": " + in.name);
            for (int32_t key : {0, 0x1234ABCD}) {
                const Bytes coded = EncodeRaw(m, in.data, key);
                EXPECT_EQ(DecodeRaw(m, coded, static_cast<int32_t>(in.data.size()), key), in.data);
            }
        }
    }
}

TEST(Codecs, SpacesAtTheStartMatchTheInitialRing)
{
    // The ring starts full of spaces: 100 spaces cost far less than 100 literals.
    EXPECT_LT(EncodeRaw(coLZH, Repeat(' ', 100)).size(), 8u);
    EXPECT_LT(EncodeRaw(coLZH5, Repeat(' ', 100)).size(), 12u);
}

TEST(Codecs, TruncatedInputFailsInsteadOfPaddingWithZeros)
{
    const Bytes data = TextSample(20000);
    for (TCompressionMethod m : {coLZH, coLZH5}) {
        SCOPED_TRACE(CompressionMethodIds[static_cast<int>(m)]);
        Bytes coded = EncodeRaw(m, data);
        coded.resize(coded.size() / 2);
        EXPECT_THROW(DecodeRaw(m, coded, static_cast<int32_t>(data.size())), EBadChecksum);
        EXPECT_THROW(DecodeRaw(m, {}, 10), EBadChecksum);
    }
}

TEST(Codecs, DestSizeBoundsTheOutput)
{
    const Bytes data = TextSample(150000);
    for (TCompressionMethod m : {coLZH, coLZH5}) {
        SCOPED_TRACE(CompressionMethodIds[static_cast<int>(m)]);
        const Bytes coded = EncodeRaw(m, data);
        EXPECT_TRUE(DecodeRaw(m, coded, 0).empty());
        // A smaller DestSize stops there, a final match cut back, early in
        // the output and far into it.
        for (int32_t size : {1000, 1001, 1002, 1003, 8192, 32768, 32769, 65537, 100003, 149999}) {
            SCOPED_TRACE(size);
            const Bytes part = DecodeRaw(m, coded, size);
            ASSERT_EQ(part.size(), static_cast<std::size_t>(size));
            EXPECT_TRUE(std::equal(part.begin(), part.end(), data.begin()));
        }
    }
}

// Hand-made -lh5- streams, written bit by bit.
class BitString {
public:
    BitString& Put(int n, uint32_t v)
    {
        for (int i = n - 1; i >= 0; --i)
            bits.push_back((v >> i) & 1);
        return *this;
    }
    Bytes ToBytes() const
    {
        Bytes b((bits.size() + 7) / 8, 0);
        for (std::size_t i = 0; i < bits.size(); ++i)
            if (bits[i])
                b[i / 8] = static_cast<uint8_t>(b[i / 8] | (0x80 >> (i % 8)));
        return b;
    }

private:
    std::vector<int> bits;
};

TEST(Lh5Decoder, SingleSymbolTablesAndMatches)
{
    // Block of 3 symbols: literal/length code of one symbol, 'Q' repeated
    // without any bits.
    Bytes oneLiteral =
        BitString().Put(16, 3).Put(5, 0).Put(5, 0).Put(9, 0).Put(9, 'Q').Put(4, 0).Put(4, 0).ToBytes();
    EXPECT_EQ(DecodeRaw(coLZH5, oneLiteral, 3), ToBytes("QQQ"));

    // A match of 256 at distance 0 as the only symbol: copies the window's
    // initial spaces, then repeats.
    Bytes match =
        BitString().Put(16, 1).Put(5, 0).Put(5, 0).Put(9, 0).Put(9, 509).Put(4, 0).Put(4, 0).ToBytes();
    EXPECT_EQ(DecodeRaw(coLZH5, match, 256), Repeat(' ', 256));
}

// Counts what is written and keeps nothing.
class TCountingStream : public TStream {
public:
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void*, int32_t count) override
    {
        Written += count;
        return count;
    }
    int64_t Seek(int64_t, TSeekOrigin) override { return Written; }
    int64_t Written = 0;
};

TEST(Lh5Decoder, ExpansionUpToTheLargestSize)
{
    // 128 blocks of 65536 matches of 256 bytes at distance 0, none taking a
    // bit: 2^31 spaces, one more than the largest declared size, so the last
    // match is cut back by one byte. An expansion this large meets no output
    // budget.
#ifndef __OPTIMIZE__
    GTEST_SKIP() << "2 GiB through the decoder takes half a minute unoptimised";
#endif
    BitString b;
    for (int i = 0; i < 128; ++i)
        b.Put(16, 0).Put(5, 0).Put(5, 0).Put(9, 0).Put(9, 509).Put(4, 0).Put(4, 0);
    TMemoryStream src;
    SetStream(src, b.ToBytes());
    TCountingStream out;
    TCompressor c;
    const int32_t largest = 0x7FFFFFFF;
    c.RunExpandMethod(out, src, src.Size(), largest,
                      static_cast<uint32_t>(' ') * static_cast<uint32_t>(largest), coLZH5, "LH5", 0);
    EXPECT_EQ(out.Written, largest);
}

TEST(Lh5Decoder, MalformedTablesAreRejected)
{
    struct Case {
        const char* name;
        Bytes stream;
    } cases[] = {
        {"literal single symbol above 509",
         BitString().Put(16, 1).Put(5, 0).Put(5, 0).Put(9, 0).Put(9, 510).Put(4, 0).Put(4, 0).ToBytes()},
        {"distance single symbol above 13",
         BitString().Put(16, 1).Put(5, 0).Put(5, 0).Put(9, 0).Put(9, 65).Put(4, 0).Put(4, 14).ToBytes()},
        {"code-length single symbol above 18", BitString().Put(16, 1).Put(5, 0).Put(5, 19).ToBytes()},
        {"code-length count above 19", BitString().Put(16, 1).Put(5, 20).Put(24, 0).ToBytes()},
        {"distance count above 14",
         BitString().Put(16, 1).Put(5, 0).Put(5, 0).Put(9, 0).Put(9, 65).Put(4, 15).Put(32, 0).ToBytes()},
        // Three code lengths of 1 over-subscribe the code space.
        {"over-subscribed",
         BitString().Put(16, 1).Put(5, 3).Put(3, 1).Put(3, 1).Put(3, 1).Put(2, 0).Put(32, 0).ToBytes()},
        // One length of 1 leaves half the code space empty.
        {"incomplete", BitString().Put(16, 1).Put(5, 1).Put(3, 1).Put(32, 0).ToBytes()},
        // A length of 17 (7 continued by ten 1 bits).
        {"length above 16",
         BitString().Put(16, 1).Put(5, 1).Put(3, 7).Put(10, 0x3FF).Put(1, 0).Put(32, 0).ToBytes()},
        // Literal/length lengths: code-length code {0: len 1, 1: len 1}; a
        // run of 3 + 15 zeros repeated 29 times passes position 509.
        {"zero run past 509",
         [] {
             BitString b;
             b.Put(16, 1).Put(5, 2).Put(3, 1).Put(3, 1).Put(9, 510);
             for (int i = 0; i < 29; ++i)
                 b.Put(1, 1).Put(4, 15);
             return b.Put(32, 0).ToBytes();
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(DecodeRaw(coLZH5, c.stream, 10), ELZHBadDecodeTable);
    }
}

TEST(Lh5Encoder, BlocksAndSlides)
{
    // Several hundred kilobytes give several blocks; each block starts with
    // its symbol count, and the stream still decodes exactly.
    const Bytes data = TextSample(600000);
    const Bytes coded = EncodeRaw(coLZH5, data);
    EXPECT_LT(coded.size(), data.size() / 2);
    EXPECT_EQ(DecodeRaw(coLZH5, coded, static_cast<int32_t>(data.size())), data);
    // Incompressible data grows a little (about 9 bits per literal).
    const Bytes noise = Incompressible(100000);
    const Bytes codedNoise = EncodeRaw(coLZH5, noise);
    EXPECT_GT(codedNoise.size(), noise.size());
    EXPECT_EQ(DecodeRaw(coLZH5, codedNoise, 100000), noise);
}

namespace {

// One LH5 run through a workspace kept by the caller; Budget as in RunCodec.
Bytes EncodeWith(compress_detail::TLh5Workspace& workspace, const Bytes& input, int64_t budget = 0x7FFFFFFF)
{
    using namespace compress_detail;
    TMemoryStream src, dst;
    SetStream(src, input);
    TCodecOptions options;
    options.SourceSize = static_cast<int32_t>(input.size());
    options.Budget = budget;
    TCodecIO io(src, dst, options);
    Lh5Encode(io, workspace);
    io.Flush();
    return StreamBytes(dst);
}

} // namespace

TEST(Lh5Encoder, AWorkspaceCodesWhatAFreshEncoderCodes)
{
    // One workspace for inputs in turn: a run that slides through the whole
    // window, short ones after it and after each other (the second passes
    // the positions of the first), one that stops when the budget is used
    // up, and an empty one.
    Bytes runs = TextSample(3000);
    runs.insert(runs.end(), 5000, 'x');
    struct Input {
        const char* name;
        Bytes data;
        bool fits;
    } inputs[] = {
        {"past the windows", TextSample(300000), true},
        {"short after a slide", Incompressible(700, 7), true},
        {"longer without a slide", TextSample(5000), true},
        {"does not shrink", Incompressible(30000), false},
        {"short after a stop", TextSample(700), true},
        {"empty", {}, true},
        {"runs", runs, true},
        {"past the windows again", TextSample(100000), true},
        {"one byte", ToBytes("x"), true},
    };
    compress_detail::TLh5Workspace workspace;
    for (const auto& in : inputs) {
        SCOPED_TRACE(in.name);
        if (in.fits)
            EXPECT_EQ(EncodeWith(workspace, in.data), EncodeRaw(coLZH5, in.data));
        else
            EXPECT_THROW(EncodeWith(workspace, in.data, static_cast<int64_t>(in.data.size())),
                         EUnableToCompress);
    }
}
