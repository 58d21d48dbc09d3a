// The compile run's build: the common root, the browser and the image
// library, the archive, its index, the configuration record and its
// offsets; and the report that ends every run.
//
// The new site program (and data file) are written as new files without a
// name where the file system allows (else under private names) and take
// the output's names only once complete, so a cancelled, failed or killed
// build leaves the previous output as it was. The build holds the output's
// names, so that two builds of one output never mix their files.
#include <QLabel>

#include "AppPaths.h"
#include "C_cfile.h"
#include "Dialogs.h"
#include "DosPath.h"
#include "F_compil.h"
#include "F_errorl.h"
#include "Gauges.h"
#include "MultiFileStream.h"
#include "PlaceFile.h"
#include "QtString.h"
#include "WinApi.h"

namespace {

// Both new files get this prefix and are made in OutputDir itself, so the closing renames stay
// within one folder.
constexpr char NewOutputPrefix[] = "~KVX";

// The listing of an archive, released on every way out.
class TDirectoryScope {
public:
    explicit TDirectoryScope(TCompressor& arc) : FArc(arc) {}
    // The body runs before List is destroyed, so the archive can still reach the entries it has to
    // free.
    ~TDirectoryScope() { FArc.ReleaseDirectory(&List); }
    TDirectoryScope(const TDirectoryScope&) = delete;
    TDirectoryScope& operator=(const TDirectoryScope&) = delete;
    TStringList List;

private:
    TCompressor& FArc;
};

} // namespace

// The label only schedules a repaint; the build steps call ProcessMessages right after this, or
// the text would not appear until the long work was over.
void TfrmCompile::ShowStep(const std::string& text)
{
    pnlText->setText(ToQString(text));
}

void TfrmCompile::SetOutputPaths()
{
    ExePath = FRequest.OutputDir + FRequest.OutputName;
    ArchivePath = FRequest.Choices.Seperate ? ChangeFileExt(ExePath, SiteDbExtension) : ExePath;
}

std::string CommonRootOf(const TStrings& names)
{
    std::string root = names.Get(0);
    for (int i = 1; i < names.Count(); ++i) {
        const std::string s = names.Get(i);
        std::size_t n = 0;
        // Stopping one short of the end of s keeps its last character out of the match, so a name
        // that is the beginning of another is never taken whole.
        while (n < root.size() && n + 1 < s.size() && root[n] == s[n])
            ++n;
        root.resize(n);
    }
    // C:\SITE\INDEX.HTM and C:\SITE\IMG\A.GIF share C:\SITE\I, which is cut back to C:\SITE\.
    // Without a backslash only the first character stays: ABC.HTM and ABD.GIF share AB, which
    // becomes A.
    if (!root.empty()) {
        const std::size_t slash = root.rfind('\\');
        root.resize(slash == std::string::npos ? 1 : slash + 1);
    }
    return root;
}

// Needs the gathered list. The root is kept in the archive object, where CompressFiles and
// FillConfig read it back.
void TfrmCompile::CommonRoot()
{
    arc->SetTargetPath(CommonRootOf(*FileList));
}

void TfrmCompile::CreateBrowser()
{
    ShowStep("Creating Browser...");
    gBar->AddProgress(1);
    Application->ProcessMessages();
    if (!FRequest.cfBrowser || !FRequest.cfDLL)
        throw Exception("The embedded browser is missing");

    TMemoryStream image;
    if (FRequest.Choices.CustomBrowser)
        LoadCustomBrowser(image);
    else
        ExpandEmbeddedBrowser(image);

    TCompFileInMem& library = *FRequest.cfDLL;
    TDllStreamInfo& dll = FConfig.DllInfo;
    dll.Position = CheckedInt32(int64_t{image.Size()} + library.Position);
    dll.CompressedSize = library.CompressedSize;
    dll.FullSize = library.FullSize;
    dll.CheckSum = library.CheckSum;
    dll.CompressMethod = static_cast<uint8_t>(library.CompressMethod);
    dll.CompressID = library.CompressID.substr(0, 3);
    dll.Locked = library.Locked;
    image.Seek(0, soFromEnd);
    library.MemStream().SaveToStream(image);

    HoldOutputNames();
    FNewExe = std::make_unique<TNewFile>(ExePath, NewOutputPrefix);
    image.SaveToStream(FNewExe->Stream());
    FConfig.ArchiveStart = FRequest.Choices.Seperate ? 0 : image.Size();
}

void TfrmCompile::ExpandEmbeddedBrowser(TMemoryStream& image)
{
    TCompFileInMem& packed = *FRequest.cfBrowser;
    TMemoryStream& stored = packed.MemStream();
    stored.SetPosition(packed.Position);
    arc->RunExpandMethod(image, stored, packed.CompressedSize, packed.FullSize,
                         static_cast<uint32_t>(packed.CheckSum), packed.CompressMethod, packed.CompressID,
                         packed.Locked);
}

void TfrmCompile::LoadCustomBrowser(TMemoryStream& image)
{
    try {
        image.LoadFromFile(CustomBrowserPath);
        // Only a failure to open the file leads to the default browser; an error of another type
        // leaves this method and ends the build.
        return;
    } catch (const EFOpenError&) {
    }
    MessageDlg("Custom browser not found.\n\nUsing default browser.", mtConfirmation, TMsgDlgButtons{mbOK},
               0);
    image.Clear();
    ExpandEmbeddedBrowser(image);
}

void TfrmCompile::CompressFiles()
{
    arc->OnCheckFile = [this](std::string& filepath, TCProcessMode mode) { ArcCheckFile(filepath, mode); };
    {
        std::unique_ptr<TqrvMultiFileStream> out;
        if (FRequest.Choices.Seperate) {
            FNewDb = std::make_unique<TNewFile>(ArchivePath, NewOutputPrefix);
            out = std::make_unique<TqrvMultiFileStream>(FNewDb->Stream());
        } else {
            out = std::make_unique<TqrvMultiFileStream>(FNewExe->Stream());
        }
        arc->CompressFileList(*out, *FileList, FRequest.Choices.Method);
    }
    if (ModalResult() == mrCancel)
        return;
    // The start page must be the first stored file: a browser opens entry
    // one, which would otherwise be any picture or page.
    if (FileList->Count() == 0 || FileList->Get(0) != arc->StoredName(FStartPage))
        throw Exception("Could not store the start page " + FStartPage);
}

void TfrmCompile::ArcCheckFile(std::string& filepath, TCProcessMode /*mode*/)
{
    ShowStep("Compiling " + LowerCase(filepath));
    gBar->AddProgress(1);
    Application->ProcessMessages();
    if (ModalResult() == mrCancel)
        filepath = CheckFileStop;
}

void TfrmCompile::WriteIndex()
{
    ShowStep("Checking Compiled HTML...");
    gBar->AddProgress(1);
    Application->ProcessMessages();
    TqrvMultiFileStream out(FRequest.Choices.Seperate ? FNewDb->Stream() : FNewExe->Stream());
    out.SetBase(FConfig.ArchiveStart);
    TDirectoryScope directory(*arc);
    arc->ReadArchiveDirectory(out, directory.List);
    const TArchiveIndex index = IndexFromDirectory(directory.List);
    FConfig.IndexOffset = out.Size();
    out.Seek(0, soFromEnd);
    WriteArchiveIndex(out, index);
}

void TfrmCompile::FillConfig()
{
    ShowStep("Configuring Browser...");
    gBar->AddProgress(1);
    Application->ProcessMessages();
    FConfig.ArchiveName = ExtractFileName(ArchivePath);
    FConfig.SiteRoot = arc->TargetPath();
    FConfig.StartPage = FileList->Get(0);
    const TBuildChoices& choices = FRequest.Choices;
    FConfig.MaximizedWindow = choices.Maximize;
    FConfig.ShowMenus = choices.Menus;
    FConfig.ShowWindowFrame = choices.Frame;
    const bool nav = choices.NavButtons;
    FConfig.BackButton = nav && choices.Back;
    FConfig.ForwardButton = nav && choices.Forward;
    FConfig.HomeButton = nav && choices.Home;
    FConfig.RefreshButton = nav && choices.Refresh;
    FConfig.PrintButton = nav && choices.Print;
    FConfig.FontButton = nav && choices.Font;
    WriteConfigBlock();
    AppendConfigOffset();
}

void TfrmCompile::WriteConfigBlock()
{
    arc->OnCheckFile = nullptr;
    TqrvMultiFileStream out(FNewExe->Stream());
    FConfigOffset = out.Base;
    WriteConfigStream(out, FConfig, *arc);
    WriteConfigOffset(out, FConfigOffset);
}

void TfrmCompile::AppendConfigOffset()
{
    TqrvMultiFileStream out(FNewExe->Stream());
    out.Seek(0, soFromEnd);
    WriteConfigOffset(out, FConfigOffset);
}

// Holds the program's name and its data file's for the rest of the run, and
// removes what builds of them killed while placing their files left.
void TfrmCompile::HoldOutputNames()
{
    std::vector<std::string> names{ExePath};
    const std::string db = ChangeFileExt(ExePath, SiteDbExtension);
    if (!SameText(db, ExePath))
        names.push_back(db);
    for (const std::string& name : names) {
        std::unique_ptr<TNameHold> hold = TNameHold::TryHold(name);
        if (!hold)
            throw EFCreateError(name + ": in use by another build");
        FHolds.push_back(std::move(hold));
    }
    for (const std::string& name : names)
        RemoveLeftNewFiles(name, NewOutputPrefix);
}

// Both targets are checked first; then the data file, then the program,
// each replacing its old file in one step (also a site program that runs).
void TfrmCompile::PutOutputInPlace()
{
    for (const TNewFile* file : {FNewDb.get(), FNewExe.get()}) {
        if (!file)
            continue;
        const std::string blocker = ReplaceBlocker(file->Target());
        if (!blocker.empty())
            throw EFCreateError(file->Target() + ": " + blocker);
    }
    if (FNewDb)
        FNewDb->Place(TPlaceMode::Replace);
    FNewExe->Place(TPlaceMode::Replace);
}

void TfrmCompile::DeleteNewOutput()
{
    FNewExe.reset();
    FNewDb.reset();
    FHolds.clear();
}

void TfrmCompile::ReportResult(bool failed)
{
    ShowStep("Compile Complete");
    gBar->AddProgress(1);
    const std::string title = FRequest.CheckOnly ? "Site Check" : "Compile Results";
    const std::string text = FRequest.CheckOnly ? "Checked OK" : "Compiled OK.  Run your site?";
    if (FMessages->Count() > 0) {
        ShowCompileMessages(*FMessages, Result());
        return;
    }
    if (ModalResult() == mrCancel || failed)
        return;
    if (FRequest.CheckOnly) {
        Application->MessageBox(text, title, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (Application->MessageBox(text, title, MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2) == IDYES)
        RunCommand(ExePath, SW_SHOWNORMAL);
}
