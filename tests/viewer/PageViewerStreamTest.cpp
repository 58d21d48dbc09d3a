// The viewer's stream loader and the history door of TqrvHTML that moves
// without loading.
#include <QApplication>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "C_html.h"
#include "DocModel.h"
#include "TextMeasure.h"
#include "ViewerBase.h"

namespace {

// Makes SetProcessing public, so that a test can put the viewer into the busy state.
class StreamViewer : public TqrvHTML {
public:
    using TPageViewer::SetProcessing;
};

// A memory stream whose reads fail once Limit bytes have been read.
class TFailingStream : public TMemoryStream {
public:
    explicit TFailingStream(int32_t limit) : FLimit(limit) {}
    int32_t Read(void* buffer, int32_t count) override
    {
        // A request that would end past the limit fails as a whole and delivers nothing; one that
        // ends exactly on it still succeeds. Writing is not limited, so Fill can store the full
        // text.
        if (Position() + count > FLimit)
            throw EReadError("Disk read failed");
        return TMemoryStream::Read(buffer, count);
    }

private:
    int32_t FLimit;
};

void Fill(TMemoryStream& s, const std::string& text)
{
    s.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
}

// A titled page of N anchored paragraphs.
std::string Page(const std::string& title, int n)
{
    std::string s = "<title>" + title + "</title>";
    for (int i = 1; i <= n; ++i)
        s += "<p><a name=\"p" + std::to_string(i) + "\">Para " + std::to_string(i) +
            "</a> some words of text in a line.\n";
    return s;
}

class PageViewerStream : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitViewerBase();
        InitDocModel();
    }
    PageViewerStream() : Scope(Measurer), V(std::make_unique<StreamViewer>())
    {
        V->resize(400, 300);
        V->SetHistoryMaxCount(20);
        V->OnHistoryChange = [this](TPageViewer&) { ++Changes; };
    }
    ~PageViewerStream() override
    {
        // The viewer goes first, while the measurer is still in place; the event loop then runs
        // what is still posted.
        V.reset();
        QApplication::processEvents();
    }

    // Loads Text as the page Name, as the browser does.
    void Show(const std::string& name, const std::string& text)
    {
        TMemoryStream s;
        Fill(s, text);
        // LoadStream without a name leaves the current file empty, so the name is set after it.
        // The stream ends with this method.
        V->LoadStream(s);
        V->SetCurrentFile(name);
    }
    // Shows Name and records the move, as a browser navigation does.
    void Visit(const std::string& name, const std::string& text)
    {
        // Read before Show, which replaces all three with the new page's.
        const std::string oldFile = V->GetCurrentFile(), oldTitle = V->PageTitle;
        const int32_t oldPos = V->GetViewPosition();
        Show(name, text);
        V->PushHistory(oldFile, oldTitle, oldPos, pkHtml);
    }

    // Members are built in this order, so the measurer is in force before the viewer exists.
    TFixedMeasurer Measurer;
    TMeasurerScope Scope;
    std::unique_ptr<StreamViewer> V;
    int Changes = 0;
};

} // namespace

TEST_F(PageViewerStream, BuildsThePageFromTheStreamStartAndShowsItsTop)
{
    // This page leaves a scroll position, a caret and an emptied anchor list behind, so the checks
    // below can tell the new page's state from the old one's.
    Show("OLD.HTM", Page("Old", 60));
    V->SetScrollPos(20);
    ASSERT_GT(V->GetScrollPos(), 0);
    V->SetCaretIndex(40);
    V->Anchors->Clear();

    TMemoryStream s;
    Fill(s, Page("New", 40));
    // The stream is read from its beginning, wherever it stands.
    s.SetPosition(s.Size());
    V->LoadStream(s);
    EXPECT_EQ(V->PageTitle, "New");
    EXPECT_EQ(V->GetCurrentFile(), "") << "the caller names the page";
    EXPECT_EQ(V->GetScrollPos(), 0);
    EXPECT_EQ(V->GetCaretIndex(), 0);
    EXPECT_EQ(V->Anchors->Count(), 40);
    EXPECT_GT(V->DocHeight, 40 * 19) << "laid out";
    EXPECT_FALSE(V->GetProcessing());
    EXPECT_EQ(V->PageKind, pkHtml);
    EXPECT_EQ(V->HistoryFiles->Count(), 0) << "a stream load records nothing";
    EXPECT_EQ(Changes, 0);
    EXPECT_TRUE(V->GoToAnchor("p30"));
    EXPECT_GT(V->GetScrollPos(), 0);

    // A named load: the name is the page's before the load's end is told.
    std::string atEnd = "unset";
    V->OnProcessing = [&](TPageViewer& v, bool on) {
        if (!on)
            atEnd = v.GetCurrentFile();
    };
    // The same stream serves again although the load above has read it.
    V->LoadStream(s, "SUB\\NEW.HTM");
    EXPECT_EQ(atEnd, "SUB\\NEW.HTM");
    EXPECT_EQ(V->GetCurrentFile(), "SUB\\NEW.HTM");
}

TEST_F(PageViewerStream, NothingWhileProcessing)
{
    Show("A.HTM", Page("A", 3));
    const int32_t height = V->DocHeight;
    V->SetProcessing(true);
    TMemoryStream s;
    Fill(s, Page("B", 50));
    // A load during processing returns without touching the page, its name or its layout.
    V->LoadStream(s);
    V->SetProcessing(false);
    EXPECT_EQ(V->PageTitle, "A");
    EXPECT_EQ(V->GetCurrentFile(), "A.HTM");
    EXPECT_EQ(V->DocHeight, height);
}

TEST_F(PageViewerStream, AnOpenCommentAtTheEndIsDroppedAndThePageFinished)
{
    // The tall page before makes the limit of 200 below meaningful: an old layout of 50 paragraphs
    // would be far higher.
    Show("A.HTM", Page("A", 50));
    TMemoryStream s;
    Fill(s, "<title>T</title>text<p>more<!-- never closed");
    EXPECT_NO_THROW(V->LoadStream(s));
    EXPECT_TRUE(V->Parser->ParsedOpenComment);
    EXPECT_EQ(V->PageTitle, "T");
    EXPECT_GT(V->DocHeight, 0);
    EXPECT_LT(V->DocHeight, 200) << "the layout is the new page's";
    EXPECT_FALSE(V->GetProcessing());
}

TEST_F(PageViewerStream, AFailedReadStillFinishesThePageBeforeRaising)
{
    Show("A.HTM", Page("A", 50));
    const std::string text = Page("Cut", 60);
    TFailingStream s(1000);
    Fill(s, text);
    EXPECT_THROW(V->LoadStream(s), EReadError);
    EXPECT_FALSE(V->GetProcessing());
    EXPECT_EQ(V->GetCurrentFile(), "");
    EXPECT_EQ(V->PageTitle, "Cut") << "the title read so far is the page's";
    EXPECT_EQ(V->GetScrollPos(), 0);
    // What was read is laid out: about 1000 of the bytes, far less than the page.
    EXPECT_GT(V->DocHeight, 5 * 19);
    // A paragraph takes about 59 bytes of source, so 1000 bytes hold about 17 of the 60, well
    // between the bounds of 5 and 40.
    EXPECT_LT(V->DocHeight, 40 * 19);
}

TEST_F(PageViewerStream, MoveToHistoryMovesWithoutLoading)
{
    Visit("A.HTM", Page("A", 60));
    // The scroll comes before the next Visit, because that call saves A's position in its history
    // entry.
    V->SetScrollPos(10);
    const int32_t atA = V->GetViewPosition();
    Visit("B.HTM", Page("B", 60));
    V->SetScrollPos(5);
    const int32_t atB = V->GetViewPosition();
    ASSERT_NE(atA, atB);
    const int changes = Changes;

    std::string name = "unset";
    // Odd starting values for both outputs, so that an untouched one can be told from a written
    // one.
    int32_t pos = -7;
    // Declined moves touch nothing.
    for (const int16_t index : {int16_t(0), int16_t(-1), int16_t(2), int16_t(300)}) {
        // 0 is the entry already shown, and -1, 2 and 300 lie outside the two entries.
        EXPECT_FALSE(V->MoveToHistory(index, name, pos)) << index;
        EXPECT_EQ(name, "unset");
        EXPECT_EQ(pos, -7);
        EXPECT_EQ(V->GetHistoryCurrent(), 0);
    }
    V->SetProcessing(true);
    EXPECT_FALSE(V->MoveToHistory(1, name, pos));
    V->SetProcessing(false);
    EXPECT_EQ(name, "unset");

    // Back: entry 1's name and place; the entry left keeps B's place.
    V->PageTitle = "B retitled";
    ASSERT_TRUE(V->MoveToHistory(1, name, pos));
    EXPECT_EQ(name, "A.HTM");
    EXPECT_EQ(pos, atA);
    EXPECT_EQ(V->GetHistoryCurrent(), 1);
    // Before leaving entry 0, the move writes B's present position and title into it, so that
    // going forward again can return to the same place.
    EXPECT_EQ(V->HistoryPositions.At<PositionObj>(0)->ViewPos, atB);
    EXPECT_EQ(V->HistoryTitles->Strings(0), "B retitled");
    EXPECT_EQ(V->GetCurrentFile(), "B.HTM") << "nothing is loaded";
    EXPECT_EQ(V->PageTitle, "B retitled");
    EXPECT_EQ(Changes, changes) << "no history event";
}

TEST_F(PageViewerStream, MoveToHistoryLeavesAnEntryThatIsNotTheShownPage)
{
    Visit("A.HTM", Page("A", 60));
    Visit("B.HTM", Page("B", 60));
    const int32_t atB = V->GetViewPosition();
    // A page shown without its own entry (its navigation failed half way).
    Show("C.HTM", Page("C", 60));
    V->SetScrollPos(8);
    std::string name;
    int32_t pos = 0;
    ASSERT_TRUE(V->MoveToHistory(1, name, pos));
    EXPECT_EQ(name, "A.HTM");
    // The shown page is C and entry 0 is B, so the move must not save C's title or position there.
    EXPECT_EQ(V->HistoryFiles->Strings(0), "B.HTM");
    EXPECT_EQ(V->HistoryTitles->Strings(0), "B");
    EXPECT_EQ(V->HistoryPositions.At<PositionObj>(0)->ViewPos, atB);
    // If the two positions were equal, the check above could not notice an overwritten entry.
    ASSERT_NE(V->GetViewPosition(), atB);
}
