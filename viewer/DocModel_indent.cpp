// The indent manager: margins taken by floating images and list levels.
#include "DocModel.h"

#include <algorithm>

IndentRec* IndentManager::AddRec(TFreeList& list, int32_t x, int32_t top, int32_t bottom, int16_t level)
{
    auto rec = std::make_unique<IndentRec>();
    rec->X = Sat16(x);
    rec->Top = top;
    rec->Bottom = bottom;
    rec->Level = level;
    const bool left = &list == &LeftRecs;
    const int order = list.Count();
    list.Add(rec.get());
    IndentRec* added = rec.release();
    if (level != 0) {
        FOpen.push_back({order, added});
        FOpenX = std::max<int32_t>(FOpenX, added->X);
        return added;
    }
    (left ? FLeftLive : FRightLive).Recs.push_back(added);
    if (left)
        LeftBandDone(order, *added);
    else
        FRightDone.Take(added->Bottom);
    return added;
}

void IndentManager::LeftBandDone(int order, const IndentRec& rec)
{
    FLeftDone.Take(rec.Bottom);
    FLastDone = std::max(FLastDone, order);
    // A band with no larger bottom than one at its X or right of it adds nothing.
    auto next = FDoneByX.lower_bound(rec.X);
    if (next != FDoneByX.end() && next->second >= rec.Bottom)
        return;
    auto at = FDoneByX.insert_or_assign(rec.X, rec.Bottom).first;
    // Bands left of it with no larger bottom are covered by it.
    while (at != FDoneByX.begin()) {
        auto before = std::prev(at);
        if (before->second > rec.Bottom)
            break;
        FDoneByX.erase(before);
    }
}

void IndentManager::Clear()
{
    LeftRecs.Clear();
    RightRecs.Clear();
    FLeftLive.Clear();
    FRightLive.Clear();
    FLeftDone = {};
    FRightDone = {};
    FOpen.clear();
    FOpenX = 0;
    FDoneByX.clear();
    FLastDone = -1;
}

void IndentManager::Reset(int16_t left, int16_t right)
{
    LeftEdge = left;
    RightEdge = right;
    OpenLevel = 0;
}

// The widest band of a margin covering row Y: the largest X on the left,
// the smallest (most negative) on the right, 0 when none covers it.
int32_t IndentManager::EdgeAt(const TFreeList& all, TLiveBands& live, int32_t openX, int32_t y, bool left)
{
    auto take = [&](int32_t x, const IndentRec* r) {
        if (r->Top <= y && y <= r->Bottom)
            x = left ? std::max<int32_t>(x, r->X) : std::min<int32_t>(x, r->X);
        return x;
    };
    int32_t x = 0;
    if (y < live.PruneY) {
        for (int i = 0; i < all.Count(); ++i)
            x = take(x, all.At<IndentRec>(i));
        return x;
    }
    // Bottoms only ever move up, so a band that ends above Y never covers a
    // later row at or below Y.
    if (y <= OpenLevelBottom)
        x = left ? std::max(x, openX) : std::min(x, openX);
    std::size_t kept = 0;
    for (IndentRec* r : live.Recs) {
        if (r->Bottom < y)
            continue;
        live.Recs[kept++] = r;
        x = take(x, r);
    }
    live.Recs.resize(kept);
    live.PruneY = y;
    return x;
}

int16_t IndentManager::LeftAt(int32_t y) const
{
    return Sat16(EdgeAt(LeftRecs, FLeftLive, FOpenX, y, true) + LeftEdge);
}

int16_t IndentManager::RightAt(int32_t y) const
{
    return Sat16(EdgeAt(RightRecs, FRightLive, 0, y, false) + RightEdge);
}

void IndentManager::AddFloat(int32_t y, TImageObj* img)
{
    if (!img)
        return;
    int32_t w = img->BoxWidth + img->SideSpace;
    int32_t h = img->BoxHeight;
    if (img->AlignKind == iaLeft) {
        img->Indent = Sat16(LeftAt(y) - LeftEdge);
        AddRec(LeftRecs, img->Indent + w, y, y + h, 0);
    } else if (img->AlignKind == iaRight) {
        IndentRec* r = AddRec(RightRecs, RightAt(y) - RightEdge - w, y, y + h, 0);
        img->Indent = Sat16(r->X + RightEdge + img->SideSpace);
    }
}

int32_t IndentManager::FloatRow(int32_t y, bool left, int32_t width) const
{
    // The margin's bands that reach row Y or below: layout asks at its own
    // row first, so the live list holds them.
    const TLiveBands& live = left ? FLeftLive : FRightLive;
    const TFreeList& all = left ? LeftRecs : RightRecs;
    std::vector<const IndentRec*> bands;
    if (y >= live.PruneY) {
        for (const IndentRec* r : live.Recs)
            if (r->Bottom >= y)
                bands.push_back(r);
        if (left)
            for (const TOrderedRec& open : FOpen)
                if (open.Rec->Bottom >= y)
                    bands.push_back(open.Rec);
    } else {
        for (int i = 0; i < all.Count(); ++i)
            if (const auto* r = all.At<IndentRec>(i); r->Bottom >= y)
                bands.push_back(r);
    }
    const int32_t room = int32_t(RightEdge) - LeftEdge;
    auto fits = [&](int32_t row) {
        int32_t taken = 0;
        for (const IndentRec* r : bands)
            if (r->Top <= row && row <= r->Bottom)
                taken = std::max<int32_t>(taken, left ? r->X : -int32_t(r->X));
        return taken + width <= room;
    };
    if (fits(y))
        return y;
    // The rows where a float of the margin has ended, from the top down.
    std::vector<int32_t> rows;
    int32_t below = y;
    for (const IndentRec* r : bands)
        if (r->Level == 0 && r->Bottom < INT32_MAX) {
            rows.push_back(r->Bottom + 1);
            below = std::max(below, r->Bottom + 1);
        }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // A bounded search: past it the float goes below them all.
    constexpr std::size_t MaxRows = 64;
    for (std::size_t i = 0; i < rows.size() && i < MaxRows; ++i)
        if (fits(rows[i]))
            return rows[i];
    return below;
}

void IndentManager::SetListLevel(int32_t y, int16_t level)
{
    if (OpenLevel < level) {
        for (int i = OpenLevel + 1; i <= level; ++i)
            AddRec(LeftRecs, LeftAt(y) - LeftEdge + ListIndentStep, y, OpenLevelBottom,
                   static_cast<int16_t>(i));
        OpenLevel = level;
    } else if (level < OpenLevel && OpenLevel >= 1) {
        std::size_t kept = 0;
        FOpenX = 0;
        for (const TOrderedRec& open : FOpen) {
            IndentRec* r = open.Rec;
            if (r->Level > level) {
                r->Level = 0;
                r->Bottom = y - 1;
                // A closed level covers its rows like any other band.
                FLeftLive.Recs.push_back(r);
                LeftBandDone(open.Order, *r);
            } else {
                FOpen[kept++] = open;
                FOpenX = std::max<int32_t>(FOpenX, r->X);
            }
        }
        FOpen.resize(kept);
        OpenLevel = level;
    }
}

void IndentManager::ClearPositions(int32_t& leftClear, int32_t& rightClear) const
{
    leftClear = FLeftDone.Any ? FLeftDone.Bottom + 1 : 0;
    rightClear = FRightDone.Any ? FRightDone.Bottom + 1 : 0;
}

int32_t IndentManager::FloatBottom() const
{
    int32_t bottom = 0;
    for (const TDoneBands* done : {&FLeftDone, &FRightDone})
        if (done->Any)
            bottom = std::max(bottom, done->Bottom);
    return bottom;
}

// The row below every left band that reaches further right than the open
// level's own band (the last band at level 0 when no level is open).
int32_t IndentManager::LevelClearY() const
{
    int32_t a = 0;
    if (OpenLevel == 0) {
        if (FLastDone >= 0)
            a = LeftRecs.At<IndentRec>(FLastDone)->X;
    } else {
        for (auto it = FOpen.rbegin(); it != FOpen.rend(); ++it)
            if (it->Rec->Level == OpenLevel) {
                a = it->Rec->X;
                break;
            }
    }
    TDoneBands below;
    if (auto right = FDoneByX.upper_bound(Sat16(a)); right != FDoneByX.end())
        below.Take(right->second);
    // Every open level reaches OpenLevelBottom: whether one lies right of A
    // is whether the largest of them does.
    if (FOpenX > a)
        below.Take(OpenLevelBottom);
    return below.Any ? below.Bottom + 1 : 1;
}
