// Helpers of the printing tests: the program's printer on a PDF file in the
// test's folder (A4, 300 dots per inch), and the PDF read back by poppler's
// tools: its pages, their text, their pixels.
#pragma once

#include <QImage>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QStringList>

#include "PageViewerTestUtil.h"
#include "Printers.h"

class PrintFixture : public ViewerFixture {
protected:
    PrintFixture() { UsePdf("out.pdf"); }

    // Points the printer at a PDF file of the test's folder.
    QString UsePdf(const QString& name)
    {
        Pdf = Dir.filePath(name);
        TPrinter& p = Printer();
        p.SetOutputFileName(Pdf.toStdString());
        p.SetResolution(300);
        p.QtPrinter().setPageSize(QPageSize(QPageSize::A4));
        return Pdf;
    }
    // The paper's printable size in screen pixels, as Print lays out.
    static int32_t PaperWidth() { return MulDiv(Printer().PageWidth(), 96, 300); }
    static int32_t PaperHeight() { return MulDiv(Printer().PageHeight(), 96, 300); }

    void Load(const std::string& html) { V->OpenHtmlFile(Write("page.htm", html)); }

    static QString Tool(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            ADD_FAILURE() << program.toStdString() << " failed on " << args.join(' ').toStdString();
            return {};
        }
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    static int Pages(const QString& pdf)
    {
        for (const QString& line : Tool("pdfinfo", {pdf}).split('\n'))
            if (line.startsWith("Pages:"))
                return line.mid(6).trimmed().toInt();
        return -1;
    }
    // The text of each page (with Qt's fonts), lines trimmed.
    static std::vector<QString> PageTexts(const QString& pdf)
    {
        std::vector<QString> pages;
        for (const QString& page : Tool("pdftotext", {pdf, "-"}).split('\f'))
            pages.push_back(page.trimmed());
        if (!pages.empty() && pages.back().isEmpty())
            pages.pop_back();
        return pages;
    }
    // Page N at 300 dots per inch, without smoothing (the fixed metrics'
    // glyphs are solid blocks); only the top left Width x Height pixels when
    // given.
    QImage PagePicture(const QString& pdf, int page, int width = 0, int height = 0)
    {
        const QString base = Dir.filePath("picture");
        // clang-format off
        QStringList args = {"-r", "300", "-aa", "no", "-aaVector", "no", "-f", QString::number(page),
                            "-l", QString::number(page), "-singlefile", "-png"};
        // clang-format on
        if (width > 0)
            args += {"-x", "0", "-y", "0", "-W", QString::number(width), "-H", QString::number(height)};
        Tool("pdftoppm", args + QStringList{pdf, base});
        return QImage(base + ".png").convertToFormat(QImage::Format_RGB32);
    }

    QString Pdf;
};

// The bounding box of the pixels of a picture that Match accepts.
template <class Match>
QRect PixelBox(const QImage& image, Match match)
{
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (match(row[x])) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}
