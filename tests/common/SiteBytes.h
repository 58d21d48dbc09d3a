// Site programs as tests write and damage them: the index appended after the
// archive, and the little-endian fields of a program's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Compress.h"
#include "MultiFileStream.h"
#include "SiteFormat.h"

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
