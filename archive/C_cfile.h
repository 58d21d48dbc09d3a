// A component that carries one compressed file in the stored data of the
// form it sits on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Classes.h"
#include "Compress.h"

class TCompFileInMem : public TComponent {
public:
    explicit TCompFileInMem(TComponent* owner);
    ~TCompFileInMem() override;
    std::string ClassName() const override { return "TCompFileInMem"; }

    std::string About;
    // Naming a file (outside loading) compresses it into MemStream; the
    // stored FileName is the bare name, at most 79 characters.
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& value);
    int32_t Position = 0;
    int32_t CompressedSize = 0;
    int32_t FullSize = 0;
    int32_t CheckSum = 0;
    TCompressionMethod CompressMethod = coNone;
    std::string CompressID;
    int32_t Locked = 0;

    // The whole single stream; also the binary stored property "MemStream".
    TMemoryStream& MemStream() { return *FMemStream; }

    // Writes the carried file; a temporary file in the same folder is
    // renamed to FileName once it is complete, and deleted on failure.
    void ExpandToFile(const std::string& fileName);

    void DefineProperties(TFiler& filer) override;
    void WriteProperties(TWriter& writer) override;
    bool ReadProperty(const std::string& name, TReader& reader) override;

private:
    void CompressFile(const std::string& path);

    std::unique_ptr<TMemoryStream> FMemStream;
    std::string FFileName;
};

// The stored data of a root component of class RootClass named RootName
// that owns one TCompFileInMem per (component name, file) pair: what the
// build-time packer writes for a form that carries files.
void WritePackedFiles(TStream& dest, const std::string& rootClass, const std::string& rootName,
                      const std::vector<std::pair<std::string, std::string>>& files);
