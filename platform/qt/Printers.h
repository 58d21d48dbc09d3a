// The printer: a QPrinter on a real printer or a PDF file, with a canvas over
// its pages, and the text-file device that prints lines.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Graphics.h"

class QPrinter;

class EPrinter : public Exception {
public:
    using Exception::Exception;
};

class TPrinter {
public:
    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // Output to a PDF file instead of the printer (empty: the printer again).
    void SetOutputFileName(const std::string& fileName);
    const std::string& OutputFileName() const { return FOutputFile; }
    // Device pixels per inch of the pages (300 unless set before BeginDoc).
    int Resolution() const;
    void SetResolution(int dpi);

    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& title) { FTitle = title; }

    void BeginDoc();
    void NewPage();
    void EndDoc();
    // Ends the document without finishing it: a PDF file is removed.
    void Abort();
    bool Printing() const { return FPrinting; }
    bool Aborted() const { return FAborted; }
    int PageNumber() const { return FPageNumber; }

    // Valid while printing; its DC is reset to MM_TEXT on every page and
    // clipped to the printable area.
    TCanvas& Canvas();
    HDC Handle();
    // The printable area in device pixels.
    int32_t PageWidth() const;
    int32_t PageHeight() const;

    QPrinter& QtPrinter();

private:
    void OpenPage();
    void ClosePage();
    std::unique_ptr<QPrinter> FPrinter;
    std::unique_ptr<QPainter> FPainter;
    std::unique_ptr<TCanvas> FCanvas;
    HDC FDC = nullptr;
    std::string FOutputFile;
    std::string FTitle;
    bool FPrinting = false;
    bool FAborted = false;
    int FPageNumber = 0;
};

// The program's printer; the print dialog sets it up.
TPrinter& Printer();
// The unit's start-up: makes the printer and hands it to the print dialog.
void InitPrinters();

// Lines written to the printer: each line goes below the last in the printer
// canvas's font, a new page when the page is full, from BeginDoc (Rewrite) to
// EndDoc (Close).
class TPrinterText {
public:
    explicit TPrinterText(TPrinter& printer) : FPrinter(printer) {}
    void Rewrite();
    void Write(const std::string& text);
    void WriteLn(const std::string& line);
    void Close();

private:
    void NewLine();
    TPrinter& FPrinter;
    int32_t FY = 0;
    int32_t FX = 0;
};
