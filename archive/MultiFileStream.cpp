/*
 * Shifts positions and sizes by Base between the caller's view and the physical file. The
 * constructors take the physical end as Base through the unshifted THandleStream::Seek, and
 * SetBase then moves to the new position 0.
 */
#include "MultiFileStream.h"

#include <utility>

TqrvMultiFileStream::TqrvMultiFileStream(const std::string& fileName, uint16_t mode)
    : TFileStream(fileName, mode)
{
    SetBase(CheckedInt32(THandleStream::Seek(0, soFromEnd)));
}

TqrvMultiFileStream::TqrvMultiFileStream(TFileStream&& file) : TFileStream(std::move(file))
{
    SetBase(CheckedInt32(THandleStream::Seek(0, soFromEnd)));
}

TqrvMultiFileStream::TqrvMultiFileStream(const THandleStream& file) : TFileStream(file)
{
    SetBase(CheckedInt32(THandleStream::Seek(0, soFromEnd)));
}

void TqrvMultiFileStream::SetBase(int32_t value)
{
    Base = value;
    Seek(0, soFromBeginning);
}

int64_t TqrvMultiFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    // Base is added only to an offset from the beginning: with Base 1000, Seek(20,
    // soFromBeginning) goes to physical 1020 and returns 20.
    const int64_t target = origin == soFromBeginning ? CheckedInt32(offset + Base) : CheckedInt32(offset);
    return CheckedInt32(THandleStream::Seek(target, origin) - Base);
}

void TqrvMultiFileStream::SetSize(int64_t newSize)
{
    if (newSize < 0)
        throw EWriteError();
    THandleStream::SetSize(CheckedInt32(newSize + Base));
}
