// Menus of the class library over Qt's menu bar, menus and actions.
#pragma once

#include <QAction>
#include <cstdint>
#include <functional>
#include <string>

class QMenu;
class QMenuBar;

// A menu item. Its check mark is set only by code: a click leaves it as it
// was (Qt would toggle a checkable action first), then runs OnClick inside
// the exception guard. Tag is also the action's property "Tag", which the
// recent-pages items use as well.
class TMenuItem : public QAction {
public:
    explicit TMenuItem(QObject* parent = nullptr);

    std::string Caption() const;
    void SetCaption(const std::string& value);
    bool Checked() const { return FChecked; }
    void SetChecked(bool value);
    bool Visible() const { return isVisible(); }
    void SetVisible(bool value) { setVisible(value); }
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool value) { setEnabled(value); }
    intptr_t Tag() const;
    void SetTag(intptr_t value);

    std::function<void(TMenuItem& sender)> OnClick;

private:
    bool FChecked = false;
};

// The Tag of any action (0 when it has none).
intptr_t MenuItemTag(const QAction* action);

// A menu of the menu bar; its action takes the name. The caption may hold '&'.
QMenu* NewMenu(QMenuBar* bar, const std::string& name, const std::string& caption);
// A submenu of Menu; its action takes the name.
QMenu* NewSubMenu(QMenu* menu, const std::string& name, const std::string& caption);
// An item at the end of Menu, named, owned by Owner (the form).
TMenuItem* NewMenuItem(QMenu* menu, QObject* owner, const std::string& name, const std::string& caption);
// A separator line, named.
QAction* NewMenuSeparator(QMenu* menu, const std::string& name);
