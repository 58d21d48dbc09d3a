/*
 * Checks the Cp1252 conversions and the string and number routines against fixed results. Strings
 * hold one byte per character in code page 1252, and ToQString, FromQString and the UTF-8 pair
 * convert at the borders. Positions in Pos, Copy and Delete count from 1, with 0 for not found.
 */
#include <gtest/gtest.h>

#include "QtString.h"
#include "SysUtils.h"

TEST(Cp1252, EveryByteRoundTripsThroughQString)
{
    std::string all;
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    EXPECT_EQ(FromQString(ToQString(all)), all);
    std::string back;
    ASSERT_TRUE(Utf8ToCp1252(Cp1252ToUtf8(all), back));
    EXPECT_EQ(back, all);
}

TEST(Cp1252, HighControlRangeIsTheCodePagesOwn)
{
    struct Case {
        unsigned char byte;
        char16_t unicode;
    };
    // Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character in the code page and map to the
    // control code of the same number. That keeps the round trip above free of loss.
    const Case cases[] = {
        {0x80, 0x20AC}, {0x81, 0x0081}, {0x85, 0x2026}, {0x8A, 0x0160}, {0x8D, 0x008D},
        {0x8F, 0x008F}, {0x90, 0x0090}, {0x91, 0x2018}, {0x93, 0x201C}, {0x96, 0x2013},
        {0x99, 0x2122}, {0x9C, 0x0153}, {0x9D, 0x009D}, {0x9F, 0x0178}, {0xA0, 0x00A0},
    };
    for (const Case& c : cases) {
        QString q = ToQString(std::string(1, static_cast<char>(c.byte)));
        ASSERT_EQ(q.size(), 1);
        EXPECT_EQ(q[0].unicode(), c.unicode) << std::hex << int(c.byte);
    }
    // Utf8ToCp1252 reports text it cannot convert by returning false, while FromQString has no
    // such answer and writes a question mark.
    std::string out;
    EXPECT_FALSE(Utf8ToCp1252("\xE4\xB8\xAD", out)); // a CJK character
    EXPECT_FALSE(Utf8ToCp1252("\xC3", out));         // cut short
    EXPECT_EQ(FromQString(QString::fromUtf16(u"a\u4E2Db")), "a?b");
}

TEST(StringRoutines, ClassLibraryBehaviour)
{
    // Only ASCII letters change case: the accented bytes stay as they are, which is also why
    // SameText below tells them apart.
    EXPECT_EQ(UpperCase("abc\xE4z"), "ABC\xE4Z");
    EXPECT_EQ(LowerCase("ABC\xC4Z"), "abc\xC4z");
    EXPECT_EQ(Pos("lo", "hello lo"), 4);
    EXPECT_EQ(Pos("x", "hello"), 0);
    EXPECT_EQ(Copy("hello", 2, 3), "ell");
    EXPECT_EQ(Copy("hello", 4, 100), "lo");
    EXPECT_EQ(Copy("hello", 9, 1), "");
    std::string s = "hello";
    // Removes two characters from position 2, the "el".
    Delete(s, 2, 2);
    EXPECT_EQ(s, "hlo");
    EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(ShortStr(std::string(300, 'x')).size(), 255u);
    EXPECT_EQ(CompareText("abc", "ABD"), -1);
    EXPECT_TRUE(SameText("Index.HTM", "INDEX.htm"));
    EXPECT_FALSE(SameText("\xE4", "\xC4"));
    EXPECT_EQ(StrToIntDef("0x10", -1), 16);
    EXPECT_EQ(StrToIntDef(" 42 ", -1), 42);
    EXPECT_EQ(StrToIntDef("-7", 0), -7);
    EXPECT_EQ(StrToIntDef("abc", -1), -1);
    // Too large for 32 bits, so the default comes back and not a wrapped number.
    EXPECT_EQ(StrToIntDef("99999999999", -1), -1);
    EXPECT_THROW(StrToInt("1x"), EConvertError);
}

TEST(StringRoutines, MarkupTextWritesTheMarkupCharactersAsReferences)
{
    EXPECT_EQ(MarkupText("a&b <c> \"d\" 'e' &amp;"), "a&amp;b &lt;c&gt; &quot;d&quot; 'e' &amp;amp;");
    EXPECT_EQ(MarkupText(""), "");
}

TEST(MulDivTest, RoundsHalfAwayFromZero)
{
    struct Case {
        int32_t a, b, c, want;
    };
    // The product needs 64 bits: 0x7FFFFFFF times itself, divided by itself, comes back whole.
    // Twice 0x7FFFFFFF over 1 does not fit the 32-bit result and gives -1, the same answer as a
    // division by zero.
    const Case cases[] = {
        {10, 96, 72, 13}, // 13.33
        {9, 96, 72, 12},  // exactly 12
        {3, 1, 2, 2},     // 1.5 -> 2
        {-3, 1, 2, -2},   // -1.5 -> -2
        {3, -1, 2, -2},         {-3, -1, 2, 2},
        {5, 1, 4, 1},  // 1.25
        {7, 1, 4, 2},  // 1.75
        {1, 1, 0, -1}, // division by zero
        {0x7FFFFFFF, 2, 1, -1}, {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}
