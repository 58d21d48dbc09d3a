/*
 * Writes a new file under no name or a private one, and gives it its target name only after its
 * data is synced. The constructor opens the file, the caller writes through the stream, and Place
 * syncs, names and then syncs the folder; the destructor removes what was never placed. An empty
 * FPrivate is the mark of an unnamed file, and the later steps branch on it. Private names are
 * built from a key of the target's name, so that RemoveLeftNewFiles can find them again, and
 * TNameHold uses the same hash for its socket name.
 */
#include "PlaceFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdio.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "DosPath.h"

namespace {

int HostOpenUnnamed(const char* folder, unsigned mode)
{
    // Without O_EXCL, since that flag would forbid linking the file to a name later.
    return ::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

int HostLink(const char* from, const char* to)
{
    // OpenPath may be a /proc/self/fd entry, which is a symbolic link; the flag links the open
    // file behind it and not the entry itself.
    return ::linkat(AT_FDCWD, from, AT_FDCWD, to, AT_SYMLINK_FOLLOW);
}

uint64_t RandomBits()
{
    uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits))
        throw EInOutError(std::string("No random numbers: ") + std::strerror(errno));
    return bits;
}

// FNV-1a, stable across runs and builds.
uint64_t KeyOf(const std::string& text)
{
    uint64_t h = 14695981039346656037ull;
    for (const char c : text) {
        // The cast keeps a byte above 0x7F from being sign-extended into the upper bits of the
        // hash.
        h ^= static_cast<uint8_t>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// How many random hexadecimal digits follow the stem of a private name.
constexpr std::size_t RandomDigits = 8;

// The part of every private name that ties it to its target's name.
std::string PrivateStem(const std::string& target, const std::string& prefix)
{
    // IntToHex pads but never cuts, so substr keeps the first 8 digits. The upper case gives names
    // that differ only in case the same stem.
    return prefix + IntToHex(KeyOf(UpperCase(ExtractFileName(target))), 8).substr(0, 8);
}

std::string HostFolderOf(const std::string& hostPath)
{
    // The slash stays, so a name can be appended directly: "/a/b.txt" gives "/a/".
    return hostPath.substr(0, hostPath.rfind('/') + 1);
}

// Syncing a file does not cover its entry in the folder. A failure is ignored, because the file
// already has its name by then.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool Taken(int err)
{
    return err == EEXIST;
}

} // namespace

const TPlaceCalls HostPlaceCalls = {HostOpenUnnamed, HostLink};

// Open runs while FStream is initialised and sets FFolder and FPrivate, so both must stay declared
// before FStream. FCalls is a reference: the calls must outlive this object.
TNewFile::TNewFile(const std::string& target, const std::string& prefix, const TPlaceCalls& calls)
    : FTarget(target), FPrefix(prefix), FCalls(calls), FStream(Open())
{
    FStream.SetShownName(target);
}

int TNewFile::Open()
{
    const std::string host = HostPathForCreate(FTarget);
    if (host.empty())
        throw EFCreateError(FTarget + ": No such folder");
    FFolder = HostFolderOf(host);
    const unsigned mode = CreateModeFor(host);
    int fd = FCalls.OpenUnnamed(FFolder.c_str(), mode);
    if (fd < 0) {
        // No unnamed files here: a private name nobody can guess.
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            FPrivate = NewPrivateName();
            fd = ::open(FPrivate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            // Only a taken name is worth another try with new digits; any other error would come
            // again.
            if (fd < 0 && errno != EEXIST)
                break;
        }
        if (fd < 0) {
            const int err = errno;
            FPrivate.clear();
            Fail(err);
        }
    }
    MarkExecutableIfExe(fd, host);
    return fd;
}

TNewFile::~TNewFile()
{
    // After Place, FPrivate can still hold the old name, which is no longer this object's to
    // remove. An unnamed file goes when its handle is closed.
    if (!FPlaced && !FPrivate.empty())
        ::unlink(FPrivate.c_str());
    if (FStream.Handle() >= 0)
        ::close(FStream.Handle());
}

std::string TNewFile::NewPrivateName() const
{
    // The random part has exactly RandomDigits characters; RemoveLeftNewFiles relies on that
    // length.
    return FFolder + PrivateStem(FTarget, FPrefix) +
        IntToHex(RandomBits(), RandomDigits).substr(0, RandomDigits) + ExtractFileExt(FTarget);
}

std::string TNewFile::OpenPath() const
{
    return Unnamed() ? "/proc/self/fd/" + std::to_string(FStream.Handle()) : FPrivate;
}

const std::string& TNewFile::PrivatePath()
{
    if (!Unnamed())
        return FPrivate;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = NewPrivateName();
        if (FCalls.Link(OpenPath().c_str(), name.c_str()) == 0) {
            // From here on Unnamed is false, so later calls return this same name and OpenPath
            // uses it too.
            FPrivate = name;
            return FPrivate;
        }
        if (!Taken(errno))
            Fail(errno);
    }
    Fail(EEXIST);
}

void TNewFile::Fail(int err) const
{
    throw EFCreateError(FTarget + ": " + std::strerror(err));
}

bool TNewFile::Place(TPlaceMode mode)
{
    if (FPlaced)
        return true;
    // The data must be on disk before the name is, or a crash could leave the target name on an
    // incomplete file.
    if (::fsync(FStream.Handle()) != 0)
        throw EWriteError(FTarget + ": " + std::strerror(errno));
    // The path is worked out again because the folder may have changed since Open; the file can
    // only take a name in the folder it was created in.
    const std::string target = HostPathForCreate(FTarget);
    if (target.empty() || HostFolderOf(target) != FFolder)
        Fail(ENOENT);

    if (mode == TPlaceMode::NoReplace) {
        // A link fails when the name is taken, whoever took it last.
        if (FCalls.Link(OpenPath().c_str(), target.c_str()) == 0) {
            if (!Unnamed())
                ::unlink(FPrivate.c_str()); // the old name of the linked file
        } else {
            int err = errno;
            // FPlaced stays false, so the caller may call Place again or let the destructor drop
            // the file.
            if (Taken(err))
                return false;
            // An unnamed file has no source name for the rename below.
            if (Unnamed())
                Fail(err);
            // File systems without hard links can still rename without replacing.
            if (::renameat2(AT_FDCWD, FPrivate.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
                err = errno;
                if (Taken(err))
                    return false;
                Fail(err);
            }
        }
    } else {
        struct stat st {};
        // Tested before a private name is made. lstat does not follow links, so a symbolic link to
        // a folder counts as replaceable.
        if (::lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            Fail(EISDIR);
        // A private name only for the moment of the rename.
        PrivatePath();
        if (::rename(FPrivate.c_str(), target.c_str()) != 0)
            Fail(errno);
    }
    FPlaced = true;
    SyncFolder(FFolder);
    return true;
}

std::string ReplaceBlocker(const std::string& target)
{
    const std::string host = HostPathForCreate(target);
    if (host.empty())
        return "No such folder";
    struct stat st {};
    if (::lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return std::strerror(EISDIR);
    // The folder's permissions matter and not those of an existing file, since a rename changes
    // only folder entries.
    if (::access(HostFolderOf(host).c_str(), W_OK | X_OK) != 0)
        return std::strerror(errno);
    return {};
}

void RemoveLeftNewFiles(const std::string& target, const std::string& prefix)
{
    const std::string host = HostPathForCreate(target);
    if (host.empty())
        return;
    const std::string stem = UpperCase(PrivateStem(target, prefix));
    const std::string ext = UpperCase(ExtractFileExt(target));
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(HostFolderOf(host), ec)) {
        const std::string name = UpperCase(entry.path().filename().string());
        // The exact length leaves room for nothing but the random digits between stem and
        // extension. is_regular_file follows links, hence the separate symlink test.
        if (name.size() == stem.size() + RandomDigits + ext.size() && name.starts_with(stem) &&
            name.ends_with(ext) && entry.is_regular_file(ec) && !entry.is_symlink(ec))
            ::unlink(entry.path().c_str());
    }
}

// The folder counts by device and inode, so different paths to one folder compete for the same
// name. A second hold within this process gets null as well.
std::unique_ptr<TNameHold> TNameHold::TryHold(const std::string& fileName)
{
    const std::string host = HostPathForCreate(fileName);
    struct stat st {};
    if (host.empty() || ::stat(HostFolderOf(host).c_str(), &st) != 0)
        throw EFCreateError(fileName + ": No such folder");
    // An abstract socket name: taken by one process at a time and given
    // back by the system when that process ends.
    const std::string key = "kvx-name:" + IntToHex(static_cast<uint64_t>(st.st_dev), 16) + ":" +
        IntToHex(static_cast<uint64_t>(st.st_ino), 16) + ":" +
        IntToHex(KeyOf(UpperCase(ExtractFileName(fileName))), 16);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The first byte of sun_path stays zero, which makes the name abstract. The key has 9 + 16 + 1
    // + 16 + 1 + 16 = 59 characters and fits.
    std::memcpy(address.sun_path + 1, key.data(), key.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw EInOutError(fileName + ": " + std::strerror(errno));
    // Each byte within the length is part of an abstract name, so the unused rest of sun_path must
    // not be counted.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + key.size());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        // Saved first, as close may change errno.
        const int err = errno;
        ::close(fd);
        if (err == EADDRINUSE)
            return nullptr;
        throw EInOutError(fileName + ": " + std::strerror(err));
    }
    return std::unique_ptr<TNameHold>(new TNameHold(fd));
}

TNameHold::~TNameHold()
{
    ::close(FSocket);
}
