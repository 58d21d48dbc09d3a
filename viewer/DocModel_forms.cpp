// Forms as the document and the text blocks see them: the form with its
// controls, the control base and a block's control list. The window
// controls themselves come with the form-control classes; until those
// exist a page has no controls.
#include "DocModel.h"

#include "HtmlParser.h"

// ---- TFormControlObj -----------------------------------------------------------

TFormControlObj::TFormControlObj(TParserShared& shared, TSectionList* doc, int16_t charPos,
                                 const TAttributeList& attributes)
    : CharPos(charPos), Document(doc)
{
    TAttribute* a = nullptr;
    if (attributes.Find(atValue, a))
        Value = a->Text;
    if (attributes.Find(atName, a))
        Name = a->Text;
    if (!shared.CurrentForm)
        shared.CurrentForm = new ThtmlForm(doc, nullptr);
    Form = shared.CurrentForm;
}

bool TFormControlObj::SubmitPair(int16_t, std::string&)
{
    return false;
}

void TFormControlObj::FitToFont(TCanvas&) {}

// ---- ThtmlForm -----------------------------------------------------------------

ThtmlForm::ThtmlForm(TSectionList* doc, const TAttributeList* attributes) : Document(doc)
{
    if (attributes) {
        TAttribute* a = nullptr;
        if (attributes->Find(atMethod, a))
            Method = a->Text.substr(0, 4);
        if (attributes->Find(atAction, a))
            Action = a->Text;
    }
    if (doc)
        doc->Forms.Add(this);
}

bool ThtmlForm::AddControl(TFormControlObj* control)
{
    Controls.Add(control);
    if (control->Hidden())
        return true;
    ++VisibleCount;
    return false;
}

void ThtmlForm::ResetControls()
{
    for (int i = 0; i < Controls.Count(); ++i)
        Control(i)->ResetToInitial();
}

void ThtmlForm::SizeControls(TCanvas& canvas)
{
    for (int i = 0; i < Controls.Count(); ++i)
        Control(i)->FitToFont(canvas);
}

// ---- TFormControlList ----------------------------------------------------------

TFormControlObj* TFormControlList::FindAt(int16_t charPos) const
{
    for (int i = 0; i < Count(); ++i)
        if (Control(i)->CharPos == charPos)
            return Control(i);
    return nullptr;
}

int32_t TFormControlList::HeightAt(int16_t charPos, bool& middleAlign) const
{
    TFormControlObj* c = FindAt(charPos);
    if (!c)
        return -1;
    middleAlign = c->MiddleAlign;
    return c->ControlHeight();
}

int32_t TFormControlList::WidthAt(int16_t charPos) const
{
    TFormControlObj* c = FindAt(charPos);
    return c ? c->ControlWidth() : -1;
}

int16_t TFormControlList::NextControlDistance(int16_t charPos) const
{
    for (int i = 0; i < Count(); ++i)
        if (Control(i)->CharPos >= charPos)
            return static_cast<int16_t>(Control(i)->CharPos - charPos);
    return 9999;
}

// ---- Factory -------------------------------------------------------------------

TFormControlObj* CreateFormControl(TParserShared&, TFormElement, const std::string&, TSectionList*,
                                   int16_t, const TAttributeList&)
{
    return nullptr;
}
