// Times our LH5 archive against the peer tools on one corpus folder and
// prints each result as "RATIO <name> <value>" (ours over the peer's).
//   ArchiveBench <corpus folder> <scratch folder>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchUtil.h"
#include "Compress.h"
#include "Compress_codec.h"
#include "DosPath.h"

namespace fs = std::filesystem;

namespace {

uintmax_t TreeSize(const fs::path& dir)
{
    uintmax_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            n += e.file_size();
    return n;
}

// The four-iterator std::equal also compares lengths, so a file that is merely the beginning of
// the other counts as different.
bool SameFile(const fs::path& a, const fs::path& b)
{
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(fa), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(fb), std::istreambuf_iterator<char>());
}

// Expands every entry of an LHA archive with level-2 headers (what jlha
// writes) into Out/<index>: -lh5- entries with our decoder, -lh0- copied.
void ExpandPeerArchive(const fs::path& archive, const fs::path& out, TCompressor& comp)
{
    TFileStream src(HostToDosPath(archive.string()), fmOpenRead);
    const std::string dosOut = HostToDosPath(out.string()) + "\\";
    const int32_t size = src.Size();
    int index = 0;
    // A tail shorter than the 24 bytes read below ends the walk, so the single zero byte that
    // closes an archive is never read as a header.
    for (int32_t at = 0; at + 24 <= size;) {
        uint8_t h[24];
        src.SetPosition(at);
        src.ReadBuffer(h, 24);
        // The fields are little-endian: bytes 0x2A 0x01 give 0x012A, or 298.
        const int32_t headerSize = h[0] | h[1] << 8;
        if (headerSize == 0)
            break;
        // The top byte is widened to uint32_t first, since shifting an int left by 24 could reach
        // the sign bit.
        const int32_t packed = static_cast<int32_t>(h[7] | h[8] << 8 | h[9] << 16 | uint32_t{h[10]} << 24);
        const int32_t original = static_cast<int32_t>(h[11] | h[12] << 8 | h[13] << 16 |
                                                      uint32_t{h[14]} << 24);
        const std::string method(reinterpret_cast<const char*>(h) + 2, 5);
        // The level-2 header size counts from the start of the entry and includes the extended
        // headers. An entry at 0 with a header of 50 and 1000 packed bytes has its data at 50 and
        // the next header at 1050.
        src.SetPosition(int64_t{at} + headerSize);
        // Output files are numbered in archive order; main compares number i with names[i], so
        // that order has to be the order of the sorted names.
        TFileStream dst(dosOut + std::to_string(index++), fmCreate);
        if (method == "-lh5-") {
            uint32_t sum = 0;
            compress_detail::RunCodec(dst, src, packed, original, coLZH5, sum, true, false, comp);
        } else if (packed > 0) {
            // A stored entry without data skips the copy and stays the empty file just created.
            dst.CopyFrom(src, packed);
        }
        at += headerSize + packed;
    }
}

// A value below 1 means ours took less time or fewer bytes.
void Ratio(const char* name, double value)
{
    std::printf("RATIO %s %.3f\n", name, value);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: ArchiveBench <corpus folder> <scratch folder>\n");
        return 2;
    }
    const fs::path corpus = fs::absolute(argv[1]);
    const fs::path work = fs::absolute(argv[2]);
    const int repeat = BenchRepeat(3);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(corpus))
        if (e.is_regular_file())
            names.push_back(e.path().filename().string());
    // directory_iterator promises no order. Sorting fixes the order of entries in our archive and
    // the index by which the peer's entries are checked.
    std::sort(names.begin(), names.end());
    const uintmax_t corpusBytes = TreeSize(corpus);
    std::printf("corpus: %zu files, %.1f MB\n", names.size(), static_cast<double>(corpusBytes) / 1e6);

    const std::string ours = (work / "ours.arc").string();
    const std::string dosOurs = HostToDosPath(ours);
    const fs::path oursOut = work / "ours-out";

    // Our LH5 archive of every file, coded on one thread per core and on
    // one thread: the first depends on the cores free at the time.
    TCompressor comp;
    comp.SetTargetPath(HostToDosPath(corpus.string()));
    // Packs the whole corpus into dosDest and gives the best time. Building the list and creating
    // the file are inside the timed work, and each run starts the archive anew. The thread count
    // stays set in comp afterwards.
    auto pack = [&](int threads, const std::string& dosDest) {
        comp.CodingThreads = threads;
        return BestOfRuns(
            [&] {
                TStringList list;
                for (const auto& n : names)
                    list.Add(HostToDosPath((corpus / n).string()));
                TFileStream dst(dosDest, fmCreate);
                comp.CompressFileList(dst, list, coLZH5);
            },
            repeat);
    };
    const double ourPack = pack(0, dosOurs);
    // The size is read after pack returns, when the stream on the archive has been destroyed.
    const uintmax_t ourSize = fs::file_size(ours);
    const fs::path oursOne = work / "ours-one.arc";
    const double ourPackOne = pack(1, HostToDosPath(oursOne.string()));
    // Both thread counts must yield the same bytes; otherwise the two pack times would not be for
    // the same result.
    if (!SameFile(ours, oursOne)) {
        std::fprintf(stderr, "the one-thread archive differs\n");
        return 1;
    }
    fs::remove(oursOne);
    // The one-thread pack left 1 here; the later work with comp goes back to the setting of the
    // first pack.
    comp.CodingThreads = 0;

    const double ourUnpack = BestOfRuns(
        [&] {
            // Clearing the output folder is part of the timed work here, in the lhasa run and in
            // our run on the peer's archive, so all three carry it.
            fs::remove_all(oursOut);
            fs::create_directories(oursOut);
            const std::string dosOut = HostToDosPath(oursOut.string()) + "\\";
            TFileStream src(dosOurs, fmOpenRead);
            TStringList list;
            comp.ReadArchiveDirectory(src, list);
            for (int i = 0; i < list.Count(); ++i) {
                const auto* info = static_cast<TCompressedFileInfo*>(
                    static_cast<TObject*>(list.GetObject(i)));
                TFileStream out(dosOut + list[i], fmCreate);
                comp.ExpandArchiveEntry(out, src, info->EntryOffset);
            }
            // The loop reads the info objects through the list, so the directory is released only
            // after the last entry.
            comp.ReleaseDirectory(&list);
        },
        repeat);
    // Checked outside the timing, on the files the last run left; a difference ends the benchmark
    // before any ratio is printed.
    for (const auto& n : names) {
        if (!SameFile(corpus / n, oursOut / n)) {
            std::fprintf(stderr, "expanded file differs: %s\n", n.c_str());
            return 1;
        }
    }

    // jlha's -lh5- archive of the same files, and lhasa expanding it.
    const fs::path peer = work / "peer.lzh";
    const double jlhaPack = BestOfRuns(
        [&] {
            // The "a" command adds to an existing archive, so the one from the run before has to
            // go first.
            fs::remove(peer);
            Shell("cd " + Quote(corpus.string()) + " && jlha a " + Quote(peer.string()) +
                  " * >/dev/null 2>&1");
        },
        repeat);
    const uintmax_t jlhaSize = fs::file_size(peer);
    const fs::path peerOut = work / "peer-out";
    const double lhasaUnpack = BestOfRuns(
        [&] {
            fs::remove_all(peerOut);
            fs::create_directories(peerOut);
            Shell("cd " + Quote(peerOut.string()) + " && lhasa xq " + Quote(peer.string()) +
                  " >/dev/null 2>&1");
        },
        repeat);

    // Our decoder on jlha's archive: the very data that lhasa expands.
    const fs::path oursOfPeer = work / "ours-of-peer";
    const double ourUnpackPeer = BestOfRuns(
        [&] {
            fs::remove_all(oursOfPeer);
            fs::create_directories(oursOfPeer);
            ExpandPeerArchive(peer, oursOfPeer, comp);
        },
        repeat);
    // ExpandPeerArchive names its files by index, hence std::to_string(i) in place of the corpus
    // name.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!SameFile(corpus / names[i], oursOfPeer / std::to_string(i))) {
            std::fprintf(stderr, "jlha entry expanded wrongly: %s\n", names[i].c_str());
            return 1;
        }
    }

    // gzip -6 of every file in one process, and back.
    const fs::path gz = work / "gz";
    fs::remove_all(gz);
    fs::create_directories(gz);
    // Starts above any real time, so the first round replaces both values.
    double gzipPack = 1e30, gzipUnpack = 1e30;
    uintmax_t gzipSize = 0;
    for (int i = 0; i < repeat; ++i) {
        // gzip replaces the files in place, so each round needs a fresh copy. That is why the
        // repeat loop is out here and BestOfRuns is asked for one run: the copying stays untimed.
        Shell("cp " + Quote(corpus.string()) + "/* " + Quote(gz.string()));
        gzipPack = std::min(gzipPack, BestOfRuns([&] { Shell("gzip -6 -r " + Quote(gz.string())); }, 1));
        // Has to come between the two gzip calls: the folder holds the compressed files only until
        // the second one restores them.
        gzipSize = TreeSize(gz);
        gzipUnpack = std::min(gzipUnpack, BestOfRuns([&] { Shell("gzip -d -r " + Quote(gz.string())); }, 1));
        fs::remove_all(gz);
        fs::create_directories(gz);
    }

    // The first pack time depends on the number of cores, so it is printed beside the results.
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    std::printf("lh5 ours: pack %.3f s (one thread %.3f s), unpack %.3f s, %ju bytes\n", ourPack, ourPackOne,
                ourUnpack, ourSize);
    std::printf("jlha: pack %.3f s, %ju bytes; lhasa unpack %.3f s; our unpack of it %.3f s\n", jlhaPack,
                jlhaSize, lhasaUnpack, ourUnpackPeer);
    std::printf("gzip -6: pack %.3f s, unpack %.3f s, %ju bytes\n", gzipPack, gzipUnpack, gzipSize);
    // ourPack is the time with one thread per core; the one-thread ratios below use ourPackOne.
    Ratio("lh5_compress_time_vs_jlha", ourPack / jlhaPack);
    Ratio("lh5_compress_time_vs_gzip6", ourPack / gzipPack);
    Ratio("lh5_compress_one_thread_time_vs_jlha", ourPackOne / jlhaPack);
    Ratio("lh5_compress_one_thread_time_vs_gzip6", ourPackOne / gzipPack);
    Ratio("lh5_expand_time_vs_lhasa", ourUnpack / lhasaUnpack);
    Ratio("lh5_expand_jlha_archive_time_vs_lhasa", ourUnpackPeer / lhasaUnpack);
    Ratio("lh5_expand_time_vs_gunzip", ourUnpack / gzipUnpack);
    // The casts keep the fraction: 900000 bytes against 1000000 print 0.900, where integer
    // division would give 0.
    Ratio("lh5_size_vs_jlha", static_cast<double>(ourSize) / static_cast<double>(jlhaSize));
    Ratio("lh5_size_vs_gzip6", static_cast<double>(ourSize) / static_cast<double>(gzipSize));
    return 0;
}
