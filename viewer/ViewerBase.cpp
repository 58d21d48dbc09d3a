// Owning lists, attributes, link destinations, DIB memory and name helpers.
#include "ViewerBase.h"

#include <new>

// ---- TFreeList -----------------------------------------------------------------

TFreeList::~TFreeList()
{
    // The base destructor would only drop the pointers, so the items are freed here first. A
    // derived class's own Clear can no longer be reached from this destructor.
    TFreeList::Clear();
}

void TFreeList::Clear()
{
    // Detach each item before freeing it, so a destructor that looks at the
    // list never sees a freed entry.
    for (int i = Count() - 1; i >= 0; --i) {
        TObject* item = Obj(i);
        TList::SetItems(i, nullptr);
        delete item;
    }
    TList::Clear();
}

void TFreeList::FreeAt(int index)
{
    TObject* item = Obj(index);
    // The entry leaves the list before the item dies, so the item's destructor cannot find itself
    // there. Later items move down by one.
    TList::Delete(index);
    delete item;
}

// ---- Attributes and links --------------------------------------------------

bool TAttributeList::Find(uint8_t which, TAttribute*& attr) const
{
    for (int i = 0; i < Count(); ++i) {
        TAttribute* a = Item(i);
        // Emptied slots are skipped, and of two attributes with the same code the earlier one
        // wins.
        if (a && a->Which == which) {
            attr = a;
            return true;
        }
    }
    return false;
}

void TUrlTarget::Assign(const std::optional<std::string>& url, const std::optional<std::string>& target)
{
    // An absent value leaves its field as it was, while a present but empty string overwrites it.
    if (url)
        Href = ShortStr(*url);
    if (target)
        TargetName = ShortStr(*target);
}

// ---- DIB memory ----------------------------------------------------------------

AllocRec::~AllocRec()
{
    delete[] Ptr;
}

AllocRec* AllocDibMemory(int32_t size)
{
    if (size < 0)
        throw EOutOfMemory();
    auto rec = std::make_unique<AllocRec>();
    // Size 0 still gets one byte, so Ptr is never null in a returned record; Size itself stays 0.
    // The caller owns the record.
    rec->Ptr = new (std::nothrow) uint8_t[size > 0 ? static_cast<std::size_t>(size) : 1];
    if (!rec->Ptr)
        throw EOutOfMemory();
    rec->Size = size;
    return rec.release();
}

void FreeDibMemory(AllocRec* rec)
{
    delete rec;
}

// ---- Name and string helpers -----------------------------------------------

static void ReplaceAll(std::string& s, char from, char to)
{
    for (char& c : s)
        if (c == from)
            c = to;
}

std::string LinkToDosName(const std::string& name)
{
    std::string s = name;
    std::size_t html = s.find(".html");
    if (html != std::string::npos)
        s.erase(html + 4, 1);
    if (s.find('/') == std::string::npos)
        return ShortStr(s);
    s = LowerCase(s);
    std::size_t file = s.find("file:///");
    if (file != std::string::npos)
        s.erase(file, 8);
    else if ((file = s.find("file://")) != std::string::npos)
        s.erase(file, 7);
    ReplaceAll(s, '|', ':');
    ReplaceAll(s, '/', '\\');
    return ShortStr(s);
}

std::string TrimSpaces(const std::string& s)
{
    std::size_t end = s.size();
    // Without the cast, bytes from 128 up could count as negative and be trimmed as if they were
    // spaces.
    while (end > 0 && static_cast<unsigned char>(s[end - 1]) <= 32)
        --end;
    std::size_t start = 0;
    while (start < end && static_cast<unsigned char>(s[start]) <= 32)
        ++start;
    return s.substr(start, end - start);
}

void SetTextLength(std::string& s, int n)
{
    if (n < 0)
        n = 0;
    if (n > static_cast<int>(ShortStringMax))
        n = static_cast<int>(ShortStringMax);
    // A longer length is filled up with spaces.
    s.resize(static_cast<std::size_t>(n), ' ');
}

void WriteTextLine(TTextSink& sink, const char* buffer, int32_t count)
{
    // A count of 0 or less writes just the line break.
    if (count > 0)
        sink.AppendText(buffer, count);
    sink.AppendText("\r\n", 2);
}
