// A temporary host folder for one test, made in the temporary folder
// ($TMPDIR, else /tmp) and removed with everything in it; the working folder
// is restored as well.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "DosPath.h"

class TempFolder {
public:
    TempFolder() : FOldDir(std::filesystem::current_path())
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvxtestXXXXXX").string();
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
        std::ofstream out(p, std::ios::binary);
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())))
            throw std::runtime_error("cannot write " + p.string());
    }
    std::string Read(const std::string& rel) const
    {
        std::ifstream in(FHost / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& rel) const { return std::filesystem::exists(FHost / rel); }
    // The files below a folder of it, relative to that folder, sorted.
    std::vector<std::string> List(const std::string& rel) const
    {
        std::vector<std::string> out;
        Walk(rel, [&](const std::filesystem::directory_entry& entry, std::string name) {
            if (!entry.is_directory())
                out.push_back(std::move(name));
        });
        std::sort(out.begin(), out.end());
        return out;
    }

    // The files and folders below a folder of it, relative to that folder.
    std::set<std::string> Entries(const std::string& rel) const
    {
        std::set<std::string> out;
        Walk(rel,
             [&](const std::filesystem::directory_entry&, std::string name) { out.insert(std::move(name)); });
        return out;
    }

private:
    // Calls Each with every entry below a folder of it and its path relative
    // to that folder.
    template <class F>
    void Walk(const std::string& rel, F each) const
    {
        namespace fs = std::filesystem;
        const fs::path root = FHost / rel;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
            each(*it, fs::relative(it->path(), root).string());
    }

    std::filesystem::path FOldDir;
    std::filesystem::path FHost;
};
