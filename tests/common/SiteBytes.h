// Site programs as tests write, damage and read them: the index appended
// after the archive, the little-endian fields of a program's bytes, and all
// a program holds read back as the browser reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Compress.h"
#include "DosPath.h"
#include "MultiFileStream.h"
#include "SiteFormat.h"
#include "StreamBytes.h"

// Appends the index of the archive that starts at ArchiveStart of the file
// (DOS path), made from the archive's own directory as a build makes it; the
// index's offset from the archive's start.
inline int32_t AppendArchiveIndex(const std::string& file, int32_t archiveStart, TCompressor& arc)
{
    TqrvMultiFileStream archive(file, fmOpenReadWrite | fmShareExclusive);
    archive.SetBase(archiveStart);
    TStringList directory;
    arc.ReadArchiveDirectory(archive, directory);
    const TArchiveIndex index = IndexFromDirectory(directory);
    arc.ReleaseDirectory(&directory);
    const int32_t indexOffset = archive.Size();
    archive.Seek(0, soFromEnd);
    WriteArchiveIndex(archive, index);
    return indexOffset;
}

inline void Put32At(std::string& bytes, std::size_t at, uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

inline uint32_t Le32At(const std::string& bytes, std::size_t at)
{
    uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;)
        value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// Both copies of the configuration offset that end a site program.
inline void SetConfigOffsets(std::string& program, uint32_t configOffset)
{
    Put32At(program, program.size() - 8, configOffset);
    Put32At(program, program.size() - 4, configOffset);
}

// Replaces the program's tail from ConfigOffset by the record stored raw
// (cut short, or padded with zeros, to Size bytes) and the two offsets.
inline void PutRawRecord(std::string& program, int32_t configOffset, const TBrowserConfig& config,
                         std::size_t size = BrowserConfigSize)
{
    const TBrowserConfigBytes raw = EncodeBrowserConfig(config);
    std::string record(reinterpret_cast<const char*>(raw.data()), raw.size());
    record.resize(size, '\0');
    program.resize(static_cast<std::size_t>(configOffset));
    program += record + std::string(8, '\0');
    SetConfigOffsets(program, static_cast<uint32_t>(configOffset));
}

// What a site program holds: the record, the image library, the index, and
// each entry's bytes and the method it is stored with.
struct TSiteReadBack {
    TBrowserConfig Config;
    std::string Library;
    TArchiveIndex Index;
    std::vector<std::string> Contents;
    std::vector<uint8_t> Methods;
};

// Reads the program file (DOS path) as the browser reads it; the archive
// file the record names is looked for beside it.
inline TSiteReadBack ReadBackSite(const std::string& exePath)
{
    TSiteReadBack r;
    TCompressor arc;
    TFileStream exe(exePath, fmOpenRead | fmShareDenyNone);
    r.Config = ReadSiteConfig(exe, arc);
    TMemoryStream library;
    ExpandImageLibrary(exe, r.Config.DllInfo, library, arc);
    r.Library = StreamText(library);
    TqrvMultiFileStream archive(ExtractFilePath(exePath) + r.Config.ArchiveName,
                                fmOpenRead | fmShareDenyNone);
    archive.SetBase(r.Config.ArchiveStart);
    r.Index = ReadArchiveIndex(archive, r.Config.IndexOffset);
    for (int32_t i = 0; i < r.Index.Count(); ++i) {
        TMemoryStream entry;
        ExtractSiteEntry(archive, r.Index, i, entry, arc);
        r.Contents.push_back(StreamText(entry));
        archive.SetPosition(r.Index.EntryOffsets[static_cast<std::size_t>(i)]);
        uint8_t record[TEntryRecord::Size];
        archive.ReadBuffer(record, TEntryRecord::Size);
        r.Methods.push_back(record[16]);
    }
    return r;
}
