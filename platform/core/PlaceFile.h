// New files written out of sight and given their name only when complete
// and synced: unnamed where the file system allows, else under a private
// name beside the target. And an exclusive hold on a file's name.
#pragma once

#include <memory>
#include <string>

#include "Classes.h"

enum class TPlaceMode {
    Replace,  // over a file of that name, in one step
    NoReplace // only where nothing has that name
};

// The calls that create and name a new file. Tests give ones that fail as a
// file system without unnamed files or hard links does.
struct TPlaceCalls {
    // open(2) of an unnamed file in Folder (O_TMPFILE); -1 and errno.
    int (*OpenUnnamed)(const char* folder, unsigned mode);
    // link(2) of From (followed when it is a symbolic link) as To; -1 and errno.
    int (*Link)(const char* from, const char* to);
};
extern const TPlaceCalls HostPlaceCalls;

class TNewFile {
public:
    // A new empty file for the DOS-form Target, in Target's folder. A private
    // name is Prefix, a key of Target's name, random digits and Target's
    // extension. An .EXE gets the execute permission. Raises EFCreateError
    // with Target and the cause.
    explicit TNewFile(const std::string& target, const std::string& prefix = "~KVX",
                      const TPlaceCalls& calls = HostPlaceCalls);
    // A file never placed goes, its private name with it.
    ~TNewFile();
    TNewFile(const TNewFile&) = delete;
    TNewFile& operator=(const TNewFile&) = delete;

    const std::string& Target() const { return FTarget; }
    // The file; its write errors name Target and the cause.
    THandleStream& Stream() { return FStream; }
    // The host path of the file's private name, given to an unnamed file
    // now: a name of its own, never used before, until the file is placed.
    const std::string& PrivatePath();
    bool Unnamed() const { return FPrivate.empty(); }

    // Syncs the file and gives it Target's name in one step. Replace moves it
    // over a file of that name (never a folder); NoReplace answers false when
    // something has the name, also something that appeared meanwhile (the
    // file then goes with this object). Raises EWriteError when the sync
    // fails, EFCreateError when the naming does, with Target and the cause.
    bool Place(TPlaceMode mode);

private:
    int Open();
    // A random private name in the folder (host path).
    std::string NewPrivateName() const;
    // A path that opens the file, named or not.
    std::string OpenPath() const;
    [[noreturn]] void Fail(int err) const;

    std::string FTarget;
    std::string FPrefix;
    const TPlaceCalls& FCalls;
    std::string FFolder;  // host folder
    std::string FPrivate; // host path of the private name; empty while unnamed
    THandleStream FStream;
    bool FPlaced = false;
};

// Empty when Target can take a file by Place(Replace), else the cause.
std::string ReplaceBlocker(const std::string& target);

// Removes the private files that TNewFile objects for Target left behind
// (a process killed while placing one, or a file system without unnamed
// files). Call it only while holding Target's name (TNameHold).
void RemoveLeftNewFiles(const std::string& target, const std::string& prefix = "~KVX");

// An exclusive hold of this process on the name of a file (in its folder,
// whatever the case). It lasts until the object goes or the process ends,
// also by a kill, and leaves nothing on disk.
class TNameHold {
public:
    // Null when another process holds the name. Raises EFCreateError when
    // the folder of FileName is missing.
    static std::unique_ptr<TNameHold> TryHold(const std::string& fileName);
    ~TNameHold();
    TNameHold(const TNameHold&) = delete;
    TNameHold& operator=(const TNameHold&) = delete;

private:
    explicit TNameHold(int socket) : FSocket(socket) {}
    int FSocket;
};
