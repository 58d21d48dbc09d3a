// The widgets behind the document model's window handles: the viewer hands
// its paint panel to a document as a handle, and the form controls' windows
// (FormWindows.cpp) are widgets that the model holds as handles.
#pragma once

#include "DocModel.h"

class QWidget;

inline QWidget* WidgetOf(TWindowHandle window)
{
    return reinterpret_cast<QWidget*>(window);
}

inline TWindowHandle WindowHandleOf(QWidget* widget)
{
    return reinterpret_cast<TWindowHandle>(widget);
}

// The control's window control as a widget, made on first use (see
// TFormControlObj::Window); none for a control without one.
inline QWidget* WindowOf(TFormControlObj& control)
{
    return WidgetOf(control.Window());
}
