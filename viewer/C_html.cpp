// The main windows' viewer: a frame that always shows, images shown, and
// "file:" prefixes cut from links.
#include "C_html.h"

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
    const auto at = upper.find("FILE:");
    if (at != std::string::npos && upper.compare(at + 5, 2, "//") != 0)
        LinkUrl.erase(at, 5);
    TPageViewer::FollowLink();
}
