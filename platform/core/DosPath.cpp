#include "DosPath.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string_view>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <unordered_map>

#include "SysUtils.h"

namespace {

bool IsSep(char c)
{
    return c == '\\' || c == '/';
}

bool IsDelimiter(char c)
{
    return IsSep(c) || c == ':';
}

// A DOS name may not hold control characters, wildcards or the reserved marks.
bool ValidComponent(const std::string& name)
{
    if (name.empty())
        return false;
    for (char ch : name) {
        // Bytes from 0x80 up are valid letters in Windows-1252; without the cast they could be
        // negative and fail the test for control characters.
        auto c = static_cast<unsigned char>(ch);
        if (c < 32 || std::string_view("<>:\"|?*").find(ch) != std::string_view::npos)
            return false;
    }
    return true;
}

// Empty parts are dropped, so "/a//b/" gives a and b, and "/" gives no parts.
std::vector<std::string> SplitHost(const std::string& host)
{
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < host.size()) {
        std::size_t j = host.find('/', i);
        if (j == std::string::npos)
            j = host.size();
        if (j > i)
            parts.push_back(host.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

// Components (Windows-1252) of a host folder, or false when one cannot be represented.
bool DosComponentsOf(const std::string& host, std::vector<std::string>& out)
{
    out.clear();
    for (const std::string& part : SplitHost(host)) {
        std::string cp;
        // One part that cannot be represented fails the whole path. The list is then half filled,
        // and the callers clear or discard it.
        if (!Utf8ToCp1252(part, cp))
            return false;
        out.push_back(cp);
    }
    return true;
}

// The system's working folder: components of drive C:, as found on the host.
std::vector<std::string>& WorkingFolder()
{
    // The host is asked once, at first use; afterwards SetCurrentDir keeps the list in step. When
    // the folder cannot be read or represented, the program starts at the root of C:.
    static std::vector<std::string> folder = [] {
        std::vector<std::string> comps;
        char buf[PATH_MAX];
        if (::getcwd(buf, sizeof buf) == nullptr || !DosComponentsOf(buf, comps))
            comps.clear();
        return comps;
    }();
    return folder;
}

// A DOS path taken apart lexically: drive, components (case kept), and
// whether it ended with a backslash.
struct DosName {
    char Drive = 'C';
    std::vector<std::string> Comps;
    bool TrailingSep = false;
};

// Relative names on the working drive continue the working folder's
// components; on another drive they start at its root.
DosName Normalize(const std::string& path, char workingDrive, const std::vector<std::string>& workingFolder)
{
    DosName n;
    n.Drive = workingDrive;
    std::string_view rest = path;
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
        n.Drive = UpCase(path[0]);
        rest.remove_prefix(2);
    }
    if ((rest.empty() || !IsSep(rest[0])) && n.Drive == workingDrive)
        n.Comps = workingFolder;
    std::size_t i = 0;
    while (i <= rest.size()) {
        std::size_t j = i;
        while (j < rest.size() && !IsSep(rest[j]))
            ++j;
        const std::string_view part = rest.substr(i, j - i);
        if (part == "..") {
            if (!n.Comps.empty())
                n.Comps.pop_back();
        } else if (!part.empty() && part != ".") {
            n.Comps.emplace_back(part);
        }
        i = j + 1;
    }
    n.TrailingSep = !rest.empty() && IsSep(rest.back()) && !n.Comps.empty();
    return n;
}

// Against the process's working folder, on C:.
DosName Normalize(const std::string& path)
{
    return Normalize(path, 'C', WorkingFolder());
}

std::string JoinHost(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// stat follows links, so a link whose target is gone counts as missing.
bool HostExists(const std::string& host, struct stat* st = nullptr)
{
    struct stat tmp {};
    return ::stat(host.c_str(), st ? st : &tmp) == 0;
}

// The part of a name after its last dot, and the part before; no dot gives an empty extension.
std::size_t ExtDot(const std::string& name)
{
    // Returning the full length for a name without a dot makes the later "dot plus four"
    // comparisons fail by themselves.
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name.size() : dot;
}

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

// A folder's names (host and Windows-1252 form), indexed for look-ups by
// name in upper case and by 8.3 alias (a name whose extension is longer
// than three characters, cut to three, in upper case). A name taken away
// leaves an empty place in Names.
struct TFolderListing {
    std::vector<std::pair<std::string, std::string>> Names;
    // The names that share a key: the first in byte order of the host names
    // (an index into Names), and how many there are.
    struct TMatches {
        std::size_t First = 0;
        std::size_t Count = 0;
    };
    std::unordered_map<std::string, TMatches> ByName;
    std::unordered_map<std::string, TMatches> ByAlias;

    void Index()
    {
        ByName.reserve(Names.size());
        for (std::size_t i = 0; i < Names.size(); ++i)
            IndexName(i);
    }

    // The matches of Comp without regard to case; none when Count is 0.
    TMatches Named(const std::string& comp) const
    {
        const auto it = ByName.find(UpperCase(comp));
        return it == ByName.end() ? TMatches{} : it->second;
    }

    // The 8.3 alias key of a name whose extension is longer than three
    // characters; false for any other name.
    static bool AliasKey(const std::string& cp, std::string& key)
    {
        const std::size_t dot = ExtDot(cp);
        if (dot + 4 >= cp.size())
            return false;
        key = UpperCase(cp.substr(0, dot + 4));
        return true;
    }

    // The single host name whose 8.3 alias Comp is (Comp has a
    // three-character extension); false when none or several.
    bool Alias(const std::string& comp, std::string& hostName) const
    {
        if (ExtDot(comp) + 4 != comp.size())
            return false;
        const auto it = ByAlias.find(UpperCase(comp));
        if (it == ByAlias.end() || it->second.Count != 1)
            return false;
        hostName = Names[it->second.First].first;
        return true;
    }

    // Adds a host name that the folder has gained (none when it is there
    // already or cannot be represented).
    void Add(const std::string& host)
    {
        std::string cp;
        if (!Utf8ToCp1252(host, cp) || Find(host, cp) != Names.size())
            return;
        Names.emplace_back(host, std::move(cp));
        IndexName(Names.size() - 1);
    }

    // Takes away a host name that the folder has lost.
    void Remove(const std::string& host)
    {
        std::string cp;
        if (!Utf8ToCp1252(host, cp))
            return;
        const std::size_t i = Find(host, cp);
        if (i == Names.size())
            return;
        for (const bool alias : {false, true})
            if (std::string key; KeyOf(alias, cp, key))
                Unindex(alias, key, i);
        Names[i] = {};
    }

private:
    // The key of a name (Cp its Windows-1252 form) in ByAlias or ByName;
    // false when it has none there.
    static bool KeyOf(bool alias, const std::string& cp, std::string& key)
    {
        if (alias)
            return AliasKey(cp, key);
        key = UpperCase(cp);
        return true;
    }
    std::unordered_map<std::string, TMatches>& Keys(bool alias) { return alias ? ByAlias : ByName; }

    void IndexName(std::size_t i)
    {
        std::string key;
        for (const bool alias : {false, true}) {
            if (!KeyOf(alias, Names[i].second, key))
                continue;
            auto [it, added] = Keys(alias).try_emplace(std::move(key), TMatches{i, 0});
            if (!added && Names[i].first < Names[it->second.First].first)
                it->second.First = i;
            ++it->second.Count;
        }
    }

    // The place of a host name (Cp its Windows-1252 form); Names.size() when absent.
    std::size_t Find(const std::string& host, const std::string& cp) const
    {
        const TMatches m = Named(cp);
        if (m.Count == 0)
            return Names.size();
        if (Names[m.First].first == host)
            return m.First;
        for (std::size_t i = 0; i < Names.size(); ++i)
            if (Names[i].first == host)
                return i;
        return Names.size();
    }

    // Takes place I from Key's matches, finding the next first among the rest.
    void Unindex(bool alias, const std::string& key, std::size_t i)
    {
        std::unordered_map<std::string, TMatches>& map = Keys(alias);
        const auto it = map.find(key);
        if (it == map.end())
            return;
        if (--it->second.Count == 0) {
            map.erase(it);
            return;
        }
        if (it->second.First != i)
            return;
        std::size_t first = Names.size();
        std::string k;
        for (std::size_t j = 0; j < Names.size(); ++j) {
            if (j == i || Names[j].first.empty())
                continue;
            if (KeyOf(alias, Names[j].second, k) && k == key &&
                (first == Names.size() || Names[j].first < Names[first].first))
                first = j;
        }
        it->second.First = first;
    }
};

std::shared_ptr<TFolderListing> ReadFolder(const std::string& folder)
{
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir)
        return nullptr;
    auto listing = std::make_shared<TFolderListing>();
    while (dirent* e = ::readdir(dir.get())) {
        std::string host = e->d_name;
        if (host == "." || host == "..")
            continue;
        std::string cp;
        if (Utf8ToCp1252(host, cp))
            listing->Names.emplace_back(std::move(host), std::move(cp));
    }
    listing->Index();
    return listing;
}

// A folder on a file system of this machine's own kernel, where every
// change to it, by any process, is reported to a watch.
bool LocalFileSystem(const std::string& folder)
{
    struct statfs fs {};
    if (::statfs(folder.c_str(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:     // ext2/3/4
    case 0x58465342: // xfs
    case 0x9123683E: // btrfs
    case 0x01021994: // tmpfs
        return true;
    default:
        return false;
    }
}

// Folder listings are kept while the folder's modification time stays what
// it was. A folder changed within the last two seconds is read afresh each
// time, since a change in the same tick of its time would not show; unless
// it lies on a local file system: there it is watched from before it is
// read, and every name that any process (this one among them) creates,
// renames or deletes in it is applied to the listing, so a folder being
// filled is read once.
class TFolderListings {
public:
    ~TFolderListings()
    {
        if (FWatcher >= 0)
            ::close(FWatcher);
    }

    // The names of Folder; null when it cannot be read.
    std::shared_ptr<const TFolderListing> Get(const std::string& folder)
    {
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0)
            return nullptr;
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const bool settled = now.tv_sec - st.st_mtim.tv_sec > 2;
        std::unique_lock<std::mutex> lock(FLock);
        if (FWatcher >= 0 && FOwner != ::getpid())
            Disown();
        ApplyChanges();
        if (auto it = FFolders.find(folder); it != FFolders.end()) {
            const TEntry& e = it->second;
            const bool same = e.Device == st.st_dev && e.Inode == st.st_ino;
            if (same && e.Watch >= 0)
                return e.Listing;
            if (same && settled && e.Modified.tv_sec == st.st_mtim.tv_sec &&
                e.Modified.tv_nsec == st.st_mtim.tv_nsec)
                return e.Listing;
            Forget(it);
        }
        // Watched from before it is read, the folder's later changes all show.
        int watch = -1;
        if (!settled && LocalFileSystem(folder))
            watch = Watch(folder);
        if (watch < 0)
            lock.unlock();
        std::shared_ptr<TFolderListing> listing = ReadFolder(folder);
        if (!listing) {
            if (watch >= 0)
                Unwatch(watch);
            return nullptr;
        }
        FReads.fetch_add(1);
        if (watch >= 0 || settled) {
            if (!lock.owns_lock())
                lock.lock();
            if (FFolders.size() >= MaxFolders)
                ForgetAll();
            if (auto old = FFolders.find(folder); old != FFolders.end())
                Forget(old);
            FFolders[folder] = TEntry{listing, st.st_dev, st.st_ino, st.st_mtim, watch};
            if (watch >= 0)
                FWatched[watch] = folder;
        }
        return listing;
    }
    uint64_t Reads() const { return FReads.load(); }

private:
    struct TEntry {
        std::shared_ptr<TFolderListing> Listing;
        dev_t Device = 0;
        ino_t Inode = 0;
        struct timespec Modified {};
        int Watch = -1;
    };
    using TEntries = std::unordered_map<std::string, TEntry>;

    static constexpr uint32_t Changes = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

    // A watch of Folder's names (under the lock); -1 when none can be had,
    // or when the folder is watched already under another name.
    int Watch(const std::string& folder)
    {
        if (FWatcher == -2) {
            FWatcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            FOwner = ::getpid();
        }
        if (FWatcher < 0)
            return -1;
        const int watch = ::inotify_add_watch(FWatcher, folder.c_str(),
                                              Changes | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
        if (watch >= 0 && FWatched.count(watch) != 0)
            return -1;
        return watch;
    }

    // A forked child shares the parent's watches and their reports: it
    // leaves both to the parent and forgets the folders it watched.
    void Disown()
    {
        ::close(FWatcher);
        FWatcher = -2;
        FWatched.clear();
        for (auto it = FFolders.begin(); it != FFolders.end();)
            it = it->second.Watch >= 0 ? FFolders.erase(it) : std::next(it);
    }

    void Unwatch(int watch)
    {
        ::inotify_rm_watch(FWatcher, watch);
        FWatched.erase(watch);
    }

    void Forget(TEntries::iterator it)
    {
        if (it->second.Watch >= 0)
            Unwatch(it->second.Watch);
        FFolders.erase(it);
    }

    void ForgetAll()
    {
        while (!FFolders.empty())
            Forget(FFolders.begin());
    }

    // Applies the changes reported to the watches (under the lock). A
    // listing that a reader still holds is copied first, so what a reader
    // (or a look-up scope) took stays as it was.
    void ApplyChanges()
    {
        // Reports of watches already given up need no reading.
        if (FWatcher < 0 || FWatched.empty())
            return;
        alignas(inotify_event) char buf[16384];
        for (;;) {
            const ssize_t got = ::read(FWatcher, buf, sizeof buf);
            if (got <= 0)
                return;
            for (ssize_t at = 0; at < got;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
                if ((ev->mask & IN_Q_OVERFLOW) != 0) {
                    ForgetAll();
                    continue;
                }
                const auto w = FWatched.find(ev->wd);
                if (w == FWatched.end())
                    continue;
                const auto it = FFolders.find(w->second);
                if (it == FFolders.end()) {
                    FWatched.erase(w);
                    continue;
                }
                if ((ev->mask & Changes) == 0 || ev->len == 0) {
                    Forget(it); // the folder itself moved, went or is no longer watched
                    continue;
                }
                std::shared_ptr<TFolderListing>& listing = it->second.Listing;
                if (listing.use_count() > 1)
                    listing = std::make_shared<TFolderListing>(*listing);
                const std::string name(ev->name);
                if ((ev->mask & (IN_CREATE | IN_MOVED_TO)) != 0)
                    listing->Add(name);
                else
                    listing->Remove(name);
            }
        }
    }

    static constexpr std::size_t MaxFolders = 64;
    std::mutex FLock;
    TEntries FFolders;
    std::unordered_map<int, std::string> FWatched;
    int FWatcher = -2;
    pid_t FOwner = 0;
    std::atomic<uint64_t> FReads{0};
};

TFolderListings& FolderListings()
{
    static TFolderListings listings;
    return listings;
}

// The listings a look-up scope of this thread has validated, and how deep
// its scopes are nested.
struct TScopeState {
    int Depth = 0;
    std::unordered_map<std::string, std::shared_ptr<const TFolderListing>> Folders;
    // The host folders that the validated names gave for DOS folder paths
    // (upper case), so that the names of one folder resolve its path once.
    std::unordered_map<std::string, std::string> FolderPaths;

    void Forget(const std::string& folder)
    {
        Folders.erase(folder);
        FolderPaths.clear();
    }
    void Clear()
    {
        Folders.clear();
        FolderPaths.clear();
    }
};

thread_local TScopeState OpenScope;

// The listing of Folder as the open scope took it, validated on first use.
std::shared_ptr<const TFolderListing> ScopeListing(const std::string& folder)
{
    if (auto it = OpenScope.Folders.find(folder); it != OpenScope.Folders.end())
        return it->second;
    std::shared_ptr<const TFolderListing> listing = FolderListings().Get(folder);
    if (listing)
        OpenScope.Folders.emplace(folder, listing);
    return listing;
}

// How a component is resolved: asking the host (the exact name, then the
// folder's current names), or from the names a scope has validated.
enum class TLookup { Host, Scope };

// Resolves one component in a host folder; Alias allows the 8.3 alias rule.
bool ResolveComponent(const std::string& folder, const std::string& comp, bool alias, TLookup how,
                      std::string& hostName)
{
    std::shared_ptr<const TFolderListing> listing;
    if (how == TLookup::Scope) {
        // A folder that cannot be read (one the user may only pass through)
        // is asked for the exact name alone.
        listing = ScopeListing(folder);
        if (listing) {
            // One name of that key is the exact match as much as the first
            // of several matches; several need the host to tell the exact one.
            const TFolderListing::TMatches m = listing->Named(comp);
            if (m.Count == 1) {
                hostName = listing->Names[m.First].first;
                return true;
            }
            if (m.Count == 0)
                return alias && listing->Alias(comp, hostName);
        }
    }
    const std::string exact = Cp1252ToUtf8(comp);
    if (HostExists(JoinHost(folder, exact))) {
        hostName = exact;
        return true;
    }
    if (!listing && how == TLookup::Host)
        listing = FolderListings().Get(folder);
    if (!listing)
        return false;
    if (const TFolderListing::TMatches m = listing->Named(comp); m.Count > 0) {
        hostName = listing->Names[m.First].first;
        return true;
    }
    return alias && listing->Alias(comp, hostName);
}

// Host path of the first Count components of N, each resolved; empty when one is missing.
std::string ResolveFolders(const DosName& n, std::size_t count, TLookup how)
{
    if (n.Drive != 'C')
        return {};
    std::string host = "/";
    std::size_t i = 0;
    // Inside a scope, the folder that holds the last component is looked up
    // by its DOS path once.
    std::string folderKey;
    if (how == TLookup::Scope && count >= 2) {
        for (std::size_t k = 0; k + 1 < count; ++k)
            folderKey.append(UpperCase(n.Comps[k])).push_back('\\');
        if (auto it = OpenScope.FolderPaths.find(folderKey); it != OpenScope.FolderPaths.end()) {
            host = it->second;
            i = count - 1;
        }
    }
    for (; i < count; ++i) {
        const std::string& comp = n.Comps[i];
        std::string found;
        if (!ValidComponent(comp) || !ResolveComponent(host, comp, true, how, found))
            return {};
        host = JoinHost(host, found);
        if (i + 2 == count && !folderKey.empty())
            OpenScope.FolderPaths.emplace(folderKey, host);
    }
    return host;
}

// The host path of the first Count components of N when they name it in
// exactly the host's case; empty when N cannot be one.
std::string ExactHostPath(const DosName& n, std::size_t count)
{
    if (n.Drive != 'C')
        return {};
    std::string host = "/";
    for (std::size_t i = 0; i < count; ++i) {
        if (!ValidComponent(n.Comps[i]))
            return {};
        host = JoinHost(host, Cp1252ToUtf8(n.Comps[i]));
    }
    return host;
}

// The host path of the first Count components of N when they name an
// existing file or folder, and its status. Inside a look-up scope the names
// the scope has validated answer first, so a missing name costs no system
// call; a path they give that the host no longer has, and any look-up
// outside a scope, tries the exact path first, then each component.
std::string ResolveExisting(const DosName& n, std::size_t count, struct stat& st)
{
    std::string host;
    if (OpenScope.Depth > 0) {
        host = ResolveFolders(n, count, TLookup::Scope);
        if (host.empty())
            return {};
        if (HostExists(host, &st))
            return host;
        // The host has changed under the scope's names.
        OpenScope.FolderPaths.clear();
    }
    const std::string exact = ExactHostPath(n, count);
    if (exact.empty())
        return {};
    if (host != exact && HostExists(exact, &st))
        return exact;
    host = ResolveFolders(n, count, TLookup::Host);
    return !host.empty() && host != exact && HostExists(host, &st) ? host : std::string();
}

std::string ResolveExisting(const std::string& dosPath, struct stat& st)
{
    const DosName n = Normalize(dosPath);
    return ResolveExisting(n, n.Comps.size(), st);
}

bool HasExeExtension(const std::string& name)
{
    return name.size() >= 4 && SameText(name.substr(name.size() - 4), ".EXE");
}

// Gives execute permission to whoever may read: mode 0644 has read bits 0444, which shifted right
// by two are 0111, giving 0755. A file with 0640 becomes 0750.
void AddExecutePermission(int handle)
{
    struct stat st {};
    if (::fstat(handle, &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(handle, (st.st_mode & 07777) | ((st.st_mode & 0444) >> 2));
}

// Every entry that is not a folder gets the archive attribute. Read-only reflects the owner's
// write bit, not whether this process may write, and a leading dot makes a name hidden.
int AttrOf(const std::string& hostName, const struct stat& st)
{
    int attr = S_ISDIR(st.st_mode) ? faDirectory : faArchive;
    if ((st.st_mode & S_IWUSR) == 0)
        attr |= faReadOnly;
    if (!hostName.empty() && hostName[0] == '.')
        attr |= faHidden;
    return attr;
}

std::string LastHostName(const std::string& host)
{
    std::size_t slash = host.rfind('/');
    return slash == std::string::npos ? host : host.substr(slash + 1);
}

} // namespace

// ---- The host boundary ------------------------------------------------------

uint64_t FolderListingReads()
{
    return FolderListings().Reads();
}

std::string HostPathOf(const std::string& dosPath)
{
    struct stat st {};
    return ResolveExisting(dosPath, st);
}

std::string HostPathForCreate(const std::string& dosPath)
{
    const DosName n = Normalize(dosPath);
    if (n.Comps.empty() || n.TrailingSep || !ValidComponent(n.Comps.back()))
        return {};
    struct stat st {};
    const std::string folder = ResolveExisting(n, n.Comps.size() - 1, st);
    if (folder.empty() || !S_ISDIR(st.st_mode))
        return {};
    // The caller is about to change the folder: an open scope reads it again.
    OpenScope.Forget(folder);
    std::string name;
    if (!ResolveComponent(folder, n.Comps.back(), false, TLookup::Host, name))
        name = Cp1252ToUtf8(n.Comps.back());
    return JoinHost(folder, name);
}

TLookupScope::TLookupScope()
{
    ++OpenScope.Depth;
}

TLookupScope::~TLookupScope()
{
    if (--OpenScope.Depth == 0)
        OpenScope.Clear();
}

unsigned CreateModeFor(const std::string& hostPath)
{
    return HasExeExtension(hostPath) ? 0777u : 0666u;
}

// The mode given at opening matters only when the file is created; this also reaches a file that
// was there before.
void MarkExecutableIfExe(int handle, const std::string& hostPath)
{
    if (HasExeExtension(hostPath))
        AddExecutePermission(handle);
}

std::string HostToDosPath(const std::string& hostPath)
{
    std::string cp;
    if (!Utf8ToCp1252(hostPath, cp))
        return {};
    std::replace(cp.begin(), cp.end(), '/', '\\');
    if (!cp.empty() && cp[0] == '\\')
        cp = "C:" + cp;
    return cp;
}

// ---- File-name routines ------------------------------------------------------

namespace {

std::string FullNameOf(const DosName& n)
{
    std::string out(1, n.Drive);
    out += ":\\";
    for (std::size_t i = 0; i < n.Comps.size(); ++i) {
        if (i > 0)
            out += '\\';
        out += n.Comps[i];
    }
    if (n.TrailingSep)
        out += '\\';
    return UpperCase(out);
}

} // namespace

std::string ExpandFileName(const std::string& fileName)
{
    return FullNameOf(Normalize(fileName));
}

std::string ExpandFileName(const std::string& fileName, const std::string& workingFolder)
{
    const DosName folder = Normalize(workingFolder);
    return FullNameOf(Normalize(fileName, folder.Drive, folder.Comps));
}

static std::size_t LastDelimiter(const std::string& fileName)
{
    // The index runs one ahead, because an unsigned counter could not go below zero to end the
    // loop.
    for (std::size_t i = fileName.size(); i > 0; --i)
        if (IsDelimiter(fileName[i - 1]))
            return i - 1;
    return std::string::npos;
}

std::string ExtractFilePath(const std::string& fileName)
{
    std::size_t d = LastDelimiter(fileName);
    // The delimiter stays: "C:\a\b.txt" gives "C:\a\" and "C:b" gives "C:".
    return d == std::string::npos ? std::string() : fileName.substr(0, d + 1);
}

std::string ExtractFileDir(const std::string& fileName)
{
    std::size_t d = LastDelimiter(fileName);
    if (d == std::string::npos)
        return {};
    // The separator is dropped only after an ordinary character: "C:\a\b" gives "C:\a", but "C:\b"
    // keeps "C:\", since "C:" alone would mean the working folder.
    if (d > 0 && IsSep(fileName[d]) && !IsDelimiter(fileName[d - 1]))
        return fileName.substr(0, d);
    return fileName.substr(0, d + 1);
}

std::string ExtractFileName(const std::string& fileName)
{
    std::size_t d = LastDelimiter(fileName);
    return d == std::string::npos ? fileName : fileName.substr(d + 1);
}

static std::size_t ExtStart(const std::string& fileName)
{
    std::size_t dot = fileName.rfind('.');
    std::size_t d = LastDelimiter(fileName);
    // A dot inside a folder's name is no extension, so "C:\a.b\c" has none.
    if (dot == std::string::npos || (d != std::string::npos && dot < d))
        return std::string::npos;
    return dot;
}

std::string ExtractFileExt(const std::string& fileName)
{
    std::size_t dot = ExtStart(fileName);
    return dot == std::string::npos ? std::string() : fileName.substr(dot);
}

// The new extension must bring its own dot; an empty one removes the old extension.
std::string ChangeFileExt(const std::string& fileName, const std::string& extension)
{
    std::size_t dot = ExtStart(fileName);
    return (dot == std::string::npos ? fileName : fileName.substr(0, dot)) + extension;
}

// ---- Files and folders -------------------------------------------------------

bool FileExists(const std::string& fileName)
{
    struct stat st {};
    return !ResolveExisting(fileName, st).empty() && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& dirName)
{
    struct stat st {};
    return !ResolveExisting(dirName, st).empty() && S_ISDIR(st.st_mode);
}

bool DeleteFile(const std::string& fileName)
{
    struct stat st {};
    std::string host = HostPathOf(fileName);
    // lstat looks at a link itself, so a link to a folder is removed as a link while the folder
    // stays.
    return !host.empty() && ::lstat(host.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) &&
        ::unlink(host.c_str()) == 0;
}

bool RenameFile(const std::string& oldName, const std::string& newName)
{
    std::string from = HostPathOf(oldName);
    std::string to = HostPathForCreate(newName);
    if (from.empty() || to.empty())
        return false;
    struct stat a = {}, b = {};
    // An occupied target stops the rename unless it has the source's device and inode, that is,
    // unless it is the same file. With lstat, even a link with a missing target counts as
    // occupied.
    if (::lstat(to.c_str(), &b) == 0) {
        if (::lstat(from.c_str(), &a) != 0 || a.st_dev != b.st_dev || a.st_ino != b.st_ino)
            return false;
    }
    if (::rename(from.c_str(), to.c_str()) != 0)
        return false;
    // The new name may have gained the .EXE extension, and the permission has to follow. Links are
    // not followed, and a failure here does not change the result, as the rename is already done.
    if (HasExeExtension(to)) {
        int fd = ::open(to.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0) {
            AddExecutePermission(fd);
            ::close(fd);
        }
    }
    return true;
}

// Makes the last folder only; its parent must exist, and a name ending in a backslash is refused
// by HostPathForCreate.
bool CreateDir(const std::string& dirName)
{
    std::string host = HostPathForCreate(dirName);
    return !host.empty() && ::mkdir(host.c_str(), 0777) == 0;
}

bool RemoveDir(const std::string& dirName)
{
    std::string host = HostPathOf(dirName);
    return !host.empty() && host != "/" && ::rmdir(host.c_str()) == 0;
}

bool SetCurrentDir(const std::string& dirName)
{
    struct stat st {};
    const std::string host = ResolveExisting(dirName, st);
    std::vector<std::string> comps;
    if (host.empty() || !S_ISDIR(st.st_mode) || !DosComponentsOf(host, comps))
        return false;
    if (::chdir(host.c_str()) != 0)
        return false;
    WorkingFolder() = comps;
    return true;
}

void ChDir(const std::string& dirName)
{
    if (!SetCurrentDir(dirName))
        throw EInOutError("Path not found", 3);
}

std::string GetCurrentDir()
{
    // "C:." has no leading separator, so Normalize starts from the working folder and the dot adds
    // nothing.
    return ExpandFileName("C:.");
}

void GetDir(uint8_t drive, std::string& dir)
{
    // Drive 0 is the current one and 3 is C:; others have no working folder and report their root,
    // so 4 gives "D:\".
    if (drive == 0 || drive == 3)
        dir = GetCurrentDir();
    else
        dir = std::string(1, static_cast<char>('A' + drive - 1)) + ":\\";
}

// ---- Dates and attributes ----------------------------------------------------

int32_t DosDateTimeOf(int64_t unixSeconds)
{
    time_t t = static_cast<time_t>(unixSeconds);
    struct tm tm {};
    if (::localtime_r(&t, &tm) == nullptr || tm.tm_year < 80)
        return (1 << 21) | (1 << 16); // 1 January 1980, 00:00
    if (tm.tm_year > 80 + 127)
        return static_cast<int32_t>(0xFF9FBF7Du); // 31 December 2107, 23:59:58
    // Year from 1980 in 7 bits, month in 4, day in 5; below them hour, minute and half seconds. 15
    // March 2024, 10:30:20 gives the date 0x586F and the time 0x53CA, together 0x586F53CA.
    uint32_t date = static_cast<uint32_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    uint32_t time = static_cast<uint32_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    // From 2044 on the top bit is set and the result is negative, so callers must not test for
    // failure with "less than zero". The latest date above still differs from -1.
    return static_cast<int32_t>((date << 16) | time);
}

int64_t UnixTimeOfDos(int32_t dosDateTime)
{
    auto v = static_cast<uint32_t>(dosDateTime);
    struct tm tm {};
    tm.tm_year = static_cast<int>((v >> 25) & 0x7F) + 80;
    tm.tm_mon = static_cast<int>((v >> 21) & 0x0F) - 1;
    tm.tm_mday = static_cast<int>((v >> 16) & 0x1F);
    tm.tm_hour = static_cast<int>((v >> 11) & 0x1F);
    tm.tm_min = static_cast<int>((v >> 5) & 0x3F);
    tm.tm_sec = static_cast<int>(v & 0x1F) * 2;
    // Lets mktime decide whether summer time applied on that date. The value holds local time, and
    // odd seconds were already lost in packing.
    tm.tm_isdst = -1;
    return static_cast<int64_t>(::mktime(&tm));
}

int64_t FileSizeOf(const std::string& fileName)
{
    struct stat st {};
    if (ResolveExisting(fileName, st).empty() || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<int64_t>(st.st_size);
}

int32_t FileAge(const std::string& fileName)
{
    struct stat st {};
    if (ResolveExisting(fileName, st).empty() || S_ISDIR(st.st_mode))
        return -1;
    return DosDateTimeOf(st.st_mtime);
}

int32_t FileGetDate(int handle)
{
    struct stat st {};
    return ::fstat(handle, &st) == 0 ? DosDateTimeOf(st.st_mtime) : -1;
}

int FileSetDate(int handle, int32_t age)
{
    struct timespec times[2] = {};
    // Sets the access time along with the modification time.
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(UnixTimeOfDos(age));
    return ::futimens(handle, times) == 0 ? 0 : errno;
}

int FileGetAttr(const std::string& fileName)
{
    struct stat st {};
    const std::string host = ResolveExisting(fileName, st);
    if (host.empty())
        return -1;
    return AttrOf(LastHostName(host), st);
}

// ---- Searching a folder ------------------------------------------------------

static bool Glob(const char* n, const char* p)
{
    // Iterative match with backtracking to the last '*'.
    const char* star = nullptr;
    // Where the last '*' stops taking characters. On a mismatch it takes one more: for "aab"
    // against "*ab", the second a fails against b, so matching restarts at the name's second
    // character and succeeds.
    const char* resume = nullptr;
    while (*n) {
        if (*p == '*') {
            star = p++;
            resume = n;
        } else if (*p == '?' || (*p && UpCase(*p) == UpCase(*n))) {
            ++p;
            ++n;
        } else if (star) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // Stars left over at the end of the mask match nothing and may be skipped; anything else left
    // means the name was too short.
    while (*p == '*')
        ++p;
    return *p == '\0';
}

bool MatchesMask(const std::string& name, const std::string& pattern)
{
    if (Glob(name.c_str(), pattern.c_str()))
        return true;
    // "NAME.*" also matches a name without extension.
    return pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
        name.find('.') == std::string::npos &&
        Glob(name.c_str(), pattern.substr(0, pattern.size() - 2).c_str());
}

static int TakeNext(TSearchRec& f)
{
    // 18 tells the caller that no entries are left. It also comes back after FindClose, which
    // drops the list.
    if (!f.Pending || f.Pending->empty())
        return 18;
    TSearchRec next = std::move(f.Pending->front());
    f.Pending->erase(f.Pending->begin());
    // Copied field by field, so that the record keeps its own Pending list and ExcludeAttr for the
    // next call.
    f.Time = next.Time;
    f.Size = next.Size;
    f.Attr = next.Attr;
    f.Name = std::move(next.Name);
    return 0;
}

int FindFirst(const std::string& path, int attr, TSearchRec& f)
{
    FindClose(f);
    std::string pattern = ExtractFileName(path);
    // A path ending in a delimiter searches the whole folder, and "*.*" also matches names without
    // a dot.
    if (pattern.empty())
        pattern = "*.*";
    std::string folder = HostPathOf(ExtractFilePath(path));
    struct stat st {};
    if (folder.empty() || !HostExists(folder, &st) || !S_ISDIR(st.st_mode))
        return 3;
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir)
        return 3;
    std::vector<std::string> names;
    while (dirent* e = ::readdir(dir.get())) {
        std::string host = e->d_name;
        if (host != "." && host != "..")
            names.push_back(host);
    }
    // The host returns names in no fixed order; sorting makes repeated searches agree.
    std::sort(names.begin(), names.end());
    // Hidden, system and folder entries appear only when asked for. Asking for folders adds them
    // to the plain files and does not leave the files out; with 0, read-only files are still
    // found.
    f.ExcludeAttr = ~attr & (faHidden | faSysFile | faDirectory);
    // The matches are gathered now, so later changes in the folder do not show in FindNext. Copies
    // of the record share this list, and advancing one advances the other.
    f.Pending = std::make_shared<std::vector<TSearchRec>>();
    for (const std::string& host : names) {
        TSearchRec r;
        if (!Utf8ToCp1252(host, r.Name) || !MatchesMask(r.Name, pattern))
            continue;
        if (!HostExists(JoinHost(folder, host), &st))
            continue;
        r.Attr = AttrOf(host, st);
        if ((r.Attr & f.ExcludeAttr) != 0)
            continue;
        r.Time = DosDateTimeOf(st.st_mtime);
        // A size above 2147483647 bytes is reported as that value, as the field is narrowed to 32
        // bits.
        r.Size = static_cast<int32_t>(std::min<int64_t>(st.st_size, INT32_MAX));
        f.Pending->push_back(std::move(r));
    }
    return TakeNext(f) == 0 ? 0 : 2;
}

int FindNext(TSearchRec& f)
{
    return TakeNext(f);
}

void FindClose(TSearchRec& f)
{
    f.Pending.reset();
}

// ---- The program's command line --------------------------------------------

namespace {

// Windows-1252 text of UTF-8, a character the code page lacks as '?'.
std::string LenientCp1252(const std::string& utf8)
{
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        auto c = static_cast<unsigned char>(utf8[i]);
        // clang-format off
        std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        // clang-format on
        std::string cp;
        if (Utf8ToCp1252(utf8.substr(i, len), cp))
            out += cp;
        else
            out += '?';
        // The lead byte gives the length of the character, so one that cannot be converted becomes
        // a single '?'. A stray byte counts as one character, which keeps the loop moving on
        // broken text.
        i += len;
    }
    return out;
}

// An argument as the program sees it: an absolute host path in DOS form.
std::string ArgumentOf(const std::string& utf8)
{
    std::string arg = LenientCp1252(utf8);
    if (!arg.empty() && arg[0] == '/') {
        std::replace(arg.begin(), arg.end(), '/', '\\');
        arg = "C:" + arg;
    }
    return arg;
}

std::vector<std::string>& Arguments()
{
    // Without SetCommandLine, the arguments come from the kernel's list, where each ends in a zero
    // byte. An empty argument is kept, so the positions of later ones do not shift.
    static std::vector<std::string> args = [] {
        std::vector<std::string> v;
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t i = 0;
        while (i < all.size()) {
            std::size_t j = all.find('\0', i);
            if (j == std::string::npos)
                j = all.size();
            v.push_back(ArgumentOf(all.substr(i, j - i)));
            i = j + 1;
        }
        // The first entry is the program's name, which ParamStr(0) finds in another way.
        if (!v.empty())
            v.erase(v.begin());
        return v;
    }();
    return args;
}

} // namespace

void SetCommandLine(int argc, const char* const* argv)
{
    std::vector<std::string> v;
    for (int i = 1; i < argc; ++i)
        v.push_back(ArgumentOf(argv[i]));
    Arguments() = v;
}

int ParamCount()
{
    return static_cast<int>(Arguments().size());
}

std::string ParamStr(int index)
{
    if (index == 0) {
        char buf[PATH_MAX];
        ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n <= 0)
            return {};
        std::string path(buf, static_cast<std::size_t>(n));
        // A program file replaced while it runs reads back with this mark;
        // the program still goes by the name it was started under.
        static constexpr std::string_view deleted = " (deleted)";
        struct stat st {};
        if (path.ends_with(deleted) && ::lstat(path.c_str(), &st) != 0)
            path.resize(path.size() - deleted.size());
        return HostToDosPath(path);
    }
    if (index < 0 || index > ParamCount())
        return {};
    return Arguments()[static_cast<std::size_t>(index - 1)];
}
