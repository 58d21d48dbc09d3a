// A temporary host folder for one test, made in the temporary folder
// ($TMPDIR, else /tmp) and removed with everything in it; the working folder
// is restored as well.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "DosPath.h"

class TempFolder {
public:
    TempFolder() : FOldDir(std::filesystem::current_path())
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvxcompXXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder");
        FHost = pattern;
    }
    ~TempFolder()
    {
        SetCurrentDir(HostToDosPath(FOldDir.string()));
        std::error_code ec;
        std::filesystem::remove_all(FHost, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Host path of the folder itself, without a trailing slash.
    std::string Path() const { return FHost.string(); }
    // Host path of a name inside the folder.
    std::string Host(const std::string& rel = "") const { return (FHost / rel).string(); }
    // The same in DOS form, in upper case as the system expands it.
    std::string Dos(const std::string& rel = "") const { return ExpandFileName(HostToDosPath(Host(rel))); }

    // Creates a file (and its folders) with the given bytes.
    void Write(const std::string& rel, const std::string& bytes) const
    {
        const std::filesystem::path p = FHost / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& rel) const
    {
        std::ifstream in(FHost / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path FOldDir;
    std::filesystem::path FHost;
};
