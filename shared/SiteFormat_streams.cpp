/*
 * Moves the parts of a finished site between streams and their in-memory forms: the configuration
 * record, the image library and single archive entries. Reading follows one pattern: offsets and
 * sizes taken from the file are checked against the stream's size, the stream is positioned, and
 * the caller's TCompressor expands the data. A check that fails here raises ESiteFormatError.
 * ExtractSiteEntry works from the index that IndexFromDirectory builds, while ReadSiteConfig first
 * looks up the record's offset and then hands over to ReadConfigStream.
 */
#include "SiteFormat.h"

// Names and EntryOffsets grow in step, so position i in both describes the same entry;
// ExtractSiteEntry relies on this. The cast is unchecked: the listing's objects must be
// TCompressedFileInfo.
TArchiveIndex IndexFromDirectory(const TStrings& directory)
{
    TArchiveIndex index;
    for (int i = 0; i < directory.Count(); ++i) {
        const auto* info = static_cast<const TCompressedFileInfo*>(directory.Objects(i));
        if (info == nullptr)
            throw ESiteFormatError("Archive listing item " + directory.Strings(i) + " has no entry");
        index.Names.push_back(directory.Strings(i));
        index.EntryOffsets.push_back(info->EntryOffset);
    }
    return index;
}

void WriteConfigStream(TStream& dest, const TBrowserConfig& config, TCompressor& arc)
{
    const TBrowserConfigBytes bytes = EncodeBrowserConfig(config);
    TMemoryStream record;
    record.WriteBuffer(bytes.data(), BrowserConfigSize);
    // Writing left the position behind the record; compression has to start at its first byte.
    record.SetPosition(0);
    arc.CompressSingleStream(dest, record, coLZH5);
}

TBrowserConfig ReadConfigStream(TStream& siteExe, int32_t configOffset, TCompressor& arc)
{
    const int32_t size = siteExe.Size();
    // At least one byte must lie between the offset and the tail. For a file shorter than the tail
    // the right side is negative, so every positive offset is refused as well.
    if (configOffset <= 0 || configOffset >= size - ConfigTailSize)
        throw ESiteFormatError("Configuration offset " + IntToStr(configOffset) +
                               " lies outside the file of " + IntToStr(size) + " bytes");
    // No record stream is longer than a raw record and a stream header.
    const int32_t length = size - ConfigTailSize - configOffset;
    // Checked before the copy, so a wrong offset near the start of a large file does not pull most
    // of it into memory.
    if (length > BrowserConfigSize + TStreamHeader::Size)
        throw ESiteFormatError("Configuration stream of " + IntToStr(length) +
                               " bytes is longer than any record's");
    TMemoryStream stored;
    siteExe.SetPosition(configOffset);
    stored.CopyFrom(siteExe, length);

    // A coded record must announce its own size before anything is expanded;
    // a raw one fills the space up to the two offsets exactly.
    TStreamHeader header;
    // The size test comes first, so FromBytes sees only a buffer longer than a header. Anything
    // without a valid header counts as raw.
    const bool coded = stored.Size() > TStreamHeader::Size && header.FromBytes(stored.Memory());
    if (coded && header.FullSize != BrowserConfigSize)
        throw ESiteFormatError("Configuration stream holds " + IntToStr(header.FullSize) +
                               " bytes, expected " + IntToStr(BrowserConfigSize));
    if (!coded && stored.Size() != BrowserConfigSize)
        throw ESiteFormatError("Configuration record is " + IntToStr(stored.Size()) +
                               " bytes long, expected " + IntToStr(BrowserConfigSize));
    TMemoryStream record;
    stored.SetPosition(0);
    arc.ExpandSingleStream(record, stored);
    // The header's size was only a claim; this measures what the expansion really produced before
    // it is decoded.
    if (record.Length() != BrowserConfigSize)
        throw ESiteFormatError("Configuration stream expands to " + IntToStr(record.Length()) +
                               " bytes, expected " + IntToStr(BrowserConfigSize));
    return DecodeBrowserConfig(record.Memory(), static_cast<std::size_t>(record.Length()));
}

TBrowserConfig ReadSiteConfig(TStream& siteExe, TCompressor& arc)
{
    return ReadConfigStream(siteExe, ReadConfigOffset(siteExe), arc);
}

void ExpandImageLibrary(TStream& siteExe, const TDllStreamInfo& dllInfo, TStream& dest, TCompressor& arc)
{
    const int64_t size = siteExe.Size();
    // The sum is taken in 64 bits: a position and a size of 2000000000 each would overflow 32 bits
    // and could slip past the comparison.
    if (dllInfo.Position < 0 || dllInfo.CompressedSize < 0 ||
        int64_t{dllInfo.Position} + dllInfo.CompressedSize > size)
        throw ESiteFormatError("Image library of " + IntToStr(dllInfo.CompressedSize) + " bytes at " +
                               IntToStr(dllInfo.Position) + " lies outside the file of " + IntToStr(size) +
                               " bytes");
    // The method is a plain byte from the file, so its range is checked before the cast to the
    // enumeration below.
    if (dllInfo.FullSize < 0 || dllInfo.CompressMethod > static_cast<uint8_t>(coLZH5))
        throw ESiteFormatError("Damaged image library descriptor");
    siteExe.SetPosition(dllInfo.Position);
    arc.RunExpandMethod(
        dest, siteExe, dllInfo.CompressedSize, dllInfo.FullSize, static_cast<uint32_t>(dllInfo.CheckSum),
        static_cast<TCompressionMethod>(dllInfo.CompressMethod), dllInfo.CompressID, dllInfo.Locked);
}

void ExtractSiteEntry(TStream& archive, const TArchiveIndex& index, int32_t i, TStream& dest,
                      TCompressor& arc)
{
    // Both lists are indexed with i, so unequal lengths are refused along with an i out of range.
    if (i < 0 || i >= index.Count() || index.EntryOffsets.size() != index.Names.size())
        throw EListError();
    const std::string& want = index.Names[static_cast<std::size_t>(i)];
    const int32_t offset = index.EntryOffsets[static_cast<std::size_t>(i)];
    const int64_t size = archive.Size();
    if (offset < FirstEntryOffset || offset + int64_t{TEntryRecord::Size} + int64_t(want.size()) > size)
        throw ESiteFormatError("Entry " + want + " lies outside the archive");

    uint8_t raw[TEntryRecord::Size];
    archive.SetPosition(offset);
    archive.ReadBuffer(raw, TEntryRecord::Size);
    TEntryRecord record;
    record.FromBytes(raw);
    // The stored length is used only when it equals the wanted one, so a damaged length never
    // sizes this buffer. Otherwise the name stays empty and cannot match a non-empty want.
    std::string name(record.NameLength == want.size() ? want.size() : 0, '\0');
    if (!name.empty())
        archive.ReadBuffer(name.data(), static_cast<int32_t>(name.size()));
    if (name != want)
        throw ESiteFormatError("Archive entry at " + IntToStr(offset) + " is not " + want);
    // The data follows the record and its name: an entry at 21 with a 25-byte record and the name
    // A.HTM has its data at 51. Reading the name has already left the stream there.
    const int64_t dataAt = offset + int64_t{TEntryRecord::Size} + record.NameLength;
    if (record.CompressedSize < 0 || record.FullSize < 0 || dataAt + record.CompressedSize > size ||
        record.CompressMethod > static_cast<uint8_t>(coLZH5))
        throw ESiteFormatError("Damaged archive entry " + want);
    arc.RunExpandMethod(dest, archive, record.CompressedSize, record.FullSize, record.CheckSum,
                        static_cast<TCompressionMethod>(record.CompressMethod), "", record.Locked);
}
