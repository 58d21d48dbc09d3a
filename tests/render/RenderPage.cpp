// RenderPage FILE OUT.PNG [WIDTH HEIGHT [SCROLLY [SCROLLX]]]: the page as the
// viewer shows it, offscreen, into a PNG.
// RenderPage --print FILE OUT.PDF [FROM TO]: the page loaded at 640 x 480 and
// printed by the viewer into a PDF file, A4 at 300 dots per inch.
#include <QFile>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Dialogs.h"
#include "DocModel.h"
#include "Forms.h"
#include "ImageDll.h"
#include "Printers.h"
#include "RenderPage.h"
#include "TextMeasure.h"
#include "ViewerBase.h"

namespace {

// The built image library in a Windows folder of this run's own, loaded for
// the pages' GIF, JPEG and PNG pictures; the folder goes at exit. A link to
// the library, not a copy, which would be written to the disk first.
class TImageLibrary {
public:
    TImageLibrary()
    {
        if (!FFolder.isValid() ||
            !QFile::link(QStringLiteral(KVX_PIXLOADR_PATH), FFolder.filePath("PIXLOADR.DLL")))
            return;
        setenv("QRV_WINDOWS_DIR", FFolder.path().toLocal8Bit().constData(), 1);
        LoadImageDll();
    }
    ~TImageLibrary() { FreeImageDll(); }
    TImageLibrary(const TImageLibrary&) = delete;
    TImageLibrary& operator=(const TImageLibrary&) = delete;

private:
    QTemporaryDir FFolder;
};

int PrintPage(const std::string& file, const std::string& pdf, int from, int to)
{
    TRenderRequest request;
    request.HostFile = file;
    TPageRender render(request);
    if (render.Picture.isNull()) {
        std::fprintf(stderr, "RenderPage: %s\n", render.Error.c_str());
        return 1;
    }
    try {
        TPrinter& printer = Printer();
        printer.SetOutputFileName(pdf);
        printer.SetResolution(300);
        printer.QtPrinter().setPageSize(QPageSize(QPageSize::A4));
        render.Viewer.Print(Sat16(from), Sat16(to));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "RenderPage: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const bool print = argc >= 2 && std::string(argv[1]) == "--print";
    if (print ? (argc != 4 && argc != 6) : argc < 3) {
        std::fprintf(stderr,
                     "usage: RenderPage FILE OUT.PNG [WIDTH HEIGHT [SCROLLY [SCROLLX]]]\n"
                     "       RenderPage --print FILE OUT.PDF [FROM TO]\n");
        return 2;
    }
    TApplication app(argc, argv);
    InitApplicationStyle();
    RegisterFontSubstitutes();
    InitViewerBase();
    InitDocModel();
    TImageLibrary images;
    // A page that raises a box (a table too wide) never waits for a user.
    TDefaultAnswers answers;
    if (print)
        return PrintPage(argv[2], argv[3], argc == 6 ? std::atoi(argv[4]) : 1,
                         argc == 6 ? std::atoi(argv[5]) : 9999);
    TRenderRequest request;
    request.HostFile = argv[1];
    if (argc >= 5) {
        request.Width = std::atoi(argv[3]);
        request.Height = std::atoi(argv[4]);
    }
    if (argc >= 6)
        request.ScrollY = std::atoi(argv[5]);
    if (argc >= 7)
        request.ScrollX = std::atoi(argv[6]);
    if (request.Width < 20 || request.Height < 20) {
        std::fprintf(stderr, "RenderPage: the size must be at least 20 x 20\n");
        return 2;
    }
    TPageRender render(request);
    if (render.Picture.isNull()) {
        std::fprintf(stderr, "RenderPage: %s\n", render.Error.c_str());
        return 1;
    }
    if (!render.Picture.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "RenderPage: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
