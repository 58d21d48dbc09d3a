/*
 * Collects the choices for one compile run and hands them on. The constructor builds the controls,
 * FormCreate fills them from the global settings, and ControlClick takes the clicks and the
 * navigation tick and decides by sender. Build and Check end ShowModal with their own results;
 * RunCompileOptions then reads the controls into a TCompileRequest, adds the main window's part
 * and passes it to frmCompile. NormaliseOutput has to run before the folder and name are tested or
 * read, because both uses expect the form it gives them. The dialog writes the settings only on
 * Default.
 */
#include "F_comopt.h"

#include <QMouseEvent>
#include <QValidator>
#include <algorithm>

#include "AppPaths.h"
#include "Dialogs.h"
#include "F_compil.h"
#include "F_main.h"
#include "MainRoutines.h"
#include "QtString.h"
#include "ScopeExit.h"
#include "Settings.h"
#include "SharedResources.h"

// Points to the first dialog constructed; a later instance leaves it alone, and it becomes null
// again when the instance it points to is destroyed.
TfrmCompOpts* frmCompOpts = nullptr;

namespace {

// The buttons stand edge to edge from x = 4: Build at 4, Check at 51, Cancel at 98. Default is
// placed from the right edge instead, at 454 - 4 - 47 = 403.
constexpr int ButtonWidth = 47;
constexpr int ButtonHeight = 40;

const char* const RefusedNameText =
    "Enter an output filename without a folder or any of \\ / : * ? \" < > |.";

void SetArial(TFont& font)
{
    font.SetName("Arial");
    font.SetHeight(-12);
}

// The most characters the user types as the output file name; the name
// written back with its ".EXE" may be longer.
constexpr int FileNameTypedLength = 12;

// Limits what the user types or pastes into an edit to Limit characters, as
// a text limit of the platform's edit does: an insertion is cut to the room
// left and refused when there is none, and deleting is always allowed. Code
// that writes a longer text takes the validator off for the write.
class TTypedLengthLimit : public QValidator {
public:
    // The edit is the parent, so it also deletes the validator. FBefore starts with the text
    // present now, because textChanged reports only later changes.
    TTypedLengthLimit(QLineEdit* edit, int limit) : QValidator(edit), FLimit(limit), FBefore(edit->text())
    {
        // QLineEdit asks the validator before it emits textChanged, so during validate FBefore
        // still holds the text from before the edit. The signal also follows setText, which keeps
        // FBefore right for texts written by code.
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { FBefore = text; });
    }

    // Finds the insertion by comparing Input with FBefore, then shortens only that part. With a
    // limit of 12, pasting abcdefgh after demo in demo.exe gives demoabcdefgh.exe: head 4, tail 4,
    // 8 inserted, room 4. Input becomes demoabcd.exe and the caret goes to 8.
    State validate(QString& input, int& pos) const override
    {
        if (input.size() <= FLimit)
            return Acceptable;
        // The text before the change and after it share a head and a tail;
        // what lies between them in Input is what was inserted.
        const qsizetype most = std::min(input.size(), FBefore.size());
        qsizetype head = 0;
        while (head < most && input[head] == FBefore[head])
            ++head;
        // The tail may use only what the head left of the shorter text; otherwise repeated letters
        // would count twice. From aa to aaa the head is 2, the tail 0 and one letter is inserted.
        qsizetype tail = 0;
        while (tail < most - head && input[input.size() - 1 - tail] == FBefore[FBefore.size() - 1 - tail])
            ++tail;
        // Zero means a pure deletion from a text that code made longer than the limit: cutting one
        // letter from a 16-letter name leaves 15, all of it head and tail, and that is accepted
        // although 15 is above 12.
        const qsizetype inserted = input.size() - head - tail;
        if (inserted == 0)
            return Acceptable;
        // Characters of a replaced selection belong to neither head nor tail, so they free room
        // for the new text. The result is negative when the kept text alone exceeds the limit, for
        // example 12 - 16 = -4.
        const qsizetype room = FLimit - head - tail;
        if (room <= 0)
            return Invalid;
        input = input.left(head + room) + input.right(tail);
        // The caret follows the last inserted character that was kept, not the end of the text
        // that was pasted.
        pos = static_cast<int>(head + room);
        return Acceptable;
    }

private:
    int FLimit;
    // The edit's text as of its last textChanged, the base that validate compares with.
    QString FBefore;
};

QGroupBox* NewGroup(QWidget* parent, const char* name, const char* caption, int x, int y, int w, int h)
{
    auto* group = new QGroupBox(QString::fromLatin1(caption), parent);
    group->setObjectName(QString::fromLatin1(name));
    group->setGeometry(x, y, w, h);
    return group;
}

} // namespace

TfrmCompOpts::TfrmCompOpts(QWidget* parent) : TForm(parent)
{
    // Only the first instance registers itself, so a second dialog does not take over the global
    // pointer.
    if (!frmCompOpts)
        frmCompOpts = this;
    setObjectName(QStringLiteral("frmCompOpts"));
    SetCaption("Compile Options");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(454, 364);
    HelpContext = 1;
    TFont font;
    SetArial(font);
    setFont(ToQFont(font.Desc()));

    // The panel has to exist before the first NewButton call, which uses it as the parent of the
    // buttons.
    pnlButtons = new TPanel(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->setGeometry(0, 0, 454, 48);
    pnlButtons->SetBevelOuter(bvRaised);
    btnBuild = NewButton("btnBuild", "Build", "build", 4);
    btnBuild->SetHint("Build your site into a browser");
    btnCheck = NewButton("btnCheck", "Check", "check", 4 + ButtonWidth);
    btnCheck->SetHint("Check for missing links");
    btnCancel = NewButton("btnCancel", "Cancel", "cancel", 4 + 2 * ButtonWidth);
    btnDefault = NewButton("btnDefault", "Default", "default", 454 - 4 - ButtonWidth);
    btnDefault->SetHint("Save Options As Defaults");

    Label1 = new TLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    SetArial(Label1->Font());
    Label1->SetCaption("Output Directory");
    Label1->move(8, 58);
    edtDir = new QLineEdit(this);
    edtDir->setObjectName(QStringLiteral("edtDir"));
    edtDir->setReadOnly(true);
    edtDir->setGeometry(8, 75, 336, 22);
    // The edit is read-only and has no clicked signal; the filter lets a click on it act like the
    // Browse button.
    edtDir->installEventFilter(this);
    btnBrowse = new TBitBtn(this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->SetCaption("Browse...");
    LoadSharedBitmap(btnBrowse->Glyph(), "folder");
    btnBrowse->setGeometry(352, 73, 94, 26);
    connect(btnBrowse, &QAbstractButton::clicked, this, SafeHandler([this] { ControlClick(btnBrowse); }));
    SetCancelButton(btnBrowse);

    Label2 = new TLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    SetArial(Label2->Font());
    Label2->SetCaption("Output Filename");
    Label2->move(8, 104);
    edtFileName = new QLineEdit(QStringLiteral("demo"), this);
    edtFileName->setObjectName(QStringLiteral("edtFileName"));
    FNameLimit = new TTypedLengthLimit(edtFileName, FileNameTypedLength);
    edtFileName->setValidator(FNameLimit);
    edtFileName->setGeometry(8, 121, 120, 22);
    chkSeperate = NewCheck(this, "chkSeperate", "Generate seperate EXE and DB files", 144, 122, 300);

    // Radio buttons with the same parent exclude each other. The two group boxes therefore keep
    // the page choice and the compression choice independent.
    grpCompile = NewGroup(this, "grpCompile", " Compile Pages ", 8, 152, 215, 66);
    rbThisPage = NewRadio(grpCompile, "rbThisPage", "This page only", 10, 20, 195);
    rbEntireSite = NewRadio(grpCompile, "rbEntireSite", "Entire Site (from the home page)", 10, 41, 200);
    rbThisPage->setChecked(true);

    grpCompress = NewGroup(this, "grpCompress", " Compression ", 231, 152, 215, 66);
    rbLZH = NewRadio(grpCompress, "rbLZH", "LZH", 10, 30, 60);
    rbRLE = NewRadio(grpCompress, "rbRLE", "RLE", 78, 30, 60);
    rbNone = NewRadio(grpCompress, "rbNone", "None", 146, 30, 60);
    rbLZH->setChecked(true);

    grpDisplay = NewGroup(this, "grpDisplay", " Browser Display ", 8, 224, 215, 106);
    chkMaximize = NewCheck(grpDisplay, "chkMaximize", "Maximized Window", 10, 20, 195);
    chkNavButtons = NewCheck(grpDisplay, "chkNavButtons", "Show Navigation Buttons", 10, 41, 195);
    chkMenus = NewCheck(grpDisplay, "chkMenus", "Show Menus", 10, 62, 195);
    chkFrame = NewCheck(grpDisplay, "chkFrame", "Show Window Frame", 10, 83, 195);

    grpNavButtons = NewGroup(this, "grpNavButtons", " Browser Buttons ", 231, 224, 215, 106);
    chkBack = NewCheck(grpNavButtons, "chkBack", "Back", 10, 24, 95);
    chkForward = NewCheck(grpNavButtons, "chkForward", "Forward", 10, 48, 95);
    chkRefresh = NewCheck(grpNavButtons, "chkRefresh", "Refresh", 10, 72, 95);
    chkHome = NewCheck(grpNavButtons, "chkHome", "Home", 110, 24, 95);
    chkPrint = NewCheck(grpNavButtons, "chkPrint", "Print", 110, 48, 95);
    chkFont = NewCheck(grpNavButtons, "chkFont", "Font", 110, 72, 95);
    // Ticked before the toggled signal is connected below, so no handler runs here. FormCreate
    // relies on this start: a stored false for the navigation buttons then is a change and
    // disables the boxes, while a stored true needs no signal because they are already enabled.
    for (QCheckBox* box : {chkMaximize, chkNavButtons, chkMenus, chkFrame, chkBack, chkForward, chkRefresh,
                           chkHome, chkPrint, chkFont})
        box->setChecked(true);

    chkCustomBrowser = NewCheck(this, "chkCustomBrowser", "Use Custom Browser", 8, 338, 200);
    // Stays disabled until FormCreate finds the custom browser's file, so without that file the
    // user cannot tick it.
    chkCustomBrowser->setEnabled(false);

    // A change of the tick, also one made by code, enables the button boxes.
    connect(chkNavButtons, &QCheckBox::toggled, this, SafeHandler([this] { ControlClick(chkNavButtons); }));
    // Comes last because FormCreate writes into controls that must all exist by then.
    DoCreate();
}

TfrmCompOpts::~TfrmCompOpts()
{
    DoDestroy();
    if (frmCompOpts == this)
        frmCompOpts = nullptr;
}

TqrvWebBtn* TfrmCompOpts::NewButton(const char* name, const char* caption, const char* glyph, int x)
{
    TqrvWebBtn* button = NewWebButton(pnlButtons, name, caption, glyph);
    button->setGeometry(x, 4, ButtonWidth, ButtonHeight);
    SetArial(button->Font());
    connect(button, &QAbstractButton::clicked, this, SafeHandler([this, button] { ControlClick(button); }));
    return button;
}

QCheckBox* TfrmCompOpts::NewCheck(QWidget* parent, const char* name, const char* caption, int x, int y, int w)
{
    auto* box = new QCheckBox(QString::fromLatin1(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(x, y, w, 20);
    return box;
}

QRadioButton* TfrmCompOpts::NewRadio(QWidget* parent, const char* name, const char* caption, int x, int y,
                                     int w)
{
    auto* radio = new QRadioButton(QString::fromLatin1(caption), parent);
    radio->setObjectName(QString::fromLatin1(name));
    radio->setGeometry(x, y, w, 20);
    return radio;
}

void TfrmCompOpts::FormCreate()
{
    edtDir->setText(ToQString(ExpandFileName(ProgramDir + "..\\")));
    chkCustomBrowser->setEnabled(FileExists(CustomBrowserPath));
    chkSeperate->setChecked(SeperateEXE);
    if (CompileEntireSite)
        rbEntireSite->setChecked(true);
    else
        rbThisPage->setChecked(true);
    // 0 is None, 1 is RLE and every other value selects LZH, so an unexpected setting still leaves
    // one button chosen.
    if (CompressionType == 0)
        rbNone->setChecked(true);
    else if (CompressionType == 1)
        rbRLE->setChecked(true);
    else
        rbLZH->setChecked(true);
    chkMaximize->setChecked(MaximizedWindow);
    chkNavButtons->setChecked(ShowNavigationButtons);
    chkMenus->setChecked(ShowMenus);
    chkFrame->setChecked(ShowWindowFrame);
    chkBack->setChecked(BackButton);
    chkForward->setChecked(ForwardButton);
    chkHome->setChecked(HomeButton);
    chkRefresh->setChecked(RefreshButton);
    chkPrint->setChecked(PrintButton);
    chkFont->setChecked(FontButton);
}

void TfrmCompOpts::FormShow()
{
    CenterOnScreen(*this);
}

// Turns a left-button release on the folder edit into a ControlClick and consumes it; other events
// go on to TForm.
bool TfrmCompOpts::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtDir && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Guard([this] { ControlClick(edtDir); });
        return true;
    }
    return TForm::eventFilter(watched, event);
}

void TfrmCompOpts::ControlClick(QObject* Sender)
{
    if (Sender == edtDir) {
        // Comes back here through the clicked signal with btnBrowse as the sender, so both ways
        // share one path.
        btnBrowse->click();
    } else if (Sender == btnBrowse) {
        BrowseOutputFolder();
    } else if (Sender == btnBuild) {
        // The name is tested with its extension already added. When it is refused the dialog stays
        // open and the edits keep the normalised texts.
        NormaliseOutput();
        if (!OutputNameValid()) {
            MessageDlg(RefusedNameText, mtInformation, {mbOK}, 0);
            return;
        }
        SetModalResult(mrBuild);
    } else if (Sender == btnCheck) {
        // Check closes without testing the name, as RunCompile builds no output when CheckOnly is
        // set.
        SetModalResult(mrCheck);
    } else if (Sender == btnCancel) {
        SetModalResult(mrCancel);
    } else if (Sender == btnDefault) {
        SaveOptionsAsDefaults();
    } else if (Sender == chkNavButtons) {
        const bool on = chkNavButtons->isChecked();
        // Changes the boxes inside the group, not their ticks: the choices survive switching the
        // navigation buttons off and on again.
        for (QWidget* w : grpNavButtons->findChildren<QWidget*>())
            w->setEnabled(on);
    }
}

void TfrmCompOpts::BrowseOutputFolder()
{
    // The current directory is saved here and put back on every way out, including Cancel and an
    // exception. Without this, a folder choice that moves it would change how relative paths
    // resolve later.
    TScopeExit restore([saved = GetCurrentDir()] { SetCurrentDir(saved); });
    // Passed in as the starting folder and out as the chosen one; the edit is changed only when
    // the choice is accepted.
    std::string dir = FromQString(edtDir->text());
    if (SelectDirectory(dir, sdAllowCreate | sdPerformCreate | sdPrompt, 0))
        edtDir->setText(ToQString(dir));
}

void TfrmCompOpts::SaveOptionsAsDefaults()
{
    SeperateEXE = chkSeperate->isChecked();
    CompileEntireSite = rbEntireSite->isChecked();
    // LZH is stored as 4, which FormCreate reads back through its last branch. The output folder,
    // the file name and the custom browser tick are not stored.
    CompressionType = rbNone->isChecked() ? 0 : rbRLE->isChecked() ? 1 : 4;
    MaximizedWindow = chkMaximize->isChecked();
    ShowNavigationButtons = chkNavButtons->isChecked();
    ShowMenus = chkMenus->isChecked();
    ShowWindowFrame = chkFrame->isChecked();
    BackButton = chkBack->isChecked();
    ForwardButton = chkForward->isChecked();
    HomeButton = chkHome->isChecked();
    RefreshButton = chkRefresh->isChecked();
    PrintButton = chkPrint->isChecked();
    FontButton = chkFont->isChecked();
}

void TfrmCompOpts::NormaliseOutput()
{
    std::string folder = ExpandFileName(FromQString(edtDir->text()));
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';
    const std::string name = UpperCase(ChangeFileExt(FromQString(edtFileName->text()), ".EXE"));
    edtDir->setText(ToQString(folder));
    // The limit is on typing: the name with its extension is kept whole.
    edtFileName->setValidator(nullptr);
    edtFileName->setText(ToQString(name));
    // Taking the validator off did not delete it, and its FBefore followed the write, so the next
    // keystroke is compared with the full name.
    edtFileName->setValidator(FNameLimit);
}

bool TfrmCompOpts::OutputNameValid() const
{
    const std::string name = FromQString(edtFileName->text());
    // The bytes are read as unsigned: as signed values, those from 0x80 up would be negative and
    // fail the control character test. Refusing backslash and colon also keeps out a folder or
    // drive.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F ||
            std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    // An empty edit was normalised to .EXE; without the extension nothing is left, and the name is
    // refused.
    return !ChangeFileExt(name, "").empty();
}

// Expects NormaliseOutput to have run, since it copies both edits as they stand.
TCompileRequest TfrmCompOpts::ChosenRequest(TModalResult result) const
{
    TCompileRequest request;
    request.OutputDir = FromQString(edtDir->text());
    request.OutputName = FromQString(edtFileName->text());
    request.CompileType = rbThisPage->isChecked() ? TCompileType::ctThisPage : TCompileType::ctEntireSite;
    request.CheckOnly = result == mrCheck;
    TBuildChoices& c = request.Choices;
    c.Seperate = chkSeperate->isChecked();
    c.CustomBrowser = chkCustomBrowser->isChecked();
    c.Method = rbNone->isChecked() ? coNone : rbRLE->isChecked() ? coRLE : coLZH5;
    c.Maximize = chkMaximize->isChecked();
    c.NavButtons = chkNavButtons->isChecked();
    c.Menus = chkMenus->isChecked();
    c.Frame = chkFrame->isChecked();
    c.Back = chkBack->isChecked();
    c.Forward = chkForward->isChecked();
    c.Refresh = chkRefresh->isChecked();
    c.Home = chkHome->isChecked();
    c.Print = chkPrint->isChecked();
    c.Font = chkFont->isChecked();
    return request;
}

bool TfrmCompOpts::RunCompileOptions()
{
    const TModalResult result = ShowModal();
    // Runs before the Cancel test, so the edits are in their final form the next time the dialog
    // is shown.
    NormaliseOutput();
    if (result == mrCancel)
        return false;
    // The compile dialog runs the choices with the main window's start pages
    // and its embedded copies as they are now.
    TCompileRequest request = ChosenRequest(result);
    request.HomePage = frmMain->HomePage;
    request.ViewerCurrentFile = frmMain->HTML->GetCurrentFile();
    // These two are pointers, not copies: the main window's objects must live until the compile
    // run ends.
    request.cfBrowser = frmMain->cfBrowser;
    request.cfDLL = frmMain->cfDLL;
    return frmCompile->RunCompileDialog(request);
}
