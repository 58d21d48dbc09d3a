/*
 * Runs print jobs through a QPrinter and a QPainter, giving each page its own DC behind one
 * lasting canvas, and adds a text writer that breaks pages by line height. BeginDoc starts the
 * painter and opens the first page, NewPage closes one page and opens the next, and EndDoc or
 * Abort ends the job. The QPrinter is created on first need and kept between jobs; the setters for
 * output file and resolution throw while a job is running.
 */
#include "Printers.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>

#include "Dialogs.h"
#include "QtString.h"

TPrinter::TPrinter() = default;

TPrinter::~TPrinter()
{
    if (FPrinting)
        Abort();
}

QPrinter& TPrinter::QtPrinter()
{
    if (!FPrinter) {
        FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        FPrinter->setResolution(300);
        FPrinter->setFullPage(false);
    }
    return *FPrinter;
}

void TPrinter::SetOutputFileName(const std::string& fileName)
{
    if (FPrinting)
        throw EPrinter("Cannot change the printer while printing");
    FOutputFile = fileName;
    QPrinter& p = QtPrinter();
    if (fileName.empty()) {
        p.setOutputFormat(QPrinter::NativeFormat);
        p.setOutputFileName(QString());
    } else {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(QString::fromLocal8Bit(fileName.c_str()));
    }
}

int TPrinter::Resolution() const
{
    return FPrinter ? FPrinter->resolution() : 300;
}

void TPrinter::SetResolution(int dpi)
{
    if (FPrinting)
        throw EPrinter("Cannot change the printer while printing");
    QtPrinter().setResolution(dpi);
}

void TPrinter::OpenPage()
{
    const int res = QtPrinter().resolution();
    // The last page's DC left its mapping and clip on the painter: the new
    // page's DC starts from the device's own coordinates.
    FPainter->resetTransform();
    FPainter->setClipping(false);
    FDC = CreatePainterDC(FPainter.get(), res, res, 24);
    // As on a printer's DC, nothing lands outside the printable area.
    FDC->HasClip = true;
    FDC->Clip = QRegion(0, 0, QtPrinter().width(), QtPrinter().height());
    if (!FCanvas)
        FCanvas = std::make_unique<TCanvas>();
    FCanvas->SetHandle(FDC);
}

void TPrinter::ClosePage()
{
    if (FCanvas)
        FCanvas->SetHandle(nullptr);
    if (FDC) {
        HDC dc = std::exchange(FDC, nullptr);
        // The canvas has already let go of the DC. Flush precedes the deletion so that pending
        // drawing lands on this page, before NewPage moves the printer on.
        dc->Flush();
        DeleteDC(dc);
    }
}

void TPrinter::BeginDoc()
{
    if (FPrinting)
        throw EPrinter("Printing in progress");
    QPrinter& p = QtPrinter();
    p.setDocName(ToQString(FTitle));
    FPainter = std::make_unique<QPainter>();
    if (!FPainter->begin(&p)) {
        // FPrinting is still false here, so BeginDoc can be tried again after the failure.
        FPainter.reset();
        throw EPrinter("Printer is not ready");
    }
    FPrinting = true;
    FAborted = false;
    FPageNumber = 1;
    // The canvas font keeps its size in points at the printer's resolution.
    TFont& font = Canvas().Font();
    if (font.PixelsPerInch() != p.resolution()) {
        // The point size is read before the resolution changes and set again after it, so the
        // pixel height follows: 10 points are about 13 pixels at 96 dpi and 42 at 300.
        const int32_t size = font.Size();
        font.SetPixelsPerInch(p.resolution());
        font.SetSize(size);
    }
    OpenPage();
}

void TPrinter::NewPage()
{
    if (!FPrinting)
        throw EPrinter("Printer is not currently printing");
    ClosePage();
    FPrinter->newPage();
    ++FPageNumber;
    OpenPage();
}

void TPrinter::EndDoc()
{
    if (!FPrinting)
        throw EPrinter("Printer is not currently printing");
    ClosePage();
    FPainter->end();
    FPainter.reset();
    FPrinting = false;
}

void TPrinter::Abort()
{
    if (!FPrinting)
        return;
    if (FCanvas)
        FCanvas->SetHandle(nullptr);
    // Unlike ClosePage, this deletes the DC without a Flush, since the page is being thrown away.
    if (FDC)
        DeleteDC(std::exchange(FDC, nullptr));
    FPrinter->abort();
    if (FPainter->isActive())
        FPainter->end();
    FPainter.reset();
    FPrinting = false;
    FAborted = true;
    // Removes the partly written output file; a job without a file name has nothing to delete.
    if (!FOutputFile.empty())
        QFile::remove(QString::fromLocal8Bit(FOutputFile.c_str()));
}

TCanvas& TPrinter::Canvas()
{
    if (!FCanvas)
        FCanvas = std::make_unique<TCanvas>();
    return *FCanvas;
}

HDC TPrinter::Handle()
{
    if (!FPrinting)
        throw EPrinter("Printer is not currently printing");
    return FDC;
}

int32_t TPrinter::PageWidth() const
{
    return FPrinter ? FPrinter->width() : const_cast<TPrinter*>(this)->QtPrinter().width();
}

int32_t TPrinter::PageHeight() const
{
    return FPrinter ? FPrinter->height() : const_cast<TPrinter*>(this)->QtPrinter().height();
}

TPrinter& Printer()
{
    static TPrinter printer;
    static const bool wired = [] {
        // The print dialog sets up this printer.
        SetPrintDialogPrinter([] { return &Printer().QtPrinter(); });
        return true;
    }();
    (void)wired;
    return printer;
}

void InitPrinters()
{
    // The first call constructs the printer and does the wiring, so the print dialog can find it
    // before anything has been printed.
    Printer();
}

// ---- Text-file device -------------------------------------------------------

void TPrinterText::Rewrite()
{
    FPrinter.BeginDoc();
    FX = 0;
    FY = 0;
}

void TPrinterText::NewLine()
{
    FY += FPrinter.Canvas().TextHeight("X");
    FX = 0;
    if (FY + FPrinter.Canvas().TextHeight("X") > FPrinter.PageHeight()) {
        FPrinter.NewPage();
        FY = 0;
    }
}

void TPrinterText::Write(const std::string& text)
{
    TCanvas& c = FPrinter.Canvas();
    c.TextOut(FX, FY, text);
    // Moves the pen on, so that several Write calls continue the same line until NewLine resets
    // FX.
    FX += c.TextWidth(text);
}

void TPrinterText::WriteLn(const std::string& line)
{
    Write(line);
    NewLine();
}

void TPrinterText::Close()
{
    FPrinter.EndDoc();
}
