// The test hook's commands: what they report and how they act on the
// active window as a user would.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include "Forms.h"
#include "QtString.h"
#include "TestHook_internal.h"

namespace hook {

namespace {

std::string Utf8(const QString& s)
{
    return s.toUtf8().toStdString();
}

std::string Flag(bool b)
{
    return b ? "1" : "0";
}

// The window a user would be working in: a modal form, else the active
// window, else the main form.
QWidget* ActiveWindow()
{
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    if (QWidget* w = QApplication::activeWindow())
        return w;
    return Application ? Application->MainForm() : nullptr;
}

// Qt gives its internal widgets names that begin with "qt_"; these and unnamed objects are left
// out of the controls list.
bool Named(const QObject* o)
{
    const QString n = o->objectName();
    return !n.isEmpty() && !n.startsWith(QLatin1String("qt_"));
}

QMenuBar* MenuBarOf(QWidget* window)
{
    // findChildren goes all the way down and also finds the bars of child windows, hence the check
    // of the bar's own window.
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
        if (bar->window() == window)
            return bar;
    return nullptr;
}

void SendClick(QWidget* target, const QPoint& local)
{
    // A user's press moves the focus as the widget's policy allows; Qt does that only for
    // presses from the window system, which a sent event is not.
    for (QWidget* w = target; w; w = w->parentWidget()) {
        // Only the nearest enabled ancestor that takes click focus gets it; the walk does not go
        // past the window.
        if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus)) {
            w->setFocus(Qt::MouseFocusReason);
            break;
        }
        if (w->isWindow())
            break;
    }
    // Handling the press may delete the target; the guard then turns null and no release is sent.
    QPointer<QWidget> guard(target);
    const QPointF global = target->mapToGlobal(QPointF(local));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(local), global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    if (!guard)
        return;
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(local), global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

struct TKeyName {
    const char* Name;
    int Key;
};

// Names are in lower case because KeyOf compares them with a lowered name; two names may share a
// key, such as prior and pageup.
const TKeyName KeyNames[] = {
    {"escape", Qt::Key_Escape},     {"esc", Qt::Key_Escape},    {"return", Qt::Key_Return},
    {"enter", Qt::Key_Return},      {"tab", Qt::Key_Tab},       {"backspace", Qt::Key_Backspace},
    {"delete", Qt::Key_Delete},     {"insert", Qt::Key_Insert}, {"home", Qt::Key_Home},
    {"end", Qt::Key_End},           {"pageup", Qt::Key_PageUp}, {"prior", Qt::Key_PageUp},
    {"pagedown", Qt::Key_PageDown}, {"next", Qt::Key_PageDown}, {"left", Qt::Key_Left},
    {"right", Qt::Key_Right},       {"up", Qt::Key_Up},         {"down", Qt::Key_Down},
    {"space", Qt::Key_Space},
};

// Tries the table, then F1 to F24, then a single printable character. text is what the key types;
// it is set for space, return, escape and single characters and left as it was for the others.
bool KeyOf(const std::string& name, int& key, QString& text)
{
    const std::string lower = LowerCase(name);
    for (const TKeyName& k : KeyNames)
        if (lower == k.Name) {
            key = k.Key;
            if (key == Qt::Key_Space)
                text = QStringLiteral(" ");
            else if (key == Qt::Key_Return)
                text = QStringLiteral("\r");
            else if (key == Qt::Key_Escape)
                text = QString(QChar(27));
            return true;
        }
    // "f12" gives n = 12 and Key_F1 + 11. The size check leaves a lone "f" to the single-character
    // case, and "f25" matches nothing.
    if (lower.size() >= 2 && lower[0] == 'f') {
        int n = 0;
        if (TryStrToInt(lower.substr(1), n) && n >= 1 && n <= 24) {
            key = Qt::Key_F1 + n - 1;
            return true;
        }
    }
    // Accepts 0x21 to 0x7E; a blank must be named "space".
    if (name.size() == 1 && static_cast<unsigned char>(name[0]) > ' ' &&
        static_cast<unsigned char>(name[0]) < 0x7F) {
        const char c = name[0];
        // Qt's letter keys have the codes of the capitals: "a" gives key 65 with text "a", "A" the
        // same key with text "A".
        key = (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
        text = QString(QChar(c));
        return true;
    }
    return false;
}

} // namespace

void THookEngine::Execute(const std::string& line)
{
    std::string rest;
    const std::vector<std::string> f = SplitCommand(line, 1, &rest);
    if (f.empty())
        return;
    const std::string& command = f[0];
    // answer, quit and links need no window and are handled before one is looked up; state accepts
    // a null window, and the commands after it do not.
    if (command == "answer") {
        Answer(line);
        return;
    }
    if (command == "quit") {
        Quit();
        return;
    }
    if (command == "links") {
        Links();
        return;
    }
    QWidget* window = ActiveWindow();
    if (command == "state") {
        State(window);
        return;
    }
    if (!window) {
        Error(command, "no window");
        return;
    }
    // click is split again into up to three fields, since its operands are either X Y or one NAME.
    // grab takes the rest as it stands, so its path may contain blanks.
    if (command == "controls")
        Controls(window);
    else if (command == "click")
        Click(window, SplitCommand(line, 3, nullptr));
    else if (command == "key")
        Key(window, Trim(rest));
    else if (command == "grab")
        Grab(window, rest);
    else
        Error(command, "unknown command");
}

void THookEngine::State(QWidget* window)
{
    // Before the first window exists only the viewer has something to say.
    const THookViewer& v = Viewer;
    QMenuBar* bar = window ? MenuBarOf(window) : nullptr;
    // The field order is the protocol. A viewer function that was not registered yields an empty
    // text, 0 or false, and a missing window yields empty names, "normal" and 0.
    WriteLine({"state", window ? Utf8(window->objectName()) : std::string(),
               window ? Utf8(window->windowTitle()) : std::string(),
               Cp1252ToUtf8(v.CurrentFile ? v.CurrentFile() : std::string()),
               Cp1252ToUtf8(v.PageTitle ? v.PageTitle() : std::string()),
               std::to_string(v.HistoryCount ? v.HistoryCount() : 0),
               std::to_string(v.HistoryIndex ? v.HistoryIndex() : 0), Flag(v.Processing && v.Processing()),
               window && window->isMaximized() ? "maximized" : "normal",
               Flag(window && !(window->windowFlags() & Qt::FramelessWindowHint)),
               Flag(bar && bar->isVisible())});
}

void THookEngine::Controls(QWidget* window)
{
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // A dialog can be a child of this window, but its widgets belong to another window and are
        // skipped.
        if (!Named(w) || w->window() != window)
            continue;
        // Positions are relative to the window, the same coordinates that click X Y takes.
        const QPoint at = w->mapTo(window, QPoint(0, 0));
        const auto* button = qobject_cast<QAbstractButton*>(w);
        WriteLine({"control", Utf8(w->objectName()), Flag(w->isVisible()), Flag(w->isEnabled()),
                   Flag(button && button->isChecked()), std::to_string(at.x()), std::to_string(at.y()),
                   std::to_string(w->width()), std::to_string(w->height())});
    }
    QMenuBar* bar = MenuBarOf(window);
    for (QAction* a : window->findChildren<QAction*>()) {
        if (!Named(a))
            continue;
        QRect r;
        // Only an action on the menu bar itself has a place to report; for others all four numbers
        // are 0.
        if (bar && bar->actions().contains(a)) {
            r = bar->actionGeometry(a);
            // actionGeometry is relative to the bar; the corner is moved into window coordinates
            // and the size stays.
            r.moveTopLeft(bar->mapTo(window, r.topLeft()));
        }
        WriteLine({"control", Utf8(a->objectName()), Flag(a->isVisible()), Flag(a->isEnabled()),
                   Flag(a->isChecked()), std::to_string(r.x()), std::to_string(r.y()),
                   std::to_string(r.width()), std::to_string(r.height())});
    }
}

void THookEngine::Links()
{
    if (!Viewer.Links)
        return;
    for (const THookLink& l : Viewer.Links())
        WriteLine({"link", Cp1252ToUtf8(l.Url), std::to_string(l.X), std::to_string(l.Y)});
}

void THookEngine::Click(QWidget* window, const std::vector<std::string>& f)
{
    if (f.size() == 3) {
        int x = 0, y = 0;
        if (!TryStrToInt(f[1], x) || !TryStrToInt(f[2], y)) {
            Error("click", "expected: click X Y | click NAME");
            return;
        }
        const QPoint p(x, y);
        if (!window->rect().contains(p)) {
            Error("click", "outside the window");
            return;
        }
        // childAt finds the deepest visible child at the point, null where the window itself is
        // bare.
        QWidget* target = window->childAt(p);
        if (!target)
            target = window;
        // The event needs a position inside the target: window point (50, 30) on a child at (40,
        // 20) becomes (10, 10).
        SendClick(target, target->mapFrom(window, p));
        return;
    }
    if (f.size() != 2) {
        Error("click", "expected: click X Y | click NAME");
        return;
    }
    const QString name = QString::fromUtf8(f[1].c_str());
    // Widgets are tried before actions. The first match decides: if it is hidden or disabled the
    // command fails, and no later object of that name is tried.
    for (QWidget* w : window->findChildren<QWidget*>(name)) {
        if (w->window() != window)
            continue;
        if (!w->isVisible()) {
            Error("click", f[1] + " is not visible");
            return;
        }
        if (!w->isEnabled()) {
            Error("click", f[1] + " is not enabled");
            return;
        }
        SendClick(w, w->rect().center());
        return;
    }
    for (QAction* a : window->findChildren<QAction*>(name)) {
        if (!a->isVisible()) {
            Error("click", f[1] + " is not visible");
            return;
        }
        if (!a->isEnabled()) {
            Error("click", f[1] + " is not enabled");
            return;
        }
        // An action has no area of its own to press, so it is triggered directly.
        a->trigger();
        return;
    }
    Error("click", "no control " + f[1]);
}

void THookEngine::Key(QWidget* window, const std::string& name)
{
    int key = 0;
    QString text;
    if (!KeyOf(name, key, text)) {
        Error("key", "unknown key " + name);
        return;
    }
    // Without a window manager the window may never become active, so Qt's focus widget
    // stays empty; the window's own focus child is where the key would go.
    QWidget* target = QApplication::focusWidget();
    // A focus widget in another window is not used, so the key goes to the window the command
    // works on.
    if (!target || target->window() != window)
        target = window->focusWidget();
    if (!target)
        target = window;
    // The press may close the window and delete the target, for example Escape in a dialog.
    QPointer<QWidget> guard(target);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    if (!guard)
        return;
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void THookEngine::Grab(QWidget* window, const std::string& path)
{
    if (path.empty()) {
        Error("grab", "expected: grab PATH");
        return;
    }
    // What waits to be painted reaches the backing store first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QPixmap picture = screen ? screen->grabWindow(window->winId()) : QPixmap();
    if (picture.isNull() || !picture.save(QString::fromUtf8(path.c_str()), "PNG")) {
        Error("grab", "cannot write " + path);
        return;
    }
    // Replies only after the file is saved, so a test may open it as soon as this line arrives.
    WriteLine({"grab", path});
}

void THookEngine::Quit()
{
    // A modal loop that runs the command ends first; the main form closes
    // once no handler runs.
    if (Application)
        Application->RequestQuit(0);
}

} // namespace hook
