// The window controls of the document model's form controls: Qt widgets on
// the viewer's paint panel, made when a control is first placed, and their
// handlers. The model's own sources use no Qt; its controls reach their
// windows only through the operations defined here.
//
// A window is deleted once: with its control, or with the paint panel when
// that goes first (the QPointer then turns null). A control freed while one
// of its window's handlers runs leaves the window to a deferred delete.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionComboBox>
#include <QTextCursor>
#include <cmath>

#include "FormWindows.h"
#include "Forms.h"
#include "Messages.h"
#include "QtString.h"
#include "TextMeasure.h"

// What the handlers of a window share with its control; the control clears
// it when it goes.
struct TControlLink {
    TFormControlObj* Control = nullptr;
    int Depth = 0;    // handlers of this window running
    QString LastText; // a text box's text before the last edit
};

class TControlWindow {
public:
    explicit TControlWindow(TFormControlObj* control) : Link(std::make_shared<TControlLink>())
    {
        Link->Control = control;
    }
    ~TControlWindow()
    {
        Link->Control = nullptr;
        if (!Widget)
            return;
        if (Link->Depth > 0) {
            Widget->hide();
            Widget->deleteLater();
        } else {
            delete Widget.data();
        }
    }
    TControlWindow(const TControlWindow&) = delete;
    TControlWindow& operator=(const TControlWindow&) = delete;

    QPointer<QWidget> Widget;
    QPointer<QWidget> Inner; // the radio button inside its panel
    std::shared_ptr<TControlLink> Link;
};

namespace {

// Counts a running handler of a window.
class TDepth {
public:
    explicit TDepth(TControlLink& link) : FLink(link) { ++FLink.Depth; }
    ~TDepth() { --FLink.Depth; }
    TDepth(const TDepth&) = delete;
    TDepth& operator=(const TDepth&) = delete;

private:
    TControlLink& FLink;
};

// A handler for connect(): inside the exception guard, and only while the
// control lives.
template <class Fn>
auto ControlHandler(const std::shared_ptr<TControlLink>& link, Fn fn)
{
    return SafeHandler([link, fn]() mutable {
        TDepth depth(*link);
        if (link->Control)
            fn();
    });
}

uint16_t FormKeyOf(int key)
{
    switch (key) {
    case Qt::Key_Return:
    // clang-format off
    case Qt::Key_Enter: return 13;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    default: return 0;
        // clang-format on
    }
}

// The key handler of every window. A key goes to the control and no
// further: Qt would pass a key the control ignores on to the paint panel and
// the viewer, which on the platform see only the keys sent to them. For text
// boxes and memos it is also the form's key-down handler, which never eats a
// key and posts page keys on to the viewer.
class TControlKeyFilter : public QObject {
public:
    TControlKeyFilter(QObject* parent, std::shared_ptr<TControlLink> link, bool formKeys)
        : QObject(parent), FLink(std::move(link)), FFormKeys(formKeys)
    {
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)
            return false;
        uint16_t key = FormKeyOf(static_cast<QKeyEvent*>(e)->key());
        if (FFormKeys && key != 0 && e->type() == QEvent::KeyPress) {
            TDepth depth(*FLink);
            Guard([&] {
                if (FLink->Control && FLink->Control->Form)
                    FLink->Control->Form->ControlKeyDown(FLink->Control, key);
            });
        }
        watched->event(e);
        e->accept();
        return true;
    }

private:
    std::shared_ptr<TControlLink> FLink;
    bool FFormKeys;
};

// Password boxes show '*' for every character.
class TPasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

QFont FixedQFont(const TSectionList* doc)
{
    TFont font;
    SetFormFixedFont(font, doc);
    return ToQFont(font.Desc());
}

QFont DefaultQFont()
{
    return ToQFont(TFontDesc());
}

int FrameWidth()
{
    return QApplication::style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
}

int ScrollBarExtent()
{
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

// The height of a drop-down list in the font, as the style sizes one.
int ComboHeight(const QFont& font)
{
    QStyleOptionComboBox opt;
    opt.editable = false;
    opt.frame = true;
    opt.fontMetrics = QFontMetrics(font);
    const QSize text(0, std::max(int(std::ceil(QFontMetricsF(font).height())), 14) + 2);
    return QApplication::style()->sizeFromContents(QStyle::CT_ComboBox, &opt, text, nullptr).height();
}

QStringList OptionTexts(const TStringList& options)
{
    QStringList texts;
    texts.reserve(options.Count());
    for (int i = 0; i < options.Count(); ++i)
        texts.append(ToQString(options[i]));
    return texts;
}

} // namespace

// ---- TFormControlObj -----------------------------------------------------------

void TControlWindowDeleter::operator()(TControlWindow* window) const
{
    delete window;
}

TFormControlObj::~TFormControlObj() = default;

TWindowHandle TFormControlObj::CreateWindow(TWindowHandle)
{
    return nullptr;
}

TWindowHandle TFormControlObj::Window()
{
    if (!WinControl)
        WinControl.reset(new TControlWindow(this));
    if (!WinControl->Widget) {
        QWidget* w = WidgetOf(CreateWindow(Document ? Document->ControlParent : nullptr));
        if (!w)
            return nullptr;
        WinControl->Widget = w;
        QWidget* keys = WinControl->Inner ? WinControl->Inner.data() : w;
        const bool formKeys = dynamic_cast<TEditFormControlObj*>(this) ||
            dynamic_cast<TTextAreaFormControlObj*>(this);
        keys->installEventFilter(new TControlKeyFilter(keys, WinControl->Link, formKeys));
        w->setGeometry(0, -400, WinWidth, WinHeight);
        w->hide();
    }
    return WindowHandleOf(WinControl->Widget);
}

bool TFormControlObj::HasWindow() const
{
    return WinControl && WinControl->Widget;
}

void TFormControlObj::HideWindow()
{
    if (HasWindow() && !WinControl->Widget->isHidden())
        WinControl->Widget->hide();
}

void TFormControlObj::ShowWindowAt(int32_t left, int32_t top)
{
    QWidget* parent = Document ? WidgetOf(Document->ControlParent) : nullptr;
    if (!parent)
        return;
    // A block draws all its lines: a control placed outside the panel makes
    // no window yet, and one it has already moves out of sight.
    const QRect place(left, top, WinWidth, WinHeight);
    if (!HasWindow() && !place.intersects(parent->rect()))
        return;
    QWidget* w = WindowOf(*this);
    if (!w)
        return;
    if (w->geometry() != place)
        w->setGeometry(place);
    if (w->isHidden())
        w->show();
}

// ---- Text box ------------------------------------------------------------------

TWindowHandle TEditFormControlObj::CreateWindow(TWindowHandle parent)
{
    auto* edit = new QLineEdit(WidgetOf(parent));
    edit->setFont(FixedQFont(Document));
    edit->setText(ToQString(FText));
    if (Password) {
        auto* style = new TPasswordStyle();
        style->setParent(edit);
        edit->setStyle(style);
        edit->setEchoMode(QLineEdit::Password);
    }
    const std::shared_ptr<TControlLink>& link = WinControl->Link;
    link->LastText = edit->text();
    // Typing stops at MAXLENGTH; a longer VALUE stays whole.
    QObject::connect(edit, &QLineEdit::textEdited, edit, ControlHandler(link, [link, edit, max = MaxLength] {
                         const QString now = edit->text();
                         const qsizetype allowed = std::max<qsizetype>(max, link->LastText.size());
                         if (max > 0 && now.size() > allowed) {
                             const int cursor = edit->cursorPosition() -
                                 int(now.size() - link->LastText.size());
                             edit->setText(link->LastText);
                             edit->setCursorPosition(std::max(cursor, 0));
                         } else {
                             link->LastText = now;
                         }
                     }));
    return WindowHandleOf(edit);
}

std::string TEditFormControlObj::Text() const
{
    if (HasWindow())
        return FromQString(static_cast<QLineEdit*>(WinControl->Widget.data())->text());
    return FText;
}

void TEditFormControlObj::SetText(const std::string& text)
{
    FText = text;
    if (HasWindow()) {
        auto* edit = static_cast<QLineEdit*>(WinControl->Widget.data());
        edit->setText(ToQString(text));
        WinControl->Link->LastText = edit->text();
    }
}

// ---- Button --------------------------------------------------------------------

TWindowHandle TButtonFormControlObj::CreateWindow(TWindowHandle parent)
{
    auto* button = new QPushButton(ToQString(Value), WidgetOf(parent));
    button->setFont(DefaultQFont());
    QObject::connect(button, &QPushButton::clicked, button,
                     ControlHandler(WinControl->Link, [this] { ButtonClick(); }));
    return WindowHandleOf(button);
}

// ---- Check box and radio button ------------------------------------------------

TWindowHandle TCheckBoxFormControlObj::CreateWindow(TWindowHandle parent)
{
    auto* box = new QCheckBox(WidgetOf(parent));
    box->setFont(DefaultQFont());
    box->setChecked(FChecked);
    return WindowHandleOf(box);
}

bool TCheckBoxFormControlObj::Checked() const
{
    if (!HasWindow())
        return FChecked;
    if (WinControl->Inner)
        return static_cast<QAbstractButton*>(WinControl->Inner.data())->isChecked();
    return static_cast<QAbstractButton*>(WinControl->Widget.data())->isChecked();
}

void TCheckBoxFormControlObj::SetChecked(bool value)
{
    FChecked = value;
    if (!HasWindow())
        return;
    QWidget* w = WinControl->Inner ? WinControl->Inner.data() : WinControl->Widget.data();
    static_cast<QAbstractButton*>(w)->setChecked(value);
}

TWindowHandle TRadioButtonFormControlObj::CreateWindow(TWindowHandle parent)
{
    auto* panel = new QWidget(WidgetOf(parent));
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, ToQColor(Document ? Document->BackColor : clBtnFace));
    panel->setPalette(palette);
    panel->setAutoFillBackground(true);
    auto* radio = new QRadioButton(panel);
    radio->setFont(DefaultQFont());
    // The group is the form's business: Qt would not let code uncheck an
    // auto-exclusive button.
    radio->setAutoExclusive(false);
    radio->setChecked(FChecked);
    radio->setGeometry(0, 0, 13, 14);
    WinControl->Inner = radio;
    QObject::connect(radio, &QRadioButton::clicked, radio,
                     ControlHandler(WinControl->Link, [this] { RadioClick(); }));
    return WindowHandleOf(panel);
}

void TRadioButtonFormControlObj::ShowWindowAt(int32_t left, int32_t top)
{
    TFormControlObj::ShowWindowAt(left, top);
    if (HasWindow() && WinControl->Inner)
        WinControl->Inner->update();
}

// ---- List box and drop-down list -----------------------------------------------

namespace {

QListWidget* ListOf(const TControlWindow* w)
{
    return w ? qobject_cast<QListWidget*>(w->Widget.data()) : nullptr;
}

QComboBox* ComboOf(const TControlWindow* w)
{
    return w ? qobject_cast<QComboBox*>(w->Widget.data()) : nullptr;
}

// Fills the list window from the control's state.
void FillList(QListWidget* list, const TListBoxFormControlObj& control, const QStringList& texts,
              int itemIndex, const std::vector<bool>& selected, int rowHeight)
{
    list->clear();
    list->addItems(texts);
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        item->setSizeHint(QSize(1, rowHeight));
        if (control.Multiple && i < int(selected.size()))
            item->setSelected(selected[std::size_t(i)]);
    }
    if (itemIndex >= 0 && itemIndex < list->count())
        list->setCurrentRow(itemIndex,
                            control.Multiple ? QItemSelectionModel::NoUpdate
                                             : QItemSelectionModel::ClearAndSelect);
    list->scrollToTop();
}

} // namespace

int TListBoxFormControlObj::ItemCount() const
{
    if (QListWidget* list = ListOf(WinControl.get()))
        return list->count();
    if (QComboBox* combo = ComboOf(WinControl.get()))
        return combo->count();
    return FItemCount;
}

int TListBoxFormControlObj::ItemIndex() const
{
    if (QListWidget* list = ListOf(WinControl.get()))
        return list->currentRow();
    if (QComboBox* combo = ComboOf(WinControl.get()))
        return combo->currentIndex();
    return FItemIndex;
}

bool TListBoxFormControlObj::ItemSelected(int index) const
{
    if (QListWidget* list = ListOf(WinControl.get())) {
        const QListWidgetItem* item = list->item(index);
        return item && item->isSelected();
    }
    return index >= 0 && index < int(FSelected.size()) && FSelected[std::size_t(index)];
}

void TListBoxFormControlObj::ResetToInitial()
{
    FItemCount = Options.Count();
    FSelected.assign(std::size_t(FItemCount), false);
    FItemIndex = -1;
    for (int i = 0; i < FItemCount; ++i) {
        if (Multiple)
            FSelected[std::size_t(i)] = Option(i)->Selected;
        else if (Option(i)->Selected)
            FItemIndex = i;
    }
    if (FItemIndex < 0 && FItemCount > 0)
        FItemIndex = 0;
    if (!Multiple && FItemIndex >= 0)
        FSelected[std::size_t(FItemIndex)] = true;
    if (QListWidget* list = ListOf(WinControl.get()))
        FillList(list, *this, OptionTexts(Options), FItemIndex, FSelected, FRowHeight);
}

void TListBoxFormControlObj::FitToFont(TCanvas&)
{
    TFont font;
    SetFormFixedFont(font, Document);
    const TSize a = FormTextExtent(font, "A");
    int32_t rows = Rows;
    if (rows == -1)
        rows = std::clamp(Options.Count(), 1, 8);
    FRowHeight = a.cy;
    const int frame = 2 * FrameWidth();
    WinHeight = rows * FRowHeight + frame;
    // The client width leaves out the scroll bar that more items than rows bring.
    const int bar = Options.Count() > rows ? ScrollBarExtent() : 0;
    WinWidth = a.cx * LongestOption + 15 + frame + bar;
    if (QListWidget* list = ListOf(WinControl.get()))
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSizeHint(QSize(1, FRowHeight));
}

TWindowHandle TListBoxFormControlObj::CreateWindow(TWindowHandle parent)
{
    auto* list = new QListWidget(WidgetOf(parent));
    list->setFont(FixedQFont(Document));
    list->setUniformItemSizes(true);
    list->setTextElideMode(Qt::ElideNone);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSelectionMode(Multiple ? QAbstractItemView::ExtendedSelection
                                    : QAbstractItemView::SingleSelection);
    FillList(list, *this, OptionTexts(Options), FItemIndex, FSelected, FRowHeight);
    return WindowHandleOf(list);
}

void TComboFormControlObj::ResetToInitial()
{
    FItemCount = Options.Count();
    FSelected.clear();
    FItemIndex = -1;
    for (int i = 0; i < FItemCount; ++i)
        if (Option(i)->Selected)
            FItemIndex = i;
    if (FItemIndex < 0 && FItemCount > 0)
        FItemIndex = 0;
    if (QComboBox* combo = ComboOf(WinControl.get())) {
        combo->clear();
        combo->addItems(OptionTexts(Options));
        combo->setCurrentIndex(FItemIndex);
    }
}

void TComboFormControlObj::FitToFont(TCanvas&)
{
    // The width is measured in the screen's default font, not the list's.
    WinWidth = FormTextExtent(TFont(), "A").cx * LongestOption + 30;
    WinHeight = ComboHeight(FixedQFont(Document));
}

TWindowHandle TComboFormControlObj::CreateWindow(TWindowHandle parent)
{
    auto* combo = new QComboBox(WidgetOf(parent));
    combo->setEditable(false);
    combo->setFont(FixedQFont(Document));
    combo->addItems(OptionTexts(Options));
    combo->setCurrentIndex(FItemIndex);
    return WindowHandleOf(combo);
}

// ---- Memo ----------------------------------------------------------------------

void TTextAreaFormControlObj::ResetToInitial()
{
    // Every line ends with a line end, so that reading the lines back (which
    // drops only what follows the last line end) gives each line again, an
    // empty last line included; no lines give no text.
    std::string text;
    for (int i = 0; i < InitialText.Count(); ++i) {
        text += InitialText[i];
        text += '\n';
    }
    FText = text;
    if (HasWindow()) {
        auto* memo = static_cast<QPlainTextEdit*>(WinControl->Widget.data());
        memo->setPlainText(ToQString(text));
        memo->moveCursor(QTextCursor::Start);
    }
}

void TTextAreaFormControlObj::GetLines(TStringList& lines) const
{
    if (HasWindow())
        lines.SetText(FromQString(static_cast<QPlainTextEdit*>(WinControl->Widget.data())->toPlainText()));
    else
        lines.SetText(FText);
}

void TTextAreaFormControlObj::FitToFont(TCanvas&)
{
    TFont font;
    SetFormFixedFont(font, Document);
    const TSize a = FormTextExtent(font, "A");
    const int outside = 2 * FrameWidth() + ScrollBarExtent();
    WinHeight = a.cy * Rows + 5 + outside;
    WinWidth = a.cx * Cols + 5 + outside;
}

TWindowHandle TTextAreaFormControlObj::CreateWindow(TWindowHandle parent)
{
    auto* memo = new QPlainTextEdit(WidgetOf(parent));
    memo->setFont(FixedQFont(Document));
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setPlainText(ToQString(FText));
    memo->moveCursor(QTextCursor::Start);
    return WindowHandleOf(memo);
}

// ---- Keys ------------------------------------------------------------------------

void ThtmlForm::ControlKeyDown(TFormControlObj* sender, uint16_t& key)
{
    if (key == 13) {
        if (dynamic_cast<TEditFormControlObj*>(sender) && VisibleCount == 1)
            Submit(std::string());
        return;
    }
    if (key >= VK_PRIOR && key <= VK_HOME && Document && Document->Host)
        Document->Host->PassKeyDown(key);
}
