// The image cache and its ageing.
#include "ViewerBase.h"

// Ages cached pictures by page loads: each ageing adds one to an item's count, GetImage sets it
// back to 0, and an item whose count exceeds MaxUsage is freed together with its mask.
TBitmapItem::TBitmapItem(TBitmap* image, TBitmap* mask, uint8_t transp)
    : Transp(transp), MImage(image), Mask(mask)
{
}

TBitmapItem::~TBitmapItem()
{
    delete MImage;
    delete Mask;
}

TStringBitmapList::~TStringBitmapList()
{
    TStringBitmapList::Clear();
}

void TStringBitmapList::FreeItem(int index)
{
    TBitmapItem* item = Item(index);
    Delete(index);
    delete item;
}

void TStringBitmapList::SetUsageLimit(int16_t n)
{
    // Backwards, because FreeItem moves the later items down.
    for (int i = Count() - 1; i >= 0; --i)
        if (n < Item(i)->AccessCount)
            FreeItem(i);
    MaxUsage = n;
}

void TStringBitmapList::AgeItems()
{
    for (int i = Count() - 1; i >= 0; --i) {
        TBitmapItem* item = Item(i);
        if (item->AccessCount < INT16_MAX)
            ++item->AccessCount;
        // With MaxUsage 4, a picture goes at the fifth ageing in a row without a GetImage.
        if (MaxUsage < item->AccessCount)
            FreeItem(i);
    }
}

TBitmap* TStringBitmapList::GetImage(int index)
{
    TBitmapItem* item = Item(index);
    item->AccessCount = 0;
    return item->MImage;
}

void TStringBitmapList::Clear()
{
    for (int i = 0; i < Count(); ++i) {
        delete Item(i);
        PutObject(i, nullptr);
    }
    TStringList::Clear();
}
