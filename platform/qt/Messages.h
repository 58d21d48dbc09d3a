// Window messages posted or sent to a widget.
//
// A message is a Qt event of the type WindowMessageEventType() carrying the
// message number and its two parameters. It is delivered to the target's
// event(); a widget hands it on with DispatchWindowMessage (TMessageTarget
// does that for its own table of handlers).
#pragma once

#include <QEvent>
#include <cstdint>
#include <functional>
#include <unordered_map>

class QObject;
class QWidget;

constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_GETDLGCODE = 0x0087;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_USER = 0x0400;

// System commands (WM_SYSCOMMAND's WParam).
constexpr intptr_t SC_MINIMIZE = 0xF020;
constexpr intptr_t SC_CLOSE = 0xF060;
constexpr intptr_t SC_RESTORE = 0xF120;

// Virtual-key codes (WM_KEYDOWN's WParam) of the movement keys.
constexpr uint16_t VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25,
                   VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28;

struct TMessage {
    uint32_t Msg = 0;
    intptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
};

// The Qt event type of window messages.
QEvent::Type WindowMessageEventType();

class TWindowMessageEvent : public QEvent {
public:
    TWindowMessageEvent(uint32_t msg, intptr_t wParam, intptr_t lParam);
    TMessage Message;
};

// Queues the message for Target; false when there is no target.
bool PostMessage(QWidget* target, uint32_t msg, intptr_t wParam, intptr_t lParam);
// Delivers the message at once and answers its result (0 without a target).
intptr_t SendMessage(QWidget* target, uint32_t msg, intptr_t wParam, intptr_t lParam);

// The top-level window of that class and title. Windows of other programs
// are not reachable here: the answer is always none.
QWidget* FindWindow(const char* className, const char* windowName);

using TMessageHandler = std::function<void(TMessage&)>;

// For a widget's event(): true when Event is a window message, which then
// has been handed to Handler inside the exception guard.
bool DispatchWindowMessage(QEvent* event, const TMessageHandler& handler);

// A table of handlers by message number, for widgets that take messages:
//   bool event(QEvent* e) override
//   { return DispatchMessages(e) || QWidget::event(e); }
class TMessageTarget {
public:
    void SetMessageHandler(uint32_t msg, TMessageHandler handler);

protected:
    // True when Event was a window message (handled or not).
    bool DispatchMessages(QEvent* event);

private:
    std::unordered_map<uint32_t, TMessageHandler> FHandlers;
};
