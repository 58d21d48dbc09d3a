// The viewer control: defaults, setters, the busy state, the loaders, Clear,
// the history push and anchors that leave with their block.
#include "PageViewerTestUtil.h"
#include "SamplePictures.h"

#include <functional>
#include <utility>

#include "Dialogs.h"

namespace {

// Drives the viewer control through its public calls and compares the state it leaves behind: the
// document's blocks, scroll offset, anchors, history lists and busy flag. Most tests run on a
// fixture that builds a 400 by 300 viewer with fixed font metrics and writes small pages into a
// temporary folder, so heights and scroll positions are repeatable. A page goes in by a loader,
// which turns the busy state on and off around its work. Later steps depend on what earlier loads
// left, so the order of calls inside a test matters.
TEST(PageViewerDefaults, PlainViewerAndMainWindowViewer)
{
    TPageViewer plain;
    EXPECT_EQ(plain.width(), 150);
    EXPECT_EQ(plain.height(), 150);
    EXPECT_FALSE(plain.GetViewImages());
    EXPECT_EQ(plain.GetBorderStyle(), htFocused);
    EXPECT_EQ(plain.GetDefFontSize(), 12);
    EXPECT_EQ(plain.GetDefFontName(), "Times New Roman");
    EXPECT_EQ(plain.GetDefPreFontName(), "Courier New");
    EXPECT_EQ(plain.GetDefBackground(), clBtnFace);
    EXPECT_EQ(plain.GetDefHotSpotColor(), clBlue);
    EXPECT_EQ(plain.GetImageCacheCount(), 5);
    EXPECT_EQ(plain.GetHistoryMaxCount(), 0);
    EXPECT_EQ(plain.GetScrollBars(), TScrollStyle::ssBoth);
    EXPECT_EQ(plain.Document->FontName, "Times New Roman");
    EXPECT_EQ(plain.Document->FontSize, 12);
    // The style's bar extent, not the width of a bar that was never shown.
    EXPECT_EQ(plain.ScrollBarWidth,
              plain.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, plain.VScrollBar));
    // Qt gives a child widget that was never laid out a default width of 100, so this bound
    // catches that value being taken for the bar's extent.
    EXPECT_LT(plain.ScrollBarWidth, 40);

    // The derived viewer starts with images on and a single border. The fixture's viewer descends
    // from it, so the picture tests below need not switch images on.
    TqrvHTML main;
    EXPECT_TRUE(main.GetViewImages());
    EXPECT_EQ(main.GetBorderStyle(), htSingle);
}

TEST(PageViewerDefaults, SettersClampAndCut)
{
    TPageViewer v;
    v.SetDefFontSize(3);
    EXPECT_EQ(v.GetDefFontSize(), 6);
    EXPECT_EQ(v.Document->FontSize, 6);
    // The cache count is held within 0 to 20: 25 becomes 20 and -1 becomes 0.
    v.SetImageCacheCount(25);
    EXPECT_EQ(v.GetImageCacheCount(), 20);
    v.SetImageCacheCount(-1);
    EXPECT_EQ(v.GetImageCacheCount(), 0);
    // Font names are cut to 31 characters. Of these 40 letters the first 31 stay, while the
    // 32-letter name further down loses just its last one, which checks the limit from one past
    // it.
    const std::string longName(40, 'F');
    v.SetDefFontName(longName);
    EXPECT_EQ(v.GetDefFontName(), longName.substr(0, 31));
    EXPECT_EQ(v.Document->FontName, longName.substr(0, 31));
    v.SetDefPreFontName(std::string(32, 'P'));
    EXPECT_EQ(v.GetDefPreFontName(), std::string(31, 'P'));
    EXPECT_EQ(v.Document->PreFontName, std::string(31, 'P'));
    EXPECT_EQ(v.Document->FontName, longName.substr(0, 31)) << "each name its own";
    v.SetDefFontColor(clMaroon);
    v.SetDefHotSpotColor(clGreen);
    EXPECT_EQ(v.Document->FontColor, clMaroon);
    EXPECT_EQ(v.Document->LinkColor, clGreen);
    v.SetCaretIndex(7);
    // A negative caret index is ignored, not clamped to 0, so the 7 set before it stays.
    v.SetCaretIndex(-3);
    EXPECT_EQ(v.GetCaretIndex(), 7);
}

using PageViewerLoad = ViewerFixture;

TEST_F(PageViewerLoad, EachPageKind)
{
    // The comment at the end is left unclosed on purpose: it must set ParsedOpenComment, and the
    // text load that follows must reset it.
    const std::string html = Write("page.htm", "<title>The Title</title><p>Hello <b>there</b>.<!-- open");
    const std::string text = Write("notes.txt", "line one\r\nline two\r\nline three\r\n");
    TBitmap picture;
    picture.SetSize(6, 4);
    picture.Canvas().Brush().SetColor(clRed);
    picture.Canvas().FillRect(Rect(0, 0, 6, 4));
    const std::string image = DosDir() + "pic.bmp";
    picture.SaveToFile(image);

    std::vector<std::pair<TPageKind, bool>> processing;
    V->OnProcessing = [&](TPageViewer&, bool on) { processing.push_back({V->PageKind, on}); };

    V->OpenHtmlFile(html);
    EXPECT_EQ(V->PageKind, pkHtml);
    EXPECT_EQ(V->GetPageTitle(), "The Title");
    EXPECT_EQ(V->GetCurrentFile(), UpperCase(html));
    ASSERT_NE(FirstText(), nullptr);
    EXPECT_GT(V->DocHeight, 0);
    EXPECT_TRUE(V->ParsedOpenComment);

    V->OpenTextFile(text);
    EXPECT_EQ(V->PageKind, pkText);
    EXPECT_FALSE(V->ParsedOpenComment);
    EXPECT_EQ(V->GetPageTitle(), "");
    // Each line of a text file becomes a preformatted block of its own. The file has three lines,
    // and the check allows for a further block after the last line break.
    int pre = 0;
    for (int i = 0; i < V->Document->Count(); ++i)
        pre += dynamic_cast<TPreFormated*>(V->Document->Block(i)) != nullptr;
    EXPECT_GE(pre, 3);

    V->OpenImageFile(image);
    EXPECT_EQ(V->PageKind, pkImage);
    EXPECT_EQ(V->GetPageTitle(), "");
    TSection* s = FirstText();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->InlineImages->Count(), 1);
    const TImageObj* img = s->InlineImages->Image(0);
    EXPECT_EQ(img->SrcName.value_or(""), ExpandFileName(image));
    EXPECT_NE(img->Picture, nullptr);
    // A picture that could not be loaded is represented by a placeholder bitmap, so a non-null
    // pointer alone would not prove that the file was read.
    EXPECT_NE(img->Picture, FailedImageBitmap());
    EXPECT_EQ(img->PicWidth, 6);

    // Both edges of the busy state for each of the three loads.
    EXPECT_EQ(processing.size(), 6u);
    // Even entries must be starts and odd ones ends, so the busy periods of the three loads follow
    // one another and never nest.
    for (std::size_t i = 0; i < processing.size(); ++i)
        EXPECT_EQ(processing[i].second, i % 2 == 0);
    EXPECT_FALSE(V->GetProcessing());
}

TEST_F(PageViewerLoad, MissingFileChangesNothing)
{
    const std::string page = Write("page.htm", "<title>Kept</title><p>Kept text.");
    V->SetHistoryMaxCount(5);
    V->OpenHtmlFile(page);
    const int blocks = V->Document->Count();
    const std::string missing = DosDir() + "nothere.htm";
    try {
        V->OpenHtmlFile(missing + "#part");
        // FAIL returns from the test, so the checks after the handler run only when the load has
        // raised.
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        // The anchor part is split off before the file is looked for, so the message names the
        // file without "#part".
        EXPECT_EQ(e.Message, "Can't locate file: " + missing);
    }
    EXPECT_EQ(V->GetCurrentFile(), UpperCase(page));
    EXPECT_EQ(V->GetPageTitle(), "Kept");
    EXPECT_EQ(V->Document->Count(), blocks);
    // The single entry belongs to the page that did load; the failed load must not add one of its
    // own.
    EXPECT_EQ(V->HistoryFiles->Count(), 1);
    EXPECT_FALSE(V->GetProcessing());
    EXPECT_EQ(Screen.Cursor(), crDefault);
}

// The page of a single image names the file whole, ampersands and all.
TEST_F(PageViewerLoad, ImagePageOfAnAwkwardName)
{
    // Names that read as references unless the ampersand is written as one.
    QDir().mkpath(Dir.filePath("a&ETH;c"));
    const QString host = Dir.filePath("a&ETH;c/q&THORN;x.bmp");
    ASSERT_TRUE(SaveSolidPicture(host, 5, 3, qRgb(255, 0, 0)));
    const std::string image = HostToDosPath(host.toStdString());
    ASSERT_TRUE(FileExists(image));
    V->OpenImageFile(image);
    TSection* s = FirstText();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->InlineImages->Count(), 1);
    EXPECT_EQ(s->InlineImages->Image(0)->SrcName.value_or(""), ExpandFileName(image));
    EXPECT_NE(s->InlineImages->Image(0)->Picture, FailedImageBitmap());
}

TEST_F(PageViewerLoad, NothingWhileBusyOrForAnEmptyName)
{
    const std::string page = Write("page.htm", "<p>Text.");
    V->OpenHtmlFile("");
    EXPECT_EQ(V->GetCurrentFile(), "");
    // The flag is set by hand to stand for a load in progress. OpenHtmlFile must then return
    // without touching the current name, and the same call goes through once the flag is dropped.
    V->SetProcessing(true);
    V->OpenHtmlFile(page);
    V->Clear();
    EXPECT_EQ(V->GetCurrentFile(), "");
    V->SetProcessing(false);
    V->OpenHtmlFile(page);
    EXPECT_EQ(V->GetCurrentFile(), UpperCase(page));
}

TEST_F(PageViewerLoad, ReloadKeepsPlaceAnotherKindIsHistory)
{
    const std::string page = Write("long.htm", Paragraphs(40));
    V->SetHistoryMaxCount(10);
    V->OpenHtmlFile(page);
    // Scroll positions count in steps of 16 pixels, so position 10 is offset 160. The assertion
    // below also proves that the page is long enough to scroll that far.
    V->SetScrollPos(10);
    const int32_t y = V->Document->ScrollY;
    ASSERT_EQ(y, 160);
    // The same file opened as the same kind is a reload: the offset stays and no history entry is
    // added.
    V->OpenHtmlFile(page);
    EXPECT_EQ(V->Document->ScrollY, y);
    EXPECT_EQ(V->HistoryFiles->Count(), 1);
    // The same file opened as text is a different page to the history, which grows to 2, yet the
    // offset of 160 is carried over.
    V->OpenTextFile(page);
    EXPECT_EQ(V->HistoryFiles->Count(), 2);
    EXPECT_EQ(V->Document->ScrollY, y);
}

TEST_F(PageViewerLoad, AnchorInTheNameAndClear)
{
    const std::string page = Write("long.htm", Paragraphs(40));
    V->OpenHtmlFile(page + "#para20");
    int index = 0;
    // Anchor names are kept in upper case and matched without regard to case: the page says
    // "Para20", the request "para20" and the list "PARA20".
    ASSERT_TRUE(V->Anchors->Find("PARA20", index));
    const auto* block = static_cast<TSection*>(V->Anchors->Objects(index));
    // The view stops at the end of the scroll range, so an anchor too near the bottom cannot reach
    // the top edge. The smaller of the two offsets is therefore expected.
    EXPECT_EQ(V->Document->ScrollY, std::min(block->PaintTop, V->VScrollBar->maximum() * 16));
    EXPECT_GT(V->Document->ScrollY, 0);

    V->Clear();
    EXPECT_EQ(V->Document->Count(), 0);
    EXPECT_EQ(V->Anchors->Count(), 0);
    // Clear empties the document and its anchors but keeps the name of the file.
    EXPECT_EQ(V->GetCurrentFile(), UpperCase(page));
    // The viewer itself is not shown here, so isVisible would be false in any case. isVisibleTo
    // tells whether the bar would appear along with the viewer.
    EXPECT_FALSE(V->VScrollBar->isVisibleTo(V.get()));
    EXPECT_EQ(V->VScrollBar->maximum(), 0);
    EXPECT_EQ(V->GetViewPosition(), 0);
}

TEST_F(PageViewerLoad, HistoryPushRecordsTheShownPages)
{
    const std::string a = Write("a.htm", "<title>A</title>" + Paragraphs(30));
    const std::string b = Write("b.htm", "<title>B</title><p>b");
    int changes = 0;
    V->OnHistoryChange = [&](TPageViewer&) { ++changes; };
    V->OpenHtmlFile(a);
    EXPECT_EQ(V->HistoryFiles->Count(), 0) << "no history without a maximum";
    V->SetHistoryMaxCount(2);
    V->OpenHtmlFile(b);
    V->OpenHtmlFile(a);
    V->SetScrollPos(5);
    const int32_t left = V->GetViewPosition();
    V->OpenHtmlFile(b);
    ASSERT_EQ(V->HistoryFiles->Count(), 2);
    // The newest page is at index 0. The loads of b, a and b again under a maximum of 2 leave b in
    // front of a, with older entries dropped.
    EXPECT_EQ(V->HistoryFiles->Strings(0), UpperCase(b));
    EXPECT_EQ(V->HistoryFiles->Strings(1), UpperCase(a));
    EXPECT_EQ(V->HistoryTitles->Strings(1), "A");
    // The entry of the page left holds its place at the moment of leaving.
    EXPECT_EQ(V->HistoryPositions.At<PositionObj>(1)->ViewPos, left);
    EXPECT_EQ(V->GetHistoryCurrent(), 0);
    EXPECT_EQ(changes, 3);
    // Setting a new maximum empties the list even though one entry would still fit, and it sends
    // one more change notice.
    V->SetHistoryMaxCount(1);
    EXPECT_EQ(V->HistoryFiles->Count(), 0);
    EXPECT_EQ(changes, 4);
}

TEST_F(PageViewerLoad, SetCurrentFileLoadsNothing)
{
    const std::string a = Write("a.htm", "<title>A</title><p>a");
    V->SetHistoryMaxCount(5);
    V->OpenHtmlFile(a);
    // The address of the first block is kept to show that the document was not rebuilt.
    const TSectionBase* block = V->Document->Block(0);
    V->SetCurrentFile("C:\\ELSE\\B.HTM");
    EXPECT_EQ(V->GetCurrentFile(), "C:\\ELSE\\B.HTM");
    EXPECT_EQ(V->Document->Block(0), block);
    EXPECT_EQ(V->GetPageTitle(), "A");
    EXPECT_EQ(V->HistoryFiles->Count(), 1);
    // The next load compares with the name set: a move, so an entry.
    V->OpenHtmlFile(a);
    EXPECT_EQ(V->HistoryFiles->Count(), 2);
}

// Changes that come while a page loads wait until it is done.
TEST_F(PageViewerLoad, FontAndWidthChangesWhileBusyRunAfterwards)
{
    const std::string page = Write("page.htm", Paragraphs(10));
    V->OpenHtmlFile(page);
    const int32_t height = V->DocHeight;
    const int16_t width = V->LastWidth;
    ASSERT_EQ(width, 400);

    // While the flag is set the setters store their values, which the getters return at once, but
    // the document keeps the old ones and no layout runs.
    V->SetProcessing(true);
    V->SetDefFontSize(24);
    V->SetDefFontName("Arial");
    V->SetDefPreFontName("Lucida Console");
    V->SetDefFontColor(clMaroon);
    V->SetDefHotSpotColor(clGreen);
    V->resize(250, 300);
    EXPECT_EQ(V->DocHeight, height);
    EXPECT_EQ(V->Document->FontSize, 12);
    EXPECT_EQ(V->Document->PreFontName, "Courier New");
    EXPECT_EQ(V->GetDefPreFontName(), "Lucida Console");
    EXPECT_EQ(V->Document->FontColor, clBtnText);
    EXPECT_EQ(V->Document->LinkColor, clBlue);
    EXPECT_EQ(V->GetDefHotSpotColor(), clGreen);
    EXPECT_EQ(V->LastWidth, width) << "no relayout ran";
    V->SetProcessing(false);
    EXPECT_EQ(V->DocHeight, height) << "posted, not at once";
    // Dropping the flag only posts the pending work; it runs when the event loop delivers it.
    QApplication::processEvents();
    EXPECT_EQ(V->Document->FontSize, 24);
    EXPECT_EQ(V->Document->FontName, "Arial");
    EXPECT_EQ(V->Document->PreFontName, "Lucida Console");
    EXPECT_EQ(V->Document->FontColor, clMaroon);
    EXPECT_EQ(V->Document->LinkColor, clGreen);
    EXPECT_EQ(V->LastWidth, 250);
    EXPECT_GT(V->DocHeight, height);
    // The text width is what the viewer's width leaves after the bar and a fixed 20 pixels: with a
    // bar of 16 it would be 250 - 16 - 20 = 214.
    EXPECT_EQ(V->MaxWidth, 250 - V->ScrollBarWidth - 20);
}

// Every busy step ends its busy state and gives the cursor back, also when
// the handler told of its start raises.
TEST_F(PageViewerLoad, BusyStateEndsWhenItsStartRaises)
{
    const std::string page = Write("page.htm", Paragraphs(10));
    V->OpenHtmlFile(page);
    TMemoryStream stream;
    // The 11 bytes are the three of the tag and the eight letters, without the terminating null.
    stream.WriteBuffer("<p>Streamed", 11);
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"SetViewImages", [&] { V->SetViewImages(!V->GetViewImages()); }},
        {"SetScrollBars", [&] { V->SetScrollBars(TScrollStyle::ssVertical); }},
        {"Relayout", [&] { V->Relayout(); }},
        {"LoadStream", [&] { V->LoadStream(stream); }},
        {"OpenHtmlFile", [&] { V->OpenHtmlFile(page + "#top"); }},
    };
    for (const auto& [name, step] : steps) {
        std::vector<bool> edges;
        // Each step gets a fresh list and handler. It raises at the start only, so the end notice
        // can still be recorded and the edges must read true, false.
        V->OnProcessing = [&](TPageViewer&, bool on) {
            edges.push_back(on);
            if (on)
                throw Exception("refused");
        };
        EXPECT_THROW(step(), Exception) << name;
        EXPECT_FALSE(V->GetProcessing()) << name;
        EXPECT_EQ(edges, (std::vector<bool>{true, false})) << name;
        EXPECT_EQ(Screen.Cursor(), crDefault) << name;
    }
}

// A block that fails its layout, holding an anchor.
class FailingSection : public TSection {
public:
    using TSection::TSection;
    // Raises before using any argument, so the failure belongs to this block alone. The error box
    // must repeat the text.
    int32_t Layout(TCanvas&, int32_t, IndentManager&, int32_t&, int32_t&) override
    {
        throw EProcessError("Table has too many Columns");
    }
};

TEST_F(PageViewerLoad, AnchorsLeaveWithTheirFailedBlock)
{
    const std::string page = Write("page.htm", "<p><a name=\"kept\">Kept</a> text.");
    V->OpenHtmlFile(page);
    ASSERT_EQ(V->Anchors->Count(), 1);
    TParserShared shared;
    TMyFont font;
    font.SetName("Times New Roman");
    font.SetNominalSize(V->Document.get(), 12);
    auto* failing = new FailingSection(shared, 0, font, nullptr, paLeft);
    failing->AppendText("gone");
    V->Document->AppendSection(failing);
    // No parser saw this block, so its anchor is registered by hand, in the upper-case form that
    // lookups use.
    V->Anchors->AddObject("GONE", failing);
    TDialogScript script;
    // The answer is set up before Relayout because the error box opens inside that call.
    script.Box(mrOk);
    V->Relayout();
    // The viewer shows the layout error in an error box with OK.
    ASSERT_EQ(script.Asked().size(), 1u);
    const TModalRequest& box = script.Asked()[0];
    EXPECT_EQ(box.Kind, TModalKind::MessageDlg);
    EXPECT_EQ(box.Text, "Table has too many Columns");
    EXPECT_EQ(box.DlgType, mtError);
    EXPECT_TRUE(box.Buttons.Contains(mbOK));
    EXPECT_FALSE(box.Buttons.Contains(mbCancel));
    int index = 0;
    // The list holds pointers to blocks, so an entry that outlived its block would lead a later
    // jump to something no longer in the document.
    EXPECT_FALSE(V->Anchors->Find("GONE", index));
    EXPECT_TRUE(V->Anchors->Find("KEPT", index));
    EXPECT_FALSE(V->GoToAnchor("gone"));
    // GoToAnchor takes a name with or without the leading "#" and in any case, and it answers
    // false for an unknown one.
    EXPECT_TRUE(V->GoToAnchor("#Kept"));
}

} // namespace
