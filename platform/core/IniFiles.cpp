/*
 * Keeps an INI file in memory as its own lines, grouped under section headers, and writes them
 * back when changed. The constructor splits the text and indexes upper-cased names by position:
 * sections in FNames, keys in each section's Keys. Reads find a line through these indexes and
 * parse it afresh, so comments and blank lines survive a save. Code that moves lines or sections
 * must update the indexes before the next look-up.
 */
#include "IniFiles.h"

#include <utility>

#include "Classes.h"
#include "SysUtils.h"

namespace {

// The section name of a header line "[Name]", or false for other lines.
bool HeaderName(const std::string& line, std::string& name)
{
    std::string t = Trim(line);
    if (t.empty() || t[0] != '[')
        return false;
    std::size_t close = t.find(']');
    // Text after the bracket is ignored, and without a bracket the whole rest is the name: in
    // "[Main] x" the bracket is at 5, so 4 characters give "Main".
    name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// The key and value of a "Key=Value" line; comments and lines without '=' have none.
bool KeyLine(const std::string& line, std::string& key, std::string* value = nullptr)
{
    std::string t = TrimLeft(line);
    if (t.empty() || t[0] == ';')
        return false;
    // The first '=' splits, so "a=b=c" has key "a" and value "b=c".
    std::size_t eq = t.find('=');
    if (eq == std::string::npos)
        return false;
    key = Trim(t.substr(0, eq));
    if (key.empty())
        return false;
    if (value) {
        std::string v = Trim(t.substr(eq + 1));
        // One pair of matching quotes is removed; the size test keeps a lone quote from counting
        // as both ends.
        if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
            v = v.substr(1, v.size() - 2);
        *value = v;
    }
    return true;
}

} // namespace

TIniFile::TIniFile(const std::string& fileName) : FFileName(fileName)
{
    TStringList text;
    try {
        text.LoadFromFile(fileName);
    } catch (const Exception&) {
        text.Clear();
    }
    std::string name;
    for (int i = 0; i < text.Count(); ++i) {
        // Lines before the first header go to FHead, which key look-ups do not search but which is
        // saved first.
        if (HeaderName(text[i], name))
            FSections.push_back({text[i], {}, {}});
        else
            (FSections.empty() ? FHead : FSections.back().Lines).push_back(text[i]);
    }
    for (TSection& s : FSections)
        s.IndexKeys();
    IndexSections();
}

void TIniFile::TSection::IndexKeys()
{
    Keys.clear();
    std::string k;
    // emplace keeps the first of duplicate keys, so look-ups do not see a later one.
    for (std::size_t i = 0; i < Lines.size(); ++i)
        if (KeyLine(Lines[i], k))
            Keys.emplace(UpperCase(k), i);
}

void TIniFile::IndexSections()
{
    FNames.clear();
    std::string name;
    for (std::size_t i = 0; i < FSections.size(); ++i) {
        HeaderName(FSections[i].Header, name);
        FNames.emplace(UpperCase(name), i);
    }
}

const TIniFile::TSection* TIniFile::FindSection(const std::string& section) const
{
    const auto it = FNames.find(UpperCase(section));
    return it == FNames.end() ? nullptr : &FSections[it->second];
}

TIniFile::TSection* TIniFile::FindSection(const std::string& section)
{
    // as_const picks the const overload; without it this would call itself without end. Casting
    // const away is allowed because the object is not const here.
    return const_cast<TSection*>(std::as_const(*this).FindSection(section));
}

const std::string* TIniFile::FindKey(const TSection* section, const std::string& key)
{
    if (!section)
        return nullptr;
    const auto it = section->Keys.find(UpperCase(key));
    return it == section->Keys.end() ? nullptr : &section->Lines[it->second];
}

void TIniFile::AddSection(std::string header)
{
    std::string name;
    HeaderName(header, name);
    // The size before push_back is the new section's position.
    FNames.emplace(UpperCase(name), FSections.size());
    FSections.push_back({std::move(header), {}, {}});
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
        for (const std::string& line : FHead)
            text.Add(line);
        for (const TSection& s : FSections) {
            text.Add(s.Header);
            for (const std::string& line : s.Lines)
                text.Add(line);
        }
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
    const std::string* line = FindKey(FindSection(section), key);
    if (!line)
        return def;
    std::string k, v;
    // A key with nothing after '=' yields an empty string, not the default.
    KeyLine(*line, k, &v);
    return v;
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key, int32_t def) const
{
    std::string s = ReadString(section, key, "");
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        return StrToIntDef(s, def);
    // Otherwise decimal digits after an optional sign.
    std::size_t i = !s.empty() && (s[0] == '-' || s[0] == '+') ? 1 : 0;
    // For "-5" the digits start at 1; an empty string or a lone sign has none and gives the
    // default, as "12a" does in the loop below.
    if (i >= s.size())
        return def;
    for (std::size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9')
            return def;
    return StrToIntDef(s, def);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const
{
    // A text such as "true" is no integer and gives the default; 2 gives true.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    TSection* s = FindSection(section);
    if (!s) {
        // A blank line parts the new section from a last line that is not blank.
        std::vector<std::string>& tail = FSections.empty() ? FHead : FSections.back().Lines;
        const std::string* lastLine = !tail.empty() ? &tail.back() : nullptr;
        if (!lastLine && !FSections.empty())
            lastLine = &FSections.back().Header;
        if (lastLine && !Trim(*lastLine).empty())
            tail.emplace_back();
        // This may reallocate FSections, so tail and lastLine must not be used after it.
        AddSection("[" + section + "]");
        s = &FSections.back();
    }
    std::string k;
    if (const auto it = s->Keys.find(UpperCase(key)); it != s->Keys.end()) {
        std::string& line = s->Lines[it->second];
        // The key keeps its spelling from the file and the line its position, so Keys stays valid.
        KeyLine(line, k);
        line = k + "=" + value;
    } else {
        // After the section's last line that is not blank.
        std::size_t at = s->Lines.size();
        // With lines "a=1" and "", at falls from 2 to 1 and the new line goes before the blank
        // one.
        while (at > 0 && Trim(s->Lines[at - 1]).empty())
            --at;
        s->Lines.insert(s->Lines.begin() + static_cast<std::ptrdiff_t>(at), key + "=" + value);
        // Only blank lines follow: no other key moves.
        if (KeyLine(s->Lines[at], k))
            s->Keys.emplace(UpperCase(k), at);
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
    const TSection* s = FindSection(section);
    if (!s)
        return;
    // Walking the lines and not the index gives file order and lists duplicates too.
    std::string k;
    for (const std::string& line : s->Lines)
        if (KeyLine(line, k))
            strings.Add(k);
}

void TIniFile::ReadSections(TStrings& strings) const
{
    strings.Clear();
    std::string name;
    for (const TSection& s : FSections) {
        HeaderName(s.Header, name);
        strings.Add(name);
    }
}

void TIniFile::ReadSectionValues(const std::string& section, TStrings& strings) const
{
    strings.Clear();
    const TSection* s = FindSection(section);
    if (!s)
        return;
    // Values come out trimmed and unquoted: A = "x" is added as A=x.
    std::string k, v;
    for (const std::string& line : s->Lines)
        if (KeyLine(line, k, &v))
            strings.Add(k + "=" + v);
}

bool TIniFile::SectionExists(const std::string& section) const
{
    return FindSection(section) != nullptr;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const
{
    return FindKey(FindSection(section), key) != nullptr;
}

void TIniFile::EraseSection(const std::string& section)
{
    const auto it = FNames.find(UpperCase(section));
    if (it == FNames.end())
        return;
    FSections.erase(FSections.begin() + static_cast<std::ptrdiff_t>(it->second));
    // Later sections have moved down by one, so the positions are rebuilt; a second section of the
    // same name now becomes the one found.
    IndexSections();
    Changed();
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key)
{
    TSection* s = FindSection(section);
    if (!s)
        return;
    const auto it = s->Keys.find(UpperCase(key));
    if (it == s->Keys.end())
        return;
    s->Lines.erase(s->Lines.begin() + static_cast<std::ptrdiff_t>(it->second));
    // Positions after the erased line are off by one until this rebuild, which also makes a later
    // duplicate of the key visible.
    s->IndexKeys();
    Changed();
}
