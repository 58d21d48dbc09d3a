// The rules by which both programs read a link: web address or site file,
// the site file's name, and that name expanded against a page's folder.
#include <gtest/gtest.h>

#include "C_html.h"
#include "DosPath.h"
#include "TempFolder.h"

namespace {

TEST(LinkNames, WebSchemeIsTwoOrMoreAsciiSchemeCharactersOtherThanFile)
{
    const struct {
        const char* Link;
        bool Web;
    } cases[] = {
        {"http://host/a.htm", true},
        {"mailto:a@b.c", true},
        {"ab:", true},
        {"a+b-c.d9:x.htm", true},
        {"files:x.htm", true},
        {"fil:x.htm", true},
        {"file:x.htm", false},
        {"FiLe://c|/a.htm", false},
        {"C:\\A.HTM", false},
        {"c:a.htm", false},
        {":x.htm", false},
        {"a.htm", false},
        {"", false},
        {"9ab:x.htm", false},
        {"a_b:x.htm", false},
        {"a b:x.htm", false},
        {"sub/a.htm#x:y", false},
        // Letters beyond ASCII are no scheme characters, in any locale.
        {"\xC9t\xE9:x.htm", false},
        {"h\xE9:x.htm", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasWebScheme(c.Link), c.Web) << c.Link;
}

TEST(LinkNames, SiteNameIsTheUpperCaseDosNameLessALeadingFilePrefix)
{
    const std::pair<const char*, const char*> cases[] = {
        {"file:a.html", "A.HTM"},
        {"FILE:sub\\b.htm", "SUB\\B.HTM"},
        {"file:///c|/site/a.html", "C:\\SITE\\A.HTM"},
        {"File://sub/b.htm", "SUB\\B.HTM"},
        {"sub/./a.html", "SUB\\.\\A.HTM"},
        {"myfile:a.htm", "MYFILE:A.HTM"},
        {"x\\file:a.htm", "X\\FILE:A.HTM"},
        {"file:", ""},
    };
    for (const auto& [link, name] : cases)
        EXPECT_EQ(LinkToSiteName(link), name) << link;
}

// Site names, each as expanded against C:\SITE\SUB\.
const struct {
    const char* Name;
    const char* InSub;
} SiteNames[] = {
    {"A.HTM", "C:\\SITE\\SUB\\A.HTM"},
    {"..\\A.HTM", "C:\\SITE\\A.HTM"},
    {".\\X\\..\\a.htm", "C:\\SITE\\SUB\\A.HTM"},
    {"\\TOP\\A.HTM", "C:\\TOP\\A.HTM"},
    {"c:a.htm", "C:\\SITE\\SUB\\A.HTM"},
    {"C:\\A.HTM", "C:\\A.HTM"},
    {"D:A.HTM", "D:\\A.HTM"},
    {"d:..\\A.HTM", "D:\\A.HTM"},
    {"D:\\X\\..\\A.HTM", "D:\\A.HTM"},
    // No drive: a drive is a letter.
    {"1:A.HTM", "C:\\SITE\\SUB\\1:A.HTM"},
    {"1:\\A.HTM", "C:\\SITE\\SUB\\1:\\A.HTM"},
    {"SUB\\", "C:\\SITE\\SUB\\SUB\\"},
    {"..\\..\\..\\A.HTM", "C:\\A.HTM"},
};

TEST(LinkNames, SiteNameExpandsAgainstThePagesFolder)
{
    for (const auto& c : SiteNames)
        EXPECT_EQ(ExpandFileName(c.Name, "C:\\SITE\\SUB\\"), c.InSub) << c.Name;
}

// The compile run expands the names it gathers against its working folder.
TEST(LinkNames, SiteNameExpandsAsTheWorkingFolderExpandsIt)
{
    TempFolder tmp;
    tmp.Write("site/sub/x.htm", "");
    ChDir(tmp.Dos("site/sub"));
    const std::string folder = GetCurrentDir() + "\\";
    for (const auto& c : SiteNames)
        EXPECT_EQ(ExpandFileName(c.Name, folder), ExpandFileName(c.Name)) << c.Name;
}

} // namespace
