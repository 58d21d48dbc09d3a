// A small program driven through the test hook by the platform tests: a
// main form with buttons that ask a box, an open dialog and a modal form,
// a menu item, an edit, and a made-up viewer.
//   HookApp [ask-at-start] [quit-soon] [qt-boxes]
// SIGTERM, SIGHUP and SIGINT close it; its main form says "closed" as it
// closes. With qt-boxes the boxes and dialogs are Qt's own windows.
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <cstring>

#include "Dialogs.h"
#include "Forms.h"
#include "Menus.h"
#include "QtString.h"
#include "QuitSignals.h"
#include "TestHook.h"

namespace {

// Neither button has a click handler: the modal result given to each one ends ShowModal and
// becomes its return value.
class TfrmModal : public TForm {
public:
    TfrmModal()
    {
        setObjectName(QStringLiteral("frmModal"));
        SetCaption("Modal");
        resize(200, 100);
        auto* ok = new QPushButton(QStringLiteral("Close"), this);
        ok->setObjectName(QStringLiteral("btnClose"));
        ok->setGeometry(10, 10, 80, 25);
        SetButtonModalResult(ok, mrOk);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
        cancel->setObjectName(QStringLiteral("btnCancel"));
        cancel->setGeometry(100, 10, 80, 25);
        SetButtonModalResult(cancel, mrCancel);
        SetCancelButton(cancel);
    }
};

// Each control reports what came of it through HookEvent, so whoever drives the program can follow
// it without looking at the window. The child widgets have the form as parent and are deleted with
// it.
class TfrmHook : public TForm {
public:
    TfrmHook()
    {
        setObjectName(QStringLiteral("frmHook"));
        SetCaption("Hook fixture");
        resize(320, 200);
        auto* bar = new QMenuBar(this);
        // The layout manages only the menu bar and a stretch. The buttons and the edit are placed
        // by setGeometry and are not moved by it.
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setMenuBar(bar);
        layout->addStretch();
        QMenu* file = NewMenu(bar, "mnuFile", "&File");
        TMenuItem* ask = NewMenuItem(file, this, "mnuAsk", "Ask");
        // MessageDlg returns only once the box is answered, so the event follows the answer and
        // carries its number.
        ask->OnClick = [](TMenuItem&) {
            HookEvent({"result", IntToStr(MessageDlg("From the menu", mtInformation, {mbOK}, 0))});
        };
        TMenuItem* hidden = NewMenuItem(file, this, "mnuHidden", "Hidden");
        hidden->SetVisible(false);

        Button("btnBox", 10, [] {
            HookEvent({"result", IntToStr(MessageDlg("Go on?\nSay yes.", mtConfirmation, {mbYes, mbNo}, 0))});
        });
        Button("btnOpen", 40, [this] {
            TOpenDialog dlg(this);
            dlg.Filter = "HTML|*.htm";
            // FileName is reported only after Execute has returned true; a cancelled dialog gives
            // the fixed word instead.
            const bool ok = dlg.Execute();
            HookEvent({"result", ok ? dlg.FileName : "cancelled"});
        });
        Button("btnForm", 70, [] {
            TfrmModal modal;
            HookEvent({"result", IntToStr(modal.ShowModal())});
        });
        // Work that gives the loop turns for a while, then asks two boxes
        // and reports their answers.
        Button("btnBusy", 130, [] {
            // Sent before the loop, so a driver knows that the work has begun. The 40 turns of 10
            // ms last at least 400 ms, and events are handled in each of them.
            HookEvent({"busy"});
            for (int i = 0; i < 40; ++i) {
                Application->ProcessMessages();
                QThread::msleep(10);
            }
            const int ok = MessageBox("Done", "Busy", MB_OK);
            const int again = MessageDlg("Again?", mtConfirmation, {mbYes, mbNo}, 0);
            // Both answers travel in one event, in the order the boxes were asked.
            HookEvent({"result", "done", IntToStr(ok), IntToStr(again)});
        });
        auto* off = Button("btnOff", 100, [] {});
        off->setEnabled(false);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("edtText"));
        edit->setGeometry(120, 40, 150, 22);
        // textChanged fires for text set by code as well as for typing, so either way of filling
        // the edit is reported.
        connect(edit, &QLineEdit::textChanged, this, SafeHandler([edit] {
                    HookEvent({"text", FromQString(edit->text())});
                }));
    }

protected:
    void FormClose(TCloseAction&) override { HookEvent({"closed"}); }

private:
    // The name serves as caption and object name alike. Buttons are 25 high and the callers space
    // y by 30, from 10 to 130, so they do not overlap. With the form as context, the connection
    // ends when the form goes.
    template <class Fn>
    QPushButton* Button(const char* name, int y, Fn fn)
    {
        auto* b = new QPushButton(QString::fromLatin1(name), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(10, y, 100, 25);
        connect(b, &QPushButton::clicked, this, SafeHandler(fn));
        return b;
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Qt needs its application object before any widget is made, so this comes ahead of all other
    // set-up.
    TApplication app(argc, argv);
    TQuitSignals quitSignals;
    InitApplicationStyle();
    InitTestHook();
    bool askAtStart = false, quitSoon = false;
    // The words may come in any order, and unknown ones are ignored. The dispatcher is switched
    // here, before the box at the start can be asked.
    for (int i = 1; i < argc; ++i) {
        askAtStart = askAtStart || std::strcmp(argv[i], "ask-at-start") == 0;
        quitSoon = quitSoon || std::strcmp(argv[i], "quit-soon") == 0;
        if (std::strcmp(argv[i], "qt-boxes") == 0)
            SetModalDispatcher(&QtModalDispatcher());
    }
    Application->SetTitle("Hook fixture");
    // Clearing callHelp asks the caller not to open help itself; the request goes out as an event
    // instead.
    Application->OnHelp = [](uint16_t, intptr_t data, bool& callHelp) {
        callHelp = false;
        HookEvent({"help", IntToStr(data)});
        return false;
    };
    // A viewer with fixed answers and no page behind it. The byte C4 in the file name and the
    // blank in the second link make the hook report more than plain ASCII words.
    THookViewer viewer;
    viewer.CurrentFile = [] { return std::string("C:\\SITE\\P\xC4GE.HTM"); };
    viewer.PageTitle = [] { return std::string("A page"); };
    viewer.HistoryCount = [] { return 3; };
    viewer.HistoryIndex = [] { return 1; };
    viewer.Processing = [] { return false; };
    viewer.Links = [] { return std::vector<THookLink>{{"next.htm", 15, 25}, {"http://x/y z", 5, 6}}; };
    RegisterHookViewer(viewer);
    auto* form = Application->CreateForm<TfrmHook>();
    form->HelpContext = 7;
    // The form exists by now but Run has not begun, so the box is answered before the
    // application's main loop starts.
    if (askAtStart)
        HookEvent({"start", IntToStr(MessageDlg("Asked at start", mtConfirmation, {mbYes, mbNo}, 0))});
    // The timer is armed only after any box at the start has been answered, and fires once events
    // are handled. The main form is looked up at that moment.
    if (quitSoon)
        QTimer::singleShot(200, [] { Application->MainForm()->Close(); });
    return Application->Run();
}
