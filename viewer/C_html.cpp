// The main windows' viewer: a frame that always shows, images shown, and
// "file:" prefixes cut from links; and the rules by which both programs
// read a link as a web address or a site file.
#include "C_html.h"

#include "DosPath.h"
#include "ViewerBase.h"

namespace {

constexpr char FilePrefix[] = "FILE:";
constexpr std::size_t FilePrefixSize = sizeof FilePrefix - 1;

bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsSchemeChar(char c)
{
    return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

} // namespace

bool HasWebScheme(const std::string& link)
{
    const std::size_t colon = link.find(':');
    if (colon == std::string::npos || colon < 2 || !IsAsciiLetter(link[0]))
        return false;
    for (std::size_t i = 1; i < colon; ++i)
        if (!IsSchemeChar(link[i]))
            return false;
    return !SameText(link.substr(0, colon + 1), FilePrefix);
}

std::string LinkToSiteName(const std::string& link)
{
    std::string name = UpperCase(LinkToDosName(link));
    if (name.compare(0, FilePrefixSize, FilePrefix) == 0)
        name.erase(0, FilePrefixSize);
    return name;
}

TqrvHTML::TqrvHTML(QWidget* parent) : TPageViewer(parent)
{
    SetBorderStyle(htSingle);
    SetViewImages(true);
}

// "FILE:" before a name is cut; "file://" and "file:///" stay whole, since
// the link-name conversion takes them off as a URL's scheme.
void TqrvHTML::FollowLink()
{
    const std::string upper = UpperCase(LinkUrl);
    const auto at = upper.find(FilePrefix);
    if (at != std::string::npos && upper.compare(at + FilePrefixSize, 2, "//") != 0)
        LinkUrl.erase(at, FilePrefixSize);
    TPageViewer::FollowLink();
}
