// Forms, form controls and client-side image maps: FORM and the controls it
// holds, the OPTION entries of SELECT, the literal content of TEXTAREA, and
// MAP with its areas.
#include "HtmlParser.h"

#include "DocModel.h"

namespace {

// Limit in characters for both the text and the VALUE of one OPTION.
constexpr std::size_t OptionTextMax = 80;
constexpr std::size_t TagTextMax = 255;

// The size test guards the unsigned subtraction. With 78 characters held and a limit of 80, only 2
// characters of a longer text are added.
void AppendCut(std::string& s, const std::string& more, std::size_t limit)
{
    if (s.size() < limit)
        s.append(more, 0, limit - s.size());
}

TFormElement FormElementOf(THtmlSymbol sym)
{
    return sym == tgSelect ? feSelect : sym == tgTextarea ? feTextArea : feInput;
}

} // namespace

// ---- Element handlers ----------------------------------------------------------

void THtmlParser::SetCurrentForm()
{
    // Controls are created with the shared record, so this decides which form they see; after
    // /FORM the pointer is null.
    Shared().CurrentForm = Symbol == tgForm ? new ThtmlForm(Document, AttributeList.get()) : nullptr;
}

// Needs an open block: ParseFormElement calls EnsureBlock for it, and ParsePre keeps one open.
// INPUT is complete after the tag, while SELECT and TEXTAREA also read their content up to the end
// tag.
void THtmlParser::AddFormControl()
{
    TFormControlObj* control = CurrentSection->AddFormControl(Shared(), FormElementOf(Symbol), Document,
                                                              *AttributeList);
    if (Symbol != tgSelect && Symbol != tgTextarea)
        return;
    try {
        // A control of another type becomes null in the cast. The readers accept null and still
        // consume the content, so it does not show up as page text.
        if (Symbol == tgSelect)
            ReadOptions(dynamic_cast<TListBoxFormControlObj*>(control));
        else
            ReadTextAreaContent(dynamic_cast<TTextAreaFormControlObj*>(control));
    } catch (...) {
        // The options or lines read so far still reach the control.
        if (control)
            control->ResetToInitial();
        // Passed on because ParseFile and ParseStream catch EParseError and keep the page built so
        // far.
        throw;
    }
    if (control)
        control->ResetToInitial();
}

void THtmlParser::ParseFormElement(int level)
{
    switch (Symbol) {
    case tgForm:
    case enForm:
        SetCurrentForm();
        break;
    case tgInput:
    case tgSelect:
    case tgTextarea:
        EnsureBlock(level);
        AddFormControl();
        break;
    case tgMap:
        // ParseMap(false) reads the following token itself, hence the return instead of break.
        ParseMap(false);
        return;
    default:
        break; // /TEXTAREA outside a TEXTAREA
    }
    ReadToken();
}

// Unlike ParseFormElement this reads no token after the tag, since ParsePre continues by
// character. The collected line is handed over first so that the control stands after the text
// before it.
void THtmlParser::ParsePreFormTag(std::string& line)
{
    switch (Symbol) {
    case tgInput:
    case tgSelect:
    case tgTextarea:
        HandOver(line);
        AddFormControl();
        break;
    case tgForm:
    case enForm:
        SetCurrentForm();
        break;
    case tgMap:
        ParseMap(true);
        break;
    default:
        break;
    }
}

// ---- SELECT ----------------------------------------------------------------------

void THtmlParser::ReadOptions(TListBoxFormControlObj* control)
{
    ReadToken();
    std::string text;
    std::string value;
    bool selected = false;
    bool inOption = false;
    while (Symbol != enSelect && Symbol != syEof) {
        // Either tag completes the option before it, so /OPTION may be left out. For "OPTION Red
        // OPTION Blue /SELECT", Red is added at the second OPTION and Blue after the loop. Options
        // without text are not added, and text outside an option is ignored.
        if (Symbol == tgOption || Symbol == enOption) {
            text = TrimSpaces(text);
            if (!text.empty() && inOption && control)
                control->AddOption(text, value, selected);
            // Every OPTION starts afresh, also after one without text.
            text.clear();
            value.clear();
            selected = false;
            inOption = Symbol == tgOption;
            if (inOption) {
                TAttribute* a = nullptr;
                selected = AttributeList->Find(atSelected, a);
                if (AttributeList->Find(atValue, a))
                    value = a->Text.substr(0, OptionTextMax);
            }
        } else if (Symbol == syText && inOption) {
            AppendCut(text, TokenText, OptionTextMax);
        }
        ReadToken();
    }
    if (inOption) {
        text = TrimSpaces(text);
        if (!text.empty() && control)
            control->AddOption(text, value, selected);
    }
}

// ---- TEXTAREA ----------------------------------------------------------------------

void THtmlParser::ReadTextAreaContent(TTextAreaFormControlObj* control)
{
    std::string line;
    ReadTextAreaToken();
    while (Symbol != enTextarea && Symbol != syEof) {
        if (Symbol == syEol) {
            if (control)
                control->AddLine(line);
            line.clear();
        } else {
            // Tags other than /TEXTAREA arrive here as text such as "<b", and their ">" follows as
            // ordinary text, so markup is kept as typed. Characters beyond ShortStringMax in a
            // line are dropped.
            AppendCut(line, TokenText, ShortStringMax);
        }
        ReadTextAreaToken();
    }
    // The end tag was recognised before its ">", so the rest of the tag is skipped here. Then a
    // last line without a line end is added, unless it is empty.
    while (CurrentChar != '>' && CurrentChar != EofChar)
        ReadChar();
    ReadChar();
    if (!line.empty() && control)
        control->AddLine(line);
}

void THtmlParser::ReadTextAreaToken()
{
    TokenText.clear();
    if (CurrentChar == EofChar) {
        Symbol = syEof;
    } else if (CurrentChar == 13) {
        Symbol = syEol;
        ReadChar();
    } else if (CurrentChar == '<') {
        ReadTextAreaTag();
    } else {
        ReadTextAreaText();
    }
}

void THtmlParser::ReadTextAreaText()
{
    // A longer stretch of text comes back as several tokens, which the caller joins.
    while (TokenText.size() < MaxTextToken && CurrentChar != 13 && CurrentChar != EofChar &&
           CurrentChar != '<') {
        TokenText.push_back(CurrentChar);
        ReadChar();
    }
    Symbol = syText;
}

void THtmlParser::ReadTextAreaTag()
{
    TokenText.assign(1, '<');
    ReadChar();
    // Stops at a blank as well as at ">", so "</textarea >" is recognised too. Characters over the
    // limit are read but not stored.
    while (CurrentChar != ' ' && CurrentChar != 13 && CurrentChar != '>' && CurrentChar != EofChar) {
        if (TokenText.size() < TagTextMax)
            TokenText.push_back(CurrentChar);
        ReadChar();
    }
    Symbol = SameText(TokenText, "</textarea") ? enTextarea : syUnknownTag;
}

// ---- MAP ---------------------------------------------------------------------------

void THtmlParser::ParseMap(bool inPre)
{
    auto map = std::make_unique<TMapItem>();
    TAttribute* a = nullptr;
    if (AttributeList->Find(atName, a))
        map->Name = UpperCase(a->Text);
    ReadToken();
    while (Symbol != enMap && Symbol != syEof) {
        if (Symbol == tgArea)
            map->AddArea(*AttributeList);
        ReadToken();
    }
    // Only a map closed by /MAP reaches the document; at the end of the input it is freed with the
    // local pointer.
    if (Symbol == enMap)
        Document->ImageMaps.Add(map.release());
    if (!inPre)
        ReadToken();
}
