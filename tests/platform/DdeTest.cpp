// The DDE conversation: Program Manager's two commands as desktop entries.
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

#include "DdeMan.h"
#include "DosPath.h"

namespace {

// A file that can't be opened reads as an empty string, so the checks on its contents fail.
std::string ReadFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The value of Key in a desktop entry's text.
std::string EntryValue(const std::string& text, const std::string& key)
{
    // The leading newline ties the key to the start of a line, and the text gets one too so that
    // its first line can match. Positions found are therefore one too high for the text itself:
    // for "Type=Directory" the match is at 0, the start string has 6 characters, and the value
    // begins at 0 + 6 - 1 = 5.
    const std::string start = "\n" + key + "=";
    const std::size_t at = ("\n" + text).find(start);
    if (at == std::string::npos)
        return {};
    const std::size_t from = at + start.size() - 1;
    return text.substr(from, text.find('\n', from) - from);
}

// An Exec value back to the one program path it starts, by the Desktop Entry
// rules: string escapes, then the quoted argument, then the field codes.
std::string UnquoteExec(const std::string& value)
{
    // The layers come off in the reverse order of writing. String escapes go first, because they
    // may hide backslashes that belong to the quoting below.
    std::string s;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char e = value[++i];
            s += e == 's' ? ' ' : e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
        } else {
            s += value[i];
        }
    }
    // The reason is returned as the value, so that the failing comparison prints it.
    if (s.size() < 2 || s.front() != '"' || s.back() != '"')
        return "<not one quoted argument: " + s + ">";
    std::string arg;
    // Within the quotes a backslash makes the next character literal. A bare quote here would end
    // the argument early, so the value would hold more than one.
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        if (s[i] == '\\')
            ++i;
        else if (s[i] == '"')
            return "<unescaped quote>";
        arg += s[i];
    }
    std::string out;
    // A doubled percent sign stands for one: c%%d becomes c%d. A single one is kept as it is, so a
    // path written without doubling also comes back unchanged.
    for (std::size_t i = 0; i < arg.size(); ++i) {
        out += arg[i];
        if (arg[i] == '%' && i + 1 < arg.size() && arg[i + 1] == '%')
            ++i;
    }
    return out;
}

class DdeConversation : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FData = FDir.path().toStdString() + "/data";
        FConfig = FDir.path().toStdString() + "/config";
        // Both variables must be set before a conversation writes anything, so that the entries
        // land in the temporary folder and not in the user's own menus.
        setenv("XDG_DATA_HOME", FData.c_str(), 1);
        setenv("XDG_CONFIG_HOME", FConfig.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
    }
    // Makes a one-byte program file in a folder of that name and returns its host path. AddItem
    // refuses a path that doesn't exist, so the file has to be there first.
    std::string Program(const std::string& folder)
    {
        const std::filesystem::path dir = FDir.path().toStdString() + "/" + folder;
        std::filesystem::create_directories(dir);
        const std::filesystem::path exe = dir / "korvanix";
        std::ofstream(exe) << "x";
        return exe.string();
    }
    QTemporaryDir FDir;
    std::string FData, FConfig;
};

TEST_F(DdeConversation, CreateGroupAndAddItemWriteTheThreeEntries)
{
    // The space, dollar, percent and quote in the folder name each need care in an Exec value, so
    // the round trip at the end exercises all the layers.
    const std::string host = Program("a b$c%d\"e");
    const std::string dos = HostToDosPath(host);
    // The second run meets the files of the first, and both commands must succeed again.
    for (int run = 0; run < 2; ++run) {
        TDdeClientConv conv;
        conv.ConnectMode = ddeManual;
        conv.ServiceApplication = "progman.exe";
        conv.SetLink("PROGMAN", "PROGMAN");
        ASSERT_TRUE(conv.OpenLink());
        EXPECT_TRUE(conv.ExecuteMacro("[CreateGroup(\"Q.R.V\")]", false));
        EXPECT_TRUE(conv.ExecuteMacro("[AddItem(\"" + dos + "\",\"korvanix\")]", false));
        conv.CloseLink();
    }
    const std::string directory = ReadFile(FData + "/desktop-directories/Q.R.V.directory");
    EXPECT_EQ(EntryValue(directory, "Type"), "Directory");
    EXPECT_EQ(EntryValue(directory, "Name"), "Q.R.V");
    const std::string menu = ReadFile(FConfig + "/menus/applications-merged/Q.R.V.menu");
    EXPECT_NE(menu.find("<Name>Q.R.V</Name>"), std::string::npos) << menu;
    EXPECT_NE(menu.find("<Directory>Q.R.V.directory</Directory>"), std::string::npos) << menu;
    EXPECT_NE(menu.find("<Filename>Q.R.V-korvanix.desktop</Filename>"), std::string::npos) << menu;
    const std::string item = ReadFile(FData + "/applications/Q.R.V-korvanix.desktop");
    EXPECT_EQ(EntryValue(item, "Type"), "Application");
    EXPECT_EQ(EntryValue(item, "Name"), "korvanix");
    EXPECT_EQ(UnquoteExec(EntryValue(item, "Exec")), host) << item;
}

TEST_F(DdeConversation, OtherServicesCommandsAndNamesDoNothing)
{
    const std::string dos = HostToDosPath(Program("p"));
    TDdeClientConv other;
    other.SetLink("WINWORD", "System");
    EXPECT_FALSE(other.OpenLink());
    EXPECT_FALSE(other.ExecuteMacro("[CreateGroup(\"Q.R.V\")]", false));

    TDdeClientConv conv;
    conv.SetLink("progman", "progman");
    EXPECT_FALSE(conv.ExecuteMacro("[CreateGroup(\"Q.R.V\")]", false)) << "no link opened yet";
    ASSERT_TRUE(conv.OpenLink());
    // AddItem needs a group created earlier in the conversation.
    EXPECT_FALSE(conv.ExecuteMacro("[AddItem(\"" + dos + "\",\"korvanix\")]", false)) << "no group yet";
    // Refused are a command other than the two known ones, group names that are empty or contain a
    // path separator, and arguments whose quote is never closed.
    const char* refused[] = {"[ShowGroup(\"Q.R.V\",1)]", "[CreateGroup(\"../x\")]", "[CreateGroup(\"\")]",
                             "[CreateGroup(\"a/b\")]",   "[AddItem(\")]",           "[CreateGroup(\")]"};
    for (const char* macro : refused)
        EXPECT_FALSE(conv.ExecuteMacro(macro, false)) << macro;
    // Now a group exists, so only the missing program file can be what makes AddItem fail.
    EXPECT_TRUE(conv.ExecuteMacro("[CreateGroup(\"G\")]", false));
    EXPECT_FALSE(conv.ExecuteMacro("[AddItem(\"C:\\NO\\SUCH\\FILE\",\"korvanix\")]", false));
    EXPECT_FALSE(std::filesystem::exists(FData + "/applications"));
    EXPECT_FALSE(std::filesystem::exists(FDir.path().toStdString() + "/x.directory"));
}

} // namespace
