// The codec driver: buffered byte I/O of one run, sums, output budget, key
// scrambling and progress.
#include <algorithm>

#include "Compress_codec.h"

namespace compress_detail {

// Progress is kept as a pointer, so the handler must outlive this object. A missing or empty
// handler becomes null, and a negative source size counts as 0.
TCodecIO::TCodecIO(TStream& source, TStream& dest, const TCodecOptions& options)
    : FSource(source), FDest(dest), FInBuf(new uint8_t[IoBufferSize]), FOutBuf(new uint8_t[IoBufferSize]),
      FRemaining(std::max<int32_t>(options.SourceSize, 0)), FBudget(options.Budget),
      FExpanding(options.Expanding), FScrambleOut(options.ScrambleOutput),
      FUnscrambleIn(options.UnscrambleInput),
      FProgress(options.Progress && *options.Progress ? options.Progress : nullptr)
{
    FInCur = FInEnd = FInBuf.get();
    FOutStart = FOutCur = FOutBuf.get();
    const auto key = static_cast<uint32_t>(options.Key);
    // Low byte first: key 0x11223344 is applied as 44, 33, 22, 11.
    for (int i = 0; i < 4; ++i)
        FKey[i] = static_cast<uint8_t>(key >> (8 * i));
    SetOutLimit();
}

// XOR with the repeating key, so the same call scrambles and unscrambles. FKeyIndex carries over
// between buffers; they must pass through once and in stream order.
void TCodecIO::Scramble(uint8_t* p, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        p[i] ^= FKey[FKeyIndex];
        FKeyIndex = (FKeyIndex + 1) & 3;
    }
}

// Loads the next input buffer, never asking for more than the source size still allows. A source
// that ends early counts as the end of input.
bool TCodecIO::Refill()
{
    if (FRemaining <= 0)
        return false;
    const int32_t want = std::min(IoBufferSize, FRemaining);
    const int32_t got = FSource.Read(FInBuf.get(), want);
    if (got <= 0)
        return false;
    FRemaining -= got;
    uint8_t* p = FInBuf.get();
    // Summed before unscrambling, so the input sum covers the bytes as read.
    uint32_t sum = 0;
    for (int32_t i = 0; i < got; ++i)
        sum += p[i];
    FInSum += sum;
    if (FUnscrambleIn)
        Scramble(p, static_cast<std::size_t>(got));
    FInCur = p;
    FInEnd = p + got;
    if (FProgress) {
        FBytesRead += got;
        // FRemaining is already reduced, so the two add up to the whole source size. The handler
        // may set the percentage to -1 to abort the run.
        int32_t percent = PercentOf(FBytesRead, CheckedInt32(int64_t{FBytesRead} + FRemaining));
        (*FProgress)(percent);
        if (percent == -1)
            throw EAbort();
    }
    return true;
}

// Returns less than COUNT only when the input has ended.
int32_t TCodecIO::ReadBlock(uint8_t* buffer, int32_t count)
{
    int32_t done = 0;
    while (done < count) {
        if (FInCur == FInEnd && !Refill())
            break;
        const int32_t n = std::min<int32_t>(count - done, static_cast<int32_t>(FInEnd - FInCur));
        std::memcpy(buffer + done, FInCur, static_cast<std::size_t>(n));
        FInCur += n;
        done += n;
    }
    return done;
}

// Ends the writable range at the buffer's end or at the budget, whichever is nearer, so writers
// need a single comparison.
void TCodecIO::SetOutLimit()
{
    FOutLimit = FOutStart + std::max<int64_t>(0, std::min<int64_t>(IoBufferSize, FBudget));
}

// Called when the range is full and another byte is due. With a budget of 10, ten bytes pass and
// the eleventh throws; otherwise the buffer is flushed to go on.
void TCodecIO::MakeRoom()
{
    const auto used = static_cast<int64_t>(FOutCur - FOutStart);
    if (FBudget - used <= 0) {
        if (FExpanding)
            throw EBadChecksum();
        throw EUnableToCompress();
    }
    Flush();
}

void TCodecIO::Write(const uint8_t* bytes, int32_t count)
{
    while (count > 0) {
        if (FOutCur == FOutLimit)
            MakeRoom();
        // At least 1 here, since MakeRoom either opens new room or throws.
        const auto n = static_cast<int32_t>(std::min<int64_t>(count, FOutLimit - FOutCur));
        std::memcpy(FOutCur, bytes, static_cast<std::size_t>(n));
        FOutCur += n;
        bytes += n;
        count -= n;
    }
}

void TCodecIO::Flush()
{
    const auto used = static_cast<std::size_t>(FOutCur - FOutStart);
    if (used == 0)
        return;
    // Scrambling comes before the sum, so the output sum covers the bytes as written.
    if (FScrambleOut)
        Scramble(FOutStart, used);
    uint32_t sum = 0;
    for (std::size_t i = 0; i < used; ++i)
        sum += FOutStart[i];
    FOutSum += sum;
    FDest.WriteBuffer(FOutStart, static_cast<int32_t>(used));
    FOutCount += static_cast<uint32_t>(used);
    // Must be reduced before SetOutLimit, which derives the new limit from it.
    FBudget -= static_cast<int64_t>(used);
    FOutCur = FOutStart;
    SetOutLimit();
}

void RaiseTruncated()
{
    throw EBadChecksum();
}

// Tops up the 64-bit buffer bytewise below the valid bits, which sit at the top: with 10 bits
// held, the next byte is shifted by 46. At the end of input the count stops growing; a negative
// count on entry raises the truncation error.
TBitReader TBitReader::FillSlowly(TBitReader r)
{
    if (r.FCount < 0)
        RaiseTruncated();
    while (r.FCount <= 56) {
        if (r.FIn == r.FEnd) {
            const TCodecIO::TSpan span = r.FIO->TakeInput();
            if (span.Begin == span.End)
                break; // zero bits from here on
            r.FIn = span.Begin;
            r.FEnd = span.End;
        }
        r.FBuf |= static_cast<uint64_t>(*r.FIn++) << (56 - r.FCount);
        r.FCount += 8;
    }
    return r;
}

int32_t RunCodec(TStream& dest, TStream& source, int32_t sourceSize, int32_t destSize,
                 TCompressionMethod method, uint32_t& checkSum, bool expanding, bool locked,
                 const TCompressor& owner)
{
    // The handler is copied: a change during the run does not affect it.
    const TShowProgressEvent progress = owner.OnShowProgress;
    TCodecOptions options;
    options.SourceSize = sourceSize;
    // An expansion may write exactly DestSize bytes; a compression at most
    // the source's size less the header.
    options.Budget = expanding ? std::max<int32_t>(destSize, 0) : int64_t{sourceSize} - owner.HeaderBytes;
    options.Expanding = expanding;
    options.ScrambleOutput = !expanding && owner.Key != 0;
    options.UnscrambleInput = expanding && owner.Key != 0 && locked;
    options.Key = owner.Key;
    options.Progress = &progress;

    TCodecIO io(source, dest, options);
    switch (method) {
    case coRLE:
        expanding ? RleDecode(io) : RleEncode(io);
        break;
    case coLZH:
        expanding ? LzhufDecode(io, destSize) : LzhufEncode(io);
        break;
    case coLZH5:
        expanding ? Lh5Decode(io, destSize) : Lh5Encode(io);
        break;
    default:
        break;
    }
    // Output still buffered is not yet in the count or the sums, so this must precede the size
    // check.
    io.Flush();
    if (expanding && io.OutputCount() != static_cast<uint32_t>(std::max<int32_t>(destSize, 0)))
        throw EBadChecksum();
    // The sum of the plain bytes in both directions: the input when compressing, the output when
    // expanding.
    checkSum = expanding ? io.OutputSum() : io.InputSum();
    return static_cast<int32_t>(io.OutputCount());
}

} // namespace compress_detail
