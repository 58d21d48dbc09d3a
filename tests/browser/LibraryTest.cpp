// The image library in the Windows folder: written when missing and
// deleted by the run that wrote it, never replaced, never half written.
#include <QFileInfo>
#include <filesystem>
#include <stdexcept>

#include "BrowserTestUtil.h"
#include "ImageDll.h"

namespace {

class Library : public BrowserFixture {
protected:
    TSiteProgram Site()
    {
        TSiteContents contents;
        contents.Options = AllOptions();
        contents.Files = {{"INDEX.HTM", HtmlPage("Home", "<p>home")}};
        return WriteSiteProgram(Dir, "SITE.EXE", contents);
    }
    std::string Built() { return ReadHostFile(BuiltLibraryPath()); }
};

} // namespace

TEST_F(Library, AMissingLibraryIsWrittenLoadedAndDeletedByItsRun)
{
    browser::TfrmMain& f = Start(Site());
    EXPECT_EQ(f.DllPath, WindowsDir + "PIXLOADR.DLL");
    EXPECT_EQ(Dir.Read("win/PIXLOADR.DLL"), Built());
    EXPECT_EQ(Dir.List("win"), std::vector<std::string>{"PIXLOADR.DLL"}) << "nothing else left";
    EXPECT_GE(ImageDllHandle, 32u);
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
    const QDateTime old = QDateTime::currentDateTime().addDays(-3);
    ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    file.close();

    browser::TfrmMain& f = Start(Site());
    EXPECT_TRUE(f.DllPath.empty());
    EXPECT_GE(ImageDllHandle, 32u);
    // A second program meanwhile: it uses the file of the first.
    auto second = std::make_unique<browser::TfrmMain>(Site().ExeHost);
    EXPECT_TRUE(second->DllPath.empty());
    second.reset();
    Form.reset();
    EXPECT_EQ(QFileInfo(path).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    EXPECT_EQ(Dir.Read("win/PIXLOADR.DLL"), Built());
}

TEST_F(Library, TwoProgramsAtOnceShareTheFileThatWentInPlace)
{
    browser::TfrmMain& first = Start(Site());
    ASSERT_FALSE(first.DllPath.empty());
    auto second = std::make_unique<browser::TfrmMain>(Site().ExeHost);
    EXPECT_TRUE(second->DllPath.empty()) << "only one run owns the file";
    second.reset();
    EXPECT_TRUE(Dir.Exists("win/PIXLOADR.DLL"));
    Form.reset();
    EXPECT_FALSE(Dir.Exists("win/PIXLOADR.DLL"));
}

TEST_F(Library, ALibraryThatAppearsMeanwhileIsNeitherReplacedNorOwned)
{
    const std::string target = HostToDosPath(Dir.Host("win")) + "\\PIXLOADR.DLL";
    // Another program places its file while this one writes its own.
    const std::string path = PlaceAndLoadImageDll(target, [&](TStream& s) {
        const std::string bytes = Built();
        s.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
        Dir.Write("win/PIXLOADR.DLL", "the other program's file");
    });
    EXPECT_TRUE(path.empty());
    EXPECT_GE(ImageDllHandle, 32u) << "the run goes on with its own copy";
    FreeImageDll();
    EXPECT_EQ(Dir.Read("win/PIXLOADR.DLL"), "the other program's file");
    EXPECT_EQ(Dir.List("win"), std::vector<std::string>{"PIXLOADR.DLL"});

    // Missing: written, loaded and owned; a write that fails leaves nothing.
    std::filesystem::remove(Dir.Host("win/PIXLOADR.DLL"));
    EXPECT_THROW(PlaceAndLoadImageDll(target,
                                      [](TStream& s) {
                                          s.WriteBuffer("half", 4);
                                          throw EWriteError("disk full");
                                      }),
                 EWriteError);
    EXPECT_TRUE(Dir.List("win").empty());
    EXPECT_EQ(PlaceAndLoadImageDll(target,
                                   [&](TStream& s) {
                                       const std::string bytes = Built();
                                       s.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
                                   }),
              target);
    EXPECT_GE(ImageDllHandle, 32u);
    FreeImageDll();
    EXPECT_EQ(Dir.Read("win/PIXLOADR.DLL"), Built());
}

TEST_F(Library, ALibraryThatFailsToExpandIsNotWrittenAndNoSiteOpens)
{
    const TSiteProgram site = Site();
    std::string bytes = ReadHostFile(site.ExeHost);
    const auto at = static_cast<std::size_t>(site.Config.DllInfo.Position +
                                             site.Config.DllInfo.CompressedSize / 2);
    for (std::size_t k = 0; k < 16; ++k)
        bytes[at + k] = static_cast<char>(bytes[at + k] ^ 0x33);
    Dir.Write("out/SITE.EXE", bytes);
    TDialogScript script;
    script.Box(IDOK);
    browser::TfrmMain& f = Start(site);
    Pump(10);
    EXPECT_EQ(script.Asked().size(), 1u);
    EXPECT_TRUE(Dir.List("win").empty()) << testing::PrintToString(Dir.List("win"));
    EXPECT_TRUE(f.DllPath.empty());
    EXPECT_EQ(f.IndexList, nullptr);
    EXPECT_EQ(Shown(), "");
    Form.reset();
    EXPECT_TRUE(Dir.List("tmp").empty());
}
