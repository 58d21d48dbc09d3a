// The compression component: method IDs, the stream header, single streams
// and the expansion of coded data whose header values come from elsewhere.
#include "Compress.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "Compress_codec.h"

using compress_detail::RunCodec;

// The order must match the values of TCompressionMethod, because MethodFromId returns the index it
// finds as the method.
const char* const CompressionMethodIds[5] = {"NON", "RLE", "LZH", "CUS", "LH5"};
// There is no closing zero, so this must be compared by length and not used as a C string.
const char TStreamHeader::Signature[5] = {'K', 'Q', 'D', 'A', 0x1A};

namespace {

// The lowest byte goes first whatever the host's byte order: 0x12345678 is stored as 78 56 34 12.
void PutLE32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetLE32(const uint8_t* p)
{
    // Each byte is widened to 32 unsigned bits before its shift; a byte of 255 shifted by 24 as a
    // plain int would not fit.
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

int32_t Ticks()
{
    using namespace std::chrono;
    return static_cast<int32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The other two methods never reach RunCodec: coNone is a plain copy and coCustom goes to the
// event handlers.
bool IsBuiltInCodec(TCompressionMethod m)
{
    return m == coRLE || m == coLZH || m == coLZH5;
}

// HeaderBytes is 21 only while a single stream is coded.
class THeaderBytesScope {
public:
    THeaderBytesScope(int32_t& field, int32_t value) : FField(field) { FField = value; }
    // Also runs when the codec throws, so a failed run does not leave the field set.
    ~THeaderBytesScope() { FField = 0; }
    THeaderBytesScope(const THeaderBytesScope&) = delete;
    THeaderBytesScope& operator=(const THeaderBytesScope&) = delete;

private:
    int32_t& FField;
};

} // namespace

// Fields are placed one by one, since the struct may have padding. The last one starts at 17 and
// takes 4 bytes, which ends at 21.
void TStreamHeader::ToBytes(uint8_t out[Size]) const
{
    std::memcpy(out, Signature, 5);
    std::memcpy(out + 5, CompressID, 3);
    PutLE32(out + 8, static_cast<uint32_t>(FullSize));
    out[12] = ArchiveType;
    PutLE32(out + 13, CheckSum);
    PutLE32(out + 17, static_cast<uint32_t>(Locked));
}

bool TStreamHeader::FromBytes(const uint8_t in[Size])
{
    // On a mismatch no field has been changed yet. Sizes are taken as they are; ExpandSingleStream
    // and ReadArchiveHeader reject a negative FullSize.
    if (std::memcmp(in, Signature, 5) != 0)
        return false;
    std::memcpy(CompressID, in + 5, 3);
    FullSize = static_cast<int32_t>(GetLE32(in + 8));
    ArchiveType = in[12];
    CheckSum = GetLE32(in + 13);
    Locked = static_cast<int32_t>(GetLE32(in + 17));
    return true;
}

// The layout has no gaps and ends with Locked at 21 to 24. FromBytes must use the same offsets.
void TEntryRecord::ToBytes(uint8_t out[Size]) const
{
    out[0] = static_cast<uint8_t>(NameLength);
    out[1] = static_cast<uint8_t>(NameLength >> 8);
    PutLE32(out + 2, static_cast<uint32_t>(FileDate));
    out[6] = static_cast<uint8_t>(Attributes);
    out[7] = static_cast<uint8_t>(Attributes >> 8);
    PutLE32(out + 8, static_cast<uint32_t>(FullSize));
    PutLE32(out + 12, static_cast<uint32_t>(CompressedSize));
    out[16] = CompressMethod;
    PutLE32(out + 17, CheckSum);
    PutLE32(out + 21, static_cast<uint32_t>(Locked));
}

void TEntryRecord::FromBytes(const uint8_t in[Size])
{
    // The low byte comes first: 10 and 1 give 266, a length that ReadEntryRecord then rejects.
    NameLength = static_cast<uint16_t>(in[0] | in[1] << 8);
    FileDate = static_cast<int32_t>(GetLE32(in + 2));
    Attributes = static_cast<uint16_t>(in[6] | in[7] << 8);
    FullSize = static_cast<int32_t>(GetLE32(in + 8));
    CompressedSize = static_cast<int32_t>(GetLE32(in + 12));
    CompressMethod = in[16];
    CheckSum = GetLE32(in + 17);
    Locked = static_cast<int32_t>(GetLE32(in + 21));
}

int16_t PercentOf(int32_t part, int32_t whole)
{
    if (whole == 0)
        return 0;
    // A large whole is divided by 100 first: 125000 of 250000 is 125000 / 2500 = 50. A small one
    // multiplies first to keep precision: 50 of 200 is 5000 / 200 = 25. Data that grew gives more
    // than 100.
    int64_t r = whole > 100000 ? int64_t{part} / (whole / 100) : int64_t{part} * 100 / whole;
    return static_cast<int16_t>(r);
}

std::string StripDriveLetter(const std::string& name)
{
    // "C:\A" becomes "\A", with the backslash kept; "C:" alone stays as it is.
    if (name.size() > 2 && name[1] == ':')
        return name.substr(2);
    return name;
}

void TCompressor::WriteProperties(TWriter& writer)
{
    TComponent::WriteProperties(writer);
    writer.WriteStringProperty("TargetPath", FTargetPath);
    writer.WriteBooleanProperty("MakeDirectories", MakeDirectories);
    writer.WriteBooleanProperty("ExceptionOnFileError", ExceptionOnFileError);
    writer.WriteIntegerProperty("Key", Key);
    writer.WriteBooleanProperty("CheckSpaceBeforeExpand", CheckSpaceBeforeExpand);
}

bool TCompressor::ReadProperty(const std::string& name, TReader& reader)
{
    // Goes through the setter, so a loaded path also gets its closing backslash.
    if (SameText(name, "TargetPath"))
        SetTargetPath(reader.ReadString());
    else if (SameText(name, "MakeDirectories"))
        MakeDirectories = reader.ReadBoolean();
    else if (SameText(name, "ExceptionOnFileError"))
        ExceptionOnFileError = reader.ReadBoolean();
    else if (SameText(name, "Key"))
        Key = reader.ReadInteger();
    else if (SameText(name, "CheckSpaceBeforeExpand"))
        CheckSpaceBeforeExpand = reader.ReadBoolean();
    else
        return TComponent::ReadProperty(name, reader);
    return true;
}

void TCompressor::SetTargetPath(const std::string& value)
{
    FTargetPath = ShortStr(value);
    // CompressFileList compares names with this path as a prefix. The closing backslash stops
    // "C:\DATA" from matching "C:\DATA2\X". ShortStr runs again because the text has grown by one.
    if (!FTargetPath.empty() && FTargetPath.back() != '\\')
        FTargetPath = ShortStr(FTargetPath + '\\');
}

void TCompressor::InitStreamHeader(TStreamHeader& header, const std::string& id, TArchiveType archiveType,
                                   int32_t fullSize)
{
    header = TStreamHeader();
    // A short ID is filled up with blanks, so "AB" is stored as "AB "; a longer one loses what
    // follows the third character.
    for (int i = 0; i < 3; ++i)
        header.CompressID[i] = i < static_cast<int>(id.size()) ? id[static_cast<std::size_t>(i)] : ' ';
    header.FullSize = fullSize;
    header.ArchiveType = static_cast<uint8_t>(archiveType);
    header.CheckSum = 0;
    // RunExpandMethod treats a value above 0 as locked and tells the codec separately when it is
    // exactly 2.
    header.Locked = Key != 0 ? 2 : 0;
}

TCompressionMethod TCompressor::MethodFromId(const std::string& id)
{
    // The built-in IDs are tried first, so OnRecognize is asked only about others. The comparison
    // is exact, including case.
    for (int m = 0; m < 5; ++m)
        if (id == CompressionMethodIds[m])
            return static_cast<TCompressionMethod>(m);
    if (OnRecognize) {
        bool recognized = false;
        OnRecognize(id, recognized);
        if (recognized)
            return coCustom;
    }
    throw EUnrecognizedCompressionMethod(id);
}

int32_t TCompressor::RunCompressMethod(TStream& dest, TStream& source, TCompressionMethod method,
                                       std::string& compressID, uint32_t& checkSum)
{
    const int32_t start = Ticks();
    checkSum = 0;
    int32_t written = 0;
    if (method == coNone) {
        const int32_t size = source.Size() - source.Position();
        if (size > 0)
            written = dest.CopyFrom(source, size);
    } else if (IsBuiltInCodec(method)) {
        const int32_t size = source.Size() - source.Position();
        written = RunCodec(dest, source, size, 0, method, checkSum, false, false, *this);
    } else if (method == coCustom && OnCompress) {
        // With coCustom and no handler nothing is written; CompressSingleStream avoids that case
        // by changing to coNone beforehand.
        OnCompress(dest, source, compressID, written, checkSum);
    }
    // The addition wraps modulo 2^32. RunExpandMethod makes the same addition when it tests locked
    // data.
    checkSum += static_cast<uint32_t>(Key);
    ElapsedTicks = Ticks() - start;
    return written;
}

void TCompressor::WriteStored(TStream& dest, TStream& source, int32_t destStart, int32_t size)
{
    // This also runs after a codec gave up midway, when both streams have moved. The stored form
    // must overwrite the header already written at destStart.
    source.SetPosition(0);
    dest.SetPosition(destStart);
    // Raw bytes that begin with the signature get a "NON" header, so that a
    // reader never takes them for a header of their own.
    uint8_t head[5] = {};
    // A 100-byte source that begins with the signature takes 121 bytes here; without it, the raw
    // 100. Fewer than 5 bytes cannot match.
    if (size >= 5 && source.Read(head, 5) == 5 && std::memcmp(head, TStreamHeader::Signature, 5) == 0) {
        uint32_t sum = 0;
        source.SetPosition(0);
        uint8_t buf[8192];
        for (int32_t left = size; left > 0;) {
            const int32_t n = std::min<int32_t>(left, sizeof buf);
            source.ReadBuffer(buf, n);
            for (int32_t i = 0; i < n; ++i)
                sum += buf[i];
            left -= n;
        }
        TStreamHeader header;
        InitStreamHeader(header, CompressionMethodIds[0], caSingle, size);
        header.CheckSum = sum + static_cast<uint32_t>(Key);
        uint8_t bytes[TStreamHeader::Size];
        header.ToBytes(bytes);
        dest.WriteBuffer(bytes, TStreamHeader::Size);
    }
    // The test and the sum have moved the source, and the copy runs from the current position to
    // the end.
    source.SetPosition(0);
    std::string id = CompressionMethodIds[0];
    uint32_t checkSum = 0;
    RunCompressMethod(dest, source, coNone, id, checkSum);
}

void TCompressor::CompressSingleStream(TStream& dest, TStream& source, TCompressionMethod method)
{
    CompressionRatio = 100;
    const int32_t size = source.Size();
    // A source shorter than 21 bytes is smaller than the header alone, so coding it could not save
    // space.
    if ((method == coCustom && !OnCompress) || size < 21)
        method = coNone;
    const int32_t start = dest.Position();
    try {
        if (method == coNone) {
            WriteStored(dest, source, start, size);
            return;
        }
        std::string id = CompressionMethodIds[static_cast<int>(method)];
        TStreamHeader header;
        // This header only reserves the space: the checksum is known after coding, and the header
        // is then written again.
        InitStreamHeader(header, id, caSingle, size);
        uint8_t bytes[TStreamHeader::Size];
        header.ToBytes(bytes);
        dest.WriteBuffer(bytes, TStreamHeader::Size);
        uint32_t checkSum = 0;
        int32_t coded = 0;
        try {
            THeaderBytesScope scope(HeaderBytes, TStreamHeader::Size);
            coded = RunCompressMethod(dest, source, method, id, checkSum);
        } catch (const EUnableToCompress&) {
            WriteStored(dest, source, start, size);
            return;
        }
        // The header counts as output: 479 coded bytes plus 21 make 500, which is 50 percent of a
        // 1000-byte source.
        CompressionRatio = PercentOf(CheckedInt32(int64_t{coded} + TStreamHeader::Size), size);
        const int32_t end = dest.Position();
        dest.SetPosition(start);
        // The header is built anew because an OnCompress handler may have changed id.
        InitStreamHeader(header, id, caSingle, size);
        header.CheckSum = checkSum;
        header.ToBytes(bytes);
        dest.WriteBuffer(bytes, TStreamHeader::Size);
        // Puts dest behind the coded data again, so that a caller can go on writing there.
        dest.SetPosition(end);
    } catch (const EAbort&) {
        // A stopped run leaves no half-written stream behind.
        try {
            // A stream that refuses to be cut raises EStreamError, which is dropped so that the
            // caller still gets the EAbort.
            dest.SetSize(start);
        } catch (const EStreamError&) {
        }
        throw;
    }
}

void TCompressor::ExpandSingleStream(TStream& dest, TStream& source)
{
    TCompressionMethod method = coNone;
    TStreamHeader header;
    const int32_t start = source.Position();
    int32_t avail = source.Size() - start;
    // Raw data declares no size of its own: all of it is the data.
    header.FullSize = avail;
    // With 21 bytes or fewer the signature is not looked for, and the data counts as raw.
    if (avail > TStreamHeader::Size) {
        uint8_t bytes[TStreamHeader::Size];
        source.ReadBuffer(bytes, TStreamHeader::Size);
        if (!header.FromBytes(bytes)) {
            header = TStreamHeader();
            header.FullSize = avail;
            // The bytes read as a possible header are data, so they must be read again.
            source.SetPosition(start);
        } else {
            if (header.ArchiveType != static_cast<uint8_t>(caSingle))
                throw EInvalidHeaderArchiveType(
                    "Expand can't handle caMulti archive type in compressed header");
            if (header.FullSize < 0)
                throw EInvalidHeader();
            method = MethodFromId(header.Id());
            // From here avail counts coded bytes only: 1021 becomes 1000.
            avail -= TStreamHeader::Size;
        }
    }
    RunExpandMethod(dest, source, avail, header.FullSize, header.CheckSum, method, header.Id(),
                    header.Locked);
}

void TCompressor::RunExpandMethod(TStream& dest, TStream& source, int32_t sourceSize, int32_t destSize,
                                  uint32_t checkSum, TCompressionMethod method, const std::string& compressID,
                                  int32_t locked)
{
    if (sourceSize < 0 || destSize < 0)
        throw EInvalidHeader();
    // Stops before anything is written. Stored data is not scrambled, so it needs no key.
    if (method != coNone && locked > 0 && Key == 0)
        throw EInvalidKey();
    const int32_t start = Ticks();
    uint32_t sum = 0;
    // Whatever the method, the expansion writes exactly DestSize bytes;
    // damage that writes more or fewer is a checksum failure, and Dest never
    // takes more than DestSize bytes.
    if (method == coNone) {
        // With 100 bytes stored and 80 declared, 80 are copied and the size test below raises
        // EBadChecksum.
        const int32_t stored = std::min(sourceSize, destSize);
        if (stored > 0)
            dest.CopyFrom(source, stored);
        ElapsedTicks = Ticks() - start;
        if (sourceSize != destSize)
            throw EBadChecksum();
        return;
    }
    if (IsBuiltInCodec(method)) {
        try {
            RunCodec(dest, source, sourceSize, destSize, method, sum, true, locked == 2, *this);
        } catch (const ELZHBadDecodeTable&) {
            // A wrong key turns the coded bytes into nonsense, so a decoding error in locked data
            // is reported as a key problem.
            if (locked > 0)
                throw EInvalidKey();
            throw;
        } catch (const EBadChecksum&) {
            if (locked > 0)
                throw EInvalidKey();
            throw;
        }
    } else if (method == coCustom) {
        const int64_t at = dest.Position();
        if (OnExpand)
            OnExpand(dest, source, sourceSize, destSize, compressID, sum);
        const int64_t written = dest.Position() - at;
        // A handler reports no count, so the move of dest's position serves as one. Without a
        // handler nothing is written, which passes only for a destSize of 0.
        if (written != destSize) {
            ElapsedTicks = Ticks() - start;
            if (written > destSize) {
                try {
                    // Starting at 50 with a destSize of 100, output of 130 bytes is cut back to
                    // position 150.
                    dest.SetSize(at + destSize);
                } catch (const EStreamError&) {
                }
            }
            if (locked > 0)
                throw EInvalidKey();
            throw EBadChecksum();
        }
    }
    ElapsedTicks = Ticks() - start;
    if (sum == checkSum)
        return;
    if (locked > 0) {
        // The stored sum includes the key: bytes that add up to 1000 with a key of 7 were stored
        // as 1007.
        if (sum + static_cast<uint32_t>(Key) == checkSum)
            return;
        throw EInvalidKey();
    }
    throw EBadChecksum();
}
