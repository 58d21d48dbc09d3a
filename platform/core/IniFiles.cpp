/*
 * Holds a profile file in memory as its raw lines and answers each query by scanning them afresh,
 * so no index has to be kept in step with the text. Two parsers decide what counts as a header or
 * a key line; the section and key lookups build on them and hand line indices to the readers and
 * writers. Such an index holds only until a line is inserted or erased. The writers edit the lines
 * and set FModified, and UpdateFile writes the whole list back when that flag is set.
 */
#include "IniFiles.h"

#include "Classes.h"
#include "SysUtils.h"

namespace {

// The section name of a header line "[Name]", or false for other lines.
bool HeaderName(const std::string& line, std::string& name)
{
    std::string t = Trim(line);
    if (t.empty() || t[0] != '[')
        return false;
    // A missing ']' is accepted, so "[Main" names Main; text after the first ']' is ignored.
    std::size_t close = t.find(']');
    name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// The key and value of a "Key=Value" line; comments and lines without '=' have none.
bool KeyLine(const std::string& line, std::string& key, std::string* value = nullptr)
{
    std::string t = TrimLeft(line);
    if (t.empty() || t[0] == ';')
        return false;
    // The first '=' splits the line, so "Path=a=b" has the key Path and the value a=b.
    std::size_t eq = t.find('=');
    if (eq == std::string::npos)
        return false;
    key = Trim(t.substr(0, eq));
    if (key.empty())
        return false;
    if (value) {
        std::string v = Trim(t.substr(eq + 1));
        // The length test keeps a lone quote from serving as both ends. Blanks inside the quotes
        // survive, because trimming came first.
        if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
            v = v.substr(1, v.size() - 2);
        *value = v;
    }
    return true;
}

} // namespace

TIniFile::TIniFile(const std::string& fileName) : FFileName(fileName)
{
    try {
        TStringList text;
        text.LoadFromFile(fileName);
        for (int i = 0; i < text.Count(); ++i)
            FLines.push_back(text[i]);
    } catch (const Exception&) {
        // Drops lines taken before the failure. FModified stays false, so merely opening a missing
        // file does not create it.
        FLines.clear();
    }
}

int TIniFile::FindSection(const std::string& section) const
{
    std::string name;
    for (std::size_t i = 0; i < FLines.size(); ++i)
        if (HeaderName(FLines[i], name) && SameText(name, section))
            return static_cast<int>(i);
    return -1;
}

int TIniFile::SectionEnd(int header) const
{
    std::string name;
    // The result is one past the section's last line: the next header, or the line count for the
    // last section.
    std::size_t i = static_cast<std::size_t>(header) + 1;
    while (i < FLines.size() && !HeaderName(FLines[i], name))
        ++i;
    return static_cast<int>(i);
}

int TIniFile::FindKey(int header, const std::string& key) const
{
    // Takes the -1 of FindSection, so callers can nest the two lookups without a test between
    // them.
    if (header < 0)
        return -1;
    std::string k;
    for (int i = header + 1, end = SectionEnd(header); i < end; ++i)
        if (KeyLine(FLines[static_cast<std::size_t>(i)], k) && SameText(k, key))
            return i;
    return -1;
}

TIniFile::~TIniFile()
{
    try {
        UpdateFile();
    } catch (...) {
        // Nothing leaves a destructor; the file stays as it was.
    }
}

bool TIniFile::UpdateFile()
{
    if (!FModified)
        return true;
    try {
        TStringList text;
        for (const std::string& line : FLines)
            text.Add(line);
        text.SaveToFile(FFileName);
    } catch (const Exception&) {
        // FModified stays set, so a later call tries again.
        return false;
    }
    FModified = false;
    return true;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const
{
    // The default stands in for a missing key only; "Key=" answers an empty string.
    int i = FindKey(FindSection(section), key);
    if (i < 0)
        return def;
    std::string k, v;
    KeyLine(FLines[static_cast<std::size_t>(i)], k, &v);
    return v;
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key, int32_t def) const
{
    std::string s = ReadString(section, key, "");
    // "0x1F" gives 31. A bare "0x" falls through to the digit test, which refuses it, as it does
    // "$1F" and "-0x10", forms that StrToIntDef alone would accept.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        return StrToIntDef(s, def);
    // Otherwise decimal digits after an optional sign.
    std::size_t i = !s.empty() && (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i >= s.size())
        return def;
    for (std::size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9')
            return def;
    return StrToIntDef(s, def);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    int header = FindSection(section);
    if (header < 0) {
        // A blank line sets the new section apart, unless the file is empty or already ends with
        // one.
        if (!FLines.empty() && !Trim(FLines.back()).empty())
            FLines.emplace_back();
        FLines.push_back("[" + section + "]");
        FLines.push_back(key + "=" + value);
    } else if (int i = FindKey(header, key); i >= 0) {
        // The key keeps the spelling it has in the file: writing y to NAME turns " Name = x" into
        // "Name=y".
        std::string k;
        KeyLine(FLines[static_cast<std::size_t>(i)], k);
        FLines[static_cast<std::size_t>(i)] = k + "=" + value;
    } else {
        int at = SectionEnd(header);
        // Steps back over trailing blank lines so that the key joins the section's text, but never
        // above the header. With the header at 0, a key at 1, a blank at 2 and the next header at
        // 3, the new line goes in at 2.
        while (at > header + 1 && Trim(FLines[static_cast<std::size_t>(at - 1)]).empty())
            --at;
        FLines.insert(FLines.begin() + at, key + "=" + value);
    }
    Changed();
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value)
{
    WriteString(section, key, IntToStr(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::ReadSection(const std::string& section, TStrings& strings) const
{
    strings.Clear();
    int header = FindSection(section);
    if (header < 0)
        return;
    std::string k;
    for (int i = header + 1, end = SectionEnd(header); i < end; ++i)
        if (KeyLine(FLines[static_cast<std::size_t>(i)], k))
            strings.Add(k);
}

void TIniFile::ReadSections(TStrings& strings) const
{
    strings.Clear();
    std::string name;
    for (const std::string& line : FLines)
        if (HeaderName(line, name))
            strings.Add(name);
}

void TIniFile::ReadSectionValues(const std::string& section, TStrings& strings) const
{
    strings.Clear();
    int header = FindSection(section);
    if (header < 0)
        return;
    std::string k, v;
    // Values are listed as ReadString would answer them, without outer blanks and quotes, but a
    // repeated key appears each time it occurs.
    for (int i = header + 1, end = SectionEnd(header); i < end; ++i)
        if (KeyLine(FLines[static_cast<std::size_t>(i)], k, &v))
            strings.Add(k + "=" + v);
}

bool TIniFile::SectionExists(const std::string& section) const
{
    return FindSection(section) >= 0;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const
{
    return FindKey(FindSection(section), key) >= 0;
}

void TIniFile::EraseSection(const std::string& section)
{
    int header = FindSection(section);
    if (header < 0)
        return;
    // Comments and blank lines before the next header go too. A later section of the same name
    // stays and is then the one found.
    FLines.erase(FLines.begin() + header, FLines.begin() + SectionEnd(header));
    Changed();
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key)
{
    int i = FindKey(FindSection(section), key);
    if (i < 0)
        return;
    FLines.erase(FLines.begin() + i);
    Changed();
}
