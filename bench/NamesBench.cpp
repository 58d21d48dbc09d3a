// Times the path layer's name look-ups where the programs meet them, and the
// settings file. Prints "RATIO <name> <value>" (ours over the peer's):
//   NamesBench build <scratch> <korvanix> <pages>...
//       an entire-site Build through korvanix's test hook of a generated
//       site of that many lower-case pages linked by upper- and mixed-case
//       names, against cp -r of the same files; the time per name, and its
//       growth from the first size (1.0 is linear);
//   NamesBench settings <scratch> <korvanix> <pages>
//       korvanix's start (until its window answers) and exit with that many recent
//       pages in its settings file, against both with an empty list;
//   NamesBench pictures <scratch> <references>
//       the viewer's load of a page of that many references to missing
//       pictures, against a plain page of the same size and against the
//       same page with pictures off;
//   NamesBench load <page> [off]
//       one load of the page by the viewer (for counting system calls).
#include <QApplication>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "BenchUtil.h"
#include "C_html.h"
#include "Dialogs.h"
#include "DocModel.h"
#include "DosPath.h"
#include "HookRun.h"
#include "ViewerBase.h"

namespace fs = std::filesystem;

namespace {

// The path layer reads a folder changed within the last two seconds afresh
// on every look-up; a site is not built the moment it is written.
void LetFoldersSettle()
{
    std::this_thread::sleep_for(std::chrono::seconds(3));
}

// ---- build -------------------------------------------------------------------

// Pages index.htm and p1.htm ... p<n-1>.htm, each linking onward to three
// pages in upper case or with a capital first letter.
void MakeSite(const fs::path& site, int pages)
{
    fs::remove_all(site);
    fs::create_directories(site);
    const auto name = [](int i) {
        return i == 0 ? std::string("index.htm") : "p" + std::to_string(i) + ".htm";
    };
    const auto link = [&](int i, int k) {
        std::string s = name(i);
        if (k % 2 == 0) {
            for (char& c : s)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        } else {
            s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
        }
        return s;
    };
    for (int i = 0; i < pages; ++i) {
        std::string text = "<html><head><title>Page " + std::to_string(i) +
            "</title></head><body>\n<p>Page " + std::to_string(i) + " of the generated site.\n";
        for (int k = 1; k <= 3; ++k) {
            const int to = (i * 3 + k) % pages;
            text += "<a href=\"" + link(to, k) + "\">page " + std::to_string(to) + "</a>\n";
        }
        text += "</body></html>\n";
        std::ofstream(site / name(i), std::ios::binary) << text;
    }
}

// One entire-site Build of Site into Out through the hook; seconds from the
// click on Build to the report's box.
double BuildOnce(const fs::path& korvanix, const fs::path& work, const fs::path& site, const fs::path& out)
{
    fs::remove_all(out);
    fs::create_directories(out);
    THookChild k;
    k.TimeLimitMs = 1800000;
    k.UseFoldersIn((work / "run").string());
    k.Start(korvanix.string(), {}, korvanix.parent_path().string());
    k.Send("answer box No");
    if (k.Ask("state", "state").empty())
        HookFail("no start", k);
    OpenHomePage(k, site);
    const double t = TimeEntireSiteRun(k, out, "btnBuild", "Compile Results", "Compiled OK.  Run your site?",
                                       "No");
    k.Send("quit");
    k.Finish();
    return t;
}

int Build(const fs::path& work, const fs::path& korvanix, const std::vector<int>& sizes)
{
    const fs::path program = CopyKorvanix(korvanix, work / "prog");
    const int repeat = std::max(1, BenchRepeat(1));
    double firstPerName = 0;
    for (const int pages : sizes) {
        const fs::path site = work / "site";
        MakeSite(site, pages);
        LetFoldersSettle();
        const double ours = BestOfRuns([&] { BuildOnce(program, work, site, work / "out"); }, repeat);
        const fs::path copy = work / "copy";
        const double peer = BestOfRuns(
            [&] {
                fs::remove_all(copy);
                Shell("cp -r " + Quote(site.string()) + " " + Quote(copy.string()));
            },
            repeat);
        const double perName = ours * 1000 / pages;
        if (firstPerName == 0)
            firstPerName = perName;
        std::printf("build of %d pages: %.3f s, %.3f ms a name; cp -r of the same files: %.3f s\n", pages,
                    ours, perName, peer);
        std::printf("RATIO names_build_%d_vs_cp_r %.3f\n", pages, ours / peer);
        std::printf("RATIO names_build_ms_a_name_%d_vs_%d %.3f\n", pages, sizes.front(),
                    perName / firstPerName);
        std::fflush(stdout);
        fs::remove_all(site);
        fs::remove_all(copy);
    }
    return 0;
}

// ---- settings ----------------------------------------------------------------

struct TStartExit {
    double Start = 0, Exit = 0;
};

// Starts korvanix until its main window answers and ends it through "quit".
TStartExit StartAndExit(const fs::path& korvanix, const fs::path& work)
{
    THookChild k;
    k.TimeLimitMs = 1800000;
    k.UseFoldersIn((work / "run").string());
    const auto t0 = std::chrono::steady_clock::now();
    k.Start(korvanix.string(), {}, korvanix.parent_path().string());
    k.Send("answer box No");
    // The reply comes once the main window runs its event loop.
    if (k.Ask("state", "state").empty())
        HookFail("no start", k);
    const auto t1 = std::chrono::steady_clock::now();
    k.Send("quit");
    if (k.Finish() != 0)
        HookFail("no clean exit", k);
    const auto t2 = std::chrono::steady_clock::now();
    return {std::chrono::duration<double>(t1 - t0).count(), std::chrono::duration<double>(t2 - t1).count()};
}

int Settings(const fs::path& work, const fs::path& korvanix, int pages)
{
    const fs::path program = CopyKorvanix(korvanix, work / "prog");
    const fs::path ini = program.parent_path() / "KORVANIX.INI";
    const auto writeIni = [&](int count) {
        std::string text = "[Main]\r\nInstalled=1\r\n\r\n[MRU]\r\nCount=" + std::to_string(count) + "\r\n";
        for (int i = 0; i < count; ++i)
            text += std::to_string(i) + "=C:\\SITE\\PAGE" + std::to_string(i) + ".HTM\r\n";
        std::ofstream(ini, std::ios::binary) << text;
    };
    const int repeat = std::max(1, BenchRepeat(3));
    const auto best = [&](int count) {
        TStartExit b{1e30, 1e30};
        for (int i = 0; i < repeat; ++i) {
            writeIni(count);
            const TStartExit t = StartAndExit(program, work);
            b.Start = std::min(b.Start, t.Start);
            b.Exit = std::min(b.Exit, t.Exit);
        }
        return b;
    };
    const TStartExit full = best(pages), empty = best(0);
    std::printf(
        "korvanix with %d recent pages: start %.3f s, exit %.3f s; with none: start %.3f s, exit %.3f s\n",
        pages, full.Start, full.Exit, empty.Start, empty.Exit);
    std::printf("RATIO settings_start_%d_vs_empty %.3f\n", pages, full.Start / empty.Start);
    std::printf("RATIO settings_exit_%d_vs_empty %.3f\n", pages, full.Exit / empty.Exit);
    return 0;
}

// ---- pictures ----------------------------------------------------------------

// One load of the page by a viewer; seconds.
double LoadOnce(TqrvHTML& viewer, const std::string& dosPage)
{
    const auto t0 = std::chrono::steady_clock::now();
    viewer.OpenHtmlFile(dosPage);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (viewer.GetCurrentFile() != ExpandFileName(dosPage) || viewer.GetDocument()->Count() == 0) {
        std::fprintf(stderr, "%s was not loaded\n", dosPage.c_str());
        std::exit(1);
    }
    return s;
}

void StartViewerUnits()
{
    InitViewerBase();
    InitDocModel();
}

int Pictures(const fs::path& work, int references)
{
    fs::create_directories(work);
    // Each reference its own missing name, in the folder of the page.
    std::string missing = "<html><body>\n";
    for (int i = 0; i < references; ++i)
        missing += "<img src=\"m" + std::to_string(i) + ".gif\">\n";
    missing += "</body></html>\n";
    std::string plain = "<html><body>\n";
    for (int i = 0; plain.size() + 16 < missing.size(); ++i)
        plain += "word" + std::to_string(i) + " ";
    plain += "\n</body></html>\n";
    std::ofstream(work / "missing.htm", std::ios::binary) << missing;
    std::ofstream(work / "plain.htm", std::ios::binary) << plain;
    LetFoldersSettle();

    StartViewerUnits();
    TDefaultAnswers answers;
    TqrvHTML viewer;
    viewer.resize(800, 600);
    const std::string missingPage = HostToDosPath((work / "missing.htm").string());
    const std::string plainPage = HostToDosPath((work / "plain.htm").string());
    const int repeat = std::max(1, BenchRepeat(3));
    const double withPictures = BestOfRuns([&] { LoadOnce(viewer, missingPage); }, repeat);
    const double plainTime = BestOfRuns([&] { LoadOnce(viewer, plainPage); }, repeat);
    viewer.SetViewImages(false);
    const double off = BestOfRuns([&] { LoadOnce(viewer, missingPage); }, repeat);
    std::printf(
        "load of %d missing pictures: %.3f s; plain page of %zu bytes: %.3f s; pictures off: %.3f s\n",
        references, withPictures, plain.size(), plainTime, off);
    std::printf("RATIO missing_pictures_%d_vs_plain_page %.3f\n", references, withPictures / plainTime);
    std::printf("RATIO missing_pictures_%d_vs_pictures_off %.3f\n", references, withPictures / off);
    return 0;
}

int LoadForCount(const std::string& page, bool off)
{
    StartViewerUnits();
    TDefaultAnswers answers;
    TqrvHTML viewer;
    viewer.resize(800, 600);
    if (off)
        viewer.SetViewImages(false);
    std::printf("load: %.3f s\n", LoadOnce(viewer, HostToDosPath(fs::absolute(page).string())));
    return 0;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: NamesBench build <scratch> <korvanix> <pages>...\n"
                 "       NamesBench settings <scratch> <korvanix> <pages>\n"
                 "       NamesBench pictures <scratch> <references>\n"
                 "       NamesBench load <page> [off]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string mode = argv[1];
    if (mode == "build" && argc >= 5) {
        std::vector<int> sizes;
        for (int i = 4; i < argc; ++i)
            sizes.push_back(std::atoi(argv[i]));
        return Build(fs::absolute(argv[2]), fs::absolute(argv[3]), sizes);
    }
    if (mode == "settings" && argc == 5)
        return Settings(fs::absolute(argv[2]), fs::absolute(argv[3]), std::atoi(argv[4]));
    if (mode != "pictures" && mode != "load")
        return Usage();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    if (mode == "pictures" && argc == 4)
        return Pictures(fs::absolute(argv[2]), std::atoi(argv[3]));
    if (mode == "load")
        return LoadForCount(argv[2], argc > 3 && std::strcmp(argv[3], "off") == 0);
    return Usage();
}
