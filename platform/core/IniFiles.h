// TIniFile: a Windows profile (INI) file of sections and Key=Value lines.
//
// Sections and keys are compared without regard to the case of A to Z; the
// first occurrence of a repeated section or key counts. Writing keeps every
// other line of the file as it was (comments, unknown lines and keys): a
// changed key is rewritten in place, a new key goes after the last line of
// its section, a new section at the end of the file. Changes reach the file
// (with CR LF line ends) through UpdateFile, which the destructor calls; a
// file that cannot be written is not reported, as the profile functions did
// not. The file is taken apart into sections once, with the first line of
// each section and key name indexed, so that a read or write of one key
// costs no scan of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class TStrings;

class TIniFile {
public:
    // The file is read once here; a missing or unreadable file is empty.
    explicit TIniFile(const std::string& fileName);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    // Writes the changes made since the last update; false when it could not.
    bool UpdateFile();

    const std::string& FileName() const { return FFileName; }

    // The value with surrounding blanks (and one pair of matching quotes)
    // removed; Default when the key is missing.
    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    // Decimal, or hexadecimal after "0x"; Default when missing or not a number.
    int32_t ReadInteger(const std::string& section, const std::string& key, int32_t def) const;
    // An integer; any value other than 0 is true.
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;

    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int32_t value);
    void WriteBool(const std::string& section, const std::string& key, bool value);

    // The keys of a section, in file order (Strings is cleared first).
    void ReadSection(const std::string& section, TStrings& strings) const;
    // The section names, in file order.
    void ReadSections(TStrings& strings) const;
    // Key=Value lines of a section.
    void ReadSectionValues(const std::string& section, TStrings& strings) const;
    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;

    // Removes the section with all its lines.
    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& key);

private:
    // A header line and the lines after it up to the next header, with the
    // index of the first line of each key (by its name in upper case).
    struct TSection {
        std::string Header;
        std::vector<std::string> Lines;
        std::unordered_map<std::string, std::size_t> Keys;
        void IndexKeys();
    };

    // The first section of that name, or null.
    const TSection* FindSection(const std::string& section) const;
    TSection* FindSection(const std::string& section);
    // The first line of that key in the section, or null.
    static const std::string* FindKey(const TSection* section, const std::string& key);
    void AddSection(std::string header);
    void IndexSections();
    void Changed() { FModified = true; }

    std::string FFileName;
    // The lines before the first header, kept as they are.
    std::vector<std::string> FHead;
    std::vector<TSection> FSections;
    // The first section of each name (in upper case), an index into FSections.
    std::unordered_map<std::string, std::size_t> FNames;
    bool FModified = false;
};
