/*
 * Builds small site programs on disk for the tests and hands back their paths, stored names and
 * record. A program grows from front to back (image, library stream, archive, index, record,
 * offset twice), and the record's offsets follow from what was written before it. In separate mode
 * the archive and index go to a data file beside the program, while library, record and offsets
 * stay in the program. The packed library and the stripped browser's path are kept in static
 * storage, so later calls in the same process reuse them.
 */
#include "SiteProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "DosPath.h"
#include "Joined.h"
#include "MultiFileStream.h"
#include "SiteBytes.h"
#include "StreamBytes.h"

std::string ReadHostFile(const std::string& hostPath)
{
    // A file that cannot be opened reads as an empty string, without an exception.
    std::ifstream in(hostPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string BuiltBrowserPath()
{
    return KVX_BROWSER_PATH;
}

std::string BuiltLibraryPath()
{
    return KVX_PIXLOADR_PATH;
}

std::string StripBrowserTo(const std::string& hostPath)
{
    const QString out = QString::fromStdString(hostPath);
    // QFile::copy does not overwrite, so an old file at this path would make the fallback below
    // leave a stale browser there.
    QFile::remove(out);
    const QString strip = QStandardPaths::findExecutable(QStringLiteral("strip"));
    if (strip.isEmpty() ||
        QProcess::execute(strip, {QStringLiteral("-o"), out, QString::fromStdString(BuiltBrowserPath())}) !=
            0)
        QFile::copy(QString::fromStdString(BuiltBrowserPath()), out);
    return hostPath;
}

const std::string& StrippedBrowser()
{
    // Beside the test program: the temporary folder is each test's own.
    static const std::string path = StripBrowserTo(
        (QCoreApplication::applicationDirPath() + QStringLiteral("/browser-stripped")).toStdString());
    return path;
}

TBrowserConfig AllOptions()
{
    TBrowserConfig c;
    c.MaximizedWindow = c.ShowMenus = c.ShowWindowFrame = true;
    c.BackButton = c.ForwardButton = c.HomeButton = true;
    c.RefreshButton = c.PrintButton = c.FontButton = true;
    return c;
}

namespace {

// The library as an LH5 single stream, made once per set of bytes.
const std::string& LibraryStream(const std::string& library)
{
    // A new entry can move the vector's strings, so a returned reference holds only until the next
    // call with other bytes.
    static std::vector<std::pair<std::string, std::string>> made;
    for (const auto& [bytes, stream] : made)
        if (bytes == library)
            return stream;
    TCompressor arc;
    TMemoryStream in, out;
    in.WriteBuffer(library.data(), static_cast<int32_t>(library.size()));
    // Writing left the position at the end; packing has to begin at the first byte.
    in.SetPosition(0);
    arc.CompressSingleStream(out, in, coLZH5);
    made.emplace_back(library, StreamText(out));
    return made.back().second;
}

} // namespace

TSiteProgram WriteSiteProgram(const TempFolder& dir, const std::string& exeName,
                              const TSiteContents& contents, const std::string& out,
                              const std::string& siteFolder)
{
    TSiteProgram s;
    for (const TSiteFile& f : contents.Files)
        dir.Write(siteFolder + "/" + f.Rel, f.Bytes);
    QDir().mkpath(QString::fromStdString(dir.Host(out)));
    s.Folder = dir.Host(out);
    s.ExeHost = dir.Host(out + "/" + exeName);
    const std::string exeDos = HostToDosPath(s.ExeHost);
    const std::string archiveDos = contents.Separate ? ChangeFileExt(exeDos, SiteDbExtension) : exeDos;

    // Program image and the image-library stream.
    const std::string& library = LibraryStream(contents.Library.empty() ? ReadHostFile(BuiltLibraryPath())
                                                                        : contents.Library);
    TStreamHeader header;
    header.FromBytes(reinterpret_cast<const uint8_t*>(library.data()));
    TBrowserConfig c = contents.Options;
    // Position points past the stream's header and CompressedSize leaves it out. With the default
    // 64-byte image the packed data starts at 64 + TStreamHeader::Size.
    c.DllInfo = {static_cast<int32_t>(contents.Front.size()) + TStreamHeader::Size,
                 static_cast<int32_t>(library.size()) - TStreamHeader::Size,
                 header.FullSize,
                 static_cast<int32_t>(header.CheckSum),
                 static_cast<uint8_t>(coLZH5),
                 header.Id(),
                 header.Locked};
    dir.Write(out + "/" + exeName, contents.Front + library);
    // In one file the archive begins where image and library end; a data file of its own starts at
    // 0.
    c.ArchiveStart = contents.Separate ? 0 : static_cast<int32_t>(contents.Front.size() + library.size());

    // The archive of the site's files, then its index.
    TCompressor arc;
    // Names in upper case, as the compile run expands them.
    arc.SetTargetPath(ExpandFileName(HostToDosPath(dir.Host(siteFolder))));
    TStringList list;
    for (const TSiteFile& f : contents.Files)
        list.Add(ExpandFileName(HostToDosPath(dir.Host(siteFolder + "/" + f.Rel))));
    {
        // The block closes the archive before AppendArchiveIndex is given the same path. A joined
        // program must already exist here, as its mode opens the file and does not create it.
        TqrvMultiFileStream archive(archiveDos,
                                    contents.Separate ? fmCreate : fmOpenReadWrite | fmShareExclusive);
        arc.CompressFileList(archive, list, contents.Method);
    }
    s.StoredNames = LinesOf(list);
    c.IndexOffset = AppendArchiveIndex(archiveDos, c.ArchiveStart, arc);

    // The record and its offset, twice.
    c.ArchiveName = ExtractFileName(archiveDos);
    c.SiteRoot = arc.TargetPath();
    if (c.StartPage.empty() && !s.StoredNames.empty())
        c.StartPage = s.StoredNames[0];
    {
        TqrvMultiFileStream exe(exeDos, fmOpenReadWrite | fmShareExclusive);
        // Read before the record is written, so it is the record's first byte and not its end.
        s.ConfigOffset = exe.Base;
        WriteConfigStream(exe, c, arc);
        WriteConfigOffset(exe, s.ConfigOffset);
        WriteConfigOffset(exe, s.ConfigOffset);
    }
    QFile::setPermissions(QString::fromStdString(s.ExeHost),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                              QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    s.Config = c;
    return s;
}
