// The Compile Messages window: the run's messages grouped by page, with OK,
// Run (after a complete build), Print and Copy.
#pragma once

#include <memory>
#include <string>

#include "Classes.h"
#include "F_compil.h"
#include "Forms.h"

class QFrame;
class QLabel;
class QPlainTextEdit;
class TGauge;
class TPrintDialog;
class TqrvWebBtn;

class TfrmCompErrs : public TForm {
public:
    // Result is how the reported run ended: Run starts its program after a
    // complete build.
    explicit TfrmCompErrs(const TCompileResult& result, QWidget* parent = nullptr);
    ~TfrmCompErrs() override;

    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    QFrame* Panel4 = nullptr;
    QFrame* Bevel1 = nullptr;
    TqrvWebBtn* btnOK = nullptr;
    TqrvWebBtn* btnRun = nullptr;
    TqrvWebBtn* btnPrint = nullptr;
    TqrvWebBtn* btnCopy = nullptr;
    QPlainTextEdit* MmoList = nullptr;
    QFrame* pnlProgress = nullptr;
    QLabel* Panel5 = nullptr;
    TGauge* gBar = nullptr;

    // The report of (page, message) pairs.
    void FillList(const TStrings& messages);

    void ControlClick(QObject* sender);
    void CopyList();
    void PrintList();
    void PrintLines();

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    // The main window's print dialog; one of the window's own without a
    // main window.
    TPrintDialog& PrintDialog();

    TCompileResult FResult;
    std::unique_ptr<TPrintDialog> FOwnPrintDialog;
};

// Shows the messages in a new window, modally; its modal result.
int ShowCompileMessages(const TStrings& messages, const TCompileResult& result);
