/*
 * Lets tests hand whole byte vectors to the codecs and the compressor component and get whole
 * vectors back. Raw runs share one routine, which sets up a codec context over two memory streams,
 * picks the coder or decoder, flushes and returns the destination's bytes. The single-stream
 * helpers build a new component per call, so the key must be given again when expanding. The
 * sample generators start from fixed numbers, so a test can regenerate its expected data instead
 * of keeping it.
 */
#include "ArchiveTestUtil.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

#include "Compress_codec.h"

using namespace compress_detail;

Bytes ToBytes(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

void SetStream(TMemoryStream& m, const Bytes& b)
{
    m.Clear();
    if (!b.empty())
        m.WriteBuffer(b.data(), static_cast<int32_t>(b.size()));
    // Writing leaves the position at the end, where a codec would find nothing to read.
    m.SetPosition(0);
}

namespace {

Bytes Run(TCompressionMethod method, const Bytes& input, bool expanding, int32_t destSize, int32_t key)
{
    TMemoryStream src, dst;
    SetStream(src, input);
    TCodecOptions o;
    o.SourceSize = static_cast<int32_t>(input.size());
    o.Key = key;
    // Key 0 means no scrambling. Otherwise just one of the two flags is set: coding scrambles what
    // it writes, decoding unscrambles what it reads.
    o.ScrambleOutput = !expanding && key != 0;
    o.UnscrambleInput = expanding && key != 0;
    TCodecIO io(src, dst, o);
    switch (method) {
    // clang-format off
    case coRLE: expanding ? RleDecode(io) : RleEncode(io); break;
    // The RLE decoder above takes no destSize, so the argument has no effect for coRLE.
    case coLZH: expanding ? LzhufDecode(io, destSize) : LzhufEncode(io); break;
    case coLZH5: expanding ? Lh5Decode(io, destSize) : Lh5Encode(io); break;
    default: break;
        // clang-format on
    }
    // The context holds output back in a block buffer, so without this the tail of the result
    // would be missing.
    io.Flush();
    return StreamBytes(dst);
}

} // namespace

Bytes EncodeRaw(TCompressionMethod method, const Bytes& input, int32_t key)
{
    return Run(method, input, false, 0, key);
}

Bytes DecodeRaw(TCompressionMethod method, const Bytes& coded, int32_t destSize, int32_t key)
{
    return Run(method, coded, true, destSize, key);
}

Bytes CompressStream(const Bytes& input, TCompressionMethod method, int32_t key)
{
    TCompressor c;
    c.Key = key;
    TMemoryStream src, dst;
    SetStream(src, input);
    c.CompressSingleStream(dst, src, method);
    return StreamBytes(dst);
}

Bytes ExpandStream(const Bytes& stream, int32_t key)
{
    TCompressor c;
    c.Key = key;
    TMemoryStream src, dst;
    SetStream(src, stream);
    c.ExpandSingleStream(dst, src);
    return StreamBytes(dst);
}

Bytes Incompressible(std::size_t n, uint32_t seed)
{
    Bytes b(n);
    // Adding 1 gives seed 0 a nonzero state; from state 0 the shifts below would yield nothing but
    // zeros.
    uint32_t x = seed * 2654435761u + 1;
    for (auto& v : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v = static_cast<uint8_t>(x >> 24);
    }
    return b;
}

Bytes TextSample(std::size_t n)
{
    static const char* const words[] = {"the ",  "archive ",   "holds ",      "every ",
                                        "page ", "and ",       "image ",      "of ",
                                        "a ",    "site, ",     "compressed ", "block ",
                                        "by ",   "block.\r\n", "<P>",         "<A HREF=\"INDEX.HTM\">",
                                        "</A>",  "window ",    "code "};
    Bytes b;
    uint32_t x = 12345;
    while (b.size() < n) {
        x = x * 1103515245u + 12345u;
        // Takes the index from the high bits, since the low bits of such a generator repeat after
        // short periods.
        const char* w = words[(x >> 16) % (sizeof words / sizeof words[0])];
        // The last word is cut to reach exactly n bytes, so a shorter sample is a prefix of a
        // longer one.
        for (const char* p = w; *p && b.size() < n; ++p)
            b.push_back(static_cast<uint8_t>(*p));
    }
    return b;
}

uint32_t ByteSum(const Bytes& b)
{
    // Wraps modulo 2^32, as the tests' comparisons with 32-bit checksums need.
    uint32_t s = 0;
    for (uint8_t v : b)
        s += v;
    return s;
}

void WriteFile(const std::string& path, const Bytes& data)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

int RunCommand(const std::string& cmd, std::string* out)
{
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return -1;
    std::string text;
    char buf[4096];
    std::size_t n;
    // Drains the pipe to its end before pclose, so a command with much output is neither blocked
    // nor cut off.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        text.append(buf, n);
    int status = pclose(p);
    if (out)
        *out = text;
    // A command ended by a signal has no exit status and gives -1, the same as a failed popen.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveTool(const std::string& name)
{
    return RunCommand("command -v " + name + " >/dev/null 2>&1") == 0;
}
