/*
 * Opens a host path read-only and raises EFOpenError when no handle was obtained.
 */
#include "HostFileStream.h"

#include <fcntl.h>

THostFileStream::THostFileStream(const std::string& hostPath, const std::string& shownName)
    : TFileStream(OpenHostFile(hostPath, O_RDONLY | O_CLOEXEC), shownName)
{
    if (FHandle < 0)
        throw EFOpenError(shownName);
}
