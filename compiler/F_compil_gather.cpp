// The compile run's first phase: gathering the site's files breadth first
// from the start page, and the run's messages.
#include <QLabel>
#include <QPlainTextEdit>

#include "AppPaths.h"
#include "C_html.h"
#include "DosPath.h"
#include "F_compil.h"
#include "Gauges.h"
#include "QtString.h"
#include "ScopeExit.h"

void TfrmCompile::GatherFiles()
{
    gSpin->show();
    pnlText->setText(QStringLiteral("Checking Files..."));
    FileList->Clear();
    FPageQueue = std::make_unique<std::deque<TQueuedPage>>();
    TScopeExit dropQueue([this] { FPageQueue.reset(); });

    const std::string start = FEntireSite ? FRequest.HomePage : FRequest.ViewerCurrentFile;
    FPageOfLinks.clear();
    AddLink(start);
    // A start page that is no page (not a site file, a web address, a
    // picture, an .HTML name that is never opened) would give a check that
    // checked nothing and a site program without a page.
    FStartIsPage = !FPageQueue->empty();
    FStartPage = FStartIsPage ? FPageQueue->front().Name : std::string();
    if (!FStartIsPage) {
        FMessages->Add(start);
        FMessages->Add("Start page is not an HTML page: " + start);
    }

    bool stopped = false;
    while (!FPageQueue->empty()) {
        ProcessPage();
        // Also after pages without links: Cancel is seen within one period.
        TurnMessageLoopWhenDue();
        if (ModalResult() == mrCancel) {
            stopped = true;
            break;
        }
    }
    FPageQueue.reset();
    if (stopped || FRequest.CheckOnly)
        return;
    gSpin->hide();
    gBar->SetProgress(0);
    gBar->SetMaxValue(FileList->Count() + 4);
    gBar->show();
    TurnMessageLoop();
}

void TfrmCompile::ProcessPage()
{
    const TQueuedPage page = FPageQueue->front();
    FPageQueue->pop_front();
    FPageOfLinks = page.FoundOn;
    const bool opened = LoadSitePage(page.Name);
    if (!opened)
        return;
    FPageOfLinks = page.Name;
    TSectionList* doc = CompileViewer->GetDocument();
    if (doc->BackgroundName && !doc->BackgroundName->empty())
        AddLink(*doc->BackgroundName);
    WalkBlocks(*doc);
    WalkImageMaps(doc->ImageMaps);
}

bool TfrmCompile::LoadSitePage(const std::string& name)
{
    try {
        const std::string folder = ExtractFilePath(name);
        if (!folder.empty())
            ChDir(folder);
        CompileViewer->OpenHtmlFile(name);
    } catch (...) {
        AddMessage("Could not find file " + name);
    }
    return CompileViewer->GetCurrentFile() == name;
}

void TfrmCompile::AddLink(const std::string& link)
{
    if (link.empty() || link[0] == '#')
        return;
    std::string name = link.substr(0, link.find('#'));
    if (!IsSiteFileType(name))
        return;
    if (HasWebScheme(name)) {
        LogTestLine(name);
    } else {
        name = ExpandFileName(LinkToSiteName(name));
        if (!FileList->Holds(name)) {
            if (FileList->Count() >= TSiteFileList::MaxNames)
                throw Exception("Too many files - 16000 file lmit reached");
            FileList->Add(name);
            if (ExtractFileExt(name) == ".HTM")
                FPageQueue->push_back({name, FPageOfLinks});
        }
    }
    StepSpinner();
    TurnMessageLoopWhenDue();
}

void TfrmCompile::StepSpinner()
{
    if (gSpin->Progress() >= gSpin->MaxValue()) {
        const TColor fore = gSpin->ForeColor();
        gSpin->SetForeColor(gSpin->BackColor());
        gSpin->SetBackColor(fore);
        gSpin->SetProgress(0);
    } else {
        gSpin->AddProgress(1);
    }
}

void TfrmCompile::WalkSection(TSection& section)
{
    if (section.InlineImages)
        for (int i = 0; i < section.InlineImages->Count(); ++i)
            AddLink(section.InlineImages->Image(i)->SrcName.value_or(std::string()));
    if (FEntireSite && section.FontRuns)
        for (int i = 0; i < section.FontRuns->Count(); ++i) {
            const TFontObj* run = section.FontRuns->Run(i);
            AddLink(run->LinkDest ? run->LinkDest->Href : std::string());
        }
}

// Text blocks and tables of a cell, in order.
void TfrmCompile::WalkBlocks(TCell& blocks)
{
    for (int i = 0; i < blocks.Count(); ++i) {
        TSectionBase* block = blocks.Block(i);
        if (auto* section = dynamic_cast<TSection*>(block))
            WalkSection(*section);
        else if (auto* table = dynamic_cast<ThtmlTable*>(block))
            WalkTable(*table);
    }
}

// Every cell's body, and the caption too: its pictures and links belong to
// the site as much as the cells' do.
void TfrmCompile::WalkTable(ThtmlTable& table)
{
    const bool caption = table.CaptionCell && table.CaptionCell->Body;
    if (caption && table.CaptionOnTop)
        WalkBlocks(*table.CaptionCell->Body);
    for (int r = 0; r < table.TableRows.Count(); ++r) {
        const TCellList* row = table.Row(r);
        for (int c = 0; c < row->Count(); ++c) {
            TCellObj* cell = row->Cell(c);
            if (cell && cell->Body)
                WalkBlocks(*cell->Body);
        }
    }
    if (caption && !table.CaptionOnTop)
        WalkBlocks(*table.CaptionCell->Body);
}

void TfrmCompile::WalkImageMaps(TFreeList& maps)
{
    if (!FEntireSite)
        return;
    for (int i = 0; i < maps.Count(); ++i) {
        const TMapItem* map = maps.At<TMapItem>(i);
        for (int j = 0; j < map->AreaHrefs.Count(); ++j) {
            const std::string href = map->AreaHrefs.Get(j);
            if (!href.empty())
                AddLink(href);
        }
    }
}

// Messages stand under the page on which the failing link was found (empty
// for the start page), so the user looks for it in the right place.
void TfrmCompile::AddMessage(const std::string& text)
{
    FMessages->Add(FPageOfLinks);
    FMessages->Add(text);
}

void TfrmCompile::LogTestLine(const std::string& text)
{
    if (!FTesting)
        return;
    try {
        mmoMsg->appendPlainText(ToQString(text));
    } catch (...) {
    }
}
