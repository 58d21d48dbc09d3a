// Shell part: ShellExecute and the launcher that starts programs detached.
#include "WinApi.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "SysUtils.h"

namespace {

int ErrorCodeOf(int err)
{
    // Maps the errno of a failed chdir or execv to a code below 32, which callers read as failure.
    // Errors not listed count as access denied.
    switch (err) {
    case ENOENT:
        return SE_ERR_FNF;
    case ENOTDIR:
        return SE_ERR_PNF;
    case ENOEXEC:
    case E2BIG:
    case ELIBBAD:
        return SE_ERR_BAD_FORMAT;
    case ENOMEM:
    case EAGAIN:
        return SE_ERR_OOM;
    default:
        return SE_ERR_ACCESSDENIED;
    }
}

// The program file to execute: a path as it is, a bare name through PATH.
std::string ProgramFile(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return program;
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t i = 0;
    // An empty entry means the working folder, as in a POSIX shell: /a::/b tries /a, then the
    // working folder, then /b. The test is <= so that the empty entry after a final colon is tried
    // too.
    while (i <= dirs.size()) {
        std::size_t j = dirs.find(':', i);
        if (j == std::string::npos)
            j = dirs.size();
        std::string dir = j > i ? dirs.substr(i, j - i) : ".";
        std::string candidate = dir + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        i = j + 1;
    }
    return {};
}

// Closes its descriptor at the end of the scope; a copy would close the same one twice.
struct Fd {
    int H = -1;
    ~Fd()
    {
        if (H >= 0)
            ::close(H);
    }
};

// Starts the program in a new session through a short-lived intermediate
// process, so that it is not our child; an exec failure comes back through
// a close-on-exec pipe.
class DetachedLauncher : public TLauncher {
public:
    int Launch(const TLaunchRequest& request) override
    {
        std::string file = ProgramFile(request.Program);
        if (file.empty())
            return SE_ERR_FNF;
        // All strings and pointers are made ready before the fork. In a process with threads the
        // child must not allocate memory, since another thread may have held the allocator's lock
        // at the fork.
        std::vector<std::string> args;
        args.push_back(request.Program);
        args.insert(args.end(), request.Arguments.begin(), request.Arguments.end());
        std::vector<char*> argv;
        // argv points into the strings of args, so args must not change from here on. The first
        // entry is the program name as requested, not the path found for it.
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const char* dir = request.WorkingFolder.empty() ? nullptr : request.WorkingFolder.c_str();

        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return SE_ERR_OOM;
        Fd readEnd{fds[0]}, writeEnd{fds[1]};
        pid_t pid = ::fork();
        if (pid < 0)
            return SE_ERR_OOM;
        // The child calls setsid and forks again. The grandchild is in the new session without
        // leading it, so it cannot pick up a controlling terminal by opening one. Both leave
        // through _exit, which keeps the parent's exit handlers and static destructors from
        // running in the copies.
        if (pid == 0) {
            ::setsid();
            pid_t grandchild = ::fork();
            if (grandchild != 0) {
                if (grandchild < 0) {
                    int err = errno;
                    (void)!::write(fds[1], &err, sizeof err);
                }
                ::_exit(0);
            }
            if (dir == nullptr || ::chdir(dir) == 0)
                ::execv(file.c_str(), argv.data());
            // Reached when chdir or execv failed; after a successful execv this code no longer
            // exists. An int is far below PIPE_BUF, so it arrives whole or not at all.
            int err = errno;
            (void)!::write(fds[1], &err, sizeof err);
            ::_exit(127);
        }
        ::close(writeEnd.H);
        // The parent's write end must be closed before the read, or the end of the pipe would
        // never be seen. The -1 keeps the destructor from closing the number a second time.
        writeEnd.H = -1;
        int status = 0;
        // The intermediate process exits at once, so this wait is short, and it leaves no zombie
        // behind.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        int err = 0;
        ssize_t n;
        // Blocks until the grandchild has executed the program, which closes its write end, or has
        // sent its errno.
        while ((n = ::read(readEnd.H, &err, sizeof err)) < 0 && errno == EINTR) {
        }
        // End of file without data means that execv succeeded, and 33 lies in the success range. A
        // received ENOENT, for example, becomes 2.
        return n == static_cast<ssize_t>(sizeof err) ? ErrorCodeOf(err) : 33;
    }
};

// Answers a reference to the pointer so that SetLauncher can assign through it. The launcher is
// not owned here: whoever sets it must keep it alive until it is replaced.
TLauncher*& CurrentLauncher()
{
    static TLauncher* launcher = nullptr;
    return launcher;
}

HINSTANCE Launch(const TLaunchRequest& request)
{
    static DetachedLauncher detached;
    TLauncher* l = CurrentLauncher();
    int code = (l ? *l : detached).Launch(request);
    // HINSTANCE is unsigned, so a negative code would turn into a huge value and read as success;
    // it becomes 0 instead.
    return static_cast<HINSTANCE>(code < 0 ? 0 : code);
}

bool StartsWithText(const std::string& s, const std::string& prefix)
{
    return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

bool IsUrl(const std::string& file)
{
    // A mailto address has no ://, hence its own test.
    return file.find("://") != std::string::npos || StartsWithText(file, "mailto:");
}

// As the Windows shell decides: a program is a file with a program extension
// that can be executed here; every other file goes to the desktop's opener.
// The execute bit alone says nothing on FAT, NTFS or CIFS mounts.
bool IsProgramFile(const std::string& host, const struct stat& st)
{
    static const char* const ProgramExtensions[] = {".EXE", ".COM", ".BAT", ".PIF"};
    if (!S_ISREG(st.st_mode) || ::access(host.c_str(), X_OK) != 0)
        return false;
    // The folder part is cut off first, so a dot in a folder name cannot pass for an extension.
    const std::string ext = ExtractFileExt(host.substr(host.rfind('/') + 1));
    for (const char* e : ProgramExtensions)
        if (SameText(ext, e))
            return true;
    return false;
}

std::string HostCurrentFolder()
{
    char buf[PATH_MAX];
    // An empty result makes the detached launcher skip its chdir, so the program inherits the
    // current folder.
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

} // namespace

TLauncher* SetLauncher(TLauncher* launcher)
{
    TLauncher* previous = CurrentLauncher();
    CurrentLauncher() = launcher;
    return previous;
}

std::vector<std::string> SplitParameters(const std::string& parameters)
{
    std::vector<std::string> out;
    std::string current;
    // inArg tells an empty quoted argument from mere blanks: the text a "b c" "" gives three
    // arguments, a, b c and an empty one. Quotes may also open inside a word, so x"y z" gives xy
    // z. A quote left open runs to the end of the text.
    bool inArg = false, quoted = false;
    for (char c : parameters) {
        if (c == '"') {
            quoted = !quoted;
            inArg = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inArg)
                out.push_back(current);
            current.clear();
            inArg = false;
        } else {
            current += c;
            inArg = true;
        }
    }
    if (inArg)
        out.push_back(current);
    return out;
}

HINSTANCE ShellExecute(void* /*wndParent*/, const std::string& operation, const std::string& file,
                       const std::string& parameters, const std::string& directory, int16_t /*showCmd*/)
{
    if (!operation.empty() && !SameText(operation, "open"))
        return SE_ERR_NOASSOC;
    if (file.empty())
        return SE_ERR_FNF;

    TLaunchRequest request;
    if (directory.empty()) {
        request.WorkingFolder = HostCurrentFolder();
    } else {
        // A folder that was named must exist, for URLs too; the failure is reported before
        // anything is started.
        request.WorkingFolder = HostPathOf(directory);
        struct stat st {};
        if (request.WorkingFolder.empty() || ::stat(request.WorkingFolder.c_str(), &st) != 0 ||
            !S_ISDIR(st.st_mode))
            return SE_ERR_PNF;
    }
    if (IsUrl(file)) {
        request.Program = "xdg-open";
        request.Arguments.push_back(Cp1252ToUtf8(file));
        return Launch(request);
    }

    std::string dos = file;
    // A drive letter or a leading slash or backslash makes the name stand by itself. Otherwise
    // C:\DOCS and A.TXT give C:\DOCS\A.TXT.
    bool relative = !(file.size() >= 2 && file[1] == ':') && file[0] != '\\' && file[0] != '/';
    if (relative && !directory.empty())
        dos = directory + "\\" + file;
    std::string host = HostPathOf(dos);
    if (host.empty()) {
        std::string folder = ExtractFilePath(dos);
        // When the name has no host path, its folder is tried alone: if that cannot be mapped
        // either, the path is at fault, else the file.
        return !folder.empty() && HostPathOf(folder).empty() ? SE_ERR_PNF : SE_ERR_FNF;
    }
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0)
        return SE_ERR_FNF;
    if (IsProgramFile(host, st)) {
        request.Program = host;
        for (const std::string& arg : SplitParameters(parameters))
            request.Arguments.push_back(Cp1252ToUtf8(arg));
    } else {
        // The opener gets the host path alone; the parameters go to programs only.
        request.Program = "xdg-open";
        request.Arguments.push_back(host);
    }
    return Launch(request);
}
