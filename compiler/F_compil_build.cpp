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

constexpr char NewOutputPrefix[] = "~KVX";

// The listing of an archive, released on every way out.
class TDirectoryScope {
public:
    explicit TDirectoryScope(TCompressor& arc) : FArc(arc) {}
    ~TDirectoryScope() { FArc.ReleaseDirectory(&List); }
    TDirectoryScope(const TDirectoryScope&) = delete;
    TDirectoryScope& operator=(const TDirectoryScope&) = delete;
    TStringList List;

private:
    TCompressor& FArc;
};

} // namespace

void TfrmCompile::ShowStep(const std::string& text)
{
    pnlText->setText(ToQString(text));
}

void TfrmCompile::SetOutputPaths()
{
    ExePath = OutputDir + OutputName;
    ArchivePath = Choices.Seperate ? ChangeFileExt(ExePath, SiteDbExtension) : ExePath;
}

std::string CommonRootOf(const TStrings& names)
{
    std::string root = names.Get(0);
    for (int i = 1; i < names.Count(); ++i) {
        const std::string s = names.Get(i);
        std::size_t n = 0;
        while (n < root.size() && n + 1 < s.size() && root[n] == s[n])
            ++n;
        root.resize(n);
    }
    if (!root.empty()) {
        const std::size_t slash = root.rfind('\\');
        root.resize(slash == std::string::npos ? 1 : slash + 1);
    }
    return root;
}

void TfrmCompile::CommonRoot()
{
    arc->SetTargetPath(CommonRootOf(*FileList));
}

void TfrmCompile::CreateBrowser()
{
    ShowStep("Creating Browser...");
    gBar->AddProgress(1);
    Application->ProcessMessages();
    if (!cfBrowser || !cfDLL)
        throw Exception("The embedded browser is missing");

    TMemoryStream image;
    if (Choices.CustomBrowser)
        LoadCustomBrowser(image);
    else
        ExpandEmbeddedBrowser(image);

    TDllStreamInfo& dll = FConfig.DllInfo;
    dll.Position = CheckedInt32(int64_t{image.Size()} + cfDLL->Position);
    dll.CompressedSize = cfDLL->CompressedSize;
    dll.FullSize = cfDLL->FullSize;
    dll.CheckSum = cfDLL->CheckSum;
    dll.CompressMethod = static_cast<uint8_t>(cfDLL->CompressMethod);
    dll.CompressID = cfDLL->CompressID.substr(0, 3);
    dll.Locked = cfDLL->Locked;
    image.Seek(0, soFromEnd);
    cfDLL->MemStream().SaveToStream(image);

    HoldOutputNames();
    FNewExe = std::make_unique<TNewFile>(ExePath, NewOutputPrefix);
    image.SaveToStream(FNewExe->Stream());
    FConfig.ArchiveStart = Choices.Seperate ? 0 : image.Size();
}

void TfrmCompile::ExpandEmbeddedBrowser(TMemoryStream& image)
{
    TMemoryStream& stored = cfBrowser->MemStream();
    stored.SetPosition(cfBrowser->Position);
    arc->RunExpandMethod(image, stored, cfBrowser->CompressedSize, cfBrowser->FullSize,
                         static_cast<uint32_t>(cfBrowser->CheckSum), cfBrowser->CompressMethod,
                         cfBrowser->CompressID, cfBrowser->Locked);
}

void TfrmCompile::LoadCustomBrowser(TMemoryStream& image)
{
    try {
        image.LoadFromFile(CustomBrowserPath);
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
        if (Choices.Seperate) {
            FNewDb = std::make_unique<TNewFile>(ArchivePath, NewOutputPrefix);
            out = std::make_unique<TqrvMultiFileStream>(FNewDb->Stream());
        } else {
            out = std::make_unique<TqrvMultiFileStream>(FNewExe->Stream());
        }
        arc->CompressFileList(*out, *FileList, Choices.Method);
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
    TqrvMultiFileStream out(Choices.Seperate ? FNewDb->Stream() : FNewExe->Stream());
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
    FConfig.MaximizedWindow = Choices.Maximize;
    FConfig.ShowMenus = Choices.Menus;
    FConfig.ShowWindowFrame = Choices.Frame;
    const bool nav = Choices.NavButtons;
    FConfig.BackButton = nav && Choices.Back;
    FConfig.ForwardButton = nav && Choices.Forward;
    FConfig.HomeButton = nav && Choices.Home;
    FConfig.RefreshButton = nav && Choices.Refresh;
    FConfig.PrintButton = nav && Choices.Print;
    FConfig.FontButton = nav && Choices.Font;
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
    const std::string title = CheckOnly ? "Site Check" : "Compile Results";
    const std::string text = CheckOnly ? "Checked OK" : "Compiled OK.  Run your site?";
    if (FMessages->Count() > 0) {
        ShowCompileMessages(*FMessages, *this);
        return;
    }
    if (ModalResult() == mrCancel || failed)
        return;
    if (CheckOnly) {
        Application->MessageBox(text, title, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (Application->MessageBox(text, title, MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2) == IDYES)
        RunCommand(ExePath, SW_SHOWNORMAL);
}
