// The viewer's history lists: recording a move, the size limit, emptying.
#include "PageViewer.h"

void TPageViewer::PushHistory(const std::string& oldFile, const std::string& oldTitle,
                              int32_t oldPos, TPageKind oldKind)
{
    if (HistoryMaxCount <= 0 || CurrentFile.empty())
        return;
    const int32_t here = GetViewPosition();
    if (oldFile == CurrentFile && oldKind == PageKind && oldPos == here)
        return;
    if (HistoryFiles->Count() > 0 && !oldFile.empty()) {
        HistoryFiles->Put(HistoryCurrent, oldFile);
        HistoryTitles->Put(HistoryCurrent, oldTitle);
        auto* entry = HistoryPositions.At<PositionObj>(HistoryCurrent);
        entry->ViewPos = oldPos;
        entry->PageKind = oldKind;
        for (int i = 0; i < HistoryCurrent; ++i) {
            HistoryFiles->Delete(0);
            HistoryTitles->Delete(0);
            HistoryPositions.FreeAt(0);
        }
    }
    HistoryCurrent = 0;
    HistoryFiles->Insert(0, CurrentFile);
    HistoryPositions.Insert(0, new PositionObj(here, PageKind));
    HistoryTitles->Insert(0, PageTitle);
    if (HistoryFiles->Count() > HistoryMaxCount) {
        HistoryFiles->Delete(HistoryMaxCount);
        HistoryTitles->Delete(HistoryMaxCount);
        HistoryPositions.FreeAt(HistoryMaxCount);
    }
    if (OnHistoryChange)
        OnHistoryChange(*this);
}

void TPageViewer::SetHistoryMaxCount(int16_t value)
{
    if (value == HistoryMaxCount || value < 0)
        return;
    if (value < HistoryMaxCount)
        EmptyHistory();
    HistoryMaxCount = value;
}

void TPageViewer::EmptyHistory()
{
    const int n = HistoryFiles->Count();
    HistoryFiles->Clear();
    HistoryTitles->Clear();
    HistoryPositions.Clear();
    HistoryCurrent = 0;
    if (n > 0 && OnHistoryChange)
        OnHistoryChange(*this);
}
