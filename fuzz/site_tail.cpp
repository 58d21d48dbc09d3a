// Input: a whole site program with the archive inside. Everything the
// browser reads from it is read; expansions stop at 1 MB.
#include <cstddef>
#include <cstdint>

#include "SiteFormat.h"

namespace {

// A memory stream that refuses to grow past a limit.
class CappedStream : public TMemoryStream {
public:
    // The sum is made in 64 bits and checked before anything is stored, so a refused write changes
    // neither data nor position. A write ending at byte 1048576 passes; one byte more raises
    // EWriteError.
    int32_t Write(const void* buffer, int32_t count) override
    {
        if (Position() + int64_t{count} > Limit)
            throw EWriteError();
        return TMemoryStream::Write(buffer, count);
    }
    // LoadFromStream grows a memory stream through SetSize rather than Write, so the limit has to
    // hold on both paths.
    void SetSize(int64_t newSize) override
    {
        if (newSize > Limit)
            throw EWriteError();
        TMemoryStream::SetSize(newSize);
    }
    static constexpr int64_t Limit = 1 << 20;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TCompressor arc;
    TMemoryStream exe;
    try {
        if (size > 0)
            exe.WriteBuffer(data, static_cast<int32_t>(size));
        const TBrowserConfig config = ReadSiteConfig(exe, arc);
        // A library that fails to expand must not keep the archive from being read.
        try {
            CappedStream library;
            ExpandImageLibrary(exe, config.DllInfo, library, arc);
        } catch (const Exception&) {
        }
        if (config.ArchiveStart < 0 || config.ArchiveStart > exe.Size())
            return 0;
        TMemoryStream archive;
        exe.SetPosition(config.ArchiveStart);
        // CopyFrom takes a count of 0 as the whole source, so an archive starting exactly at the
        // end must skip the call.
        if (exe.Size() > config.ArchiveStart)
            archive.CopyFrom(exe, exe.Size() - config.ArchiveStart);
        const TArchiveIndex index = ReadArchiveIndex(archive, config.IndexOffset);
        for (int32_t i = 0; i < index.Count(); ++i) {
            // Each entry gets its own stream and its own limit, and a bad one does not stop the
            // rest.
            try {
                CappedStream entry;
                ExtractSiteEntry(archive, index, i, entry, arc);
            } catch (const Exception&) {
            }
        }
    } catch (const Exception&) {
    }
    return 0;
}
