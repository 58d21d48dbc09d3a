#include "F_about.h"

#include <QFile>
#include <chrono>
#include <random>

#include "MainRoutines.h"
#include "QtString.h"
#include "SharedResources.h"

TfrmAbout* frmAbout = nullptr;

namespace {

void SetArial(TFont& font, int32_t height, TFontStyles style = 0, TColor color = clWindowText)
{
    font.SetName("Arial");
    font.SetHeight(height);
    font.SetStyle(style);
    font.SetColor(color);
}

TLabel* NewLabel(QWidget* parent, const char* name, const std::string& caption, int x, int y, int w, int h)
{
    auto* label = new TLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    SetArial(label->Font(), -12);
    label->SetAutoSize(false);
    label->SetCaption(caption);
    label->setGeometry(x, y, w, h);
    return label;
}

} // namespace

TfrmAbout::TfrmAbout(const TAboutDesign& design, QWidget* parent) : TForm(parent), FStep(design.Step)
{
    if (!frmAbout)
        frmAbout = this;
    setObjectName(QStringLiteral("frmAbout"));
    SetCaption("About");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(342, 291);
    HelpContext = design.HelpContext;
    TFont formFont;
    SetArial(formFont, -12);
    setFont(ToQFont(formFont.Desc()));

    Panel1 = new TPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->SetBevelOuter(bvNone);
    Panel1->setGeometry(0, 0, 342, 248);

    bmplogo = new TImage(Panel1);
    bmplogo->setObjectName(QStringLiteral("bmplogo"));
    bmplogo->SetStretch(true);
    bmplogo->SetAutoSize(true);
    LoadSharedBitmap(bmplogo->Picture(), "logo80");
    bmplogo->setGeometry(8, 8, 80, 80);

    ProductName = new TLabel(Panel1);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    SetArial(ProductName->Font(), -21, fsBold | fsUnderline, clNavy);
    ProductName->SetAutoSize(false);
    ProductName->SetAlignment(taRightJustify);
    ProductName->SetCaption(design.ProductName);
    ProductName->setGeometry(100, 16, 230, 28);

    Version = new TLabel(Panel1);
    Version->setObjectName(QStringLiteral("Version"));
    SetArial(Version->Font(), -12);
    Version->SetAutoSize(false);
    Version->SetAlignment(taRightJustify);
    Version->SetCaption(design.Version);
    Version->setGeometry(100, 52, 230, 16);

    Label1 = NewLabel(Panel1, "Label1",
                      "We would like to hear from you: tell us what works well, what does not, "
                      "and what the program should do next.",
                      12, 120, 318, 48);
    Label1->SetWordWrap(true);
    Label2 = NewLabel(Panel1, "Label2", "Comments and questions: see Readme.htm", 12, 176, 318, 16);
    Label3 = NewLabel(Panel1, "Label3", "in the program folder.", 12, 194, 318, 16);
    Label4 = NewLabel(Panel1, "Label4", "This program is free software.", 12, 222, 318, 16);

    Bevel1 = new TBevel(Panel1);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->SetShape(bsBottomLine);
    Bevel1->setGeometry(0, 246, 342, 2);

    btnok = new TBitBtn(this);
    btnok->setObjectName(QStringLiteral("btnok"));
    btnok->SetKind(bkOK);
    btnok->SetCaption("OK");
    LoadSharedBitmap(btnok->Glyph(), "ok");
    btnok->setGeometry(134, 256, 75, 27);
    btnok->setDefault(design.OkDefault);
    btnok->setAutoDefault(design.OkDefault);

    DoCreate();
}

TfrmAbout::~TfrmAbout()
{
    DoDestroy();
    if (frmAbout == this)
        frmAbout = nullptr;
}

void TfrmAbout::FormShow()
{
    CenterOnScreen(*this);
    LogoStepX = FStep;
    LogoStepY = FStep;
    int r;
    if (Random) {
        r = Random(3);
    } else {
        std::mt19937 generator(
            static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        r = std::uniform_int_distribution<int>(0, 2)(generator);
    }
    const int w = bmplogo->width(), h = bmplogo->height();
    switch (r) {
    case 0:
        bmplogo->move(8, -h);
        LogoStepX = 0;
        break;
    case 1:
        bmplogo->move(-w, 8);
        LogoStepY = 0;
        break;
    default:
        bmplogo->move(-w, -h);
        break;
    }
    LogoTimer = std::make_unique<TTimer>();
    LogoTimer->SetEnabled(false);
    LogoTimer->SetInterval(40);
    LogoTimer->SetOnTimer([this](TTimer& sender) { LogoTimerTick(sender); });
    LogoTimer->SetEnabled(true);
}

void TfrmAbout::LogoTimerTick(TTimer& /*sender*/)
{
    if (!LogoTimer)
        return;
    LogoTimer->SetEnabled(false);
    if (bmplogo->x() + bmplogo->y() <= 15) {
        bmplogo->move(bmplogo->x() + LogoStepX, bmplogo->y() + LogoStepY);
        LogoTimer->SetEnabled(true);
    }
}

void TfrmAbout::FormHide()
{
    if (LogoTimer)
        LogoTimer->SetEnabled(false);
    LogoTimer.reset();
}
