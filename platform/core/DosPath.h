// DOS-form paths over the host file system.
//
// Inside the system a path is in DOS form: drive C: is the host's root
// folder, components are separated by backslashes (a slash is taken as one
// too) and compared without regard to the case of A to Z, and expansion
// answers in upper case. Every file operation turns a DOS-form path into a
// host path here. A component is resolved in its host folder as follows: the
// exact name wins; else the first case-insensitive match in byte order of the
// host names; else, for a name with a three-character extension, the single
// host name whose longer extension cut to three characters matches (the 8.3
// alias: PAGE.HTM finds page.html). Host names are UTF-8 and are seen here in
// Windows-1252; a host name the code page cannot represent is never found.
// A path is first tried exactly as given (inside a look-up scope, after the
// names the scope holds); a folder's names are read once and indexed by name
// and alias while the folder stays unchanged. A folder changed within the
// last two seconds is read afresh on every look-up, unless it lies on a local
// file system: there it is watched, and the names any process creates,
// renames or deletes in it are applied to the names read.
//
// The working folder is the system's process-wide one (also made the host
// process's working folder); the only drive is C:, always the current one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// ---- The host boundary ------------------------------------------------------

// The host path of an existing file or folder named by a DOS-form (or
// relative) path; empty when nothing matches or the name cannot be
// represented on the host.
std::string HostPathOf(const std::string& dosPath);

// The host path at which a new file or folder of that name is created: the
// folders must exist (resolved as above); the last component takes the name
// of an existing exact or case-insensitive match, else keeps its given case.
// Empty when the folder is missing or the name is not a valid one.
std::string HostPathForCreate(const std::string& dosPath);

// How many times a folder's names have been read to resolve a component
// (folders that have not changed lately, or are watched, are read once).
uint64_t FolderListingReads();

// A look-up scope (one page load): while one is open on a thread, a folder's
// names, once read or found unchanged there, are taken as they are, so a
// name they lack is missing without asking the host. A file that another
// process creates meanwhile shows once the scope ends; a folder the scope's
// own thread creates in (through HostPathForCreate) is read again, and a
// name gone from the host is looked up afresh. Scopes nest; the outermost
// one's end forgets the names.
class TLookupScope {
public:
    TLookupScope();
    ~TLookupScope();
    TLookupScope(const TLookupScope&) = delete;
    TLookupScope& operator=(const TLookupScope&) = delete;
};

// File mode for a newly created file: executable for the extension .EXE.
unsigned CreateModeFor(const std::string& hostPath);

// Gives an open file created under that host name the execute permission
// (where it has read permission) when its extension is .EXE.
void MarkExecutableIfExe(int handle, const std::string& hostPath);

// A host path (from a dialog or the command line, UTF-8) in DOS form, its
// case kept: "/home/ann/x.htm" is "C:\home\ann\x.htm"; a relative path stays
// relative. Empty when the name cannot be represented in Windows-1252.
std::string HostToDosPath(const std::string& hostPath);

// ---- File-name routines ------------------------------------------------------

// The full DOS-form name in upper case: drive, folders, "." and ".."
// resolved, relative names taken against the working folder.
std::string ExpandFileName(const std::string& fileName);
// The same with WorkingFolder, a full DOS folder, as the working folder: a
// relative name on its drive is taken against it, one on another drive
// against that drive's root.
std::string ExpandFileName(const std::string& fileName, const std::string& workingFolder);
// The parts below split a name at its last backslash, slash or colon.
// The path: up to and including that delimiter.
std::string ExtractFilePath(const std::string& fileName);
// The folder without its final backslash, unless it is a drive's root.
std::string ExtractFileDir(const std::string& fileName);
std::string ExtractFileName(const std::string& fileName);
// From the last dot of the file name, dot included; empty when none.
std::string ExtractFileExt(const std::string& fileName);
// Extension replaced (or appended); Extension includes its dot.
std::string ChangeFileExt(const std::string& fileName, const std::string& extension);

// ---- Files and folders -------------------------------------------------------

bool FileExists(const std::string& fileName);
bool DirectoryExists(const std::string& dirName);
bool DeleteFile(const std::string& fileName);
// Fails when NewName already names another file.
bool RenameFile(const std::string& oldName, const std::string& newName);
bool CreateDir(const std::string& dirName);
bool RemoveDir(const std::string& dirName);

// The working folder: ChDir raises EInOutError when the folder is missing.
void ChDir(const std::string& dirName);
bool SetCurrentDir(const std::string& dirName);
std::string GetCurrentDir();
// Drive 0 is the current drive, 1 A:, 2 B:, 3 C:, ...
void GetDir(uint8_t drive, std::string& dir);

// DOS attributes.
constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;
constexpr int faVolumeID = 0x08;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faAnyFile = 0x3F;

// The size of a regular file, or -1 when there is none of that name.
int64_t FileSizeOf(const std::string& fileName);
// DOS packed date and time in local time (time in the low word, date in the
// high word); -1 when the file is missing.
int32_t FileAge(const std::string& fileName);
int32_t FileGetDate(int handle);
// 0 on success, else the host error number.
int FileSetDate(int handle, int32_t age);
// The attributes made from the host mode: faDirectory for a folder,
// faArchive for any other file, faReadOnly without the owner's write
// permission, faHidden for a name starting with a dot; -1 when missing.
int FileGetAttr(const std::string& fileName);

// DOS packed date and time of a host time stamp, and back (local time).
int32_t DosDateTimeOf(int64_t unixSeconds);
int64_t UnixTimeOfDos(int32_t dosDateTime);

// ---- Searching a folder ------------------------------------------------------

struct TSearchRec {
    int32_t Time = 0;
    int32_t Size = 0;
    int Attr = 0;
    std::string Name;
    int ExcludeAttr = 0;
    // The entries still to report.
    std::shared_ptr<std::vector<TSearchRec>> Pending;
};

// Path is a folder and a pattern with * and ? (matched without regard to
// case). Files with faHidden, faSysFile or faDirectory are reported only
// when Attr asks for them. 0 when an entry was found, else a DOS error code
// (2 none found, 3 folder missing; 18 no more entries from FindNext).
int FindFirst(const std::string& path, int attr, TSearchRec& f);
int FindNext(TSearchRec& f);
void FindClose(TSearchRec& f);

// True when Name matches the DOS wildcard Pattern ("*.*" matches every name).
bool MatchesMask(const std::string& name, const std::string& pattern);

// ---- The program's command line --------------------------------------------

// ParamStr(0) is the running program's own file in DOS form; 1.. are the
// arguments in Windows-1252 (a character the code page lacks becomes '?'),
// an absolute host path turned into DOS form ("/tmp/a" is "C:\tmp\a").
std::string ParamStr(int index);
int ParamCount();
// The arguments that the program sees when they differ from the process's
// own (after the Qt application has taken its options).
void SetCommandLine(int argc, const char* const* argv);
