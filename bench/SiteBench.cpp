// Times a site build on a generated site of about 800 pages with pictures,
// against jlha's -lh5- archive, gzip -6 of the same files in one process
// and zimwriterfs of the folder. Prints "RATIO <name> <value>" (ours over
// the peer's).
//   (a) the archive step: CompressFileList of the gathered files, as the
//       compile run calls it;
//   (b) with the korvanix program given: the whole Check and Build of the
//       entire site as a user runs them, through the test hook, from the
//       click on the button to the box that ends the run; offscreen, and
//       on the X server Display when one is given.
//   SiteBench <scratch folder> [korvanix [display]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "BenchUtil.h"
#include "Compress.h"
#include "DosPath.h"
#include "HookRun.h"
#include "MultiFileStream.h"

namespace fs = std::filesystem;

namespace {

constexpr int Pages = 800;
constexpr int Pictures = 240;

const char* const Words[] = {"site",  "compiler", "browser", "archive", "page",   "picture", "link",
                             "table", "window",   "button",  "history", "folder", "program", "viewer",
                             "text",  "heading",  "list",    "form",    "map",    "index",   "the",
                             "of",    "and",      "a",       "to",      "in",     "is",      "for",
                             "with",  "that",     "on",      "as",      "it",     "by",      "from"};

std::string PageText(int i, TRandom& r)
{
    std::string s = "<html><head><title>Page " + std::to_string(i) + "</title></head>\n<body";
    if (i % 7 == 0)
        s += " background=\"img/bg" + std::to_string(i % 5) + ".gif\"";
    s += ">\n<h1>Page " + std::to_string(i) + "</h1>\n";
    const int paragraphs = 6 + r.Below(10);
    for (int p = 0; p < paragraphs; ++p) {
        s += "<p>";
        const int words = 40 + r.Below(80);
        for (int w = 0; w < words; ++w) {
            s += Words[r.Below(static_cast<int>(std::size(Words)))];
            s += ' ';
        }
        // Links onward keep every page reachable from the first.
        s += "<a href=\"p" + std::to_string((i * 3 + p + 1) % Pages) + ".htm\">more</a>\n";
        if (p % 3 == 0)
            s += "<img src=\"img/pic" + std::to_string((i + p) % Pictures) + ".gif\">\n";
    }
    s += "<a href=\"p" + std::to_string((i + 1) % Pages) + ".htm\">next</a></body></html>\n";
    return s;
}

// Picture-like data: runs and repeated rows with noise, as a GIF of a
// drawing codes to; some pictures are pure noise (already compressed).
std::string PictureBytes(int i, TRandom& r)
{
    const int size = 4000 + r.Below(50000);
    std::string s = "GIF89a";
    s.reserve(static_cast<std::size_t>(size));
    const bool noise = i % 6 == 0;
    while (static_cast<int>(s.size()) < size) {
        if (noise) {
            s += static_cast<char>(r.Next());
        } else {
            const char c = static_cast<char>(r.Below(16));
            s.append(static_cast<std::size_t>(1 + r.Below(24)), c);
            s += static_cast<char>(r.Next());
        }
    }
    return s;
}

// The site, and its files in the order a gathering lists them.
std::vector<std::string> MakeSite(const fs::path& site)
{
    TRandom r{7};
    std::vector<std::string> files;
    for (int i = 0; i < Pages; ++i) {
        const std::string name = "p" + std::to_string(i) + ".htm";
        WriteFile(site / name, PageText(i, r));
        files.push_back(name);
    }
    for (int i = 0; i < Pictures; ++i) {
        const std::string name = "img/pic" + std::to_string(i) + ".gif";
        WriteFile(site / name, PictureBytes(i, r));
        files.push_back(name);
    }
    for (int i = 0; i < 5; ++i) {
        const std::string name = "img/bg" + std::to_string(i) + ".gif";
        WriteFile(site / name, PictureBytes(i + 1, r));
        files.push_back(name);
    }
    fs::copy_file(site / "p0.htm", site / "index.htm", fs::copy_options::overwrite_existing);
    files.insert(files.begin(), "index.htm");
    return files;
}

void Ratio(const char* name, double value)
{
    std::printf("RATIO %s %.3f\n", name, value);
}

uint32_t Crc32(const std::string& s)
{
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : s) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

std::string Be32(uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// The 48 x 48 picture zimwriterfs asks for: a grey PNG in stored blocks.
std::string Illustration()
{
    std::string raw;
    for (int y = 0; y < 48; ++y) {
        raw += '\0';
        raw.append(48 * 3, static_cast<char>(128));
    }
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    std::string z = "\x78\x01";
    z += '\x01';
    const uint16_t n = static_cast<uint16_t>(raw.size());
    z += static_cast<char>(n & 0xFF);
    z += static_cast<char>(n >> 8);
    z += static_cast<char>(~n & 0xFF);
    z += static_cast<char>((~n >> 8) & 0xFF);
    z += raw + Be32(b << 16 | a);
    auto chunk = [](const std::string& type, const std::string& data) {
        return Be32(static_cast<uint32_t>(data.size())) + type + data + Be32(Crc32(type + data));
    };
    const std::string ihdr = Be32(48) + Be32(48) + std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", z) + chunk("IEND", "");
}

// The best Check and the best Build of Repeat runs each, through the test
// hook, from the click on the button to the box that ends the run.
struct THookTimes {
    double Check = 0;
    double Build = 0;
};

// Display empty: offscreen; else the X display (":n") to draw on.
THookTimes TimeThroughHook(const fs::path& korvanix, const fs::path& work, const fs::path& site, int repeat,
                           const std::string& display)
{
    const fs::path prog = CopyKorvanix(korvanix, work / "prog").parent_path();
    // Every start is a first run: it asks its question and shows its read-me.
    fs::remove(prog / "KORVANIX.INI");
    const fs::path out = work / "out";
    fs::create_directories(out);
    THookChild k;
    k.TimeLimitMs = 300000;
    k.UseFoldersIn(work.string());
    if (!display.empty()) {
        k.Env["QT_QPA_PLATFORM"] = "xcb";
        k.Env["DISPLAY"] = display;
    }
    k.Start((prog / "korvanix").string(), {}, prog.string());
    k.Send("answer box No");
    if (!k.WaitFor("page"))
        HookFail("no first page", k);
    OpenHomePage(k, site);
    THookTimes best{1e30, 1e30};
    for (int i = 0; i < repeat; ++i) {
        best.Check = std::min(best.Check,
                              TimeEntireSiteRun(k, out, "btnCheck", "Site Check", "Checked OK", "OK"));
        best.Build = std::min(
            best.Build,
            TimeEntireSiteRun(k, out, "btnBuild", "Compile Results", "Compiled OK.  Run your site?", "No"));
    }
    k.Send("quit");
    k.Finish();
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: SiteBench <scratch folder> [korvanix [display]]\n");
        return 2;
    }
    // Each figure as soon as it is known, also into a file or a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const fs::path work = fs::absolute(argv[1]);
    const fs::path site = work / "site";
    fs::remove_all(site);
    const std::vector<std::string> files = MakeSite(site);
    uintmax_t bytes = 0;
    for (const std::string& f : files)
        bytes += fs::file_size(site / f);
    std::printf("site: %zu files (%d pages), %.1f MB\n", files.size(), Pages + 1,
                static_cast<double>(bytes) / 1e6);
    const int repeat = BenchRepeat(3);
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    // A site is not written the moment before it is built: the path layer
    // reads a folder changed within the last two seconds afresh on every
    // look-up, which would time the fresh folder instead of the build.
    std::this_thread::sleep_for(std::chrono::seconds(3));

    // The archive step as a build runs it: the gathered list in upper-case
    // full names, the common root as target path, a per-file handler on
    // this thread, written through the base-offset stream.
    const std::string root = ExpandFileName(HostToDosPath(site.string())) + "\\";
    const std::string ours = HostToDosPath((work / "SITE.DB").string());
    auto archive = [&](int threads) {
        return BestOfRuns(
            [&] {
                TCompressor arc;
                arc.CodingThreads = threads;
                arc.SetTargetPath(root);
                int offered = 0;
                arc.OnCheckFile = [&offered](std::string&, TCProcessMode) { ++offered; };
                TStringList list;
                for (const std::string& f : files)
                    list.Add(ExpandFileName(root + f));
                {
                    TFileStream create(ours, fmCreate);
                }
                TqrvMultiFileStream out(ours, fmOpenReadWrite | fmShareExclusive);
                arc.CompressFileList(out, list, coLZH5);
                if (offered != static_cast<int>(files.size()))
                    std::exit(1);
            },
            repeat);
    };
    const double ourTime = archive(0);
    const uintmax_t ourSize = fs::file_size(work / "SITE.DB");
    const double oneThread = archive(1);

    std::string list;
    for (const std::string& f : files)
        list += " " + Quote(f);
    const fs::path lzh = work / "peer.lzh";
    const double jlhaTime = BestOfRuns(
        [&] {
            fs::remove(lzh);
            Shell("cd " + Quote(site.string()) + " && jlha a " + Quote(lzh.string()) + list +
                  " >/dev/null 2>&1");
        },
        repeat);
    const uintmax_t jlhaSize = fs::file_size(lzh);
    const fs::path gz = work / "all.gz";
    const double gzipTime = BestOfRuns(
        [&] { Shell("cd " + Quote(site.string()) + " && gzip -6 -c" + list + " > " + Quote(gz.string())); },
        repeat);
    const uintmax_t gzipSize = fs::file_size(gz);

    std::printf("archive ours: %.3f s (one thread %.3f s), %ju bytes\n", ourTime, oneThread, ourSize);
    std::printf("jlha a -lh5-: %.3f s, %ju bytes\n", jlhaTime, jlhaSize);
    std::printf("gzip -6 -c: %.3f s, %ju bytes\n", gzipTime, gzipSize);
    Ratio("site_archive_time_vs_jlha", ourTime / jlhaTime);
    Ratio("site_archive_time_vs_gzip6", ourTime / gzipTime);
    // The figure above runs one thread per core, so it follows the cores
    // free at the time; this one does not.
    Ratio("site_archive_one_thread_time_vs_gzip6", oneThread / gzipTime);
    Ratio("site_archive_size_vs_jlha", static_cast<double>(ourSize) / static_cast<double>(jlhaSize));
    Ratio("site_archive_time_vs_one_thread", ourTime / oneThread);

    if (argc < 3)
        return 0;
    // (b) the whole Check and Build, offscreen and (with a display given) on
    // an X server, and zimwriterfs of the folder.
    const fs::path korvanix = fs::absolute(argv[2]);
    const THookTimes offscreen = TimeThroughHook(korvanix, work, site, repeat, {});
    std::printf("Check through korvanix (offscreen): %.3f s\n", offscreen.Check);
    std::printf("Build through korvanix (offscreen): %.3f s\n", offscreen.Build);
    THookTimes x;
    const bool onX = argc > 3 && argv[3][0] != '\0';
    if (onX) {
        x = TimeThroughHook(korvanix, work, site, repeat, argv[3]);
        std::printf("Check through korvanix (X server %s): %.3f s\n", argv[3], x.Check);
        std::printf("Build through korvanix (X server %s): %.3f s\n", argv[3], x.Build);
    }
    Ratio("site_build_time_vs_jlha", offscreen.Build / jlhaTime);
    Ratio("site_build_time_vs_gzip6", offscreen.Build / gzipTime);
    if (std::system("command -v zimwriterfs >/dev/null 2>&1") != 0) {
        std::printf("zimwriterfs is not installed\n");
        return 0;
    }
    WriteFile(site / "illustration.png", Illustration());
    const fs::path zim = work / "site.zim";
    const double zimTime = BestOfRuns(
        [&] {
            fs::remove(zim);
            Shell("zimwriterfs -w index.htm -I illustration.png -l eng -t Site -d Site -c bench -p bench -n "
                  "site " +
                  Quote(site.string()) + " " + Quote(zim.string()) + " >/dev/null 2>&1");
        },
        repeat);
    fs::remove(site / "illustration.png");
    std::printf("zimwriterfs: %.3f s, %ju bytes\n", zimTime, fs::file_size(zim));
    Ratio("site_check_time_vs_zimwriterfs", offscreen.Check / zimTime);
    Ratio("site_build_time_vs_zimwriterfs", offscreen.Build / zimTime);
    if (onX) {
        Ratio("site_check_x11_time_vs_zimwriterfs", x.Check / zimTime);
        Ratio("site_build_x11_time_vs_zimwriterfs", x.Build / zimTime);
    }
    return 0;
}
