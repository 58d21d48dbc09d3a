// The site's archive: opening it with its index, mapping the references of
// a page to stored names, and expanding one stored file.
#include "F_main.h"

#include <QCoreApplication>

#include "C_html.h"
#include "DosPath.h"
#include "ScopeExit.h"

namespace browser {

namespace {

// The name the compile run stores for reference N met on a page of Folder
// (a stored folder): N expanded against the page's full folder, which
// folds "." and every "..", less the site's root. Empty when the result
// lies outside the root.
std::string CompiledName(const std::string& folder, const std::string& n, const std::string& siteRoot)
{
    const std::string root = siteRoot.empty() ? std::string("C:\\") : siteRoot;
    const std::string full = ExpandFileName(n, root + folder);
    // Without a common root the stored names keep their path less the drive.
    const std::string prefix = siteRoot.empty() ? full.substr(0, 3) : UpperCase(siteRoot);
    if (full.compare(0, prefix.size(), prefix) != 0)
        return {};
    return full.substr(prefix.size());
}

} // namespace

std::string ExtensionOf(const std::string& name)
{
    const std::size_t at = name.find_last_of(".\\:/");
    if (at == std::string::npos || name[at] != '.')
        return {};
    return name.substr(at);
}

void TfrmMain::WMOpenSite(TMessage&)
{
    // A site that fails to open leaves no archive and no index behind, so
    // that every name is then not available.
    TScopeExit forget([this] {
        IndexList.reset();
        ArchiveStream.reset();
        ProgramFile.reset();
    });
    ArchiveStream = OpenArchive();
    IndexList = std::make_unique<TStringList>();
    try {
        ReadIndex();
    } catch (const ESiteFormatError& e) {
        // An index that does not fit its file. One opened by its recorded
        // name may be a data file of another build than the program, or
        // the program file of another one: both files are named.
        const std::string file = ArchiveStream->FileName();
        if (file != BrowserConfig.ArchiveName)
            throw Exception(file + ": " + e.what());
        throw Exception(ExpandFileName(file) + " is not the archive of " + ProgramDisplayName() + ": " +
                        e.what());
    }
    if (!IsStored(ResolveName(BrowserConfig.StartPage)))
        throw Exception(ExpandFileName(BrowserConfig.ArchiveName) + ": the start page " +
                        BrowserConfig.StartPage + " is not in the archive");
    forget.Dismiss();
    // The window runs already with its final options; no turn of the loop
    // here, so that its first paint shows the start page rather than an
    // empty viewer first.
    show();
    // The start page then counts as a change of page and enters the history.
    HTML->SetCurrentFile(BrowserConfig.StartPage + "-");
    Navigate(BrowserConfig.StartPage, false);
}

std::string TfrmMain::ProgramStartName() const
{
    const std::string started = FProgramFile.empty() ? QCoreApplication::arguments().value(0).toStdString()
                                                     : FProgramFile;
    return ExtractFileName(HostToDosPath(started));
}

// The program file that the record came from holds the archive when the
// record names the program as it was started; a program started under
// another name opens the archive by its name in the program folder. The
// program file is read, not opened again, so that a program replaced
// meanwhile (a new build) is not read with the old record's offsets.
std::unique_ptr<TqrvMultiFileStream> TfrmMain::OpenArchive()
{
    std::unique_ptr<TqrvMultiFileStream> archive;
    if (ProgramFile && SameText(BrowserConfig.ArchiveName, ProgramStartName()))
        archive = std::make_unique<TqrvMultiFileStream>(std::move(*ProgramFile));
    else
        archive = std::make_unique<TqrvMultiFileStream>(BrowserConfig.ArchiveName,
                                                        fmOpenRead | fmShareDenyNone);
    ProgramFile.reset();
    // Opened, the stream's base is the file's length.
    const int32_t length = archive->Base;
    if (BrowserConfig.ArchiveStart < 0 || BrowserConfig.ArchiveStart > length)
        throw Exception(archive->FileName() + ": the archive start " + IntToStr(BrowserConfig.ArchiveStart) +
                        " lies outside the file of " + IntToStr(length) + " bytes");
    archive->SetBase(BrowserConfig.ArchiveStart);
    return archive;
}

void TfrmMain::ReadIndex()
{
    const TArchiveIndex index = ReadArchiveIndex(*ArchiveStream, BrowserConfig.IndexOffset);
    for (int32_t i = 0; i < index.Count(); ++i) {
        const auto offset = static_cast<intptr_t>(index.EntryOffsets[static_cast<std::size_t>(i)]);
        IndexList->AddObject(index.Names[static_cast<std::size_t>(i)], reinterpret_cast<void*>(offset));
    }
}

bool TfrmMain::IsStored(const std::string& name) const
{
    return IndexList && IndexList->IndexOf(name) >= 0;
}

std::string TfrmMain::ResolveName(const std::string& name) const
{
    const std::string n = LinkToSiteName(name);
    // Relative to the page shown first, then as a path inside the site's
    // root folder, else as a name relative to that root.
    std::string w = RemoveDotDot(CurrentFolder + n);
    if (IsStored(w))
        return w;
    const std::string root = UpperCase(BrowserConfig.SiteRoot);
    w = RemoveDotDot(n.compare(0, root.size(), root) == 0 ? n.substr(root.size()) : n);
    if (IsStored(w) || !IndexList)
        return w;
    // The compile run gathered the names through file-name expansion, which
    // folds "." and every "..": the reference from the page shown, then from
    // the site's root.
    for (const std::string& folder : {CurrentFolder, std::string()}) {
        const std::string folded = CompiledName(folder, n, BrowserConfig.SiteRoot);
        if (!folded.empty() && IsStored(folded))
            return folded;
    }
    return w;
}

// Each pass removes the folder before the first "..", the "..", and the
// character after it. A ".." with no folder before it ends the work.
std::string TfrmMain::RemoveDotDot(const std::string& s)
{
    std::string r = s;
    // Positions below are 1-based, as R[i] is r[i - 1].
    const auto at = [&r](std::size_t i) { return r[i - 1]; };
    for (;;) {
        const std::size_t found = r.find("..");
        if (found == std::string::npos)
            return r;
        const std::size_t p = found + 1;
        std::size_t i = p;
        while (i > 0 && at(i) != '\\')
            --i;
        while (i > 0 && at(i) == '\\')
            --i;
        while (i > 0 && at(i) != '\\')
            --i;
        r.erase(i, p + 2 - i);
        if (i == 0)
            return r;
    }
}

void TfrmMain::ExtractEntry(const std::string& name, TStream& dest)
{
    if (!IndexList || !ArchiveStream)
        return;
    const int i = IndexList->IndexOf(name);
    if (i < 0)
        return;
    // The record's size is not trusted ahead: the stream grows as it is written.
    TArchiveIndex entry;
    entry.Names.push_back(IndexList->Strings(i));
    entry.EntryOffsets.push_back(static_cast<int32_t>(reinterpret_cast<intptr_t>(IndexList->Objects(i))));
    ExtractSiteEntry(*ArchiveStream, entry, 0, dest, *arc);
}

} // namespace browser
