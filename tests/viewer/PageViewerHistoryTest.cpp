// The viewer's history through loads and moves, its size limit, Reload, Find,
// a load that fails during layout, and loads refused while one runs.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "C_html.h"
#include "DocModel.h"
#include "DosPath.h"
#include "Joined.h"
#include "TextMeasure.h"
#include "ViewerBase.h"

namespace {

class HistoryViewer : public TqrvHTML {
public:
    using TPageViewer::FollowLink;
};

class PageViewerHistory : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitViewerBase();
        InitDocModel();
    }
    PageViewerHistory() : Scope(Measurer), V(std::make_unique<HistoryViewer>())
    {
        EXPECT_TRUE(Dir.isValid());
        V->resize(400, 300);
        V->OnHistoryChange = [this](TPageViewer& sender) {
            EXPECT_EQ(&sender, V.get());
            ++Changes;
        };
    }
    ~PageViewerHistory() override
    {
        V.reset();
        QApplication::processEvents();
    }

    // Writes Dir/Name and answers its DOS form as the viewer names it.
    std::string Write(const std::string& name, const std::string& text)
    {
        const QString path = Dir.filePath(QString::fromStdString(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
        return UpperCase(HostToDosPath(path.toStdString()));
    }
    // A titled page of N anchored paragraphs; the first one starts with
    // Intro more words.
    std::string Page(const std::string& name, const std::string& title, int n, int intro = 0)
    {
        std::string s = "<html><title>" + title + "</title><body><p>";
        for (int i = 0; i < intro; ++i)
            s += "word ";
        for (int i = 1; i <= n; ++i)
            s += (i > 1 ? "<p>" : "") + std::string("<a name=\"p") + std::to_string(i) + "\">Para " +
                std::to_string(i) + "</a> some words of text in a line.\n";
        return Write(name, s + "</body></html>");
    }
    std::vector<std::string> Files() const { return LinesOf(*V->HistoryFiles); }
    std::vector<std::string> Titles() const { return LinesOf(*V->HistoryTitles); }
    const PositionObj& Entry(int i) const { return *V->HistoryPositions.At<PositionObj>(i); }

    TFixedMeasurer Measurer;
    TMeasurerScope Scope;
    QTemporaryDir Dir;
    std::unique_ptr<HistoryViewer> V;
    int Changes = 0;
};

TEST_F(PageViewerHistory, LoadsMovesAndAPushInTheMiddle)
{
    const std::string a = Page("a.htm", "A", 40), b = Page("b.htm", "B", 40), c = Page("c.htm", "C", 40),
                      d = Page("d.htm", "D", 2);
    V->SetHistoryMaxCount(20);
    V->OpenHtmlFile(a);
    V->SetScrollPos(10);
    const int32_t atA = V->GetViewPosition();
    V->OpenHtmlFile(b);
    V->SetScrollPos(4);
    const int32_t atB = V->GetViewPosition();
    V->OpenTextFile(c);
    V->SetScrollPos(7);
    const int32_t atC = V->GetViewPosition();
    ASSERT_NE(atA, atB);
    EXPECT_EQ(Files(), (std::vector{c, b, a}));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"", "B", "A"}));
    EXPECT_EQ(Entry(1).ViewPos, atB) << "the page left keeps its place at leaving";
    EXPECT_EQ(Entry(0).PageKind, pkText);
    EXPECT_EQ(Changes, 3);

    // Back two: the text page's entry takes its place, A shows where it was left.
    V->SetHistoryCurrent(2);
    EXPECT_EQ(V->GetCurrentFile(), a);
    EXPECT_EQ(V->PageKind, pkHtml);
    EXPECT_EQ(V->GetViewPosition(), atA);
    EXPECT_EQ(V->GetHistoryCurrent(), 2);
    EXPECT_EQ(Entry(0).ViewPos, atC);
    EXPECT_EQ(Changes, 4);
    // Forward one.
    V->SetHistoryCurrent(1);
    EXPECT_EQ(V->GetCurrentFile(), b);
    EXPECT_EQ(V->GetViewPosition(), atB);
    EXPECT_EQ(V->PageTitle, "B");

    // A new page from the middle drops the newer entry.
    V->SetScrollPos(2);
    const int32_t leftB = V->GetViewPosition();
    V->OpenHtmlFile(d);
    EXPECT_EQ(Files(), (std::vector{d, b, a}));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"D", "B", "A"}));
    EXPECT_EQ(Entry(1).ViewPos, leftB);
    EXPECT_EQ(V->GetHistoryCurrent(), 0);
    EXPECT_EQ(Changes, 6);
}

TEST_F(PageViewerHistory, AnAnchorJumpIsAnEntryOfTheSameFile)
{
    const std::string a = Page("a.htm", "A", 40);
    V->SetHistoryMaxCount(20);
    V->OpenHtmlFile(a);
    const int32_t top = V->GetViewPosition();
    V->LinkUrl = "#p30";
    V->FollowLink();
    const int32_t jumped = V->GetViewPosition();
    ASSERT_NE(jumped, top);
    EXPECT_EQ(Files(), (std::vector{a, a}));
    EXPECT_EQ(Entry(1).ViewPos, top);
    EXPECT_EQ(Entry(0).ViewPos, jumped);

    // The file is shown already: only the position moves.
    const int32_t height = V->DocHeight;
    V->Document->SelStart = 3;
    V->SetHistoryCurrent(1);
    EXPECT_EQ(V->GetViewPosition(), top);
    EXPECT_EQ(V->Document->SelStart, 3) << "nothing was loaded";
    EXPECT_EQ(V->DocHeight, height);
    V->SetHistoryCurrent(0);
    EXPECT_EQ(V->GetViewPosition(), jumped);
}

TEST_F(PageViewerHistory, MovesThatDoNothing)
{
    const std::string a = Page("a.htm", "A", 3), b = Page("b.htm", "B", 40);
    V->SetHistoryMaxCount(5);
    V->OpenHtmlFile(a);
    V->OpenHtmlFile(b);
    const int before = Changes;
    for (const int16_t index : {int16_t(0), int16_t(-1), int16_t(2), int16_t(300)}) {
        V->SetHistoryCurrent(index);
        EXPECT_EQ(V->GetHistoryCurrent(), 0) << index;
        EXPECT_EQ(V->GetCurrentFile(), b) << index;
    }
    V->SetProcessing(true);
    V->SetHistoryCurrent(1);
    V->SetProcessing(false);
    EXPECT_EQ(V->GetHistoryCurrent(), 0);
    EXPECT_EQ(V->GetCurrentFile(), b);
    EXPECT_EQ(Changes, before);

    // The entry's file is gone: the error reaches the caller, the entry left
    // is up to date and the current index stays.
    V->SetScrollPos(3);
    const int32_t atB = V->GetViewPosition();
    ASSERT_NE(atB, Entry(0).ViewPos);
    ASSERT_TRUE(QFile::remove(Dir.filePath("a.htm")));
    EXPECT_THROW(V->SetHistoryCurrent(1), EInOutError);
    EXPECT_EQ(V->GetHistoryCurrent(), 0);
    EXPECT_EQ(Entry(0).ViewPos, atB);
    EXPECT_EQ(V->GetCurrentFile(), b);
    EXPECT_FALSE(V->GetProcessing());
    EXPECT_EQ(Changes, before);
}

TEST_F(PageViewerHistory, MaximumCount)
{
    std::vector<std::string> pages;
    for (int i = 0; i < 4; ++i)
        pages.push_back(Page("p" + std::to_string(i) + ".htm", "P" + std::to_string(i), 2));

    // 0 keeps nothing and raises nothing.
    for (const auto& p : pages)
        V->OpenHtmlFile(p);
    EXPECT_EQ(V->HistoryFiles->Count(), 0);
    EXPECT_EQ(Changes, 0);

    // 1 keeps only the page shown.
    V->SetHistoryMaxCount(1);
    for (const auto& p : pages)
        V->OpenHtmlFile(p);
    EXPECT_EQ(Files(), (std::vector{pages[3]}));
    EXPECT_EQ(V->HistoryPositions.Count(), 1);
    EXPECT_EQ(Changes, 4);

    // 3: the fourth page drops the oldest.
    V->SetHistoryMaxCount(3);
    EXPECT_EQ(V->HistoryFiles->Count(), 1) << "raising keeps the entries";
    for (const auto& p : pages)
        V->OpenHtmlFile(p);
    EXPECT_EQ(Files(), (std::vector{pages[3], pages[2], pages[1]}));
    EXPECT_EQ(V->HistoryTitles->Count(), 3);
    EXPECT_EQ(V->HistoryPositions.Count(), 3);

    V->SetHistoryMaxCount(-1);
    EXPECT_EQ(V->GetHistoryMaxCount(), 3);
    EXPECT_EQ(V->HistoryFiles->Count(), 3);
    const int before = Changes;
    V->SetHistoryMaxCount(2);
    EXPECT_EQ(V->HistoryFiles->Count(), 0);
    EXPECT_EQ(V->HistoryPositions.Count(), 0);
    EXPECT_EQ(V->GetHistoryCurrent(), 0);
    EXPECT_EQ(Changes, before + 1);
    V->EmptyHistory();
    EXPECT_EQ(Changes, before + 1) << "emptying an empty history raises nothing";
}

TEST_F(PageViewerHistory, ReloadKeepsTheViewPosition)
{
    V->Reload();
    EXPECT_EQ(V->GetCurrentFile(), "") << "nothing shown, nothing loaded";

    const std::string a = Page("a.htm", "A", 40);
    V->SetHistoryMaxCount(5);
    V->OpenHtmlFile(a);
    V->SetScrollPos(12);
    const int32_t pos = V->GetViewPosition();
    ASSERT_NE(pos, 0);
    // The first paragraph grows: the same block comes back to the top.
    const int32_t height = V->DocHeight;
    Page("a.htm", "A again", 40, 100);
    V->Reload();
    EXPECT_EQ(V->PageTitle, "A again");
    EXPECT_GT(V->DocHeight, height);
    EXPECT_EQ(V->GetViewPosition(), pos);
    EXPECT_EQ(V->HistoryFiles->Count(), 1);

    // After Clear the same file comes back.
    V->Clear();
    V->Reload();
    EXPECT_EQ(V->PageTitle, "A again");
    EXPECT_GT(V->Document->Count(), 0);

    // A text page reloads as text.
    V->OpenTextFile(a);
    V->Reload();
    EXPECT_EQ(V->PageKind, pkText);
    EXPECT_EQ(V->PageTitle, "");
}

TEST_F(PageViewerHistory, FindSelectsTheNextMatch)
{
    const std::string page = Write("f.htm", "<p>Alpha beta ALPHA gamma alpha beta");
    V->OpenHtmlFile(page);
    // Text positions: Alpha 0, beta 6, ALPHA 11, gamma 17, alpha 23, beta 29.
    struct TCase {
        const char* What;
        bool MatchCase;
        std::vector<int32_t> Starts; // successive matches; then no more
    } cases[] = {
        {"alpha", false, {0, 11, 23}}, {"alpha", true, {23}},    {"ALPHA", true, {11}},
        {"Beta", false, {6, 29}},      {"a be", false, {4, 27}}, {"delta", false, {}},
    };
    for (const auto& c : cases) {
        V->SetCaretIndex(0);
        V->Document->SelStart = V->Document->SelEnd = 0;
        const int32_t len = static_cast<int32_t>(std::string(c.What).size());
        for (const int32_t start : c.Starts) {
            EXPECT_TRUE(V->Find(c.What, c.MatchCase)) << c.What << " " << start;
            EXPECT_EQ(V->Document->SelStart, start) << c.What;
            EXPECT_EQ(V->Document->SelEnd, start + len) << c.What;
            EXPECT_EQ(V->GetCaretIndex(), start + len) << c.What;
        }
        const int32_t selStart = V->Document->SelStart, selEnd = V->Document->SelEnd,
                      caret = V->GetCaretIndex();
        EXPECT_FALSE(V->Find(c.What, c.MatchCase)) << c.What;
        EXPECT_EQ(V->Document->SelStart, selStart) << c.What;
        EXPECT_EQ(V->Document->SelEnd, selEnd) << c.What;
        EXPECT_EQ(V->GetCaretIndex(), caret) << c.What;
    }

    // An empty text, or one cut empty at a zero, finds nothing and changes nothing.
    V->SetCaretIndex(2);
    for (const std::string& empty : {std::string(), std::string("\0alpha", 6)}) {
        EXPECT_FALSE(V->Find(empty, false));
        EXPECT_EQ(V->GetCaretIndex(), 2);
        EXPECT_EQ(V->Document->SelStart, 0);
        EXPECT_EQ(V->Document->SelEnd, 0);
    }
}

TEST_F(PageViewerHistory, FindScrollsAMatchOutOfViewToMidHeight)
{
    const std::string a = Page("a.htm", "A", 60);
    V->OpenHtmlFile(a);
    ASSERT_GT(V->DocHeight, 3 * V->height());
    TCanvas& canvas = V->PaintPanel->Canvas();
    auto pointOf = [&](int32_t pos) {
        int16_t x = 0;
        int32_t y = 0;
        EXPECT_TRUE(V->Document->CharToPoint(canvas, pos, x, y));
        return y;
    };

    // Far below the view: brought to about mid-height.
    ASSERT_TRUE(V->Find("Para 40", true));
    const int32_t y = pointOf(V->Document->SelStart);
    EXPECT_EQ(V->GetScrollPos(), (y - V->height() / 2) / 16);
    EXPECT_EQ(V->Document->ScrollY, V->GetScrollPos() * 16);

    // A match already in the view does not scroll.
    const int32_t scroll = V->GetScrollPos();
    ASSERT_TRUE(V->Find("Para 41", true));
    const int32_t y41 = pointOf(V->Document->SelStart);
    ASSERT_GE(y41, scroll * 16);
    ASSERT_LE(y41, scroll * 16 + V->height() - 20);
    EXPECT_EQ(V->GetScrollPos(), scroll);

    // Above the view: brought down; near the top the position clamps at 0.
    V->SetCaretIndex(0);
    ASSERT_TRUE(V->Find("Para 2", true));
    EXPECT_EQ(V->GetScrollPos(), 0);
    EXPECT_EQ(V->Document->ScrollY, 0);
}

// The owner's image supplier fails during the layout of page B.
TEST_F(PageViewerHistory, AFailedLoadLosesNoEntry)
{
    const std::string x = Page("x.htm", "X", 2), a = Page("a.htm", "A", 20), c = Page("c.htm", "C", 2);
    const std::string b = Write("b.htm", "<title>B</title><p>Text <img src=\"pic.gif\">");
    V->OnBitmapRequest = [](TPageViewer&, const std::string& src, TBitmap*&, TColor&) {
        throw Exception("no picture " + src);
    };
    V->SetHistoryMaxCount(10);
    V->OpenHtmlFile(x);
    V->OpenHtmlFile(a);
    V->SetScrollPos(6);
    ASSERT_NE(V->GetViewPosition(), Entry(0).ViewPos);
    // The failed load records nothing, so A's entry keeps what it was given.
    const int32_t atA = Entry(0).ViewPos;
    EXPECT_THROW(V->OpenHtmlFile(b), Exception);
    EXPECT_EQ(V->GetCurrentFile(), b);
    EXPECT_FALSE(V->GetProcessing());
    EXPECT_EQ(Files(), (std::vector{a, x})) << "a failed load records nothing";

    // The next page goes in above A's entry, which keeps its place.
    V->OpenHtmlFile(c);
    EXPECT_EQ(Files(), (std::vector{c, a, x}));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"C", "A", "X"}));
    EXPECT_EQ(Entry(1).ViewPos, atA);
    V->SetHistoryCurrent(1);
    EXPECT_EQ(V->GetCurrentFile(), a);
    EXPECT_EQ(V->GetViewPosition(), atA);

    // A move away from a failed page leaves the entry it stood on alone.
    EXPECT_THROW(V->OpenHtmlFile(b), Exception);
    V->SetHistoryCurrent(2);
    EXPECT_EQ(V->GetCurrentFile(), x);
    EXPECT_EQ(Files(), (std::vector{c, a, x}));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"C", "A", "X"}));
    EXPECT_EQ(Entry(1).ViewPos, atA);
}

TEST_F(PageViewerHistory, LoadsAreRefusedWhileOneRuns)
{
    const std::string a = Page("a.htm", "A", 3), b = Page("b.htm", "B", 3);
    const std::string c = Write("c.htm", "<title>C</title><p><img src=\"pic.gif\">");
    V->SetHistoryMaxCount(10);
    V->OpenHtmlFile(a);
    V->OpenHtmlFile(b);
    int asked = 0;
    V->OnBitmapRequest = [&](TPageViewer& v, const std::string&, TBitmap*&, TColor&) {
        ++asked;
        EXPECT_TRUE(v.GetProcessing());
        v.OpenHtmlFile(a);
        v.OpenTextFile(a);
        v.SetHistoryCurrent(1);
        v.Reload();
    };
    V->OpenHtmlFile(c);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(V->GetCurrentFile(), c);
    EXPECT_EQ(V->PageTitle, "C");
    EXPECT_EQ(Files(), (std::vector{c, b, a}));
    EXPECT_EQ(V->GetHistoryCurrent(), 0);
}

} // namespace
