// Windows-1252 text at the Qt boundary.
#pragma once

#include <QString>
#include <string>

QString ToQString(const std::string& s);
// Characters outside the code page become '?'.
std::string FromQString(const QString& s);
