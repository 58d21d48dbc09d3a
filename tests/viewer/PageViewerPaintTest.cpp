// The viewer's painting: the frame for each style, the page's colours where
// the layout puts its text, the tiles of a background picture, wide text.
#include "PageViewerTestUtil.h"

#include "Dialogs.h"

namespace {

using PageViewerPaint = ViewerFixture;

TEST_F(PageViewerPaint, FrameForEachBorderStyle)
{
    const std::string page = Write("page.htm", "<body bgcolor=\"#00FF00\"><p>x");
    V->OpenHtmlFile(page);
    const QRgb text = Rgb(clBtnText);
    const QRgb face = Rgb(clBtnFace);
    const QRgb green = qRgb(0, 255, 0);
    struct Case {
        THTMLBorderStyle Style;
        bool Focused;
        QRgb Ring;
    };
    // htFocused draws the ring in the text colour with the focus and in the face colour without
    // it; htSingle uses the text colour either way. htNone has no ring, so the green page reaches
    // the outermost pixels.
    for (const Case c :
         {Case{htFocused, true, text}, Case{htFocused, false, face}, Case{htSingle, false, text},
          Case{htSingle, true, text}, Case{htNone, true, green}, Case{htNone, false, green}}) {
        SCOPED_TRACE(testing::Message() << int(c.Style) << " focused " << c.Focused);
        V->SetBorderStyle(c.Style);
        if (c.Focused) {
            ShowFocused();
        } else {
            V->clearFocus();
            QApplication::processEvents();
        }
        ASSERT_EQ(V->hasFocus(), c.Focused);
        const QImage shot = Paint();
        TVisualGuard guard([&] { return shot; });
        const int w = shot.width(), h = shot.height();
        // The points lie on the outermost pixels: corner, top, left and bottom.
        for (const QPoint p : {QPoint(0, 0), QPoint(w / 2, 0), QPoint(0, h / 2), QPoint(w / 2, h - 1)})
            EXPECT_EQ(shot.pixel(p), c.Ring) << p.x() << "," << p.y();
        // Inside the ring: the page.
        EXPECT_EQ(shot.pixel(w / 2, h / 2), green);
    }
}

// The focus and a style change repaint only the ring.
TEST_F(PageViewerPaint, FocusRepaintsTheRingOnly)
{
    V->OpenHtmlFile(Write("page.htm", "<p>x"));
    ShowFocused();
    QApplication::processEvents();
    int panelPaints = 0;
    struct Counter : QObject {
        int* N;
        explicit Counter(int* n) : N(n) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++*N;
            return false;
        }
    } counter(&panelPaints);
    V->PaintPanel->installEventFilter(&counter);
    // The counter sees a repaint of the panel.
    V->PaintPanel->update();
    QApplication::processEvents();
    ASSERT_EQ(panelPaints, 1);
    panelPaints = 0;
    V->clearFocus();
    QApplication::processEvents();
    V->SetBorderStyle(htSingle);
    QApplication::processEvents();
    V->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(panelPaints, 0);
    V->PaintPanel->removeEventFilter(&counter);
}

TEST_F(PageViewerPaint, ColoursWhereTheLayoutPutsThem)
{
    V->OpenHtmlFile(Write("page.htm",
                          "<body bgcolor=\"#FFFF00\" text=\"#800000\" link=\"#0000FF\">"
                          "<p>plain <a href=\"x.htm\">link</a> words"));
    const QImage shot = Paint();
    TVisualGuard guard([&] { return shot; });
    // The text reads "plain link words": offset 0 is in the first word, 5 is the blank after it, 7
    // is in the link and 12 in the last word.
    const TSection& s = *FirstText();
    const QRgb yellow = qRgb(255, 255, 0);
    EXPECT_EQ(PanelPixel(shot, *V, CharPoint(s, 0)), qRgb(0x80, 0, 0)) << "text";
    EXPECT_EQ(PanelPixel(shot, *V, CharPoint(s, 7)), qRgb(0, 0, 0xFF)) << "link";
    EXPECT_EQ(PanelPixel(shot, *V, CharPoint(s, 12)), qRgb(0x80, 0, 0)) << "text after";
    // The blank between words, the left margin and below the text.
    const QPoint blank = CharPoint(s, 5);
    EXPECT_EQ(PanelPixel(shot, *V, blank + QPoint(2, 0)), yellow);
    EXPECT_EQ(PanelPixel(shot, *V, QPoint(5, blank.y())), yellow);
    EXPECT_EQ(PanelPixel(shot, *V, QPoint(30, V->DocHeight + 20)), yellow);
    // The first glyph begins at the left margin of 10.
    EXPECT_EQ(PanelPixel(shot, *V, QPoint(9, blank.y())), yellow);
    EXPECT_EQ(PanelPixel(shot, *V, QPoint(10, blank.y())), qRgb(0x80, 0, 0));
}

// A 40 x 30 picture whose every pixel tells its own place.
TBitmap* PlaceBitmap()
{
    auto* b = new TBitmap;
    b->SetSize(40, 30);
    // 39 * 6 = 234 and 29 * 8 = 232 both fit in a byte, so no colour repeats and a pixel shows
    // which part of the tile it came from.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            b->Canvas().SetPixel(x, y, TColor(RGB(uint8_t(x * 6), uint8_t(y * 8), 77)));
    return b;
}

TEST_F(PageViewerPaint, BackgroundTilesOnTheDocumentGrid)
{
    V->OnBitmapRequest = [](TPageViewer&, const std::string& src, TBitmap*& bitmap, TColor&) {
        if (src == "bg")
            bitmap = PlaceBitmap();
        else if (src == "wide") {
            // An 8 x 8 picture is enough: the tag's width of 1500 makes the page wide, which gives
            // the horizontal bar the room for offsets 50 and 13.
            bitmap = new TBitmap;
            bitmap->SetSize(8, 8);
        }
    };
    std::string page = "<body background=\"bg\"><img src=\"wide\" width=1500 height=10>";
    for (int i = 0; i < 40; ++i)
        page += "<p>x";
    V->OpenHtmlFile(Write("page.htm", page));
    ASSERT_NE(V->Document->BackgroundBitmap, nullptr);
    struct Case {
        int Units; // vertical position
        int H;     // horizontal position
    };
    for (const Case c : {Case{2, 0}, Case{6, 50}, Case{7, 13}}) {
        SCOPED_TRACE(testing::Message() << c.Units << " " << c.H);
        V->SetScrollPos(c.Units);
        V->HScrollBar->setValue(c.H);
        const QImage shot = Paint();
        TVisualGuard guard([&] { return shot; });
        const int y = c.Units * 16;
        // Right of the text and below the picture.
        for (const QPoint p : {QPoint(100, 25), QPoint(137, 47), QPoint(211, 120), QPoint(250, 29)}) {
            // The tiles start at the document's corner, so both scroll offsets are added to the
            // panel point. At 7 units and 13 across, point (137, 47) is document point (150, 159),
            // which is place (30, 9) in the tile and the colour (180, 72, 77).
            const QRgb want = qRgb(((p.x() + c.H) % 40) * 6, ((p.y() + y) % 30) * 8, 77);
            EXPECT_EQ(PanelPixel(shot, *V, p), want) << p.x() << "," << p.y();
        }
    }
    // With images off the colour is painted.
    V->SetDefBackground(clWhite);
    V->Document->ViewImages = false;
    const QImage plain = Paint();
    EXPECT_EQ(PanelPixel(plain, *V, QPoint(137, 47)), Rgb(V->Document->BackColor));
}

// Preformatted text past 1300 pixels is drawn when scrolled to.
TEST_F(PageViewerPaint, WideTextIsDrawnToItsEnd)
{
    // One line of 300 letters with no wrapping, so its end can only be seen by scrolling sideways.
    V->OpenTextFile(Write("wide.txt", std::string(300, 'W') + "\r\n"));
    ASSERT_GT(V->MaxWidth, 2000);
    V->HScrollBar->setValue(V->HScrollBar->maximum());
    const QImage shot = Paint();
    TVisualGuard guard([&] { return shot; });
    const TSection& s = *FirstText();
    const QPoint last = CharPoint(s, 299);
    // The last letter must lie inside the panel, or the pixel read below would say nothing about
    // it.
    ASSERT_GT(last.x(), 0);
    ASSERT_LT(last.x(), V->PaintPanel->width());
    EXPECT_EQ(PanelPixel(shot, *V, last), Rgb(V->GetDefFontColor()));
}

// A memory bitmap that cannot be had: the error box, shown after the paint.
TEST_F(PageViewerPaint, OutOfResourcesIsReportedAfterThePaint)
{
    V->OpenHtmlFile(Write("page.htm", "<p>x"));
    // With a limit of one pixel the paint needs more than it may have, so the failure comes
    // without using up real memory.
    V->PaintPanel->MaxBitmapPixels = 1;
    TDialogScript script;
    // The answer to the box is set up before the paint, so that it is there when the box comes.
    script.Box(IDOK);
    Paint();
    EXPECT_TRUE(script.Asked().empty()) << "never from inside the paint";
    // The box waits in the event queue until here.
    QApplication::processEvents();
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].Text, "Out of Resources");
}

// Switching images on lays the page out with its pictures and fetches the
// background once.
TEST_F(PageViewerPaint, ImagesSwitchedOn)
{
    // A viewer of its own, since this test needs one that starts with images off, as the check
    // after the load confirms.
    TPageViewer plain;
    std::vector<std::string> asked;
    plain.OnBitmapRequest = [&](TPageViewer&, const std::string& src, TBitmap*& bitmap, TColor&) {
        asked.push_back(src);
        bitmap = new TBitmap;
        bitmap->SetSize(60, 50);
    };
    plain.OpenHtmlFile(Write("page.htm", "<body background=\"bg\"><p><img src=\"pic\">"));
    ASSERT_FALSE(plain.GetViewImages());
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(plain.Document->BackgroundBitmap, nullptr);
    const int32_t off = plain.DocHeight;
    plain.SetViewImages(true);
    // The picture is asked for first and the background comes after it; the exact list also rules
    // out a second request for either.
    EXPECT_EQ(asked, (std::vector<std::string>{"pic", "bg"}));
    EXPECT_NE(plain.Document->BackgroundBitmap, nullptr);
    EXPECT_NE(plain.DocHeight, off) << "laid out with the 60 x 50 picture";
    EXPECT_FALSE(plain.GetProcessing());
}

} // namespace
