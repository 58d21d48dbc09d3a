// Times a site program from its start to the first paint of its start page
// (the test hook's "painted" line), cold (no PIXLOADR.DLL in the Windows
// folder, so the program writes it first) and warm (the library there),
// against FirstPaintPeer opening the same page from disk in a QTextBrowser,
// in the same run. The site (801 pages with pictures) is generated in the
// scratch folder and built into a site program the way a build writes it.
// Prints "RATIO <name> <value>" (ours over the peer's, medians).
// Every file it makes is in the scratch folder.
//   BrowserBench <scratch folder>
//   BrowserBench <scratch folder> --program   only build the site program,
//                into <scratch folder>/out, and name it
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BenchUtil.h"
#include "HookChild.h"
#include "SamplePictures.h"
#include "SiteProgram.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Pages = 801;
constexpr int Pictures = 240;

const char* const Words[] = {"site",  "compiler", "browser", "archive", "page",   "picture", "link",
                             "table", "window",   "button",  "history", "folder", "program", "viewer",
                             "text",  "heading",  "the",     "of",      "and",    "a",       "to",
                             "in",    "is",       "for",     "with",    "that",   "on",      "as"};

// Headings, paragraphs of words with links onward and pictures, as the
// pages of a small manual.
std::string PageText(int i, TRandom& r)
{
    std::string s = "<html><head><title>Page " + std::to_string(i) + "</title></head>\n<body>\n<h1>Page " +
        std::to_string(i) + "</h1>\n";
    const int paragraphs = 6 + r.Below(10);
    for (int p = 0; p < paragraphs; ++p) {
        s += "<p>";
        for (int w = 40 + r.Below(80); w > 0; --w) {
            s += Words[r.Below(static_cast<int>(std::size(Words)))];
            s += ' ';
        }
        s += "<a href=\"p" + std::to_string((i * 3 + p + 1) % Pages) + ".htm\">more</a>\n";
        if (p % 3 == 0)
            s += "<img src=\"img/pic" + std::to_string((i + p) % Pictures) + ".png\">\n";
    }
    return s + "<a href=\"p" + std::to_string((i + 1) % Pages) + ".htm\">next</a></body></html>\n";
}

std::string PictureBytes(int i)
{
    QImage image(64 + i % 32, 48, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 4 + i) & 255, (y * 5) & 255, (i * 37) & 255));
    return EncodedPicture(image, "PNG");
}

void MakeSite(const fs::path& site)
{
    TRandom r{7};
    for (int i = 0; i < Pages; ++i) {
        std::string name = "p";
        name += std::to_string(i) + ".htm";
        WriteFile(site / name, PageText(i, r));
    }
    for (int i = 0; i < Pictures; ++i)
        WriteFile(site / "img" / ("pic" + std::to_string(i) + ".png"), PictureBytes(i));
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Seconds from the start of the child to its first-paint line for File.
double TimeToPaint(THookChild& child, const std::string& program, const std::vector<std::string>& args,
                   const std::string& folder, const std::string& file)
{
    const auto start = Clock::now();
    child.Start(program, args, folder);
    const auto painted = child.WaitFor(
        "painted", [&](const THookChild::TFields& f) { return f.size() > 1 && f[1] == file; });
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!painted) {
        std::fprintf(stderr, "%s did not paint %s:\n%s", program.c_str(), file.c_str(),
                     child.Transcript().c_str());
        std::exit(1);
    }
    if (child.Finish() != 0) {
        std::fprintf(stderr, "%s did not end cleanly:\n%s", program.c_str(), child.Transcript().c_str());
        std::exit(1);
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: BrowserBench <scratch folder> [--program]\n");
        return 2;
    }
    const fs::path work = fs::absolute(argv[1]);
    const fs::path siteDir = work / "site";
    fs::remove_all(siteDir);
    MakeSite(siteDir);
    const int repeat = std::getenv("BENCH_REPEAT") ? std::atoi(std::getenv("BENCH_REPEAT")) : 5;

    // The site program: the stripped browser, the library, every file of the
    // site with the start page first.
    TSiteContents contents;
    // Stripped into the scratch folder: the build folder gets no file of it.
    contents.Front = ReadHostFile(StripBrowserTo((work / "browser-stripped").string()));
    contents.Options = AllOptions();
    contents.Files.push_back({"p0.htm", ReadHostFile((siteDir / "p0.htm").string())});
    for (const auto& e : fs::recursive_directory_iterator(siteDir)) {
        const std::string rel = fs::relative(e.path(), siteDir).string();
        if (e.is_regular_file() && rel != "p0.htm")
            contents.Files.push_back({rel, ReadHostFile(e.path().string())});
    }
    if (argc > 2 && std::string(argv[2]) == "--program") {
        TempFolder scratch;
        const TSiteProgram kept = WriteSiteProgram(scratch, "SITE.EXE", contents);
        fs::create_directories(work / "out");
        fs::copy_file(kept.ExeHost, work / "out" / "SITE.EXE", fs::copy_options::overwrite_existing);
        std::printf("%s\n", (work / "out" / "SITE.EXE").c_str());
        return 0;
    }
    TempFolder dir;
    const TSiteProgram site = WriteSiteProgram(dir, "SITE.EXE", contents);
    std::printf("site program: %zu files, %.1f MB\n", contents.Files.size(),
                static_cast<double>(fs::file_size(site.ExeHost)) / 1e6);
    const std::string startPage = site.Config.StartPage;
    const std::string peerPage = dir.Host("site/p0.htm");
    const std::string peer = KVX_PEER_PATH;

    const auto configure = [&](THookChild& child) {
        child.UseFoldersIn(dir.Host());
        child.TimeLimitMs = 60000;
    };
    const std::string library = dir.Host("win/PIXLOADR.DLL");

    std::vector<double> oursCold, oursWarm, peerCold, peerWarm;
    for (int i = 0; i < repeat; ++i) {
        fs::remove(library);
        {
            THookChild child;
            configure(child);
            oursCold.push_back(TimeToPaint(child, site.ExeHost, {}, site.Folder, startPage));
        }
        if (fs::exists(library)) {
            std::fprintf(stderr, "the cold run left its library behind\n");
            return 1;
        }
        {
            THookChild child;
            configure(child);
            child.Hook = false;
            peerCold.push_back(TimeToPaint(child, peer, {peerPage}, site.Folder, peerPage));
        }
        fs::copy_file(BuiltLibraryPath(), library, fs::copy_options::overwrite_existing);
        {
            THookChild child;
            configure(child);
            oursWarm.push_back(TimeToPaint(child, site.ExeHost, {}, site.Folder, startPage));
        }
        {
            THookChild child;
            configure(child);
            child.Hook = false;
            peerWarm.push_back(TimeToPaint(child, peer, {peerPage}, site.Folder, peerPage));
        }
    }
    std::printf("first paint cold: ours %.3f s, peer %.3f s\n", Median(oursCold), Median(peerCold));
    std::printf("first paint warm: ours %.3f s, peer %.3f s\n", Median(oursWarm), Median(peerWarm));
    std::printf("RATIO browser_first_paint_cold %.3f\n", Median(oursCold) / Median(peerCold));
    std::printf("RATIO browser_first_paint_warm %.3f\n", Median(oursWarm) / Median(peerWarm));
    return 0;
}
