// The image library in the Windows folder: written when missing and
// deleted by the run that wrote it, never replaced, never half written,
// never placed when it does not load.
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "BrowserTestUtil.h"
#include "HookChild.h"
#include "HookPictures.h"
#include "ImageDll.h"
#include "PrivateMount.h"

namespace {

// Checks which run places, loads and deletes PIXLOADR.DLL, using a Windows folder inside the
// temporary one. Ownership shows in DllPath: it holds the file's path in the window that put the
// file there, which deletes it on closing, and is empty in a window that found the name taken.
// PlaceAndLoadImageDll returns the same path or an empty string, and FreeImageDll unloads the
// library but leaves the file. The first tests open windows in this process and read their state;
// the later ones run whole programs as children, where boxes, stderr and exit codes can be seen.
class Library : public BrowserFixture {
protected:
    // Writes SITE.EXE anew on each call, with the same contents, so a second call gives a second
    // window an equal program.
    TSiteProgram Site()
    {
        TSiteContents contents;
        contents.Options = AllOptions();
        contents.Files = {{"INDEX.HTM", HtmlPage("Home", "<p>home")}};
        return WriteSiteProgram(Dir, "SITE.EXE", contents);
    }
    // The bytes a correctly placed library must have.
    std::string Built() { return ReadHostFile(BuiltLibraryPath()); }
};

} // namespace

TEST_F(Library, AMissingLibraryIsWrittenLoadedAndDeletedByItsRun)
{
    browser::TfrmMain& f = Start(Site());
    EXPECT_EQ(Inner(f).DllPath, WindowsDir + "PIXLOADR.DLL");
    EXPECT_EQ(Dir.Read("win/PIXLOADR.DLL"), Built());
    // An exact list also catches a temporary file forgotten beside the library.
    EXPECT_EQ(Dir.List("win"), std::vector<std::string>{"PIXLOADR.DLL"}) << "nothing else left";
    // Handles follow the old Windows rule: below 32 is an error, and 0 stands for no library
    // loaded.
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
    // setFileTime works on an open file, hence the opening with nothing written.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // A rewrite with the same bytes would not show in the contents. With the file dated three days
    // back, it shows in the modification time.
    const QDateTime old = QDateTime::currentDateTime().addDays(-3);
    ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    file.close();

    browser::TfrmMain& f = Start(Site());
    EXPECT_TRUE(Inner(f).DllPath.empty());
    EXPECT_GE(ImageDllHandle, 32u);
    // A second program meanwhile: it uses the file of the first.
    auto second = std::make_unique<browser::TfrmMain>(Site().ExeHost);
    EXPECT_TRUE(Inner(*second).DllPath.empty());
    second.reset();
    Form.reset();
    // Compared in whole seconds, since a file system may not keep the finer part of the time.
    EXPECT_EQ(QFileInfo(path).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    EXPECT_EQ(Dir.Read("win/PIXLOADR.DLL"), Built());
}

TEST_F(Library, TwoProgramsAtOnceShareTheFileThatWentInPlace)
{
    browser::TfrmMain& first = Start(Site());
    ASSERT_FALSE(Inner(first).DllPath.empty());
    auto second = std::make_unique<browser::TfrmMain>(Site().ExeHost);
    EXPECT_TRUE(Inner(*second).DllPath.empty()) << "only one run owns the file";
    // The second window closes first, and its empty DllPath is what keeps it from deleting a file
    // the first still uses.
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
    // An empty result tells the caller that it has nothing to delete.
    EXPECT_TRUE(path.empty());
    EXPECT_GE(ImageDllHandle, 32u) << "the run goes on with its own copy";
    FreeImageDll();
    EXPECT_EQ(Dir.Read("win/PIXLOADR.DLL"), "the other program's file");
    EXPECT_EQ(Dir.List("win"), std::vector<std::string>{"PIXLOADR.DLL"});

    // Missing: written, loaded and owned; a write that fails leaves nothing.
    std::filesystem::remove(Dir.Host("win/PIXLOADR.DLL"));
    // The callback fails after four bytes. The partial file must go and the same exception must
    // reach the caller.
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
    // Unloading does not delete; that is left to whoever holds the returned path, so the file can
    // still be compared afterwards.
    FreeImageDll();
    EXPECT_EQ(Dir.Read("win/PIXLOADR.DLL"), Built());
}

TEST_F(Library, ANameWhoseFileIsGoneAtTheLoadGetsTheRunsOwnCopy)
{
    // The name is there but its file is not (a link to nothing), as when the
    // run that wrote the library deletes it just before this one loads it.
    std::filesystem::create_symlink(Dir.Host("win/GONE.DLL"), Dir.Host("win/PIXLOADR.DLL"));
    browser::TfrmMain& f = Start(Site());
    EXPECT_GE(ImageDllHandle, 32u) << "loaded from its own file";
    EXPECT_TRUE(Inner(f).DllPath.empty()) << "the name was not free";
    Form.reset();
    // is_symlink looks at the link itself; a check that follows it would report a missing file.
    EXPECT_TRUE(std::filesystem::is_symlink(Dir.Host("win/PIXLOADR.DLL")));
    EXPECT_EQ(Dir.List("win"), std::vector<std::string>{"PIXLOADR.DLL"}) << "nothing else left";
}

TEST_F(Library, ALibraryThatFailsToExpandIsNotWrittenAndNoSiteOpens)
{
    const TSiteProgram site = Site();
    std::string bytes = ReadHostFile(site.ExeHost);
    // Aims at the middle of the compressed library: with a compressed size of 1000, the damage
    // starts 500 bytes after its position.
    const auto at = static_cast<std::size_t>(site.Config.DllInfo.Position +
                                             site.Config.DllInfo.CompressedSize / 2);
    // The bytes change but the length does not, so the rest of the program is still found where
    // its configuration says.
    for (std::size_t k = 0; k < 16; ++k)
        bytes[at + k] = static_cast<char>(bytes[at + k] ^ 0x33);
    Dir.Write("out/SITE.EXE", bytes);
    TDialogScript script;
    // The box appears while the window starts, so the answer is scripted before Start.
    script.Box(IDOK);
    browser::TfrmMain& f = Start(site);
    Pump(10);
    EXPECT_EQ(script.Asked().size(), 1u);
    EXPECT_TRUE(Dir.List("win").empty()) << testing::PrintToString(Dir.List("win"));
    EXPECT_TRUE(Inner(f).DllPath.empty());
    // Without its library the run does not open the archive, so there is no index and no page.
    EXPECT_EQ(Inner(f).IndexList, nullptr);
    EXPECT_EQ(Shown(), "");
    Form.reset();
    EXPECT_TRUE(Dir.List("tmp").empty());
}

namespace {

// Site programs as real child processes, with a Windows folder of their own.
class LibraryEndToEnd : public ::testing::Test {
protected:
    // With library left empty the program carries a working one, as GOOD.EXE shows; other bytes
    // take its place as what the entry expands to.
    TSiteProgram Program(const std::string& name, const std::string& library = {})
    {
        TSiteContents contents;
        contents.Front = ReadHostFile(StrippedBrowser());
        contents.Options = AllOptions();
        contents.Files = {{"INDEX.HTM", HtmlPage("Home", "<h1>Home</h1><p><img src=\"red.png\">")},
                          {"RED.PNG", RedPicture()}};
        contents.Library = library;
        return WriteSiteProgram(Dir, name, contents);
    }
    void Configure(THookChild& child, const std::string& stderrName)
    {
        // Children set up here share the test's folders, so what one run leaves in the Windows
        // folder is met by the next. Call this before Start.
        child.UseFoldersIn(Dir.Host());
        child.StderrPath = Dir.Host(stderrName);
    }
    int Boxes(const THookChild& child) const
    {
        // rfind with position 0 matches at the start of a line only, so "box" further along in a
        // reply is not counted.
        return static_cast<int>(std::count_if(child.Lines.begin(), child.Lines.end(),
                                              [](const std::string& l) { return l.rfind("box", 0) == 0; }));
    }
    // Starts Site, which must show the library box once and end with 1;
    // returns what it wrote to stderr.
    std::string StartWithoutLibrary(const TSiteProgram& site, const std::string& stderrName)
    {
        THookChild child;
        Configure(child, stderrName);
        child.Start(site.ExeHost, {}, site.Folder);
        const auto box = child.WaitFor("box");
        EXPECT_TRUE(box) << child.Transcript();
        // ASSERT macros need a function returning void, so this one checks, then leaves by hand.
        if (!box)
            return {};
        EXPECT_GE(box->size(), 4u);
        if (box->size() >= 4) {
            EXPECT_EQ((*box)[3], "The required file, PIXLOADR.DLL, could not be found");
        }
        child.Send("answer box OK");
        // The child must have ended before its stderr file is read, or the text could be
        // incomplete.
        EXPECT_EQ(child.Wait(), 1) << child.Transcript();
        EXPECT_EQ(Boxes(child), 1);
        return Dir.Read(stderrName);
    }

    TempFolder Dir;
};

} // namespace

TEST_F(LibraryEndToEnd, ADamagedLibraryEntrySaysSoOnceAndTheNextGoodProgramDrawsItsPictures)
{
    struct Case {
        const char* Name;
        std::string Library; // what the entry expands to
    };
    std::vector<Case> cases = {{"bytes that are no library", std::string(70000, '\x5A')}};
    // A loadable library without the readers.
    const std::string other = "/lib/x86_64-linux-gnu/libz.so.1";
    // This case runs only where the system has that file at this path.
    if (std::filesystem::exists(other))
        cases.push_back({"a library without the readers", ReadHostFile(other)});
    const TSiteProgram good = Program("GOOD.EXE");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TSiteProgram bad = Program("BAD" + std::to_string(++n) + ".EXE", c.Library);
        const std::string err = StartWithoutLibrary(bad, "bad.err");
        const std::string path = Dir.Host("win/PIXLOADR.DLL") + ": ";
        const std::size_t at = err.find(path);
        ASSERT_NE(at, std::string::npos) << err;
        // The reason must not be empty: with nothing after the prefix, the line would end exactly
        // at at + path.size().
        EXPECT_GT(err.find('\n', at), at + path.size()) << "with the loader's reason: " << err;
        EXPECT_TRUE(Dir.List("win").empty()) << "nothing placed: " << testing::PrintToString(Dir.List("win"));

        THookChild next;
        Configure(next, "good.err");
        // Runs in the same folders straight after the bad program, so anything that one left
        // behind would show here.
        next.Start(good.ExeHost, {}, good.Folder);
        ASSERT_TRUE(next.WaitFor("painted")) << next.Transcript();
        EXPECT_GT(RedPixels(GrabWindow(next, Dir.Host("good.png"), "library-next-good")), 50 * 30);
        EXPECT_EQ(Boxes(next), 0) << next.Transcript();
        next.Send("key Escape");
        EXPECT_EQ(next.Wait(), 0) << next.Transcript();
        // The good run placed its own library and has to have deleted it on Esc.
        EXPECT_TRUE(Dir.List("win").empty());
    }
}

TEST_F(LibraryEndToEnd, ABadLibraryThatWasThereIsLeftAlone)
{
    Dir.Write("win/PIXLOADR.DLL", "someone else's file");
    const TSiteProgram site = Program("SITE.EXE");
    // The file found there is tried, fails to load, and ends the run as a damaged entry does, but
    // it is not replaced by the program's own.
    const std::string err = StartWithoutLibrary(site, "there.err");
    EXPECT_NE(err.find(Dir.Host("win/PIXLOADR.DLL") + ": "), std::string::npos) << err;
    EXPECT_EQ(Dir.Read("win/PIXLOADR.DLL"), "someone else's file");
    EXPECT_EQ(Dir.List("win"), std::vector<std::string>{"PIXLOADR.DLL"});
}

TEST_F(LibraryEndToEnd, AFullWindowsFolderNamesTheLibraryAndTheCause)
{
    // A small memory file system over the Windows folder, in a mount
    // namespace of the child's own.
    if (!PrivateMountsWork())
        GTEST_SKIP() << "no private mounts here";
    const std::string& unshare = UnshareProgram;
    const TSiteProgram site = Program("SITE.EXE");
    THookChild child;
    Configure(child, "full.err");
    // The mount point has to exist before the child's shell mounts over it.
    std::filesystem::create_directories(Dir.Host("win"));
    // In the shell's script $0 is the site program and $1 the Windows folder. With exec the
    // browser takes over the shell's process, so the hook's talk and the exit code are the
    // browser's own.
    child.Start(unshare,
                {"-m", "sh", "-c", "mount -t tmpfs -o size=64k tmpfs \"$1\" && exec \"$0\"", site.ExeHost,
                 Dir.Host("win")},
                site.Folder);
    const auto box = child.WaitFor("box");
    ASSERT_TRUE(box) << child.Transcript() << Dir.Read("full.err");
    ASSERT_GE(box->size(), 4u);
    // The library does not fit into 64k, so the write ends with ENOSPC, and the box must carry the
    // system's text for that.
    EXPECT_NE((*box)[3].find("PIXLOADR.DLL: " + std::string(std::strerror(ENOSPC))), std::string::npos)
        << (*box)[3];
    child.Send("answer box OK");
    // Here the window stays open after the box: it is closed with Esc and the exit code is 0, not
    // 1 as for a library that cannot be loaded.
    child.Send("key Escape");
    EXPECT_EQ(child.Wait(), 0) << child.Transcript();
}
