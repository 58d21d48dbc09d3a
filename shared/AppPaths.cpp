#include "AppPaths.h"

#include <array>

#include "DosPath.h"
#include "Forms.h"
#include "SysUtils.h"
#include "WinApi.h"

bool IsWin31 = false;
std::string WindowsDir;
std::string ProgramDir;
std::string CustomBrowserPath;
std::string IniFileName;

namespace {

constexpr std::size_t MaxParameters = 250;

std::string WithBackslash(const std::string& dir)
{
    return dir.empty() || dir.back() == '\\' ? dir : dir + '\\';
}

} // namespace

void InitPathsUnit()
{
    ComputeProgramPaths();
    ChDirToProgramFolder();
}

void ComputeProgramPaths()
{
    ComputeProgramPaths(ParamStr(0));
}

void ComputeProgramPaths(const std::string& ProgramFile)
{
    const uint32_t version = GetVersion();
    const uint8_t minor = static_cast<uint8_t>(version >> 8);
    IsWin31 = minor == 10 || minor == 11;

    std::array<char, MaxParameters + 1> buffer{};
    const uint16_t n = GetWindowsDirectory(buffer.data(), static_cast<uint16_t>(MaxParameters));
    WindowsDir = n > 0 && n < MaxParameters ? ShortStr(WithBackslash(std::string(buffer.data(), n))) : "";

    const std::string full = ExpandFileName(ProgramFile);
    ProgramDir = ShortStr(ExtractFilePath(full));
    CustomBrowserPath = ShortStr(ProgramDir + "BROWSER\\BROWSER.EXE");
    IniFileName = ShortStr(ChangeFileExt(full, ".INI"));
}

void ChDirToProgramFolder()
{
    ChDir(ProgramDir);
}

bool RunCommand(const std::string& CmdLine, int16_t ShowCmd)
{
    try {
        ChDirToProgramFolder();
    } catch (const EInOutError&) {
        return false;
    }
    // A program path with blanks is common on the host: a command line that
    // names an existing file is that file, not a program and its parameters.
    std::string program = CmdLine;
    std::string parameters;
    const std::size_t blank = CmdLine.find(' ');
    if (blank != std::string::npos && !FileExists(CmdLine)) {
        program = CmdLine.substr(0, blank);
        parameters = CmdLine.substr(blank + 1, MaxParameters);
    }
    void* parent = Application ? static_cast<QWidget*>(Application->MainForm()) : nullptr;
    return ShellExecute(parent, "", program, parameters, "", ShowCmd) >= 32;
}

bool IsSiteFileType(const std::string& Name)
{
    const std::size_t at = Name.find_last_of(".\\:/");
    if (at == std::string::npos || Name[at] != '.')
        return false;
    const std::string ext = UpperCase(Name.substr(at, 4));
    for (const char* type : {".HTM", ".BMP", ".GIF", ".JPG", ".JPE", ".PNG"})
        if (ext == type)
            return true;
    return false;
}
