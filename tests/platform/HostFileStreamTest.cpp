// The read-only stream on a host path, and a file stream handing its open
// file over to another.
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "HostFileStream.h"
#include "TempFolder.h"

TEST(HostFileStream, ReadsAFileWithoutADosNameAndNamesTheShownNameWhenItCannot)
{
    TempFolder dir;
    // No DOS form: the letter has no place in Windows-1252.
    const std::string host = dir.Host("\xD0\xB6.bin");
    dir.Write("\xD0\xB6.bin", "abcdef");
    ASSERT_EQ(HostToDosPath(host), "");
    THostFileStream file(host, "SHOWN.EXE");
    EXPECT_EQ(file.FileName(), "SHOWN.EXE");
    EXPECT_EQ(file.Size(), 6);
    char buffer[6] = {};
    file.ReadBuffer(buffer, 6);
    EXPECT_EQ(std::string(buffer, 6), "abcdef");
    EXPECT_EQ(file.Write("x", 1), 0) << "read only";

    std::filesystem::create_directories(dir.Host("folder"));
    for (const std::string& bad : {dir.Host("missing"), dir.Host("folder")}) {
        try {
            THostFileStream none(bad, "SHOWN.EXE");
            ADD_FAILURE() << bad << " opened";
        } catch (const EFOpenError& e) {
            EXPECT_STREQ(e.what(), "Cannot open file SHOWN.EXE");
        }
    }
}

TEST(HostFileStream, AnOpenFileIsHandedOverWithItsPosition)
{
    TempFolder dir;
    dir.Write("a.bin", "0123456789");
    auto first = std::make_unique<THostFileStream>(dir.Host("a.bin"), "A.BIN");
    first->SetPosition(4);
    TFileStream taken(std::move(*first));
    EXPECT_EQ(first->Handle(), -1);
    first.reset(); // closes nothing of the file taken over
    EXPECT_EQ(taken.FileName(), "A.BIN");
    EXPECT_EQ(taken.Position(), 4);
    char c = 0;
    taken.ReadBuffer(&c, 1);
    EXPECT_EQ(c, '4');
}
