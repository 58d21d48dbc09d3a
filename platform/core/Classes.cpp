/*
 * Implements the byte streams over a POSIX descriptor, a named file and a growing memory block.
 * The base class builds position, size, exact transfers and copying on the virtual Read, Write and
 * Seek, so a derived stream supplies just those and, if it can be resized, SetSize. Read and Write
 * report short transfers by their count; ReadBuffer and WriteBuffer turn these into exceptions.
 * Memory streams load and save files through a temporary TFileStream, whose destructor closes the
 * handle.
 */
#include "Classes.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "DosPath.h"

int32_t TStream::Position()
{
    return CheckedInt32(Seek(0, soFromCurrent));
}

void TStream::SetPosition(int64_t pos)
{
    Seek(pos, soFromBeginning);
}

// Measures by seeking to the end and back, so the stream must be seekable. The old position is
// restored before the range check can raise.
int32_t TStream::Size()
{
    int64_t pos = Seek(0, soFromCurrent);
    int64_t size = Seek(0, soFromEnd);
    Seek(pos, soFromBeginning);
    return CheckedInt32(size);
}

void TStream::SetSize(int64_t)
{
    throw EStreamError("Stream size cannot be changed");
}

// A count of 0 never reaches Read, so the buffer may then be null.
void TStream::ReadBuffer(void* buffer, int32_t count)
{
    if (count != 0 && Read(buffer, count) != count)
        throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, int32_t count)
{
    if (count != 0 && Write(buffer, count) != count)
        RaiseWriteError();
}

void TStream::RaiseWriteError()
{
    throw EWriteError();
}

int32_t TStream::CopyFrom(TStream& source, int32_t count)
{
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    // Checked before the buffer is made, as a negative count would turn into a huge size there.
    if (count < 0)
        throw EReadError();
    const int32_t result = count;
    // Copies in blocks of at most 0xF000 (61440) bytes: a count of 100000 moves 61440 and then
    // 38560.
    std::vector<uint8_t> buffer(static_cast<std::size_t>(std::min<int32_t>(count, 0xF000)));
    while (count > 0) {
        int32_t n = std::min<int32_t>(count, static_cast<int32_t>(buffer.size()));
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        count -= n;
    }
    return result;
}

// ---- THandleStream ---------------------------------------------------------

// Repeats a read or write until Count bytes moved, the call moved none, or
// it failed with other than an interrupt.
template <class Byte, class Call>
static int32_t TransferAll(Byte* p, int32_t count, Call call)
{
    int32_t done = 0;
    while (done < count) {
        ssize_t n = call(p + done, static_cast<std::size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero or an error ends the loop, and the bytes moved so far are still reported.
        if (n <= 0)
            break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int32_t THandleStream::Read(void* buffer, int32_t count)
{
    if (count <= 0)
        return 0;
    return TransferAll(static_cast<uint8_t*>(buffer), count,
                       [this](uint8_t* p, std::size_t n) { return ::read(FHandle, p, n); });
}

int32_t THandleStream::Write(const void* buffer, int32_t count)
{
    if (count <= 0)
        return 0;
    // Cleared so that a write that moves nothing without setting errno is not blamed on an older
    // error.
    errno = 0;
    const int32_t done = TransferAll(
        static_cast<const uint8_t*>(buffer), count,
        [this](const uint8_t* p, std::size_t n) { return ::write(FHandle, p, n); });
    FWriteErrno = done < count ? errno : 0;
    return done;
}

void THandleStream::RaiseWriteError()
{
    const std::string cause = FWriteErrno != 0 ? std::strerror(FWriteErrno) : "";
    if (FShownName.empty())
        throw cause.empty() ? EWriteError() : EWriteError("Stream write error: " + cause);
    throw EWriteError(FShownName + ": " + (cause.empty() ? "Stream write error" : cause));
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int whence = origin == soFromBeginning ? SEEK_SET : (origin == soFromCurrent ? SEEK_CUR : SEEK_END);
    off_t r = ::lseek(FHandle, static_cast<off_t>(offset), whence);
    if (r < 0)
        throw EStreamError("Stream seek error");
    return static_cast<int64_t>(r);
}

void THandleStream::SetSize(int64_t newSize)
{
    // ftruncate does not move the file position, so a position beyond the new end is pulled back:
    // at 500, a new size of 200 leaves it at 200. Otherwise the next write would leave a gap.
    if (newSize < 0 || ::ftruncate(FHandle, static_cast<off_t>(newSize)) != 0)
        throw EWriteError();
    // Positions of the file itself, also in a stream that counts its own.
    if (THandleStream::Seek(0, soFromCurrent) > newSize)
        THandleStream::Seek(newSize, soFromBeginning);
}

// ---- TFileStream -----------------------------------------------------------

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : THandleStream(-1), FFileName(fileName)
{
    SetShownName(fileName);
    // Compared as a whole before any masking: 0xFFFF & 3 is 3, which would open the file read-only
    // below.
    if (mode == fmCreate) {
        std::string host = HostPathForCreate(fileName);
        if (!host.empty())
            FHandle = ::open(host.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, CreateModeFor(host));
        if (FHandle < 0)
            throw EFCreateError(fileName);
        MarkExecutableIfExe(FHandle, host);
        return;
    }
    int flags = O_CLOEXEC;
    // Only the low two bits select the access, and the share flags are ignored: fmOpenRead |
    // fmShareDenyWrite is 0x20, which gives 0 and so O_RDONLY.
    switch (mode & 3) {
    // clang-format off
    case fmOpenWrite: flags |= O_WRONLY; break;
    case fmOpenReadWrite: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
        // clang-format on
    }
    FHandle = OpenHostFile(HostPathOf(fileName), flags);
    if (FHandle < 0)
        throw EFOpenError(fileName);
}

TFileStream::TFileStream(TFileStream&& other) noexcept
    : THandleStream(other.FHandle), FFileName(std::move(other.FFileName))
{
    SetShownName(FFileName);
    // Without this both destructors would close the same descriptor.
    other.FHandle = -1;
}

TFileStream::TFileStream(int handle, std::string fileName)
    : THandleStream(handle), FFileName(std::move(fileName))
{
    SetShownName(FFileName);
}

// Each stream closes its own descriptor, so either may be freed first. A failed duplication gives
// -1 and raises below.
TFileStream::TFileStream(const THandleStream& file)
    : THandleStream(::fcntl(file.Handle(), F_DUPFD_CLOEXEC, 0)), FFileName(file.ShownName())
{
    SetShownName(FFileName);
    if (FHandle < 0)
        throw EFOpenError(FFileName + ": " + std::strerror(errno));
}

int TFileStream::OpenHostFile(const std::string& hostPath, int flags)
{
    if (hostPath.empty())
        return -1;
    const int handle = ::open(hostPath.c_str(), flags);
    if (handle < 0)
        return -1;
    struct stat st {};
    // open(2) accepts a folder for reading, so the type is checked on the opened handle.
    if (::fstat(handle, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(handle);
        return -1;
    }
    return handle;
}

TFileStream::~TFileStream()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

// ---- TMemoryStream -----------------------------------------------------------

int32_t TMemoryStream::Read(void* buffer, int32_t count)
{
    // Seek allows positions past the end; reading there gives 0 bytes.
    if (count <= 0 || FPosition >= Length())
        return 0;
    int64_t n = std::min<int64_t>(count, Length() - FPosition);
    std::memcpy(buffer, FData.data() + FPosition, static_cast<std::size_t>(n));
    FPosition += n;
    return static_cast<int32_t>(n);
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count)
{
    if (count <= 0)
        return 0;
    // Added in 64 bits so the limit check sees the true sum: 2147483000 + 1000 raises EIntOverflow
    // instead of wrapping.
    int64_t end = FPosition + count;
    if (end > std::numeric_limits<int32_t>::max())
        throw EIntOverflow();
    // Growing fills with zeros, also any gap before the position: 5 bytes written at 15 into a
    // length of 10 give length 20, with bytes 10 to 14 zero.
    if (end > Length()) {
        try {
            FData.resize(static_cast<std::size_t>(end));
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        }
    }
    std::memcpy(FData.data() + FPosition, buffer, static_cast<std::size_t>(count));
    FPosition = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = origin == soFromBeginning ? 0 : (origin == soFromCurrent ? FPosition : Length());
    int64_t p = base + offset;
    // A target before the start becomes 0 rather than an error, unlike in THandleStream.
    if (p < 0)
        p = 0;
    FPosition = p;
    return FPosition;
}

void TMemoryStream::SetSize(int64_t newSize)
{
    if (newSize < 0 || newSize > std::numeric_limits<int32_t>::max())
        throw EIntOverflow();
    try {
        FData.resize(static_cast<std::size_t>(newSize));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    // Growing leaves the position alone; shrinking moves it back to the new end if it lay beyond.
    if (FPosition > newSize)
        FPosition = newSize;
}

void TMemoryStream::Clear()
{
    FData.clear();
    FData.shrink_to_fit();
    FPosition = 0;
}

// Replaces the contents with the whole source, whatever its position was, and leaves the source at
// its end.
void TMemoryStream::LoadFromStream(TStream& stream)
{
    stream.SetPosition(0);
    int32_t n = stream.Size();
    SetSize(n);
    if (n != 0)
        stream.ReadBuffer(FData.data(), n);
    FPosition = 0;
}

// Writes all bytes regardless of this stream's position, starting at the target's current one.
// Write and SetSize keep the length within 32 bits, so the cast loses nothing.
void TMemoryStream::SaveToStream(TStream& stream)
{
    if (!FData.empty())
        stream.WriteBuffer(FData.data(), static_cast<int32_t>(FData.size()));
}

void TMemoryStream::LoadFromFile(const std::string& fileName)
{
    TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(f);
}

// fmCreate empties an existing file first, so no old bytes remain after shorter contents.
void TMemoryStream::SaveToFile(const std::string& fileName)
{
    TFileStream f(fileName, fmCreate);
    SaveToStream(f);
}
