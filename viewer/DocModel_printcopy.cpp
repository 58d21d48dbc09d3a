// The printing copy's stand-ins for form controls: the copy has no forms
// and makes no windows, but keeps each control's place.
#include "DocModel.h"

TFormControlObj::TFormControlObj(TSectionList* doc, const TFormControlObj& source)
    : TObject(), CharPos(source.CharPos), Document(doc), Value(source.Value), Name(source.Name),
      MiddleAlign(source.MiddleAlign)
{
}

TPrintedControl::TPrintedControl(TSectionList* doc, const TFormControlObj& source)
    : TFormControlObj(doc, source), Width(source.ControlWidth()), Height(source.ControlHeight()),
      Radio(source.IsRadioButton())
{
}
