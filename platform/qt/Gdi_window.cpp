// Window repaint, scrolling and cursor position.
#include <QCursor>
#include <QWidget>

#include "Gdi.h"

bool InvalidateRect(HWND wnd, const TRect* r, bool)
{
    if (!wnd)
        return false;
    // update() only schedules a paint event; without a rectangle the whole widget is repainted.
    if (r)
        wnd->update(QRect(r->Left, r->Top, r->Width(), r->Height()));
    else
        wnd->update();
    return true;
}

bool UpdateWindow(HWND wnd)
{
    if (!wnd)
        return false;
    // repaint() paints before it returns, unlike the update() behind InvalidateRect.
    wnd->repaint();
    return true;
}

bool ScrollWindow(HWND wnd, int dx, int dy, const TRect* scroll, const TRect*)
{
    if (!wnd)
        return false;
    // With a rectangle Qt moves only those pixels; without one it moves the child widgets too.
    if (scroll)
        wnd->scroll(dx, dy, QRect(scroll->Left, scroll->Top, scroll->Width(), scroll->Height()));
    else
        wnd->scroll(dx, dy);
    return true;
}

bool GetCursorPos(TPoint& p)
{
    // The position is in screen coordinates; ScreenToClient makes it relative to a window.
    const QPoint q = QCursor::pos();
    p = {q.x(), q.y()};
    return true;
}

bool ScreenToClient(HWND wnd, TPoint& p)
{
    if (!wnd)
        return false;
    const QPoint q = wnd->mapFromGlobal(QPoint(p.X, p.Y));
    p = {q.x(), q.y()};
    return true;
}

bool ClientToScreen(HWND wnd, TPoint& p)
{
    if (!wnd)
        return false;
    const QPoint q = wnd->mapToGlobal(QPoint(p.X, p.Y));
    p = {q.x(), q.y()};
    return true;
}
