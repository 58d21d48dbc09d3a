// Forms: the form with its controls, the control classes' state, sizes,
// reset and submission, the radio groups and a block's control list. The
// window controls themselves are made in FormWindows.cpp.
#include "DocModel.h"

#include <algorithm>

#include "HtmlParser.h"
#include "TextMeasure.h"

namespace {

// Creates HTML form controls, holds their state and gathers a submission as name=value strings.
// The factory picks a class, the base constructor ties the control to the current form, and the
// factory then adds it to that form. The form's list order is the order of reset, sizing and
// submission. To submit, the form asks each control for pairs with rising indexes until it answers
// false, then hands the collected strings to the document's host. Lookups by text position work on
// a separate list that must be in increasing CharPos.
constexpr int16_t PageSizeLimit = 1000;

std::string Pair(const std::string& name, const std::string& value)
{
    return ShortStr(name + "=" + value);
}

} // namespace

// Without a document the font keeps its current name, but the size is set to 10 either way.
void SetFormFixedFont(TFont& font, const TSectionList* doc)
{
    if (doc)
        font.SetName(doc->PreFontName);
    font.SetSize(10);
}

// The height comes from the font's metrics and not from the text, so an empty string still has a
// full line height.
TSize FormTextExtent(const TFont& font, const std::string& text)
{
    TTextMeasurer& m = CurrentMeasurer();
    return TSize{m.TextWidth(font.Desc(), text), m.Metrics(font.Desc()).tmHeight};
}

// Missing values and values below 1 give the caller's absent value, which may be a marker such as
// -1. Larger ones are capped before the narrowing cast: 0 yields absent, 5000 yields 1000.
int16_t PageSizeValue(const TAttributeList& attributes, uint8_t which, int16_t absent)
{
    TAttribute* a = nullptr;
    if (!attributes.Find(which, a) || a->Value < 1)
        return absent;
    return static_cast<int16_t>(std::min<int32_t>(a->Value, PageSizeLimit));
}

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
    // A control found outside a form gets one made without attributes. It becomes the current
    // form, so later controls join it until the current form changes.
    if (!shared.CurrentForm)
        shared.CurrentForm = new ThtmlForm(doc, nullptr);
    Form = shared.CurrentForm;
}

// The default contributes nothing: false at index 0 ends the form's loop at once.
bool TFormControlObj::SubmitPair(int32_t, std::string&)
{
    return false;
}

void TFormControlObj::FitToFont(TCanvas&)
{
}

bool THiddenFormControlObj::SubmitPair(int32_t index, std::string& pair)
{
    // There is a single pair, at index 0; the false at index 1 tells the form to go on to the next
    // control.
    if (index != 0)
        return false;
    pair = Pair(Name, Value);
    return true;
}

// ---- Text box ------------------------------------------------------------------

TEditFormControlObj::TEditFormControlObj(TParserShared& shared, TSectionList* doc, int16_t charPos,
                                         const TAttributeList& attributes, const std::string& inputType)
    : TFormControlObj(shared, doc, charPos, attributes), FText(Value)
{
    CharWidth = PageSizeValue(attributes, atSize, 20);
    TAttribute* a = nullptr;
    // A missing, zero or negative limit leaves MaxLength at its initial value.
    if (attributes.Find(atMaxlength, a) && a->Value > 0)
        MaxLength = a->Value;
    // The factory also sends unrecognised input types here, and they become ordinary text boxes.
    Password = inputType == "password";
    WinWidth = 120;
    WinHeight = 20;
}

void TEditFormControlObj::ResetToInitial()
{
    // Value keeps the text from the page and is not touched by editing, so it can serve as the
    // reset state.
    SetText(Value);
}

bool TEditFormControlObj::SubmitPair(int32_t index, std::string& pair)
{
    if (index != 0)
        return false;
    // The current text is submitted, not the initial Value.
    pair = Pair(Name, Text());
    return true;
}

void TEditFormControlObj::FitToFont(TCanvas&)
{
    TFont font;
    SetFormFixedFont(font, Document);
    // The width of one "A" stands for each requested column, plus 5 pixels: 8 pixels and 20
    // columns give 165. The height stays as constructed.
    WinWidth = FormTextExtent(font, "A").cx * CharWidth + 5;
}

// ---- Button --------------------------------------------------------------------

TButtonFormControlObj::TButtonFormControlObj(TParserShared& shared, TSectionList* doc, int16_t charPos,
                                             const TAttributeList& attributes, const std::string& inputType)
    : TFormControlObj(shared, doc, charPos, attributes), IsReset(inputType != "submit")
{
    // Only a submit button gets a default caption. It is stored in Value, so it is also what a
    // named button submits and what its width is measured from.
    if (!IsReset && Value.empty())
        Value = "Submit";
    WinWidth = 75;
    WinHeight = 25;
}

void TButtonFormControlObj::FitToFont(TCanvas&)
{
    // Buttons are measured with a default font, unlike text boxes, which use the document's fixed
    // font. A text height of 16 gives a button height of 24.
    const TFont font;
    WinHeight = FormTextExtent(font, "A").cy + 8;
    WinWidth = FormTextExtent(font, Value).cx + 20;
}

// The pressed button passes its own pair to the form. Without a name it passes an empty string,
// which Submit leaves out.
void TButtonFormControlObj::ButtonClick()
{
    if (IsReset)
        Form->ResetControls();
    else
        Form->Submit(Name.empty() ? std::string() : Pair(Name, Value));
}

// ---- Check box and radio button ------------------------------------------------

TCheckBoxFormControlObj::TCheckBoxFormControlObj(TParserShared& shared, TSectionList* doc, int16_t charPos,
                                                 const TAttributeList& attributes)
    : TCheckBoxFormControlObj(shared, doc, charPos, attributes, false)
{
    // This default belongs to check boxes alone; radio buttons use the other constructor and can
    // keep an empty Value.
    if (Value.empty())
        Value = "On";
}

// The unnamed bool only selects this overload, which does the set-up common to check boxes and
// radio buttons.
TCheckBoxFormControlObj::TCheckBoxFormControlObj(TParserShared& shared, TSectionList* doc, int16_t charPos,
                                                 const TAttributeList& attributes, bool)
    : TFormControlObj(shared, doc, charPos, attributes)
{
    TAttribute* a = nullptr;
    // The mere presence of the attribute counts; its value is not looked at.
    InitChecked = attributes.Find(atChecked, a);
    FChecked = InitChecked;
    MiddleAlign = true;
    WinWidth = 13;
    WinHeight = 13;
}

void TCheckBoxFormControlObj::ResetToInitial()
{
    SetChecked(InitChecked);
}

bool TCheckBoxFormControlObj::SubmitPair(int32_t index, std::string& pair)
{
    // An unchecked box answers false at once, so it leaves no trace in the submission.
    if (index != 0 || !Checked())
        return false;
    pair = Pair(Name, Value);
    return true;
}

TRadioButtonFormControlObj::TRadioButtonFormControlObj(TParserShared& shared, TSectionList* doc,
                                                       int16_t charPos, const TAttributeList& attributes)
    : TCheckBoxFormControlObj(shared, doc, charPos, attributes, true)
{
    // These sizes replace those set by the check box constructor, making the button one pixel
    // taller.
    WinWidth = 13;
    WinHeight = 14;
}

void TRadioButtonFormControlObj::RadioClick()
{
    SetChecked(true);
    // The form clears the other buttons of the group; this one is passed along so that it stays
    // checked.
    Form->RadioClicked(this);
}

// ---- List box and drop-down list -----------------------------------------------

TListBoxFormControlObj::TListBoxFormControlObj(TParserShared& shared, TSectionList* doc, int16_t charPos,
                                               const TAttributeList& attributes)
    : TFormControlObj(shared, doc, charPos, attributes)
{
    Rows = PageSizeValue(attributes, atSize, -1);
    TAttribute* a = nullptr;
    Multiple = attributes.Find(atMultiple, a);
    WinWidth = 121;
    WinHeight = 97;
}

TListBoxFormControlObj::~TListBoxFormControlObj()
{
    // The string list holds the option objects only as attached pointers, so they are deleted
    // here.
    for (int i = 0; i < Options.Count(); ++i)
        delete Option(i);
}

void TListBoxFormControlObj::AddOption(const std::string& text, const std::string& value, bool selected)
{
    auto option = std::make_unique<TOptionObj>(value, selected);
    // Ownership is given up only after the add has succeeded, so an exception there does not leak
    // the option.
    Options.AddObject(text, option.get());
    option.release();
    // Tracks the longest option text in characters, counting at most 255: texts of 12 and 300
    // characters leave 255.
    LongestOption = static_cast<int16_t>(
        std::max<std::size_t>(std::size_t(LongestOption), std::min<std::size_t>(text.size(), 255)));
}

// True means that the index exists, not that it is selected. An unselected item returns an empty
// pair, which Submit skips, so that later items are still asked.
bool TListBoxFormControlObj::SubmitPair(int32_t index, std::string& pair)
{
    if (index < 0 || index >= ItemCount())
        return false;
    pair.clear();
    if (Multiple ? ItemSelected(index) : ItemIndex() == index) {
        const TOptionObj* option = index < Options.Count() ? Option(index) : nullptr;
        // An option without a value submits its visible text: "Red" with value "r" under the name
        // c gives c=r, and without a value c=Red.
        pair = Pair(Name, option && !option->Value.empty() ? option->Value : Options[index]);
    }
    return true;
}

bool TComboFormControlObj::SubmitPair(int32_t index, std::string& pair)
{
    if (index < 0 || index >= ItemCount())
        return false;
    pair.clear();
    // At most one index can match, so the list yields one pair, or none when nothing is selected.
    if (ItemIndex() == index) {
        const TOptionObj* option = Option(index);
        pair = Pair(Name, !option->Value.empty() ? option->Value : Options[index]);
    }
    return true;
}

// ---- Memo ----------------------------------------------------------------------

TTextAreaFormControlObj::TTextAreaFormControlObj(TParserShared& shared, TSectionList* doc, int16_t charPos,
                                                 const TAttributeList& attributes)
    : TFormControlObj(shared, doc, charPos, attributes)
{
    // Without usable attributes the memo is 5 rows by 30 columns.
    Rows = PageSizeValue(attributes, atRows, 5);
    Cols = PageSizeValue(attributes, atCols, 30);
    WinWidth = 185;
    WinHeight = 89;
}

void TTextAreaFormControlObj::AddLine(const std::string& line)
{
    InitialText.Add(line);
}

bool TTextAreaFormControlObj::SubmitPair(int32_t index, std::string& pair)
{
    // The lines are split once per submission, at its first pair.
    if (index == 0)
        GetLines(FSubmitLines);
    // Every line becomes a separate pair under the same name: two lines a and b in a memo named n
    // give n=a and n=b. Higher indexes read the lines stored at index 0, so a pass has to start
    // there.
    if (index < 0 || index >= FSubmitLines.Count())
        return false;
    pair = Pair(Name, FSubmitLines[index]);
    return true;
}

// ---- ThtmlForm -----------------------------------------------------------------

ThtmlForm::ThtmlForm(TSectionList* doc, const TAttributeList* attributes) : Document(doc)
{
    // A form made for stray controls comes without attributes and keeps the default method and
    // action.
    if (attributes) {
        TAttribute* a = nullptr;
        // Only the first four characters are kept, in the case they were written.
        if (attributes->Find(atMethod, a))
            Method = a->Text.substr(0, 4);
        if (attributes->Find(atAction, a))
            Action = a->Text;
    }
    if (doc)
        doc->Forms.Add(this);
}

// Returns whether the control is hidden. Hidden ones join the list, as they are submitted too, but
// are not counted as visible.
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

void ThtmlForm::Submit(const std::string& buttonPair)
{
    // The host is asked before any values are gathered, so a refused submission does no work.
    if (!Document || !Document->Host || !Document->Host->CanSubmit())
        return;
    auto results = std::make_unique<TStringList>();
    std::string pair;
    for (int i = 0; i < Controls.Count(); ++i) {
        TFormControlObj* control = Control(i);
        // An empty pair is skipped without ending the loop; only false does that.
        for (int32_t index = 0; control->SubmitPair(index, pair); ++index)
            if (!pair.empty())
                results->Add(pair);
    }
    // The pressed button's pair comes after those of all controls.
    if (!buttonPair.empty())
        results->Add(buttonPair);
    // The host takes over ownership of the result list.
    Document->Host->SubmitForm(Action, Method, std::move(results));
}

// A group is the radio buttons of one form whose names match by SameText. Unnamed buttons
// therefore form one group too.
void ThtmlForm::RadioClicked(TRadioButtonFormControlObj* radio)
{
    for (int i = 0; i < Controls.Count(); ++i) {
        auto* other = dynamic_cast<TRadioButtonFormControlObj*>(Control(i));
        if (other && other != radio && SameText(other->Name, radio->Name))
            other->SetChecked(false);
    }
}

// ---- TFormControlList ----------------------------------------------------------

int TFormControlList::LowerBound(int16_t charPos) const
{
    return FirstIndexFrom(Count(), charPos, [this](int i) { return Control(i)->CharPos; });
}

TFormControlObj* TFormControlList::FindAt(int16_t charPos) const
{
    const int i = LowerBound(charPos);
    return i < Count() && Control(i)->CharPos == charPos ? Control(i) : nullptr;
}

// Returns -1 when no control stands exactly at the position, and then leaves middleAlign
// unchanged.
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

// A control at the position itself gives 0. With controls at 4 and 10, position 5 gives 5 and
// position 11 gives 9999, meaning that none follows.
int16_t TFormControlList::NextControlDistance(int16_t charPos) const
{
    const int i = LowerBound(charPos);
    if (i >= Count())
        return 9999;
    return static_cast<int16_t>(Control(i)->CharPos - charPos);
}

// ---- Factory -------------------------------------------------------------------

TFormControlObj* CreateFormControl(TParserShared& shared, TFormElement element, const std::string& inputType,
                                   TSectionList* doc, int16_t charPos, const TAttributeList& attributes)
{
    std::unique_ptr<TFormControlObj> control;
    TAttribute* a = nullptr;
    switch (element) {
    case feInput:
        if (inputType == "hidden")
            control = std::make_unique<THiddenFormControlObj>(shared, doc, charPos, attributes);
        else if (inputType == "submit" || inputType == "reset")
            control = std::make_unique<TButtonFormControlObj>(shared, doc, charPos, attributes, inputType);
        else if (inputType == "checkbox")
            control = std::make_unique<TCheckBoxFormControlObj>(shared, doc, charPos, attributes);
        else if (inputType == "radio")
            control = std::make_unique<TRadioButtonFormControlObj>(shared, doc, charPos, attributes);
        else
            control = std::make_unique<TEditFormControlObj>(shared, doc, charPos, attributes, inputType);
        break;
    case feSelect:
        // MULTIPLE or a size above 1 needs a list box; a size of 1, or none, makes a drop-down
        // list.
        if (attributes.Find(atMultiple, a) || PageSizeValue(attributes, atSize, -1) > 1)
            control = std::make_unique<TListBoxFormControlObj>(shared, doc, charPos, attributes);
        else
            control = std::make_unique<TComboFormControlObj>(shared, doc, charPos, attributes);
        break;
    case feTextArea:
        control = std::make_unique<TTextAreaFormControlObj>(shared, doc, charPos, attributes);
        break;
    }
    TFormControlObj* result = control.release();
    // The base constructor has already set Form, so the control can be added there. The returned
    // hidden flag is not needed here.
    result->Form->AddControl(result);
    return result;
}
