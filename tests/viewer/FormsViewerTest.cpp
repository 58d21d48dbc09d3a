// Form controls in a loaded viewer: where their windows stand, what a scroll
// leaves shown, the next page, submission through OnFormSubmit, the page
// keys a text box hands on, and a picture's map written in the page.
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "DocModelTestUtil.h"
#include "FormWindows.h"
#include "PageViewerTestUtil.h"
#include "SamplePictures.h"

namespace {

class FormsViewer : public ViewerFixture {
protected:
    // Every control of the document with the block and line it stands in.
    struct TPlaced {
        TFormControlObj* Control;
        QRect Expected; // panel coordinates the layout gives
        int Baseline;
        int TextBottom;
    };
    std::vector<TPlaced> Placed()
    {
        std::vector<TPlaced> out;
        AddPlaced(*V->Document, out);
        return out;
    }
    // The controls of the cell's text blocks, also inside tables.
    void AddPlaced(const TCell& cell, std::vector<TPlaced>& out)
    {
        TCanvas& canvas = V->PaintPanel->Canvas();
        for (int b = 0; b < cell.Count(); ++b) {
            if (auto* t = dynamic_cast<ThtmlTable*>(cell.Block(b))) {
                for (int r = 0; r < t->TableRows.Count(); ++r)
                    for (int c = 0; c < t->Row(r)->Count(); ++c)
                        if (t->Row(r)->Cell(c)->OwnsBody())
                            AddPlaced(*t->Row(r)->Cell(c)->Body, out);
                continue;
            }
            auto* s = dynamic_cast<TSection*>(cell.Block(b));
            if (!s)
                continue;
            int32_t top = s->PaintTop - V->Document->ScrollY;
            for (int i = 0; i < s->TextLines.Count(); ++i) {
                const LineRec* line = s->TextLines.At<LineRec>(i);
                const int32_t start = static_cast<int32_t>(line->Start - s->TextBuffer.get());
                const int32_t bottom = top + line->SpaceAbove + line->TextHeight;
                for (int32_t p = start; p < start + line->Length; ++p) {
                    TFormControlObj* c = s->ControlAt(p);
                    if (!c)
                        continue;
                    const int32_t x = line->DrawX + s->MeasureText(canvas, start, p - start, false);
                    const int32_t h = c->ControlHeight();
                    const int32_t y = c->MiddleAlign ? bottom - line->Descent - h : bottom - h;
                    out.push_back({c, QRect(x, y, c->ControlWidth(), h), bottom - line->Descent, bottom});
                }
                top += line->SpaceAbove + line->TextHeight + line->SpaceBelow;
            }
        }
    }
    // Each control in view is shown where the layout puts it, and every
    // window shown stands there (the others are hidden).
    void ExpectPlaced(const char* when)
    {
        const QRect panel = V->PaintPanel->rect();
        int shown = 0;
        for (const TPlaced& p : Placed()) {
            QWidget* w = p.Control->HasWindow() ? WindowOf(*p.Control) : nullptr;
            if (p.Expected.intersects(panel)) {
                ASSERT_NE(w, nullptr) << when << " " << p.Control->Name;
                EXPECT_FALSE(w->isHidden()) << when << " " << p.Control->Name;
                ++shown;
            }
            if (w && !w->isHidden()) {
                EXPECT_EQ(w->geometry(), p.Expected) << when << " " << p.Control->Name;
            }
        }
        EXPECT_GT(shown, 0) << when;
    }
    static std::string Lines(int n)
    {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += "<br>line " + std::to_string(i);
        return s;
    }
    std::vector<std::string> Submitted;
    void Record()
    {
        V->SetOnFormSubmit([this](TPageViewer&, const std::string& action, const std::string& method,
                                  std::unique_ptr<TStringList> results) {
            std::string line = method + " " + action + ":";
            for (int i = 0; i < results->Count(); ++i)
                line += " " + results->Strings(i);
            Submitted.push_back(line);
        });
    }
};

TEST_F(FormsViewer, ControlsStandOnTheirLines)
{
    TVisualGuard guard([this] { return Paint(); });
    std::string page = "<body bgcolor=#FFFFFF><form>";
    for (int i = 0; i < 12; ++i)
        page += "<p>Row " + std::to_string(i) + " <input type=checkbox name=c" + std::to_string(i) +
            "> x <input name=t" + std::to_string(i) + " size=4> y <input type=radio name=r" +
            std::to_string(i) + "> <select name=s" + std::to_string(i) +
            "><option>one</select> <input type=submit name=b" + std::to_string(i) + ">\n";
    page += "<p><textarea name=m rows=2></textarea><select size=3 name=l><option>a<option>b"
            "</select><table border=1><tr><td>cell <input name=x size=3>"
            "<td><input type=radio name=y><select name=z><option>q</select></table></form></body>";
    V->OpenHtmlFile(Write("page.htm", page));
    V->show();
    Paint();
    // Check boxes and radio buttons on the baseline, the rest on the text bottom.
    const std::vector<TPlaced> placed = Placed();
    ASSERT_EQ(placed.size(), 12u * 5 + 2 + 3);
    for (const TPlaced& p : placed) {
        const int bottom = p.Expected.bottom() + 1;
        EXPECT_EQ(bottom, p.Control->MiddleAlign ? p.Baseline : p.TextBottom) << p.Control->Name;
        EXPECT_EQ(p.Control->MiddleAlign,
                  p.Control->IsRadioButton() || dynamic_cast<TCheckBoxFormControlObj*>(p.Control));
    }
    ExpectPlaced("at the top");
    // Controls below the view have not made their windows yet.
    EXPECT_FALSE(placed.back().Control->HasWindow());
    // An arrow scroll moves the panel's pixels and paints the strip it uncovers.
    const size_t scrolls = V->Scrolls.size();
    Key(VK_DOWN);
    ASSERT_GT(V->Document->ScrollY, 0);
    ASSERT_EQ(V->Scrolls.size(), scrolls + 1);
    QApplication::processEvents();
    ExpectPlaced("after an arrow scroll");
    Key(VK_NEXT);
    QApplication::processEvents();
    ExpectPlaced("after a page scroll");
    V->HScrollBar->setRange(0, 50);
    Key(VK_RIGHT);
    QApplication::processEvents();
    ExpectPlaced("after a sideways scroll");
    // The radio panel takes the page's colour.
    for (const TPlaced& p : Placed()) {
        if (p.Control->IsRadioButton() && p.Control->HasWindow()) {
            EXPECT_EQ(WindowOf(*p.Control)->palette().color(QPalette::Window), QColor(255, 255, 255));
        }
    }
    // The next page leaves the panel without child widgets.
    V->OpenHtmlFile(Write("next.htm", "<p>Next page"));
    Paint();
    EXPECT_TRUE(V->PaintPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty());
}

TEST_F(FormsViewer, SubmitClickAndEnter)
{
    Record();
    V->OpenHtmlFile(Write("page.htm",
                          "<form action=go.cgi method=post><input name=t value=v>"
                          "<input type=hidden name=h value=1>"
                          "<input type=submit name=b value=OK></form>"
                          "<form action=one><input name=a value=x>"
                          "<input type=hidden name=h value=1></form>"
                          "<form action=two><input name=a><input name=z></form>"));
    V->show();
    Paint();
    auto* button = qobject_cast<QPushButton*>(WindowOf(*V->Document->Form(0)->Control(2)));
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_TRUE(Submitted.empty()) << "delivered after the click";
    QApplication::processEvents();
    ASSERT_EQ(Submitted.size(), 1u);
    EXPECT_EQ(Submitted[0], "post go.cgi: t=v h=1 b=OK");
    // Enter in the only visible control, a text box, submits its form; with
    // a second visible control it does not.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    for (const int form : {0, 1, 2})
        QApplication::sendEvent(WindowOf(*V->Document->Form(form)->Control(0)), &enter);
    QApplication::processEvents();
    ASSERT_EQ(Submitted.size(), 2u);
    EXPECT_EQ(Submitted[1], "Get one: a=x h=1");
}

// Page keys in a text box or memo reach the viewer once; the control also
// handles the key, and keeps the focus.
TEST_F(FormsViewer, PageKeysScrollTheViewerOnce)
{
    const std::string page = "<p><input name=t value=\"some text\"> <textarea name=m>a\nb</textarea>" +
        Lines(120);
    for (const int index : {0, 1}) {
        V->OpenHtmlFile(Write("page" + std::to_string(index) + ".htm", page));
        ShowFocused();
        Paint();
        QWidget* w = WindowOf(*V->Document->Form(0)->Control(index));
        ASSERT_NE(w, nullptr);
        ASSERT_FALSE(w->isHidden());
        ASSERT_EQ(V->VScrollBar->value(), 0);
        const int step = V->VScrollBar->pageStep();
        ASSERT_GT(V->VScrollBar->maximum(), 2 * step);
        QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(w, &down);
        EXPECT_EQ(V->VScrollBar->value(), 0) << "posted, not at once";
        QApplication::processEvents();
        EXPECT_EQ(V->VScrollBar->value(), step) << (index ? "memo" : "text box");
    }
    // End: the caret to the end of the box, the view to the page's end.
    V->OpenHtmlFile(Write("short.htm", Lines(12) + "<p><input name=t value=\"some text\">"));
    ShowFocused();
    Paint();
    auto* edit = qobject_cast<QLineEdit*>(WindowOf(*V->Document->Form(0)->Control(0)));
    ASSERT_NE(edit, nullptr);
    ASSERT_GT(V->VScrollBar->maximum(), 0);
    edit->setFocus();
    edit->setCursorPosition(0);
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QApplication::sendEvent(edit, &end);
    QApplication::processEvents();
    EXPECT_EQ(edit->cursorPosition(), edit->text().size());
    EXPECT_EQ(V->VScrollBar->value(), V->VScrollBar->maximum());
    Paint();
    EXPECT_FALSE(edit->isHidden());
    EXPECT_TRUE(edit->hasFocus());
}

// A key goes to the control that has it and no further; the viewer sees
// only the page keys a text box posts on.
TEST_F(FormsViewer, KeysStopAtTheControl)
{
    V->OpenHtmlFile(Write("page.htm",
                          "<p><input name=t><input type=checkbox name=c>"
                          "<select name=s size=2><option>a<option>b</select>" +
                              Lines(120)));
    ShowFocused();
    Paint();
    std::vector<uint16_t> keys;
    V->OnKeyDown = [&](TPageViewer&, uint16_t& key, TShiftState) { keys.push_back(key); };
    auto send = [&](int index, int qtKey) {
        QWidget* w = WindowOf(*V->Document->Form(0)->Control(index));
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
        QApplication::processEvents();
    };
    send(0, Qt::Key_Return);
    send(1, Qt::Key_Down);
    send(2, Qt::Key_PageDown);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(V->VScrollBar->value(), 0);
    send(0, Qt::Key_PageDown);
    EXPECT_EQ(keys, std::vector<uint16_t>{VK_NEXT});
}

TEST_F(FormsViewer, UseMapPictureFindsTheMapOfThePage)
{
    ASSERT_TRUE(SaveSolidPicture(Dir.filePath("p.bmp"), 20, 30, qRgb(0, 160, 0)));
    V->SetViewImages(true);
    V->OpenHtmlFile(Write("page.htm",
                          "<map name=Nav><area href=left.htm coords=0,0,9,29>"
                          "<area href=right.htm target=f coords=10,0,19,29></map>"
                          "<p>ab <img src=p.bmp usemap=#nav> cd"));
    V->show();
    Paint();
    TImageObj* img = nullptr;
    for (int i = 0; i < V->Document->Count() && !img; ++i)
        if (auto* s = dynamic_cast<TSection*>(V->Document->Block(i)); s && s->InlineImages->Count())
            img = s->InlineImages->Image(0);
    ASSERT_NE(img, nullptr);
    std::vector<std::string> clicked;
    V->OnHotSpotClick = [&](TPageViewer&, const std::string& src, bool& handled) {
        clicked.push_back(src);
        handled = true;
    };
    for (const int x : {3, 15}) {
        const QPoint at(img->PaintX + x, img->PaintY - V->Document->ScrollY + 10);
        Press(at);
        Release(at);
    }
    EXPECT_EQ(clicked, (std::vector<std::string>{"left.htm", "right.htm"}));
}

} // namespace
