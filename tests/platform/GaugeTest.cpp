// The gauge: its value range, and what a bar and a pie show.
#include <QImage>
#include <gtest/gtest.h>

#include "Gauges.h"
#include "VisualCheck.h"

namespace {

// RGB32 pixels read back as opaque QRgb values, so they compare equal to what Rgb builds with
// qRgb.
QImage Shot(TGauge& g)
{
    return g.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// TColor holds red in its low byte and QRgb holds blue there, so the channels are taken out one by
// one; the top byte is dropped.
QRgb Rgb(TColor c)
{
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

} // namespace

TEST(Gauge, ProgressStaysInsideItsRange)
{
    TGauge g;
    EXPECT_EQ(g.MaxValue(), 100);
    struct Step {
        const char* Name;
        int32_t Set; // SetProgress, or AddProgress when Add
        bool Add;
        int32_t Progress;
        int32_t Percent;
    };
    const Step steps[] = {
        {"set 40", 40, false, 40, 40},  {"add 30", 30, true, 70, 70}, {"add past max", 50, true, 100, 100},
        {"below min", -5, false, 0, 0}, {"add 1", 1, true, 1, 1},
    };
    // One gauge runs through all steps in order, so each result builds on the last: 40, then 40 +
    // 30 = 70, then 70 + 50 held at 100.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Name);
        if (s.Add)
            g.AddProgress(s.Set);
        else
            g.SetProgress(s.Set);
        EXPECT_EQ(g.Progress(), s.Progress);
        EXPECT_EQ(g.PercentDone(), s.Percent);
    }
    g.SetProgress(150);
    g.SetMaxValue(50); // a smaller maximum pulls the progress down
    EXPECT_EQ(g.Progress(), 50);
    g.SetMaxValue(200);
    EXPECT_EQ(g.PercentDone(), 25);
    // A maximum of zero must give 0 percent, not a division by zero.
    g.SetMaxValue(0);
    EXPECT_EQ(g.PercentDone(), 0);
}

TEST(Gauge, BarFillsFromTheLeftInItsColours)
{
    TGauge g;
    g.resize(100, 10);
    g.SetShowText(false);
    g.SetBorderStyle(gbsNone);
    g.SetForeColor(clNavy);
    g.SetBackColor(clWhite);
    g.SetMaxValue(4);
    g.SetProgress(1);
    QImage img = Shot(g);
    // The lambda captures img by reference, so it sees the picture of the later Shot too.
    TVisualGuard guard([&] { return img; });
    EXPECT_EQ(img.pixel(10, 5), Rgb(clNavy));
    // One part of four on 100 pixels puts the edge at x = 25; the probes at 24 and 26 sit on
    // either side of it.
    EXPECT_EQ(img.pixel(24, 5), Rgb(clNavy));
    EXPECT_EQ(img.pixel(26, 5), Rgb(clWhite));
    EXPECT_EQ(img.pixel(90, 5), Rgb(clWhite));
    g.AddProgress(3);
    img = Shot(g);
    EXPECT_EQ(img.pixel(98, 5), Rgb(clNavy));
}

TEST(Gauge, PieFillsClockwiseFromTwelve)
{
    TGauge g;
    g.resize(30, 30);
    g.SetKind(gkPie);
    g.SetShowText(false);
    g.SetBorderStyle(gbsNone);
    g.SetForeColor(clWhite);
    g.SetBackColor(clNavy);
    g.SetMaxValue(200);
    g.SetProgress(50); // a quarter: the top-right quadrant
    QImage img = Shot(g);
    TVisualGuard guard([&] { return img; });
    EXPECT_EQ(img.pixel(20, 9), Rgb(clWhite)); // top right
    EXPECT_EQ(img.pixel(9, 9), Rgb(clNavy));   // top left
    EXPECT_EQ(img.pixel(20, 21), Rgb(clNavy)); // bottom right
    // 150 of 200 is three quarters of the turn, so only the top-left quadrant keeps the back
    // colour.
    g.SetProgress(150);
    img = Shot(g);
    EXPECT_EQ(img.pixel(20, 21), Rgb(clWhite));
    EXPECT_EQ(img.pixel(9, 21), Rgb(clWhite));
    EXPECT_EQ(img.pixel(9, 9), Rgb(clNavy));
    // Outside the circle the face colour shows.
    EXPECT_NE(img.pixel(0, 0), Rgb(clNavy));
}
