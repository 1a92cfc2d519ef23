/*
 * Connects docks to the numbered link groups held by the manager, with the dock's object name as
 * the key throughout. The title-bar menu writes a dock's group, and the manager's signals lead
 * back to the link icon and to the connectors that feed panel callbacks. The connectors store no
 * group: they ask the manager for the dock's current one as signals arrive, so a dock can change
 * group without being reconnected. Since the name is copied when a menu or connector is set up, it
 * must be set before that and stay the same.
 */
#include "panels/framework/LinkGroupDock.h"

#include "marketdata/LinkGroupManager.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TimeframeBus.h"
#include "ui/Translate.h"

#include <DockAreaTitleBar.h>
#include <DockAreaWidget.h>
#include <DockWidget.h>
#include <DockWidgetTab.h>

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <array>

namespace veltrane {

namespace {

struct LinkGroupStyle {
    const char* name;
    QRgb colour;
};

// Indexed by group number, so the order matters and there must be kMaxGroup + 1 rows: validGroup
// is the only bound check before a lookup. The colours are alpha first; row 0 is fully transparent
// because its swatch is drawn as a ring.
constexpr std::array<LinkGroupStyle, 8> kGroups{{
    {"None", 0x00000000},
    {"Amber", 0xffff6b35},
    {"Green", 0xff22c55e},
    {"Red", 0xffef4444},
    {"Blue", 0xff3b82f6},
    {"Magenta", 0xffe0479e},
    {"Lime", 0xff84cc16},
    {"Cyan", 0xff06b6d4},
}};

// Names the title-bar action, so a dock is given its menu once however many paths add it.
constexpr char kLinkActionName[] = "linkGroupAction";

bool validGroup(int group)
{
    return group >= 0 && group <= LinkGroupManager::kMaxGroup;
}

// The symbol a dock in `group` shows: the bus symbol for group 1, the group's last one
// otherwise, nothing for group 0.
QString symbolOfGroup(const LinkGroupManager& manager, int group)
{
    // Without a symbol bus, group 1 falls through to the manager's own record, like the higher
    // groups.
    if (group == LinkGroupManager::kGlobalGroup && manager.symbolBus())
        return manager.symbolBus()->symbol();
    return group > 0 ? manager.groupSymbol(group) : QString();
}

bool hasLinkGroupMenu(const ads::CDockWidget& dock)
{
    const QList<QAction*> actions = dock.titleBarActions();
    return std::any_of(actions.cbegin(), actions.cend(), [](const QAction* action) {
        return action->objectName() == QLatin1String(kLinkActionName);
    });
}

bool titleBarShows(const ads::CDockAreaWidget& area, const QAction* action)
{
    // The title bar's own direct buttons are searched, and a button is matched by the action it
    // carries, not by name or icon.
    const QList<QToolButton*> buttons = area.titleBar()->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
    return std::any_of(buttons.cbegin(), buttons.cend(),
                       [action](const QToolButton* button) { return button->defaultAction() == action; });
}

// The area's title bar makes its action buttons when its current tab changes: a menu given
// to the dock already in front (a lazy dock's panel being built) would wait for the next
// change, so the buttons are made again here when the link button is missing.
void showInTitleBar(ads::CDockWidget& dock, const QAction* action)
{
    ads::CDockAreaWidget* area = dock.dockAreaWidget();
    // A dock that is not in front needs nothing here, as its buttons are made when it becomes
    // current. A button already there is left alone.
    if (!area || area->currentDockWidget() != &dock || !area->titleBar() || titleBarShows(*area, action))
        return;
    area->titleBar()->updateDockWidgetActionsButtons();
}

} // namespace

QString linkGroupName(int group)
{
    return validGroup(group) ? QLatin1String(kGroups[group].name) : QString();
}

QPixmap linkGroupSwatch(int group)
{
    QPixmap swatch(12, 12);
    swatch.fill(Qt::transparent);
    QPainter painter(&swatch);
    painter.setRenderHint(QPainter::Antialiasing);
    // A number outside the groups gets the ring too, so the colour table is not read out of
    // bounds. The disc spans 1 to 11; the ring, with its 1.4 pen centred on the ellipse, spans 1.3
    // to 10.7, so both look about the same size.
    if (group >= 1 && group <= LinkGroupManager::kMaxGroup) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(kGroups[group].colour));
        painter.drawEllipse(QRectF(1, 1, 10, 10));
    } else {
        painter.setPen(QPen(QColor(106, 106, 112), 1.4));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(2, 2, 8, 8));
    }
    return swatch;
}

void setDockLinkGroup(LinkGroupManager* manager, ads::CDockWidget* dock, int group)
{
    if (!manager || !dock)
        return;
    if (validGroup(group))
        manager->assign(dock->objectName(), group);
    ads::CDockWidgetTab* tab = dock->tabWidget();
    if (!tab)
        return;
    // A dynamic property, which a style sheet can select on to colour the tab by group number.
    tab->setProperty("linkGroup", group);
    // The property only reaches the style sheet through a fresh polish.
    tab->style()->unpolish(tab);
    tab->style()->polish(tab);
    tab->update();
}

void installLinkGroupMenu(LinkGroupManager* manager, ads::CDockWidget* dock, const QString& fixedMarketNote)
{
    // The check for an existing link action makes a repeated call harmless: no second menu and no
    // second set of connections.
    if (!manager || !dock || hasLinkGroupMenu(*dock))
        return;
    // The handlers below keep this copy, so a later change of the object name would leave them
    // asking for the old one.
    const QString name = dock->objectName();
    const int current = manager->groupOf(name);

    auto* menu = new QMenu(dock);
    if (!fixedMarketNote.isEmpty()) {
        // This entry carries no data, which is how the refresh on opening tells it from the group
        // entries.
        menu->addAction(fixedMarketNote)->setEnabled(false);
        menu->addSeparator();
    }
    for (int group = 0; group <= LinkGroupManager::kMaxGroup; ++group) {
        QAction* action = menu->addAction(linkGroupSwatch(group), linkGroupName(group));
        action->setCheckable(true);
        action->setChecked(group == current);
        action->setData(group);
        // triggered comes from a user's choice and not from setChecked, so refreshing the ticks
        // below does not assign the group again. The dock is the context, so the connection ends
        // with it; the manager is a plain pointer and must still be alive when an entry is chosen.
        QObject::connect(action, &QAction::triggered, dock,
                         [manager, dock, group] { setDockLinkGroup(manager, dock, group); });
    }
    menu->addSeparator();
    QAction* sync = menu->addAction(QStringLiteral("Sync timeframe within group"));
    sync->setCheckable(true);
    // Set before toggled is connected, so that showing the stored value does not write it back to
    // the manager.
    sync->setChecked(manager->syncTf(name));
    QObject::connect(sync, &QAction::toggled, dock, [manager, name](bool on) { manager->setSyncTf(name, on); });
    // The entries are not exclusive by themselves: going from group 2 to group 5 leaves both
    // ticked. Each opening therefore sets all ticks anew from the manager, which also takes in
    // changes made outside this menu.
    QObject::connect(menu, &QMenu::aboutToShow, dock, [manager, menu, sync, name] {
        const int group = manager->groupOf(name);
        for (QAction* action : menu->actions()) {
            if (action->data().isValid())
                action->setChecked(action->data().toInt() == group);
        }
        sync->setChecked(manager->syncTf(name));
    });

    auto* link = new QAction(linkGroupSwatch(current), QString(), dock);
    link->setObjectName(QLatin1String(kLinkActionName));
    link->setToolTip(translate(QStringLiteral("Link group — sync this panel's symbol with a colored channel")));
    link->setMenu(menu);
    // setTitleBarActions replaces the whole list, so the link is appended to the actions the dock
    // already has.
    QList<QAction*> actions = dock->titleBarActions();
    actions.append(link);
    dock->setTitleBarActions(actions);
    showInTitleBar(*dock, link);
    // The icon follows the manager's signal rather than the menu click, so a group assigned from
    // elsewhere shows as well.
    QObject::connect(manager, &LinkGroupManager::dockGroupChanged, link, [link, name](const QString& dockName, int group) {
        if (dockName == name)
            link->setIcon(linkGroupSwatch(group));
    });
}

void followLinkGroupSymbol(LinkGroupManager* manager, QObject* dock, std::function<void(const QString&)> onSymbol)
{
    if (!manager || !dock || !onSymbol)
        return;
    const QString name = dock->objectName();
    // Membership is tested when the signal arrives. An empty symbol is dropped, so the panel keeps
    // the one it shows.
    QObject::connect(manager, &LinkGroupManager::groupSymbolChanged, dock,
                     [manager, name, onSymbol](int group, const QString& symbol) {
                         if (!symbol.isEmpty() && group == manager->groupOf(name))
                             onSymbol(symbol);
                     });
    // A dock that joins a group takes over the group's symbol at once, without waiting for its
    // next change. Joining "None" gives an empty symbol and leaves the panel as it is.
    QObject::connect(manager, &LinkGroupManager::dockGroupChanged, dock,
                     [manager, name, onSymbol](const QString& dockName, int group) {
                         if (dockName != name)
                             return;
                         const QString symbol = symbolOfGroup(*manager, group);
                         if (!symbol.isEmpty())
                             onSymbol(symbol);
                     });
    // The first call comes before this function returns, so the panel must be ready for its
    // callback by then.
    const QString symbol = symbolOfGroup(*manager, manager->groupOf(name));
    if (!symbol.isEmpty())
        onSymbol(symbol);
}

// Unlike symbols, crosshair values are not filtered: the callback gets whatever the manager holds
// for the group, at once, on each change and on joining. It must therefore cope with the value
// that means no crosshair.
void followLinkGroupCrosshair(LinkGroupManager* manager, QObject* dock, std::function<void(qint64)> onCrosshair)
{
    if (!manager || !dock || !onCrosshair)
        return;
    const QString name = dock->objectName();
    QObject::connect(manager, &LinkGroupManager::crosshairChanged, dock,
                     [manager, name, onCrosshair](int group, qint64 ms) {
                         if (group == manager->groupOf(name))
                             onCrosshair(ms);
                     });
    QObject::connect(manager, &LinkGroupManager::dockGroupChanged, dock,
                     [manager, name, onCrosshair](const QString& dockName, int group) {
                         if (dockName == name)
                             onCrosshair(manager->groupCrosshair(group));
                     });
    onCrosshair(manager->groupCrosshair(manager->groupOf(name)));
}

// There is no first call here: a panel keeps its own interval until the group's changes or the
// dock joins another group. The sync flag is read at each signal, so switching it on takes effect
// at the next of these events.
void followLinkGroupInterval(LinkGroupManager* manager, QObject* dock, std::function<void(const QString&)> onInterval)
{
    if (!manager || !dock || !onInterval)
        return;
    const QString name = dock->objectName();
    QObject::connect(manager, &LinkGroupManager::intervalChanged, dock,
                     [manager, name, onInterval](int group, const QString& interval) {
                         if (!interval.isEmpty() && group == manager->groupOf(name) && manager->syncTf(name))
                             onInterval(interval);
                     });
    QObject::connect(manager, &LinkGroupManager::dockGroupChanged, dock,
                     [manager, name, onInterval](const QString& dockName, int group) {
                         if (dockName != name || !manager->syncTf(name))
                             return;
                         const QString interval = manager->groupInterval(group);
                         if (!interval.isEmpty())
                             onInterval(interval);
                     });
}

void followLinkGroupTimeframe(LinkGroupManager* manager, TimeframeBus* timeframes, QObject* dock,
                              const QStringList& leaders, std::function<void(const QString&)> onTimeframe)
{
    if (!manager || !timeframes || !dock || !onTimeframe)
        return;
    const QString name = dock->objectName();
    // With a leader in group 3, a dock in group 3 follows the toolbar and one in group 4 does not.
    // Group 0 never follows, even when a leader is in it too. The leaders' groups are looked up at
    // each call, as they can move.
    const auto takesToolbar = [manager, leaders](int group) {
        if (group == LinkGroupManager::kGlobalGroup)
            return true;
        return group > 0 && std::any_of(leaders.cbegin(), leaders.cend(), [manager, group](const QString& leader) {
                   return manager->groupOf(leader) == group;
               });
    };
    QObject::connect(timeframes, &TimeframeBus::timeframeChanged, dock,
                     [manager, name, takesToolbar, onTimeframe](const QString& timeframe) {
                         if (takesToolbar(manager->groupOf(name)))
                             onTimeframe(timeframe);
                     });
    // Leaders count as well as the dock: when one moves from group 1 to group 3, a dock already in
    // 3 must take the current timeframe. The callback can therefore get the timeframe it already
    // has, for example when a second leader joins.
    QObject::connect(manager, &LinkGroupManager::dockGroupChanged, dock,
                     [manager, timeframes, name, leaders, takesToolbar, onTimeframe](const QString& dockName, int) {
                         if (dockName != name && !leaders.contains(dockName))
                             return;
                         if (takesToolbar(manager->groupOf(name)))
                             onTimeframe(timeframes->timeframe());
                     });
}

void publishToLinkGroup(LinkGroupManager* manager, const QString& dockName, const QString& symbol)
{
    // The group is looked up at the time of the call, and group 0 is passed on unfiltered.
    if (manager)
        manager->publish(manager->groupOf(dockName), symbol);
}

} // namespace veltrane
