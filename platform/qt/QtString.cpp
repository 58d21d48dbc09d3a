/*
 * Converts text byte by UTF-16 unit in both directions, so the length stays the same.
 */
#include "QtString.h"

#include "SysUtils.h"

QString ToQString(const std::string& s)
{
    QString out;
    out.reserve(static_cast<qsizetype>(s.size()));
    for (char c : s)
        out += QChar(static_cast<char16_t>(Cp1252ToUnicode(static_cast<unsigned char>(c))));
    return out;
}

std::string FromQString(const QString& s)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(s.size()));
    for (QChar ch : s) {
        unsigned char b = '?';
        if (!UnicodeToCp1252(ch.unicode(), b))
            b = '?';
        out += static_cast<char>(b);
    }
    return out;
}
