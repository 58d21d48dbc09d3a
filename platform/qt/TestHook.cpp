// The test hook's engine: the input line buffer, the answer queues that
// stand in for every box and dialog, and the output lines.
#include "TestHook.h"

#include <QApplication>
#include <QPointer>
#include <QPrinter>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <poll.h>
#include <unistd.h>

#include "Dialogs.h"
#include "QtString.h"
#include "QuitSignals.h"
#include "TestHook_internal.h"

namespace hook {

namespace {

// Set by StartEngine and cleared by the engine's destructor; null means the hook is off, which is
// what TestHookOn, RegisterHookViewer and HookEvent go by.
THookEngine* Engine = nullptr;

// These names are also the keys of FAnswers, so they must match the kinds that Answer accepts.
// "form" is the exception: Run returns for a form before it looks for an answer.
const char* KindOf(TModalKind kind)
{
    switch (kind) {
    case TModalKind::MessageDlg:
    // clang-format off
    case TModalKind::MessageBox: return "box";
    case TModalKind::OpenFile: return "open";
    case TModalKind::SelectDirectory: return "folder";
    case TModalKind::Print: return "print";
    case TModalKind::Find: return "find";
    case TModalKind::Form: return "form";
        // clang-format on
    }
    return "box";
}

// The text a box event shows for the request.
std::string TextOf(const TModalRequest& r)
{
    switch (r.Kind) {
    case TModalKind::OpenFile:
        return r.FileName;
    case TModalKind::SelectDirectory:
        return r.InitialDir;
    default:
        return r.Text;
    }
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

// Works byte by byte, which UTF-8 allows: the bytes of a multi-byte character are all 0x80 or
// above and never equal one of the four escaped here.
std::string EscapeField(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
        // clang-format off
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
            // clang-format on
        }
    }
    return out;
}

// With maxFields 3, "answer open ok /tmp/a b.txt" gives the fields answer, open, ok and the rest
// "/tmp/a b.txt", blanks inside it kept. A line with no more than maxFields fields leaves the rest
// empty.
std::vector<std::string> SplitCommand(const std::string& line, std::size_t maxFields, std::string* rest)
{
    std::vector<std::string> fields;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n) {
        while (i < n && IsBlank(line[i]))
            ++i;
        if (i >= n)
            break;
        if (fields.size() == maxFields) {
            if (rest)
                *rest = line.substr(i);
            return fields;
        }
        std::size_t j = i;
        while (j < n && !IsBlank(line[j]))
            ++j;
        fields.push_back(line.substr(i, j - i));
        i = j;
    }
    if (rest)
        rest->clear();
    return fields;
}

bool ResultByName(const std::string& name, int& result)
{
    static const std::pair<const char*, int> names[] = {
        {"ok", mrOk},   {"cancel", mrCancel}, {"abort", mrAbort}, {"retry", mrRetry}, {"ignore", mrIgnore},
        {"yes", mrYes}, {"no", mrNo},         {"all", mrAll},     {"none", mrNone},
    };
    // The name is lowered once and tried bare and with either prefix: "mrYes" becomes "mryes" and
    // matches "mr" + "yes". Whatever matches no name must parse as an integer.
    const std::string lower = LowerCase(name);
    for (auto [text, value] : names)
        if (lower == text || lower == std::string("mr") + text || lower == std::string("id") + text) {
            result = value;
            return true;
        }
    return TryStrToInt(name, result);
}

THookEngine::THookEngine(QObject* parent) : QObject(parent)
{
    // By default, writing to a pipe whose reader has gone kills the process; ignored, write fails
    // instead and WriteLine gives up quietly.
    std::signal(SIGPIPE, SIG_IGN);
    FNotifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] { OnReadable(); });
    FPrevious = SetModalDispatcher(this);
}

THookEngine::~THookEngine()
{
    SetModalDispatcher(FPrevious);
    if (Engine == this)
        Engine = nullptr;
}

void THookEngine::WriteLine(const std::vector<std::string>& utf8Fields)
{
    std::string line;
    for (std::size_t i = 0; i < utf8Fields.size(); ++i) {
        if (i)
            line += '\t';
        line += EscapeField(utf8Fields[i]);
    }
    line += '\n';
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return; // the reader is gone: nothing more to say
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void THookEngine::WriteEvent(const std::vector<std::string>& fields)
{
    std::vector<std::string> utf8;
    utf8.reserve(fields.size());
    for (const std::string& f : fields)
        utf8.push_back(Cp1252ToUtf8(f));
    WriteLine(utf8);
}

void THookEngine::Error(const std::string& command, const std::string& why)
{
    WriteLine({"error", command, why});
}

// True means more input may still come, even if nothing was read: a call that does not block
// returns true when stdin is empty. False means the end of input, a failure, or a quit signal
// taken during a blocking wait.
bool THookEngine::Read(bool block)
{
    if (FEof)
        return false;
    // A wait for an answer also ends when a quit signal comes.
    pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {TQuitSignals::Fd(), POLLIN, 0}};
    const nfds_t count = block && p[1].fd >= 0 ? 2 : 1;
    for (;;) {
        const int ready = ::poll(p, count, block ? -1 : 0);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return true;
        if (ready < 0) {
            EndOfInput();
            return false;
        }
        if (count == 2 && p[1].revents != 0 && TQuitSignals::Take())
            return false;
        if (p[0].revents != 0)
            break;
    }
    char buffer[4096];
    ssize_t n;
    do {
        n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        EndOfInput();
        return false;
    }
    // A read can end in the middle of a line. After "state\nkey ta" the line "state" is pending
    // and "key ta" stays in FBuffer until its newline arrives.
    FBuffer.append(buffer, static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (std::size_t nl; (nl = FBuffer.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::string line = FBuffer.substr(start, nl - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        // Each line gets one queued ProcessNext, so a command runs from the event loop and not
        // inside this read, which TakeAnswer may have called.
        FPending.push_back(std::move(line));
        QMetaObject::invokeMethod(
            this, [this] { ProcessNext(); }, Qt::QueuedConnection);
    }
    FBuffer.erase(0, start);
    return true;
}

void THookEngine::OnReadable()
{
    Read(false);
}

void THookEngine::EndOfInput()
{
    if (FEof)
        return;
    FEof = true;
    // A pipe at its end stays readable, so the notifier would otherwise fire without pause.
    FNotifier->setEnabled(false);
    // Cancel for whatever waits, then the program ends.
    if (Application)
        Application->RequestQuit(0);
}

void THookEngine::ProcessNext()
{
    // Normal, not an error: TakeAnswer removes lines from FPending while their queued calls still
    // arrive.
    if (FPending.empty())
        return;
    // The line leaves the queue before it runs, because a command can open a modal loop in which
    // ProcessNext or TakeAnswer works on the same queue.
    std::string line = std::move(FPending.front());
    FPending.pop_front();
    Guard([&] { Execute(line); });
}

// Looks first at answers already queued, then at pending lines, then waits on stdin. The event
// loop does not run during that wait, so other commands stay pending until the box is answered.
bool THookEngine::TakeAnswer(const std::string& kind, TModalAnswer& answer)
{
    // Lines read but not yet carried out may hold the answer.
    for (;;) {
        if (Application && Application->QuitRequested())
            return false;
        auto& queue = FAnswers[kind];
        if (!queue.empty()) {
            answer = std::move(queue.front());
            queue.pop_front();
            return true;
        }
        bool found = false;
        for (auto it = FPending.begin(); it != FPending.end();) {
            std::vector<std::string> f = SplitCommand(*it, 1, nullptr);
            // Answers overtake the commands before them. Those of other kinds are queued on the
            // way; the search stops at the first of the kind wanted, and the lines after it keep
            // their place.
            if (!f.empty() && f[0] == "answer") {
                const std::string line = std::move(*it);
                it = FPending.erase(it);
                Answer(line);
                if (!FAnswers[kind].empty()) {
                    found = true;
                    break;
                }
            } else {
                ++it;
            }
        }
        if (found)
            continue;
        if (!Read(true))
            return false;
    }
}

TModalAnswer THookEngine::Run(const TModalRequest& request)
{
    const std::string kind = KindOf(request.Kind);
    // The event goes out before the answer is sought, so a test can wait for it and then reply.
    WriteEvent({"box", kind, request.Caption, TextOf(request)});
    TModalAnswer cancel;
    cancel.Result = mrCancel;
    // A form runs its own loop and is worked by commands: mrNone with ShowWindow lets it open.
    // After the end of input no command could close it, hence Cancel.
    if (request.Kind == TModalKind::Form) {
        if (FEof)
            return cancel;
        TModalAnswer a;
        a.Result = mrNone;
        a.ShowWindow = true;
        return a;
    }
    TModalAnswer answer;
    if (!TakeAnswer(kind, answer))
        return cancel;
    if (request.Kind == TModalKind::Find) {
        std::string text;
        if (!Utf8ToCp1252(answer.FindText, text))
            text = FromQString(QString::fromUtf8(answer.FindText.c_str()));
        answer.FindText = text;
        answer.Options = request.Flags;
    }
    if (request.Kind == TModalKind::Print && answer.Result == mrOk && !answer.Path.empty() &&
        request.Printer) {
        request.Printer->setOutputFormat(QPrinter::PdfFormat);
        request.Printer->setOutputFileName(QString::fromUtf8(answer.Path.c_str()));
    }
    return answer;
}

void THookEngine::Answer(const std::string& line)
{
    std::string text;
    const std::vector<std::string> f = SplitCommand(line, 3, &text);
    if (f.size() < 3) {
        Error("answer", "expected: answer KIND RESULT [TEXT]");
        return;
    }
    const std::string& kind = f[1];
    if (kind != "box" && kind != "open" && kind != "folder" && kind != "print" && kind != "find") {
        Error("answer", "unknown kind " + kind);
        return;
    }
    int result = 0;
    if (!ResultByName(f[2], result)) {
        Error("answer", "unknown result " + f[2]);
        return;
    }
    TModalAnswer a;
    a.Result = result;
    if (kind == "find")
        a.FindText = text;
    else
        a.Path = text;
    FAnswers[kind].push_back(std::move(a));
}

THookEngine* TheEngine()
{
    return Engine;
}

void StartEngine()
{
    // One engine at most. Application is its parent and deletes it, and the destructor then clears
    // Engine.
    if (!Engine && Application)
        Engine = new THookEngine(Application);
}

} // namespace hook

bool TestHookRequested()
{
    const char* v = std::getenv("KVX_TEST_HOOK");
    return v && *v;
}

void InitTestHook()
{
    // The engine starts first because StartHookLaunchReports does nothing unless TestHookOn is
    // true.
    if (TestHookRequested())
        hook::StartEngine();
    StartHookLaunchReports();
}

bool TestHookOn()
{
    return hook::TheEngine() != nullptr;
}

void RegisterHookViewer(THookViewer viewer)
{
    // With no engine yet the viewer is dropped, so InitTestHook has to run first.
    if (hook::THookEngine* e = hook::TheEngine())
        e->Viewer = std::move(viewer);
}

void HookEvent(const std::vector<std::string>& fields)
{
    if (hook::THookEngine* e = hook::TheEngine())
        e->WriteEvent(fields);
}
