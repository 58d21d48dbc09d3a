// The kernel and shell functions of Windows that the system calls, over POSIX.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A module or instance handle; values below 32 are Windows error codes.
using HINSTANCE = uintptr_t;
using HMODULE = HINSTANCE;

// ---- Kernel ----------------------------------------------------------------

// Milliseconds of a monotonic clock, wrapping at 32 bits.
uint32_t GetTickCount();

// Low word: Windows major version (low byte) and minor version (high byte);
// high word: the DOS version (major in the high byte). Reports Windows 3.95
// unless SetReportedWindowsVersion chose another (a test asks for 3.10).
uint32_t GetVersion();
void SetReportedWindowsVersion(uint8_t major, uint8_t minor);

// The Windows folder in DOS form, without a final backslash:
// $QRV_WINDOWS_DIR, else $XDG_DATA_HOME/QRV, else ~/.local/share/QRV;
// created on first use. Empty when it cannot be made or named.
std::string GetWindowsDirectory();
// The same into a buffer of Size bytes: the length copied, or the size
// needed (with the terminator) when the buffer is too small.
uint16_t GetWindowsDirectory(char* buffer, uint16_t size);

// Creates a new empty file PPPXXXX.TMP (PPP: the first three characters of
// Prefix, XXXX: four hexadecimal digits) exclusively, never through a link,
// in the process's private temporary folder (mode 0700, made inside $TMPDIR
// or /tmp), and answers its DOS-form name. Raises EInOutError on failure.
std::string GetTempFileName(const std::string& prefix);
// Removes the process's private temporary folders with every file in them;
// the process's end does so too. A later GetTempFileName makes a new one.
void RemoveTempFolders();

// ---- Libraries ---------------------------------------------------------------

// A bare name is looked for in the Windows folder only, never in the working
// folder; a name with a folder is taken as it is. Failures answer 2 (file
// not found) or 11 (not a loadable library); Reason, when given, receives
// the cause (for 11 the loader's words).
HINSTANCE LoadLibrary(const std::string& libFileName, std::string* reason = nullptr);
// Loads the library file at HostPath as LoadLibrary does.
HINSTANCE LoadHostLibrary(const std::string& hostPath, std::string* reason = nullptr);
void* GetProcAddress(HINSTANCE module, const std::string& procName);
void FreeLibrary(HINSTANCE module);

// ---- Shell -------------------------------------------------------------------

constexpr int16_t SW_HIDE = 0;
constexpr int16_t SW_SHOWNORMAL = 1;
constexpr int16_t SW_SHOWMINIMIZED = 2;
constexpr int16_t SW_SHOWMAXIMIZED = 3;
constexpr int16_t SW_SHOW = 5;
constexpr int16_t SW_MINIMIZE = 6;

// ShellExecute results below 32.
constexpr int SE_ERR_OOM = 8;
constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_PNF = 3;
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_BAD_FORMAT = 11;
constexpr int SE_ERR_NOASSOC = 31;

// One program start: host program (a path, or a bare name looked up in
// PATH), its arguments (UTF-8, without the program itself) and the host
// working folder it starts in.
struct TLaunchRequest {
    std::string Program;
    std::vector<std::string> Arguments;
    std::string WorkingFolder;
};

// Starts programs for ShellExecute; the result is ShellExecute's (32 or
// more for success). The default starts the program detached.
class TLauncher {
public:
    virtual ~TLauncher() = default;
    virtual int Launch(const TLaunchRequest& request) = 0;
};

// Replaces the launcher (a test records the starts); null restores the
// default. Answers the launcher in use before.
TLauncher* SetLauncher(TLauncher* launcher);

// Splits a parameter text at blanks; double quotes group (and are removed).
std::vector<std::string> SplitParameters(const std::string& parameters);

// Opens File (DOS form, relative to Directory or else the working folder).
// A program (a regular file with the extension .EXE, .COM, .BAT or .PIF that
// can be executed here) is started directly with the parameters as its
// arguments; anything else, and a URL, is handed to the desktop's default handler
// (xdg-open). Never through a shell. Operation is "open" or empty; WndParent
// and ShowCmd are accepted as Windows takes them. 32 or more on success,
// else SE_ERR_FNF, SE_ERR_PNF, SE_ERR_NOASSOC, ...
HINSTANCE ShellExecute(void* wndParent, const std::string& operation, const std::string& file,
                       const std::string& parameters, const std::string& directory, int16_t showCmd);
