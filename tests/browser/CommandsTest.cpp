// The commands and events of the main window: link clicks through the
// scripted launcher, images out of the archive, damaged entries, the
// caption, Esc, and what is left on the disk at the end.
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>

#include "BrowserTestUtil.h"
#include "F_about.h"
#include "ImageLibraryUtil.h"
#include "MainRoutines.h"
#include "Menus.h"
#include "PrintToFile.h"
#include "Printers.h"
#include "SamplePictures.h"

namespace {

// Builds a small site program in a temporary folder, opens it in a window and drives that window
// with clicks, menu commands and key events. The fixture's constructor only fills contents;
// StartSite turns it into the program on disk, so a test that wants another page adds it before
// that call. TDialogScript and TRecordingLauncher stand in for message boxes and started programs,
// and one must exist before the command that needs it runs. The results are read back from the
// viewer, its history, the recorded requests and the temporary folder. Pictures are of known
// colours, so that CountNear can find them again in a grab of the viewer.
std::string Gif(bool transparent)
{
    // Palette indices, row by row: the corners are 0 (red), the edges 1 (green), the middle 2
    // (blue). No pixel uses the fourth palette entry.
    const std::vector<int> pixels = {0, 1, 1, 0, 1, 2, 2, 1, 1, 2, 2, 1, 0, 1, 1, 0};
    // The last argument is the transparent index. With 0 the red corners become transparent, which
    // is why the image test expects red back for clear.gif; with -1 it expects no colour for
    // opaque.gif.
    const std::vector<uint8_t> b = MakeTestGif(
        4, 4, pixels, {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), 0}, transparent ? 0 : -1);
    return std::string(b.begin(), b.end());
}

// Pixels of the grab near Color.
int CountNear(const QImage& image, QRgb color)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // JPEG and drawing shift colours a little, so each channel may be off by up to 39. For
            // red (220, 0, 0) a pixel of (200, 10, 5) counts, while (180, 0, 0), off by exactly
            // 40, does not.
            if (std::abs(qRed(p) - qRed(color)) < 40 && std::abs(qGreen(p) - qGreen(color)) < 40 &&
                std::abs(qBlue(p) - qBlue(color)) < 40)
                ++n;
        }
    return n;
}

class Commands : public BrowserFixture {
protected:
    Commands()
    {
        contents.Options = AllOptions();
        // The first entry is the page a new window shows. Names are written with slashes here but
        // come back with backslashes, as in SUB\A.HTM. The DAMAGED entries are stored intact;
        // Damage spoils them later.
        contents.Files = {
            {"INDEX.HTM", HtmlPage("Home", "<p><a href=\"sub/a.htm\">A</a><p>text" + Paragraphs())},
            {"SUB/A.HTM", HtmlPage("Page A", "<p>a")},
            {"NOTITLE.HTM", "<p>no title"},
            {"JPEGS.HTM", HtmlPage("Two JPEGs", "<img src=\"img/red.jpg\"> <img src=\"img/blue.jpg\">")},
            {"IMG/RED.JPG", SolidPicture(40, 40, qRgb(220, 0, 0), "JPG")},
            {"IMG/BLUE.JPG", SolidPicture(40, 40, qRgb(0, 0, 220), "JPG")},
            {"IMG/OPAQUE.GIF", Gif(false)},
            {"IMG/CLEAR.GIF", Gif(true)},
            {"IMG/GREEN.PNG", SolidPicture(40, 40, qRgb(0, 200, 0), "PNG")},
            {"IMG/BAD.GIF", "GIF89a this is no picture"},
            {"DAMAGED.HTM", HtmlPage("Damaged", std::string(3000, 'x'))},
            {"IMG/DAMAGED.PNG", SolidPicture(200, 200, qRgb(1, 2, 3), "PNG")},
            {"DAMAGEDIMG.HTM", HtmlPage("With a damaged image", "<img src=\"img/damaged.png\" alt=\"d\">")},
        };
    }
    // Sixty anchored paragraphs make the start page taller than the 300-pixel window, so that
    // "#p40" and a search for paragraph 30 have to scroll.
    static std::string Paragraphs()
    {
        std::string s;
        for (int i = 1; i <= 60; ++i)
            s += "<p><a name=\"p" + std::to_string(i) + "\">Paragraph " + std::to_string(i) + "</a> text.";
        return s;
    }
    browser::TfrmMain& StartSite()
    {
        // Kept in the fixture because Damage and StartOnDamaged need the program's path and
        // archive start afterwards.
        site = WriteSiteProgram(Dir, "SITE.EXE", contents);
        browser::TfrmMain& f = Start(site);
        f.resize(500, 300);
        Pump();
        return f;
    }
    // Flips bytes in the middle of a stored entry's data.
    void Damage(const std::string& stored)
    {
        std::string bytes = ReadHostFile(site.ExeHost);
        browser::TfrmMain& f = *Form;
        // The list holds the names as stored, so a caller passes capitals and backslashes, as in
        // IMG\DAMAGED.PNG.
        const int i = Inner(f).IndexList->IndexOf(stored);
        ASSERT_GE(i, 0);
        // Objects(i) carries the entry's offset within the archive as a plain number, hence the
        // cast. For DAMAGED.HTM, 11 characters long, the flipped bytes begin 25 + 11 + 30 = 66
        // bytes after the start of the entry.
        const auto at = static_cast<std::size_t>(site.Config.ArchiveStart +
                                                 reinterpret_cast<intptr_t>(Inner(f).IndexList->Objects(i)) +
                                                 25 + static_cast<intptr_t>(stored.size()) + 30);
        // XOR with a value other than zero changes each of the eight bytes and keeps the file's
        // length, so the offsets of the other entries stay right.
        for (std::size_t k = 0; k < 8; ++k)
            bytes[at + k] = static_cast<char>(bytes[at + k] ^ 0x5A);
        Dir.Write("out/SITE.EXE", bytes);
    }
    // The site program with Stored damaged, in a window started anew: the
    // archive file is open already, and a new window reads the damaged bytes.
    browser::TfrmMain& StartOnDamaged(const std::string& stored)
    {
        // The first window is needed for its index list, from which Damage takes the entry's
        // offset. So it is closed after the damage is done, not before.
        StartSite();
        Damage(stored);
        Form.reset();
        browser::TfrmMain& f = Start(site);
        f.resize(500, 300);
        return f;
    }

    // What the next StartSite writes; changes made after that call do not reach the program.
    TSiteContents contents;
    TSiteProgram site;
};

} // namespace

TEST_F(Commands, LinkClicks)
{
    Dir.Write("out/DOC.TXT", "text");
    // The semicolon is part of the file's name. A shell would split the name there, so this file
    // tells a lookup by name from a command line.
    Dir.Write("out/x.exe;touch", "#!/bin/sh\n");
    Dir.Write("out/PROG.EXE", "#!/bin/sh\n");
    for (const char* program : {"out/x.exe;touch", "out/PROG.EXE"})
        QFile(QString::fromStdString(Dir.Host(program)))
            .setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const struct {
        const char* Link;
        const char* Shown; // the page shown after the click
        std::vector<std::string> Boxes;
        std::vector<std::string> Started; // program, then its arguments
        // What the launcher answers. As with ShellExecute, a value above 32 means success, so 33
        // passes silently and 2 leads to the "Can't find file" box.
        int ShellResult = 33;
    } cases[] = {
        {"sub/a.htm", "SUB\\A.HTM", {}, {}},
        {"index.htm", "INDEX.HTM", {}, {}}, // the page shown at its top: nothing changes, no message
        {"#p40", "INDEX.HTM", {}, {}},
        {"#p40", "INDEX.HTM", {}, {}}, // the view is there already
        {"#", "INDEX.HTM", {}, {}},
        {"missing.htm", "INDEX.HTM", {"That link is not available"}, {}},
        {"pic.gif#x", "INDEX.HTM", {"That link is not available"}, {}},
        {"http://host/p.htm", "INDEX.HTM", {}, {"xdg-open", "http://host/p.htm"}},
        {"HTTP://host/index.htm", "INDEX.HTM", {}, {"xdg-open", "HTTP://host/index.htm"}},
        {"mailto:ann@host", "INDEX.HTM", {}, {"xdg-open", "mailto:ann@host"}},
        {"doc.txt", "INDEX.HTM", {}, {"xdg-open", Dir.Host("out/DOC.TXT")}},
        {"doc.txt", "INDEX.HTM", {"Can't find file doc.txt"}, {"xdg-open", Dir.Host("out/DOC.TXT")}, 2},
        {"nothing.doc", "INDEX.HTM", {"Can't find file nothing.doc"}, {}},
        // One file name, never a command line for a shell.
        {"x.exe;touch y", "INDEX.HTM", {}, {"xdg-open", Dir.Host("out/x.exe;touch")}},
        {"x.exe;rm y", "INDEX.HTM", {"Can't find file x.exe;rm y"}, {}},
        // A program with its argument, started directly.
        {"prog.exe y;touch z", "INDEX.HTM", {}, {Dir.Host("out/PROG.EXE"), "y;touch", "z"}},
    };
    browser::TfrmMain& f = StartSite();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Link);
        // The window is shared by the cases, so the view carries over: the second "#p40" relies on
        // the first. Only a case that starts away from the start page goes back to it first, as
        // the second one does after sub/a.htm.
        if (Shown() != "INDEX.HTM" && std::string(c.Shown) == "INDEX.HTM")
            f.Navigate("index.htm", false);
        TDialogScript script;
        // One answer is scripted for each expected box.
        for (std::size_t i = 0; i < c.Boxes.size(); ++i)
            script.Box(IDOK);
        // A new launcher for each case starts with an empty list, so Starts holds this click's
        // programs alone.
        TRecordingLauncher launcher;
        launcher.Result = c.ShellResult;
        Click(c.Link);
        EXPECT_EQ(Shown(), c.Shown);
        EXPECT_EQ(Boxes(script), c.Boxes);
        for (const TModalRequest& r : script.Asked())
            EXPECT_EQ(r.DlgType, mtInformation);
        std::vector<std::string> started;
        // Program and arguments are joined into one flat list to compare with the table: "prog.exe
        // y;touch z" must give the program's path, "y;touch" and "z".
        for (const TLaunchRequest& r : launcher.Starts) {
            started.push_back(r.Program);
            started.insert(started.end(), r.Arguments.begin(), r.Arguments.end());
        }
        EXPECT_EQ(started, c.Started);
    }
    // Had a shell read one of these links, its touch would have run and left a file named y or z.
    EXPECT_FALSE(Dir.Exists("out/y"));
    EXPECT_FALSE(Dir.Exists("out/z"));
}

TEST_F(Commands, ImagesComeOutOfTheArchive)
{
    browser::TfrmMain& f = StartSite();
    const struct {
        const char* Src;
        bool Picture;
        TColor Color; // as handed back, -1 for none; the request passes -1 in
    } cases[] = {
        {"img/opaque.gif", true, -1},   {"img/clear.gif", true, 0x0000FF}, // red, in Windows order
        {"img/green.png", true, -1},    {"img/red.jpg", true, -1},
        {"img/missing.gif", false, -1}, {"img/bad.gif", false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Src);
        TBitmap* bitmap = nullptr;
        TColor color = -1;
        // The handler is called directly, without a page that holds the picture, so the names
        // resolve against the start page.
        Inner(f).HTMLBitmapRequest(Viewer(), c.Src, bitmap, color);
        // The bitmap handed back belongs to the caller. Taking it over here frees it even when a
        // check below fails.
        std::unique_ptr<TBitmap> owned(bitmap);
        EXPECT_EQ(bitmap != nullptr, c.Picture);
        EXPECT_EQ(color, c.Color);
        if (bitmap) {
            EXPECT_GT(bitmap->Width(), 0);
        }
    }
    // One temporary file per extension beside the one made at start; a
    // name not stored wrote none.
    const std::vector<std::string> files = Dir.List("tmp");
    // Six requests leave three picture files, because opaque.gif, clear.gif and bad.gif share the
    // one ending in .GIF. The fourth is the .TMP file.
    EXPECT_EQ(files.size(), 4u) << testing::PrintToString(files);
    for (const char* ext : {".TMP", ".GIF", ".PNG", ".JPG"})
        EXPECT_EQ(std::count_if(
                      files.begin(), files.end(),
                      [&](const std::string& n) { return n.size() > 4 && n.substr(n.size() - 4) == ext; }),
                  1)
            << ext;
    // Closing the window must delete its temporary files, so the folder is looked at after the
    // reset.
    Form.reset();
    EXPECT_TRUE(Dir.List("tmp").empty()) << testing::PrintToString(Dir.List("tmp"));
}

TEST_F(Commands, TwoJpegsOfOnePageShareTheirFileAndBothShow)
{
    browser::TfrmMain& f = StartSite();
    ASSERT_TRUE(f.Navigate("jpegs.htm", false));
    Pump();
    const QImage grab = Viewer().grab().toImage();
    // Each picture is 40 by 40, or 1600 pixels. Asking for more than 900 leaves room for blurred
    // JPEG colours.
    EXPECT_GT(CountNear(grab, qRgb(220, 0, 0)), 30 * 30);
    EXPECT_GT(CountNear(grab, qRgb(0, 0, 220)), 30 * 30);
    int jpgs = 0;
    for (const std::string& n : Dir.List("tmp"))
        jpgs += n.size() > 4 && n.substr(n.size() - 4) == ".JPG";
    // With one file for both, the picture loaded first must be in memory before the bytes of the
    // second replace it on the disk.
    EXPECT_EQ(jpgs, 1);
}

TEST_F(Commands, ADamagedPageEntryKeepsThePageShown)
{
    StartOnDamaged("DAMAGED.HTM");
    ASSERT_EQ(Shown(), "INDEX.HTM");
    bool raised = false;
    try {
        Click("damaged.htm");
    } catch (const Exception&) {
        // The exception is noted and the test goes on, because the state of the window after it is
        // what matters.
        raised = true;
    }
    EXPECT_TRUE(raised) << "the archive's error reaches the handler's caller";
    EXPECT_EQ(Shown(), "INDEX.HTM");
    EXPECT_EQ(Viewer().GetPageTitle(), "Home");
    EXPECT_EQ(History().size(), 1u);
    // The error passes through the code that sets the wait cursor, which must put the old one back
    // on that path too.
    EXPECT_FALSE(Screen.Cursor() == crHourGlass);
}

TEST_F(Commands, ADamagedImageEntryIsReportedAndThePageShowsThePlaceholder)
{
    browser::TfrmMain& f = StartOnDamaged("IMG\\DAMAGED.PNG");
    TDialogScript script;
    // The box comes up during Navigate, so its answer has to be ready beforehand.
    script.Box(IDOK);
    // Unlike a damaged page, a damaged picture does not stop the navigation: the result is true
    // and the page becomes the one shown.
    EXPECT_TRUE(f.Navigate("damagedimg.htm", false));
    Pump();
    EXPECT_EQ(Shown(), "DAMAGEDIMG.HTM");
    EXPECT_EQ(Viewer().GetPageTitle(), "With a damaged image");
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_FALSE(script.Asked()[0].Text.empty());
    // Navigate and Refresh do nothing while this flag is set, so a flag left on by the error would
    // freeze the window.
    EXPECT_FALSE(Viewer().GetProcessing());
    EXPECT_GT(Viewer().DocHeight, 0) << "laid out";
}

TEST_F(Commands, TheCaptionFollowsThePageTitle)
{
    browser::TfrmMain& f = StartSite();
    EXPECT_EQ(f.Caption(), "QRV Browser - Home");
    ASSERT_TRUE(f.Navigate("notitle.htm", false));
    // A page without a title leaves the part after the dash empty; the earlier "Home" must not
    // stay.
    EXPECT_EQ(f.Caption(), "QRV Browser - ");
    EXPECT_EQ(Application->Title(), "QRV Browser - ");
}

TEST_F(Commands, EscClosesTheWindowWhereverTheFocusIs)
{
    browser::TfrmMain& f = StartSite();
    f.show();
    Pump();
    ASSERT_TRUE(f.isVisible());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    // The keys go to the viewer's inner panel and not to the window, as they do when the page has
    // the focus.
    QApplication::sendEvent(Viewer().PaintPanel, &press);
    EXPECT_TRUE(f.isVisible()) << "closed on the key's release";
    QApplication::sendEvent(Viewer().PaintPanel, &release);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(Commands, FontAndShowImagesAndFind)
{
    browser::TfrmMain& f = StartSite();
    // This index outlives a window, so it is set here to make the sizes independent of earlier
    // tests.
    FontSizeIndex = 1;
    std::vector<int> sizes;
    for (int i = 0; i < 6; ++i) {
        f.ControlClick(f.btnFont);
        sizes.push_back(Viewer().GetDefFontSize());
    }
    // The size goes up by two and wraps from 16 to 8, so five sizes are in the cycle and the sixth
    // click repeats the first result.
    EXPECT_EQ(sizes, (std::vector<int>{14, 16, 8, 10, 12, 14}));

    f.ControlClick(f.mnuShowImages);
    EXPECT_FALSE(f.mnuShowImages->Checked());
    EXPECT_FALSE(Viewer().GetViewImages());
    // Updating the buttons must not switch the images back on.
    f.UpdateButtons();
    EXPECT_FALSE(Viewer().GetViewImages());
    f.ControlClick(f.mnuShowImages);
    EXPECT_TRUE(Viewer().GetViewImages());

    TDialogScript script;
    // The one scripted answer is for the second search. The first finds its text and must ask
    // nothing.
    script.Box(IDOK);
    f.dlgFind.PressFindNext("Paragraph 30", frDown);
    EXPECT_TRUE(script.Asked().empty());
    EXPECT_GT(Viewer().GetScrollPos(), 0);
    f.dlgFind.PressFindNext("no such words", frDown);
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].Text, "'no such words' not found");
    EXPECT_EQ(script.Asked()[0].DlgType, mtInformation);
}

TEST_F(Commands, PrintAsksTheDialogAndPrintsThePageShown)
{
    browser::TfrmMain& f = StartSite();
    const std::string pdf = Dir.Host("out/page.pdf");
    // Sends the printer's output to the file for as long as this object lives, so it covers both
    // attempts.
    const TPrintToFile printTo(pdf);
    {
        TDialogScript script;
        // The dialog is declined first, and no file may appear.
        script.Print(false);
        f.ControlClick(f.btnPrint);
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(pdf)));
    }
    TDialogScript script;
    script.Print(true);
    f.ControlClick(f.mnuPrint);
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(pdf)));
    EXPECT_EQ(Dir.Read("out/page.pdf").compare(0, 5, "%PDF-"), 0);
    // The print job must have been ended as well as begun.
    EXPECT_FALSE(Printer().Printing());
}

TEST_F(Commands, TheAboutBoxIsTheBrowsersOwn)
{
    browser::TfrmMain& f = StartSite();
    TfrmAbout about(BrowserAboutDesign());
    ASSERT_EQ(frmAbout, &about) << "the box the window shows";
    EXPECT_EQ(about.HelpContext, 1300);
    EXPECT_EQ(about.Version->Caption(), "Version: beta1.1");
    EXPECT_FALSE(about.btnok->isDefault());
    TDialogScript script;
    // Zero at first, so the last check fails if the scripted function is not run.
    uint8_t stepX = 0, stepY = 0;
    // The script takes the place of the modal run, so the function shows the box itself to have
    // the logo's steps set, reads them, and hides it again.
    script.Form(mrOk, [&](TForm&) {
        about.show();
        stepX = about.LogoStepX;
        stepY = about.LogoStepY;
        about.hide();
    });
    f.ControlClick(f.mnuAbout);
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].Kind, TModalKind::Form);
    EXPECT_EQ(script.Asked()[0].Form, &about);
    EXPECT_EQ(std::max(stepX, stepY), 2) << "two pixels a tick";
}

TEST_F(Commands, APictureIsCachedUnderTheEntryItComesFrom)
{
    contents.Files.push_back({"SUB/SAME.HTM",
                              HtmlPage("Same picture",
                                       "<img src=\"../img/red.jpg\"> <img src=\"../IMG/Red.Jpg\">"
                                       "<img src=\"file:../img/red.jpg\">")});
    browser::TfrmMain& f = StartSite();
    int requests = 0;
    // A counting handler is put in front of the window's own and passes each request on, so the
    // pictures still load.
    Viewer().SetOnBitmapRequest([&](TPageViewer& v, const std::string& src, TBitmap*& bitmap, TColor& color) {
        ++requests;
        Inner(f).HTMLBitmapRequest(v, src, bitmap, color);
    });
    ASSERT_TRUE(f.Navigate("sub/same.htm", false));
    Pump();
    // Seen from SUB\, the three spellings differ in letter case and in the "file:" prefix, yet
    // each leads to IMG\RED.JPG. The later two must find the picture already held under that name.
    EXPECT_EQ(requests, 1) << "three references, one entry";
    EXPECT_GT(CountNear(Viewer().grab().toImage(), qRgb(220, 0, 0)), 3 * 30 * 30);
}
