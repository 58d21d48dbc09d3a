#include "Forms.h"

#include <QStyle>

QPalette SystemColorPalette()
{
    // Until the system-colour table is wired in, the style's own palette
    // (the classic grey of the "Windows" style).
    return QApplication::style()->standardPalette();
}
