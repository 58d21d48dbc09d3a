// Times printing a loaded page into a PDF file, A4 at 300 dots per inch: our
// viewer's Print(1, 9999) ("ours") or Qt's rich-text engine printing the same
// HTML on a QPrinter of that size and resolution ("qt"). The load is not
// timed. bench/viewer.sh runs both and prints the ratio.
//   PrintBench ours|qt <html file> <out.pdf>
// Prints SECONDS (best of a few runs) and PDF_BYTES of the last run.
#include <QApplication>
#include <QFileInfo>
#include <QPageSize>
#include <QPrinter>
#include <QTextDocument>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "BenchUtil.h"
#include "C_html.h"
#include "DosPath.h"
#include "Forms.h"
#include "Printers.h"
#include "TextMeasure.h"
#include "ViewerBase.h"

namespace {

constexpr int Resolution = 300;

double BestSeconds(const std::function<void()>& work)
{
    return BestOfRuns(work, std::max(1, BenchRepeat(3)), 5.0);
}

double TimeOurs(const std::string& file, const std::string& pdf)
{
    RegisterFontSubstitutes();
    InitViewerBase();
    InitDocModel();
    TqrvHTML viewer;
    viewer.resize(640, 480);
    viewer.OpenHtmlFile(HostToDosPath(file));
    TPrinter& printer = Printer();
    printer.SetOutputFileName(pdf);
    printer.SetResolution(Resolution);
    printer.QtPrinter().setPageSize(QPageSize(QPageSize::A4));
    return BestSeconds([&] { viewer.Print(1, 9999); });
}

double TimeQt(const std::string& file, const std::string& pdf)
{
    std::ifstream in(file, std::ios::binary);
    const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QTextDocument doc;
    doc.setHtml(QString::fromLatin1(html.data(), static_cast<qsizetype>(html.size())));
    QPrinter printer(QPrinter::HighResolution);
    printer.setResolution(Resolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromLocal8Bit(pdf.c_str()));
    printer.setPageSize(QPageSize(QPageSize::A4));
    return BestSeconds([&] { doc.print(&printer); });
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || (std::strcmp(argv[1], "ours") != 0 && std::strcmp(argv[1], "qt") != 0)) {
        std::fprintf(stderr, "usage: PrintBench ours|qt <html file> <out.pdf>\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TApplication app(argc, argv);
    double seconds = 0;
    try {
        seconds = std::strcmp(argv[1], "ours") == 0 ? TimeOurs(argv[2], argv[3]) : TimeQt(argv[2], argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "PrintBench: %s\n", e.what());
        return 1;
    }
    const QString pdf = QString::fromLocal8Bit(argv[3]);
    std::printf("SECONDS %.6f\nPDF_BYTES %lld\n", seconds, static_cast<long long>(QFileInfo(pdf).size()));
    return 0;
}
