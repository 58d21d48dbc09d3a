// TCompressor: the single-stream format, key lock, checksums, events and
// the codec driver's budget and progress.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ArchiveTestUtil.h"
#include "Compress_codec.h"

namespace {

Bytes Signature()
{
    return Bytes(TStreamHeader::Signature, TStreamHeader::Signature + 5);
}

// The size is tested first, so nothing past the end of a short vector is read. The id is the three
// bytes at offset 5, right behind the signature, compared without a terminator.
bool HasHeader(const Bytes& b, const char* id)
{
    return b.size() >= 21 && Bytes(b.begin(), b.begin() + 5) == Signature() && std::memcmp(&b[5], id, 3) == 0;
}

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Text with runs: every method, RLE included, codes it shorter.
Bytes Compressible(std::size_t n)
{
    Bytes b;
    const Bytes text = TextSample(n);
    // Puts 40 equal signs after each 100 bytes of text, giving RLE a run to shorten. n counts the
    // text only: 30000 gives 300 pieces and 42000 bytes in all.
    for (std::size_t i = 0; i < text.size(); i += 100) {
        b.insert(b.end(), text.begin() + static_cast<long>(i),
                 text.begin() + static_cast<long>(std::min(text.size(), i + 100)));
        b.insert(b.end(), 40, '=');
    }
    return b;
}

} // namespace

TEST(SingleStream, RoundTripsAndHeaderFields)
{
    const Bytes input = Compressible(30000);
    for (TCompressionMethod m : {coRLE, coLZH, coLZH5}) {
        // The second key is negative, which checks that the signed key survives the unsigned
        // checksum arithmetic.
        for (int32_t key : {0, -559038737}) {
            SCOPED_TRACE(std::string(CompressionMethodIds[static_cast<int>(m)]) + " key " +
                         std::to_string(key));
            const Bytes s = CompressStream(input, m, key);
            ASSERT_TRUE(HasHeader(s, CompressionMethodIds[static_cast<int>(m)]));
            TStreamHeader h;
            ASSERT_TRUE(h.FromBytes(s.data()));
            EXPECT_EQ(h.FullSize, static_cast<int32_t>(input.size()));
            EXPECT_EQ(h.ArchiveType, 0);
            // The key is added to the byte sum modulo 2^32, so the stored checksum matches only
            // after the same key is taken into account.
            EXPECT_EQ(h.CheckSum, ByteSum(input) + static_cast<uint32_t>(key));
            // A locked stream is marked with 2, not 1; with key 0 the field stays 0.
            EXPECT_EQ(h.Locked, key != 0 ? 2 : 0);
            EXPECT_EQ(ExpandStream(s, key), input);
        }
    }
}

TEST(SingleStream, StoredAndBoundaryCases)
{
    // a distinct bytes then a run of r: RLE codes a + 3 bytes, so with r = 24
    // header and code are exactly as long as the source.
    auto literalsAndRun = [](int r) {
        Bytes b;
        // The values 1 to 40 are all different and below the escape byte 0x94, so each codes as
        // itself. The run takes three bytes: Z, the escape and a count. With r = 24 that is 40 + 3
        // + 21 = 64 bytes for a 64-byte source; with r = 23 it is 64 for 63, one too many.
        for (int i = 0; i < 40; ++i)
            b.push_back(static_cast<uint8_t>(i + 1));
        b.insert(b.end(), static_cast<std::size_t>(r), 'Z');
        return b;
    };
    struct Case {
        const char* name;
        Bytes input;
        TCompressionMethod method;
        bool coded;
    } cases[] = {
        {"20 bytes", TextSample(20), coLZH5, false},
        {"21 bytes leave no room for code", Bytes(21, 'q'), coRLE, false},
        {"code exactly as long as the source", literalsAndRun(24), coRLE, true},
        {"code one byte too long", literalsAndRun(23), coRLE, false},
        {"incompressible", Incompressible(5000), coLZH5, false},
        {"coNone", TextSample(5000), coNone, false},
        {"coCustom without a handler", TextSample(5000), coCustom, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCompressor comp;
        TMemoryStream src, dst;
        SetStream(src, c.input);
        comp.CompressSingleStream(dst, src, c.method);
        const Bytes s = StreamBytes(dst);
        if (c.coded) {
            EXPECT_TRUE(HasHeader(s, CompressionMethodIds[static_cast<int>(c.method)]));
            // Holds because the one coded row is the tie. A row that compresses better would need
            // a different size check.
            EXPECT_EQ(s.size(), c.input.size());
        } else {
            EXPECT_EQ(s, c.input);
            // Data stored as it came counts as 100 percent, whether coding was tried and given up
            // or never available.
            EXPECT_EQ(comp.CompressionRatio, 100);
        }
        // HeaderBytes is set only while a stream is being made and must be back at 0 afterwards,
        // whichever way the call went.
        EXPECT_EQ(comp.HeaderBytes, 0);
        EXPECT_EQ(ExpandStream(s), c.input);
    }
}

TEST(SingleStream, RawDataBeginningWithTheSignatureGetsANonHeader)
{
    const Bytes inputs[] = {
        Signature(),
        Concat(Signature(), ToBytes("short")),
        Concat(Signature(), Incompressible(3000)),
    };
    for (const Bytes& in : inputs) {
        for (TCompressionMethod m : {coNone, coLZH5}) {
            SCOPED_TRACE(std::to_string(in.size()) + " bytes");
            // Without a header, expanding would take the data's own first bytes for one. The NON
            // header is added even though it makes the result 21 bytes longer than the source.
            const Bytes s = CompressStream(in, m);
            EXPECT_TRUE(HasHeader(s, "NON"));
            EXPECT_EQ(s.size(), in.size() + 21);
            EXPECT_EQ(ExpandStream(s), in);
        }
    }
}

TEST(SingleStream, ExpandCopiesWhatIsNotAHeader)
{
    // Long enough for a header but with no data behind it. It is copied unchanged, although its x
    // in the archive type byte would be refused in a longer stream.
    const Bytes shortWithSignature = Concat(Signature(), Bytes(16, 'x')); // 21 bytes
    const Bytes otherStart = Concat(ToBytes("KQDA!"), TextSample(100));
    EXPECT_EQ(ExpandStream(shortWithSignature), shortWithSignature);
    EXPECT_EQ(ExpandStream(otherStart), otherStart);
    EXPECT_TRUE(ExpandStream({}).empty());

    // "NON" in a header: a plain copy, whatever the checksum says.
    TCompressor c;
    TStreamHeader h;
    c.InitStreamHeader(h, "NON", caSingle, 3);
    // Set after InitStreamHeader so that it stays in place. The real sum of the three bytes is 97
    // + 98 + 99 = 294.
    h.CheckSum = 12345;
    Bytes s(21);
    h.ToBytes(s.data());
    s.insert(s.end(), {'a', 'b', 'c'});
    EXPECT_EQ(ExpandStream(s), ToBytes("abc"));
}

TEST(SingleStream, HeaderErrors)
{
    const Bytes good = CompressStream(TextSample(3000), coLZH5);
    // Each call patches a new copy of the good stream, so one case's damage does not reach the
    // next. The offsets used below are 5 for the id, 8 for the full size, 12 for the archive type
    // and 13 for the checksum.
    auto patched = [&](int offset, std::initializer_list<uint8_t> bytes) {
        Bytes b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + offset);
        return b;
    };
    TCompressor c;
    auto expand = [&](const Bytes& b) {
        TMemoryStream src, dst;
        SetStream(src, b);
        c.ExpandSingleStream(dst, src);
    };
    EXPECT_THROW(expand(patched(12, {1})), EInvalidHeaderArchiveType);
    // Four FF bytes make the full size -1.
    EXPECT_THROW(expand(patched(8, {0xFF, 0xFF, 0xFF, 0xFF})), EInvalidHeader);
    try {
        // Ids are matched by case, so "Lh5" is unknown. The try block is there to check the
        // message as well as the type.
        expand(patched(5, {'L', 'h', '5'}));
        ADD_FAILURE() << "no exception";
    } catch (const EUnrecognizedCompressionMethod& e) {
        EXPECT_EQ(e.Message, "Unrecognized compression method: \"Lh5\" in header");
    }
    // Changes the checksum only because the sample's own byte here is not 0; another sample could
    // need another value.
    EXPECT_THROW(expand(patched(13, {0})), EBadChecksum);
    Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    EXPECT_THROW(expand(truncated), EBadChecksum);
}

TEST(SingleStream, ExpansionWritesExactlyFullSize)
{
    TCompressor c;
    // The caller supplies dst so that it can look at what was written before the exception.
    auto expand = [&](const Bytes& b, TMemoryStream& dst) {
        TMemoryStream src;
        SetStream(src, b);
        c.ExpandSingleStream(dst, src);
    };
    // A damaged RLE run count keeps the additive checksum.
    const Bytes runs = Concat(Concat(TextSample(400), Bytes(100, 0)), TextSample(300));
    const Bytes good = CompressStream(runs, coRLE);
    // The 100 zeros are coded as the byte, the escape and the count. Zeros add nothing to the sum,
    // so a changed count leaves the checksum right and only the length check can notice it.
    const Bytes run = {0x00, 0x94, 100};
    const auto at = static_cast<std::size_t>(std::search(good.begin(), good.end(), run.begin(), run.end()) -
                                             good.begin());
    // When the search finds nothing, at equals the size; this stops the test before it writes
    // outside the vector.
    ASSERT_LT(at + 2, good.size());
    for (uint8_t count : {99, 233}) {
        SCOPED_TRACE(int(count));
        Bytes b = good;
        // The source has 800 bytes. A count of 99 expands to 799, one short, and 233 would give
        // 933, which must be stopped at 800.
        b[at + 2] = count;
        TMemoryStream dst;
        EXPECT_THROW(expand(b, dst), EBadChecksum);
        EXPECT_LE(dst.Size(), static_cast<int32_t>(runs.size()));
    }
    // A "NON" header whose size is not that of the data.
    TStreamHeader h;
    // Declares two bytes where three follow. The first two are still written before the error is
    // raised.
    c.InitStreamHeader(h, "NON", caSingle, 2);
    Bytes s(21);
    h.ToBytes(s.data());
    s.insert(s.end(), {'a', 'b', 'c'});
    TMemoryStream dst;
    EXPECT_THROW(expand(s, dst), EBadChecksum);
    EXPECT_EQ(StreamBytes(dst), ToBytes("ab"));

    // A final match that runs past the declared size is cut back.
    const Bytes as(2000, 'A');
    for (TCompressionMethod m : {coLZH, coLZH5}) {
        SCOPED_TRACE(CompressionMethodIds[static_cast<int>(m)]);
        const Bytes coded = CompressStream(as, m);
        TMemoryStream src, out;
        SetStream(src, coded);
        src.SetPosition(21);
        // The stream codes 2000 bytes but is asked for 1000, so the expected checksum covers only
        // those: 65 * 1000 = 65000.
        c.RunExpandMethod(out, src, static_cast<int32_t>(coded.size()) - 21, 1000, 'A' * 1000u, m,
                          CompressionMethodIds[static_cast<int>(m)], 0);
        EXPECT_EQ(StreamBytes(out), Bytes(1000, 'A'));
    }

    // A custom expansion that writes more or fewer bytes than declared.
    for (int32_t writes : {4, 6}) {
        SCOPED_TRACE(writes);
        TCompressor custom;
        custom.OnExpand = [&](TStream& d, TStream&, int32_t, int32_t, const std::string&, uint32_t& sum) {
            const Bytes b(static_cast<std::size_t>(writes), 1);
            d.WriteBuffer(b.data(), writes);
            // Reports the very checksum the caller expects, 5, so the byte count alone decides.
            // Four bytes are too few; of six, only five may reach the output.
            sum = 5;
        };
        TMemoryStream src, out;
        EXPECT_THROW(custom.RunExpandMethod(out, src, 0, 5, 5, coCustom, "CUS", 0), EBadChecksum);
        EXPECT_EQ(out.Size(), std::min(writes, 5));
    }
}

TEST(SingleStream, KeyLock)
{
    const Bytes input = Compressible(20000);
    for (TCompressionMethod m : {coRLE, coLZH, coLZH5}) {
        SCOPED_TRACE(CompressionMethodIds[static_cast<int>(m)]);
        const Bytes locked = CompressStream(input, m, 0x5EED);
        EXPECT_EQ(ExpandStream(locked, 0x5EED), input);

        // Key 0: refused before anything is written.
        TCompressor c;
        TMemoryStream src, dst;
        SetStream(src, locked);
        EXPECT_THROW(c.ExpandSingleStream(dst, src), EInvalidKey);
        // An empty destination shows that the lock was checked before any decoding began.
        EXPECT_EQ(dst.Size(), 0);

        // Another key: EInvalidKey, also in place of a table or length failure.
        EXPECT_THROW(ExpandStream(locked, 0x5EEE), EInvalidKey);
        EXPECT_THROW(ExpandStream(locked, 0x71C0FFEE), EInvalidKey);

        // A key does not unscramble data whose lock flag is 0.
        EXPECT_EQ(ExpandStream(CompressStream(input, m), 99), input);

        // Locked data that ends early reports the key, as a wrong key would.
        const Bytes cut(locked.begin(), locked.begin() + static_cast<long>(locked.size() / 2));
        EXPECT_THROW(ExpandStream(cut, 0x5EED), EInvalidKey);
    }
}

TEST(SingleStream, CustomMethodAndRecognize)
{
    const Bytes input = TextSample(500);
    TCompressor c;
    c.OnCompress = [](TStream& dest, TStream& source, std::string& id, int32_t& size, uint32_t& sum) {
        // Reverses the bytes.
        Bytes b(static_cast<std::size_t>(source.Size()));
        // The handler reads the whole source itself and must fill in the id, the size and the sum,
        // all passed by reference.
        source.ReadBuffer(b.data(), static_cast<int32_t>(b.size()));
        sum = ByteSum(b);
        Bytes r(b.rbegin(), b.rend());
        dest.WriteBuffer(r.data(), static_cast<int32_t>(r.size()));
        // Reports 479 although 500 bytes are written, so that with 21 header bytes the total does
        // not exceed the source. Expansion still receives all 500, which the reversed result below
        // depends on.
        size = static_cast<int32_t>(r.size()) - 21; // below the source: a gain
        // Only the first three characters fit the header, so the reader is asked about "REV".
        id = "REVERSED";
    };
    TMemoryStream src, dst;
    SetStream(src, input);
    c.CompressSingleStream(dst, src, coCustom);
    const Bytes s = StreamBytes(dst);
    ASSERT_TRUE(HasHeader(s, "REV"));

    // A separate component, so the stream has to be readable from its header and these handlers
    // alone.
    TCompressor reader;
    std::string seen;
    reader.OnRecognize = [&](const std::string& id, bool& ok) {
        seen = id;
        ok = id == "REV";
    };
    reader.OnExpand = [](TStream& dest, TStream& source, int32_t sourceSize, int32_t destSize,
                         const std::string& id, uint32_t& sum) {
        EXPECT_EQ(id, "REV");
        EXPECT_EQ(destSize, 500);
        Bytes b(static_cast<std::size_t>(sourceSize));
        source.ReadBuffer(b.data(), sourceSize);
        Bytes r(b.rbegin(), b.rend());
        // The sum covers the expanded bytes, not the coded ones. Reversing keeps the sum, so here
        // both are equal.
        sum = ByteSum(r);
        dest.WriteBuffer(r.data(), static_cast<int32_t>(r.size()));
    };
    TMemoryStream in, out;
    SetStream(in, s);
    reader.ExpandSingleStream(out, in);
    EXPECT_EQ(seen, "REV");
    EXPECT_EQ(StreamBytes(out), input);
    EXPECT_EQ(reader.MethodFromId("LH5"), coLZH5);
    // Matching is by case, and the handler accepts nothing but "REV", so the lower-case id ends in
    // the exception.
    EXPECT_THROW(reader.MethodFromId("lh5"), EUnrecognizedCompressionMethod);
}

TEST(CodecDriver, ProgressPerBlock)
{
    struct Case {
        std::size_t size;
        // Progress comes once per block of 8192 source bytes, rounded down. For 20000 bytes the
        // totals 8192, 16384 and 20000 give 40, 81 and 100; one byte over a block adds a second
        // call. An empty source gives no call.
        std::vector<int32_t> calls;
    } cases[] = {{8192, {100}}, {8193, {99, 100}}, {20000, {40, 81, 100}}, {0, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        TCompressor comp;
        std::vector<int32_t> calls;
        comp.OnShowProgress = [&](int32_t& p) { calls.push_back(p); };
        TMemoryStream src, dst;
        SetStream(src, TextSample(c.size));
        std::string id = "RLE";
        uint32_t sum = 0;
        comp.RunCompressMethod(dst, src, coRLE, id, sum);
        EXPECT_EQ(calls, c.calls);
    }
}

TEST(CodecDriver, StopThroughProgressRaisesEAbortAndCutsTheOutput)
{
    for (TCompressionMethod m : {coRLE, coLZH, coLZH5}) {
        SCOPED_TRACE(CompressionMethodIds[static_cast<int>(m)]);
        TCompressor comp;
        int calls = 0;
        comp.OnShowProgress = [&](int32_t& p) {
            // Setting the value to -1 asks for a stop. Waiting for the second call lets one block
            // through first.
            if (++calls == 2)
                p = -1;
        };
        TMemoryStream src, dst;
        SetStream(src, TextSample(50000));
        // These bytes precede the coded stream. An abort must cut the output back to where coding
        // began, so the size is 3 afterwards and not 0.
        dst.WriteBuffer("XYZ", 3);
        EXPECT_THROW(comp.CompressSingleStream(dst, src, m), EAbort);
        EXPECT_EQ(dst.Size(), 3);
        // The header state must be reset on the exception path too, or the component's next run
        // would start with it.
        EXPECT_EQ(comp.HeaderBytes, 0);

        // Expanding stops the same way.
        TCompressor reader;
        reader.OnShowProgress = [](int32_t& p) { p = -1; };
        TMemoryStream in, out;
        SetStream(in, CompressStream(Compressible(50000), m));
        EXPECT_THROW(reader.ExpandSingleStream(out, in), EAbort);
    }
}

TEST(CodecDriver, OutputBudgetIsExact)
{
    using namespace compress_detail;
    // SourceSize 100 with HeaderBytes 21: 79 bytes pass, the 80th does not.
    TMemoryStream src, dst;
    TCodecOptions o;
    o.SourceSize = 100;
    o.Budget = 100 - 21;
    TCodecIO io(src, dst, o);
    for (int i = 0; i < 79; ++i)
        io.PutByte(1);
    // The budget is checked for each byte, not when a block is flushed: these bytes are still far
    // short of a full block.
    EXPECT_THROW(io.PutByte(1), EUnableToCompress);

    // Across a flushed block too.
    TMemoryStream dst2;
    // Larger than the 8192-byte buffer, so the first block is written out and the count has to
    // continue into the second.
    o.Budget = 8200;
    TCodecIO io2(src, dst2, o);
    for (int i = 0; i < 8200; ++i)
        io2.PutByte(2);
    EXPECT_THROW(io2.PutByte(2), EUnableToCompress);
    // Only the full block has reached the stream; the other 8 bytes stay in the buffer because
    // nothing flushes it.
    EXPECT_EQ(dst2.Size(), 8192);
}

TEST(CodecDriver, PercentOf)
{
    struct Case {
        int32_t part, whole;
        int16_t result;
    } cases[] = {{50, 200, 25}, {1, 3, 33}, {8192, 8193, 99}, {150000, 300000, 50}, {299999, 300000, 99}};
    // The result is rounded down, so 299999 of 300000 gives 99 and 100 is left for finished work.
    for (const auto& c : cases)
        EXPECT_EQ(PercentOf(c.part, c.whole), c.result) << c.part << "/" << c.whole;
}

TEST(SingleStream, StoredPropertiesOfTheComponent)
{
    TCompressor a;
    a.SetName("arc");
    a.SetTargetPath("C:\\SITE");
    a.ExceptionOnFileError = true;
    a.Key = -7;
    TMemoryStream m;
    TWriter w(m);
    w.WriteRootComponent(a);

    TCompressor b;
    b.SetName("arc");
    // The reader shares the stream with the writer and would otherwise start at its end.
    m.SetPosition(0);
    TReader r(m);
    r.ReadRootComponent(b);
    // The path comes back with a closing backslash that was not in the text given to
    // SetTargetPath.
    EXPECT_EQ(b.TargetPath(), "C:\\SITE\\");
    EXPECT_TRUE(b.ExceptionOnFileError);
    // Never set on the first component, so it keeps its default after loading.
    EXPECT_FALSE(b.MakeDirectories);
    EXPECT_EQ(b.Key, -7);
}
