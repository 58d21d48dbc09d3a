/*
 * Answers modal requests without a user for as long as one of two objects lives: TDialogScript
 * hands out queued answers in order, TDefaultAnswers works out an answer from the request itself.
 * Each installs itself as the modal dispatcher in its constructor and puts the previous one back
 * in its destructor, so nested objects must end in reverse order of creation. A script checks each
 * request against the front of its queue. A mismatch, an empty queue or answers left over at the
 * end go to Fail, which calls one shared handler or aborts.
 */
#include "Dialogs.h"

#include <cstdio>
#include <cstdlib>

namespace {

// One handler for the whole process, not one per script. TForm::ShowModal reports through it too,
// when a form outlives its time limit.
TDialogScript::TFailureHandler FailureHandler;

// The two box kinds are interchangeable in a script: Box queues a MessageBox entry, and this lets
// it answer a MessageDlg request as well.
bool IsBox(TModalKind kind)
{
    return kind == TModalKind::MessageDlg || kind == TModalKind::MessageBox;
}

// The answers a box can give: its buttons.
bool BoxCanAnswer(const TModalRequest& r, int result)
{
    if (r.Kind == TModalKind::MessageDlg) {
        static const std::pair<TMsgDlgBtn, TModalResult> results[] = {
            {mbYes, mrYes},     {mbNo, mrNo},       {mbOK, mrOk},         {mbCancel, mrCancel},
            {mbAbort, mrAbort}, {mbRetry, mrRetry}, {mbIgnore, mrIgnore}, {mbAll, mrAll}};
        for (auto [button, mr] : results)
            if (mr == result && r.Buttons.Contains(button))
                return true;
        return false;
    }
    // The mask drops the other flag bits, such as the icon, so the button set alone decides. An
    // unknown type accepts no answer.
    switch (r.Flags & MB_TYPEMASK) {
    // clang-format off
    case MB_OK: return result == IDOK;
    case MB_OKCANCEL: return result == IDOK || result == IDCANCEL;
    case MB_ABORTRETRYIGNORE: return result == IDABORT || result == IDRETRY || result == IDIGNORE;
    case MB_YESNOCANCEL: return result == IDYES || result == IDNO || result == IDCANCEL;
    case MB_YESNO: return result == IDYES || result == IDNO;
    case MB_RETRYCANCEL: return result == IDRETRY || result == IDCANCEL;
    default: return false;
        // clang-format on
    }
}

} // namespace

TDialogScript::TDialogScript() : FPrevious(SetModalDispatcher(this))
{
}

TDialogScript::~TDialogScript()
{
    // Done before Fail, so a dialog opened by the failure handler goes to the previous dispatcher
    // and not to this dying script.
    SetModalDispatcher(FPrevious);
    if (!FQueue.empty()) {
        std::string what = std::to_string(FQueue.size()) +
            " scripted answer(s) never asked for, the first for a ";
        what += ModalKindName(FQueue.front().Kind);
        Fail(what);
    }
}

void TDialogScript::SetFailureHandler(TFailureHandler handler)
{
    FailureHandler = std::move(handler);
}

void TDialogScript::Fail(const std::string& what)
{
    // A handler may return, and the caller then carries on; that is why Run has a cancel answer
    // ready.
    if (FailureHandler) {
        FailureHandler(what);
        return;
    }
    std::fprintf(stderr, "Dialog script: %s\n", what.c_str());
    std::abort();
}

void TDialogScript::Queue(TModalKind kind, TModalAnswer answer)
{
    FQueue.push_back({kind, std::move(answer)});
}

void TDialogScript::Box(int result)
{
    TModalAnswer a;
    a.Result = result;
    Queue(TModalKind::MessageBox, std::move(a));
}

void TDialogScript::OpenFile(const std::string& hostPath)
{
    TModalAnswer a;
    // An empty path scripts a cancelled dialog; Folder keeps the same rule.
    a.Result = hostPath.empty() ? mrCancel : mrOk;
    a.Path = hostPath;
    Queue(TModalKind::OpenFile, std::move(a));
}

void TDialogScript::Folder(const std::string& hostPath)
{
    TModalAnswer a;
    a.Result = hostPath.empty() ? mrCancel : mrOk;
    a.Path = hostPath;
    Queue(TModalKind::SelectDirectory, std::move(a));
}

void TDialogScript::Print(bool ok)
{
    TModalAnswer a;
    a.Result = ok ? mrOk : mrCancel;
    Queue(TModalKind::Print, std::move(a));
}

void TDialogScript::Find(const std::string& findText, uint32_t options)
{
    TModalAnswer a;
    a.Result = mrOk;
    a.FindText = findText;
    a.Options = options;
    Queue(TModalKind::Find, std::move(a));
}

void TDialogScript::Form(TModalResult result, std::function<void(TForm&)> action)
{
    TModalAnswer a;
    a.Result = result;
    // TForm::ShowModal runs the action on the hidden form first and then sets the result, so a
    // result set by the action is overwritten.
    a.Action = std::move(action);
    Queue(TModalKind::Form, std::move(a));
}

void TDialogScript::RunForm(int timeLimitMs)
{
    TModalAnswer a;
    a.Result = mrNone;
    // Makes ShowModal open the real window and take the result from the form instead of from this
    // answer. A limit of 0 or less starts no timer.
    a.ShowWindow = true;
    a.TimeLimitMs = timeLimitMs;
    Queue(TModalKind::Form, std::move(a));
}

TModalAnswer TDialogScript::Run(const TModalRequest& request)
{
    // Recorded before any check, so requests that fail are in the list too.
    FAsked.push_back(request);
    TModalAnswer cancel;
    cancel.Result = request.Kind == TModalKind::MessageBox ? IDCANCEL : mrCancel;
    if (FQueue.empty()) {
        Fail("Unscripted " + DescribeModalRequest(request));
        return cancel;
    }
    // Taken off before it is checked: a mismatched answer is used up, and the next request meets
    // the entry after it.
    Entry entry = std::move(FQueue.front());
    FQueue.pop_front();
    const bool kindMatches = entry.Kind == request.Kind || (IsBox(entry.Kind) && IsBox(request.Kind));
    if (!kindMatches) {
        Fail(std::string("Scripted answer for a ") + ModalKindName(entry.Kind) + ", met " +
             DescribeModalRequest(request));
        return cancel;
    }
    // For example, Box(IDYES) meeting an MB_OKCANCEL request fails here, because only IDOK and
    // IDCANCEL are on offer.
    if (IsBox(request.Kind) && !BoxCanAnswer(request, entry.Answer.Result)) {
        Fail("Scripted answer " + std::to_string(entry.Answer.Result) + " is not a button of the " +
             DescribeModalRequest(request));
        return cancel;
    }
    return std::move(entry.Answer);
}

// ---- Default answers ---------------------------------------------------------------

TDefaultAnswers::TDefaultAnswers() : FPrevious(SetModalDispatcher(this))
{
}

TDefaultAnswers::~TDefaultAnswers()
{
    SetModalDispatcher(FPrevious);
}

int TDefaultAnswers::DefaultResult(const TModalRequest& r)
{
    if (r.Kind == TModalKind::MessageDlg) {
        // OK or Yes when offered, else the first button.
        if (r.Buttons.Contains(mbOK))
            return mrOk;
        if (r.Buttons.Contains(mbYes))
            return mrYes;
        // Reached only without OK and Yes. The table's order decides, so a box with Retry and
        // Cancel gives mrCancel; an empty set falls through to mrOk.
        static const std::pair<TMsgDlgBtn, TModalResult> order[] = {
            {mbNo, mrNo},       {mbCancel, mrCancel}, {mbAbort, mrAbort},
            {mbRetry, mrRetry}, {mbIgnore, mrIgnore}, {mbAll, mrAll}};
        for (auto [button, mr] : order)
            if (r.Buttons.Contains(button))
                return mr;
        return mrOk;
    }
    std::vector<int> ids;
    switch (r.Flags & MB_TYPEMASK) {
    // clang-format off
    case MB_OKCANCEL: ids = {IDOK, IDCANCEL}; break;
    case MB_ABORTRETRYIGNORE: ids = {IDABORT, IDRETRY, IDIGNORE}; break;
    case MB_YESNOCANCEL: ids = {IDYES, IDNO, IDCANCEL}; break;
    case MB_YESNO: ids = {IDYES, IDNO}; break;
    case MB_RETRYCANCEL: ids = {IDRETRY, IDCANCEL}; break;
    default: ids = {IDOK}; break;
        // clang-format on
    }
    // The default-button bits become an index into ids: MB_YESNO with MB_DEFBUTTON2 gives 1 and so
    // IDNO. An index past the end, such as MB_DEFBUTTON3 on the same box, falls back to the first
    // button.
    const std::size_t def = (r.Flags & MB_DEFMASK) >> 8;
    return ids[def < ids.size() ? def : 0];
}

TModalAnswer TDefaultAnswers::Run(const TModalRequest& request)
{
    TModalAnswer a;
    if (IsBox(request.Kind)) {
        a.Result = DefaultResult(request);
        std::fprintf(stderr, "%s\n", DescribeModalRequest(request).c_str());
    } else {
        a.Result = mrCancel;
    }
    return a;
}
