#pragma once

// The dock side of the link groups: a dock's group and its tab colour, the group menu in
// the dock's title bar, the connectors through which a panel follows its group's symbol,
// crosshair and interval.
// GUI thread only; a null manager or dock makes every operation do nothing.

#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

namespace ads {
class CDockWidget;
} // namespace ads

namespace veltrane {

class LinkGroupManager;
class TimeframeBus;

// Group 0 "None" to 7 "Cyan"; the names are shown as they stand.
QString linkGroupName(int group);
// The 12×12 swatch: a filled disc of the group's colour, a grey ring for group 0.
QPixmap linkGroupSwatch(int group);

// Records `group` (0..7; other numbers are not recorded) and marks the dock's tab.
void setDockLinkGroup(LinkGroupManager* manager, ads::CDockWidget* dock, int group);
// Adds the link action with its group menu to the dock's title bar, once per dock. A dock
// whose market is its own (a film's recorded session) says so at the menu's head with
// `fixedMarketNote`: its groups are there, and none moves it.
void installLinkGroupMenu(LinkGroupManager* manager, ads::CDockWidget* dock, const QString& fixedMarketNote = {});

// `dock` is the object named in the manager and the context of the connections.
void followLinkGroupSymbol(LinkGroupManager* manager, QObject* dock, std::function<void(const QString&)> onSymbol);
void followLinkGroupCrosshair(LinkGroupManager* manager, QObject* dock, std::function<void(qint64)> onCrosshair);
void followLinkGroupInterval(LinkGroupManager* manager, QObject* dock, std::function<void(const QString&)> onInterval);
// The terminal's timeframe (the toolbar's picker) is that of group 1 and of every group one
// of the `leaders` is in (the docks it always drives: the main chart, the grid), so every
// chart of a group is on one timeframe. The callback gets each change while the dock is in
// such a group, and the current one at once when the dock joins one or a leader joins the
// dock's group.
void followLinkGroupTimeframe(LinkGroupManager* manager, TimeframeBus* timeframes, QObject* dock,
                              const QStringList& leaders, std::function<void(const QString&)> onTimeframe);

// A symbol the panel of `dockName` picked moves the dock's group; "None" moves nothing.
void publishToLinkGroup(LinkGroupManager* manager, const QString& dockName, const QString& symbol);

} // namespace veltrane
