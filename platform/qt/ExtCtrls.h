// Extra controls of the class library: the timer, aligned controls, the
// panel, the bevel and the image.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Graphics.h"

class QTimer;

// A timer whose event runs inside the exception guard. It ticks while it is
// enabled, its interval is above 0 and it has an event.
class TTimer {
public:
    TTimer();
    ~TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool enabled);
    // Milliseconds; 1000 at first.
    uint32_t Interval() const { return FInterval; }
    void SetInterval(uint32_t ms);
    void SetOnTimer(std::function<void(TTimer&)> onTimer);
    bool Running() const;

private:
    void Update();

    bool FEnabled = true;
    uint32_t FInterval = 1000;
    std::function<void(TTimer&)> FOnTimer;
    std::unique_ptr<QTimer> FTimer;
};

// ---- Aligned controls ----------------------------------------------------------

class QPaintEvent;

enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };

// A control's place along its parent's edges; the parent lays it out when
// it is a TPanel (or calls AlignControls itself).
void SetAlign(QWidget* control, TAlign align);
TAlign AlignOf(const QWidget* control);
// Lays out Parent's aligned children inside Client, in the order they were
// made: the top ones from the top down, the bottom ones from the bottom up,
// then left and right, and the client one fills what is left. Hidden
// children take no room.
void AlignControls(QWidget* parent, const QRect& client);

enum TPanelBevel : uint8_t { bvNone, bvLowered, bvRaised };

// A frame Width pixels wide inside Rect: top and left in TopColor, bottom
// and right in BottomColor; Rect shrinks to the area inside it.
void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, int width);

// A panel: an outer bevel, a border of BorderWidth pixels in its colour, an
// inner bevel, its caption centred, and its aligned children inside.
class TPanel : public QWidget {
public:
    explicit TPanel(QWidget* parent = nullptr);
    ~TPanel() override;

    TPanelBevel BevelInner() const { return FBevelInner; }
    void SetBevelInner(TPanelBevel value);
    TPanelBevel BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TPanelBevel value);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int value);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int value);
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    std::string Caption() const { return FCaption; }
    void SetCaption(const std::string& value);

    // The area of the aligned children.
    QRect ClientRect() const;
    void Realign();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    TPanelBevel FBevelInner = bvNone;
    TPanelBevel FBevelOuter = bvRaised;
    int FBevelWidth = 1;
    int FBorderWidth = 0;
    TColor FColor = clBtnFace;
    std::string FCaption;
    std::unique_ptr<TControlCanvas> FCanvas;
};

enum TBevelShape : uint8_t { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle : uint8_t { bsLowered, bsRaised };

// A bevelled box, frame or line.
class TBevel : public QWidget {
public:
    explicit TBevel(QWidget* parent = nullptr);
    ~TBevel() override;
    TBevelShape Shape() const { return FShape; }
    void SetShape(TBevelShape value);
    TBevelStyle Style() const { return FStyle; }
    void SetStyle(TBevelStyle value);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    TBevelShape FShape = bsBox;
    TBevelStyle FStyle = bsLowered;
    std::unique_ptr<TControlCanvas> FCanvas;
};

// A picture: drawn at the top left, or stretched to the control; with
// AutoSize the control takes the picture's size.
class TImage : public QWidget {
public:
    explicit TImage(QWidget* parent = nullptr);
    ~TImage() override;

    TBitmap& Picture() { return FPicture; }
    bool Stretch() const { return FStretch; }
    void SetStretch(bool value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    bool Center() const { return FCenter; }
    void SetCenter(bool value);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void PictureChanged();
    TBitmap FPicture;
    bool FStretch = false;
    bool FAutoSize = false;
    bool FCenter = false;
    std::unique_ptr<TControlCanvas> FCanvas;
};
