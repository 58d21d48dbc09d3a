// Streams and lists of the class library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SysUtils.h"

enum class TSeekOrigin : uint16_t { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };
constexpr TSeekOrigin soFromBeginning = TSeekOrigin::soFromBeginning;
constexpr TSeekOrigin soFromCurrent = TSeekOrigin::soFromCurrent;
constexpr TSeekOrigin soFromEnd = TSeekOrigin::soFromEnd;

// Open modes and share flags of TFileStream.
constexpr uint16_t fmCreate = 0xFFFF;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

// A stream of bytes. Seek is the one positioning primitive: Position and
// Size are built on it. Offsets are 64-bit inside; a position or size that
// leaves the signed 32-bit range raises EIntOverflow where it is read.
class TStream {
public:
    virtual ~TStream() = default;
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Transfer up to Count bytes; the result is the number transferred.
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    // The new position, counted from the start of the stream.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    int32_t Position();
    void SetPosition(int64_t pos);
    int32_t Size();
    virtual void SetSize(int64_t newSize);

    // Raise EReadError / EWriteError on a short transfer.
    void ReadBuffer(void* buffer, int32_t count);
    void WriteBuffer(const void* buffer, int32_t count);
    // Copies Count bytes from Source (all of it from position 0 when Count is 0).
    int32_t CopyFrom(TStream& source, int32_t count);
};

// A stream over an open POSIX file descriptor; it does not own the handle.
class THandleStream : public TStream {
public:
    explicit THandleStream(int handle) : FHandle(handle) {}
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t newSize) override;
    int Handle() const { return FHandle; }

protected:
    int FHandle;
};

// A file stream on a DOS-form path; it owns its handle.
class TFileStream : public THandleStream {
public:
    TFileStream(const std::string& fileName, uint16_t mode);
    ~TFileStream() override;
    const std::string& FileName() const { return FFileName; }

private:
    std::string FFileName;
};

class TMemoryStream : public TStream {
public:
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t newSize) override;

    void Clear();
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream);
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);

    uint8_t* Memory() { return FData.data(); }
    const uint8_t* Memory() const { return FData.data(); }
    int64_t Length() const { return static_cast<int64_t>(FData.size()); }

private:
    std::vector<uint8_t> FData;
    int64_t FPosition = 0;
};
