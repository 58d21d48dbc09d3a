// Text blocks: the buffer, the blank rules, runs, links and markers; fonts
// and their document style.
#include "DocModelTestUtil.h"

namespace {

// Exercises text blocks built by hand, without the parser: NewSection makes a block, calls such as
// AppendText, StartRun, SetRunLink and AddInlineImage fill it, and the tests compare the stored
// text, the runs and the positions. Style state lives in Shared, so InlineStyle and SubSupMode
// have to be set before the block or run that should pick them up. Tests of the document style or
// of copying pass the block to Doc with AppendSection. The document holds it from then on, which
// is why those tests release their unique_ptr and go on with raw pointers or Doc.Block.
class TextBlock : public DocFixture {};

TEST_F(TextBlock, BlankRulesOfAppendText)
{
    // One leading blank of a piece is dropped when the block is empty or already ends in a blank:
    // "a " and " c" give "a c". Blanks after that first one stay, so "a" and "  b" keep both.
    struct Case {
        std::vector<std::string> pieces;
        std::string stored;
    } cases[] = {
        {{" a"}, "a"},          {{" a", " b"}, "a b"}, {{"a ", " c"}, "a c"},
        {{"a", "  b"}, "a  b"}, {{" "}, ""},           {{"", "x"}, "x"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TSection> s(NewSection());
        for (const std::string& p : c.pieces)
            s->AppendText(p);
        EXPECT_EQ(Text(*s), c.stored);
    }
}

TEST_F(TextBlock, LeadingBlankAfterFloatingImagesOnly)
{
    // The byte 4 holds an image's place in the text. After a left or right image the block counts
    // as still at its beginning, so the blank of " x" goes; after a middle image it stays.
    struct Case {
        const char* align; // nullptr: a marker byte that came in as text
        std::string stored;
    } cases[] = {
        {"left", "\x04x"},
        {"RIGHT", "\x04x"},
        {"middle", "\x04 x"},
        {nullptr, "\x04 x"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TSection> s(NewSection());
        if (c.align) {
            auto attrs = Attrs({{atAlign, 0, c.align}});
            s->AddInlineImage(*attrs);
        } else {
            // The same byte as plain text has no image object behind it, so ImageAt(0) is null and
            // the blank that follows is kept.
            s->AppendText("\x04");
        }
        s->AppendText(" x");
        EXPECT_EQ(Text(*s), c.stored) << (c.align ? c.align : "text");
        EXPECT_EQ(s->ImageAt(0) != nullptr, c.align != nullptr);
    }
}

TEST_F(TextBlock, TextLimitAndBufferGrowth)
{
    // Both sizes are the new length plus 100: 10 + 100 = 110, then 110 + 100 = 210. The second
    // append has to grow the buffer, because 110 characters would fill 110 bytes and leave no
    // place for the terminator.
    std::unique_ptr<TSection> s(NewSection());
    s->AppendText(std::string(10, 'a'));
    EXPECT_EQ(s->BufferSize, 110);
    s->AppendText(std::string(100, 'b'));
    EXPECT_EQ(s->BufferSize, 210);

    // The limit is compared with the length before the append, not after it. A block of 20000
    // still takes all of "abc" and ends at 20003; one of 20001 takes nothing.
    for (int32_t start : {20000, 20001}) {
        std::unique_ptr<TSection> big(NewSection());
        // The last piece is cut to land exactly on start: for 20001 that is 100 pieces of 200 and
        // one of 1. The loop relies on AppendText accepting text up to start; if it refused
        // earlier, the loop would not end.
        while (big->CharCount < start)
            big->AppendText(std::string(std::min<int32_t>(200, start - big->CharCount), 'x'));
        big->AppendText("abc");
        EXPECT_EQ(big->CharCount, start == 20000 ? 20003 : 20001) << start;
        EXPECT_LT(big->CharCount, big->BufferSize);
    }
}

TEST_F(TextBlock, EnsureTextAndBreakClear)
{
    // EnsureText gives an empty block one blank and returns its alignment. Once there is text it
    // adds nothing, so the second call leaves " y" as it is.
    std::unique_ptr<TSection> s(NewSection(0, paCenter));
    EXPECT_EQ(s->EnsureText(), paCenter);
    EXPECT_EQ(Text(*s), " ");
    s->AppendText("y");
    s->EnsureText();
    EXPECT_EQ(Text(*s), " y");

    // Case does not matter and the whole value must match: an unknown word, or a long one that
    // merely begins with "left", counts as bcAll. One block serves all cases because each call
    // overwrites BreakClear.
    struct Case {
        const char* value;
        TBreakClear clear;
    } cases[] = {
        {"ALL", bcAll}, {"Left", bcLeft}, {"right", bcRight}, {"xyz", bcAll}, {"leftleftleftleftx", bcAll}};
    for (const Case& c : cases) {
        auto attrs = Attrs({{atClear, 0, c.value}});
        s->ReadBreakClear(*attrs);
        EXPECT_EQ(s->BreakClear, c.clear) << c.value;
    }
    // A fresh block is needed here, since s still holds bcAll from the last case and could not
    // show that a missing attribute leaves bcNone.
    std::unique_ptr<TSection> none(NewSection());
    auto empty = Attrs({});
    none->ReadBreakClear(*empty);
    EXPECT_EQ(none->BreakClear, bcNone);
}

TEST_F(TextBlock, RunsFollowFontChangesAndLinks)
{
    TUrlTarget link;
    link.Assign(std::string("a.htm"), std::string("main"));
    std::unique_ptr<TSection> s(NewSection(0, paLeft, &link));
    TMyFont bold;
    bold.Assign(Base);
    bold.SetStyle(fsBold);
    TMyFont italic;
    italic.Assign(Base);
    italic.SetStyle(fsItalic);

    // Two changes with no text between make one run with the second font.
    s->StartRun(Shared, &Doc, bold);
    s->StartRun(Shared, &Doc, italic);
    ASSERT_EQ(s->FontRuns->Count(), 1);
    EXPECT_EQ(s->FontRuns->Run(0)->Font->Style(), fsItalic);
    EXPECT_EQ(s->FontRuns->Run(0)->LinkDest->Href, "a.htm");

    s->AppendText("abc");
    // This run starts at 3 without naming a link and inherits a.htm from the run before it.
    // SetRunLink with lkLinkEnd then starts a run at 5 with an empty target.
    s->StartRun(Shared, &Doc, bold); // inside the link
    s->AppendText("de");
    s->SetRunLink(Shared, lkLinkEnd, &Doc, nullptr, Base);
    s->AppendText("f");
    TUrlTarget other;
    // A link without a target name reads back as an empty TargetName; it does not keep "main" from
    // the earlier link.
    other.Assign(std::string("b.htm"), std::nullopt);
    s->SetRunLink(Shared, lkLinkStart, &Doc, &other, Base);
    s->AppendText("g");

    struct Run {
        int16_t start;
        const char* href;
        const char* target;
    } runs[] = {{0, "a.htm", "main"}, {3, "a.htm", "main"}, {5, "", ""}, {6, "b.htm", ""}};
    ASSERT_EQ(s->FontRuns->Count(), 4);
    for (int i = 0; i < 4; ++i) {
        TFontObj* r = s->FontRuns->Run(i);
        EXPECT_EQ(r->StartPos, runs[i].start);
        EXPECT_EQ(r->LinkDest->Href, runs[i].href);
        EXPECT_EQ(r->LinkDest->TargetName, runs[i].target);
    }
}

TEST_F(TextBlock, InlineStyleAndScriptSize)
{
    // Both are set before the block is made: its first run takes the underline, while creating the
    // block resets SubSupMode.
    Shared.InlineStyle = fsUnderline;
    Shared.SubSupMode = ssSup;
    std::unique_ptr<TSection> s(NewSection());
    // A new block ends sub- and superscript.
    EXPECT_EQ(Shared.SubSupMode, ssNone);
    EXPECT_EQ(s->FontRuns->Run(0)->Font->Style(), fsUnderline);
    // Text between the StartRun calls moves the position on, so each mode gets a run of its own
    // instead of replacing the font of the run before.
    s->AppendText("x");
    for (TSubSupMode mode : {ssSub, ssSup}) {
        Shared.SubSupMode = mode;
        s->StartRun(Shared, &Doc, Base);
        TFontObj* last = s->FontRuns->Run(s->FontRuns->Count() - 1);
        EXPECT_EQ(last->ScriptKind, mode);
        EXPECT_EQ(last->Font->NominalSize, 9);
        EXPECT_EQ(last->Font->Size(), 9);
        s->AppendText("y");
    }
}

// Equal run fonts are one object; a change StartRun or the document style
// makes to one run's font never reaches another run.
TEST_F(TextBlock, EqualFontsAreSharedAndChangedApart)
{
    TUrlTarget link;
    link.Assign(std::string("x.htm"), std::nullopt);
    auto* a = NewSection();
    auto* b = NewSection(0, paLeft, &link);
    auto* c = NewSection();
    a->AppendText("plain");
    b->AppendText("link");
    Doc.AppendSection(a);
    Doc.AppendSection(b);
    Doc.AppendSection(c);
    TFontObj* ra = a->FontRuns->Run(0);
    TFontObj* rb = b->FontRuns->Run(0);
    TFontObj* rc = c->FontRuns->Run(0);
    // The height a run should report for its present font, measured afresh, to show that
    // FontHeight follows each font change.
    const auto height = [this](const TFontObj& run) {
        const TEXTMETRIC tm = Measurer.Metrics(run.Font->Desc());
        return tm.tmHeight + tm.tmExternalLeading;
    };
    // Compares the objects, not their values. The link does not keep b from sharing yet, because
    // its colour arrives with the document style.
    EXPECT_EQ(ra->Font.get(), rb->Font.get());
    EXPECT_EQ(ra->Font.get(), rc->Font.get());

    // A run at the block's end takes the new font; the others keep theirs.
    TMyFont big;
    big.Assign(Base);
    big.SetNominalSize(&Doc, 24);
    c->StartRun(Shared, &Doc, big);
    EXPECT_EQ(c->FontRuns->Count(), 1);
    EXPECT_EQ(rc->Font->NominalSize, 24);
    EXPECT_EQ(ra->Font->NominalSize, 12);
    EXPECT_EQ(rb->Font->NominalSize, 12);
    EXPECT_EQ(rc->FontHeight, height(*rc));

    // The link colour goes to the link's run only.
    Doc.SetDefaultStyle("Arial", "Courier New", 16, clGreen, clRed, clWhite);
    EXPECT_EQ(ra->Font->Color(), PaletteRelative(clGreen));
    EXPECT_EQ(rb->Font->Color(), PaletteRelative(clRed));
    EXPECT_EQ(rc->Font->Color(), PaletteRelative(clGreen));
    // The real size scales with the nominal one, where 12 stands for the size given: 16 x 12 / 12
    // = 16 and 16 x 24 / 12 = 32.
    EXPECT_EQ(ra->Font->Size(), 16);
    EXPECT_EQ(rc->Font->Size(), 32);
    EXPECT_EQ(ra->FontHeight, height(*ra));
    EXPECT_EQ(rb->FontHeight, height(*rb));
    // A run's own font still reports its changes.
    ra->OwnFont().SetNominalSize(&Doc, 18);
    EXPECT_EQ(ra->FontHeight, height(*ra));
    EXPECT_EQ(rb->Font->NominalSize, 12);
}

TEST_F(TextBlock, RunLookUpsByPosition)
{
    std::unique_ptr<TSection> s(NewSection());
    TMyFont other;
    other.Assign(Base);
    s->AppendText("abcde");
    // An equal font still starts a new run once text has been added, so the runs begin at 0, 5 and
    // 8.
    s->StartRun(Shared, &Doc, other);
    s->AppendText("fgh");
    s->StartRun(Shared, &Doc, other);
    s->AppendText("ij");
    const int16_t len = static_cast<int16_t>(s->CharCount);
    // The length reaches to the next run's start, or to the end of the text in the last run: from
    // 4 it is 5 - 4 = 1, from 8 it is 10 - 8 = 2.
    struct Case {
        int16_t pos;
        int16_t run;
        int16_t length;
    } cases[] = {{0, 0, 5}, {4, 0, 1}, {5, 1, 3}, {7, 1, 1}, {8, 2, 2}, {9, 2, 1}};
    for (const Case& c : cases) {
        int16_t index = -1;
        TFontObj* run = s->FontRuns->RunAtPos(c.pos, index);
        EXPECT_EQ(index, c.run) << c.pos;
        EXPECT_EQ(run, s->FontRuns->Run(c.run));
        EXPECT_EQ(TRunCursor(*s->FontRuns).RunLengthFrom(c.pos, len), c.length) << c.pos;
    }
    std::unique_ptr<TSection> single(NewSection());
    single->AppendText("abcd");
    int16_t index = -1;
    single->FontRuns->RunAtPos(3, index);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(TRunCursor(*single->FontRuns).RunLengthFrom(1, 4), 3);
}

// The look-ups by position answer as a walk from the first run or image:
// random lists in position order, with repeated positions, against plain scans;
// a run cursor answers as the list, walked in order and sent to random places.
TEST_F(TextBlock, LookUpsByPositionMatchAPlainScan)
{
    // The fixed seed makes a failing list come back on the next run. The result is taken from the
    // upper 16 bits, as the low bits of such a generator repeat after short periods.
    uint32_t seed = 777;
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int16_t>((seed >> 16) % n);
    };
    for (int round = 0; round < 40; ++round) {
        TFontList runs;
        TImageList images;
        int16_t pos = 0;
        const int count = 1 + next(30);
        for (int i = 0; i < count; ++i) {
            auto font = std::make_unique<TMyFont>();
            runs.Add(new TFontObj(font.release(), i == 0 ? 0 : pos));
            images.Add(new TImageObj(pos, TAttributeList()));
            // Steps of 0 to 3; a step of 0 puts two runs and two images at the same position.
            pos = static_cast<int16_t>(pos + next(4));
        }
        // Both cursors live through the whole round, while the expected answers come from the list
        // or a fresh cursor, so state left over from an earlier look-up would show as a
        // difference.
        TRunCursor walk(runs), jump(runs);
        // Starts before the first run and ends beyond the last, to cover positions that no run or
        // image holds.
        for (int16_t p = -2; p <= pos + 2; ++p) {
            for (TRunCursor* cursor : {&walk, &jump}) {
                const int16_t at = cursor == &walk ? p : static_cast<int16_t>(next(uint32_t(pos + 5)) - 2);
                int16_t index = -1, want = -2, overhang = -1;
                EXPECT_EQ(cursor->RunAtPos(at, index), runs.RunAtPos(at, want)) << at;
                EXPECT_EQ(index, want) << at;
                EXPECT_EQ(cursor->RunLengthFrom(at, 500), TRunCursor(runs).RunLengthFrom(at, 500)) << at;
                // Here want merely receives the second result, which is not compared. The check of
                // index against want must therefore stay above this line.
                EXPECT_EQ(cursor->FontAtPos(at, overhang), TRunCursor(runs).FontAtPos(at, want)) << at;
            }
            // RunAtPos: the run at P, else the one before the first after P.
            int want = count - 1;
            // With runs at 0, 3, 3, 5: position 3 gives run 1, the first of the equal ones; 4
            // gives run 2; -1 gives run 0; 9 gives the last run.
            for (int i = 0; i < count; ++i)
                if (runs.Run(i)->StartPos >= p) {
                    want = runs.Run(i)->StartPos == p || i == 0 ? i : i - 1;
                    break;
                }
            int16_t index = -1;
            EXPECT_EQ(runs.RunAtPos(p, index), runs.Run(want)) << p;
            EXPECT_EQ(index, want) << p;
            // The length runs to the next start, stepping over one run that begins at p itself.
            // With runs at 0, 3, 3, 5, position 4 gives 1 and position 3 gives 0, because the
            // second run at 3 ends the first at once.
            int i = 0;
            while (i < count && runs.Run(i)->StartPos < p)
                ++i;
            if (i < count && runs.Run(i)->StartPos == p)
                ++i;
            EXPECT_EQ(TRunCursor(runs).RunLengthFrom(p, 500),
                      i >= count ? 500 - p : runs.Run(i)->StartPos - p)
                << p;
            // Walking backwards leaves the first match in found and the nearest image at or after
            // p in distance. 9999 is the answer when no image lies ahead.
            TImageObj* found = nullptr;
            int16_t distance = 9999;
            for (int k = count - 1; k >= 0; --k) {
                if (images.Image(k)->CharPos == p)
                    found = images.Image(k);
                if (images.Image(k)->CharPos >= p)
                    distance = static_cast<int16_t>(images.Image(k)->CharPos - p);
            }
            EXPECT_EQ(images.FindAt(p), found) << p;
            EXPECT_EQ(images.NextImageDistance(p), distance) << p;
        }
    }
}

TEST_F(TextBlock, DocumentStyleSetsRealSizesAndColours)
{
    TUrlTarget link;
    link.Assign(std::string("x.htm"), std::nullopt);
    // The block gets three runs: "link" at nominal size 12, "text" at 24 outside the link, and
    // "pre" at 10 in fixed pitch, which takes the second font name of SetDefaultStyle.
    std::unique_ptr<TSection> s(NewSection(0, paLeft, &link));
    TMyFont heading;
    heading.Assign(Base);
    heading.SetNominalSize(&Doc, 24);
    s->AppendText("link");
    s->SetRunLink(Shared, lkLinkEnd, &Doc, nullptr, heading);
    s->AppendText("text");
    TMyFont fixed;
    fixed.Assign(Base);
    fixed.FixedPitch = true;
    fixed.SetNominalSize(&Doc, 10);
    s->StartRun(Shared, &Doc, fixed);
    s->AppendText("pre");
    Doc.AppendSection(s.release());
    auto* item = new TUListItem(Shared, 1, Base, nullptr);
    item->AppendText("item");
    Doc.AppendSection(item);
    // A link item whose run has the new style already: its marker, made of
    // the run's font, takes the text colour and the run keeps the link's.
    TMyFont styled;
    styled.Assign(Base);
    styled.SetName("Arial");
    styled.SetNominalSize(&Doc, 12);
    styled.SetSize(16);
    styled.SetColor(PaletteRelative(clRed));
    auto* linkItem = new TUListItem(Shared, 1, styled, &link);
    linkItem->AppendText("linked item");
    Doc.AppendSection(linkItem);

    Doc.SetDefaultStyle("Arial", "Courier New", 16, clGreen, clRed, clWhite);
    TSection* block = static_cast<TSection*>(Doc.Block(0));
    struct Expect {
        const char* name;
        int32_t size;
        TColor color;
    } expect[] = {
        {"Arial", 16, PaletteRelative(clRed)},
        {"Arial", 32, PaletteRelative(clGreen)},
        {"Courier New", MulDiv(16, 10, 12), PaletteRelative(clGreen)},
    };
    for (int i = 0; i < 3; ++i) {
        TFontObj* run = block->FontRuns->Run(i);
        EXPECT_EQ(run->Font->Name(), expect[i].name) << i;
        EXPECT_EQ(run->Font->Size(), expect[i].size) << i;
        EXPECT_EQ(run->Font->Color(), expect[i].color) << i;
        // The metrics were read again from the new font.
        TEXTMETRIC tm = Measurer.Metrics(run->Font->Desc());
        EXPECT_EQ(run->FontHeight, tm.tmHeight + tm.tmExternalLeading) << i;
        EXPECT_EQ(run->Descent, tm.tmDescent) << i;
        int16_t descent = 0;
        EXPECT_EQ(run->LineMetrics(descent), run->FontHeight);
        EXPECT_EQ(descent, run->Descent);
    }
    // A plain block has no marker font. List items have one, and it takes the text colour even
    // where the item's run is a link.
    EXPECT_EQ(block->MarkerFont, nullptr);
    EXPECT_EQ(item->MarkerFont->Color(), PaletteRelative(clGreen));
    EXPECT_EQ(linkItem->MarkerFont->Color(), PaletteRelative(clGreen));
    EXPECT_EQ(linkItem->FontRuns->Run(0)->Font->Color(), PaletteRelative(clRed));
    EXPECT_EQ(linkItem->FontRuns->Run(0)->Font->Size(), 16);
    // MulDiv rounds to the nearest: 14 x 15 / 12 = 17.5 gives 18, where integer division would
    // give 17.
    EXPECT_EQ(MulDiv(14, 15, 12), 18);
}

TEST_F(TextBlock, MyFontAssignCopiesItsOwnFieldsOnlyFromMyFont)
{
    TMyFont a;
    a.NominalSize = 24;
    a.FixedPitch = true;
    a.SetName("Arial");
    TMyFont b;
    b.Assign(a);
    EXPECT_EQ(b.NominalSize, 24);
    EXPECT_TRUE(b.FixedPitch);
    EXPECT_EQ(b.Name(), "Arial");
    // Assigning a plain TFont copies the name but leaves NominalSize and FixedPitch alone, as a
    // TFont does not carry them.
    TFont plain;
    plain.SetName("Courier New");
    b.Assign(plain);
    EXPECT_EQ(b.NominalSize, 24);
    EXPECT_TRUE(b.FixedPitch);
    EXPECT_EQ(b.Name(), "Courier New");
}

TEST_F(TextBlock, AppendSectionTerminatesAndFillsEmptyPreformatted)
{
    std::unique_ptr<TSection> s(NewSection());
    s->AppendText("ab");
    // Spoils the byte just behind "ab", so the zero found there afterwards can only have been
    // written by AppendSection.
    s->TextBuffer[2] = 'Z';
    TSection* text = s.get();
    Doc.AppendSection(s.release());
    EXPECT_EQ(text->TextBuffer[2], 0);
    EXPECT_EQ(text->Document, &Doc);

    // An empty preformatted block receives one blank when it joins the document. Text added later
    // keeps its own blanks, so " " and "  kept  " give three in front.
    auto* pre = new TPreFormated(Shared, 0, Base, nullptr, paLeft);
    Doc.AppendSection(pre);
    EXPECT_EQ(pre->CharCount, 1);
    EXPECT_EQ(Text(*pre), " ");
    pre->AppendText("  kept  ");
    EXPECT_EQ(Text(*pre), "   kept  ");
    // A null block is ignored and the count stays at 2.
    Doc.AppendSection(nullptr);
    EXPECT_EQ(Doc.Count(), 2);
}

TEST_F(TextBlock, FormControlsTakeOnePlaceUnlessHidden)
{
    std::unique_ptr<TSection> s(NewSection());
    s->AppendText("ab");
    auto text = Attrs({{atType, 0, "TEXT"}});
    TFormControlObj* box = s->AddFormControl(Shared, feInput, &Doc, *text);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->CharPos, 2);
    // A hidden control is created and joins the form, but gets no marker in the text and no entry
    // in the block's Controls. The block thus stays at 3 characters and one control, while the
    // form counts two controls, one of them visible.
    auto hidden = Attrs({{atType, 0, "hidden"}});
    EXPECT_NE(s->AddFormControl(Shared, feInput, &Doc, *hidden), nullptr);
    EXPECT_EQ(s->CharCount, 3);
    EXPECT_EQ(s->Controls->Count(), 1);
    EXPECT_EQ(s->ControlAt(2), box);
    // A control marker with nothing behind it is text.
    s->AppendText("\x02");
    EXPECT_EQ(s->ControlAt(3), nullptr);
    ASSERT_EQ(Doc.Forms.Count(), 1);
    EXPECT_EQ(Doc.Form(0)->Controls.Count(), 2);
    EXPECT_EQ(Doc.Form(0)->VisibleCount, 1);
}

TEST_F(TextBlock, PrintingCopyKeepsTextRunsAndImages)
{
    TUrlTarget link;
    link.Assign(std::string("a.htm"), std::string("t"));
    std::unique_ptr<TSection> s(NewSection(2, paRight, &link));
    s->AppendText("hello");
    auto attrs = Attrs({{atSrc, 0, "p.gif"}, {atAlign, 0, "right"}});
    s->AddInlineImage(*attrs);
    s->ItemNumber = 4;
    s->BreakClear = bcRight;
    Doc.AppendSection(s.release());
    // The copy holds blocks of its own whose Document is the copy, not Doc. The image keeps its
    // marker at position 5, right behind "hello", and the copy starts without an image cache.
    TSectionList copy(Doc);
    ASSERT_EQ(copy.Count(), 1);
    auto* c = dynamic_cast<TSection*>(copy.Block(0));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Text(*c), "hello\x04");
    EXPECT_EQ(c->TextBuffer[c->CharCount], 0);
    EXPECT_EQ(c->Document, &copy);
    EXPECT_EQ(c->ListIndent, 70);
    EXPECT_EQ(c->Alignment, paRight);
    EXPECT_EQ(c->ItemNumber, 4);
    EXPECT_EQ(c->BreakClear, bcRight);
    EXPECT_EQ(c->FontRuns->Run(0)->LinkDest->TargetName, "t");
    ASSERT_NE(c->ImageAt(5), nullptr);
    EXPECT_EQ(*c->ImageAt(5)->SrcName, "p.gif");
    EXPECT_EQ(c->ImageAt(5)->AlignKind, iaRight);
    EXPECT_EQ(copy.FontSize, 12);
    EXPECT_EQ(copy.ImageCache, nullptr);
}

} // namespace

namespace {

// The unbroken width of a full block passes 16 bits and stays exact.
TEST_F(TextBlock, TextWidthsAreMeasuredIn32Bits)
{
    std::unique_ptr<TSection> s(NewSection());
    // A block at exactly TextLimit still accepts a piece, so the loop ends with a count above the
    // limit.
    while (s->CharCount <= TextLimit)
        s->AppendText(std::string(250, 'M'));
    TBitmap b;
    TCanvas& canvas = b.Canvas();
    // The canvas needs the run's font before measuring, because perChar is taken from the canvas
    // font and the two widths are compared exactly.
    canvas.SetFont(*s->FontRuns->Run(0)->Font);
    const int32_t perChar = TFixedMeasurer::CharWidth(canvas.Font().Desc(), 'M');
    const int32_t width = GetTextWidth(canvas, s->TextBuffer.get(), s->CharCount);
    EXPECT_GT(width, 32767);
    EXPECT_EQ(width, perChar * s->CharCount);
    // A count of 0 gives width 0 even though the pointer leads to text.
    EXPECT_EQ(GetTextWidth(canvas, "M", 0), 0);
}

} // namespace
