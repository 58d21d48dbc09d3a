// The browser's main window run in the test program: its own Windows and
// temporary folders, a fixture site program as its program file, scripted
// boxes and a recording launcher.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppPaths.h"
#include "C_html.h"
#include "Dialogs.h"
#include "DocModel.h"
#include "DosPath.h"
#include "EnvFor.h"
#include "F_main.h"
#include "Joined.h"
#include "RecordingLauncher.h"
#include "SiteProgram.h"
#include "StreamBytes.h"
#include "ViewerBase.h"
#include "WinApi.h"

namespace browser {

// The main window's inner state and steps that the tests look at.
struct TfrmMainTestAccess {
    explicit TfrmMainTestAccess(TfrmMain& f)
        : IndexList(f.IndexList), ArchiveStream(f.ArchiveStream), ProgramFile(f.ProgramFile), arc(*f.arc),
          BrowserConfig(f.BrowserConfig), DllPath(f.DllPath), TempBase(f.TempBase),
          CurrentFolder(f.CurrentFolder), F(f)
    {
    }

    const std::unique_ptr<TStringList>& IndexList;
    const std::unique_ptr<TqrvMultiFileStream>& ArchiveStream;
    const std::unique_ptr<TFileStream>& ProgramFile;
    TCompressor& arc;
    const TBrowserConfig& BrowserConfig;
    const std::string& DllPath;
    const std::string& TempBase;
    // Set by a test to resolve links against another folder.
    std::string& CurrentFolder;

    TBitmap* RequestImage(const std::string& name, std::string& fileName)
    {
        return F.RequestImage(name, fileName);
    }
    void HTMLBitmapRequest(TPageViewer& sender, const std::string& src, TBitmap*& bitmap, TColor& color)
    {
        F.HTMLBitmapRequest(sender, src, bitmap, color);
    }

private:
    TfrmMain& F;
};

inline TfrmMainTestAccess Inner(TfrmMain& f)
{
    return TfrmMainTestAccess(f);
}

} // namespace browser

// A small page: its title, then the given body.
inline std::string HtmlPage(const std::string& title, const std::string& body)
{
    return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
}

class BrowserFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitViewerBase();
        InitDocModel();
    }

    BrowserFixture()
        : FOldDir(GetCurrentDir()), FWindows("QRV_WINDOWS_DIR", MakeFolder("win")),
          FTemp("TMPDIR", MakeFolder("tmp"))
    {
        const char* const args[] = {"browser"};
        SetCommandLine(1, args);
    }
    ~BrowserFixture() override
    {
        Form.reset();
        QApplication::processEvents();
        SetCurrentDir(FOldDir);
        const char* const args[] = {"test_browser"};
        SetCommandLine(1, args);
    }

    std::string MakeFolder(const std::string& rel)
    {
        Dir.Write(rel + "/.keep", "");
        QFile::remove(QString::fromStdString(Dir.Host(rel + "/.keep")));
        return Dir.Host(rel);
    }

    // Starts the main window on the site program as the running program
    // does: paths from the program file, its folder the working folder; then
    // lets the posted open run.
    browser::TfrmMain& Start(const TSiteProgram& site)
    {
        ComputeProgramPaths(HostToDosPath(site.ExeHost));
        SetCurrentDir(HostToDosPath(site.Folder));
        Form = std::make_unique<browser::TfrmMain>(site.ExeHost);
        Pump();
        return *Form;
    }
    // Gives the loop a few turns.
    static void Pump(int turns = 5)
    {
        for (int i = 0; i < turns; ++i)
            QApplication::processEvents();
    }

    TqrvHTML& Viewer() { return *Form->HTML; }
    std::string Shown() { return Viewer().GetCurrentFile(); }
    std::vector<std::string> History() { return LinesOf(*Viewer().HistoryFiles); }
    // Clicks a link as the viewer reports it.
    void Click(const std::string& link)
    {
        bool handled = false;
        Form->HandleSpotClick(Viewer(), link, handled);
        EXPECT_TRUE(handled);
        Pump();
    }
    // Texts of the boxes asked so far.
    static std::vector<std::string> Boxes(const TDialogScript& script)
    {
        std::vector<std::string> out;
        for (const TModalRequest& r : script.Asked())
            out.push_back(r.Text);
        return out;
    }

    TempFolder Dir;
    std::string FOldDir;
    TEnvFor FWindows;
    TEnvFor FTemp;
    std::unique_ptr<browser::TfrmMain> Form;
};
