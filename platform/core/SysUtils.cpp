/*
 * Converts, compares and edits 8-bit Windows-1252 strings, and runs the work due when the program
 * ends. String positions count from 1, and case changes touch only A to Z, independent of the
 * locale; the comparisons and number parsing build on those same helpers. Text crosses to and from
 * UTF-8 through one table for the bytes 0x80 to 0x9F, read in both directions. Exit routines
 * gather in one shared list that RunExitProcs empties from the back, while Halt passes that list
 * by.
 */
#include "SysUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "WinApi.h"

std::string ShortStr(std::string s)
{
    if (s.size() > ShortStringMax)
        s.resize(ShortStringMax);
    return s;
}

char UpCase(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperCase(std::string s)
{
    for (char& c : s)
        c = UpCase(c);
    return s;
}

std::string LowerCase(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

int Pos(const std::string& sub, const std::string& s)
{
    // find would report an empty string at the start, giving 1; here it counts as absent.
    if (sub.empty())
        return 0;
    auto p = s.find(sub);
    return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

std::string Copy(const std::string& s, int index, int count)
{
    // Raising the index does not shorten the count: Copy("abcdef", -2, 3) gives "abc".
    if (index < 1)
        index = 1;
    if (count <= 0 || static_cast<std::size_t>(index) > s.size())
        return {};
    return s.substr(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count));
}

void Delete(std::string& s, int index, int count)
{
    // Unlike Copy, an index below 1 is not raised to 1; nothing is deleted.
    if (index < 1 || count <= 0 || static_cast<std::size_t>(index) > s.size())
        return;
    s.erase(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count));
}

void Insert(const std::string& sub, std::string& s, int index)
{
    if (index < 1)
        index = 1;
    // An index past the end appends: for 3 characters and index 10, min(9, 3) is 3.
    std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(index - 1), s.size());
    s.insert(at, sub);
}

static bool IsBlank(char c)
{
    // All control characters count as blanks. Without the cast, bytes from 0x80 up would be
    // negative where char is signed and be trimmed too.
    return static_cast<unsigned char>(c) <= 32;
}

std::string TrimLeft(const std::string& s)
{
    std::size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    return s.substr(i);
}

std::string TrimRight(const std::string& s)
{
    std::size_t n = s.size();
    while (n > 0 && IsBlank(s[n - 1]))
        --n;
    return s.substr(0, n);
}

std::string Trim(const std::string& s)
{
    return TrimLeft(TrimRight(s));
}

// Each character is looked at once, so the & of a reference just written is not escaped again, but
// text that already holds references is. Apostrophes pass unchanged, so an attribute value needs
// double quotes around it.
std::string MarkupText(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
        // clang-format off
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
            // clang-format on
        }
    }
    return out;
}

std::string IntToStr(int64_t value)
{
    return std::to_string(value);
}

// Digits is a minimum: IntToHex(255, 4) gives "00FF", while a longer value keeps all its digits.
// The loop runs at least once, so 0 gives "0".
std::string IntToHex(uint64_t value, int digits)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    do {
        out.insert(out.begin(), hex[value & 15]);
        value >>= 4;
    } while (value != 0);
    while (static_cast<int>(out.size()) < digits)
        out.insert(out.begin(), '0');
    return out;
}

// Value is written only on success. Blanks around the text are allowed, and a sign comes before
// the "$" or "0x".
bool TryStrToInt(const std::string& text, int32_t& value)
{
    std::string s = Trim(text);
    if (s.empty())
        return false;
    bool negative = false;
    std::size_t i = 0;
    if (s[i] == '-' || s[i] == '+') {
        negative = s[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A lone sign or prefix, such as "-" or "0x", is not a number.
    if (i >= s.size())
        return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v * base + d;
        // Checked after each digit, so v is at most 2^32 before the next step and v * base + d
        // cannot overflow 64 bits, however long the text.
        if (v > (int64_t{1} << 32))
            return false;
    }
    if (negative)
        v = -v;
    // Hexadecimal without a minus sign may give all 32 bits of a signed value: "$FFFFFFFF" becomes
    // -1. "-$FFFFFFFF" is not wrapped and fails the range test below.
    if (base == 16 && !negative && v > std::numeric_limits<int32_t>::max() && v <= 0xFFFFFFFFll)
        v = static_cast<int32_t>(static_cast<uint32_t>(v));
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

int32_t StrToInt(const std::string& s)
{
    int32_t v = 0;
    if (!TryStrToInt(s, v))
        throw EConvertError("'" + s + "' is not a valid integer value");
    return v;
}

int32_t StrToIntDef(const std::string& s, int32_t def)
{
    int32_t v = 0;
    return TryStrToInt(s, v) ? v : def;
}

int CompareText(const std::string& a, const std::string& b)
{
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned bytes, so accented letters sort after the ASCII ones on every
        // platform.
        auto ca = static_cast<unsigned char>(UpCase(a[i]));
        auto cb = static_cast<unsigned char>(UpCase(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // With an equal common part the shorter string comes first: "ab" against "ABC" gives -1.
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool SameText(const std::string& a, const std::string& b)
{
    // The length test spares the comparison for strings that cannot be equal.
    return a.size() == b.size() && CompareText(a, b) == 0;
}

int CompareStr(const std::string& a, const std::string& b)
{
    int r = a.compare(b);
    // compare promises only the sign of its result, so it is brought to -1, 0 or 1.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// ---- Windows-1252 ----------------------------------------------------------

static const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t Cp1252ToUnicode(unsigned char c)
{
    if (c >= 0x80 && c <= 0x9F)
        return kCp1252High[c - 0x80];
    return c;
}

bool UnicodeToCp1252(char32_t u, unsigned char& out)
{
    // Code points U+0080 to U+009F are left to the table: U+0081 is found there and gives 0x81,
    // but U+0080 is not, since byte 0x80 stands for U+20AC.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
        out = static_cast<unsigned char>(u);
        return true;
    }
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == u) {
            out = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

// Three bytes are enough, because no character of the code page lies above U+FFFF. U+20AC, for
// example, becomes E2 82 AC.
static void AppendUtf8(std::string& out, char32_t u)
{
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

std::string Cp1252ToUtf8(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

// Out is cleared first, so it must not be the same string as s. When the answer is false it holds
// the characters converted up to that point.
bool Utf8ToCp1252(const std::string& s, std::string& out)
{
    out.clear();
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        char32_t u;
        int extra;
        if (c < 0x80) {
            u = c;
            extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            u = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            u = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            u = c & 0x07;
            extra = 3;
        } else {
            return false;
        }
        // The last continuation byte is at i + extra and must lie inside the string; this guards
        // the reads below.
        if (extra > 0 && i + static_cast<std::size_t>(extra) >= s.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((cc & 0xC0) != 0x80)
                return false;
            u = (u << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are invalid.
        static constexpr char32_t Least[4] = {0, 0x80, 0x800, 0x10000};
        // Least holds the smallest code point for each count of extra bytes: C0 80 decodes to 0,
        // which is below 0x80 and so refused.
        if (u < Least[extra] || (u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF)
            return false;
        i += static_cast<std::size_t>(extra) + 1;
        unsigned char b;
        if (!UnicodeToCp1252(u, b))
            return false;
        out += static_cast<char>(b);
    }
    return true;
}

// ---- Integers ----------------------------------------------------------------

int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return -1;
    int64_t p = static_cast<int64_t>(a) * b;
    int64_t q = p / c;
    int64_t r = p % c;
    // Round half away from zero: compare twice the remainder with the divisor.
    int64_t ar = r < 0 ? -r : r;
    // Widened before the minus, as the lowest 32-bit value has no positive counterpart in 32 bits.
    int64_t ac = c < 0 ? -static_cast<int64_t>(c) : c;
    // For 7 * 1 / 2, q is 3 and r is 1; 2 >= 2 raises q to 4. The sign comes from p and c because
    // q may be 0: -1 * 1 / 2 gives -1.
    if (2 * ar >= ac)
        q += ((p < 0) != (c < 0)) ? -1 : 1;
    // A caller cannot tell this -1 from a true result of -1.
    if (q < std::numeric_limits<int32_t>::min() || q > std::numeric_limits<int32_t>::max())
        return -1;
    return static_cast<int32_t>(q);
}

int32_t CheckedInt32(int64_t v)
{
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        throw EIntOverflow();
    return static_cast<int32_t>(v);
}

// ---- Exit work -------------------------------------------------------------

static std::vector<TExitProc>& ExitProcs()
{
    // Created at the first call, so routines can be registered even while other static objects are
    // being initialised.
    static std::vector<TExitProc> procs;
    return procs;
}

void AddExitProc(TExitProc proc)
{
    // An empty function is dropped here, since calling it would raise.
    if (proc)
        ExitProcs().push_back(std::move(proc));
}

void RunExitProcs()
{
    auto& procs = ExitProcs();
    while (!procs.empty()) {
        TExitProc proc = std::move(procs.back());
        // Taken off the list before it runs, so each routine runs once even if it calls
        // RunExitProcs itself. A routine it registers is run next.
        procs.pop_back();
        try {
            proc();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "Exception in exit procedure\n");
        }
    }
}

void Halt(int exitCode)
{
    RemoveTempFolders();
    // _Exit need not write out buffered output, so all open output streams are flushed first.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}
