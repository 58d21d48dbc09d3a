// The files of korvanix's program folder: the program and the pages and
// pictures it brings beside it.
#pragma once

#include <filesystem>
#include <string>

// Copies the program folder's files from Built (the folder of the built
// korvanix) into Folder, made when missing; the copy's program path.
inline std::filesystem::path CopyProgramFolder(const std::filesystem::path& built,
                                               const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    for (const auto& e : fs::directory_iterator(built)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && (name == "korvanix" || name.ends_with(".htm") || name.ends_with(".gif")))
            fs::copy_file(e.path(), folder / name, fs::copy_options::overwrite_existing);
    }
    return folder / "korvanix";
}
