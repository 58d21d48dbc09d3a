// Printing the shown page: a copy of the document laid out at the paper's
// width and drawn page by page with one logical unit a screen pixel, so the
// paper shows the screen's layout at the printer's resolution.
#include "PageViewer.h"

#include <QImage>
#include <QPainter>
#include <optional>

#include "Printers.h"

namespace {

// One logical unit is one screen pixel (S per inch) on a device of LX by LY
// pixels per inch. A new page resets the device context, so every page sets
// it again.
void MapScreenPixels(HDC dc, int32_t s, int32_t lx, int32_t ly)
{
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, s, s, nullptr);
    SetViewportExtEx(dc, lx, ly, nullptr);
    SetWindowOrgEx(dc, 0, 0, nullptr);
}

// The printer's document from BeginDoc on: every way out ends it, or aborts
// it when an error passes or nothing reached the paper.
class TPrintJob {
public:
    explicit TPrintJob(TPrinter& printer) : FPrinter(printer) { FPrinter.BeginDoc(); }
    ~TPrintJob()
    {
        if (FPrinter.Printing())
            FPrinter.Abort();
    }
    TPrintJob(const TPrintJob&) = delete;
    TPrintJob& operator=(const TPrintJob&) = delete;

    void Finish(bool anyPage)
    {
        if (anyPage)
            FPrinter.EndDoc();
        else
            FPrinter.Abort();
    }

private:
    TPrinter& FPrinter;
};

// The printer canvas's font for the job: sized in screen pixels while the
// copy is drawn, and afterwards the saved font again, sized for the
// printer's resolution.
class TPrinterFontScope {
public:
    TPrinterFontScope(TCanvas& canvas, int32_t printerPpi, int32_t screenPpi)
        : FCanvas(canvas), FPrinterPpi(printerPpi)
    {
        FSaved.Assign(canvas.Font());
        canvas.Font().SetPixelsPerInch(screenPpi);
    }
    ~TPrinterFontScope()
    {
        TFont& font = FCanvas.Font();
        font.Assign(FSaved);
        const int32_t size = font.Size();
        font.SetPixelsPerInch(FPrinterPpi);
        font.SetSize(size);
    }
    TPrinterFontScope(const TPrinterFontScope&) = delete;
    TPrinterFontScope& operator=(const TPrinterFontScope&) = delete;

private:
    TCanvas& FCanvas;
    int32_t FPrinterPpi;
    TFont FSaved;
};

// A canvas that paints nothing, of the printer's resolution: the pages
// before the first one asked for are worked through here, so that the copy
// keeps its page ends while the paper (and a PDF file) gets none of them.
class TBlankPage {
public:
    TBlankPage(int32_t lx, int32_t ly) : FImage(1, 1, QImage::Format_RGB32)
    {
        FPainter.begin(&FImage);
        FDC = CreatePainterDC(&FPainter, lx, ly, 24);
        FCanvas.SetHandle(FDC);
    }
    ~TBlankPage()
    {
        FCanvas.SetHandle(nullptr);
        DeleteDC(FDC);
        FPainter.end();
    }
    TBlankPage(const TBlankPage&) = delete;
    TBlankPage& operator=(const TBlankPage&) = delete;

    TCanvas& Canvas() { return FCanvas; }

private:
    QImage FImage;
    QPainter FPainter;
    HDC FDC = nullptr;
    TCanvas FCanvas;
};

} // namespace

void TPageViewer::Print(int16_t fromPage, int16_t toPage)
{
    if (Processing)
        return;
    auto copy = std::make_unique<TSectionList>(*Document);
    copy->SetScrollY(0);
    copy->IsPrinting = true;
    copy->SetBackColor(clWhite);

    TPrinter& printer = Printer();
    TPrintJob job(printer);
    TCanvas& paper = printer.Canvas();
    HDC dc = printer.Handle();
    const int32_t ly = GetDeviceCaps(dc, LOGPIXELSY);
    const int32_t lx = GetDeviceCaps(dc, LOGPIXELSX);
    const int32_t s = Screen.PixelsPerInch();
    TPrinterFontScope font(paper, ly, s);
    MapScreenPixels(dc, s, lx, ly);

    const int32_t w = MulDiv(printer.PageWidth(), s, lx) - 20;
    int32_t maxWidth = 0;
    int32_t cursor = 0;
    const int32_t height = copy->Layout(paper, 0, w, maxWidth, cursor);
    const int32_t h = MulDiv(printer.PageHeight(), s, ly);

    std::optional<TBlankPage> blank;
    if (fromPage > 1)
        blank.emplace(lx, ly);
    bool printed = false;
    int32_t top = 0;
    bool done = false;
    for (int32_t page = 1; page <= toPage && !done; ++page) {
        const TRect r = Rect(10, 1, w, h);
        const bool onPaper = page >= fromPage;
        TCanvas& canvas = onPaper ? paper : blank->Canvas();
        MapScreenPixels(canvas.Handle(), s, lx, ly);
        copy->Draw(canvas, r, Sat16(w), 10, 0);
        printed = printed || onPaper;
        // Where the next page begins; a page always moves on.
        top = copy->PageBottom > top ? copy->PageBottom : top + h;
        copy->SetScrollY(top);
        // Finished once no block and no float reaches the next page.
        int32_t lineTop = 0;
        int16_t index = 0;
        done = !copy->BlockAtChar(top, lineTop, index) && top >= height;
        if (!done && fromPage <= page && page < toPage)
            printer.NewPage();
    }
    job.Finish(printed);
}
