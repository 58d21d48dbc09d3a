/*
 * Drives TIniFile against real files in a temporary folder and checks both the values it returns
 * and the exact bytes it leaves on disk. A test seeds the file through its host path or starts
 * without one, then opens it through a DOS path. Where bytes are compared after the last change,
 * an inner block ends the object's life first, because by then its changes must have reached the
 * disk. Expected texts therefore fix the order of keys, blank lines and line ends, not just the
 * values.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Classes.h"
#include "IniFiles.h"
#include "Joined.h"
#include "SysUtils.h"
#include "TempFolder.h"

namespace {

// GoogleTest builds a new fixture for every test, so each one starts with its own folder and no
// file in it.
class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dir = Folder.Path();
        Host = Dir + "/Test.ini";
        Name = HostToDosPath(Dir) + "\\TEST.INI"; // resolved without regard to case
    }

    // Binary mode lets a mix of \n and \r\n reach the disk unchanged. The temporary stream closes
    // at the end of the statement, so the text is complete before a TIniFile opens it.
    void Put(const std::string& text) { std::ofstream(Host, std::ios::binary) << text; }
    std::string Get() const
    {
        // The path is looked up on each call, since Name differs in case from Host and the file
        // may not have existed at SetUp. A file that does not open gives an empty string.
        std::ifstream in(HostPathOf(Name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    TempFolder Folder;
    std::string Dir, Host, Name;
};

} // namespace

TEST_F(IniFileTest, WritesKeepEverythingElse)
{
    // The seed mixes line ends, holds a line without an equals sign and lacks a final line break.
    // On output the odd line survives and every line ends in \r\n.
    Put("; settings\n"
        "[Main]\n"
        "Installed=0\n"
        "Extra = kept \n"
        "\n"
        "[Compiler Defaults]\r\n"
        "CompressionType=0x1F\r\n"
        "garbage line\r\n"
        "SeperateEXE=1\r\n"
        "\r\n"
        "[mru]\n"
        "Count=2\n"
        "0=C:\\A.HTM\n"
        "1=C:\\B.HTM\n"
        "2=C:\\OLD.HTM");
    {
        TIniFile ini(Name);
        // Names match in any case and the spelling already in the file stays: the result is
        // "Installed=1" under [Main].
        ini.WriteBool("MAIN", "installed", true);
        // A new key goes after the last line of its section but before the blank line that closes
        // it.
        ini.WriteBool("Compiler Defaults", "ShowMenus", true);
        ini.WriteInteger("compiler defaults", "BackButton", 0);
        // Lowering Count removes nothing: keys 1 and 2 remain.
        ini.WriteInteger("MRU", "Count", 1);
        ini.WriteString("MRU", "0", "C:\\NEW.HTM");
        // An unknown section is added at the end, set off by a blank line.
        ini.WriteString("New Section", "K", "v");
        ini.WriteString("New Section", "L", "w");
        ini.DeleteKey("Main", "EXTRA");
        ini.DeleteKey("Main", "absent");
    }
    EXPECT_EQ(Get(),
              "; settings\r\n"
              "[Main]\r\n"
              "Installed=1\r\n"
              "\r\n"
              "[Compiler Defaults]\r\n"
              "CompressionType=0x1F\r\n"
              "garbage line\r\n"
              "SeperateEXE=1\r\n"
              "ShowMenus=1\r\n"
              "BackButton=0\r\n"
              "\r\n"
              "[mru]\r\n"
              "Count=1\r\n"
              "0=C:\\NEW.HTM\r\n"
              "1=C:\\B.HTM\r\n"
              "2=C:\\OLD.HTM\r\n"
              "\r\n"
              "[New Section]\r\n"
              "K=v\r\n"
              "L=w\r\n");
    // A second object reads what the first wrote.
    TIniFile again(Name);
    EXPECT_EQ(again.ReadString("mru", "0", ""), "C:\\NEW.HTM");
    EXPECT_TRUE(again.ReadBool("main", "INSTALLED", false));
}

TEST_F(IniFileTest, NewFileInWriteOrder)
{
    {
        TIniFile ini(Name);
        ini.WriteBool("Main", "Installed", false);
        ini.WriteInteger("Compiler Defaults", "CompressionType", 4);
        ini.WriteBool("Compiler Defaults", "MaximizedWindow", true);
        ini.WriteInteger("MRU", "Count", -3);
        // Writes the changes while the object is still alive, so the file can be compared here.
        EXPECT_TRUE(ini.UpdateFile());
        EXPECT_EQ(Get(),
                  "[Main]\r\nInstalled=0\r\n\r\n"
                  "[Compiler Defaults]\r\nCompressionType=4\r\nMaximizedWindow=1\r\n\r\n"
                  "[MRU]\r\nCount=-3\r\n");
        // A change made after UpdateFile must still be saved when the object goes.
        ini.WriteInteger("MRU", "Count", 2);
    }
    EXPECT_EQ(Get().substr(Get().size() - 9), "Count=2\r\n");
}

TEST_F(IniFileTest, ReadsValuesAndDefaults)
{
    Put("[S]\n"
        "Dec=42\n"
        "Spaced =   -12  \n"
        "Hex=0x1f\n"
        "HexUpper=0XFF\n"
        "Dollar=$10\n"
        "Mixed=12abc\n"
        "Empty=\n"
        "Quoted=\"  x \"\n"
        "Dup=first\n"
        "dup=second\n"
        ";Comment=7\n"
        "Word=yes\n"
        "[s]\n"
        "Later=1\n");
    TIniFile ini(Name);
    // clang-format off
    struct Case { const char* key; int32_t integer; const char* text; };
    // clang-format on
    const Case cases[] = {
        {"Dec", 42, "42"},      {"SPACED", -12, "-12"}, {"hex", 31, "0x1f"},     {"HexUpper", 255, "0XFF"},
        {"Dollar", 99, "$10"},  {"Mixed", 99, "12abc"}, {"Empty", 99, ""},       {"Quoted", 99, "  x "},
        {"DUP", 99, "first"},   {"Comment", 99, "def"}, {";Comment", 99, "def"}, {"Word", 99, "yes"},
        {"Missing", 99, "def"}, {"Later", 99, "def"}, // only the first [S] counts
    };
    // No seeded value is 99 or "def", so a default shows itself. Mixed gives 99 as a number yet
    // "12abc" as text: the key is there but does not parse. Empty gives "", not the default.
    for (const Case& c : cases) {
        EXPECT_EQ(ini.ReadInteger("s", c.key, 99), c.integer) << c.key;
        EXPECT_EQ(ini.ReadString("S", c.key, "def"), c.text) << c.key;
    }
    EXPECT_TRUE(ini.ReadBool("S", "Dec", false));
    EXPECT_FALSE(ini.ReadBool("S", "Mixed", false));
    EXPECT_TRUE(ini.ReadBool("S", "Missing", true));
    EXPECT_EQ(ini.ReadInteger("Nope", "Dec", 7), 7);

    TStringList l;
    ini.ReadSection("s", l);
    EXPECT_EQ(Joined(l, "|"), "Dec|Spaced|Hex|HexUpper|Dollar|Mixed|Empty|Quoted|Dup|dup|Word");
    // The list still holds the keys from the call above; the result shows that they are replaced,
    // not added to.
    ini.ReadSections(l);
    EXPECT_EQ(Joined(l, "|"), "S|s");
    ini.ReadSectionValues("S", l);
    EXPECT_EQ(l.Values("Spaced"), "-12");
    EXPECT_EQ(l.Count(), 11);
    EXPECT_TRUE(ini.ValueExists("S", "empty"));
    EXPECT_FALSE(ini.ValueExists("S", "Later"));
}

TEST_F(IniFileTest, EraseSectionAndUnwritableFiles)
{
    Put("[A]\nx=1\n; note\n\n[B]\ny=2\n");
    {
        TIniFile ini(Name);
        // The comment and the blank line go with the section, leaving [B] as the first line.
        ini.EraseSection("a");
        EXPECT_FALSE(ini.SectionExists("A"));
        ini.EraseSection("none");
    }
    EXPECT_EQ(Get(), "[B]\r\ny=2\r\n");

    // A missing file reads as empty; a file that cannot be written is not reported.
    TIniFile lost(HostToDosPath(Dir) + "\\NoFolder\\X.INI");
    EXPECT_EQ(lost.ReadString("A", "x", "none"), "none");
    EXPECT_NO_THROW(lost.WriteString("A", "x", "1"));
    // The object answers from its own changed state, although nothing could be written to disk.
    EXPECT_EQ(lost.ReadString("A", "x", "none"), "1");
    EXPECT_FALSE(lost.UpdateFile());
    EXPECT_FALSE(std::filesystem::exists(Dir + "/NoFolder"));
}

// The first section and key of a name stay the ones read and written while
// keys and sections come and go; the later ones come forward when the first
// goes, and lines before the first header belong to no section.
TEST_F(IniFileTest, FirstOfANameThroughChanges)
{
    Put("Loose=0\n"
        "[S]\n"
        "A=1\n"
        "a=2\n"
        "\n"
        "[T]\n"
        "B=1\n"
        "[s]\n"
        "A=3\n"
        "C=4\n");
    {
        TIniFile ini(Name);
        EXPECT_EQ(ini.ReadString("", "Loose", "none"), "none");
        ini.WriteString("s", "a", "x");   // the first A of the first [S]
        ini.WriteString("S", "New", "n"); // before the blank line of the first [S]
        // This adds a C to the first section, leaving C=4 in the second for the read after the
        // erase.
        ini.WriteString("S", "C", "c");   // a key of the second [s] is not seen
        EXPECT_EQ(ini.ReadString("S", "A", ""), "x");
        ini.DeleteKey("S", "A");
        EXPECT_EQ(ini.ReadString("S", "A", ""), "2"); // the second a comes forward
        EXPECT_EQ(ini.ReadString("S", "new", ""), "n");
        ini.EraseSection("S");
        EXPECT_EQ(ini.ReadString("S", "A", ""), "3"); // the second [s] comes forward
        EXPECT_EQ(ini.ReadString("S", "C", ""), "4");
        ini.WriteString("T", "B", "2");
        ini.WriteString("T", "D", "d"); // [T] has no blank line to keep
    }
    EXPECT_EQ(Get(),
              "Loose=0\r\n"
              "[T]\r\n"
              "B=2\r\n"
              "D=d\r\n"
              "[s]\r\n"
              "A=3\r\n"
              "C=4\r\n");
}

// A long recent-pages list reads and writes back in order, keys beyond the
// count kept.
TEST_F(IniFileTest, LongListsRoundTrip)
{
    constexpr int Count = 3000;
    std::string text = "[MRU]\nCount=" + std::to_string(Count) + "\n";
    // Writes keys 0 to 3001, two more than Count says.
    for (int i = 0; i < Count + 2; ++i)
        text += std::to_string(i) + "=C:\\P" + std::to_string(i) + ".HTM\n";
    Put(text + "[Next]\nK=v\n");
    {
        TIniFile ini(Name);
        for (int i = 0; i < Count; ++i)
            ASSERT_EQ(ini.ReadString("MRU", std::to_string(i), ""), "C:\\P" + std::to_string(i) + ".HTM");
        // Values run backwards, so a write to the wrong key shows: key 0 gets Q2999 and key 2999
        // gets Q0.
        for (int i = 0; i < Count; ++i)
            ini.WriteString("mru", std::to_string(i), "C:\\Q" + std::to_string(Count - 1 - i) + ".HTM");
        ini.WriteString("MRU", "Extra", "e");
    }
    TIniFile again(Name);
    TStringList keys;
    again.ReadSection("MRU", keys);
    // Count itself, 3002 numbered keys and Extra make 3004. Count holds index 0, so key n sits at
    // index n + 1.
    ASSERT_EQ(keys.Count(), Count + 4);
    EXPECT_EQ(keys[1], "0");
    EXPECT_EQ(keys[Count + 2], std::to_string(Count + 1));
    EXPECT_EQ(keys[Count + 3], "Extra");
    EXPECT_EQ(again.ReadString("MRU", "0", ""), "C:\\Q" + std::to_string(Count - 1) + ".HTM");
    EXPECT_EQ(again.ReadString("MRU", std::to_string(Count + 1), ""),
              "C:\\P" + std::to_string(Count + 1) + ".HTM");
    EXPECT_EQ(again.ReadString("Next", "K", ""), "v");
}
