/*
 * Runs the event loop, turns exceptions that leave handlers into queued error boxes, and gives
 * forms their modal and closing behaviour. Errors caught by Guard or notify() collect in one list,
 * which a single posted event later shows. A modal form spins its own loop inside ShowModal(), and
 * SetModalResult() makes that loop return so the close handlers can be asked. A quit request first
 * cancels the modal loops, then a timer waits until no other handler is running before closing the
 * main form.
 */
#include "Forms.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenuBar>
#include <QStyle>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Dialogs.h"
#include "ExtCtrls.h"
#include "QtString.h"

TApplication* Application = nullptr;

namespace {

// The static registers the type once, so the posting code and event() compare the same number.
QEvent::Type ErrorBoxEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

constexpr uint16_t HELP_CONTEXT = 0x0001;

} // namespace

// Runs before QApplication's constructor, because this base is listed first; QApplication removes
// the arguments it recognises, so a later look would miss -style.
detail::TStyleArgs::TStyleArgs(int argc, char** argv)
{
    for (int i = 1; i < argc && argv[i]; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "-style") == 0 || std::strcmp(a, "--style") == 0 ||
            std::strncmp(a, "-style=", 7) == 0 || std::strncmp(a, "--style=", 8) == 0)
            StyleGiven = true;
    }
    const char* env = std::getenv("QT_STYLE_OVERRIDE");
    if (env && *env)
        StyleGiven = true;
}

TApplication::TApplication(int& argc, char** argv) : detail::TStyleArgs(argc, argv), QApplication(argc, argv)
{
    Application = this;
    // Forms hide instead of being destroyed, so the loop's end is left to Terminate() and not to
    // the last visible window.
    setQuitOnLastWindowClosed(false);
}

TApplication::~TApplication()
{
    // Exit work may still use Qt: it runs while the application exists.
    RunExitProcs();
    if (Application == this)
        Application = nullptr;
}

std::string TApplication::Title() const
{
    return FromQString(applicationName());
}

void TApplication::SetTitle(const std::string& title)
{
    // The name, not the display name: Qt adds that to window captions.
    setApplicationName(ToQString(title));
}

void TApplication::ProcessMessages()
{
    processEvents(QEventLoop::AllEvents);
}

void TApplication::Terminate()
{
    // The flag is needed besides exit(), which has no effect on a loop that has not started; Run()
    // and ShowModal() test it.
    FTerminated = true;
    exit(FExitCode);
}

// The repeating timer retries every 10 ms until CloseForQuit() finds the program idle. A second
// call cancels modal loops again but keeps the first exit code.
void TApplication::RequestQuit(int exitCode)
{
    if (!FQuitRequested) {
        FQuitRequested = true;
        FExitCode = exitCode;
    }
    EndModalLoops();
    if (!FQuitTimer) {
        FQuitTimer = new QTimer(this);
        FQuitTimer->setInterval(10);
        connect(FQuitTimer, &QTimer::timeout, this, [this] { CloseForQuit(); });
    }
    FQuitTimer->start();
}

void TApplication::EndModalLoops()
{
    for (QWidget* w : topLevelWidgets()) {
        // TForm is itself a QDialog, so it must be tested first: its reject() only clicks a cancel
        // button and might not end the loop.
        if (auto* form = qobject_cast<TForm*>(w)) {
            if (form->Modal())
                form->SetModalResult(mrCancel);
        } else if (auto* dialog = qobject_cast<QDialog*>(w)) {
            if (dialog->isVisible() && dialog->isModal())
                dialog->reject();
        }
    }
}

void TApplication::CloseForQuit()
{
    // Not inside a handler, a modal loop or a loop of its own: the main
    // form's clean-up must not pull anything from under running code.
    if (!FRunning || FNotifyDepth > 1)
        return;
    FQuitTimer->stop();
    if (FMainForm)
        FMainForm->Close();
    // The main form's close handlers may refuse, or there may be no main form; the program ends
    // all the same.
    if (!FTerminated)
        Terminate();
}

void TApplication::HandleException(const std::exception& e)
{
    if (dynamic_cast<const EAbort*>(&e))
        return;
    if (dynamic_cast<const std::bad_alloc*>(&e))
        FPendingErrors.push_back(EOutOfMemory().Message);
    else
        FPendingErrors.push_back(e.what());
    // One event serves the whole list: three errors raised before it arrives post one event and
    // give three boxes.
    if (!FErrorsPosted) {
        FErrorsPosted = true;
        postEvent(this, new QEvent(ErrorBoxEventType()));
    }
}

void TApplication::HandleCurrentException()
{
    if (!std::current_exception())
        return;
    try {
        // Rethrowing recovers the type of the exception in flight, so this works only while a
        // catch block is active.
        throw;
    } catch (const std::exception& e) {
        HandleException(e);
    } catch (...) {
        HandleException(Exception("Unknown exception"));
    }
}

void TApplication::ShowException(const std::string& message)
{
    ::MessageBox(message, Title(), MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, uint32_t flags)
{
    return ::MessageBox(text, caption, flags);
}

void TApplication::ShowPendingExceptions()
{
    if (FPaintDepth > 0) {
        // A paint handler gave the loop a turn: the box waits for its end.
        postEvent(this, new QEvent(ErrorBoxEventType()));
        // FErrorsPosted stays true here, so errors arriving meanwhile join the list without
        // posting a second event.
        return;
    }
    // Cleared, and the list emptied by the swap, before any box opens: an error raised while a box
    // is up then posts its own event and cannot disturb the iteration.
    FErrorsPosted = false;
    std::vector<std::string> errors;
    errors.swap(FPendingErrors);
    for (const std::string& message : errors) {
        try {
            ShowException(message);
        } catch (...) {
            // Nothing more can be done for an error box that fails.
        }
    }
}

bool TApplication::event(QEvent* e)
{
    if (e->type() == ErrorBoxEventType()) {
        ShowPendingExceptions();
        return true;
    }
    return QApplication::event(e);
}

bool TApplication::notify(QObject* receiver, QEvent* e)
{
    // The destructor lowers the counters on every way out, also after an exception. For events
    // other than Paint the pointer is null and FPaintDepth is left alone.
    struct DepthScope {
        int* Depth;
        ~DepthScope()
        {
            if (Depth)
                --*Depth;
        }
    } paint{e->type() == QEvent::Paint ? &FPaintDepth : nullptr}, nesting{&FNotifyDepth};
    if (paint.Depth)
        ++FPaintDepth;
    ++FNotifyDepth;
    try {
        return QApplication::notify(receiver, e);
    } catch (...) {
        HandleCurrentException();
        return false;
    }
}

void TApplication::SetMainForm(TForm* form)
{
    FMainForm = form;
}

int TApplication::Run()
{
    if (FMainForm)
        FMainForm->show();
    // Showing the form can already terminate the program, for example from FormShow; entering
    // exec() then would wait for an exit that has already passed.
    if (FTerminated)
        return FExitCode;
    FRunning = true;
    const int code = exec();
    FRunning = false;
    return code;
}

bool TApplication::HelpContext(int32_t context)
{
    if (!OnHelp)
        return false;
    bool callHelp = true;
    bool result = false;
    Guard([&] { result = OnHelp(HELP_CONTEXT, context, callHelp); });
    return result;
}

int TApplication::HintPause() const
{
    return FHintPause;
}

void TApplication::SetHintPause(int ms)
{
    FHintPause = ms;
}

void InitApplicationStyle()
{
    if (!Application)
        return;
    if (!Application->StyleGiven())
        QApplication::setStyle(QStringLiteral("Windows"));
    QApplication::setPalette(SystemColorPalette());
}

// ---- TForm --------------------------------------------------------------------

TForm::TForm(QWidget* parent) : QDialog(parent)
{
}

// By now the derived part is gone and FormDestroy() would reach only the empty base version, so a
// derived destructor calls DoDestroy() first; FDestroyed makes this second call do nothing.
TForm::~TForm()
{
    DoDestroy();
    if (Application && Application->MainForm() == this)
        Application->SetMainForm(nullptr);
}

void TForm::DoCreate()
{
    Guard([this] { FormCreate(); });
}

void TForm::DoDestroy()
{
    if (FDestroyed)
        return;
    FDestroyed = true;
    Guard([this] { FormDestroy(); });
}

// exit() only marks the loop to return once control is back in it. Outside ShowModal() there is no
// loop and just the value is stored.
void TForm::SetModalResult(TModalResult result)
{
    FModalResult = result;
    if (result != mrNone && FModalLoop)
        FModalLoop->exit();
}

// Asks FormCloseQuery first and FormClose only if that agrees. An exception in either counts as a
// refusal, and any action other than caNone lets the close go on.
bool TForm::CanClose()
{
    bool canClose = true;
    if (!Guard([&] { FormCloseQuery(canClose); }))
        return false;
    if (!canClose)
        return false;
    TCloseAction action = caHide;
    if (!Guard([&] { FormClose(action); }))
        return false;
    return action != caNone;
}

TModalResult TForm::ShowModal()
{
    TModalRequest request;
    request.Kind = TModalKind::Form;
    request.Caption = Caption();
    request.Form = this;
    TModalAnswer answer = ModalDispatcher().Run(request);
    // The dispatcher can answer without a window: its action works on the form, then its result
    // replaces whatever the action set, and CanClose() is not asked.
    if (!answer.ShowWindow) {
        FModalResult = mrNone;
        if (answer.Action)
            answer.Action(*this);
        FModalResult = answer.Result;
        return FModalResult;
    }

    // Restores the form on every exit, exceptions included. FModalLoop points at the Loop member,
    // so it is cleared before that member is destroyed.
    struct Scope {
        TForm* Form;
        QEventLoop Loop;
        explicit Scope(TForm* f) : Form(f)
        {
            Form->FInShowModal = true;
            Form->FModalLoop = &Loop;
        }
        ~Scope()
        {
            Form->FModalLoop = nullptr;
            Form->FInShowModal = false;
            Form->hide();
            Form->setWindowModality(Qt::NonModal);
        }
    };

    FModalResult = mrNone;
    Scope scope(this);
    QTimer limit;
    if (answer.TimeLimitMs > 0) {
        limit.setSingleShot(true);
        const std::string caption = Caption();
        const int ms = answer.TimeLimitMs;
        connect(&limit, &QTimer::timeout, this, [this, caption, ms] {
            TDialogScript::Fail("Modal form \"" + caption + "\" still open after " + std::to_string(ms) +
                                " ms");
            SetModalResult(mrCancel);
        });
        limit.start(ms);
    }
    setWindowModality(Qt::ApplicationModal);
    show();
    activateWindow();
    // The result is tested before each exec(), so one set during show() is not lost. If OK sets 1
    // and CanClose() refuses, the result returns to 0 and the same loop runs again.
    for (;;) {
        // The program is ending: no close handler gets a say.
        if (Application && (Application->Terminated() || Application->QuitRequested())) {
            FModalResult = mrCancel;
            break;
        }
        if (FModalResult != mrNone) {
            if (CanClose())
                break;
            FModalResult = mrNone;
        }
        scope.Loop.exec();
    }
    // The value is copied before Scope hides the form, so a change made in FormHide does not reach
    // the caller.
    return FModalResult;
}

// For a modal form CanClose() is left to ShowModal()'s loop; asking here too would run the close
// handlers twice.
void TForm::Close()
{
    if (Modal()) {
        SetModalResult(mrCancel);
        return;
    }
    if (!CanClose())
        return;
    hide();
    if (Application && Application->MainForm() == this)
        Application->Terminate();
}

std::string TForm::Caption() const
{
    return FromQString(windowTitle());
}

void TForm::SetCaption(const std::string& caption)
{
    setWindowTitle(ToQString(caption));
}

void TForm::SetButtonModalResult(QAbstractButton* button, TModalResult result)
{
    connect(button, &QAbstractButton::clicked, this, [this, result] { SetModalResult(result); });
}

void TForm::SetCancelButton(QAbstractButton* button)
{
    FCancelButton = button;
}

bool TForm::Modal() const
{
    return FInShowModal;
}

// Message handlers come first and can consume the event. On a resize the children are placed after
// QDialog has done its own handling.
bool TForm::event(QEvent* e)
{
    if (DispatchMessages(e))
        return true;
    if (FAlignsControls && e->type() == QEvent::LayoutRequest)
        RealignControls();
    const bool handled = QDialog::event(e);
    if (FAlignsControls && e->type() == QEvent::Resize)
        RealignControls();
    return handled;
}

void TForm::AlignControlsBelow(QMenuBar* menu)
{
    FAlignsControls = true;
    FAlignMenu = menu;
}

void TForm::RealignControls()
{
    int top = 0;
    // isHidden() is false for a menu whose form is not shown yet, where isVisible() would drop its
    // room. With a 400 x 300 form and a menu 20 high, the children get 400 x 280 starting at y =
    // 20.
    if (FAlignMenu && !FAlignMenu->isHidden()) {
        // A negative answer means the menu has no height that depends on width, so its size hint
        // is used.
        top = FAlignMenu->heightForWidth(width());
        if (top < 0)
            top = FAlignMenu->sizeHint().height();
        FAlignMenu->setGeometry(0, 0, width(), top);
    }
    AlignControls(this, QRect(0, top, width(), height() - top));
}

void TForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    Guard([this] { FormShow(); });
}

void TForm::hideEvent(QHideEvent* e)
{
    QDialog::hideEvent(e);
    Guard([this] { FormHide(); });
}

void TForm::closeEvent(QCloseEvent* e)
{
    // The form decides for itself whether and how it closes.
    e->ignore();
    Close();
}

void TForm::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F1 && e->modifiers() == Qt::NoModifier) {
        if (Application)
            Application->HelpContext(HelpContext);
        // Accepting keeps F1 from travelling on to a parent widget.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// QDialog's Esc handling ends up here. The base version is not called, so without a visible,
// enabled cancel button the form stays open.
void TForm::reject()
{
    if (FCancelButton && FCancelButton->isEnabled() && FCancelButton->isVisible())
        FCancelButton->click();
}

void TForm::done(int r)
{
    // QDialog::Rejected is 0, the same as mrNone, which would leave the modal loop running; it
    // becomes mrCancel. Accepted is 1 and passes through as mrOk.
    SetModalResult(r == QDialog::Rejected ? mrCancel : r);
}
