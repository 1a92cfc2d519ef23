#pragma once

// The window's helpers of its panel docks: opening, placing, the desks' menus, the toggle
// commands and the wall.
// Each takes the window whose state it reads; none of them is named on the window itself.

#include "shell/ChartDockState.h"

#include <DockWidget.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QByteArray;
class QMenu;
class QRect;
class QScreen;
class QWidget;


namespace veltrane {

class EngineHandle;
class MainShellWindow;
class SymbolBus;
struct MacroSheetSeries;

// The window a singleton dock holds, made with the dock as parent, and a dock's first place.
using PanelFactory = std::function<QWidget*(ads::CDockWidget* dock)>;
using DockPlacer = std::function<void(ads::CDockWidget* dock)>;
// One singleton dock: its dock key (also its workspace key), object name, English
// title, and the tag it is surfaced under when that is not the key.
struct PanelDockSpec {
    const char* key;
    const char* objectName;
    const char* title;
    const char* tag = nullptr;
};
// Makes a dock for the shell it is handed: a builder (a `DockBuilder` such as
// `&MainShellWindow::createWatchlistDock`) or a lambda.
using DockBuilder = ads::CDockWidget* (MainShellWindow::*)();
using DockMaker = std::function<ads::CDockWidget*(MainShellWindow*)>;

// A dock made by the builder contract: titled with the translation of `englishTitle`
// (the title as it is when `translatedTitle` is false), named, holding the window
// `factory` makes with the dock as parent, kept (not deleted) when closed. Unplaced. A
// window that keeps a least width of its own goes in without a scroll area, whose frame
// would eat into that width.
ads::CDockWidget* makeSingletonDock(MainShellWindow* win, const QString& objectName, const QString& englishTitle,
                                    const PanelFactory& factory, bool translatedTitle = true,
                                    ads::CDockWidget::eInsertMode insertMode = ads::CDockWidget::AutoScrollArea);
ads::CDockWidget* makeSingletonDock(MainShellWindow* win, const PanelDockSpec& spec, const PanelFactory& factory,
                                    ads::CDockWidget::eInsertMode insertMode = ads::CDockWidget::AutoScrollArea);
// As makeSingletonDock; while a restore holds the docks it opens, the window waits for the
// dock's first show instead (a dock restored behind another tab builds nothing).
ads::CDockWidget* makeRestoredPanelDock(MainShellWindow* win, const QString& objectName, const QString& englishTitle,
                                        PanelFactory factory);
// How the dock sits now, as the self-test reads it; the defaults when there is no dock.
ChartDockState probeDock(const ads::CDockWidget* dock);
// Dock object name and saved panel key of a scanner preset: "scanner-" and the preset id.
QString scannerPresetKey(const QString& id);

// Asks without a nested loop: `confirmed` runs once OK is pressed, while `win` lives, and
// not at all on Cancel.
void askLayoutConfirm(MainShellWindow* win, const QString& title, const QString& text, const QString& okText,
                      std::function<void()> confirmed);
// The layout managers' list pick and name prompt, through the window's stand-ins when set.
QString chooseLayoutItem(MainShellWindow* win, const QString& title, const QString& label, const QStringList& items,
                         bool* ok);
std::optional<QString> askLayoutName(MainShellWindow* win, const QString& title, const QString& label,
                                     const QString& text);
// The "Save Current Layout As", "My Layouts" and Ctrl+1..9 entries under Presets.
void addLayoutMenuEntries(MainShellWindow* win, QMenu* presetsMenu);
// The dock kept under `dockKey`; on first use the one `make` returns, kept and placed.
// Null without a dock manager.
ads::CDockWidget* ensureSingletonDock(MainShellWindow* win, const QString& dockKey, const DockMaker& make,
                                      const DockPlacer& place);
// First places: a tab in the area of the first anchor dock (by dock key) that sits in
// one, else the `fallback` area; or simply the area (areas as ads::DockWidgetArea).
DockPlacer tabBeside(MainShellWindow* win, const QList<const char*>& anchorKeys, int fallback);
DockPlacer inDockArea(MainShellWindow* win, int area);
bool developerModeOn(const MainShellWindow* win);
// Whether VELTRANE_DEV_PANELS is set now; the developer panels follow it.
bool devPanelsEnabled();
// The creator of the trade tool kinds above (risk parity, filter, stat-arb); null
// for any other stem.
ads::CDockWidget* createTradeToolKindDock(MainShellWindow* win, const QString& stem);
// Closes and deletes every board with the terminal; their screens stay remembered.
void closeWallBoards(MainShellWindow* win);
// The workspace file and wall entries of the Window menu.
void addWorkspaceWindowEntries(MainShellWindow* win, QMenu* windowMenu);

// Runs the add-panel slot by name; a panel key whose own slot is not built yet gets
// a placeholder dock through the shared opener. False for a name nothing knows.
bool runPanelOpener(MainShellWindow* win, const QByteArray& opener);
// The kinds' one road: on the first call the kind's dock (from its creator), kept and
// placed by its rule; then brought forward under its key, or by the dock itself for
// the kinds without one. Null for a stem that names no kind.
ads::CDockWidget* openPanelKind(MainShellWindow* win, const QString& stem);
// The catalog's panels that the shell wires, each made with its dock as parent: the
// call-out log (jumps), gamma by expiry (follows the bus market), the hedge tape
// (follows the bus, fed by the prints) and a series sheet (a row opens its panel).
// The symbol bus a panel in `dock` follows: its link group's, owned by the dock (the
// terminal's own bus when there are no groups or the dock has no name yet).
SymbolBus* groupSymbolBusFor(MainShellWindow& win, QWidget* dock);
QWidget* makeCalloutLogPanel(MainShellWindow* win, ads::CDockWidget* dock);
QWidget* makeGexExpiriesPanel(MainShellWindow* win, ads::CDockWidget* dock);
QWidget* makeHedgeTapePanel(MainShellWindow* win, ads::CDockWidget* dock);
QWidget* makeSeriesSheetPanel(MainShellWindow* win, EngineHandle* engine, const QString& bigTitle,
                              const QString& source, const QList<MacroSheetSeries>& series, ads::CDockWidget* dock);
// The "view.panel." commands of the singleton panels.
void registerPanelToggleCommands(MainShellWindow* win);
// The slots and builders the toggle commands name that the shell does not have.
QStringList missingPanelToggleTargets(MainShellWindow* win);
// Shows every hidden splitter between a shown dock and the manager.
void repairHiddenSplitters(MainShellWindow* win, ads::CDockWidget* dock);
// On sign-in every symbol of the active watchlist is subscribed again.
void onWatchlistSignedIn(MainShellWindow* win, bool signedIn);
// Connects the sign-in signal to the watchlist once; a no-op while there is no auth manager.
void connectWatchlistSignIn(MainShellWindow* win);
// A wall layout chosen from its menu entry, applied with the per-dock cues silenced.
void applyWallLayoutFromMenu(MainShellWindow* win, const QString& name);
// Ends the board on the screen, or opens one there; nothing for a screen now gone.
void toggleWallMode(MainShellWindow* win, QScreen* screen);
// The wall-layout hooks that move floating windows and fold them home.
bool placeWallFloat(MainShellWindow* win, const QStringList& docks, const QRect& rect);
int foldWallFloatIntoMain(MainShellWindow* win, const QStringList& docks);
void onWorkspaceAutoSaveTick(MainShellWindow* win);
// A watchlist symbol to the market stream (queued) and the bar feed, whichever exist.
void subscribeWatchlistSymbol(MainShellWindow* win, const QString& symbol);
// A call-out picked in the log: its symbol to the bus, its time to every chart.
void onCalloutJumpRequested(MainShellWindow* win, const QString& symbol, qint64 timeMs);
// A panel's symbols reach the bar feed, so each gets its daily bars: the Overview's
// tiles, the pair tools' legs.
void watchOverviewSymbols(MainShellWindow* win, const QStringList& symbols);
// The slots' road: the dock of `ensureSingletonDock`, then surfaced under `tag` (the
// key when empty), or only shown, raised and made current when `surface` is false.
ads::CDockWidget* openBuiltPanel(MainShellWindow* win, const QString& key, const DockMaker& make,
                                 const DockPlacer& place, bool surface = true, const QString& tag = {});
// The one road of every singleton panel: on first use makes the dock (object name
// "<kebab-key>-panel") with the window `factory` builds, keeps it under `dockKey` and
// gives it its first place (`presentDock` unless `place` is given); then surfaces it.
ads::CDockWidget* openSingletonPanel(MainShellWindow* win, const QString& dockKey, const QString& englishTitle,
                                     const PanelFactory& factory = {}, const DockPlacer& place = {});

} // namespace veltrane
