// A file opened for reading by its host path: for a file that needs no DOS
// name, such as the running program's own (/proc/self/exe).
#pragma once

#include <string>

#include "Classes.h"

class THostFileStream : public TFileStream {
public:
    // Raises EFOpenError naming ShownName when HostPath is no file that can
    // be read; FileName() is ShownName.
    THostFileStream(const std::string& hostPath, const std::string& shownName);
};
