// Archive entries coded ahead of the writer by worker threads. Internal to
// the Compress unit.
//
// Each worker takes the next file of a fixed list of full names, opens it by
// that name, codes it into memory with a codec context of its own and keeps
// the result for the writer, which takes the entries one by one in list
// order. A worker touches no component, event or working folder: what it
// needs (method, key) is copied in at the start. It keeps one LH5 encoder
// workspace for all the entries it codes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Compress.h"

namespace compress_detail {

class TLh5Workspace;

// One file as a worker left it.
struct TCodedEntry {
    enum TState : uint8_t { Pending, Coding, Done, NotOpened, Inline, Failed };
    TState State = Pending;
    int32_t FileDate = 0;
    uint16_t Attributes = 0;
    int32_t FullSize = 0;
    uint8_t Method = 0; // method used: the archive's, or coNone when stored
    uint32_t CheckSum = 0;
    int32_t ElapsedTicks = 0;
    std::vector<uint8_t> Data; // the coded (or stored) bytes
    std::exception_ptr Error;  // a read error while coding
};

class TEntryCoder {
public:
    // Files above this size are left to the writer, which streams them.
    static constexpr int64_t InlineLimit = 32 << 20;
    // Bytes of files being coded or waiting for the writer, beyond the one
    // the writer needs next.
    static constexpr int64_t ByteBudget = 128 << 20;

    TEntryCoder(std::vector<std::string> fullNames, TCompressionMethod method, int32_t key, int threads);
    // Stops the workers after their current block and drops the work ahead.
    ~TEntryCoder();
    TEntryCoder(const TEntryCoder&) = delete;
    TEntryCoder& operator=(const TEntryCoder&) = delete;

    // Waits for entry K and hands it over; the writer takes every entry once,
    // in increasing K.
    TCodedEntry Take(int k);

    // Whether this method and component state allow coding in workers.
    static bool Applies(const TCompressor& owner, TCompressionMethod method, int count);
    // Threads to use: CodingThreads, or every core when it is 0.
    static int ThreadCount(const TCompressor& owner);

private:
    void Work();
    void Code(int k, TCodedEntry& entry, TLh5Workspace& lh5);

    const std::vector<std::string> FNames;
    const TCompressionMethod FMethod;
    const int32_t FKey;
    const int FWindow;
    std::vector<TCodedEntry> FEntries;
    std::mutex FLock;
    std::condition_variable FChanged;
    int FNext = 0;         // next entry a worker takes
    int FConsumed = 0;     // entries the writer has taken
    int64_t FInFlight = 0; // bytes reserved by entries not yet taken
    std::atomic<bool> FStop = false;
    std::vector<std::thread> FThreads;
};

} // namespace compress_detail
