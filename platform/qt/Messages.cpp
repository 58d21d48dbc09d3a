/*
 * Carries window-style messages as Qt events, either queued or delivered at once. PostMessage and
 * SendMessage wrap the numbers in a TWindowMessageEvent; the target's event() passes it to one of
 * the dispatch functions, which recognise it by its registered type and run the handler under
 * Guard.
 */
#include "Messages.h"

#include <QCoreApplication>
#include <QWidget>

#include "Forms.h"

QEvent::Type WindowMessageEventType()
{
    // Registered once, on the first call. A new registration per call would give a different
    // number each time, and the type tests would not match.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

TWindowMessageEvent::TWindowMessageEvent(uint32_t msg, intptr_t wParam, intptr_t lParam)
    : QEvent(WindowMessageEventType())
{
    Message.Msg = msg;
    Message.WParam = wParam;
    Message.LParam = lParam;
}

bool PostMessage(QWidget* target, uint32_t msg, intptr_t wParam, intptr_t lParam)
{
    if (!target)
        return false;
    QCoreApplication::postEvent(target, new TWindowMessageEvent(msg, wParam, lParam));
    return true;
}

intptr_t SendMessage(QWidget* target, uint32_t msg, intptr_t wParam, intptr_t lParam)
{
    if (!target)
        return 0;
    // sendEvent leaves ownership here, so the event may live on the stack and its Result be read
    // afterwards; if no handler sets it, it stays 0.
    TWindowMessageEvent event(msg, wParam, lParam);
    QCoreApplication::sendEvent(target, &event);
    return event.Message.Result;
}

bool DispatchWindowMessage(QEvent* event, const TMessageHandler& handler)
{
    if (event->type() != WindowMessageEventType())
        return false;
    auto& message = static_cast<TWindowMessageEvent*>(event)->Message;
    if (handler)
        Guard([&] { handler(message); });
    return true;
}

void TMessageTarget::SetMessageHandler(uint32_t msg, TMessageHandler handler)
{
    // An empty handler removes the entry, so the table holds only callable ones.
    if (handler)
        FHandlers[msg] = std::move(handler);
    else
        FHandlers.erase(msg);
}

bool TMessageTarget::DispatchMessages(QEvent* event)
{
    if (event->type() != WindowMessageEventType())
        return false;
    auto& message = static_cast<TWindowMessageEvent*>(event)->Message;
    auto it = FHandlers.find(message.Msg);
    if (it != FHandlers.end()) {
        // Copy: the handler may replace itself.
        TMessageHandler handler = it->second;
        Guard([&] { handler(message); });
    }
    return true;
}

QWidget* FindWindow(const char* /*className*/, const char* /*windowName*/)
{
    return nullptr;
}
