/*
 * Answers for the screen from a mix of fixed values, Qt's primary screen and tables of cursors.
 * Setting the screen cursor drives Qt's stack of override cursors, on which this code keeps at
 * most one entry of its own. The number-to-shape lookup serves that path and callers alike. Size
 * and cursor changes reach Qt only while a QGuiApplication exists.
 */
#include "Screen.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include "SysUtils.h"

TScreen Screen;

void TScreen::SetColorDepth(int32_t bits)
{
    // A depth outside the list throws and leaves the old one in force.
    switch (bits) {
    case 1:
    case 4:
    case 8:
    case 15:
    case 16:
    case 24:
    case 32:
        FColorDepth = bits;
        break;
    default:
        throw Exception("Invalid colour depth " + IntToStr(bits));
    }
}

int32_t TScreen::Width() const
{
    // Without a GUI application, or with no screen or an empty one, the width is 1024; Height
    // falls back to 768 the same way.
    QScreen* s = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        ? QGuiApplication::primaryScreen()
        : nullptr;
    return s && s->geometry().width() > 0 ? s->geometry().width() : 1024;
}

int32_t TScreen::Height() const
{
    QScreen* s = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        ? QGuiApplication::primaryScreen()
        : nullptr;
    return s && s->geometry().height() > 0 ? s->geometry().height() : 768;
}

QCursor TScreen::Cursors(TCursor index) const
{
    // Registered cursors are looked up first, so one registered under a built-in number replaces
    // that shape.
    auto it = FRegistered.find(index);
    if (it != FRegistered.end())
        return it->second;
    switch (index) {
    case crNone:
        return QCursor(Qt::BlankCursor);
    case crCross:
        return QCursor(Qt::CrossCursor);
    case crIBeam:
        return QCursor(Qt::IBeamCursor);
    case crSize:
        return QCursor(Qt::SizeAllCursor);
    case crSizeNESW:
        return QCursor(Qt::SizeBDiagCursor);
    case crSizeNS:
        return QCursor(Qt::SizeVerCursor);
    case crSizeNWSE:
        return QCursor(Qt::SizeFDiagCursor);
    case crSizeWE:
        return QCursor(Qt::SizeHorCursor);
    case crUpArrow:
        return QCursor(Qt::UpArrowCursor);
    case crHourGlass:
        return QCursor(Qt::WaitCursor);
    case crDrag:
        return QCursor(Qt::DragCopyCursor);
    case crNoDrop:
        return QCursor(Qt::ForbiddenCursor);
    case crHSplit:
        return QCursor(Qt::SplitHCursor);
    case crVSplit:
        return QCursor(Qt::SplitVCursor);
    default:
        return QCursor(Qt::ArrowCursor);
    }
}

void TScreen::SetCursors(TCursor index, const QCursor& cursor)
{
    FRegistered[index] = cursor;
}

void TScreen::SetCursor(TCursor cursor)
{
    // Kept even without an application, so Cursor() still returns what was set.
    FCursor = cursor;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (cursor == crDefault) {
        if (FOverride)
            QGuiApplication::restoreOverrideCursor();
        FOverride = false;
        return;
    }
    // FOverride tells whether Qt's stack holds our entry. Hourglass, cross, default thus runs set,
    // change, restore; setting twice would leave one entry behind after the restore.
    if (FOverride)
        QGuiApplication::changeOverrideCursor(Cursors(cursor));
    else
        QGuiApplication::setOverrideCursor(Cursors(cursor));
    FOverride = true;
}

QCursor LoadCursorResource(int id)
{
    const QString path = QStringLiteral(":/cursors/%1.png").arg(id);
    QImage img(path);
    if (img.isNull())
        throw Exception("Resource " + IntToStr(id) + " not found");
    // The centre stands unless both numbers parse and lie inside the picture: at 32 by 32, "5, 7"
    // is used, while "40,7" gives 16,16.
    int hx = img.width() / 2, hy = img.height() / 2;
    const QStringList spot = img.text(QStringLiteral("HotSpot")).split(',');
    if (spot.size() == 2) {
        bool okx = false, oky = false;
        int x = spot[0].trimmed().toInt(&okx), y = spot[1].trimmed().toInt(&oky);
        if (okx && oky && x >= 0 && y >= 0 && x < img.width() && y < img.height()) {
            hx = x;
            hy = y;
        }
    }
    return QCursor(QPixmap::fromImage(img), hx, hy);
}
