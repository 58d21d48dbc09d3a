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
//   HEIGHT <laid-out heights>   BLOCKS <blocks of the documents> (ours only)
//   ViewerBench phases ours|qt <html file>
// Prints, for the one page, the time of its parse, its layout and the first
// paint of the view at 800 x 600, and the peak resident set:
//   PARSE_S   LAYOUT_S   PAINT_S   PEAK_KB
#include <QApplication>
#include <QImage>
#include <QPainter>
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

#include "BenchUtil.h"
#include "C_html.h"
#include "Classes.h"
#include "Dialogs.h"
#include "DocModel.h"
#include "DosPath.h"
#include "Forms.h"
#include "Graphics.h"
#include "HtmlParser.h"
#include "TextMeasure.h"
#include "ViewerBase.h"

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

// Best time of a few runs of Work: three, or fewer when one run is long.
// Prepare runs before each, outside the clock (it frees the last run's result).
double BestSeconds(const std::function<void()>& prepare, const std::function<void()>& work)
{
    return BestOfRuns(prepare, work, std::max(1, BenchRepeat(3)), 3.0);
}

struct TOptions {
    bool Text = false;
    bool Images = false;
};

// Our load and layout; the document and its anchors, in a sorted list as
// the viewer keeps them, are freed outside the timed part.
double TimeOurs(const std::string& html, const std::string& fileName, const TOptions& options,
                int32_t& height, int& blocks)
{
    std::unique_ptr<TSectionList> doc;
    TStringList anchors;
    anchors.SetSorted(true);
    const auto free = [&] {
        anchors.Clear();
        doc.reset();
    };
    const double s = BestSeconds(free, [&] {
        // One page load, as the viewer's loaders scope it.
        TLookupScope lookups;
        doc = std::make_unique<TSectionList>(nullptr, nullptr);
        doc->ViewImages = options.Images;
        THtmlParser parser;
        doc->SetDefaultStyle("Times New Roman", "Courier New", 12, clBlack, clBlue, clWhite);
        if (options.Text)
            parser.ParseFileAsText(doc.get(), &anchors, HostToDosPath(fileName));
        else
            parser.ParseBufferAsHtml(doc.get(), &anchors, html.data(), static_cast<int32_t>(html.size()));
        TCanvas canvas;
        int32_t maxWidth = 0, cursor = 0;
        height = doc->Layout(canvas, 0, LayoutWidth, maxWidth, cursor);
        blocks = doc->Count();
    });
    return s;
}

// Qt's load and layout: the size forces the whole layout.
double TimeQt(const QString& html, const TOptions& options, int32_t& height)
{
    std::unique_ptr<QTextDocument> doc;
    return BestSeconds([&] { doc.reset(); },
                       [&] {
                           doc = std::make_unique<QTextDocument>();
                           if (options.Text)
                               doc->setPlainText(html);
                           else
                               doc->setHtml(html);
                           doc->setTextWidth(LayoutWidth);
                           height = static_cast<int32_t>(doc->size().height());
                       });
}

// ---- Phases: parse, layout and the first paint, one page per process ----

double Seconds(const std::function<void()>& work)
{
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Our parse and layout of the page held in memory, then the first paint of a
// viewer that has loaded it from the file (its windowed controls made then).
int PhasesOurs(const std::string& file, const std::string& html)
{
    double parse = 0, layout = 0, paint = 0;
    {
        auto doc = std::make_unique<TSectionList>(nullptr, nullptr);
        doc->SetDefaultStyle("Times New Roman", "Courier New", 12, clBlack, clBlue, clWhite);
        THtmlParser parser;
        TStringList anchors;
        anchors.SetSorted(true);
        parse = Seconds([&] {
            parser.ParseBufferAsHtml(doc.get(), &anchors, html.data(), static_cast<int32_t>(html.size()));
        });
        TBitmap measure;
        measure.SetSize(8, 8);
        layout = Seconds([&] {
            int32_t maxWidth = 0, cursor = 0;
            doc->Layout(measure.Canvas(), 0, LayoutWidth, maxWidth, cursor);
        });
    }
    TqrvHTML viewer;
    viewer.resize(LayoutWidth, 600);
    viewer.show();
    QApplication::processEvents();
    viewer.OpenHtmlFile(HostToDosPath(file));
    paint = Seconds([&] { viewer.repaint(); });
    std::printf("PARSE_S %.6f\nLAYOUT_S %.6f\nPAINT_S %.6f\nPEAK_KB %ld\n", parse, layout, paint,
                StatusKb("VmHWM"));
    return 0;
}

int PhasesQt(const std::string& html)
{
    const QString text = QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size()));
    QTextDocument doc;
    const double parse = Seconds([&] { doc.setHtml(text); });
    const double layout = Seconds([&] {
        doc.setTextWidth(LayoutWidth);
        (void)doc.size();
    });
    QImage image(LayoutWidth, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    const double paint = Seconds([&] {
        QPainter painter(&image);
        doc.drawContents(&painter, QRectF(0, 0, LayoutWidth, 600));
    });
    std::printf("PARSE_S %.6f\nLAYOUT_S %.6f\nPAINT_S %.6f\nPEAK_KB %ld\n", parse, layout, paint,
                StatusKb("VmHWM"));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // ViewerBench phases ours|qt <html file>: PARSE_S, LAYOUT_S, PAINT_S, PEAK_KB.
    if (argc == 4 && std::strcmp(argv[1], "phases") == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        const bool ours = std::strcmp(argv[2], "ours") == 0;
        std::unique_ptr<QApplication> app;
        std::unique_ptr<TApplication> tapp;
        if (ours) {
            tapp = std::make_unique<TApplication>(argc, argv);
            InitApplicationStyle();
            RegisterFontSubstitutes();
            InitViewerBase();
            InitDocModel();
        } else {
            app = std::make_unique<QApplication>(argc, argv);
        }
        std::ifstream in(argv[3], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", argv[3]);
            return 1;
        }
        const std::string html{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        try {
            return ours ? PhasesOurs(argv[3], html) : PhasesQt(html);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", argv[3], e.what());
            return 1;
        }
    }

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
    long long heights = 0, blocks = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        int32_t height = 0;
        int pageBlocks = 0;
        try {
            seconds += ours ? TimeOurs(pages[i], names[i], options, height, pageBlocks)
                            : TimeQt(texts[i], options, height);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", names[i].c_str(), e.what());
            return 1;
        }
        heights += height;
        blocks += pageBlocks;
    }
    std::printf("SECONDS %.6f\nBYTES %zu\nLARGEST %zu\nSTART_KB %ld\nPEAK_KB %ld\nHEIGHT %lld\n", seconds,
                bytes, largest, startKb, StatusKb("VmHWM"), heights);
    if (ours)
        std::printf("BLOCKS %lld\n", blocks);
    return 0;
}
