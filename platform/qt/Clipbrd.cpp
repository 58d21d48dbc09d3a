/*
 * Reads and writes the clipboard that Qt owns, converting text through the QtString.h helpers in
 * both directions. The wrapper keeps no state, so the one shared object can serve every caller.
 */
#include "Clipbrd.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "QtString.h"

std::string TClipboard::AsText() const
{
    return FromQString(QGuiApplication::clipboard()->text());
}

void TClipboard::SetAsText(const std::string& text)
{
    QGuiApplication::clipboard()->setText(ToQString(text));
}

bool TClipboard::HasText() const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

void TClipboard::Clear()
{
    QGuiApplication::clipboard()->clear();
}

TClipboard& Clipboard()
{
    static TClipboard clipboard;
    return clipboard;
}
