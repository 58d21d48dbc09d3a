// The base-offset stream on a file it takes over, and its size cut below
// its position.
#include <gtest/gtest.h>

#include "ArchiveTestUtil.h"
#include "DosPath.h"
#include "HostFileStream.h"
#include "MultiFileStream.h"

TEST(MultiFileStream, TakesOverAnOpenFileWithItsBaseAtTheEnd)
{
    TempFolder dir;
    dir.Write("site.exe", std::string(600, 'p') + std::string(400, 'a'));
    THostFileStream file(dir.Host("site.exe"), "SITE.EXE");
    TqrvMultiFileStream s(std::move(file));
    EXPECT_EQ(file.Handle(), -1);
    EXPECT_EQ(s.FileName(), "SITE.EXE");
    EXPECT_EQ(s.Base, 1000);
    EXPECT_EQ(s.Size(), 0);
    s.SetBase(599);
    EXPECT_EQ(s.Size(), 401);
    char c[2] = {};
    s.ReadBuffer(c, 2);
    EXPECT_EQ(std::string(c, 2), "pa");
}

TEST(MultiFileStream, ASizeBelowThePositionMovesThePositionBack)
{
    TempFolder dir;
    dir.Write("out.exe", std::string(1000, 'e'));
    {
        TqrvMultiFileStream s(HostToDosPath(dir.Host("out.exe")), fmOpenReadWrite);
        s.WriteBuffer("0123456789", 10);
        s.SetSize(4);
        EXPECT_EQ(s.Size(), 4);
        EXPECT_EQ(s.Position(), 4);
        s.WriteBuffer("x", 1);
        EXPECT_THROW(s.SetSize(-1), EWriteError);
    }
    EXPECT_EQ(dir.Read("out.exe"), std::string(1000, 'e') + "0123x");
}
