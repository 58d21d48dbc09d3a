// SIGTERM, SIGHUP and SIGINT end the program as closing its main window
// does. The handler only writes the signal's number into a pipe; the event
// loop reads it and asks the application to quit (TApplication::RequestQuit),
// which ends every modal loop and then closes the main form, so that the
// program's clean-up runs. The exit code is 128 + the signal's number. A
// signal that was ignored when the handlers were installed (nohup) stays
// ignored.
#pragma once

#include <QPointer>
#include <QSocketNotifier>

// Installed while it lives (one at a time); the application must exist.
// The earlier handlers come back at its end.
class TQuitSignals {
public:
    TQuitSignals();
    ~TQuitSignals();
    TQuitSignals(const TQuitSignals&) = delete;
    TQuitSignals& operator=(const TQuitSignals&) = delete;

    // The pipe's read end, for code that waits outside the event loop
    // (poll it beside its own input); -1 when none is installed.
    static int Fd();
    // Reads what the pipe holds and, for a signal among it, asks the
    // application to quit; true when there was one.
    static bool Take();

private:
    QPointer<QSocketNotifier> FNotifier;
};
