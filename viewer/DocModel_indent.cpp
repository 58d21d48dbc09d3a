// The indent manager: margins taken by floating images and list levels.
#include "DocModel.h"

#include <algorithm>

IndentRec* IndentManager::AddRec(TFreeList& list, int32_t x, int32_t top, int32_t bottom,
                                 int16_t level)
{
    auto rec = std::make_unique<IndentRec>();
    rec->X = Sat16(x);
    rec->Top = top;
    rec->Bottom = bottom;
    rec->Level = level;
    list.Add(rec.get());
    (&list == &LeftRecs ? FLeftLive : FRightLive).Recs.push_back(rec.get());
    return rec.release();
}

void IndentManager::Clear()
{
    LeftRecs.Clear();
    RightRecs.Clear();
    FLeftLive.Clear();
    FRightLive.Clear();
}

void IndentManager::Reset(int16_t left, int16_t right)
{
    LeftEdge = left;
    RightEdge = right;
    OpenLevel = 0;
}

// The widest band of a margin covering row Y: the largest X on the left,
// the smallest (most negative) on the right, 0 when none covers it.
int32_t IndentManager::EdgeAt(const TFreeList& all, TLiveBands& live, int32_t y, bool left)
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
    return Sat16(EdgeAt(LeftRecs, FLeftLive, y, true) + LeftEdge);
}

int16_t IndentManager::RightAt(int32_t y) const
{
    return Sat16(EdgeAt(RightRecs, FRightLive, y, false) + RightEdge);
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

void IndentManager::SetListLevel(int32_t y, int16_t level)
{
    if (OpenLevel < level) {
        for (int i = OpenLevel + 1; i <= level; ++i)
            AddRec(LeftRecs, LeftAt(y) - LeftEdge + ListIndentStep, y, OpenLevelBottom,
                   static_cast<int16_t>(i));
        OpenLevel = level;
    } else if (level < OpenLevel && OpenLevel >= 1) {
        for (int i = 0; i < LeftRecs.Count(); ++i) {
            auto* r = LeftRecs.At<IndentRec>(i);
            if (r->Level > level) {
                r->Level = 0;
                r->Bottom = y - 1;
            }
        }
        OpenLevel = level;
    }
}

static int32_t ClearBelow(const TFreeList& list)
{
    bool any = false;
    int32_t bottom = 0;
    for (int i = 0; i < list.Count(); ++i) {
        auto* r = list.At<IndentRec>(i);
        if (r->Level == 0) {
            bottom = any ? std::max(bottom, r->Bottom) : r->Bottom;
            any = true;
        }
    }
    return any ? bottom + 1 : 0;
}

void IndentManager::ClearPositions(int32_t& leftClear, int32_t& rightClear) const
{
    leftClear = ClearBelow(LeftRecs);
    rightClear = ClearBelow(RightRecs);
}

int32_t IndentManager::FloatBottom() const
{
    int32_t bottom = 0;
    for (const TFreeList* list : {&LeftRecs, &RightRecs})
        for (int i = 0; i < list->Count(); ++i) {
            auto* r = list->At<IndentRec>(i);
            if (r->Level == 0)
                bottom = std::max(bottom, r->Bottom);
        }
    return bottom;
}

int32_t IndentManager::LevelClearY() const
{
    int32_t a = 0;
    for (int i = 0; i < LeftRecs.Count(); ++i) {
        auto* r = LeftRecs.At<IndentRec>(i);
        if (r->Level == OpenLevel)
            a = r->X;
    }
    bool any = false;
    int32_t bottom = 0;
    for (int i = 0; i < LeftRecs.Count(); ++i) {
        auto* r = LeftRecs.At<IndentRec>(i);
        if (r->X > a) {
            bottom = any ? std::max(bottom, r->Bottom) : r->Bottom;
            any = true;
        }
    }
    return any ? bottom + 1 : 1;
}
