// Interim mapping: absolute host paths pass through unchanged.
#include "DosPath.h"

#include <sys/stat.h>

#include "SysUtils.h"

std::string HostPathOf(const std::string& dosPath)
{
    struct stat st {};
    return ::stat(dosPath.c_str(), &st) == 0 ? dosPath : std::string();
}

std::string HostPathForCreate(const std::string& dosPath)
{
    return dosPath;
}

unsigned CreateModeFor(const std::string& hostPath)
{
    std::string up = UpperCase(hostPath);
    return up.size() >= 4 && up.compare(up.size() - 4, 4, ".EXE") == 0 ? 0755u : 0644u;
}

std::string HostToDosPath(const std::string& hostPath)
{
    return hostPath;
}
