/*
 * Exercises TList, a list of untyped pointers, and TStringList, which adds sorting, duplicate
 * handling, name=value lines and text files. Most tests run a sequence of edits on one list, so
 * each expectation depends on the calls before it. String lists are mostly compared whole, as
 * comma-joined text, which checks order and count together.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "Classes.h"
#include "Joined.h"
#include "TempFolder.h"

namespace {

// The list tests compare the addresses of these variables; their values play no part.
int a = 1, b = 2, c = 3, d = 4;

} // namespace

TEST(List, EditingKeepsOrder)
{
    TList l;
    EXPECT_EQ(l.Add(&a), 0);
    EXPECT_EQ(l.Add(&c), 1);
    l.Insert(1, &b);
    // Index 3 equals Count at this point, so inserting there appends.
    l.Insert(3, &d);
    ASSERT_EQ(l.Count(), 4);
    EXPECT_EQ(l.First(), &a);
    EXPECT_EQ(l.Last(), &d);
    EXPECT_EQ(l.IndexOf(&c), 2);
    // Remove returns the index the item had, or -1 once it is gone.
    EXPECT_EQ(l.Remove(&b), 1);
    EXPECT_EQ(l.Remove(&b), -1);
    l.Exchange(0, 2);
    EXPECT_EQ(l[0], &d);
    EXPECT_EQ(l[2], &a);
    // Exchange left d, c, a. Move takes d out first and then places it at index 2 of the shortened
    // list, giving c, a, d.
    l.Move(0, 2);
    EXPECT_EQ(l[0], &c);
    EXPECT_EQ(l[2], &d);
    l.Delete(1);
    EXPECT_EQ(l.Count(), 2);
    EXPECT_GE(l.Capacity(), l.Count());
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
}

TEST(List, PackAndSort)
{
    TList l;
    int v[] = {5, 3, 9, 1};
    l.Add(&v[0]);
    l.Add(nullptr);
    l.Add(&v[1]);
    l.Add(&v[2]);
    l.Add(nullptr);
    l.Add(&v[3]);
    // Must come before Sort, since the comparison dereferences both pointers and a null entry
    // would crash it.
    l.Pack();
    ASSERT_EQ(l.Count(), 4);
    l.Sort([](void* x, void* y) { return *static_cast<int*>(x) - *static_cast<int*>(y); });
    std::string order;
    for (int i = 0; i < l.Count(); ++i)
        order += std::to_string(*static_cast<int*>(l[i]));
    EXPECT_EQ(order, "1359");
}

TEST(List, BadIndexRaises)
{
    TList l;
    EXPECT_THROW(l.First(), EListError);
    l.Add(&a);
    EXPECT_THROW(l.Items(1), EListError);
    EXPECT_THROW(l.Items(-1), EListError);
    // With one item, index 1 would still be valid for Insert; 2 is the first that is not.
    EXPECT_THROW(l.Insert(2, &b), EListError);
    EXPECT_THROW(l.Delete(1), EListError);
    EXPECT_THROW(l.Exchange(0, 1), EListError);
    EXPECT_THROW(l.SetItems(5, &b), EListError);
    // Capacity may not drop below Count, which is 1 here.
    EXPECT_THROW(l.SetCapacity(0), EListError);
}

TEST(StringList, SortedAddFindAndDuplicates)
{
    struct Case {
        TDuplicates dup;
        const char* after; // list after adding the words below
        bool raises;       // adding "beta" a second time raises
    };
    const Case cases[] = {
        {dupIgnore, "alpha,Beta,delta,Gamma", false},
        {dupAccept, "alpha,beta,Beta,delta,Gamma", false},
        {dupError, "alpha,Beta,delta,Gamma", true},
    };
    for (const Case& k : cases) {
        TStringList l;
        l.SetDuplicates(k.dup);
        l.SetSorted(true);
        // The literals have static storage, so the object pointers stay valid after the loop. The
        // cast is needed because objects are held as plain void*.
        for (const char* w : {"Gamma", "alpha", "Beta", "delta"})
            l.AddObject(w, const_cast<char*>(w));
        if (k.raises) {
            EXPECT_THROW(l.Add("beta"), EListError);
        } else {
            int at = l.Add("beta");
            // Index 1 has two causes: dupIgnore returns the position of the existing Beta, while
            // dupAccept inserts the new word ahead of it.
            EXPECT_EQ(at, 1);
            EXPECT_TRUE(SameText(l[at], "beta"));
        }
        EXPECT_EQ(Joined(l), k.after) << int(k.dup);
        int index = -1;
        EXPECT_TRUE(l.Find("GAMMA", index));
        EXPECT_EQ(l[index], "Gamma");
        EXPECT_STREQ(static_cast<const char*>(l.Objects(index)), "Gamma");
        EXPECT_FALSE(l.Find("charlie", index));
        // A failed Find still sets index to where the word would go. charlie belongs before delta:
        // position 2, or 3 when the second beta was accepted.
        EXPECT_EQ(l[index], "delta");
        EXPECT_EQ(index, k.dup == dupAccept ? 3 : 2);
        EXPECT_EQ(l.IndexOf("DELTA"), index);
        EXPECT_EQ(l.IndexOf("omega"), -1);
    }
}

TEST(StringList, CaseFoldsOnlyAToZ)
{
    TStringList l;
    l.SetSorted(true);
    // 0xE9 and 0xC9 are e-acute in both cases: different strings.
    for (const char* w : {"\xE9t\xE9", "\xC9T\xC9", "abc", "ABC", "_x", "[x"})
        l.Add(w);
    // Six words go in but ABC equals abc and is ignored by default, while the two accented words
    // both stay.
    EXPECT_EQ(l.Count(), 5);
    // '[' (0x5B) sorts before '_' (0x5F); letters compare as upper case (0x41..0x5A).
    EXPECT_EQ(Joined(l), "abc,[x,_x,\xC9T\xC9,\xE9t\xE9");
    TStringList u;
    u.Add("Hello");
    EXPECT_EQ(u.IndexOf("hELLO"), 0);
    EXPECT_EQ(u.IndexOf("H\xE9llo"), -1);
}

TEST(StringList, SortedListRefusesPlacedEdits)
{
    TStringList l;
    l.Add("b");
    l.Add("a");
    l.SetSorted(true);
    // Turning sorting on reorders what is already in the list; turning it off later keeps that
    // order.
    EXPECT_EQ(Joined(l), "a,b");
    EXPECT_THROW(l.Insert(0, "c"), EListError);
    EXPECT_THROW(l.Put(0, "c"), EListError);
    EXPECT_THROW(l.Get(2), EListError);
    EXPECT_THROW(l.Delete(-1), EListError);
    l.SetSorted(false);
    l.Insert(0, "c");
    EXPECT_EQ(Joined(l), "c,a,b");
}

TEST(StringList, TextSplitsAtEveryLineEnd)
{
    struct Case {
        const char* text;
        const char* lines;
    };
    // A lone CR, a lone LF and a CRLF pair each end one line. A blank line in the middle is kept,
    // but a final line end adds no extra one.
    const Case cases[] = {
        {"a\r\nb\r\n", "a,b"},
        {"a\nb", "a,b"},
        {"a\rb\r\n\r\nc", "a,b,,c"},
        {"", ""},
    };
    for (const Case& k : cases) {
        TStringList l;
        l.SetText(k.text);
        EXPECT_EQ(Joined(l), k.lines) << k.text;
    }
    TStringList l;
    l.SetText("x\ny");
    EXPECT_EQ(l.Text(), "x\r\ny\r\n");
}

TEST(StringList, NamesAndValues)
{
    TStringList l;
    l.SetText("Size=12\r\nname=Ann\r\nplain\r\n");
    EXPECT_EQ(l.Values("NAME"), "Ann");
    EXPECT_EQ(l.Values("plain"), "");
    EXPECT_EQ(l.Names(0), "Size");
    EXPECT_EQ(l.Names(2), "");
    // The whole line is replaced, so the name takes the caller's spelling: Size=12 becomes
    // size=14.
    l.SetValue("size", "14");
    l.SetValue("Colour", "red");
    // Setting an empty value deletes the line instead of leaving "name=".
    l.SetValue("Name", "");
    EXPECT_EQ(Joined(l), "size=14,plain,Colour=red");
}

TEST(StringList, FileRoundTripWithCrLf)
{
    TempFolder folder;
    const std::string path = folder.Host("lists.txt");
    TStringList l;
    l.Add("first");
    l.Add("");
    // The byte 0x80 is not valid UTF-8 on its own, so it survives only if saving and loading do no
    // conversion.
    l.Add("\x80uro");
    l.SaveToFile(path);
    std::ifstream in(path, std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(raw, "first\r\n\r\n\x80uro\r\n");
    TStringList back;
    back.LoadFromFile(path);
    EXPECT_EQ(Joined(back), "first,,\x80uro");
    std::filesystem::remove(path);
    EXPECT_THROW(back.LoadFromFile(path), EFOpenError);
}
