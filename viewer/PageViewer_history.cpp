// The viewer's history lists: recording a move, the size limit, emptying.
#include "PageViewer.h"

void TPageViewer::PushHistory(const std::string& oldFile, const std::string& oldTitle, int32_t oldPos,
                              TPageKind oldKind)
{
    if (HistoryMaxCount <= 0 || CurrentFile.empty())
        return;
    const int32_t here = GetViewPosition();
    if (oldFile == CurrentFile && oldKind == PageKind && oldPos == here)
        return;
    // The current entry is brought up to date only when it names the page
    // left: after a failed load the page left is not the entry's, which stays.
    if (HistoryFiles->Count() > 0 && !oldFile.empty() && HistoryFiles->Strings(HistoryCurrent) == oldFile) {
        HistoryTitles->Put(HistoryCurrent, oldTitle);
        auto* entry = HistoryPositions.At<PositionObj>(HistoryCurrent);
        entry->ViewPos = oldPos;
        entry->PageKind = oldKind;
    }
    for (int i = 0; i < HistoryCurrent; ++i) {
        HistoryFiles->Delete(0);
        HistoryTitles->Delete(0);
        HistoryPositions.FreeAt(0);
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

bool TPageViewer::LeaveHistoryEntry(int16_t index)
{
    if (index == HistoryCurrent || index < 0 || index >= HistoryFiles->Count() || Processing)
        return false;
    // As in PushHistory, the entry left is updated only when it names the
    // shown file: a page that failed to load never takes another's entry.
    if (!CurrentFile.empty() && HistoryFiles->Strings(HistoryCurrent) == CurrentFile) {
        HistoryTitles->Put(HistoryCurrent, PageTitle);
        auto* left = HistoryPositions.At<PositionObj>(HistoryCurrent);
        left->ViewPos = GetViewPosition();
        left->PageKind = PageKind;
    }
    return true;
}

bool TPageViewer::MoveToHistory(int16_t index, std::string& name, int32_t& pos)
{
    if (!LeaveHistoryEntry(index))
        return false;
    name = HistoryFiles->Strings(index);
    pos = HistoryPositions.At<PositionObj>(index)->ViewPos;
    HistoryCurrent = index;
    return true;
}

void TPageViewer::SetHistoryCurrent(int16_t index)
{
    if (!LeaveHistoryEntry(index))
        return;
    const std::string file = HistoryFiles->Strings(index);
    const PositionObj entry = *HistoryPositions.At<PositionObj>(index);
    if (file != CurrentFile || entry.PageKind != PageKind)
        LoadDocument(file, entry.PageKind);
    SetViewPosition(entry.ViewPos);
    HistoryCurrent = index;
    if (OnHistoryChange)
        OnHistoryChange(*this);
}

void TPageViewer::Reload()
{
    if (CurrentFile.empty())
        return;
    const int32_t pos = GetViewPosition();
    const std::string file = CurrentFile;
    switch (PageKind) {
    // clang-format off
    case pkHtml: OpenHtmlFile(file); break;
    case pkText: OpenTextFile(file); break;
    case pkImage: OpenImageFile(file); break;
        // clang-format on
    }
    SetViewPosition(pos);
}
