/*
 * Shows a run's messages in a modal window, from which the user can start the built program or
 * print or copy the list. ShowCompileMessages creates the form from the run's result, has the memo
 * filled with the grouped messages and waits until the window closes. Printing and copying both
 * read the memo, not the message list, so they give the text as the window shows it. The buttons
 * share one click handler that tells them apart by pointer. The form keeps its own copy of the
 * result.
 */
#include "F_errorl.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QVBoxLayout>
#include <memory>

#include "AppPaths.h"
#include "C_webbtn.h"
#include "Clipbrd.h"
#include "Dialogs.h"
#include "F_compil.h"
#include "F_main.h"
#include "Gauges.h"
#include "MainRoutines.h"
#include "Printers.h"
#include "QtString.h"
#include "ScopeExit.h"
#include "Screen.h"
#include "WinApi.h"

namespace {

TqrvWebBtn* MakeButton(QWidget* parent, const char* name, const char* caption, const char* hint,
                       const char* glyph)
{
    TqrvWebBtn* b = NewWebButton(parent, name, caption, glyph);
    // A null hint means a button without one; OK and Print are made that way.
    if (hint)
        b->SetHint(hint);
    b->setFixedSize(50, 46);
    return b;
}

// The memo's updates suspended for a scope.
class TUpdatesScope {
public:
    // Scopes on one widget must not be nested: the destructor turns updates on without regard to
    // their earlier state, so the inner scope's end would already let the widget repaint.
    explicit TUpdatesScope(QWidget* w) : FWidget(w) { FWidget->setUpdatesEnabled(false); }
    ~TUpdatesScope() { FWidget->setUpdatesEnabled(true); }
    TUpdatesScope(const TUpdatesScope&) = delete;
    TUpdatesScope& operator=(const TUpdatesScope&) = delete;

private:
    QWidget* FWidget;
};

} // namespace

TfrmCompErrs::TfrmCompErrs(const TCompileResult& result, QWidget* parent) : TForm(parent), FResult(result)
{
    setObjectName(QStringLiteral("frmCompErrs"));
    SetCaption("Compile Messages");
    resize(580, 380);
    HelpContext = 1;
    setFont(QFont(QStringLiteral("Arial")));

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* left = new QVBoxLayout(Panel1);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    Panel2 = new QFrame(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* memoBox = new QVBoxLayout(Panel2);
    memoBox->setContentsMargins(4, 4, 4, 4);
    MmoList = new QPlainTextEdit(Panel2);
    MmoList->setObjectName(QStringLiteral("MmoList"));
    MmoList->setReadOnly(true);
    MmoList->setLineWrapMode(QPlainTextEdit::NoWrap);
    MmoList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MmoList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont mono(QStringLiteral("Courier New"));
    mono.setPixelSize(12);
    mono.setStyleHint(QFont::TypeWriter);
    MmoList->setFont(mono);
    memoBox->addWidget(MmoList);
    // The memo has the stretch and the progress panel a fixed height. While hidden, the panel
    // takes no room in the layout, so the memo shrinks only during printing.
    left->addWidget(Panel2, 1);

    pnlProgress = new QFrame(Panel1);
    pnlProgress->setObjectName(QStringLiteral("pnlProgress"));
    pnlProgress->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlProgress->setFixedHeight(32);
    auto* progress = new QHBoxLayout(pnlProgress);
    progress->setContentsMargins(6, 4, 6, 4);
    Panel5 = new QLabel(QStringLiteral("Printing ..."), pnlProgress);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    progress->addWidget(Panel5);
    gBar = new TGauge(pnlProgress);
    gBar->setObjectName(QStringLiteral("gBar"));
    gBar->SetShowText(false);
    gBar->SetForeColor(clHighlight);
    gBar->setFixedHeight(16);
    progress->addWidget(gBar, 1);
    pnlProgress->hide();
    left->addWidget(pnlProgress);
    outer->addWidget(Panel1, 1);

    Panel4 = new QFrame(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFixedWidth(58);
    auto* right = new QHBoxLayout(Panel4);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    Bevel1 = new QFrame(Panel4);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    right->addWidget(Bevel1);
    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(3, 4, 3, 4);
    btnOK = MakeButton(Panel4, "btnOK", "OK", nullptr, "check");
    btnRun = MakeButton(Panel4, "btnRun", "Run", "Run compiled browser", "run");
    btnPrint = MakeButton(Panel4, "btnPrint", "Print", nullptr, "print");
    btnCopy = MakeButton(Panel4, "btnCopy", "Copy", "Copy to clipboard", "copy");
    for (TqrvWebBtn* b : {btnOK, btnRun, btnPrint, btnCopy}) {
        buttons->addWidget(b);
        // The button is captured by value, since the loop variable is gone by the time a click
        // arrives.
        connect(b, &QAbstractButton::clicked, this, SafeHandler([this, b] { ControlClick(b); }));
    }
    buttons->addStretch(1);
    right->addLayout(buttons);
    outer->addWidget(Panel4);

    // Stays last: FormCreate sets the state of btnRun, which must exist by then.
    DoCreate();
}

TfrmCompErrs::~TfrmCompErrs()
{
    DoDestroy();
}

void TfrmCompErrs::FormCreate()
{
    // Only a run that ended with a complete program offers to start it, as ControlClick does not
    // check CompiledOK again.
    btnRun->SetEnabled(FResult.CompiledOK);
}

void TfrmCompErrs::FormShow()
{
    CenterOnScreen(*this);
}

// Messages come as page, text, page, text. A heading is written only where the page changes: (A,
// x), (A, y), (B, z) gives "In A:", x, y, an empty line, "In B:", z. Equal pages that do not
// follow each other get a heading each time.
void TfrmCompErrs::FillList(const TStrings& messages)
{
    QStringList lines;
    // Text already in the memo is kept and the new report goes below it. An empty memo is left
    // out, because splitting an empty string yields one empty line and the report would then not
    // begin with its heading.
    if (!MmoList->document()->isEmpty())
        lines = MmoList->toPlainText().split(QLatin1Char('\n'));
    // Starts empty, so leading messages without a page name, those about opening the start page,
    // stand without a heading.
    std::string last;
    // The bound of Count() - 1 keeps Get(i + 1) inside the list: with three entries only the pair
    // 0, 1 is read, and with none the loop does not start.
    for (int i = 0; i < messages.Count() - 1; i += 2) {
        const std::string page = messages.Get(i);
        if (page != last) {
            if (!lines.isEmpty())
                lines.append(QString());
            lines.append(ToQString("In " + page + ":"));
            last = page;
        }
        lines.append(ToQString("    " + messages.Get(i + 1)));
    }
    // Set at once with the caret at the start: the window opens at its
    // first line, scrolled to the left.
    MmoList->setPlainText(lines.join(QLatin1Char('\n')));
    MmoList->moveCursor(QTextCursor::Start);
    MmoList->horizontalScrollBar()->setValue(0);
    MmoList->verticalScrollBar()->setValue(0);
}

void TfrmCompErrs::ControlClick(QObject* sender)
{
    if (sender == btnOK)
        SetModalResult(mrOk);
    else if (sender == btnRun)
        RunCommand(FResult.ExePath, SW_SHOWNORMAL);
    else if (sender == btnPrint)
        PrintList();
    else if (sender == btnCopy)
        CopyList();
}

// Copies the selection, or the whole report if nothing is selected. In the second case the memo is
// selected for a moment with its painting suspended, and the caret then returns to its old place.
void TfrmCompErrs::CopyList()
{
    TUpdatesScope updates(MmoList);
    QTextCursor cursor = MmoList->textCursor();
    // Taken before the select below, which moves the cursor's position to the end of the document.
    const int caret = cursor.position();
    const bool all = !cursor.hasSelection();
    if (all) {
        cursor.select(QTextCursor::Document);
        MmoList->setTextCursor(cursor);
    }
    // The fragment's plain text has ordinary line breaks; the cursor's selectedText would give
    // Unicode paragraph separators instead.
    Clipboard().SetAsText(FromQString(cursor.selection().toPlainText()));
    if (all) {
        cursor.setPosition(caret);
        MmoList->setTextCursor(cursor);
    }
}

void TfrmCompErrs::PrintList()
{
    if (!PrintDialog().Execute())
        return;
    TCursorScope cursor(crHourGlass);
    // PrintLines reports block numbers counted from 0, so the last one must equal the maximum:
    // three lines give a maximum of 2, reached at the third.
    gBar->SetMaxValue(MmoList->document()->blockCount() - 1);
    gBar->SetProgress(0);
    pnlProgress->show();
    // Hides the panel also when printing throws.
    TScopeExit hideProgress([this] { pnlProgress->hide(); });
    PrintLines();
}

TPrintDialog& TfrmCompErrs::PrintDialog()
{
    if (frmMain)
        return frmMain->dlgPrint;
    // Made at the first use and kept, so later prints from this window use the same dialog.
    if (!FOwnPrintDialog)
        FOwnPrintDialog = std::make_unique<TPrintDialog>(this);
    return *FOwnPrintDialog;
}

void TfrmCompErrs::PrintLines()
{
    TPrinter& printer = Printer();
    printer.SetTitle("QRV korvanix Error List");
    TPrinterText text(printer);
    text.Rewrite();
    try {
        const QTextDocument* doc = MmoList->document();
        // The memo does not wrap, and each line of the report is one text block, printed as one
        // line.
        for (int i = 0; i < doc->blockCount(); ++i) {
            gBar->SetProgress(i);
            text.WriteLn(FromQString(doc->findBlockByNumber(i).text()));
        }
    } catch (...) {
        // The printer text is closed on failure too, before the error goes on to the caller.
        text.Close();
        throw;
    }
    text.Close();
}

int ShowCompileMessages(const TStrings& messages, const TCompileResult& result)
{
    auto form = std::make_unique<TfrmCompErrs>(result);
    // Filled before it is shown, since ShowModal returns only once the window has closed.
    form->FillList(messages);
    return form->ShowModal();
}
