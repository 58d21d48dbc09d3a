// Form controls in a document without a viewer: the class each tag makes,
// the sizes FitToFont gives with the fixed metrics, reset, the pairs a
// submission sends, the radio groups and the windows' lifetime.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "DocModel.h"
#include "DocModelTestUtil.h"
#include "FormWindows.h"
#include "HtmlParser.h"
#include "PageViewer.h"
#include "TextMeasure.h"

namespace {

// A host that takes submissions.
class TSubmitHost : public RecordingHost {
public:
    // Tests switch Receiving off to see a submission dropped; Submit in the fixture then finds
    // nothing recorded.
    bool CanSubmit() const override { return Receiving; }
    void SubmitForm(const std::string& action, const std::string& method,
                    std::unique_ptr<TStringList> results) override
    {
        // One submission becomes one line that tests compare whole: method post, action a and the
        // pairs h=v and t=x give "post a: h=v t=x". Without pairs the line ends at the colon, so
        // an empty form with no attributes gives "Get :".
        std::string line = method + " " + action + ":";
        for (int i = 0; i < results->Count(); ++i)
            line += " " + results->Strings(i);
        // The line is stored before OnSubmit runs, because that callback may clear the document
        // the submission came from.
        Submitted.push_back(line);
        if (OnSubmit)
            OnSubmit();
    }
    bool Receiving = true;
    std::vector<std::string> Submitted;
    // Runs inside SubmitForm, so while a button's click is still on the stack. An empty function
    // means no callback.
    std::function<void()> OnSubmit;
};

// Shared setup for the tests below: a document that reports to Host, a parser to fill it, and
// access to controls by form and index. Tests that need several documents replace Doc, and must
// call Style again before Parse on the new one.
class FormsDoc : public ::testing::Test {
protected:
    FormsDoc() : Scope(Measurer), Doc(std::make_unique<TSectionList>(&Host, nullptr)) { Style(); }

    void Style() { Doc->SetDefaultStyle("Times New Roman", "Courier New", 12, clBlack, clBlue, clWhite); }
    void Parse(const std::string& html)
    {
        // The length is passed along with the pointer, so the parser gets the exact extent of the
        // buffer. Parse adds to whatever Doc already holds.
        Parser.ParseBufferAsHtml(Doc.get(), nullptr, html.data(), int32_t(html.size()));
    }
    void Layout()
    {
        // Sizes come from the measurer: a canvas without a device will do.
        TCanvas canvas;
        // Layout writes its results into these two, and the tests don't need them; they read sizes
        // from the controls instead.
        int32_t maxWidth = 0, cursor = 0;
        Doc->Layout(canvas, 0, 600, maxWidth, cursor);
    }
    TFormControlObj* Control(int form, int index) const { return Doc->Form(form)->Control(index); }
    // Every control of every form gets its window.
    void MakeWindows()
    {
        for (int f = 0; f < Doc->Forms.Count(); ++f)
            for (int c = 0; c < Doc->Form(f)->Controls.Count(); ++c)
                Control(f, c)->Window();
    }
    // The leading :: is needed: inside this class the plain name finds the member template below
    // and hides the free function. The result is null for a hidden input.
    QWidget* Window(int form, int index) const { return ::WindowOf(*Control(form, index)); }
    template <class W>
    W* WindowOf(int form, int index)
    {
        // Gives null when the window is of another class, so a null check also checks the kind of
        // window. A radio button's window is a panel around the QRadioButton; tests reach the
        // button with findChild.
        return qobject_cast<W*>(Window(form, index));
    }
    // The first submission, after submitting form 0 with an empty button pair.
    std::string Submit(int form = 0)
    {
        // Clearing first makes entry 0 the result of this call and not of an earlier click.
        Host.Submitted.clear();
        Doc->Form(form)->Submit("");
        // "(none)" means the host got no submission at all, unlike "Get :", which is a submission
        // without pairs.
        return Host.Submitted.empty() ? "(none)" : Host.Submitted[0];
    }

    // The order of these members matters. Scope is built from Measurer and Doc takes a pointer to
    // Host, and destruction runs in reverse, so the document and its controls go while the host
    // and the measurer still exist.
    TFixedMeasurer Measurer;
    TMeasurerScope Scope;
    TSubmitHost Host;
    std::unique_ptr<TSectionList> Doc;
    THtmlParser Parser;
};

// Read from the running style, so that expected sizes follow the platform's look instead of one
// fixed number.
int FrameWidth()
{
    return QApplication::style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
}

int BarExtent()
{
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

// Options(2) gives "<option>o0<option>o1". The end tags are left out, so each option ends where
// the next one starts.
std::string Options(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "<option>o" + std::to_string(i);
    return s;
}

} // namespace

// Fixed metrics: Courier New at 10 points is 13 pixels: "A" 8 wide and 14
// high. The default font (8 points) is 11 pixels: "A" 8 wide, 12 high.
TEST_F(FormsDoc, KindsAndSizes)
{
    // A frame stands on both sides, hence twice the width. A memo also has a scroll bar in each
    // direction, so memoOut is added to its width and its height alike.
    const int frame = 2 * FrameWidth();
    const int memoOut = frame + BarExtent();
    // How the numbers arise: a text box is 8 per character plus 5, with 20 characters by default,
    // so 165, and size=3 gives 29. "Submit" measures 39 and the button adds 20, giving 59; a reset
    // button without a caption keeps just the 20. Lists and combo boxes count at least three
    // characters, so "a" is as wide as "abc". Without a usable size, a multiple list shows one row
    // per option, from 1 up to 8: 12 options give 8 rows and a scroll bar, 3 give 3, none gives 1.
    const struct {
        std::string Html;
        // A reference, because type_info objects can't be copied.
        const std::type_info& Kind;
        bool Place; // takes a character place
        // A Height of -1 marks a combo box, whose height comes from the style and is compared with
        // its size hint further down.
        int Width, Height;
    } cases[] = {
        {"<input>", typeid(TEditFormControlObj), true, 165, 20},
        {"<input type=text size=3>", typeid(TEditFormControlObj), true, 29, 20},
        {"<input type=password>", typeid(TEditFormControlObj), true, 165, 20},
        {"<input type=image>", typeid(TEditFormControlObj), true, 165, 20},
        {"<input type=file>", typeid(TEditFormControlObj), true, 165, 20},
        {"<input type=\"TEXT\">", typeid(TEditFormControlObj), true, 165, 20},
        // "Submit": S 8, u 6, b 6, m 11, i 2, t 6.
        {"<input type=submit>", typeid(TButtonFormControlObj), true, 59, 20},
        {"<input type=reset>", typeid(TButtonFormControlObj), true, 20, 20},
        {"<input type=checkbox>", typeid(TCheckBoxFormControlObj), true, 13, 13},
        {"<input type=radio>", typeid(TRadioButtonFormControlObj), true, 13, 14},
        {"<input type=hidden>", typeid(THiddenFormControlObj), false, 0, 0},
        {"<select><option>abcd</select>", typeid(TComboFormControlObj), true, 8 * 4 + 30, -1},
        {"<select size=1><option>a</select>", typeid(TComboFormControlObj), true, 8 * 3 + 30, -1},
        {"<select size=2><option>a</select>", typeid(TListBoxFormControlObj), true, 8 * 3 + 15 + frame,
         2 * 14 + frame},
        {"<select multiple>" + Options(12) + "</select>", typeid(TListBoxFormControlObj), true,
         8 * 3 + 15 + frame + BarExtent(), 8 * 14 + frame},
        {"<select multiple size=0>" + Options(3) + "</select>", typeid(TListBoxFormControlObj), true,
         8 * 3 + 15 + frame, 3 * 14 + frame},
        {"<select multiple size=0></select>", typeid(TListBoxFormControlObj), true, 8 * 3 + 15 + frame,
         1 * 14 + frame},
        {"<textarea></textarea>", typeid(TTextAreaFormControlObj), true, 8 * 30 + 5 + memoOut,
         14 * 5 + 5 + memoOut},
        // Sizes from the page below 1 count as absent, above 1,000 as 1,000.
        {"<input size=0>", typeid(TEditFormControlObj), true, 165, 20},
        {"<input size=-9>", typeid(TEditFormControlObj), true, 165, 20},
        {"<input size=40000>", typeid(TEditFormControlObj), true, 8005, 20},
        {"<select size=-9><option>a</select>", typeid(TComboFormControlObj), true, 54, -1},
        {"<select size=40000><option>a</select>", typeid(TListBoxFormControlObj), true, 8 * 3 + 15 + frame,
         1000 * 14 + frame},
        {"<textarea rows=0 cols=0></textarea>", typeid(TTextAreaFormControlObj), true, 8 * 30 + 5 + memoOut,
         14 * 5 + 5 + memoOut},
        {"<textarea rows=-9 cols=-9></textarea>", typeid(TTextAreaFormControlObj), true, 8 * 30 + 5 + memoOut,
         14 * 5 + 5 + memoOut},
        {"<textarea rows=40000 cols=40000></textarea>", typeid(TTextAreaFormControlObj), true,
         8 * 1000 + 5 + memoOut, 14 * 1000 + 5 + memoOut},
    };
    for (const auto& c : cases) {
        // Each case needs a new document; controls of the previous one would otherwise add to the
        // counts checked below.
        Doc = std::make_unique<TSectionList>(&Host, nullptr);
        Style();
        Parse(c.Html);
        Layout();
        // Most cases have no FORM tag, and yet their control belongs to a form: the document makes
        // one for it.
        ASSERT_EQ(Doc->Forms.Count(), 1) << c.Html;
        const ThtmlForm& form = *Doc->Form(0);
        ASSERT_EQ(form.Controls.Count(), 1) << c.Html;
        TFormControlObj* control = form.Control(0);
        // Dereferencing gives the dynamic type, so this demands the exact class; a cast would also
        // accept a derived one.
        EXPECT_EQ(typeid(*control), c.Kind) << c.Html;
        const auto* block = dynamic_cast<const TSection*>(Doc->Block(0));
        ASSERT_NE(block, nullptr);
        // A placed control stands in the text as one character. A hidden input has no character,
        // no entry in the block and no share in VisibleCount, though the form still lists it for
        // submission.
        EXPECT_EQ(block->CharCount, c.Place ? 1 : 0) << c.Html;
        EXPECT_EQ(block->Controls->Count(), c.Place ? 1 : 0) << c.Html;
        EXPECT_EQ(form.VisibleCount, c.Place ? 1 : 0) << c.Html;
        EXPECT_EQ(control->ControlWidth(), c.Width) << c.Html;
        if (c.Height >= 0) {
            EXPECT_EQ(control->ControlHeight(), c.Height) << c.Html;
        }
        // The window takes the size layout gave, at top -400, hidden; a
        // bare document gives it no parent.
        QWidget* w = ::WindowOf(*control);
        if (!c.Place) {
            EXPECT_EQ(w, nullptr);
            continue;
        }
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), QRect(0, -400, c.Width, control->ControlHeight())) << c.Html;
        EXPECT_EQ(w->parentWidget(), nullptr);
        EXPECT_TRUE(w->isHidden());
        // The height isn't in the table, so the control must agree with what the combo box itself
        // asks for.
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            EXPECT_EQ(control->ControlHeight(), combo->sizeHint().height()) << c.Html;
        }
        if (auto* list = qobject_cast<QListWidget*>(w)) {
            // The frame and any scroll bar must be fully accounted for, or the last row would be
            // cut. With size=2 the viewport is 28 high, two rows of 14.
            EXPECT_EQ(list->viewport()->height() % 14, 0) << "whole rows: " << c.Html;
            if (list->count() > 0) {
                EXPECT_EQ(list->visualItemRect(list->item(0)).height(), 14) << c.Html;
            }
        }
    }
}

TEST_F(FormsDoc, WindowsTakeTheControlsState)
{
    // Indexes used below: 0 password box, 1 check box, 2 radio button, 3 list, 4 combo box, 5
    // memo, 6 submit button, 7 and 8 the boxes with a MAXLENGTH of 0 and -2.
    Parse("<input name=t value=\"abcdefgh\" maxlength=3 type=password>"
          "<input type=checkbox checked><input type=radio>"
          "<select multiple size=4><option>a<option selected>b<option>c<option selected>d</select>"
          "<select><option>x<option selected>y<option>z</select>"
          "<textarea>l1\nl2\nl3</textarea><input type=submit value=Go><input maxlength=0>"
          "<input maxlength=-2>");
    Layout();
    // The eight characters exceed MAXLENGTH, so this box can't rely on QLineEdit's own maximum
    // length, which would cut the text to three.
    auto* edit = WindowOf<QLineEdit>(0, 0);
    ASSERT_NE(edit, nullptr);
    // A VALUE longer than MAXLENGTH stays whole; typing stops at the limit.
    EXPECT_EQ(edit->text(), "abcdefgh");
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    // The mask character is a style hint; the edit is passed along so that the answer is the one
    // for this widget.
    EXPECT_EQ(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit), '*');
    // Fixed metrics turn the 10 points of the control font into 13 pixels.
    EXPECT_EQ(edit->font().pixelSize(), 13);
    // The caret goes to the end, so an accepted key would append its x and show in the text. The
    // box is already over its limit, so the key must change nothing.
    edit->end(false);
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
        QApplication::sendEvent(edit, &press);
    }
    EXPECT_EQ(edit->text(), "abcdefgh");
    // Text over the limit can still be shortened by editing.
    edit->backspace();
    EXPECT_EQ(edit->text(), "abcdefg");
    edit->clear();
    // Each event carries its own text, and that is what gets typed; the key code stays the same.
    // The first three fit the limit and "s" is refused.
    for (const char* k : {"p", "q", "r", "s"}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, k);
        QApplication::sendEvent(edit, &press);
    }
    EXPECT_EQ(edit->text(), "pqr");
    EXPECT_TRUE(WindowOf<QCheckBox>(0, 1)->isChecked());
    auto* list = WindowOf<QListWidget>(0, 3);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    ASSERT_EQ(list->count(), 4);
    EXPECT_FALSE(list->item(0)->isSelected());
    EXPECT_TRUE(list->item(1)->isSelected());
    EXPECT_TRUE(list->item(3)->isSelected());
    auto* combo = WindowOf<QComboBox>(0, 4);
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(combo->currentText(), "y");
    auto* memo = WindowOf<QPlainTextEdit>(0, 5);
    ASSERT_NE(memo, nullptr);
    // Each line ends with a line end, the last one too.
    EXPECT_EQ(memo->toPlainText().toStdString(), "l1\nl2\nl3\n");
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // Filling the memo must not leave the caret at the end, or the view would open scrolled down.
    EXPECT_EQ(memo->textCursor().position(), 0);
    EXPECT_EQ(WindowOf<QPushButton>(0, 6)->text(), "Go");
    // MAXLENGTH of 0 or less sets no limit.
    for (const int index : {7, 8}) {
        auto* open = WindowOf<QLineEdit>(0, index);
        for (int i = 0; i < 40; ++i) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
            QApplication::sendEvent(open, &press);
        }
        EXPECT_EQ(open->text().size(), 40);
    }
}

// The pairs of each class, in control order, with the button's pair last;
// the same with and without windows.
TEST_F(FormsDoc, SubmissionPairs)
{
    // In the cases without a FORM tag the method is "Get" and the action empty. An unchecked box
    // sends nothing and a checked one without a value sends On. An option sends its VALUE, or its
    // text if it has none. A multiple list sends a pair per selected option; a single one with two
    // SELECTED options sends the last, so l=c. A SELECT without options and an empty TEXTAREA send
    // nothing. In the stale value case the option with value x has no text, and what is sent is b.
    const struct {
        std::string Html;
        std::string Sent;
    } cases[] = {
        {"<form action=a method=post><input type=hidden name=h value=v><input name=t value=x>"
         "<input type=checkbox name=c><input type=checkbox name=d checked>"
         "<input type=radio name=r value=1><input type=radio name=r value=2 checked></form>",
         "post a: h=v t=x d=On r=2"},
        {"<select name=s><option value=1>a<option selected>b</select>"
         "<select name=m multiple><option value=1 selected>a<option>b<option selected>c</select>"
         "<select name=l size=3><option>a<option selected>b<option selected>c</select>",
         "Get : s=b m=1 m=c l=c"},
        // A SELECT with no SELECTED option sends its first.
        {"<select name=s><option value=1>a<option>b</select><select name=e></select>", "Get : s=1"},
        {"<textarea name=t>line1\nline2\nline3</textarea><textarea name=e></textarea>"
         "<textarea name=u>\n\n</textarea>",
         "Get : t=line1 t=line2 t=line3 u= u="},
        // Names may be empty: "=" joins all the same.
        {"<input value=v><input type=checkbox checked>", "Get : =v =On"},
        // Stale option values do not pass on.
        {"<select name=s><option value=x><option>b</select>", "Get : s=b"},
        // Items past the 16-bit range are sent as well.
        {"<select name=s multiple>" + Options(40000) + "<option selected>last</select>", "Get : s=last"},
    };
    // The first pass reads the controls' own state, the second reads it through windows. Both must
    // give the same line, as a form may be submitted before some of its controls were ever shown.
    for (const bool windows : {false, true}) {
        for (const auto& c : cases) {
            Doc = std::make_unique<TSectionList>(&Host, nullptr);
            Style();
            Parse(c.Html);
            if (windows)
                MakeWindows();
            EXPECT_EQ(Submit(), c.Sent) << c.Html << (windows ? " (windows)" : "");
        }
    }
}

// A memo sends one pair per line as the content's line ends cut it: a line
// end closes a line, empty or not, and text after the last one is a line too.
TEST_F(FormsDoc, MemoSendsEachLineItWasGiven)
{
    // A carriage return and line feed count as one line end, so two of them give two empty lines
    // like "\n\n". A line end right at the start is kept as an empty line: "\na" sends u= and then
    // u=a. A final line end adds nothing: "a\n" sends the same as "a".
    const struct {
        const char* Content;
        const char* Sent;
    } cases[] = {
        {"", "Get :"},
        {"\n", "Get : u="},
        {"\n\n", "Get : u= u="},
        {"\r\n\r\n", "Get : u= u="},
        {"a", "Get : u=a"},
        {"a\n", "Get : u=a"},
        {"a\n\n", "Get : u=a u="},
        {"\na", "Get : u= u=a"},
        {"a\nb", "Get : u=a u=b"},
        {"a\n\nb\n", "Get : u=a u= u=b"},
    };
    for (const bool windows : {false, true}) {
        for (const auto& c : cases) {
            Doc = std::make_unique<TSectionList>(&Host, nullptr);
            Style();
            Parse(std::string("<textarea name=u>") + c.Content + "</textarea>");
            if (windows)
                MakeWindows();
            EXPECT_EQ(Submit(), c.Sent) << '"' << c.Content << '"' << (windows ? " (windows)" : "");
            // The reset check edits the window's text, so it needs the pass that has windows.
            if (!windows)
                continue;
            // Reset brings back the same lines after an edit.
            WindowOf<QPlainTextEdit>(0, 0)->setPlainText("edited");
            // Called on the control itself, without the form's reset. The lines must come from the
            // initial content, since the window now holds just "edited".
            Control(0, 0)->ResetToInitial();
            EXPECT_EQ(Submit(), c.Sent) << '"' << c.Content << "\" after reset";
        }
    }
}

TEST_F(FormsDoc, ButtonsSubmitAndReset)
{
    // Indexes used below: 0 text box, 1 check box, 2 combo box, 3 list, 4 memo, 5 and 6 the radio
    // buttons, 7 the submit button named go, 8 the nameless one, 9 reset.
    Parse("<input name=t value=a><input type=checkbox name=c checked>"
          "<select name=s><option>x<option selected>y</select>"
          "<select name=m multiple><option selected>p<option>q</select>"
          "<textarea name=x>one</textarea><input type=radio name=r checked value=1>"
          "<input type=radio name=r value=2>"
          "<input type=submit name=go value=Go><input type=submit value=Nameless><input type=reset>");
    Layout();
    EXPECT_EQ(Doc->Form(0)->VisibleCount, 10);
    WindowOf<QLineEdit>(0, 0)->setText("changed");
    // The box starts checked, so one click turns it off and its pair disappears from the
    // submission.
    WindowOf<QCheckBox>(0, 1)->click();
    WindowOf<QComboBox>(0, 2)->setCurrentIndex(0);
    auto* multi = WindowOf<QListWidget>(0, 3);
    // Selecting q doesn't deselect p in a list with extended selection; without this line both m=p
    // and m=q would be sent.
    multi->item(0)->setSelected(false);
    multi->item(1)->setSelected(true);
    WindowOf<QPlainTextEdit>(0, 4)->setPlainText("two\nthree\n");
    // The window of a radio button is a panel, so the click has to go to the button inside it. It
    // also turns off the first button, and r=2 is the one pair for r.
    Window(0, 6)->findChild<QRadioButton*>()->click();
    WindowOf<QPushButton>(0, 7)->click();
    // Without a viewer the submission reaches the host during the click, so no events need to be
    // processed first.
    ASSERT_EQ(Host.Submitted.size(), 1u);
    EXPECT_EQ(Host.Submitted[0], "Get : t=changed s=x m=q x=two x=three r=2 go=Go");
    // A nameless submit button sends only the controls' pairs.
    WindowOf<QPushButton>(0, 8)->click();
    ASSERT_EQ(Host.Submitted.size(), 2u);
    EXPECT_EQ(Host.Submitted[1], "Get : t=changed s=x m=q x=two x=three r=2");
    // Reset restores every control; a reset button submits nothing.
    WindowOf<QPushButton>(0, 9)->click();
    EXPECT_EQ(Host.Submitted.size(), 2u);
    EXPECT_EQ(WindowOf<QLineEdit>(0, 0)->text(), "a");
    // The pairs show what reset restored: c=On is back, and s, m, x and r have their values from
    // the page again.
    EXPECT_EQ(Submit(), "Get : t=a c=On s=y m=p x=one r=1");
    EXPECT_EQ(WindowOf<QPlainTextEdit>(0, 4)->textCursor().position(), 0);
    // Without a receiver a submission is dropped.
    Host.Receiving = false;
    EXPECT_EQ(Submit(), "(none)");
}

TEST_F(FormsDoc, RadioGroups)
{
    // Names differ in case on purpose: Color and COLOR make one group, while size is another. The
    // second form reuses the name color and must stay apart.
    Parse("<form><input type=radio name=Color value=a checked><input type=radio name=COLOR value=b>"
          "<input type=radio name=size value=s checked><input type=radio value=n></form>"
          "<form><input type=radio name=color value=c checked><input type=radio value=e checked>"
          "<input type=reset></form>");
    MakeWindows();
    auto radio = [&](int form, int index) { return Window(form, index)->findChild<QRadioButton*>(); };
    // Qt's automatic exclusion works among buttons with the same parent and knows nothing of form
    // names. It is off, so the exclusion seen below comes from the controls.
    EXPECT_FALSE(radio(0, 0)->autoExclusive());
    radio(0, 1)->click();
    // Turning on b turned off a, although the names differ in case. The pair carries the name as
    // that button's own tag spells it, hence COLOR here and Color after the reset. The nameless
    // button is still off and sends nothing.
    EXPECT_EQ(Submit(0), "Get : COLOR=b size=s");
    EXPECT_EQ(Submit(1), "Get : color=c =e") << "other forms keep their groups";
    // A click on a checked button keeps it checked.
    radio(0, 1)->click();
    // With automatic exclusion off, a plain checkable button would be switched off by this second
    // click, so the control has to hold it on.
    EXPECT_TRUE(radio(0, 1)->isChecked());
    // Nameless buttons form a group of their own.
    radio(0, 3)->click();
    // The nameless button joined neither of the named groups: b and s are still on.
    EXPECT_EQ(Submit(0), "Get : COLOR=b size=s =n");
    radio(1, 0)->click();
    EXPECT_EQ(Submit(1), "Get : color=c =e");
    static_cast<QPushButton*>(Window(1, 2))->click();
    // Nothing in this form had changed from its initial state, so the reset must leave both groups
    // as they were.
    EXPECT_EQ(Submit(1), "Get : color=c =e");
    Doc->Form(0)->ResetControls();
    EXPECT_EQ(Submit(0), "Get : Color=a size=s");
}

// Page Up, Page Down, End and Home go on to the host, also from a window.
TEST_F(FormsDoc, PageKeysGoToTheHost)
{
    Parse("<form><input name=a><input name=b></form>");
    // The key is a copy because ControlKeyDown takes it by reference and could change it. The
    // space, the left arrow and Enter (13) are in the list to show that they are not passed on;
    // Enter doesn't submit either, as this form has two text boxes.
    for (uint16_t key : {uint16_t(0x20), VK_PRIOR, VK_NEXT, VK_END, VK_HOME, VK_LEFT, uint16_t(13)}) {
        Doc->Form(0)->ControlKeyDown(Control(0, 0), key);
        EXPECT_NE(key, 0) << "the key is kept";
    }
    EXPECT_EQ(Host.Keys, (std::vector<uint16_t>{VK_PRIOR, VK_NEXT, VK_END, VK_HOME}));
    // The same way in through a real window: the widget's key event must arrive at the host as the
    // key code.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(WindowOf<QLineEdit>(0, 1), &down);
    EXPECT_EQ(Host.Keys.back(), VK_NEXT);
    // Four keys came from the direct calls, so five means the window's key arrived exactly once.
    EXPECT_EQ(Host.Keys.size(), 5u);
}

TEST_F(FormsDoc, EnterSubmitsTheOnlyTextBox)
{
    const struct {
        const char* Html;
        // 13 is Enter and 34 is Page Down. Enter submits if the text box is the only visible
        // control: the hidden input in the first case doesn't count, the second text box in the
        // next one does. Enter in a memo doesn't submit.
        uint16_t Key;
        int Index;
        size_t Sent;
    } cases[] = {
        {"<form action=x><input name=a value=1><input type=hidden name=h value=2></form>", 13, 0, 1},
        {"<form><input name=a><input name=b></form>", 13, 0, 0},
        {"<form><textarea name=m>t</textarea></form>", 13, 0, 0},
        {"<form><input name=a></form>", 34, 0, 0},
    };
    for (const auto& c : cases) {
        Doc = std::make_unique<TSectionList>(&Host, nullptr);
        Style();
        Parse(c.Html);
        Host.Submitted.clear();
        // The cases are constant and the call takes a reference, so it gets its own variable,
        // which is then compared with the original.
        uint16_t key = c.Key;
        Doc->Form(0)->ControlKeyDown(Control(0, c.Index), key);
        EXPECT_EQ(key, c.Key) << "the key is kept";
        EXPECT_EQ(Host.Submitted.size(), c.Sent) << c.Html;
    }
    // The last case sent nothing, so the list is empty here; the count of 1 below relies on that.
    EXPECT_EQ(Host.Submitted.size(), 0u);
    Doc = std::make_unique<TSectionList>(&Host, nullptr);
    Style();
    Parse("<form action=x><input name=a value=1><input type=hidden name=h value=2></form>");
    auto* edit = WindowOf<QLineEdit>(0, 0);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
    ASSERT_EQ(Host.Submitted.size(), 1u);
    // The hidden input is passed over when visible controls are counted, but its pair is sent.
    EXPECT_EQ(Host.Submitted[0], "Get x: a=1 h=2");
}

// A window is deleted once, whether the form or the panel goes first, and
// never inside its own handler.
TEST_F(FormsDoc, WindowsLiveAsLongAsTheirControls)
{
    auto panel = std::make_unique<TPaintPanel>(nullptr, nullptr);
    // With a panel's handle the windows become children of that panel; the other documents in
    // these tests pass null and their windows have no parent.
    Doc = std::make_unique<TSectionList>(&Host, WindowHandleOf(panel.get()));
    Style();
    Parse("<input><input type=radio>");
    // A QPointer turns null when its widget is deleted, which lets the test watch windows it
    // doesn't own.
    QPointer<QWidget> first = Window(0, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parentWidget(), panel.get());
    // Deleting the panel deletes its child widgets while their controls still exist. The controls
    // must notice this, or the Doc.reset below would delete the same windows again.
    panel.reset();
    EXPECT_TRUE(first.isNull());
    Doc.reset(); // the controls' windows went with the panel

    Doc = std::make_unique<TSectionList>(&Host, nullptr);
    Style();
    Parse("<input><input type=submit><input type=radio>");
    QPointer<QWidget> edit = Window(0, 0);
    ASSERT_TRUE(edit);
    // The opposite order: the controls go first and take their windows with them, at once, as no
    // handler is running.
    Doc->Clear();
    EXPECT_TRUE(edit.isNull());

    // A receiver that drops the page while the button's click runs.
    Parse("<input type=submit name=a value=b><input type=radio>");
    // The cleared document is filled again without a new one being made.
    QPointer<QWidget> button = Window(0, 0);
    QPointer<QWidget> radio = Window(0, 1);
    // Clear destroys the control whose button is being clicked, so after this the click returns
    // through a widget that no longer has a control.
    Host.OnSubmit = [&] { Doc->Clear(); };
    static_cast<QPushButton*>(button.data())->click();
    // The lambda refers to this test's document, so it is removed before anything else can submit.
    Host.OnSubmit = nullptr;
    ASSERT_EQ(Host.Submitted.size(), 1u);
    EXPECT_EQ(Doc->Forms.Count(), 0);
    // The radio button's window isn't running a handler, so it goes at once. The clicked button
    // has to outlive its click and is just hidden until later.
    EXPECT_TRUE(radio.isNull());
    ASSERT_FALSE(button.isNull()) << "deleted inside its own handler";
    EXPECT_TRUE(button->isHidden());
    // A deferred deletion waits for an event loop, and none runs here, so the posted deletions are
    // asked for by type; a null receiver means those of all objects.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(button.isNull());
}
