// Helpers of the archive tests: byte strings, codec runs, sample data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Classes.h"
#include "Compress.h"
#include "StreamBytes.h"
#include "TempFolder.h"

Bytes ToBytes(const std::string& s);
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

void WriteFile(const std::string& path, const Bytes& data);
Bytes ReadFile(const std::string& path);
// Runs a shell command; its exit status, output into *out when given.
int RunCommand(const std::string& cmd, std::string* out = nullptr);
bool HaveTool(const std::string& name);
