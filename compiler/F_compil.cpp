// The compile dialog: its controls and handlers, how a run starts, and the
// run's overall order with its clean-up.
#include "F_compil.h"

#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScreen>

#include "Buttons.h"
#include "C_html.h"
#include "DosPath.h"
#include "Gauges.h"
#include "PlaceFile.h"
#include "QtString.h"

// Set by the first dialog constructed and cleared when that one is destroyed.
TfrmCompile* frmCompile = nullptr;

// ---- The list of gathered names ---------------------------------------------

bool TSiteFileList::Holds(const std::string& name) const
{
    return FNames.count(UpperCase(name)) != 0;
}

// Counts the entries whose upper-case forms are equal. With A.HTM and a.htm listed the count is 2;
// deleting one leaves 1, so Holds stays true until the second goes. Lowering a name that is not
// counted does nothing.
void TSiteFileList::Tally(const std::string& s, int delta)
{
    const std::string key = UpperCase(s);
    auto it = FNames.find(key);
    if (delta > 0) {
        if (it == FNames.end())
            FNames.emplace(key, delta);
        else
            it->second += delta;
    } else if (it != FNames.end() && (it->second += delta) <= 0) {
        FNames.erase(it);
    }
}

void TSiteFileList::Changed()
{
    if (OnChange)
        OnChange(*this);
}

void TSiteFileList::Put(int index, const std::string& s)
{
    // The old name must be read before it is overwritten, or its count could not be lowered. The
    // counts change only after the base call returns, so an exception there leaves them as they
    // were.
    const std::string old = Get(index);
    TStringList::Put(index, s);
    Tally(old, -1);
    Tally(s, 1);
    Changed();
}

void TSiteFileList::Insert(int index, const std::string& s)
{
    TStringList::Insert(index, s);
    Tally(s, 1);
    Changed();
}

void TSiteFileList::Delete(int index)
{
    const std::string old = Get(index);
    TStringList::Delete(index);
    Tally(old, -1);
    Changed();
}

void TSiteFileList::Clear()
{
    TStringList::Clear();
    FNames.clear();
    Changed();
}

// Goes through Insert, which does the counting and the notification; doing either here as well
// would count the name twice.
int TSiteFileList::Add(const std::string& s)
{
    const int index = Count();
    Insert(index, s);
    return index;
}

// The hash answers for names that are absent, so the list is searched only when there is something
// to find.
int TSiteFileList::IndexOf(const std::string& s) const
{
    return Holds(s) ? TStringList::IndexOf(s) : -1;
}

// ---- The dialog -----------------------------------------------------------------

TfrmCompile::TfrmCompile(QWidget* parent) : TForm(parent), arc(std::make_unique<TCompressor>())
{
    setObjectName(QStringLiteral("frmCompile"));
    SetCaption("Compiling...");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);
    setFixedSize(362, 135);

    pnlText = new QLabel(this);
    pnlText->setObjectName(QStringLiteral("pnlText"));
    pnlText->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlText->setAlignment(Qt::AlignCenter);
    pnlText->setGeometry(8, 8, 346, 29);

    gSpin = new TGauge(this);
    gSpin->setObjectName(QStringLiteral("gSpin"));
    gSpin->setGeometry(166, 48, 30, 30);
    gSpin->SetKind(gkPie);
    gSpin->SetShowText(false);
    gSpin->SetBorderStyle(gbsNone);
    gSpin->SetForeColor(clWhite);
    gSpin->SetBackColor(clNavy);
    gSpin->SetMaxValue(200);
    gSpin->hide();

    gBar = new TGauge(this);
    gBar->setObjectName(QStringLiteral("gBar"));
    gBar->setGeometry(20, 55, 321, 17);
    gBar->SetShowText(false);
    gBar->SetForeColor(clNavy);
    gBar->hide();

    BitBtn1 = new TBitBtn(this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->SetKind(bkCancel);
    BitBtn1->setGeometry(143, 96, 77, 27);
    SetCancelButton(BitBtn1);

    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    lblCount->setAlignment(Qt::AlignCenter);
    // This label and the message box below it lie under the fixed height of 135 and are out of
    // sight in a normal run; only testing enlarges the dialog.
    lblCount->setGeometry(0, 140, 362, 17);

    lblTesting = new QLabel(this);
    lblTesting->setObjectName(QStringLiteral("lblTesting"));
    lblTesting->setGeometry(0, 0, 7, 7);
    lblTesting->installEventFilter(this);

    mmoMsg = new QPlainTextEdit(this);
    mmoMsg->setObjectName(QStringLiteral("mmoMsg"));
    mmoMsg->setGeometry(8, 165, 600, 300);
    mmoMsg->setReadOnly(true);

    arc->SetName("arc");
    arc->Key = 0;
    arc->MakeDirectories = false;
    arc->ExceptionOnFileError = false;
    arc->CheckSpaceBeforeExpand = false;

    // Registered in the constructor, so it is in place before RunCompileDialog posts the message.
    SetMessageHandler(WM_STARTCOMPILE, [this](TMessage&) { WMStartCompile(); });
    if (!frmCompile)
        frmCompile = this;
    DoCreate();
}

TfrmCompile::~TfrmCompile()
{
    DoDestroy();
    if (frmCompile == this)
        frmCompile = nullptr;
}

void TfrmCompile::FormCreate()
{
    // Lives from here to FormDestroy, across runs, so Files can still be read after a run has
    // ended.
    FileList = std::make_unique<TSiteFileList>();
    FileList->OnChange = [this](TSiteFileList& sender) { ControlChange(sender); };
}

void TfrmCompile::FormDestroy()
{
    FileList.reset();
}

void TfrmCompile::FormShow()
{
    if (QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

void TfrmCompile::ControlChange(TSiteFileList& sender)
{
    if (&sender == FileList.get())
        lblCount->setText(ToQString(IntToStr(sender.Count()) + " unique links"));
}

void TfrmCompile::ControlClick(QObject* sender)
{
    if (FTesting && sender == lblTesting) {
        // setFixedSize set both the minimum and the maximum, so both are lifted. Changing the
        // window flags hides a widget in Qt, which is why it has to be shown again.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        setWindowFlags(Qt::Window);
        showMaximized();
    }
}

bool TfrmCompile::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblTesting && event->type() == QEvent::MouseButtonRelease)
        Guard([&] { ControlClick(watched); });
    return TForm::eventFilter(watched, event);
}

bool TfrmCompile::RunCompileDialog(const TCompileRequest& request)
{
    FRequest = request;
    mmoMsg->clear();
    FTesting = ParamCount() >= 1 && ParamStr(1) == "TESTING";
    // Posted, not called: the message waits in the queue until ShowModal turns its loop, so the
    // run starts inside the modal dialog.
    PostMessage(this, WM_STARTCOMPILE, 0, 0);
    return ShowModal() == mrOk;
}

void TfrmCompile::WMStartCompile()
{
    // The label ends at 140 + 17 = 157, and 8 more gives a height of 165, just above the message
    // box.
    if (FTesting)
        setFixedHeight(lblCount->geometry().bottom() + 1 + 8);
    const bool done = RunCompile();
    // In testing the dialog stays open after the run, so its messages can be read.
    if (!FTesting)
        SetModalResult(done ? mrOk : mrCancel);
}

void TfrmCompile::TurnMessageLoop()
{
    Application->ProcessMessages();
    // Taken after the events are handled, so a slow turn does not make the next one due at once.
    FLastTurn = std::chrono::steady_clock::now();
}

void TfrmCompile::TurnMessageLoopWhenDue()
{
    if (std::chrono::steady_clock::now() - FLastTurn >= FRequest.TurnPeriod)
        TurnMessageLoop();
}

// Does the steps in order, keeps the first exception, cleans up and only then passes it on. Cancel
// is looked at between steps, after gathering and after compressing; from WriteIndex on, this
// method finishes the build.
bool TfrmCompile::RunCompile()
{
    TurnMessageLoop();
    CompiledOK = false;
    FSavedDir = GetCurrentDir();
    // Thrown before the viewer or any output exists, so the clean-up below is not needed for it.
    if (FRequest.CompileType != TCompileType::ctEntireSite &&
        FRequest.CompileType != TCompileType::ctThisPage)
        throw Exception("Invalid compile type");
    FEntireSite = FRequest.CompileType == TCompileType::ctEntireSite;

    std::exception_ptr error;
    bool result = false;
    try {
        CompileViewer = new TqrvHTML(this);
        CompileViewer->hide();
        CompileViewer->SetViewImages(false);
        // A hidden widget gets no resize events: give it a normal page
        // width before anything is laid out.
        CompileViewer->resize(640, 480);
        QResizeEvent resize(QSize(640, 480), QSize());
        QCoreApplication::sendEvent(CompileViewer, &resize);
        FMessages = std::make_unique<TStringList>();
        FConfig = TBrowserConfig();
        DeleteNewOutput();

        SetOutputPaths();
        GatherFiles();
        if (ModalResult() != mrCancel) {
            // Comes before the CheckOnly test, so a check of such a start page also returns false.
            if (!FStartIsPage) {
                // Nothing is written for a start page that is no page.
            } else if (!FRequest.CheckOnly) {
                CommonRoot();
                CreateBrowser();
                CompressFiles();
                if (ModalResult() != mrCancel) {
                    WriteIndex();
                    FillConfig();
                    PutOutputInPlace();
                    // Set only after the files have taken their names, so the report never sees a
                    // half-finished build as complete.
                    CompiledOK = true;
                    result = true;
                }
            } else {
                // A finished check returns true while CompiledOK stays false, because nothing was
                // built.
                result = true;
            }
        }
    } catch (...) {
        error = std::current_exception();
    }

    // The new files and the output's names go before the report; an
    // exception goes on afterwards.
    try {
        DeleteNewOutput();
        if (FMessages)
            ReportResult(error != nullptr);
    } catch (...) {
        // An error from the clean-up is kept only when the run had none; the first cause is the
        // one reported.
        if (!error)
            error = std::current_exception();
    }
    FLastMessages.Clear();
    // Copied because FMessages ends with the run, while LastMessages must still answer. It is null
    // when creating the viewer failed.
    if (FMessages)
        FLastMessages.Assign(*FMessages);
    FMessages.reset();
    delete CompileViewer;
    // HasViewer tests this pointer, so it must not keep the deleted viewer's address.
    CompileViewer = nullptr;
    gSpin->hide();
    gBar->hide();
    SetCurrentDir(FSavedDir);
    // Last of all, so the viewer, the gauges and the current directory are dealt with on failure
    // too.
    if (error)
        std::rethrow_exception(error);
    return result;
}
