// The multi-file archive: writer, lister and the reader of one entry.
#include <limits>
#include <memory>

#include "Compress.h"
#include "Compress_entrycoder.h"
#include "DosPath.h"

using compress_detail::TCodedEntry;
using compress_detail::TEntryCoder;

namespace {

// The name follows the 25 record bytes without a terminator, so record.NameLength must already
// equal its size.
void WriteEntryRecord(TStream& dest, const TEntryRecord& record, const std::string& name)
{
    uint8_t bytes[TEntryRecord::Size];
    record.ToBytes(bytes);
    dest.WriteBuffer(bytes, TEntryRecord::Size);
    if (!name.empty())
        dest.WriteBuffer(name.data(), static_cast<int32_t>(name.size()));
}

// The archive's total is a signed 32-bit size: a list of files past it
// fails before anything is coded or written.
void CheckArchiveTotal(TStrings& list)
{
    // Summed in 64 bits so that the total itself cannot wrap: two files of 1,500,000,000 bytes
    // give 3,000,000,000 and are refused. A size of 0 or less adds nothing.
    int64_t total = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const int64_t size = FileSizeOf(list.Get(i));
        if (size > 0)
            total += size;
    }
    if (total > std::numeric_limits<int32_t>::max())
        throw EArchiveTooLarge(total);
}

// False when the record or its name cannot be read whole. A name length
// above 255 or a negative size is a damaged record.
bool ReadEntryRecord(TStream& source, TEntryRecord& record, std::string& name, int64_t streamSize)
{
    const int64_t at = source.Position();
    uint8_t bytes[TEntryRecord::Size];
    // With 100 bytes in the stream and the position at 80, only 20 remain, so this returns false
    // before reading. ReadArchiveDirectory takes that as the end of the entries,
    // ExpandArchiveEntry as an error.
    if (streamSize - at < TEntryRecord::Size)
        return false;
    source.ReadBuffer(bytes, TEntryRecord::Size);
    record.FromBytes(bytes);
    if (record.NameLength > ShortStringMax || record.FullSize < 0 || record.CompressedSize < 0)
        throw EInvalidHeader();
    if (streamSize - at - TEntryRecord::Size < record.NameLength)
        return false;
    name.assign(record.NameLength, '\0');
    if (record.NameLength != 0)
        source.ReadBuffer(name.data(), record.NameLength);
    return true;
}

// Name less Root when it begins with it, in any case: the name OnCheckFile
// is offered.
std::string BelowRoot(const std::string& name, const std::string& root)
{
    if (!root.empty() && name.size() >= root.size() && SameText(name.substr(0, root.size()), root))
        return name.substr(root.size());
    return name;
}

// The name an entry is stored under, from the name OnCheckFile left.
std::string EntryName(const std::string& checked)
{
    return ShortStr(StripDriveLetter(checked));
}

} // namespace

// Must stay in step with CompressFileList, which runs the same two helpers with OnCheckFile
// between them.
std::string TCompressor::StoredName(const std::string& name) const
{
    return EntryName(BelowRoot(name, TargetPath()));
}

// On success source stands right behind the 21 header bytes, where the first entry record begins.
void TCompressor::ReadArchiveHeader(TStream& source, TStreamHeader& header, std::string& compressID)
{
    uint8_t bytes[TStreamHeader::Size];
    source.ReadBuffer(bytes, TStreamHeader::Size);
    if (!header.FromBytes(bytes))
        throw EInvalidHeader();
    if (header.ArchiveType != static_cast<uint8_t>(caMulti))
        throw EInvalidHeaderArchiveType("Archive type must be caMulti");
    if (header.FullSize < 0)
        throw EInvalidHeader();
    compressID = header.Id();
    MethodFromId(compressID);
}

// Sizes and checksum are known only after coding, so the record is written once to hold its place
// and again with the final values. Dest must therefore allow seeking back.
void TCompressor::CompressArchiveEntry(TStream& dest, TStream& source, const std::string& name,
                                       TEntryRecord& record, std::string& compressID,
                                       TCompressionMethod method)
{
    const int32_t sourceStart = source.Position();
    const int32_t size = source.Size() - sourceStart;
    const int32_t recordAt = dest.Position();
    record.NameLength = static_cast<uint16_t>(name.size());
    WriteEntryRecord(dest, record, name);

    uint32_t checkSum = 0;
    int32_t coded = 0;
    TCompressionMethod used = method;
    try {
        coded = RunCompressMethod(dest, source, method, compressID, checkSum);
    } catch (const EUnableToCompress&) {
        used = coNone;
        // Back to the first data byte, so the raw copy replaces whatever the failed run wrote. A
        // record at 100 with a 10-character name has its data at 100 + 25 + 10 = 135.
        dest.SetPosition(int64_t{recordAt} + TEntryRecord::Size + record.NameLength);
        source.SetPosition(sourceStart);
        if (size > 0)
            dest.CopyFrom(source, size);
        coded = size;
        checkSum = 0;
    }
    record.FullSize = size;
    record.CompressedSize = coded;
    record.CompressMethod = static_cast<uint8_t>(used);
    record.CheckSum = checkSum;
    record.Locked = Key != 0 ? 2 : 0;
    // The end is kept because patching the record moves the position, and the next entry has to
    // start behind this one's data. The name needs no rewrite, as its length has not changed.
    const int32_t end = dest.Position();
    dest.SetPosition(recordAt);
    uint8_t bytes[TEntryRecord::Size];
    record.ToBytes(bytes);
    dest.WriteBuffer(bytes, TEntryRecord::Size);
    dest.SetPosition(end);
    // An empty file would divide by zero, so it counts as 100; 250 coded bytes of 1000 give 25.
    CompressionRatio = size == 0 ? 100 : PercentOf(coded, size);
}

// Dest must stand at position 0 on entry: the provisional header goes to the current position, the
// final one to 0.
void TCompressor::CompressFileList(TStream& dest, TStrings& list, TCompressionMethod method)
{
    CheckArchiveTotal(list);
    std::string id = CompressionMethodIds[static_cast<int>(method)];
    TStreamHeader header;
    InitStreamHeader(header, id, caMulti, 0);
    uint8_t bytes[TStreamHeader::Size];
    header.ToBytes(bytes);
    dest.WriteBuffer(bytes, TStreamHeader::Size);

    // Workers code the files ahead; this loop still sees every file in list
    // order and writes the entries in that order.
    std::unique_ptr<TEntryCoder> coder;
    if (TEntryCoder::Applies(*this, method, list.Count())) {
        // The coder gets its own copy of the names, since the loop below renames and deletes items
        // in the list.
        std::vector<std::string> names;
        for (int i = 0; i < list.Count(); ++i)
            names.push_back(ExpandFileName(list.Get(i)));
        coder = std::make_unique<TEntryCoder>(std::move(names), method, Key, TEntryCoder::ThreadCount(*this));
    }

    int64_t total = 0;
    int i = 0;
    // k counts the files as they were given, i their place in the shrinking list. If the second of
    // three files is skipped, the third is k = 2 but i = 1. The coder is asked by k, the list by
    // i, and i stays put after a deletion because the next item moves into its place.
    for (int k = 0; i < list.Count(); ++k) {
        const std::string name = list.Get(i);
        std::string stored = BelowRoot(name, TargetPath());
        if (OnCheckFile) {
            OnCheckFile(stored, pmCompressing);
            if (stored == CheckFileSkip) {
                // The result of a skipped file is taken and dropped, so the coder's results are
                // claimed without a gap.
                if (coder)
                    coder->Take(k);
                list.Delete(i);
                continue;
            }
            // Leaving the loop still reaches the final header, so the entries written so far form
            // a whole archive.
            if (stored == CheckFileStop) {
                list.Delete(i);
                break;
            }
        }
        stored = EntryName(stored);

        // Done is written as it is, Failed with an error is raised again on this thread, and
        // NotOpened joins the open failure below. In other cases, including a run without a coder,
        // the file is coded right here.
        TCodedEntry coded;
        if (coder)
            coded = coder->Take(k);
        if (coded.State == TCodedEntry::Done) {
            list.Put(i, stored);
            total += coded.FullSize;
            WriteCodedEntry(dest, coded, stored);
            ++i;
            continue;
        }
        if (coded.State == TCodedEntry::Failed && coded.Error)
            std::rethrow_exception(coded.Error);

        std::unique_ptr<TFileStream> file;
        // A worker's failure to open and one met here share this handler, so ExceptionOnFileError
        // governs both alike.
        try {
            if (coded.State == TCodedEntry::NotOpened)
                throw EFOpenError(name);
            file = std::make_unique<TFileStream>(name, fmOpenRead | fmShareDenyNone);
        } catch (const EFOpenError&) {
            if (ExceptionOnFileError)
                throw;
            list.Delete(i);
            continue;
        }
        list.Put(i, stored);
        TEntryRecord record;
        record.FileDate = FileGetDate(file->Handle());
        const int attr = FileGetAttr(name);
        // A negative result means no attributes could be had; cast directly, -1 would be stored as
        // 65535 with every bit set.
        record.Attributes = static_cast<uint16_t>(attr < 0 ? 0 : attr);
        total += file->Size();
        CompressArchiveEntry(dest, *file, stored, record, id, method);
        ++i;
    }
    coder.reset();

    // The header is built anew because the coding run may have changed id, and the total counts
    // only files that were really written, at the size they had then.
    InitStreamHeader(header, id, caMulti, CheckedInt32(total));
    header.ToBytes(bytes);
    // Dest is left just behind the header, not at the end of the archive.
    dest.SetPosition(0);
    dest.WriteBuffer(bytes, TStreamHeader::Size);
}

// The coded data is complete in memory, so all sizes are known and the record is written once,
// with no seeking back as in CompressArchiveEntry.
void TCompressor::WriteCodedEntry(TStream& dest, const TCodedEntry& coded, const std::string& name)
{
    TEntryRecord record;
    record.NameLength = static_cast<uint16_t>(name.size());
    record.FileDate = coded.FileDate;
    record.Attributes = coded.Attributes;
    record.FullSize = coded.FullSize;
    record.CompressedSize = static_cast<int32_t>(coded.Data.size());
    record.CompressMethod = coded.Method;
    record.CheckSum = coded.CheckSum;
    record.Locked = Key != 0 ? 2 : 0;
    WriteEntryRecord(dest, record, name);
    if (!coded.Data.empty())
        dest.WriteBuffer(coded.Data.data(), record.CompressedSize);
    ElapsedTicks = coded.ElapsedTicks;
    CompressionRatio = coded.FullSize == 0 ? 100 : PercentOf(record.CompressedSize, coded.FullSize);
}

void TCompressor::ReadArchiveDirectory(TStream& source, TStrings& list)
{
    const int64_t size = source.Size();
    // Fewer than 46 bytes cannot hold a header and one record, so an archive without entries
    // leaves the list as it was.
    if (size - source.Position() < TStreamHeader::Size + TEntryRecord::Size)
        return;
    TStreamHeader header;
    std::string id;
    ReadArchiveHeader(source, header, id);
    for (;;) {
        TEntryRecord record;
        std::string name;
        if (!ReadEntryRecord(source, record, name, size))
            break;
        const int64_t dataAt = source.Position();
        // A size that reaches past the end would seek outside the archive.
        if (record.CompressedSize > size - dataAt)
            throw EInvalidHeader();
        auto info = std::make_unique<TCompressedFileInfo>();
        info->FileDate = record.FileDate;
        info->Attributes = record.Attributes;
        info->FullSize = record.FullSize;
        info->CompressedSize = record.CompressedSize;
        info->CompressMethod = record.CompressMethod;
        info->CheckSum = record.CheckSum;
        // Steps back from the data to the record: data at 156 with a 10-character name gives 156 -
        // 25 - 10 = 121. The offset counts from the start of source, as ExpandArchiveEntry expects
        // it.
        info->EntryOffset = CheckedInt32(dataAt - TEntryRecord::Size - record.NameLength);
        info->Locked = record.Locked > 0;
        // Ownership passes to the list only after the add has succeeded; if it throws, info still
        // frees the object. The pointer goes in as TObject, the type ReleaseDirectory casts it
        // back to.
        list.AddObject(name, static_cast<TObject*>(info.get()));
        info.release();
        source.SetPosition(dataAt + record.CompressedSize);
    }
}

// Deletes whatever object each item holds, so the list must contain nothing but items that own
// theirs.
void TCompressor::ReleaseDirectory(TStrings* list)
{
    if (!list)
        return;
    for (int i = 0; i < list->Count(); ++i) {
        delete static_cast<TObject*>(list->GetObject(i));
        // Cleared at once so that the list does not hold a pointer to a freed object, even
        // briefly.
        list->PutObject(i, nullptr);
    }
    list->Clear();
}

void TCompressor::ExpandArchiveEntry(TStream& dest, TStream& source, int32_t entryOffset, std::string* name,
                                     const std::string& compressID)
{
    const int64_t size = source.Size();
    // An offset equal to the size passes here, but leaves no room for a record and fails in the
    // read below.
    if (entryOffset < 0 || entryOffset > size)
        throw EInvalidHeader();
    source.SetPosition(entryOffset);
    TEntryRecord record;
    std::string stored;
    if (!ReadEntryRecord(source, record, stored, size))
        throw EInvalidHeader();
    if (record.CompressedSize > size - source.Position())
        throw EInvalidHeader();
    // Tested before the number is cast and used as an index into the five method IDs, so 5 is
    // already refused.
    if (record.CompressMethod > static_cast<uint8_t>(coLZH5))
        throw EUnrecognizedCompressionMethod(IntToStr(record.CompressMethod));
    // Set before expanding, so the caller has the name even if the expansion raises.
    if (name)
        *name = stored;
    const auto method = static_cast<TCompressionMethod>(record.CompressMethod);
    // The record holds only a method number, so the ID of a custom method has to come from the
    // caller.
    const std::string id = method == coCustom ? compressID : CompressionMethodIds[record.CompressMethod];
    RunExpandMethod(dest, source, record.CompressedSize, record.FullSize, record.CheckSum, method, id,
                    record.Locked);
}
