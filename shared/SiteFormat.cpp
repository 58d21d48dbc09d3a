/*
 * Converts the configuration record, the archive index and the offsets at the end of a site
 * program to bytes and back. Numbers pass through PutInt32 and GetInt32 and strings of the record
 * through PutShortString and GetShortString, so neither the host's byte order nor struct padding
 * affects the layout. The decoders check sizes before they read and raise ESiteFormatError instead
 * of returning a partial result. ReadArchiveIndex and WriteArchiveIndex only move the bytes and
 * leave their meaning to DecodeArchiveIndex and EncodeArchiveIndex.
 */
#include "SiteFormat.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// A length byte and 255 characters.
constexpr std::size_t ShortStringField = 256;
constexpr std::size_t CompressIdCapacity = 3;

// Field offsets of the record.
constexpr std::size_t OfsArchiveName = 0;
// The fields follow each other without gaps: 264 + 256 gives 520, 520 + 25 gives 545, 545 + 256
// gives 801, and nine flag bytes end the record at 810.
constexpr std::size_t OfsArchiveStart = 256;
constexpr std::size_t OfsIndexOffset = 260;
constexpr std::size_t OfsSiteRoot = 264;
constexpr std::size_t OfsDllInfo = 520;
constexpr std::size_t OfsStartPage = 545;
constexpr std::size_t OfsFlags = 801;

// Offsets inside TDllStreamInfo.
constexpr std::size_t DllPosition = 0;
constexpr std::size_t DllCompressedSize = 4;
constexpr std::size_t DllFullSize = 8;
constexpr std::size_t DllCheckSum = 12;
constexpr std::size_t DllCompressMethod = 16;
constexpr std::size_t DllCompressID = 17;
// The ID takes a length byte and three characters, 17 + 4 = 21. Locked then ends the block at 25;
// the odd offset is one more reason to go byte by byte.
constexpr std::size_t DllLocked = 21;

void PutInt32(uint8_t* p, int32_t v)
{
    // Shifting the unsigned value keeps negative numbers well defined: -2 becomes FE FF FF FF.
    const auto u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}

int32_t GetInt32(const uint8_t* p)
{
    // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 128 or more
    // would be shifted into the sign bit.
    return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                                uint32_t{p[3]} << 24);
}

// Length byte, characters, zero tail; the field is capacity + 1 bytes.
void PutShortString(uint8_t* p, const std::string& s, std::size_t capacity)
{
    const std::size_t n = std::min(s.size(), capacity);
    // Clearing the whole field first makes equal strings give equal bytes: "AB" with capacity 3
    // becomes 2, 'A', 'B', 0. The capacity may not exceed 255, or the length byte could not hold
    // n.
    std::memset(p, 0, capacity + 1);
    p[0] = static_cast<uint8_t>(n);
    std::memcpy(p + 1, s.data(), n);
}

std::string GetShortString(const uint8_t* p, std::size_t capacity, const char* field)
{
    // A 256-byte field can hold any length byte, so this matters for the ID: a length of 4 there
    // would read on into Locked.
    if (p[0] > capacity)
        throw ESiteFormatError(std::string("Damaged configuration record: ") + field +
                               " is longer than its field");
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// The nine option flags in record order.
constexpr bool TBrowserConfig::*Flags[] = {
    &TBrowserConfig::MaximizedWindow, &TBrowserConfig::ShowMenus,     &TBrowserConfig::ShowWindowFrame,
    &TBrowserConfig::BackButton,      &TBrowserConfig::ForwardButton, &TBrowserConfig::HomeButton,
    &TBrowserConfig::RefreshButton,   &TBrowserConfig::PrintButton,   &TBrowserConfig::FontButton};

// 810 - 801 = 9: a flag added to the table without enlarging the record stops the build.
static_assert(std::size(Flags) == BrowserConfigSize - OfsFlags);

bool ValidIndexName(const std::string& name)
{
    // The explicit length 4 is needed because the set itself contains a zero byte, at which a
    // plain literal would end. CR and LF would break a name's line, and a zero byte would end the
    // whole list early.
    return !name.empty() && name.find_first_of(std::string("\r\n\x1A\0", 4)) == std::string::npos;
}

} // namespace

TBrowserConfigBytes EncodeBrowserConfig(const TBrowserConfig& config)
{
    TBrowserConfigBytes b{};
    PutShortString(&b[OfsArchiveName], config.ArchiveName, ShortStringMax);
    PutInt32(&b[OfsArchiveStart], config.ArchiveStart);
    PutInt32(&b[OfsIndexOffset], config.IndexOffset);
    PutShortString(&b[OfsSiteRoot], config.SiteRoot, ShortStringMax);

    uint8_t* d = &b[OfsDllInfo];
    const TDllStreamInfo& dll = config.DllInfo;
    PutInt32(d + DllPosition, dll.Position);
    PutInt32(d + DllCompressedSize, dll.CompressedSize);
    PutInt32(d + DllFullSize, dll.FullSize);
    PutInt32(d + DllCheckSum, dll.CheckSum);
    d[DllCompressMethod] = dll.CompressMethod;
    PutShortString(d + DllCompressID, dll.CompressID, CompressIdCapacity);
    PutInt32(d + DllLocked, dll.Locked);

    PutShortString(&b[OfsStartPage], config.StartPage, ShortStringMax);
    // The position in Flags is the position in the record: MaximizedWindow goes to byte 801,
    // FontButton to 809. Reordering the table changes the format.
    for (std::size_t i = 0; i < std::size(Flags); ++i)
        b[OfsFlags + i] = config.*Flags[i] ? 1 : 0;
    return b;
}

TBrowserConfig DecodeBrowserConfig(const uint8_t* data, std::size_t size)
{
    if (size < static_cast<std::size_t>(BrowserConfigSize))
        throw ESiteFormatError("Configuration record is " + IntToStr(static_cast<int64_t>(size)) +
                               " bytes long, expected " + IntToStr(BrowserConfigSize));
    static_assert(OfsStartPage + ShortStringField == OfsFlags);
    static_assert(OfsDllInfo + DllStreamInfoSize == OfsStartPage);

    TBrowserConfig c;
    c.ArchiveName = GetShortString(data + OfsArchiveName, ShortStringMax, "ArchiveName");
    c.ArchiveStart = GetInt32(data + OfsArchiveStart);
    c.IndexOffset = GetInt32(data + OfsIndexOffset);
    c.SiteRoot = GetShortString(data + OfsSiteRoot, ShortStringMax, "SiteRoot");

    const uint8_t* d = data + OfsDllInfo;
    c.DllInfo.Position = GetInt32(d + DllPosition);
    c.DllInfo.CompressedSize = GetInt32(d + DllCompressedSize);
    c.DllInfo.FullSize = GetInt32(d + DllFullSize);
    c.DllInfo.CheckSum = GetInt32(d + DllCheckSum);
    c.DllInfo.CompressMethod = d[DllCompressMethod];
    c.DllInfo.CompressID = GetShortString(d + DllCompressID, CompressIdCapacity, "CompressID");
    c.DllInfo.Locked = GetInt32(d + DllLocked);

    c.StartPage = GetShortString(data + OfsStartPage, ShortStringMax, "StartPage");
    // Any nonzero byte counts as true, though the encoder writes only 1; decoding and encoding
    // again may thus change such a byte.
    for (std::size_t i = 0; i < std::size(Flags); ++i)
        c.*Flags[i] = data[OfsFlags + i] != 0;
    return c;
}

std::vector<uint8_t> EncodeArchiveIndex(const TArchiveIndex& index)
{
    if (index.EntryOffsets.size() != index.Names.size())
        throw ESiteFormatError("Archive index has " +
                               IntToStr(static_cast<int64_t>(index.EntryOffsets.size())) + " offsets for " +
                               IntToStr(index.Count()) + " names");
    // The count and offsets get their final size now, and the names are appended behind them. One
    // entry named "a.htm" gives 4 + 4 + 7 + 4 = 19 bytes.
    std::vector<uint8_t> out(4 + 4 * index.Names.size());
    PutInt32(out.data(), index.Count());
    // Offsets are stored as given; their order and range are checked only on decoding.
    for (std::size_t i = 0; i < index.EntryOffsets.size(); ++i)
        PutInt32(out.data() + 4 + 4 * i, index.EntryOffsets[i]);
    for (const std::string& name : index.Names) {
        if (!ValidIndexName(name))
            throw ESiteFormatError("Archive index cannot hold the name \"" + name + "\"");
        out.insert(out.end(), name.begin(), name.end());
        out.push_back('\r');
        out.push_back('\n');
    }
    // An index without entries is thus 8 bytes long, the least DecodeArchiveIndex accepts.
    out.insert(out.end(), 4, 0);
    return out;
}

TArchiveIndex DecodeArchiveIndex(const uint8_t* data, std::size_t size, int32_t archiveLength)
{
    if (size < 8)
        throw ESiteFormatError("Archive index is " + IntToStr(static_cast<int64_t>(size)) +
                               " bytes long, too short for a count and its terminator");
    const int32_t count = GetInt32(data);
    // Computed in 64 bits: a damaged count of 1073741824 would wrap round to 4 in 32 bits and seem
    // to fit.
    const int64_t namesAt = 4 + 4 * int64_t{count};
    // Tested before the reserve below, so a damaged count cannot ask for a huge allocation. The
    // extra 4 leaves room for the terminator.
    if (count < 0 || namesAt + 4 > static_cast<int64_t>(size))
        throw ESiteFormatError("Archive index count " + IntToStr(count) + " does not fit its " +
                               IntToStr(static_cast<int64_t>(size)) + " bytes");

    TArchiveIndex index;
    index.EntryOffsets.reserve(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        index.EntryOffsets.push_back(GetInt32(data + 4 + 4 * static_cast<std::size_t>(i)));

    // The names run to the first zero byte, which starts the terminator.
    const auto* text = data + namesAt;
    const auto* end = data + size;
    const auto* zero = std::find(text, end, uint8_t{0});
    // Without any zero byte, zero equals end and the first test fails the block; the same test
    // keeps the look at four bytes inside the data.
    if (end - zero < 4 || std::any_of(zero, zero + 4, [](uint8_t b) { return b != 0; }))
        throw ESiteFormatError("Archive index names are not ended by four zero bytes");
    for (const uint8_t* p = text; p < zero;) {
        const uint8_t* q = p;
        // Stops at either character, so a lone LF or a CR without its LF is caught by the check
        // below.
        while (q < zero && *q != '\r' && *q != '\n')
            ++q;
        // The length test comes first so that q[1] is read only before the terminator.
        if (zero - q < 2 || q[0] != '\r' || q[1] != '\n')
            throw ESiteFormatError("Archive index name " + IntToStr(index.Count() + 1) +
                                   " is not ended by CR LF");
        std::string name(reinterpret_cast<const char*>(p), static_cast<std::size_t>(q - p));
        // Two line ends in a row give an empty name, which is refused here, as is byte 26.
        if (!ValidIndexName(name))
            throw ESiteFormatError("Archive index holds an empty or damaged name");
        index.Names.push_back(std::move(name));
        p = q + 2;
    }
    if (index.Count() != count)
        throw ESiteFormatError("Archive index lists " + IntToStr(count) + " offsets but " +
                               IntToStr(index.Count()) + " names");

    // An entry is its 25-byte record and its name, in archive order.
    int64_t previous = FirstEntryOffset - 1;
    // previous starts at 20, so the first entry may begin at 21, directly after the header, but
    // not earlier.
    for (int32_t i = 0; i < count; ++i) {
        const int64_t ofs = index.EntryOffsets[static_cast<std::size_t>(i)];
        const std::string& name = index.Names[static_cast<std::size_t>(i)];
        // An entry at 21 named "a.htm" ends its record at 21 + 25 + 5 = 51, so the archive must
        // have at least 51 bytes. The sum is 64-bit and cannot wrap for a large offset.
        const int64_t recordEnd = ofs + 25 + static_cast<int64_t>(name.size());
        // Equal offsets fail too, so no two names can share an entry.
        if (ofs <= previous)
            throw ESiteFormatError("Archive index offset " + IntToStr(ofs) + " of " + name +
                                   " is out of archive order");
        if (recordEnd > archiveLength)
            throw ESiteFormatError("Archive index offset " + IntToStr(ofs) + " of " + name +
                                   " does not fit the archive of " + IntToStr(archiveLength) + " bytes");
        previous = ofs;
    }
    return index;
}

void WriteArchiveIndex(TStream& dest, const TArchiveIndex& index)
{
    // Encoding comes first, so an index that cannot be stored raises before anything is written.
    const std::vector<uint8_t> bytes = EncodeArchiveIndex(index);
    dest.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

TArchiveIndex ReadArchiveIndex(TStream& archive, int32_t indexOffset)
{
    const int32_t size = archive.Size();
    // An offset equal to the size passes here and leaves no bytes, which DecodeArchiveIndex
    // refuses as too short.
    if (indexOffset < FirstEntryOffset || indexOffset > size)
        throw ESiteFormatError("Archive index offset " + IntToStr(indexOffset) +
                               " lies outside the archive of " + IntToStr(size) + " bytes");
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size - indexOffset));
    archive.SetPosition(indexOffset);
    archive.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    // The archive ends where its index begins, so the offset doubles as the archive length that
    // bounds the entries.
    return DecodeArchiveIndex(bytes.data(), bytes.size(), indexOffset);
}

// Writes one copy only; a site program ends with two equal ones, so it takes two calls in a row to
// make what ReadConfigOffset expects.
void WriteConfigOffset(TStream& dest, int32_t configOffset)
{
    uint8_t b[4];
    PutInt32(b, configOffset);
    dest.WriteBuffer(b, 4);
}

int32_t ReadConfigOffset(TStream& siteExe)
{
    const int32_t size = siteExe.Size();
    // A file of exactly 8 bytes fails as well, as nothing would precede the offsets.
    if (size <= ConfigTailSize)
        throw ESiteFormatError("File of " + IntToStr(size) + " bytes is too short for a site program");
    uint8_t b[ConfigTailSize];
    // In a file of 1000 bytes the two copies are read from 992, and K may be 1 to 991.
    siteExe.SetPosition(size - ConfigTailSize);
    siteExe.ReadBuffer(b, ConfigTailSize);
    const int32_t first = GetInt32(b);
    const int32_t k = GetInt32(b + 4);
    // Equal copies are the only mark of a site program tested here; other files will usually fail
    // at this point.
    if (first != k)
        throw ESiteFormatError("The two configuration offsets differ (" + IntToStr(first) + " and " +
                               IntToStr(k) + ")");
    // Offset 0 would take the program image itself for the record.
    if (k <= 0 || k >= size - ConfigTailSize)
        throw ESiteFormatError("Configuration offset " + IntToStr(k) + " lies outside the file of " +
                               IntToStr(size) + " bytes");
    return k;
}
