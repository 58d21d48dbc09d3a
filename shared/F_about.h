// The About box: its logo slides in from above, from the left or from the
// top-left corner on a 40 ms timer until it rests at (8, 8).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Buttons.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

// What differs between the programs' About boxes.
struct TAboutDesign {
    std::string ProductName = "QRV korvanix";
    std::string Version = "Version 1";
    // Pixels per tick.
    uint8_t Step = 1;
    bool OkDefault = true;
    int32_t HelpContext = 1;
};

// The browser's About box: help context 1300, its own version, OK not the
// default button, and the logo moving 2 pixels a tick.
TAboutDesign BrowserAboutDesign();

class TfrmAbout : public TForm {
public:
    explicit TfrmAbout(const TAboutDesign& design = TAboutDesign(), QWidget* parent = nullptr);
    ~TfrmAbout() override;

    TPanel* Panel1;
    TImage* bmplogo;
    TLabel* ProductName;
    TLabel* Version;
    TLabel* Label1;
    TLabel* Label2;
    TLabel* Label3;
    TLabel* Label4;
    TBevel* Bevel1;
    TBitBtn* btnok;

    uint8_t LogoStepX = 0;
    uint8_t LogoStepY = 0;
    // Alive while the box is shown.
    std::unique_ptr<TTimer> LogoTimer;
    // A number from 0 to N - 1; clock-seeded unless a test sets it.
    std::function<int(int n)> Random;

    void LogoTimerTick(TTimer& sender);

protected:
    void FormShow() override;
    void FormHide() override;

private:
    uint8_t FStep;
};

// The application's About box (made at program start).
extern TfrmAbout* frmAbout;
