// TIniFile over an arbitrary file: reading never fails, and a written key
// reads back while every other key keeps its value.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "Classes.h"
#include "IniFiles.h"

namespace {

// The file the target rewrites for every input, on a memory file system
// when there is one, else in $TMPDIR; removed at exit.
class ScratchFile {
public:
    ScratchFile()
    {
        std::string base = "/dev/shm";
        if (::access(base.c_str(), W_OK) != 0) {
            const char* tmp = std::getenv("TMPDIR");
            base = tmp && *tmp ? tmp : "/tmp";
        }
        std::string tmpl = base + "/kvxfuzziniXXXXXX";
        if (::mkdtemp(tmpl.data()) == nullptr)
            std::abort();
        Dir = tmpl;
        Name = Dir + "/fuzz.ini";
    }
    ~ScratchFile()
    {
        ::unlink(Name.c_str());
        ::rmdir(Dir.c_str());
    }
    std::string Dir, Name;
};

const std::string& FileName()
{
    static ScratchFile file;
    return file.Name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        std::ofstream out(FileName(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    TIniFile ini(HostToDosPath(FileName()));
    TStringList sections, keys, before;
    ini.ReadSections(sections);
    // A settings file is small: look at no more than the first keys and sections.
    for (int i = 0; i < std::min(sections.Count(), 16); ++i) {
        ini.ReadSection(sections[i], keys);
        for (int k = 0; k < std::min(keys.Count(), 32); ++k) {
            ini.ReadInteger(sections[i], keys[k], 0);
            ini.ReadBool(sections[i], keys[k], false);
        }
    }
    const std::string section = sections.Count() > 0 ? sections[0] : "New";
    ini.ReadSectionValues(section, before);
    ini.WriteString(section, "FuzzKey", "value");
    if (!ini.UpdateFile())
        __builtin_trap();
    TIniFile again(HostToDosPath(FileName()));
    if (again.ReadString(section, "FuzzKey", "") != "value")
        __builtin_trap();
    for (int i = 0; i < std::min(before.Count(), 32); ++i) {
        const std::string key = before.Names(i);
        if (!key.empty() && !SameText(key, "FuzzKey") &&
            again.ReadString(section, key, "\x01") != ini.ReadString(section, key, "\x02"))
            __builtin_trap();
    }
    return 0;
}
