/*
 * Builds the one palette that gives Qt widgets the fixed system colours. A table pairs Qt roles
 * with system colour indices, a loop sets each pair in all colour groups, and later calls adjust
 * single groups.
 */
#include "Forms.h"

#include <QPalette>

#include "Gdi.h"

namespace {

// COLORREF keeps red in its low byte and QRgb keeps blue there, so the channels go over one by
// one: 0x00800000 becomes (0, 0, 128).
QColor SysColor(int index)
{
    const COLORREF c = GetSysColor(index);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

} // namespace

QPalette SystemColorPalette()
{
    // Forms are drawn in the button face, edits in the window colour, so
    // Qt's widgets and the system's own bevels show the same greys.
    static const struct {
        QPalette::ColorRole Role;
        int Index;
    } roles[] = {
        {QPalette::Window, COLOR_BTNFACE},
        {QPalette::WindowText, COLOR_WINDOWTEXT},
        {QPalette::Base, COLOR_WINDOW},
        {QPalette::AlternateBase, COLOR_WINDOW},
        {QPalette::Text, COLOR_WINDOWTEXT},
        {QPalette::Button, COLOR_BTNFACE},
        {QPalette::ButtonText, COLOR_BTNTEXT},
        {QPalette::Light, COLOR_BTNHIGHLIGHT},
        {QPalette::Midlight, COLOR_BTNFACE},
        {QPalette::Mid, COLOR_BTNSHADOW},
        {QPalette::Dark, COLOR_BTNSHADOW},
        {QPalette::Shadow, COLOR_WINDOWFRAME},
        {QPalette::Highlight, COLOR_HIGHLIGHT},
        {QPalette::HighlightedText, COLOR_HIGHLIGHTTEXT},
        {QPalette::PlaceholderText, COLOR_GRAYTEXT},
        {QPalette::BrightText, COLOR_HIGHLIGHTTEXT},
    };
    QPalette p;
    for (const auto& r : roles)
        p.setColor(r.Role, SysColor(r.Index));
    // Has to follow the loop above: setColor without a group writes the disabled group too and
    // would turn grey text back to black.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, SysColor(COLOR_GRAYTEXT));
    p.setColor(QPalette::Inactive, QPalette::Highlight, SysColor(COLOR_HIGHLIGHT));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, SysColor(COLOR_HIGHLIGHTTEXT));
    return p;
}
