// Archive entries coded ahead of the writer by worker threads.
#include "Compress_entrycoder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <memory>

#include "Compress_codec.h"
#include "DosPath.h"

namespace compress_detail {

namespace {

// The clock's starting point is arbitrary, so only differences between two values mean anything.
int32_t NowTicks()
{
    using namespace std::chrono;
    return static_cast<int32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The codec over its own context: the same bytes the component's run gives
// with HeaderBytes 0 (budget: the file's size).
int32_t CodeInto(TStream& dest, TStream& source, int32_t size, TCompressionMethod method, int32_t key,
                 const TShowProgressEvent& progress, TLh5Workspace& lh5, uint32_t& checkSum)
{
    // Stored data bypasses TCodecIO, so it is neither scrambled nor summed.
    if (method == coNone) {
        checkSum = 0;
        return size > 0 ? dest.CopyFrom(source, size) : 0;
    }
    TCodecOptions options;
    options.SourceSize = size;
    // Output longer than the file makes the codec throw EUnableToCompress; output of equal length
    // still passes.
    options.Budget = size;
    options.ScrambleOutput = key != 0;
    options.Key = key;
    options.Progress = &progress;
    TCodecIO io(source, dest, options);
    switch (method) {
    // clang-format off
    case coRLE: RleEncode(io); break;
    case coLZH: LzhufEncode(io); break;
    case coLZH5: Lh5Encode(io, lh5); break;
    default: break;
        // clang-format on
    }
    io.Flush();
    checkSum = io.InputSum();
    return static_cast<int32_t>(io.OutputCount());
}

// A memory stream that hands its bytes over without a copy.
class TVectorStream : public TStream {
public:
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void* buffer, int32_t count) override
    {
        if (count <= 0)
            return 0;
        const auto* p = static_cast<const uint8_t*>(buffer);
        Bytes.insert(Bytes.end(), p, p + count);
        return count;
    }
    // The position is always the end of Bytes. A seek elsewhere cuts the data or pads it with
    // zeros: with 10 bytes held, seeking to 4 from the beginning keeps the first 4.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        const int64_t base = origin == soFromBeginning ? 0 : static_cast<int64_t>(Bytes.size());
        if (base + offset != static_cast<int64_t>(Bytes.size()))
            Bytes.resize(static_cast<std::size_t>(std::max<int64_t>(0, base + offset)));
        return static_cast<int64_t>(Bytes.size());
    }
    std::vector<uint8_t> Bytes;
};

} // namespace

bool TEntryCoder::Applies(const TCompressor& owner, TCompressionMethod method, int count)
{
    // A progress handler or a custom codec is the component's own code,
    // which runs on the writer's thread only.
    const bool builtIn = method == coNone || method == coRLE || method == coLZH || method == coLZH5;
    // One entry or one thread gains nothing from coding ahead.
    return builtIn && !owner.OnShowProgress && count > 1 && ThreadCount(owner) > 1;
}

int TEntryCoder::ThreadCount(const TCompressor& owner)
{
    if (owner.CodingThreads > 0)
        return owner.CodingThreads;
    // The library may report 0 cores when it cannot tell, hence the minimum of 1.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// FEntries gets its final size before the first thread starts and is not resized later, so
// references to its slots stay valid. Eight threads for three files give a window of 32 but only
// three workers.
TEntryCoder::TEntryCoder(std::vector<std::string> fullNames, TCompressionMethod method, int32_t key,
                         int threads)
    : FNames(std::move(fullNames)), FMethod(method), FKey(key), FWindow(std::max(4, threads * 4)),
      FEntries(FNames.size())
{
    const int n = std::min<int>(threads, static_cast<int>(FNames.size()));
    FThreads.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        FThreads.emplace_back([this] { Work(); });
}

TEntryCoder::~TEntryCoder()
{
    {
        // Set under the lock, so a worker between testing its condition and going to sleep cannot
        // miss the wake-up.
        std::lock_guard<std::mutex> lock(FLock);
        FStop = true;
    }
    FChanged.notify_all();
    // The workers use this object's members, so all must have ended before those are destroyed.
    for (std::thread& t : FThreads)
        t.join();
}

// Claims entries in list order under the lock and releases it only while coding.
void TEntryCoder::Work()
{
    // The worker's own, for every entry it codes.
    TLh5Workspace lh5;
    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
        FChanged.wait(lock, [this] {
            // The window limits how far the workers run ahead: with 2 entries consumed and a
            // window of 4, entry 5 may start but entry 6 waits. An exhausted list also ends the
            // wait, so that idle workers can exit.
            return FStop || FNext >= static_cast<int>(FNames.size()) || FNext < FConsumed + FWindow;
        });
        if (FStop || FNext >= static_cast<int>(FNames.size()))
            return;
        const int k = FNext++;
        FEntries[static_cast<std::size_t>(k)].State = TCodedEntry::Coding;
        // Coded into a local entry, because Take may look at the slot meanwhile. The move below
        // publishes state and data together under the lock.
        TCodedEntry entry;
        lock.unlock();
        Code(k, entry, lh5);
        lock.lock();
        FEntries[static_cast<std::size_t>(k)] = std::move(entry);
        FChanged.notify_all();
    }
}

// Runs without FLock held and sets a final state on each way out, which is what ends the wait in
// Take.
void TEntryCoder::Code(int k, TCodedEntry& entry, TLh5Workspace& lh5)
{
    const std::string& name = FNames[static_cast<std::size_t>(k)];
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(name, fmOpenRead | fmShareDenyNone);
    } catch (const EFOpenError&) {
        // A file that cannot be opened gets a state of its own; later errors become Failed and
        // carry the exception.
        entry.State = TCodedEntry::NotOpened;
        return;
    }
    try {
        // Seeking to the end yields the size; coding then needs the file back at its start.
        const int64_t size = file->Seek(0, soFromEnd);
        file->Seek(0, soFromBeginning);
        if (size > InlineLimit) {
            entry.State = TCodedEntry::Inline;
            return;
        }
        {
            // The entry the writer needs next always goes ahead; others wait
            // until their bytes fit the budget.
            std::unique_lock<std::mutex> lock(FLock);
            // The exemption for entry FConsumed prevents a deadlock: the writer could be waiting
            // for it while finished later entries hold the whole budget, which Take gives back.
            // FInFlight may therefore exceed ByteBudget.
            FChanged.wait(lock, [&] { return FStop || k == FConsumed || FInFlight + size <= ByteBudget; });
            if (FStop) {
                entry.State = TCodedEntry::Failed;
                return;
            }
            FInFlight += size;
        }
        entry.FullSize = static_cast<int32_t>(size);
        entry.FileDate = FileGetDate(file->Handle());
        const int attr = FileGetAttr(name);
        entry.Attributes = static_cast<uint16_t>(attr < 0 ? 0 : attr);
        // Stops a worker in mid-file once the writer has gone.
        const TShowProgressEvent stop = [this](int32_t& percent) {
            // The -1 makes Refill throw EAbort, which ends in the catch-all below. Relaxed order
            // is enough, as the flag announces no other data.
            if (FStop.load(std::memory_order_relaxed))
                percent = -1;
        };
        const int32_t start = NowTicks();
        TVectorStream out;
        // The codec's budget equals the file's size, so the output fits this reservation.
        out.Bytes.reserve(static_cast<std::size_t>(size));
        uint8_t used = static_cast<uint8_t>(FMethod);
        uint32_t sum = 0;
        try {
            CodeInto(out, *file, entry.FullSize, FMethod, FKey, stop, lh5, sum);
        } catch (const EUnableToCompress&) {
            used = static_cast<uint8_t>(coNone);
            // The failed attempt may have left partial output and has moved the file position, so
            // both are reset before the plain copy.
            out.Bytes.clear();
            file->Seek(0, soFromBeginning);
            const TShowProgressEvent none;
            CodeInto(out, *file, entry.FullSize, coNone, 0, none, lh5, sum);
            sum = 0;
        }
        // The key joins the sum of coded entries and of archives that store by choice, but not of
        // a fallback. With key 5, a coded sum of 1000 becomes 1005, an entry of a coNone archive
        // gets 5 and a fallback stays 0.
        if (used != static_cast<uint8_t>(coNone) || FMethod == coNone)
            sum += static_cast<uint32_t>(FKey);
        entry.Method = used;
        entry.CheckSum = sum;
        entry.ElapsedTicks = NowTicks() - start;
        entry.Data = std::move(out.Bytes);
        entry.State = TCodedEntry::Done;
    } catch (...) {
        entry.State = TCodedEntry::Failed;
        // An exception leaving the thread function would end the process, so it is kept here for
        // the writer's thread.
        entry.Error = std::current_exception();
    }
}

// Blocks until a worker has published entry K, then moves it out.
TCodedEntry TEntryCoder::Take(int k)
{
    std::unique_lock<std::mutex> lock(FLock);
    auto& slot = FEntries[static_cast<std::size_t>(k)];
    FChanged.wait(lock,
                  [&] { return slot.State != TCodedEntry::Pending && slot.State != TCodedEntry::Coding; });
    TCodedEntry entry = std::move(slot);
    // The slot returns to Pending, so asking for the same entry again would wait without end.
    slot = TCodedEntry();
    if (entry.State == TCodedEntry::Done)
        FInFlight -= entry.FullSize;
    // Slides the window on and makes the next entry exempt from the byte budget; the notification
    // below lets waiting workers test both again.
    FConsumed = k + 1;
    lock.unlock();
    FChanged.notify_all();
    return entry;
}

} // namespace compress_detail
