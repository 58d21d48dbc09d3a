// The application object, the exception guard of handlers, and the form base.
//
// A program starts so:
//   TApplication app(argc, argv);
//   InitApplicationStyle();
//   ... the units' Init functions, in the system's order ...
//   Application->SetTitle("...");
//   Application->CreateForm<TfrmMain>();   // the first one is the main form
//   return Application->Run();
// Handlers connected to Qt signals go through SafeHandler, event overrides
// run their body inside Guard.
#pragma once

#include <QApplication>
#include <QDialog>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Messages.h"
#include "SysUtils.h"

class QAbstractButton;
class QEventLoop;
class QMenuBar;
class QTimer;

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;

class TForm;

namespace detail {
// Notes whether the command line chose a style before Qt consumes it.
struct TStyleArgs {
    TStyleArgs(int argc, char** argv);
    bool StyleGiven = false;
};
} // namespace detail

// The one application object. The program creates it first; Application
// points to it while it lives, and its end runs the registered exit work. Its notify() is the last net for exceptions:
// whatever a handler lets through reaches HandleException.
class TApplication : private detail::TStyleArgs, public QApplication {
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    std::string Title() const;
    void SetTitle(const std::string& title);

    // One turn of the event loop: everything pending is handled.
    void ProcessMessages();
    bool Terminated() const { return FTerminated; }
    // Ends the program's loop (and every modal loop) with the exit code of
    // a quit request, else 0.
    void Terminate();

    // Ends the program as a user closing its main form does, from wherever
    // it is asked (a signal, the end of the test hook's input): every modal
    // loop ends with Cancel, and every box or modal form asked from then on
    // is answered Cancel without showing; once control is back in the
    // program's own loop with no handler running, the main form is closed
    // (its close handlers run) and the program ends with ExitCode. A second
    // request keeps the first one's exit code.
    void RequestQuit(int exitCode);
    bool QuitRequested() const { return FQuitRequested; }

    // The error box for the exception, shown once the current event has been
    // handled; EAbort is silent.
    void HandleException(const std::exception& e);
    // The same for the exception being handled (inside a catch block).
    void HandleCurrentException();
    // The error box at once: the message, the application's title, OK.
    void ShowException(const std::string& message);
    // The application's message box (Dialogs' MessageBox, MB_ flags, ID results).
    int MessageBox(const std::string& text, const std::string& caption, uint32_t flags);

    TForm* MainForm() const { return FMainForm; }
    // The first form created this way is the main form: closing it ends the program.
    template <class T, class... Args>
    T* CreateForm(Args&&... args)
    {
        T* form = new T(std::forward<Args>(args)...);
        if (!FMainForm)
            SetMainForm(form);
        return form;
    }
    void SetMainForm(TForm* form);
    // Shows the main form and runs the loop until the program is terminated.
    int Run();

    // The help event: Command, Data, CallHelp; answers whether help was given.
    std::function<bool(uint16_t, intptr_t, bool&)> OnHelp;
    bool HelpContext(int32_t context);
    int HintPause() const;
    void SetHintPause(int ms);

    // Chosen on the command line (-style) or by QT_STYLE_OVERRIDE.
    bool StyleGiven() const { return TStyleArgs::StyleGiven; }

    bool notify(QObject* receiver, QEvent* event) override;

protected:
    bool event(QEvent* event) override;

private:
    void ShowPendingExceptions();
    void EndModalLoops();
    void CloseForQuit();

    bool FTerminated = false;
    bool FQuitRequested = false;
    int FExitCode = 0;
    bool FRunning = false;
    int FNotifyDepth = 0;
    QTimer* FQuitTimer = nullptr;
    TForm* FMainForm = nullptr;
    std::vector<std::string> FPendingErrors;
    bool FErrorsPosted = false;
    int FPaintDepth = 0;
    int FHintPause = 500;
};

extern TApplication* Application;

// The Qt "Windows" style unless the user chose one, and the palette of the
// system colours.
void InitApplicationStyle();
// The palette made from the system-colour table.
QPalette SystemColorPalette();

// Runs Fn; an exception it raises goes to Application->HandleException.
// True when Fn returned normally.
template <class Fn>
bool Guard(Fn&& fn) noexcept
{
    try {
        std::forward<Fn>(fn)();
        return true;
    } catch (...) {
        if (Application)
            Application->HandleCurrentException();
        return false;
    }
}

// Wraps a handler for connect(): it takes the signal's arguments when it
// can, else none, and runs inside Guard. The constraints keep arities the
// handler cannot take out of overload resolution, so Qt's argument-count
// probe never instantiates a call that does not compile.
template <class Fn>
struct TSafeHandler {
    Fn fn;

    template <class... A>
    requires std::is_invocable_v<Fn&, A...>
    void operator()(A&&... args)
    {
        Guard([&] { fn(std::forward<A>(args)...); });
    }

    template <class... A>
    requires(!std::is_invocable_v<Fn&, A...> && std::is_invocable_v<Fn&>) void operator()(A&&...)
    {
        Guard([&] { fn(); });
    }
};

template <class Fn>
auto SafeHandler(Fn fn)
{
    return TSafeHandler<Fn>{std::move(fn)};
}

enum TCloseAction { caNone, caHide, caFree, caMinimize };

// The form base. Setting ModalResult to a value other than mrNone ends a
// modal form's loop once control is back in that loop, so work running
// inside the form can set and test it without the form closing at once.
class TForm : public QDialog, public TMessageTarget {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult result);
    TModalResult ShowModal();
    bool Modal() const;
    // A modal form: cancel. Otherwise the form hides (the main form ends the program).
    void Close();

    std::string Caption() const;
    void SetCaption(const std::string& caption);

    // Clicking Button sets the form's modal result to Result.
    void SetButtonModalResult(QAbstractButton* button, TModalResult result);
    // Esc presses the cancel button; without one it does nothing.
    void SetCancelButton(QAbstractButton* button);

    // F1 in the form asks the application for help on this context.
    int32_t HelpContext = 0;

    // From now on the form lays out its aligned children (SetAlign) itself
    // whenever it is resized or asked to: in the room below Menu while that
    // is shown (across the top, at the height it asks for at that width), or in
    // the whole form when Menu is null or hidden.
    void AlignControlsBelow(QMenuBar* menu);
    // Lays them out now.
    void RealignControls();

    // Esc presses the cancel button; the dialog's own ends set ModalResult.
    void reject() override;
    void done(int r) override;

protected:
    // The hooks of the form; each runs inside the exception guard.
    virtual void FormCreate() {}
    virtual void FormShow() {}
    virtual void FormHide() {}
    virtual void FormClose(TCloseAction& /*action*/) {}
    virtual void FormCloseQuery(bool& /*canClose*/) {}
    virtual void FormDestroy() {}

    // For the derived constructor's end, and its destructor's start.
    void DoCreate();
    void DoDestroy();

    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool CanClose();

    TModalResult FModalResult = mrNone;
    QEventLoop* FModalLoop = nullptr;
    bool FInShowModal = false;
    bool FDestroyed = false;
    QAbstractButton* FCancelButton = nullptr;
    bool FAlignsControls = false;
    QMenuBar* FAlignMenu = nullptr;
};
