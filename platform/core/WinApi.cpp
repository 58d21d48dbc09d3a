// Kernel part: ticks, version, Windows folder, temporary files, libraries.
#include "WinApi.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "SysUtils.h"

uint32_t GetTickCount()
{
    struct timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // The cast to 64 bits comes before the multiplication, so the seconds cannot overflow.
    // Division drops the part millisecond: 5 s and 1,999,999 ns give 5001.
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    // Keeps the low 32 bits, so the count restarts at 0 about every 49.7 days. An unsigned
    // difference of two readings still holds across one wrap.
    return static_cast<uint32_t>(ms);
}

namespace {

struct ReportedVersion {
    uint8_t Major = 3;
    uint8_t Minor = 95;
};

// The one record that GetVersion reads and SetReportedWindowsVersion writes. It is built on the
// first call, so it is ready even during static initialisation.
ReportedVersion& Version()
{
    static ReportedVersion v;
    return v;
}

// A variable that is set but empty counts as unset and gives the fallback.
std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

std::string WindowsFolderHost()
{
    std::string dir = EnvOr("QRV_WINDOWS_DIR", "");
    if (dir.empty()) {
        std::string data = EnvOr("XDG_DATA_HOME", "");
        if (data.empty()) {
            std::string home = EnvOr("HOME", "");
            // With no home folder either, the empty result travels up through GetWindowsDirectory
            // to LoadLibrary.
            if (home.empty())
                return {};
            data = home + "/.local/share";
        }
        dir = data + "/QRV";
    }
    // "/a/b//" becomes "/a/b"; the size test keeps "/" itself from being emptied.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

// The process's private temporary folders: the one in use, and those made
// under an earlier $TMPDIR that still held files when it changed. They go,
// with everything in them, when the process ends.
class PrivateTempFolders {
public:
    ~PrivateTempFolders() { RemoveAll(); }

    // Reads $TMPDIR again on each call, so a change takes effect with the next temporary file. The
    // reference is to FPath, whose text a later call or RemoveAll may change.
    const std::string& Path()
    {
        std::string base = EnvOr("TMPDIR", "/tmp");
        // A new folder is made on first use, after a change of base, or when the old folder has
        // gone or no longer passes IsOwnFolder.
        if (FPath.empty() || base != FBase || !IsOwnFolder(FPath)) {
            // A folder still holding files may still be in use: it goes at the end.
            if (!FPath.empty() && IsOwnFolder(FPath) && ::rmdir(FPath.c_str()) != 0)
                FEarlier.push_back(FPath);
            // Cleared before mkdtemp, so that a failure leaves no old folder in use and the next
            // call starts afresh.
            FPath.clear();
            std::string tmpl = base + "/kvx-XXXXXX";
            // mkdtemp writes the unique letters over the X's in tmpl and makes the folder with
            // mode 0700, the mode IsOwnFolder later demands.
            if (::mkdtemp(tmpl.data()) == nullptr)
                throw EInOutError("Cannot create the temporary folder in " + base, errno);
            FPath = tmpl;
            FBase = base;
        }
        return FPath;
    }

    // Only a folder that is still the one made (ours, 0700, not a link)
    // goes; nothing outside it is followed.
    void RemoveAll()
    {
        // The current folder joins the earlier ones so that one loop treats them alike; the
        // emptied FPath makes Path create a new folder when next asked.
        if (!FPath.empty())
            FEarlier.push_back(FPath);
        FPath.clear();
        for (const std::string& folder : FEarlier)
            if (IsOwnFolder(folder)) {
                // Takes a file system error in place of an exception, since the destructor runs
                // this code too.
                std::error_code ec;
                std::filesystem::remove_all(folder, ec);
            }
        FEarlier.clear();
    }

private:
    // lstat looks at the path itself, so a link to a folder fails S_ISDIR. The permission bits
    // must match exactly: 0750 is refused.
    static bool IsOwnFolder(const std::string& path)
    {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
            (st.st_mode & 0777) == 0700;
    }

    std::string FBase;
    std::string FPath;
    std::vector<std::string> FEarlier;
};

PrivateTempFolders& TempFolders()
{
    // Destroyed at a normal exit, which removes the folders; _exit or abort skips that.
    static PrivateTempFolders folders;
    return folders;
}

} // namespace

uint32_t GetVersion()
{
    const ReportedVersion& v = Version();
    // With the defaults, 95 is 0x5F and the result is 0x07005F03.
    return (uint32_t{0x0700} << 16) | (uint32_t{v.Minor} << 8) | v.Major;
}

void SetReportedWindowsVersion(uint8_t major, uint8_t minor)
{
    Version().Major = major;
    Version().Minor = minor;
}

std::string GetWindowsDirectory()
{
    std::string host = WindowsFolderHost();
    if (host.empty())
        return {};
    std::error_code ec;
    std::filesystem::create_directories(host, ec);
    // This test decides, not the error from create_directories: what counts is that a folder is
    // there afterwards.
    if (!std::filesystem::is_directory(host, ec))
        return {};
    return HostToDosPath(host);
}

uint16_t GetWindowsDirectory(char* buffer, uint16_t size)
{
    std::string dir = GetWindowsDirectory();
    // A folder name of 10 characters needs a size of 11; given 10, the answer is 11 and the buffer
    // stays untouched. The cap keeps a huge length from wrapping to a small one in 16 bits.
    if (dir.size() + 1 > size)
        return static_cast<uint16_t>(std::min<std::size_t>(dir.size() + 1, 0xFFFF));
    std::memcpy(buffer, dir.c_str(), dir.size() + 1);
    return static_cast<uint16_t>(dir.size());
}

std::string GetTempFileName(const std::string& prefix)
{
    const std::string& dir = TempFolders().Path();
    // Kept between calls, so each search goes on after the last number tried. Process id and time
    // make different processes likely to start at different numbers.
    static uint32_t next = static_cast<uint32_t>(::getpid()) * 2654435761u ^
        static_cast<uint32_t>(::time(nullptr));
    const std::string head = prefix.substr(0, 3);
    for (int attempt = 0; attempt < 0x10000; ++attempt) {
        // Only 16 bits fit the four digits. The 0x10000 attempts pass through each value once, and
        // 0 is skipped.
        uint32_t unique = next++ & 0xFFFF;
        if (unique == 0)
            continue;
        std::string name = head + IntToHex(unique, 4) + ".TMP";
        std::string host = dir + "/" + Cp1252ToUtf8(name);
        // O_EXCL makes the existence check and the creation one step: a name already taken fails
        // with EEXIST and is never reused.
        int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            std::string dos = HostToDosPath(host);
            if (dos.empty()) {
                ::unlink(host.c_str());
                break;
            }
            return dos;
        }
        // Only a taken name is worth another number; another error, such as a denied permission,
        // ends the search.
        if (errno != EEXIST)
            break;
    }
    throw EInOutError("Cannot create a temporary file in " + dir, errno);
}

void RemoveTempFolders()
{
    TempFolders().RemoveAll();
}

// ---- Libraries ---------------------------------------------------------------

HINSTANCE LoadLibrary(const std::string& libFileName, std::string* reason)
{
    std::string name = libFileName;
    // "FOO" becomes "FOO.DLL"; a name with an extension stays as it is.
    if (ExtractFileExt(name).empty())
        name += ".DLL";
    if (name.find_first_of("\\/:") == std::string::npos) {
        std::string windows = GetWindowsDirectory();
        if (windows.empty()) {
            if (reason)
                *reason = "no Windows folder";
            return SE_ERR_FNF;
        }
        name = windows + "\\" + name;
    }
    std::string host = HostPathOf(name);
    // stat follows links, so a link to a regular file passes, while a folder or device is refused
    // before the loader sees it.
    struct stat st {};
    if (host.empty() || ::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        if (reason)
            *reason = "No such file";
        return SE_ERR_FNF;
    }
    return LoadHostLibrary(host, reason);
}

HINSTANCE LoadHostLibrary(const std::string& hostPath, std::string* reason)
{
    // RTLD_NOW resolves the library's functions here, so a missing one fails the load and not a
    // later call. RTLD_LOCAL keeps its symbols from serving libraries loaded afterwards.
    void* handle = ::dlopen(hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* text = ::dlerror();
        if (reason)
            *reason = text ? text : "not a loadable library";
        // A file that went while it was being opened is missing.
        struct stat st {};
        return ::stat(hostPath.c_str(), &st) != 0 ? SE_ERR_FNF : SE_ERR_BAD_FORMAT;
    }
    return reinterpret_cast<HINSTANCE>(handle);
}

void* GetProcAddress(HINSTANCE module, const std::string& procName)
{
    // A failed LoadLibrary result can be passed straight in: it is an error code below 32, not a
    // pointer, and gives null.
    if (module < 32)
        return nullptr;
    return ::dlsym(reinterpret_cast<void*>(module), procName.c_str());
}

void FreeLibrary(HINSTANCE module)
{
    // dlclose drops one reference, so each successful load needs its own FreeLibrary.
    if (module >= 32)
        ::dlclose(reinterpret_cast<void*>(module));
}
