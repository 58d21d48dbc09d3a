// Forms, form controls and image maps as the parser builds them, through the
// document dump.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "DosPath.h"
#include "ParsedDoc.h"

namespace {

#define CTL "S0 a1: [12]\"{ctl}\"\n"
#define IMPLICIT "form \"Get\" \"\"\n"

} // namespace

TEST(FormsParser, SelectOptions)
{
    const TParseCase cases[] = {
        {"<select name=s><option>a<option selected>b<option value=x>c</select>",
         CTL IMPLICIT "  combo \"s\": \"a\" \"b\"* \"c\"=\"x\"\n"},
        // An option without text is dropped, and so is text between options.
        {"<select><option><option>b</option>lost<option> c  d </select>",
         CTL IMPLICIT "  combo \"\": \"b\" \"c d\"\n"},
        // The value and SELECTED of a dropped option do not pass to the next.
        {"<select><option value=x selected><option>b</select>", CTL IMPLICIT "  combo \"\": \"b\"\n"},
        {"<select><option value=x></option><option>b</select>", CTL IMPLICIT "  combo \"\": \"b\"\n"},
        // Tags inside SELECT are dropped; an option's text is cut at 80.
        {"<select><option><b>a</b>&amp;b</select>z",
         "S0 a1: [12]\"{ctl}z\"\n" IMPLICIT "  combo \"\": \"a&b\"\n"},
        // SIZE above 1 or MULTIPLE give a list box.
        {"<select size=2 multiple><option>a</select>", CTL IMPLICIT "  list \"\" rows2 multiple: \"a\"\n"},
        // Unclosed: up to the end of input.
        {"<select><option>a<option>b", CTL IMPLICIT "  combo \"\": \"a\" \"b\"\n"},
    };
    RunCases(cases);
    TParsedDoc t;
    t.Parse("<select><option>" + std::string(100, 'q') + "</select>");
    ASSERT_EQ(t.Doc.Forms.Count(), 1);
    auto* list = dynamic_cast<TListBoxFormControlObj*>(t.Doc.Form(0)->Control(0));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Options[0], std::string(80, 'q'));
    EXPECT_EQ(list->LongestOption, 80);
}

TEST(FormsParser, TextAreaContentIsLiteral)
{
    const TParseCase cases[] = {
        {"<textarea name=t>&amp; <b>bold</b></textarea>",
         CTL IMPLICIT "  memo \"t\" 5x30: \"&amp; <b>bold</b>\"\n"},
        {"<textarea>a\nb\nc</textarea>", CTL IMPLICIT "  memo \"\" 5x30: \"a\" \"b\" \"c\"\n"},
        {"<textarea>\na\n</textarea>", CTL IMPLICIT "  memo \"\" 5x30: \"\" \"a\"\n"},
        {"<textarea>a<!-- gone -->b\tc</textarea>", CTL IMPLICIT "  memo \"\" 5x30: \"ab c\"\n"},
        // The end tag in any case; the rest of its tag is skipped.
        {"<textarea>a</TextArea junk>b", "S0 a1: [12]\"{ctl}b\"\n" IMPLICIT "  memo \"\" 5x30: \"a\"\n"},
        {"<textarea>a</textareax>b</TEXTAREA>", CTL IMPLICIT "  memo \"\" 5x30: \"a</textareax>b\"\n"},
        // A '<' that runs to the end of input ends the content there.
        {"<textarea>a<bcd", CTL IMPLICIT "  memo \"\" 5x30: \"a<bcd\"\n"},
        {"<textarea>a</textarea", CTL IMPLICIT "  memo \"\" 5x30: \"a\"\n"},
        // /TEXTAREA outside a TEXTAREA is dropped.
        {"a</textarea>b", "S0 a1: [12]\"ab\"\n"},
        {"<textarea rows=2 cols=7></textarea>", CTL IMPLICIT "  memo \"\" 2x7:\n"},
    };
    RunCases(cases);
}

TEST(FormsParser, FormsAndTheirControls)
{
    const TParseCase cases[] = {
        // Controls outside FORM share one form until the next FORM.
        {"<input name=a><form action=x><input name=b></form><input name=c><input name=d>",
         "S0 a1: [12]\"{ctl}{ctl}{ctl}{ctl}\"\n" IMPLICIT "  edit \"a\"=\"\" size20\n"
         "form \"Get\" \"x\"\n  edit \"b\"=\"\" size20\n" IMPLICIT
         "  edit \"c\"=\"\" size20\n  edit \"d\"=\"\" size20\n"},
        {"<form method=POST></form><form method=DELETE></form><form method=post action=\"a b\">",
         "S0 a1: [12]\"\"\nform \"POST\" \"\"\nform \"DELE\" \"\"\nform \"post\" \"a b\"\n"},
        // In a list item the control joins the item's block.
        {"<ul><li>a<input name=i></ul>",
         "S0 a1: [12]\"\"\nul1: [12]\"a{ctl}\"\n" IMPLICIT "  edit \"i\"=\"\" size20\n"},
        // Hidden inputs take no place.
        {"a<input type=hidden name=h value=v>b", "S0 a1: [12]\"ab\"\n" IMPLICIT "  hidden \"h\"=\"v\"\n"},
        {"<input type=submit><input type=reset><input type=checkbox checked name=c>"
         "<input type=radio name=r value=1><input type=password maxlength=4 size=3>",
         "S0 a1: [12]\"{ctl}{ctl}{ctl}{ctl}{ctl}\"\n" IMPLICIT "  submit \"\"=\"Submit\"\n"
         "  reset \"\"=\"\"\n  checkbox \"c\"=\"On\" checked\n  radio \"r\"=\"1\"\n"
         "  edit \"\"=\"\" size3 max4 password\n"},
    };
    RunCases(cases);
}

TEST(FormsParser, Maps)
{
    const TParseCase cases[] = {
        {"a<map name=nav><area coords=0,0,5,5 href=x>text<area shape=circle coords=5,5,2></map>b",
         "S0 a1: [12]\"ab\"\nmap \"NAV\" 2\n"},
        {"<map><area coords=1,2><area coords=1,2,3,4></map>", "S0 a1: [12]\"\"\nmap \"\" 1\n"},
        // A MAP that never ends is dropped.
        {"<map name=m><area coords=1,2,3,4>text", "S0 a1: [12]\"\"\n"},
    };
    RunCases(cases);
}

TEST(FormsParser, ControlsAndMapsInPreformattedText)
{
    const TParseCase cases[] = {
        {"<pre>a<input name=t>b<select><option> o </select>c<textarea>l</textarea>d"
         "<form method=post><map name=m><area coords=0,0,1,1></map>e</form>f<input>\n</pre>",
         "S0 a1: [12]\"\"\npre0: [10F]\"a{ctl}b{ctl}c{ctl}def{ctl}\"\npre0: [10F]\" \"\n" IMPLICIT
         "  edit \"t\"=\"\" size20\n  combo \"\": \"o\"\n  memo \"\" 5x30: \"l\"\n"
         "form \"post\" \"\"\n" IMPLICIT "  edit \"\"=\"\" size20\nmap \"M\" 1\n"},
        // An unclosed MAP in PRE runs to the end and is dropped.
        {"<pre>a<map><area coords=1,2,3,4>b", "S0 a1: [12]\"\"\npre0: [10F]\"a\"\n"},
    };
    RunCases(cases);
}

TEST(FormsParser, ControlsInTableCells)
{
    const TParseCase cases[] = {
        {"<form action=t><table><tr><td>a<input name=x><td><select name=s><option>o</select>"
         "<textarea name=m>l</textarea></table></form>",
         "S0 a1: [12]\"\"\ntable a1 sp3 in1\n  row\n    cell v1\n      S0 a1: [12]\"a{ctl}\"\n"
         "    cell v1\n      S0 a1: [12]\"{ctl}{ctl}\"\nform \"Get\" \"t\"\n  edit \"x\"=\"\" size20\n"
         "  combo \"s\": \"o\"\n  memo \"m\" 5x30: \"l\"\n"},
        // A FORM between cells is dropped as markup there is; a MAP in a cell
        // joins the page's maps.
        {"<table><tr><form><td><input><map name=m><area coords=0,0,1,1></map></table>",
         "S0 a1: [12]\"\"\ntable a1 sp3 in1\n  row\n    cell v1\n      S0 a1: [12]\"{ctl}\"\n" IMPLICIT
         "  edit \"\"=\"\" size20\nmap \"M\" 1\n"},
    };
    RunCases(cases);
}

// An open comment inside SELECT or TEXTAREA: the file entry keeps the page,
// and the options and lines read before it reach the control.
TEST(FormsParser, OpenCommentKeepsWhatWasRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* Html;
        int Pairs;
        const char* Submitted;
    } cases[] = {
        {"<select name=s><option>a<option>b<!", 1, "s=a"},
        {"<select name=s><option>a<option selected>b<option>c<!", 2, "s=b"},
        {"<textarea name=t>l1\nl2<!", 1, "t=l1"},
        {"<textarea name=t>l1\nl2\nl3<!", 2, "t=l1 t=l2"},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath("page.htm");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.Html);
        f.close();
        TParsedDoc t;
        t.Parser.ParseFileAsHtml(&t.Doc, nullptr, HostToDosPath(path.toStdString()));
        EXPECT_TRUE(t.Parser.ParsedOpenComment);
        ASSERT_EQ(t.Doc.Forms.Count(), 1) << c.Html;
        TFormControlObj* control = t.Doc.Form(0)->Control(0);
        int count = 0;
        std::string pair, pairs;
        for (int32_t i = 0; control->SubmitPair(i, pair); ++i) {
            ++count;
            if (!pair.empty())
                pairs += (pairs.empty() ? "" : " ") + pair;
        }
        EXPECT_EQ(count, c.Pairs) << c.Html;
        EXPECT_EQ(pairs, c.Submitted) << c.Html;
    }
}
