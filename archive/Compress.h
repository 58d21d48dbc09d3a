// The compression component: single coded streams, the multi-file archive
// and the built-in codecs (RLE, LZHUF, LH5).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Classes.h"
#include "SysUtils.h"

namespace compress_detail {
struct TCodedEntry;
}

// ---- Methods, archive types, headers -----------------------------------------

enum class TCompressionMethod : uint8_t { coNone = 0, coRLE = 1, coLZH = 2, coCustom = 3, coLZH5 = 4 };
constexpr TCompressionMethod coNone = TCompressionMethod::coNone;
constexpr TCompressionMethod coRLE = TCompressionMethod::coRLE;
constexpr TCompressionMethod coLZH = TCompressionMethod::coLZH;
constexpr TCompressionMethod coCustom = TCompressionMethod::coCustom;
constexpr TCompressionMethod coLZH5 = TCompressionMethod::coLZH5;

// The three-letter method IDs, indexed by the method value.
extern const char* const CompressionMethodIds[5];

enum class TArchiveType : uint8_t { caSingle = 0, caMulti = 1 };
constexpr TArchiveType caSingle = TArchiveType::caSingle;
constexpr TArchiveType caMulti = TArchiveType::caMulti;

enum class TCProcessMode : uint8_t { pmCompressing = 0 };
constexpr TCProcessMode pmCompressing = TCProcessMode::pmCompressing;

// The 21-byte header in front of a coded stream and of an archive.
struct TStreamHeader {
    static constexpr int32_t Size = 21;
    static const char Signature[5];

    char CompressID[3] = {'N', 'O', 'N'};
    int32_t FullSize = 0;
    uint8_t ArchiveType = 0;
    uint32_t CheckSum = 0;
    int32_t Locked = 0;

    void ToBytes(uint8_t out[Size]) const;
    // False when the bytes do not begin with the signature.
    bool FromBytes(const uint8_t in[Size]);
    std::string Id() const { return std::string(CompressID, 3); }
};

// The 25-byte record in front of each archive entry's name and data.
struct TEntryRecord {
    static constexpr int32_t Size = 25;

    uint16_t NameLength = 0;
    int32_t FileDate = 0;
    uint16_t Attributes = 0;
    int32_t FullSize = 0;
    int32_t CompressedSize = 0;
    uint8_t CompressMethod = 0;
    uint32_t CheckSum = 0;
    int32_t Locked = 0;

    void ToBytes(uint8_t out[Size]) const;
    void FromBytes(const uint8_t in[Size]);
};

// One listed archive entry, the object of its list item.
class TCompressedFileInfo : public TObject {
public:
    int32_t FileDate = 0;
    uint16_t Attributes = 0;
    int32_t FullSize = 0;
    int32_t CompressedSize = 0;
    uint8_t CompressMethod = 0;
    uint32_t CheckSum = 0;
    int32_t EntryOffset = 0;
    bool Locked = false;
};

// ---- Exceptions ----------------------------------------------------------------

class EUnrecognizedCompressionMethod : public Exception {
public:
    explicit EUnrecognizedCompressionMethod(const std::string& id)
        : Exception("Unrecognized compression method: \"" + id + "\" in header")
    {
    }
};

class EInvalidHeaderArchiveType : public Exception {
public:
    using Exception::Exception;
};

class EInvalidHeader : public Exception {
public:
    EInvalidHeader() : Exception("Can't recognize compressed file header") {}
};

class EBadChecksum : public Exception {
public:
    EBadChecksum() : Exception("Bad checksum during expansion -- data may be invalid") {}
};

class EInvalidKey : public Exception {
public:
    EInvalidKey() : Exception("File locked -- valid key required") {}
};

class ELZHBadDecodeTable : public Exception {
public:
    ELZHBadDecodeTable() : Exception("Bad decode table in archive!") {}
};

class EArchiveTooLarge : public Exception {
public:
    explicit EArchiveTooLarge(int64_t total)
        : Exception("The files to archive take " + std::to_string(total) +
                    " bytes, more than the 2147483647 bytes an archive can hold")
    {
    }
};

class EUnableToCompress : public Exception {
public:
    EUnableToCompress() : Exception("Could not compress data") {}
};

// ---- Events ----------------------------------------------------------------------

using TCompressEvent = std::function<void(TStream& dest, TStream& source, std::string& compressID,
                                          int32_t& outputSize, uint32_t& checksum)>;
using TExpandEvent = std::function<void(TStream& dest, TStream& source, int32_t sourceSize, int32_t destSize,
                                        const std::string& compressID, uint32_t& checksum)>;
using TRecognizeEvent = std::function<void(const std::string& compressID, bool& recognized)>;
// The handler sets PercentageDone to -1 to stop the run.
using TShowProgressEvent = std::function<void(int32_t& percentageDone)>;
// OnCheckFile gets the name a file is to be stored under and may change it.
// CheckFileSkip in its place leaves the file out; CheckFileStop ends the
// list there: that file leaves the list, the files after it stay in it
// unprocessed.
using TFilenameCheckEvent = std::function<void(std::string& filepath, TCProcessMode mode)>;
inline constexpr char CheckFileSkip[] = "";
inline constexpr char CheckFileStop[] = "*";

// ---- The component -----------------------------------------------------------------

// Percent of Part in Whole, truncated; Whole is never 0.
int16_t PercentOf(int32_t part, int32_t whole);

class TCompressor : public TComponent {
public:
    explicit TCompressor(TComponent* owner = nullptr) : TComponent(owner) {}
    std::string ClassName() const override { return "TCompressor"; }
    // TargetPath, MakeDirectories, ExceptionOnFileError, Key and
    // CheckSpaceBeforeExpand are stored; events are connected in code.
    void WriteProperties(TWriter& writer) override;
    bool ReadProperty(const std::string& name, TReader& reader) override;

    TCompressEvent OnCompress;
    TExpandEvent OnExpand;
    TFilenameCheckEvent OnCheckFile;
    TRecognizeEvent OnRecognize;
    TShowProgressEvent OnShowProgress;
    bool MakeDirectories = false;
    bool ExceptionOnFileError = false;
    // Scrambles the coded bytes and locks the data; 0 means none. It keeps
    // casual readers out and is no protection.
    int32_t Key = 0;
    bool CheckSpaceBeforeExpand = false;
    // Threads that code archive entries ahead of the writer; 0 means one
    // per core, 1 codes every entry on the caller's thread.
    int CodingThreads = 0;

    const std::string& TargetPath() const { return FTargetPath; }
    void SetTargetPath(const std::string& value);

    // State of the last run.
    int16_t CompressionRatio = 0;
    int32_t ElapsedTicks = 0;
    int32_t HeaderBytes = 0;

    // Writes all of Source (positioned at its start) in single-stream form at
    // Dest's position. A stop through OnShowProgress raises EAbort and cuts
    // Dest back to where the stream began, where Dest allows it.
    void CompressSingleStream(TStream& dest, TStream& source, TCompressionMethod method);
    // Expands the single stream from Source's position to its end into Dest.
    void ExpandSingleStream(TStream& dest, TStream& source);
    // Expands SourceSize coded bytes at Source's position, given the header
    // values from elsewhere (an entry record or stored fields).
    void RunExpandMethod(TStream& dest, TStream& source, int32_t sourceSize, int32_t destSize,
                         uint32_t checkSum, TCompressionMethod method, const std::string& compressID,
                         int32_t locked);
    TCompressionMethod MethodFromId(const std::string& id);

    // Multi-file archive: writes every file that List names by full path at
    // Dest from position 0 on; List then holds the stored names. Files that
    // take more than 2^31 - 1 bytes together raise EArchiveTooLarge before
    // anything is written.
    void CompressFileList(TStream& dest, TStrings& list, TCompressionMethod method);
    // The name CompressFileList stores the file Name (a full path) under when
    // OnCheckFile keeps it: Name less TargetPath when it begins with it, less
    // a drive letter.
    std::string StoredName(const std::string& name) const;
    // Appends one item per entry (stored name, TCompressedFileInfo object)
    // from Source's position to its end. A damaged record raises EInvalidHeader.
    void ReadArchiveDirectory(TStream& source, TStrings& list);
    // Frees the objects of a listing and clears it; null is ignored.
    void ReleaseDirectory(TStrings* list);
    // Reads the entry whose record is at EntryOffset of Source and expands
    // its data into Dest; the stored name goes to *Name when given.
    // CompressID matters only for coCustom entries.
    void ExpandArchiveEntry(TStream& dest, TStream& source, int32_t entryOffset, std::string* name = nullptr,
                            const std::string& compressID = "CUS");

    // Coded bytes written; CheckSum is the byte sum of Source plus Key.
    int32_t RunCompressMethod(TStream& dest, TStream& source, TCompressionMethod method,
                              std::string& compressID, uint32_t& checkSum);
    void InitStreamHeader(TStreamHeader& header, const std::string& id, TArchiveType archiveType,
                          int32_t fullSize);

private:
    void WriteStored(TStream& dest, TStream& source, int32_t destStart, int32_t size);
    void CompressArchiveEntry(TStream& dest, TStream& source, const std::string& name, TEntryRecord& record,
                              std::string& compressID, TCompressionMethod method);
    void ReadArchiveHeader(TStream& source, TStreamHeader& header, std::string& compressID);
    void WriteCodedEntry(TStream& dest, const compress_detail::TCodedEntry& coded, const std::string& name);

    std::string FTargetPath;
};

// Drive letter and colon removed from names longer than two characters.
std::string StripDriveLetter(const std::string& name);
