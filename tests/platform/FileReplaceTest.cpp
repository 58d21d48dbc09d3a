// Replacing a file in one step.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "Classes.h"
#include "SysUtils.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

class FileReplace : public ::testing::Test {
protected:
    void Write(const std::string& rel, const std::string& text) { Tmp.Write(rel, text); }
    std::string Read(const std::string& rel) { return Tmp.Read(rel); }
    std::string Dos(const std::string& rel) const { return DosRoot + "\\" + rel; }

    // The order matters: members are initialised as declared, Root needs Tmp, and DosRoot needs
    // Root.
    TempFolder Tmp;
    std::string Root{Tmp.Path()};
    std::string DosRoot{HostToDosPath(Root)};
};

} // namespace

TEST_F(FileReplace, RenameOverReplacesAFileButNeverAFolder)
{
    Write("new.bin", "new");
    Write("Site.exe", "old");
    // The existing target keeps its host name (case-insensitive match).
    EXPECT_TRUE(RenameFileOver(Dos("NEW.BIN"), Dos("SITE.EXE")));
    // Read opens the exact host name, so this proves that the content went into Site.exe and no
    // SITE.EXE appeared beside it.
    EXPECT_EQ(Read("Site.exe"), "new");
    EXPECT_FALSE(fs::exists(Root + "/new.bin"));

    // No target yet: a plain move.
    Write("a.tmp", "a");
    // Without a match for the target the new file takes the spelling given, B.DB.
    EXPECT_TRUE(RenameFileOver(Dos("a.tmp"), Dos("B.DB")));
    EXPECT_EQ(Read("B.DB"), "a");

    // A folder is neither moved nor replaced; a missing source fails.
    fs::create_directory(Root + "/Dir");
    Write("c.tmp", "c");
    EXPECT_FALSE(RenameFileOver(Dos("c.tmp"), Dos("DIR")));
    EXPECT_FALSE(RenameFileOver(Dos("DIR"), Dos("d.tmp")));
    EXPECT_FALSE(RenameFileOver(Dos("gone.tmp"), Dos("c.tmp")));
    // After three refusals the file that served as source and as target is unchanged.
    EXPECT_EQ(Read("c.tmp"), "c");

    // RenameFile itself still refuses an existing target.
    EXPECT_FALSE(RenameFile(Dos("c.tmp"), Dos("SITE.EXE")));
    EXPECT_EQ(Read("Site.exe"), "new");
}

TEST_F(FileReplace, RenameOverKeepsAnOpenReaderOnTheOldFile)
{
    Write("Site.exe", "old contents");
    Write("n.tmp", "new");
    // The reader opens the old file before the rename. On the host a rename only points the name
    // at another file, so the open handle still reads all 12 old bytes while a new open gets
    // "new".
    TFileStream reader(Dos("SITE.EXE"), fmOpenRead);
    ASSERT_TRUE(RenameFileOver(Dos("N.TMP"), Dos("SITE.EXE")));
    char buf[12] = {};
    EXPECT_EQ(reader.Read(buf, 12), 12);
    EXPECT_EQ(std::string(buf, 12), "old contents");
    EXPECT_EQ(Read("Site.exe"), "new");
}
