// The first run: the offer to add the compiler to the shell's program group,
// the conversation with Program Manager, and the read-me page.
#include <QEventLoop>
#include <QTimer>

#include "AppPaths.h"
#include "DdeMan.h"
#include "F_main.h"
#include "ScopeExit.h"
#include "Settings.h"

namespace korvanix {

void TfrmMain::OfferProgramGroup()
{
    const std::string question = std::string("Do You want to add KORVANIX to your ") +
        (IsWin31 ? "progam manager?" : "start menu?");
    if (MessageDlg(question, mtConfirmation, {mbYes, mbNo}, 0) != mrYes) {
        OpenReadme();
        return;
    }
    PostToProgramManager(SC_MINIMIZE);
    TScopeExit restore([this] { PostToProgramManager(SC_RESTORE); });
    AddProgramGroup();
    OpenReadme();
}

void TfrmMain::AddProgramGroup()
{
    auto conversation = std::make_unique<TDdeClientConv>();
    conversation->ConnectMode = ddeManual;
    conversation->ServiceApplication = "progman.exe";
    conversation->SetLink("PROGMAN", "PROGMAN");
    conversation->OpenLink();
    DdeExecMacro(*conversation, "[CreateGroup(\"Q.R.V\")]");
    DdeExecMacro(*conversation, "[AddItem(\"" + ParamStr(0) + "\",\"korvanix\")]");
    conversation->CloseLink();
    // The shell may open a window for the new group meanwhile: the loop
    // runs all the time, without spinning.
    if (ProgramGroupWaitMs > 0 && !Application->Terminated()) {
        QEventLoop wait;
        QTimer::singleShot(ProgramGroupWaitMs, &wait, &QEventLoop::quit);
        wait.exec();
    }
    if (QWidget* folder = FindWindow("CabinetWClass", "Q.R.V"))
        PostMessage(folder, WM_SYSCOMMAND, SC_CLOSE, 0);
}

bool TfrmMain::DdeExecMacro(TDdeClientConv& Conversation, const std::string& Macro)
{
    return Conversation.ExecuteMacro(Macro, false);
}

void TfrmMain::PostToProgramManager(intptr_t Command)
{
    if (QWidget* progman = FindWindow("progman", "Program Manager"))
        PostMessage(progman, WM_SYSCOMMAND, Command, 0);
}

void TfrmMain::OpenReadme()
{
    Installed = true;
    try {
        OpenHomePage("Readme.htm");
    } catch (const EInOutError& e) {
        MessageDlg(e.Message, mtCustom, {mbOK}, 0);
    }
}

} // namespace korvanix
