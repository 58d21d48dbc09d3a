// TList, TStrings and TStringList.
#include "Classes.h"

#include <algorithm>

// Three containers that report bad indexes by throwing EListError. The pointer list keeps its
// items in a vector beside a capacity count of its own. The abstract string list builds searching,
// name=value access, text and stream conversion on a few primitives such as Get, Put, Insert and
// Delete, which the concrete list supplies over a vector of string and object pairs. In its sorted
// mode that list places strings itself by binary search, so the operations that would set a string
// at a chosen place are refused.
static void ListIndexError(int index)
{
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
}

// ---- TList -------------------------------------------------------------------

void TList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        ListIndexError(index);
}

void TList::Grow()
{
    // Growth from empty runs 4, 8, 12, 28, 44, 60, 76, then by a quarter: 76 + 19 = 95.
    int delta = FCapacity > 64 ? FCapacity / 4 : (FCapacity > 8 ? 16 : 4);
    SetCapacity(FCapacity + delta);
}

int TList::Add(void* item)
{
    int index = Count();
    Insert(index, item);
    return index;
}

void TList::Insert(int index, void* item)
{
    if (index < 0 || index > Count())
        ListIndexError(index);
    // Growing before the insertion keeps FCapacity from falling below Count, which SetCapacity
    // requires. An index equal to Count appends.
    if (Count() == FCapacity)
        Grow();
    FItems.insert(FItems.begin() + index, item);
}

void TList::Delete(int index)
{
    CheckIndex(index);
    FItems.erase(FItems.begin() + index);
}

int TList::Remove(void* item)
{
    int index = IndexOf(item);
    if (index >= 0)
        Delete(index);
    return index;
}

int TList::IndexOf(const void* item) const
{
    auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

// Drops the pointers without freeing what they point to, and resets FCapacity so that growth
// starts again from 4.
void TList::Clear()
{
    FItems.clear();
    FItems.shrink_to_fit();
    FCapacity = 0;
}

void TList::Exchange(int index1, int index2)
{
    CheckIndex(index1);
    CheckIndex(index2);
    std::swap(FItems[static_cast<std::size_t>(index1)], FItems[static_cast<std::size_t>(index2)]);
}

void TList::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex)
        return;
    CheckIndex(curIndex);
    CheckIndex(newIndex);
    // Both indexes are checked before the erase, so a bad one leaves the list as it was. newIndex
    // is the item's final place: Move(0, 2) turns A B C D into B C A D.
    void* item = FItems[static_cast<std::size_t>(curIndex)];
    FItems.erase(FItems.begin() + curIndex);
    FItems.insert(FItems.begin() + newIndex, item);
}

void TList::Pack()
{
    FItems.erase(std::remove(FItems.begin(), FItems.end(), nullptr), FItems.end());
}

void TList::Sort(const TListSortCompare& compare)
{
    std::stable_sort(FItems.begin(), FItems.end(),
                     [&compare](void* a, void* b) { return compare(a, b) < 0; });
}

// Shrinking drops items from the end; growing fills the new places with null.
void TList::SetCount(int count)
{
    if (count < 0)
        ListIndexError(count);
    if (count > FCapacity)
        SetCapacity(count);
    FItems.resize(static_cast<std::size_t>(count), nullptr);
}

void TList::SetCapacity(int capacity)
{
    // Refusing a capacity below Count also refuses negative ones. A smaller accepted value lowers
    // FCapacity, but reserve gives no memory back.
    if (capacity < Count())
        throw EListError("List capacity out of bounds (" + IntToStr(capacity) + ")");
    FItems.reserve(static_cast<std::size_t>(capacity));
    FCapacity = capacity;
}

void TList::SetItems(int index, void* item)
{
    CheckIndex(index);
    FItems[static_cast<std::size_t>(index)] = item;
}

// ---- TStrings ----------------------------------------------------------------

int TStrings::Add(const std::string& s)
{
    int index = Count();
    Insert(index, s);
    return index;
}

int TStrings::IndexOf(const std::string& s) const
{
    for (int i = 0; i < Count(); ++i)
        if (SameText(Get(i), s))
            return i;
    return -1;
}

int TStrings::AddObject(const std::string& s, void* object)
{
    int index = Add(s);
    // The index comes from Add because a sorted list picks the place itself. Where it ignores
    // duplicates, this is the string already there, whose object is then replaced.
    PutObject(index, object);
    return index;
}

void TStrings::InsertObject(int index, const std::string& s, void* object)
{
    Insert(index, s);
    PutObject(index, object);
}

void TStrings::AddStrings(const TStrings& strings)
{
    for (int i = 0; i < strings.Count(); ++i)
        AddObject(strings.Get(i), strings.GetObject(i));
}

void TStrings::Assign(const TStrings& strings)
{
    // Without this test, assigning a list to itself would clear the source before it is copied.
    if (&strings == this)
        return;
    Clear();
    AddStrings(strings);
}

int TStrings::IndexOfObject(const void* object) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetObject(i) == object)
            return i;
    return -1;
}

void TStrings::Exchange(int index1, int index2)
{
    std::string s1 = Get(index1);
    void* o1 = GetObject(index1);
    Put(index1, Get(index2));
    PutObject(index1, GetObject(index2));
    Put(index2, s1);
    PutObject(index2, o1);
}

void TStrings::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex)
        return;
    std::string s = Get(curIndex);
    void* o = GetObject(curIndex);
    if (newIndex < 0 || newIndex >= Count())
        ListIndexError(newIndex);
    Delete(curIndex);
    InsertObject(newIndex, s, o);
}

std::string TStrings::Names(int index) const
{
    std::string s = Get(index);
    auto eq = s.find('=');
    return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

int TStrings::IndexOfName(const std::string& name) const
{
    for (int i = 0; i < Count(); ++i) {
        std::string s = Get(i);
        auto eq = s.find('=');
        if (eq != std::string::npos && SameText(s.substr(0, eq), name))
            return i;
    }
    return -1;
}

std::string TStrings::Values(const std::string& name) const
{
    int i = IndexOfName(name);
    if (i < 0)
        return {};
    std::string s = Get(i);
    // IndexOfName matches only strings that hold a '=', so find succeeds here. The split is at the
    // first one: "K=a=b" gives "a=b".
    return s.substr(s.find('=') + 1);
}

// An empty value deletes the entry, or does nothing when the name is absent. An existing entry
// keeps its place but takes the spelling of name given here.
void TStrings::SetValue(const std::string& name, const std::string& value)
{
    int i = IndexOfName(name);
    if (value.empty()) {
        if (i >= 0)
            Delete(i);
    } else if (i >= 0) {
        Put(i, name + "=" + value);
    } else {
        Add(name + "=" + value);
    }
}

std::string TStrings::Text() const
{
    std::string out;
    for (int i = 0; i < Count(); ++i) {
        out += Get(i);
        out += "\r\n";
    }
    return out;
}

// A break ends a line rather than starting one, so "a\r\n" gives one string and "a\r\n\r\nb" gives
// "a", "" and "b". Text() ends every string with a break, the last included, and so reads back
// without an extra empty string.
void TStrings::SetText(const std::string& text)
{
    Clear();
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t j = text.find_first_of("\r\n", i);
        if (j == std::string::npos) {
            Add(text.substr(i));
            break;
        }
        Add(text.substr(i, j - i));
        // CR LF counts as one break; a lone CR or LF is a break too.
        if (text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n')
            ++j;
        i = j + 1;
    }
}

void TStrings::LoadFromStream(TStream& stream)
{
    // Reads from the current position to the end, not the whole stream. With nothing left, the
    // read is skipped and SetText empties the list.
    int32_t size = stream.Size() - stream.Position();
    std::string text(static_cast<std::size_t>(std::max(size, 0)), '\0');
    if (!text.empty())
        stream.ReadBuffer(text.data(), static_cast<int32_t>(text.size()));
    SetText(text);
}

void TStrings::SaveToStream(TStream& stream) const
{
    std::string text = Text();
    stream.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
}

void TStrings::LoadFromFile(const std::string& fileName)
{
    TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(f);
}

void TStrings::SaveToFile(const std::string& fileName) const
{
    TFileStream f(fileName, fmCreate);
    SaveToStream(f);
}

// ---- TStringList -------------------------------------------------------------

static void SortedListError()
{
    throw EListError("Operation not allowed on sorted string list");
}

void TStringList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        ListIndexError(index);
}

std::string TStringList::Get(int index) const
{
    CheckIndex(index);
    return FItems[static_cast<std::size_t>(index)].S;
}

void TStringList::Put(int index, const std::string& s)
{
    // A replaced string could break the order that Find's binary search relies on. PutObject needs
    // no such test, since objects play no part in the order.
    if (FSorted)
        SortedListError();
    CheckIndex(index);
    FItems[static_cast<std::size_t>(index)].S = s;
}

void* TStringList::GetObject(int index) const
{
    CheckIndex(index);
    return FItems[static_cast<std::size_t>(index)].Object;
}

void TStringList::PutObject(int index, void* object)
{
    CheckIndex(index);
    FItems[static_cast<std::size_t>(index)].Object = object;
}

// Makes no check of the sorted state, so that Add can use it once it has worked out the right
// place. The object starts as null.
void TStringList::InsertItem(int index, const std::string& s)
{
    if (index < 0 || index > Count())
        ListIndexError(index);
    FItems.insert(FItems.begin() + index, Item{s, nullptr});
}

void TStringList::Insert(int index, const std::string& s)
{
    if (FSorted)
        SortedListError();
    InsertItem(index, s);
}

void TStringList::Delete(int index)
{
    CheckIndex(index);
    FItems.erase(FItems.begin() + index);
}

void TStringList::Clear()
{
    FItems.clear();
}

int TStringList::Add(const std::string& s)
{
    if (!FSorted) {
        InsertItem(Count(), s);
        return Count() - 1;
    }
    // A string after the last one goes to the end without a search.
    int index = Count();
    // The comparison is strict: a string equal to the last one must go on to Find, where the
    // duplicate rule is applied.
    if (index == 0 || CompareText(FItems.back().S, s) < 0) {
        InsertItem(index, s);
        return index;
    }
    if (Find(s, index)) {
        if (FDuplicates == dupIgnore)
            return index;
        if (FDuplicates == dupError)
            throw EListError("String list does not allow duplicates");
    }
    // Find has set index even when it found nothing. A duplicate that is accepted goes in front of
    // its equals.
    InsertItem(index, s);
    return index;
}

int TStringList::IndexOf(const std::string& s) const
{
    if (!FSorted)
        return TStrings::IndexOf(s);
    int index = 0;
    return Find(s, index) ? index : -1;
}

void TStringList::Exchange(int index1, int index2)
{
    CheckIndex(index1);
    CheckIndex(index2);
    std::swap(FItems[static_cast<std::size_t>(index1)], FItems[static_cast<std::size_t>(index2)]);
}

// Needs items in CompareText order. Index receives the first place not below s, found or not: in
// "a", "c", looking for "b" gives 1 and false, "c" gives 1 and true, "d" gives 2 and false.
bool TStringList::Find(const std::string& s, int& index) const
{
    auto it = std::lower_bound(FItems.begin(), FItems.end(), s, [](const Item& item, const std::string& key) {
        return CompareText(item.S, key) < 0;
    });
    index = static_cast<int>(it - FItems.begin());
    return it != FItems.end() && CompareText(it->S, s) == 0;
}

// Orders the items once and leaves FSorted alone, so on an unsorted list later additions still go
// to the end. Equal strings keep their relative order.
void TStringList::Sort()
{
    std::stable_sort(FItems.begin(), FItems.end(),
                     [](const Item& a, const Item& b) { return CompareText(a.S, b.S) < 0; });
}

void TStringList::SetSorted(bool sorted)
{
    // Items must be in order before the flag turns on, as Find trusts it. Turning it off leaves
    // the present order.
    if (sorted && !FSorted)
        Sort();
    FSorted = sorted;
}
