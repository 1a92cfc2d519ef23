#pragma once

// The window's helpers of its panel docks: opening, placing and the desks' menus.
// Each takes the window whose state it reads; none of them is named on the window itself.

#include "shell/MainShellWindow.h"

namespace veltrane {

bool askLayoutConfirm(MainShellWindow* win, const QString& title, const QString& text, const QString& okText);
// The "Save Current Layout As", "My Layouts" and Ctrl+1..9 entries under Presets.
void addLayoutMenuEntries(MainShellWindow* win, QMenu* presetsMenu);
// The dock kept under `dockKey`; on first use the one `make` returns, kept and placed.
// Null without a dock manager.
ads::CDockWidget* ensureSingletonDock(MainShellWindow* win, const QString& dockKey,
                                      const MainShellWindow::DockMaker& make, const MainShellWindow::DockPlacer& place);
// First places: a tab in the area of the first anchor dock (by dock key) that sits in
// one, else the `fallback` area; or simply the area (areas as ads::DockWidgetArea).
MainShellWindow::DockPlacer tabBeside(MainShellWindow* win, const QList<const char*>& anchorKeys, int fallback);
MainShellWindow::DockPlacer inDockArea(MainShellWindow* win, int area);
bool developerModeOn(const MainShellWindow* win);
// The creator of the trade tool kinds above (risk parity, filter, stat-arb); null
// for any other stem.
ads::CDockWidget* createTradeToolKindDock(MainShellWindow* win, const QString& stem);
// Closes and deletes every board with the terminal; their screens stay remembered.
void closeWallBoards(MainShellWindow* win);
// The workspace file and wall entries of the Window menu.
void addWorkspaceWindowEntries(MainShellWindow* win, QMenu* windowMenu);

} // namespace veltrane
