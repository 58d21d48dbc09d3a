// Helpers of the archive tests: byte strings, codec runs, sample data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Classes.h"
#include "Compress.h"
#include "TempFolder.h"

using Bytes = std::vector<uint8_t>;

Bytes ToBytes(const std::string& s);
Bytes StreamBytes(TMemoryStream& m);
void SetStream(TMemoryStream& m, const Bytes& b);

// One raw codec run over the whole input, with no output budget.
Bytes EncodeRaw(TCompressionMethod method, const Bytes& input, int32_t key = 0);
Bytes DecodeRaw(TCompressionMethod method, const Bytes& coded, int32_t destSize, int32_t key = 0);

// The single-stream form and back, through a component.
Bytes CompressStream(const Bytes& input, TCompressionMethod method, int32_t key = 0);
Bytes ExpandStream(const Bytes& stream, int32_t key = 0);

// Deterministic samples.
Bytes Incompressible(std::size_t n, uint32_t seed = 1);
Bytes TextSample(std::size_t n);
uint32_t ByteSum(const Bytes& b);

// A temporary folder of the test, removed at the end, with host paths of
// the names inside it.
class TempDir {
public:
    const std::string& Path() const { return FPath; }
    std::string File(const std::string& name) const { return FPath + "/" + name; }

private:
    TempFolder FFolder;
    std::string FPath{FFolder.Path()};
};

void WriteFile(const std::string& path, const Bytes& data);
Bytes ReadFile(const std::string& path);
// Runs a shell command; its exit status, output into *out when given.
int RunCommand(const std::string& cmd, std::string* out = nullptr);
bool HaveTool(const std::string& name);
