#include "HostFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An open handle on a file that is no folder, or -1.
int OpenForReading(const std::string& hostPath)
{
    const int handle = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0)
        return -1;
    struct stat st {};
    if (::fstat(handle, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(handle);
        return -1;
    }
    return handle;
}

} // namespace

THostFileStream::THostFileStream(const std::string& hostPath, const std::string& shownName)
    : TFileStream(OpenForReading(hostPath), shownName)
{
    if (FHandle < 0)
        throw EFOpenError(shownName);
}
