// The screen: fixed 96 pixels per inch, a colour depth that tests may change,
// one current cursor, and cursors registered under numbers.
#pragma once

#include <QCursor>
#include <cstdint>
#include <map>
#include <string>

using TCursor = int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSize = -5;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;

class TScreen {
public:
    int32_t PixelsPerInch() const { return 96; }
    // Bits per pixel the screen reports: 24 unless a test chose 1, 4, 8, 15, 16 or 32.
    int32_t ColorDepth() const { return FColorDepth; }
    void SetColorDepth(int32_t bits);
    int32_t Width() const;
    int32_t Height() const;

    // The one application-wide cursor; crDefault lets each window show its own.
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor cursor);

    // The Qt cursor for a number: the built-in shapes, or one registered.
    QCursor Cursors(TCursor index) const;
    void SetCursors(TCursor index, const QCursor& cursor);

private:
    int32_t FColorDepth = 24;
    TCursor FCursor = crDefault;
    bool FOverride = false;
    std::map<TCursor, QCursor> FRegistered;
};

extern TScreen Screen;

// The screen cursor for a scope: set on construction, the one before it
// back at its end.
class TCursorScope {
public:
    explicit TCursorScope(TCursor cursor) : FOld(Screen.Cursor()) { Screen.SetCursor(cursor); }
    ~TCursorScope() { Screen.SetCursor(FOld); }
    TCursorScope(const TCursorScope&) = delete;
    TCursorScope& operator=(const TCursorScope&) = delete;

private:
    TCursor FOld;
};

// A cursor from the resource picture ":/cursors/<id>.png"; its hot spot is
// the picture's text field "HotSpot" ("x,y"), else the centre. Raises
// EResNotFound when there is no such resource.
QCursor LoadCursorResource(int id);
