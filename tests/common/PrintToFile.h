// The printer prints into a file (PDF) for the object's life; then to the
// printer again.
#pragma once

#include <string>

#include "Printers.h"

class TPrintToFile {
public:
    explicit TPrintToFile(const std::string& path) { Printer().SetOutputFileName(path); }
    ~TPrintToFile() { Printer().SetOutputFileName(""); }
    TPrintToFile(const TPrintToFile&) = delete;
    TPrintToFile& operator=(const TPrintToFile&) = delete;
};
