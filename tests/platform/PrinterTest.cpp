// The printer on PDF files: pages, mapping modes and raster operations on a
// device whose pixels cannot be read back.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include "Graphics.h"
#include "Printers.h"
#include "VisualCheck.h"

namespace {

// Output of a poppler tool; empty when it cannot run.
QString RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

int PdfPages(const QString& file)
{
    const QString info = RunTool("pdfinfo", {file});
    for (const QString& line : info.split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// The first page rendered at the given resolution.
QImage RenderPage(const QString& file, int dpi, const QString& dir)
{
    const QString base = dir + "/page";
    RunTool("pdftoppm",
            {"-r", QString::number(dpi), "-f", "1", "-l", "1", "-singlefile", "-png", file, base});
    return QImage(base + ".png");
}

struct TPrinterFixture : ::testing::Test {
    QTemporaryDir Dir;
    TPrinter Prn;
    QString Pdf;
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Pdf = Dir.path() + "/out.pdf";
        Prn.SetOutputFileName(Pdf.toStdString());
        Prn.SetResolution(192);
        Prn.QtPrinter().setFullPage(true);
    }
};

} // namespace

TEST_F(TPrinterFixture, TwoPagesGiveAPdfOfTwoPages)
{
    Prn.SetTitle("Two pages");
    Prn.BeginDoc();
    EXPECT_TRUE(Prn.Printing());
    EXPECT_EQ(GetDeviceCaps(Prn.Handle(), LOGPIXELSX), 192);
    EXPECT_EQ(GetDeviceCaps(Prn.Handle(), HORZRES), Prn.PageWidth());
    Prn.Canvas().TextOut(100, 100, "Page one");
    Prn.NewPage();
    EXPECT_EQ(Prn.PageNumber(), 2);
    Prn.Canvas().TextOut(100, 100, "Page two");
    Prn.EndDoc();
    EXPECT_FALSE(Prn.Printing());
    EXPECT_EQ(PdfPages(Pdf), 2);
    EXPECT_THROW(Prn.NewPage(), EPrinter);
}

TEST_F(TPrinterFixture, AbortLeavesNoFile)
{
    Prn.BeginDoc();
    Prn.Canvas().TextOut(10, 10, "x");
    Prn.Abort();
    EXPECT_FALSE(Prn.Printing());
    EXPECT_TRUE(Prn.Aborted());
    EXPECT_FALSE(QFile::exists(Pdf));
}

TEST_F(TPrinterFixture, MaskedDrawOnAPageThroughTheMapping)
{
    // An 8x8 picture: green (the transparent colour, bottom-left) with a red
    // 4x4 block at (2, 2).
    TBitmap pic;
    pic.SetSize(8, 8);
    pic.Canvas().Brush().SetColor(clGreen);
    pic.Canvas().FillRect({0, 0, 8, 8});
    pic.Canvas().Brush().SetColor(clRed);
    pic.Canvas().FillRect({2, 2, 6, 6});
    pic.SetTransparent(true);

    Prn.BeginDoc();
    HDC dc = Prn.Handle();
    // One logical unit is two device pixels.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 96, 96, nullptr);
    SetViewportExtEx(dc, 192, 192, nullptr);
    TCanvas& c = Prn.Canvas();
    c.Brush().SetColor(clYellow);
    c.FillRect({0, 0, 40, 40});
    c.StretchDraw({10, 10, 26, 26}, pic); // twice the picture's size, logical
    Prn.EndDoc();

    QImage page = RenderPage(Pdf, 192, Dir.path());
    ASSERT_FALSE(page.isNull());
    TVisualGuard guard([&] { return page.copy(0, 0, 120, 120); });
    auto at = [&](int lx, int ly) { return page.pixelColor(lx * 2 + 1, ly * 2 + 1); };
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
            std::abs(a.blue() - b.blue()) < 40;
    };
    // The red block covers logical 14..21 (picture 2..5 doubled, from 10).
    EXPECT_TRUE(near(at(15, 15), Qt::red)) << at(15, 15).name().toStdString();
    EXPECT_TRUE(near(at(20, 20), Qt::red)) << at(20, 20).name().toStdString();
    // Transparent parts of the picture show the yellow beneath.
    EXPECT_TRUE(near(at(11, 11), Qt::yellow)) << at(11, 11).name().toStdString();
    EXPECT_TRUE(near(at(24, 24), Qt::yellow)) << at(24, 24).name().toStdString();
    EXPECT_TRUE(near(at(35, 35), Qt::yellow));
    EXPECT_TRUE(near(at(45, 45), Qt::white));
}

TEST_F(TPrinterFixture, EveryPageStartsFromTheDevicesOwnMapping)
{
    // The same mapping and square on two pages: the second page's DC must not
    // take the first page's mapping as its base.
    Prn.BeginDoc();
    for (int page = 1; page <= 2; ++page) {
        if (page == 2)
            Prn.NewPage();
        HDC dc = Prn.Handle();
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExtEx(dc, 96, 96, nullptr);
        SetViewportExtEx(dc, 192, 192, nullptr);
        TCanvas& c = Prn.Canvas();
        c.Brush().SetColor(clBlack);
        c.FillRect({10, 10, 20, 20});
    }
    Prn.EndDoc();
    const QString base = Dir.path() + "/pg";
    RunTool("pdftoppm", {"-r", "192", "-png", Pdf, base});
    for (const char* page : {"-1.png", "-2.png"}) {
        QImage image(base + page);
        ASSERT_FALSE(image.isNull()) << page;
        TVisualGuard guard([&] { return image.copy(0, 0, 120, 120); }, page);
        auto black = [&](int x, int y) { return qGray(image.pixel(x, y)) < 60; };
        EXPECT_TRUE(black(21, 21)) << page;
        EXPECT_TRUE(black(38, 38)) << page;
        EXPECT_FALSE(black(42, 42)) << page;
        EXPECT_FALSE(black(18, 18)) << page;
    }
}

TEST_F(TPrinterFixture, TextFileDeviceWritesLinesDownThePage)
{
    TPrinterText out(Prn);
    out.Rewrite();
    const int lineHeight = Prn.Canvas().TextHeight("X");
    const int perPage = Prn.PageHeight() / lineHeight;
    for (int i = 0; i < perPage + 2; ++i)
        out.WriteLn("Line " + IntToStr(i));
    out.Close();
    EXPECT_EQ(PdfPages(Pdf), 2);
}

TEST_F(TPrinterFixture, PrinterServesOneJobAfterAnother)
{
    for (int pages : {3, 1}) {
        Prn.BeginDoc();
        for (int i = 1; i < pages; ++i)
            Prn.NewPage();
        Prn.Canvas().TextOut(10, 10, "x");
        Prn.EndDoc();
        EXPECT_EQ(PdfPages(Pdf), pages);
    }
    // The font keeps its size in points at the printer's resolution.
    EXPECT_EQ(Prn.Canvas().Font().PixelsPerInch(), 192);
    EXPECT_EQ(Prn.Canvas().Font().Size(), 8);
    EXPECT_EQ(Prn.Canvas().Font().Height(), -21);
}
