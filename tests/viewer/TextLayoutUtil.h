// Helpers of the text-layout tests: paragraphs built by hand in a document
// with the fixed-metric measurer. The default font is 16 pixels high: lower
// case letters advance 10, blanks 6, capitals 12; a line is 19 high with a
// descent of 4.
#pragma once

#include "DocModelTestUtil.h"

constexpr int LineH = 19;

// A control of a given size that records where the block puts its window.
class FakeControl : public TFormControlObj {
public:
    FakeControl(TParserShared& shared, TSectionList* doc, int16_t pos, int w, int h, bool middle, bool radio)
        : TFormControlObj(shared, doc, pos, TAttributeList()), W(w), H(h), Radio(radio)
    {
        MiddleAlign = middle;
    }
    int32_t ControlWidth() const override { return W; }
    int32_t ControlHeight() const override { return H; }
    bool HasWindow() const override { return true; }
    bool IsRadioButton() const override { return Radio; }
    void ShowWindowAt(int32_t left, int32_t top) override
    {
        Left = left;
        Top = top;
        ++Shows;
    }
    int W, H;
    bool Radio;
    int32_t Left = -1, Top = -1;
    int Shows = 0;
};

class TextLayoutFixture : public DocFixture {
protected:
    TextLayoutFixture() { Doc.ViewImages = true; }

    // A block appended to the document (text in pieces of at most 255).
    template <class Block = TSection>
    Block* Para(const std::string& text, int16_t level = 0, TParaAlign align = paLeft)
    {
        auto* s = new Block(Shared, level, Base, nullptr, align);
        Append(*s, text);
        return s;
    }
    static void Append(TSection& s, const std::string& text)
    {
        for (std::size_t i = 0; i < text.size(); i += 255)
            s.AppendText(text.substr(i, 255));
    }
    template <class Block>
    Block* Add(Block* s)
    {
        Doc.AppendSection(s);
        return s;
    }
    // An image of the given box (WIDTH and HEIGHT given, the host supplies
    // the picture); Align "left", "right", "top", "middle" or "" (bottom).
    TImageObj* AddImage(TSection& s, const char* align, int w, int h, int hspace = -1)
    {
        auto attrs = Attrs(
            {{atSrc, 0, "p.gif"}, {atWidth, w, std::to_string(w)}, {atHeight, h, std::to_string(h)}});
        if (*align)
            attrs->Add(new TAttribute(atAlign, 0, align));
        if (hspace >= 0)
            attrs->Add(new TAttribute(atHspace, hspace, std::to_string(hspace)));
        s.AddInlineImage(*attrs);
        return s.InlineImages->Image(s.InlineImages->Count() - 1);
    }
    // A control of the given size appended to the block and to its form.
    FakeControl* AddControl(TSection& s, int w, int h, bool middle, bool radio)
    {
        auto* c = new FakeControl(Shared, &Doc, Sat16(s.CharCount), w, h, middle, radio);
        c->Form->AddControl(c);
        s.Controls->Add(c);
        s.AppendText(std::string(1, ControlMarker));
        return c;
    }
    // Starts a link run (blue) or ends it.
    void Link(TSection& s, const char* href)
    {
        TMyFont f;
        f.Assign(Base);
        if (href) {
            f.SetColor(clBlue);
            TUrlTarget url;
            url.Href = href;
            url.TargetName = "main";
            s.SetRunLink(Shared, lkLinkStart, &Doc, &url, f);
        } else {
            s.SetRunLink(Shared, lkLinkEnd, &Doc, nullptr, f);
        }
    }
    int32_t Lay(int32_t width, int32_t cursor = 0)
    {
        int32_t maxWidth = 0;
        return Doc.Layout(Canvas, 0, width, maxWidth, cursor);
    }
    static std::vector<std::string> Lines(const TSection& s)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < s.TextLines.Count(); ++i) {
            const LineRec* l = s.TextLines.At<LineRec>(i);
            lines.emplace_back(l->Start, static_cast<std::size_t>(l->Length));
        }
        return lines;
    }
    static const LineRec& Line(const TSection& s, int i) { return *s.TextLines.At<LineRec>(i); }

    TCanvas Canvas;
};
