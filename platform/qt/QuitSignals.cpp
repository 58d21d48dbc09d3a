/*
 * Signals become bytes in a non-blocking pipe, and Take turns those bytes into one quit request.
 * The pipe and the saved handlers have file scope because a signal handler receives no object
 * pointer. The pipe is opened before the first handler is set and closed after the earlier ones
 * return.
 */
#include "QuitSignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

#include "Forms.h"

namespace {

constexpr int QuitSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int SignalCount = sizeof QuitSignals / sizeof QuitSignals[0];

int Pipe[2] = {-1, -1};
struct sigaction Earlier[SignalCount];
bool Caught[SignalCount] = {};

void OnQuitSignal(int signal)
{
    // write may change errno, which the interrupted code could be about to test.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a request.
    if (::write(Pipe[1], &byte, 1) < 0) {
    }
    errno = saved;
}

} // namespace

TQuitSignals::TQuitSignals()
{
    if (Pipe[0] >= 0)
        throw std::logic_error("quit signals are already installed");
    if (!Application)
        throw std::logic_error("quit signals need the application");
    // Without a pipe the signals keep their earlier handlers.
    if (::pipe2(Pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        Pipe[0] = Pipe[1] = -1;
        return;
    }
    FNotifier = new QSocketNotifier(Pipe[0], QSocketNotifier::Read, Application);
    QObject::connect(FNotifier, &QSocketNotifier::activated, FNotifier, [] { Take(); });
    for (int i = 0; i < SignalCount; ++i) {
        Caught[i] = false;
        // A skipped signal keeps Caught false, so the destructor leaves it alone.
        if (::sigaction(QuitSignals[i], nullptr, &Earlier[i]) != 0 || Earlier[i].sa_handler == SIG_IGN)
            continue;
        struct sigaction sa {};
        sa.sa_handler = OnQuitSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        Caught[i] = ::sigaction(QuitSignals[i], &sa, nullptr) == 0;
    }
}

TQuitSignals::~TQuitSignals()
{
    if (Pipe[0] < 0)
        return;
    for (int i = 0; i < SignalCount; ++i)
        if (Caught[i])
            ::sigaction(QuitSignals[i], &Earlier[i], nullptr);
    // The QPointer is null if Application, the notifier's parent, has already deleted it.
    delete FNotifier;
    ::close(Pipe[0]);
    ::close(Pipe[1]);
    Pipe[0] = Pipe[1] = -1;
}

int TQuitSignals::Fd()
{
    return Pipe[0];
}

bool TQuitSignals::Take()
{
    if (Pipe[0] < 0)
        return false;
    int first = 0;
    unsigned char bytes[64];
    // Drains the pipe, or the notifier would fire again; when empty, read fails with EAGAIN
    // instead of blocking.
    for (;;) {
        const ssize_t n = ::read(Pipe[0], bytes, sizeof bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (!first)
            first = bytes[0];
    }
    if (!first)
        return false;
    // The earliest byte decides: SIGTERM (15) gives 143.
    if (Application)
        Application->RequestQuit(128 + first);
    return true;
}
