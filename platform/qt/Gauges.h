// The gauge control: a bar or a pie that fills from MinValue to MaxValue.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>

#include "Graphics.h"

// With gkText the percentage is the only sign of progress, so turning ShowText off leaves a plain
// field in the background colour.
enum TGaugeKind : uint8_t { gkText, gkHorizontalBar, gkVerticalBar, gkPie, gkNeedle };
enum TGaugeBorderStyle : uint8_t { gbsNone, gbsSingle };

// Setters take effect at the next paint event, not at once.
class TGauge : public QWidget {
public:
    explicit TGauge(QWidget* parent = nullptr);
    ~TGauge() override;

    TGaugeKind Kind() const { return FKind; }
    void SetKind(TGaugeKind kind);
    TColor ForeColor() const { return FForeColor; }
    void SetForeColor(TColor color);
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor color);
    bool ShowText() const { return FShowText; }
    void SetShowText(bool value);
    TGaugeBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TGaugeBorderStyle value);

    int32_t MinValue() const { return FMinValue; }
    // Raises the maximum and the progress when the new minimum passes them.
    void SetMinValue(int32_t value);
    // 100 at first; never below MinValue.
    int32_t MaxValue() const { return FMaxValue; }
    void SetMaxValue(int32_t value);
    // Kept between MinValue and MaxValue.
    int32_t Progress() const { return FProgress; }
    void SetProgress(int32_t value);
    // A negative value steps back; the result stops at either limit.
    void AddProgress(int32_t value);
    // Whole percent done.
    int32_t PercentDone() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void Paint(TCanvas& canvas);
    void Changed();

    TGaugeKind FKind = gkHorizontalBar;
    TColor FForeColor = clBlack;
    TColor FBackColor = clWhite;
    bool FShowText = true;
    TGaugeBorderStyle FBorderStyle = gbsSingle;
    // These three stay ordered, FMinValue <= FProgress <= FMaxValue; a new setter must keep that.
    int32_t FMinValue = 0;
    int32_t FMaxValue = 100;
    int32_t FProgress = 0;
    // Made with the gauge and used again for each paint event, so Paint sets its pen, brush and
    // text colours afresh.
    std::unique_ptr<TControlCanvas> FCanvas;
};
