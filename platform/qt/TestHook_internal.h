// The test hook's engine, shared by its source files.
#pragma once

#include <QObject>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "TestHook.h"

class QSocketNotifier;
class QWidget;

namespace hook {

// A field as written: backslash, tab, CR and LF escaped.
std::string EscapeField(const std::string& utf8);
// Fields separated by blanks or tabs; after MaxFields fields the rest of the
// line (from its next non-blank) goes to Rest.
std::vector<std::string> SplitCommand(const std::string& line, std::size_t maxFields, std::string* rest);
// "OK", "Cancel", "Yes", ... (any case, also with "mr" or "id"), or a number.
bool ResultByName(const std::string& name, int& result);

class THookEngine final : public QObject, public TModalDispatcher {
public:
    explicit THookEngine(QObject* parent);
    ~THookEngine() override;

    TModalAnswer Run(const TModalRequest& request) override;

    void WriteLine(const std::vector<std::string>& utf8Fields);
    // Fields in the system's code page.
    void WriteEvent(const std::vector<std::string>& fields);
    void Error(const std::string& command, const std::string& why);

    THookViewer Viewer;

private:
    // Reads what stdin holds (waiting for it when Block); false at its end.
    bool Read(bool block);
    void OnReadable();
    void EndOfInput();
    void ProcessNext();
    bool TakeAnswer(const std::string& kind, TModalAnswer& answer);
    void Answer(const std::string& line);

    // TestHook_commands.cpp
    void Execute(const std::string& line);
    void State(QWidget* window);
    void Controls(QWidget* window);
    void Links();
    void Click(QWidget* window, const std::vector<std::string>& f);
    void Key(QWidget* window, const std::string& name);
    void Grab(QWidget* window, const std::string& path);
    void Quit();

    QSocketNotifier* FNotifier = nullptr;
    TModalDispatcher* FPrevious = nullptr;
    std::string FBuffer;
    std::deque<std::string> FPending;
    std::map<std::string, std::deque<TModalAnswer>> FAnswers;
    bool FEof = false;
};

THookEngine* TheEngine();
void StartEngine();

} // namespace hook
