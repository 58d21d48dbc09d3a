// The Compile Options dialog: output folder and file name, what to compile,
// the archive's compression and how the built site program looks; then
// Build, Check or Cancel. Default keeps the choices as the settings' defaults.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <string>

#include "Buttons.h"
#include "C_webbtn.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

class QValidator;
struct TCompileRequest;

// The dialog's modal results for Build and Check.
constexpr TModalResult mrBuild = 4;
constexpr TModalResult mrCheck = 5;

class TfrmCompOpts : public TForm {
public:
    explicit TfrmCompOpts(QWidget* parent = nullptr);
    ~TfrmCompOpts() override;

    TPanel* pnlButtons;
    TqrvWebBtn* btnBuild;
    TqrvWebBtn* btnCheck;
    TqrvWebBtn* btnCancel;
    TqrvWebBtn* btnDefault;
    TLabel* Label1;
    QLineEdit* edtDir;
    TBitBtn* btnBrowse;
    TLabel* Label2;
    QLineEdit* edtFileName;
    QCheckBox* chkSeperate;
    QGroupBox* grpCompile;
    QRadioButton* rbThisPage;
    QRadioButton* rbEntireSite;
    QGroupBox* grpCompress;
    QRadioButton* rbLZH;
    QRadioButton* rbRLE;
    QRadioButton* rbNone;
    QGroupBox* grpDisplay;
    QCheckBox* chkMaximize;
    QCheckBox* chkNavButtons;
    QCheckBox* chkMenus;
    QCheckBox* chkFrame;
    QGroupBox* grpNavButtons;
    QCheckBox* chkBack;
    QCheckBox* chkForward;
    QCheckBox* chkRefresh;
    QCheckBox* chkHome;
    QCheckBox* chkPrint;
    QCheckBox* chkFont;
    QCheckBox* chkCustomBrowser;

    // Shows the dialog; the folder and the name are normalised whatever the
    // answer. False after Cancel; after Build or Check the compile dialog
    // runs the choices.
    bool RunCompileOptions();

protected:
    void FormCreate() override;
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ControlClick(QObject* Sender);
    void BrowseOutputFolder();
    // The choices as the settings' defaults, in memory until the program ends.
    void SaveOptionsAsDefaults();
    // The folder with a final backslash and the name with ".EXE", in upper
    // case, written back into their edits.
    void NormaliseOutput();
    // The output name can be a file in the chosen folder.
    bool OutputNameValid() const;
    // The request of the dialog's choices that closed with Result (Build or
    // Check), without the main window's part.
    TCompileRequest ChosenRequest(TModalResult result) const;

    QCheckBox* NewCheck(QWidget* parent, const char* name, const char* caption, int x, int y, int w);
    QRadioButton* NewRadio(QWidget* parent, const char* name, const char* caption, int x, int y, int w);
    TqrvWebBtn* NewButton(const char* name, const char* caption, const char* glyph, int x);

    // The limit of what the user types as the file name (owned by its edit).
    QValidator* FNameLimit = nullptr;
};

// The application's Compile Options dialog (made at program start).
extern TfrmCompOpts* frmCompOpts;
