// A compile dialog over fixture sites in a temporary folder, with its own
// embedded browser and image library, run as a user runs it: the dialog's
// own loop, the boxes answered by a script, starts recorded.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "AppPaths.h"
#include "Buttons.h"
#include "C_cfile.h"
#include "Dialogs.h"
#include "F_compil.h"
#include "Joined.h"
#include "RecordingLauncher.h"
#include "SampleBytes.h"
#include "SiteFormat.h"
#include "TempFolder.h"
#include "WinApi.h"

// A left click as a user gives it: press and release inside the widget.
inline void ClickWidget(QWidget* w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    const QPointF global = w->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

class CompileFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        BrowserBytes = SampleBytes(20000, 1, TSampleKind::HalfNoise);
        DllBytes = SampleBytes(9000, 2, TSampleKind::HalfNoise);
        Tmp.Write("packed/browser.exe", BrowserBytes);
        Tmp.Write("packed/PIXLOADR.DLL", DllBytes);
        Packed = std::make_unique<TComponent>(nullptr);
        Browser = new TCompFileInMem(Packed.get());
        Browser->SetFileName(Tmp.Dos("packed/browser.exe"));
        Dll = new TCompFileInMem(Packed.get());
        Dll->SetFileName(Tmp.Dos("packed/PIXLOADR.DLL"));
        Tmp.Write("prog/.keep", "");
        SavedProgramDir = ProgramDir;
        SavedCustom = CustomBrowserPath;
        ProgramDir = Tmp.Dos("prog") + "\\";
        CustomBrowserPath = ProgramDir + "BROWSER\\BROWSER.EXE";
        Tmp.Write(OutFolder + "/.keep", "");

        Form = std::make_unique<TfrmCompile>();
        Request.cfBrowser = Browser;
        Request.cfDLL = Dll;
        Request.OutputDir = Tmp.Dos(OutFolder) + "\\";
        Request.OutputName = "SITE.EXE";
        // A turn of the loop after every step, so a test can act at any.
        Request.TurnPeriod = std::chrono::milliseconds(0);
    }
    void TearDown() override
    {
        Form.reset();
        Script.reset();
        ProgramDir = SavedProgramDir;
        CustomBrowserPath = SavedCustom;
    }

    // Runs the dialog on Start with Request; Answers queues what the run's boxes and
    // windows answer, after the dialog's own loop.
    bool Compile(const std::string& start, bool entireSite, bool checkOnly,
                 const std::function<void(TDialogScript&)>& answers)
    {
        Request.CompileType = entireSite ? TCompileType::ctEntireSite : TCompileType::ctThisPage;
        Request.CheckOnly = checkOnly;
        Request.HomePage = start;
        Request.ViewerCurrentFile = start;
        Script.reset();
        Script = std::make_unique<TDialogScript>();
        Script->RunForm(60000);
        if (answers)
            answers(*Script);
        const bool ok = Form->RunCompileDialog(Request);
        EXPECT_EQ(Script->Pending(), 0u) << "answers left";
        return ok;
    }

    // Clicks Cancel once Done says so, checked at every turn of the loop.
    void CancelWhen(std::function<bool()> done)
    {
        auto* timer = new QTimer(Form.get());
        QObject::connect(timer, &QTimer::timeout, Form.get(), [this, timer, done] {
            if (done()) {
                timer->stop();
                ClickWidget(Form->BitBtn1);
            }
        });
        timer->start(0);
    }

    std::vector<std::string> Names() const { return LinesOf(Form->Files()); }
    std::vector<std::string> Messages() const { return LinesOf(Form->LastMessages()); }
    // The boxes of the script, as "caption|text".
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> v;
        for (const TModalRequest& r : Script->Asked())
            if (r.Kind == TModalKind::MessageBox || r.Kind == TModalKind::MessageDlg)
                v.push_back(r.Caption + "|" + r.Text);
        return v;
    }
    std::string Out(const std::string& name) const { return Tmp.Read(OutFolder + "/" + name); }
    // The files of the output folder, but the marker.
    std::vector<std::string> OutFiles() const
    {
        std::vector<std::string> v;
        for (const auto& e : std::filesystem::directory_iterator(Tmp.Host(OutFolder)))
            if (e.path().filename() != ".keep")
                v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }

    TempFolder Tmp;
    // A folder name with a blank and a dollar sign.
    const std::string OutFolder = "out dir $x";
    std::string BrowserBytes, DllBytes;
    std::unique_ptr<TComponent> Packed;
    TCompFileInMem* Browser = nullptr;
    TCompFileInMem* Dll = nullptr;
    std::unique_ptr<TfrmCompile> Form;
    // The run's inputs; a test changes what it needs before Compile.
    TCompileRequest Request;
    std::unique_ptr<TDialogScript> Script;
    TRecordingLauncher Launcher;
    std::string SavedProgramDir, SavedCustom;
};
