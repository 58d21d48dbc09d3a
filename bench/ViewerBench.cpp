// Times the load of HTML held in memory plus its layout at 800 pixels, by our
// parser and document model with the Qt measuring backend ("ours"), or by
// Qt's rich-text engine ("qt"). One engine per process, so that each one's
// peak memory is its own; bench/viewer.sh runs both and prints the ratios.
//   ViewerBench ours|qt [--text] [--images] <file>...
// --text opens the files as plain text (ours: the text loader; Qt:
// setPlainText); --images lets our document fetch the pictures (relative
// names from the working folder).
// Prints, for the files together:
//   SECONDS <sum over the files of the best time of each>
//   BYTES <HTML bytes>   LARGEST <bytes of the largest file>
//   START_KB <resident set before the work>   PEAK_KB <peak resident set>
#include <QApplication>
#include <QSizeF>
#include <QString>
#include <QTextDocument>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Classes.h"
#include "Dialogs.h"
#include "DocModel.h"
#include "DosPath.h"
#include "Graphics.h"
#include "HtmlParser.h"

namespace {

constexpr int32_t LayoutWidth = 800;

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); 0 when missing.
long StatusKb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::atol(line.c_str() + n + 1);
    return 0;
}

// Best time of a few runs: three, or fewer when one run is long.
double BestSeconds(const std::function<void()>& work)
{
    const int most = std::getenv("BENCH_REPEAT") ? std::max(1, std::atoi(std::getenv("BENCH_REPEAT"))) : 3;
    double best = 1e30, spent = 0;
    for (int i = 0; i < most && (i == 0 || spent < 3.0); ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        work();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = std::min(best, s);
        spent += s;
    }
    return best;
}

struct TOptions {
    bool Text = false;
    bool Images = false;
};

// Our load and layout; the document is freed outside the timed part.
double TimeOurs(const std::string& html, const std::string& fileName, const TOptions& options,
                int32_t& height)
{
    std::unique_ptr<TSectionList> doc;
    const double s = BestSeconds([&] {
        doc.reset();
        doc = std::make_unique<TSectionList>(nullptr, nullptr);
        doc->ViewImages = options.Images;
        TStringList anchors;
        THtmlParser parser;
        doc->SetDefaultStyle("Times New Roman", "Courier New", 12, clBlack, clBlue, clWhite);
        if (options.Text)
            parser.ParseFileAsText(doc.get(), &anchors, HostToDosPath(fileName));
        else
            parser.ParseBufferAsHtml(doc.get(), &anchors, html.data(),
                                     static_cast<int32_t>(html.size()));
        TCanvas canvas;
        int32_t maxWidth = 0, cursor = 0;
        height = doc->Layout(canvas, 0, LayoutWidth, maxWidth, cursor);
    });
    return s;
}

// Qt's load and layout: the size forces the whole layout.
double TimeQt(const QString& html, const TOptions& options, int32_t& height)
{
    std::unique_ptr<QTextDocument> doc;
    return BestSeconds([&] {
        doc.reset();
        doc = std::make_unique<QTextDocument>();
        if (options.Text)
            doc->setPlainText(html);
        else
            doc->setHtml(html);
        doc->setTextWidth(LayoutWidth);
        height = static_cast<int32_t>(doc->size().height());
    });
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || (std::strcmp(argv[1], "ours") != 0 && std::strcmp(argv[1], "qt") != 0)) {
        std::fprintf(stderr, "usage: ViewerBench ours|qt [--text] [--images] <file>...\n");
        return 2;
    }
    TOptions options;
    int first = 2;
    for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; ++first) {
        if (std::strcmp(argv[first], "--text") == 0)
            options.Text = true;
        else if (std::strcmp(argv[first], "--images") == 0)
            options.Images = true;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const bool ours = std::strcmp(argv[1], "ours") == 0;
    if (ours)
        InitDocModel();
    // A box raised by a page (a table too wide) is answered at once.
    TDefaultAnswers answers;

    std::vector<std::string> pages;
    std::size_t bytes = 0, largest = 0;
    std::vector<std::string> names;
    for (int i = first; i < argc; ++i) {
        names.emplace_back(argv[i]);
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        pages.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        bytes += pages.back().size();
        largest = std::max(largest, pages.back().size());
    }
    // Qt's engine takes text: the pages are decoded before the clock runs.
    std::vector<QString> texts;
    if (!ours)
        for (const auto& p : pages)
            texts.push_back(QString::fromUtf8(p.data(), static_cast<qsizetype>(p.size())));

    const long startKb = StatusKb("VmRSS");
    double seconds = 0;
    long long heights = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        int32_t height = 0;
        try {
            seconds += ours ? TimeOurs(pages[i], names[i], options, height)
                            : TimeQt(texts[i], options, height);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", names[i].c_str(), e.what());
            return 1;
        }
        heights += height;
    }
    std::printf("SECONDS %.6f\nBYTES %zu\nLARGEST %zu\nSTART_KB %ld\nPEAK_KB %ld\nHEIGHT %lld\n",
                seconds, bytes, largest, startKb, StatusKb("VmHWM"), heights);
    return 0;
}
