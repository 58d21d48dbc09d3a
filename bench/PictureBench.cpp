// Memory of a site program that shows a large picture entry: the peak
// resident size of the program from its start to the first paint of a page
// holding one picture, for a small entry and for a large one (a PNG followed
// by zeros up to the size), against `gzip -dc` expanding the same large
// picture. Two pages: one whose picture has no reader (only the expansion
// into the temporary file costs), and one that the image library reads.
// Prints the figures and "RATIO <name> <value>": the site program's extra
// memory for the large entry over the peer's whole peak.
//   PictureBench <scratch folder> [bytes]     (default 2,000,000,000)
#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchUtil.h"
#include "HookChild.h"
#include "SamplePictures.h"
#include "SiteProgram.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The peak resident size of a running process, in kB (VmHWM).
long PeakKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

struct TRun {
    long PeakKb = 0;
    double Seconds = 0;
};

// Starts the site program, waits for the first paint of its start page,
// and takes its peak memory before it ends.
TRun ShowStartPage(const TSiteProgram& site, const TempFolder& dir)
{
    THookChild child;
    child.UseFoldersIn(dir.Host());
    child.TimeLimitMs = 600000;
    const auto start = Clock::now();
    child.Start(site.ExeHost, {}, site.Folder);
    if (!child.WaitFor("painted", [](const THookChild::TFields& f) { return f.size() > 1; })) {
        std::fprintf(stderr, "no first paint:\n%s", child.Transcript().c_str());
        std::exit(1);
    }
    TRun run;
    run.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.PeakKb = PeakKb(child.Pid());
    if (child.Finish() != 0) {
        std::fprintf(stderr, "the site program did not end cleanly:\n%s", child.Transcript().c_str());
        std::exit(1);
    }
    return run;
}

// The peak memory of `gzip -dc In > Out`, in kB: its own VmHWM, read
// until it ends (the rusage of a spawned child also counts the spawner's).
long PeerPeakKb(const std::string& in, const std::string& out)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    const char* argv[] = {"gzip", "-dc", nullptr};
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, "gzip", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    long peak = 0;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        peak = std::max(peak, PeakKb(pid));
        ::usleep(2000);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? peak : -1;
}

// A site program whose start page shows one picture, BIG<Ext>: a PNG
// followed by zeros up to Bytes bytes. The site's copy of the picture is
// kept as <site folder>/BIG<Ext>.
TSiteProgram WriteSite(const TempFolder& dir, const std::string& name, std::size_t bytes,
                       const std::string& ext)
{
    std::string picture = RedPicture();
    picture.resize(std::max(bytes, picture.size()), '\0');
    TSiteContents contents;
    contents.Front = ReadHostFile(StrippedBrowser());
    contents.Options = AllOptions();
    contents.Files = {
        {"INDEX.HTM",
         "<html><head><title>Picture</title></head><body><p><img src=\"big" + ext + "\"></body></html>"},
        {"BIG" + ext, std::move(picture)},
    };
    return WriteSiteProgram(dir, name, contents, "out-" + name, "site-" + name);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: PictureBench <scratch folder> [bytes]\n");
        return 2;
    }
    const std::size_t bytes = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 2000000000u;
    setenv("TMPDIR", fs::absolute(argv[1]).c_str(), 1);
    TempFolder dir;
    long peer = -1;
    // .RAW has no reader: only the expansion into the temporary file costs.
    for (const auto& [row, ext] : {std::pair{"picture_no_reader", ".RAW"}, {"picture_png", ".PNG"}}) {
        const std::string name = std::string(row) + ".EXE";
        const TSiteProgram small = WriteSite(dir, "SMALL-" + name, 1000, ext);
        const TRun base = ShowStartPage(small, dir);
        const TSiteProgram large = WriteSite(dir, name, bytes, ext);
        const std::string picture = dir.Host("site-" + name + "/BIG" + ext);
        if (peer < 0) {
            std::printf("picture entry of %zu bytes; site program %.1f MB\n", bytes,
                        static_cast<double>(fs::file_size(large.ExeHost)) / 1e6);
            Shell("gzip -1 -c " + Quote(picture) + " > " + Quote(dir.Host("big.gz")));
            peer = PeerPeakKb(dir.Host("big.gz"), dir.Host("big.out"));
            fs::remove(dir.Host("big.out"));
        }
        fs::remove(picture);
        const TRun big = ShowStartPage(large, dir);
        fs::remove(large.ExeHost);
        std::printf("%s: peak %ld kB with a 1,000-byte entry, %ld kB with the large one (%.1f s to its "
                    "paint); gzip -dc peak %ld kB\n",
                    row, base.PeakKb, big.PeakKb, big.Seconds, peer);
        std::printf("RATIO %s_extra_memory %.3f\n", row,
                    static_cast<double>(big.PeakKb - base.PeakKb) / static_cast<double>(peer));
    }
    return 0;
}
