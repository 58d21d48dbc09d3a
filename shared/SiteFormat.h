// The output container of a site build: the site program (`SiteExe`), the
// separate data file (`SiteDb`), the configuration record and its offset,
// and the index block that follows the archive.
//
// SiteExe, archive inside:
//   browser image | image-library stream | archive | index | record stream | K | K
// SiteExe with a separate SiteDb:
//   browser image | image-library stream | record stream | K | K
// SiteDb:
//   archive | index
//
// K (`ConfigOffset`) is the file offset of the record stream. All numbers
// are little-endian; a short string of capacity N occupies N + 1 bytes, its
// length byte first, the unused tail zero.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Classes.h"
#include "Compress.h"

class ESiteFormatError : public Exception {
public:
    using Exception::Exception;
};

constexpr int32_t BrowserConfigSize = 810;
constexpr int32_t DllStreamInfoSize = 25;
// The two copies of ConfigOffset that end a site program.
constexpr int32_t ConfigTailSize = 8;
// Offset of the first entry record in an archive, just past its header.
constexpr int32_t FirstEntryOffset = 21;
constexpr char SiteDbExtension[] = ".DB";

// Where and how the image library is stored in the site program.
struct TDllStreamInfo {
    int32_t Position = 0; // absolute offset of the coded bytes
    int32_t CompressedSize = 0;
    int32_t FullSize = 0;
    int32_t CheckSum = 0;
    uint8_t CompressMethod = 0; // TCompressionMethod
    std::string CompressID;     // capacity 3
    int32_t Locked = 0;

    bool operator==(const TDllStreamInfo&) const = default;
};

// The 810-byte configuration record at the end of a site program.
struct TBrowserConfig {
    std::string ArchiveName;  // bare name of the file holding the archive
    int32_t ArchiveStart = 0; // offset of the archive in that file
    int32_t IndexOffset = 0;  // index position relative to ArchiveStart
    std::string SiteRoot;     // folder removed from every stored name
    TDllStreamInfo DllInfo;
    std::string StartPage; // stored name of the first entry
    bool MaximizedWindow = false;
    bool ShowMenus = false;
    bool ShowWindowFrame = false;
    bool BackButton = false;
    bool ForwardButton = false;
    bool HomeButton = false;
    bool RefreshButton = false;
    bool PrintButton = false;
    bool FontButton = false;

    bool operator==(const TBrowserConfig&) const = default;
};

using TBrowserConfigBytes = std::array<uint8_t, BrowserConfigSize>;

// The record's bytes, field by field; strings longer than their field are cut.
TBrowserConfigBytes EncodeBrowserConfig(const TBrowserConfig& config);
// Decodes the first 810 of Size bytes; fewer raise ESiteFormatError, as does
// a method ID whose length byte exceeds its field.
TBrowserConfig DecodeBrowserConfig(const uint8_t* data, std::size_t size);

// The index block that follows the archive: Count, the entry offsets, the
// names each ended by CR LF, four zero bytes. Name i and offset i describe
// the same entry.
struct TArchiveIndex {
    std::vector<int32_t> EntryOffsets;
    std::vector<std::string> Names;

    int32_t Count() const { return static_cast<int32_t>(Names.size()); }
    bool operator==(const TArchiveIndex&) const = default;
};

// Raises ESiteFormatError when names and offsets are not paired or a name
// cannot be stored (empty, or holding CR, LF, byte 26 or a zero byte).
std::vector<uint8_t> EncodeArchiveIndex(const TArchiveIndex& index);
// Decodes an index block of Size bytes (trailing bytes after the terminator
// are ignored). ArchiveLength is the archive's length (IndexOffset): every
// entry offset must lie inside it, after the archive header, in increasing
// order. Any disagreement raises ESiteFormatError.
TArchiveIndex DecodeArchiveIndex(const uint8_t* data, std::size_t size, int32_t archiveLength);

// Stream forms. Writers write at the stream's position.
void WriteArchiveIndex(TStream& dest, const TArchiveIndex& index);
// Reads the index from position IndexOffset of an archive stream (position 0
// at the archive's start) to the stream's end.
TArchiveIndex ReadArchiveIndex(TStream& archive, int32_t indexOffset);

void WriteConfigOffset(TStream& dest, int32_t configOffset);
// K from the two offsets that end a site program; raises ESiteFormatError
// when the file is too short, the copies differ, or K is not inside the file
// after its first byte and before the two offsets.
int32_t ReadConfigOffset(TStream& siteExe);

// The index of a listed archive (ReadArchiveDirectory): names with their
// TCompressedFileInfo objects, in archive order.
TArchiveIndex IndexFromDirectory(const TStrings& directory);

// The record as one LH5 single stream (raw when coding does not shrink it),
// written at Dest's position.
void WriteConfigStream(TStream& dest, const TBrowserConfig& config, TCompressor& arc);
// The record from the stream at ConfigOffset, which runs up to the two
// offsets at the end of the site program. A coded stream must expand to 810
// bytes, a raw one must hold at least 810.
TBrowserConfig ReadConfigStream(TStream& siteExe, int32_t configOffset, TCompressor& arc);
// ReadConfigOffset, then ReadConfigStream.
TBrowserConfig ReadSiteConfig(TStream& siteExe, TCompressor& arc);

// Expands the image library that DllInfo describes from the site program
// into Dest, after checking that its coded bytes lie inside the file.
void ExpandImageLibrary(TStream& siteExe, const TDllStreamInfo& dllInfo, TStream& dest, TCompressor& arc);

// Expands entry I of the index from the archive stream (position 0 at the
// archive's start) into Dest. The entry's record must name the same file as
// the index, and its data must lie inside the archive.
void ExtractSiteEntry(TStream& archive, const TArchiveIndex& index, int32_t i, TStream& dest,
                      TCompressor& arc);
