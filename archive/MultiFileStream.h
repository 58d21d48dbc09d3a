// A file stream whose position 0 is a base offset inside the file.
#pragma once

#include <cstdint>
#include <string>

#include "Classes.h"

class TqrvMultiFileStream : public TFileStream {
public:
    // Opens the file and sets the base at its current length: a stream on an
    // existing file starts empty, at the end, so that writing appends.
    TqrvMultiFileStream(const std::string& fileName, uint16_t mode);
    // The same on a file already open, which the stream takes over.
    explicit TqrvMultiFileStream(TFileStream&& file);
    // The same on the open file of File (a handle of its own).
    explicit TqrvMultiFileStream(const THandleStream& file);

    // Physical file offset of position 0.
    int32_t Base = 0;
    void SetBase(int32_t value);

    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    // Size counted from the base.
    void SetSize(int64_t newSize) override;
};
