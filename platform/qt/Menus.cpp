/*
 * Builds named Qt menus and wraps QAction as a menu item whose check mark and tag are set by code.
 * The creating functions add an entry, name its action and return it; a click then reaches OnClick
 * through the handler connected in the TMenuItem constructor.
 */
#include "Menus.h"

#include <QMenu>
#include <QMenuBar>
#include <QVariant>

#include "Forms.h"
#include "QtString.h"

TMenuItem::TMenuItem(QObject* parent) : QAction(parent)
{
    // Connected first: the mark is put back before any other handler runs.
    connect(this, &QAction::triggered, this, [this] {
        if (isCheckable())
            setChecked(FChecked);
        if (OnClick) {
            // A copy runs, so the handler may replace or clear OnClick while it is executing.
            auto onClick = OnClick;
            Guard([&] { onClick(*this); });
        }
    });
}

std::string TMenuItem::Caption() const
{
    return FromQString(text());
}

void TMenuItem::SetCaption(const std::string& value)
{
    setText(ToQString(value));
}

void TMenuItem::SetChecked(bool value)
{
    // Stored first because setChecked can emit toggled, whose handlers may ask Checked(). Any
    // call, even with false, makes the item checkable.
    FChecked = value;
    setCheckable(true);
    setChecked(value);
}

intptr_t TMenuItem::Tag() const
{
    return MenuItemTag(this);
}

void TMenuItem::SetTag(intptr_t value)
{
    setProperty("Tag", QVariant::fromValue<qlonglong>(value));
}

intptr_t MenuItemTag(const QAction* action)
{
    if (!action)
        return 0;
    const QVariant v = action->property("Tag");
    return v.isValid() ? static_cast<intptr_t>(v.toLongLong()) : 0;
}

QMenu* NewMenu(QMenuBar* bar, const std::string& name, const std::string& caption)
{
    QMenu* menu = bar->addMenu(ToQString(caption));
    menu->menuAction()->setObjectName(ToQString(name));
    return menu;
}

QMenu* NewSubMenu(QMenu* menu, const std::string& name, const std::string& caption)
{
    QMenu* sub = menu->addMenu(ToQString(caption));
    sub->menuAction()->setObjectName(ToQString(name));
    return sub;
}

TMenuItem* NewMenuItem(QMenu* menu, QObject* owner, const std::string& name, const std::string& caption)
{
    // QMenu::addAction does not take ownership, so the item's lifetime follows owner and not the
    // menu.
    auto* item = new TMenuItem(owner);
    item->setObjectName(ToQString(name));
    item->SetCaption(caption);
    menu->addAction(item);
    return item;
}

QAction* NewMenuSeparator(QMenu* menu, const std::string& name)
{
    QAction* separator = menu->addSeparator();
    separator->setObjectName(ToQString(name));
    return separator;
}
