/*
 * Keeps a value between two limits and draws it in the style chosen by FKind. The setters store
 * their value and call Changed, which only asks Qt for a repaint; the drawing comes later, when
 * paintEvent opens a paint on FCanvas and runs Paint. Setters that touch the numbers also restore
 * minimum <= progress <= maximum, which Paint and PercentDone rely on. The range may still be
 * empty, so both test for that before dividing.
 */
#include "Gauges.h"

#include <QPaintEvent>
#include <algorithm>
#include <cmath>
#include <vector>

#include "Forms.h"

TGauge::TGauge(QWidget* parent) : QWidget(parent), FCanvas(std::make_unique<TControlCanvas>(this))
{
    // Qt does not erase the background for an opaque widget, so Paint must cover the whole area
    // itself; its first FillRect does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(100, 100);
}

TGauge::~TGauge() = default;

void TGauge::Changed()
{
    // Only queues a paint event, so several property changes in a row normally end in a single
    // repaint.
    update();
}

void TGauge::SetKind(TGaugeKind kind)
{
    FKind = kind;
    Changed();
}

void TGauge::SetForeColor(TColor color)
{
    FForeColor = color;
    Changed();
}

void TGauge::SetBackColor(TColor color)
{
    FBackColor = color;
    Changed();
}

void TGauge::SetShowText(bool value)
{
    FShowText = value;
    Changed();
}

void TGauge::SetBorderStyle(TGaugeBorderStyle value)
{
    FBorderStyle = value;
    Changed();
}

void TGauge::SetMinValue(int32_t value)
{
    FMinValue = value;
    // The maximum gives way to the new minimum: 150 set on 0..100 gives 150..150 with progress
    // 150. It must be settled before the clamp, since std::clamp is undefined when its limits are
    // reversed.
    FMaxValue = std::max(FMaxValue, value);
    FProgress = std::clamp(FProgress, FMinValue, FMaxValue);
    Changed();
}

void TGauge::SetMaxValue(int32_t value)
{
    // Here the minimum stands firm: 20 with a minimum of 50 gives the empty range 50..50.
    FMaxValue = std::max(value, FMinValue);
    FProgress = std::clamp(FProgress, FMinValue, FMaxValue);
    Changed();
}

void TGauge::SetProgress(int32_t value)
{
    const int32_t v = std::clamp(value, FMinValue, FMaxValue);
    // Compared after clamping, so pushing a full gauge further causes no repaint.
    if (v == FProgress)
        return;
    FProgress = v;
    Changed();
}

void TGauge::AddProgress(int32_t value)
{
    SetProgress(CheckedInt32(int64_t{FProgress} + value));
}

int32_t TGauge::PercentDone() const
{
    // Widened first, because limits far apart, such as -2000000000 and 2000000000, differ by more
    // than 32 bits can hold.
    const int64_t range = int64_t{FMaxValue} - FMinValue;
    if (range <= 0)
        return 0;
    // Truncates, so 100 appears only when the maximum is reached: 199 of 200 gives 99.
    return static_cast<int32_t>((int64_t{FProgress} - FMinValue) * 100 / range);
}

void TGauge::paintEvent(QPaintEvent* e)
{
    Guard([&] {
        TControlPaint paint(*FCanvas, e);
        Paint(*FCanvas);
    });
}

void TGauge::Paint(TCanvas& canvas)
{
    TRect r = Rect(0, 0, width(), height());
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(clBtnFace);
    canvas.FillRect(r);
    canvas.Pen().SetStyle(psSolid);
    canvas.Pen().SetWidth(1);
    if (FBorderStyle == gbsSingle) {
        canvas.Pen().SetColor(clWindowFrame);
        canvas.Brush().SetStyle(bsClear);
        canvas.Rectangle(r.Left, r.Top, r.Right, r.Bottom);
        // The border takes a pixel on each side, leaving 98 x 98 of a 100 x 100 gauge.
        r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    }
    const int64_t range = int64_t{FMaxValue} - FMinValue;
    const int64_t done = int64_t{FProgress} - FMinValue;
    const int32_t w = r.Right - r.Left;
    const int32_t h = r.Bottom - r.Top;
    canvas.Brush().SetStyle(bsSolid);
    switch (FKind) {
    case gkHorizontalBar:
    case gkVerticalBar: {
        canvas.Brush().SetColor(FBackColor);
        canvas.FillRect(r);
        // The horizontal bar grows from the left edge, the vertical one up from the bottom. A
        // quarter done over 98 pixels fills 98 * 25 / 100 = 24.
        TRect filled = r;
        if (FKind == gkHorizontalBar)
            filled.Right = r.Left + static_cast<int32_t>(range > 0 ? done * w / range : 0);
        else
            filled.Top = r.Bottom - static_cast<int32_t>(range > 0 ? done * h / range : 0);
        canvas.Brush().SetColor(FForeColor);
        canvas.FillRect(filled);
        break;
    }
    case gkPie:
    case gkNeedle: {
        canvas.Pen().SetColor(FForeColor);
        canvas.Brush().SetColor(FBackColor);
        canvas.Ellipse(r.Left, r.Top, r.Right, r.Bottom);
        if (range <= 0 || done <= 0)
            break;
        // The slice from twelve o'clock clockwise, its arc as a polygon.
        const double cx = r.Left + w / 2.0, cy = r.Top + h / 2.0;
        const double rx = w / 2.0, ry = h / 2.0;
        const double sweep = 2 * M_PI * static_cast<double>(done) / static_cast<double>(range);
        std::vector<TPoint> pts;
        pts.push_back(Point(static_cast<int32_t>(std::lround(cx)), static_cast<int32_t>(std::lround(cy))));
        // About 16 segments per radian, so a full circle gets 100; the floor of 2 keeps a tiny
        // slice a polygon with an area to fill.
        const int steps = std::max(2, static_cast<int>(sweep * 16));
        for (int i = 0; i <= steps; ++i) {
            // Y grows downwards, so -pi/2 is the top and rising angles run clockwise; a quarter
            // done ends at angle 0, three o'clock.
            const double a = -M_PI / 2 + sweep * i / steps;
            pts.push_back(Point(static_cast<int32_t>(std::lround(cx + rx * std::cos(a))),
                                static_cast<int32_t>(std::lround(cy + ry * std::sin(a)))));
        }
        canvas.Brush().SetColor(FForeColor);
        if (FKind == gkPie)
            canvas.Polygon(pts.data(), static_cast<int>(pts.size()));
        else
            canvas.Polyline(&pts.back() - 1, 2);
        break;
    }
    case gkText:
        canvas.Brush().SetColor(FBackColor);
        canvas.FillRect(r);
        break;
    }
    if (FShowText) {
        const std::string text = IntToStr(PercentDone()) + "%";
        canvas.Brush().SetStyle(bsClear);
        canvas.Font().SetColor(FKind == gkText ? FForeColor : clBtnText);
        const TSize ext = canvas.TextExtent(text);
        // Centred inside the border; text larger than the gauge gets a negative offset and
        // overhangs both sides equally.
        canvas.TextOut(r.Left + (w - ext.cx) / 2, r.Top + (h - ext.cy) / 2, text);
    }
}
