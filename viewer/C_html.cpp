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

bool TqrvHTML::MoveToHistory(int16_t index, std::string& name, int32_t& pos)
{
    if (index == HistoryCurrent || index < 0 || index >= HistoryFiles->Count() || Processing)
        return false;
    // The entry left takes the shown page's title and place, but only when
    // it names that page: a page whose load failed never takes another's
    // entry.
    if (!CurrentFile.empty() && HistoryFiles->Strings(HistoryCurrent) == CurrentFile) {
        HistoryTitles->Put(HistoryCurrent, PageTitle);
        auto* left = HistoryPositions.At<PositionObj>(HistoryCurrent);
        left->ViewPos = GetViewPosition();
        left->PageKind = PageKind;
    }
    name = HistoryFiles->Strings(index);
    pos = HistoryPositions.At<PositionObj>(index)->ViewPos;
    HistoryCurrent = index;
    return true;
}
