// The image library in the Windows folder: written when missing and
// deleted by the run that wrote it, never replaced, never half written.
#include <QFileInfo>
#include <stdexcept>

#include "BrowserTestUtil.h"
#include "ImageDll.h"

namespace {

// Fixture for the life of PIXLOADR.DLL. The tests compare the Windows folder before, during and
// after a window, and DllPath tells whether that window wrote the file.
class Library : public BrowserFixture {
protected:
    // Each call writes out/SITE.EXE again with the same contents, so a second window made from it
    // runs on the same program file.
    TSiteProgram Site()
    {
        TSiteContents contents;
        contents.Options = AllOptions();
        contents.Files = {{"INDEX.HTM", HtmlPage("Home", "<p>home")}};
        return WriteSiteProgram(Dir, "SITE.EXE", contents);
    }
    // The bytes the file in the Windows folder has to match.
    std::string Built() { return ReadHostFile(BuiltLibraryPath()); }
};

} // namespace

TEST_F(Library, AMissingLibraryIsWrittenLoadedAndDeletedByItsRun)
{
    browser::TfrmMain& f = Start(Site());
    // DllPath is set just in the run that wrote the file, and marks it as the one to delete it.
    EXPECT_EQ(f.DllPath, WindowsDir + "PIXLOADR.DLL");
    EXPECT_EQ(Dir.Read("win/PIXLOADR.DLL"), Built());
    EXPECT_EQ(Dir.List("win"), std::vector<std::string>{"PIXLOADR.DLL"}) << "nothing else left";
    EXPECT_GE(ImageDllHandle, 32u);
    // Closing the window unloads the library, which brings the handle back to 0, and deletes the
    // file.
    Form.reset();
    EXPECT_FALSE(Dir.Exists("win/PIXLOADR.DLL"));
    EXPECT_EQ(ImageDllHandle, 0u);
}

TEST_F(Library, ALibraryThereAlreadyIsNeitherRewrittenNorDeleted)
{
    Dir.Write("win/PIXLOADR.DLL", Built());
    const QString path = QString::fromStdString(Dir.Host("win/PIXLOADR.DLL"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The file holds the same bytes the browser would write, so its contents alone couldn't show a
    // rewrite. A time three days back would be lost by one.
    const QDateTime old = QDateTime::currentDateTime().addDays(-3);
    ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    file.close();

    browser::TfrmMain& f = Start(Site());
    EXPECT_TRUE(f.DllPath.empty());
    EXPECT_GE(ImageDllHandle, 32u);
    // A second program meanwhile: it uses the file of the first.
    auto second = std::make_unique<browser::TfrmMain>(Site().ExeHost);
    // Neither window wrote the file, so neither may delete it when the two are closed below.
    EXPECT_TRUE(second->DllPath.empty());
    second.reset();
    Form.reset();
    // Compared in whole seconds, since a file system may not keep the finer part of the time.
    EXPECT_EQ(QFileInfo(path).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    EXPECT_EQ(Dir.Read("win/PIXLOADR.DLL"), Built());
}

TEST_F(Library, TwoProgramsAtOnceShareTheFileThatWentInPlace)
{
    browser::TfrmMain& first = Start(Site());
    ASSERT_FALSE(first.DllPath.empty());
    auto second = std::make_unique<browser::TfrmMain>(Site().ExeHost);
    EXPECT_TRUE(second->DllPath.empty()) << "only one run owns the file";
    // The second window goes first and must leave the file to the one still using it; the file
    // disappears with the first, which wrote it.
    second.reset();
    EXPECT_TRUE(Dir.Exists("win/PIXLOADR.DLL"));
    Form.reset();
    EXPECT_FALSE(Dir.Exists("win/PIXLOADR.DLL"));
}

TEST_F(Library, TheFileGoesInPlaceWholeAndNeverOverAnother)
{
    const std::string folder = MakeFolder("place");
    // Makes a callback that holds its own copy of the text. The argument is a temporary string and
    // is gone by the time the callback might run, so a capture by reference would dangle.
    const auto writes = [](const std::string& text) {
        return [text](TStream& s) { s.WriteBuffer(text.data(), static_cast<int32_t>(text.size())); };
    };
    EXPECT_TRUE(browser::WriteNewFileNoReplace(folder, "LIB.DLL", writes("first")));
    EXPECT_EQ(Dir.Read("place/LIB.DLL"), "first");
    // The target appeared meanwhile: the new file is dropped, the one there stays.
    EXPECT_FALSE(browser::WriteNewFileNoReplace(folder, "LIB.DLL", writes("second")));
    EXPECT_EQ(Dir.Read("place/LIB.DLL"), "first");
    // The list shows that no working file is left beside the target, even after the write that was
    // turned down.
    EXPECT_EQ(Dir.List("place"), std::vector<std::string>{"LIB.DLL"});
    // A write that fails leaves nothing.
    EXPECT_THROW(browser::WriteNewFileNoReplace(folder, "OTHER.DLL",
                                                [](TStream& s) {
                                                    // Four bytes are written before the throw, so the
                                                    // failure comes with a file begun. The exception
                                                    // must reach the caller, and neither that file nor
                                                    // OTHER.DLL may remain.
                                                    s.WriteBuffer("half", 4);
                                                    throw EWriteError("disk full");
                                                }),
                 EWriteError);
    EXPECT_EQ(Dir.List("place"), std::vector<std::string>{"LIB.DLL"});
    EXPECT_THROW(browser::WriteNewFileNoReplace(Dir.Host("no/such/folder"), "LIB.DLL", writes("x")),
                 EFCreateError);
}

TEST_F(Library, ALibraryThatFailsToExpandIsNotWrittenAndNoSiteOpens)
{
    const TSiteProgram site = Site();
    std::string bytes = ReadHostFile(site.ExeHost);
    // Aims at the middle of the compressed library. Its length and the rest of the program file
    // stay as they were, so the site's own data is intact and just the expanding fails.
    const auto at = static_cast<std::size_t>(site.Config.DllInfo.Position +
                                             site.Config.DllInfo.CompressedSize / 2);
    for (std::size_t k = 0; k < 16; ++k)
        bytes[at + k] = static_cast<char>(bytes[at + k] ^ 0x33);
    Dir.Write("out/SITE.EXE", bytes);
    // Must exist before Start, which may already ask.
    TDialogScript script;
    script.Box(IDOK);
    browser::TfrmMain& f = Start(site);
    Pump(10);
    EXPECT_EQ(script.Asked().size(), 1u);
    EXPECT_TRUE(Dir.List("win").empty()) << testing::PrintToString(Dir.List("win"));
    EXPECT_TRUE(f.DllPath.empty());
    // No index means the archive was not opened: without the library the browser shows no page,
    // though the pages themselves are whole.
    EXPECT_EQ(f.IndexList, nullptr);
    EXPECT_EQ(Shown(), "");
    Form.reset();
    EXPECT_TRUE(Dir.List("tmp").empty());
}
