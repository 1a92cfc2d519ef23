#pragma once

// What the shell keeps for its panels beside the window's named members: the singleton
// panels' docks, the data panel catalog and its docks, the windows the panel kinds built,
// the scanner presets' docks, the windows of the singleton panels, each null until its dock
// is made, and what the dock manager's handlers last saw. Held by the main window; read by
// its catalog, panel kind, slot, dock, workspace and dock manager sources.

#include "shell/PanelCatalogEntry.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace ads {
class CDockWidget;
} // namespace ads

namespace veltrane {

class AccountWindow;
class BacktestWindow;
class BreadthScannerWindow;
class JournalWindow;
class KitchenSinkWindow;
class MarketClockWindow;
class MorningPacketWindow;
class MultiChartWindow;
class PlaybookTreeWindow;
class ReplayWindow;
class RiskParityWindow;
class SectorHeatmapWindow;
class SpreadChartWindow;
class StatArbScannerWindow;
class StrategyBuilderWindow;
class TavrinYesterdayCard;
class TradeGalleryWindow;
class WatchlistFilterWindow;
class WorldMapWindow;

struct ShellPanelState {
    // The dock of each singleton panel, keyed by the panel key that owns it ("domV2" also
    // for "dom"); null until the panel's add-panel slot first makes it. Openers fill it.
    QHash<QString, QPointer<ads::CDockWidget>> singletonDocks;
    // The data panels opened by id, in registration order (the order of every submenu);
    // filled once while the menu bar is built, never shrunk.
    QList<PanelCatalogEntry> panelCatalog;
    // The dock made for each id; kept for the life of the shell, closing only hides it.
    QHash<QString, QPointer<ads::CDockWidget>> catalogDocks;
    // The window each kind's slot built, by stem; null until the kind is first opened.
    QHash<QString, QPointer<QWidget>> panelKindWindows;
    // The scanner presets' docks by preset id.
    QHash<QString, QPointer<ads::CDockWidget>> scannerPresetDocks;
    // The account summary and the journal board.
    QPointer<AccountWindow> accountWindow;
    QPointer<JournalWindow> journalWindow;
    // Set by the morning packet's dock once it is made; the alerts panel hands it its rules.
    QPointer<MorningPacketWindow> morningPacketWindow;
    // The engine diagnostics and market clock panels.
    QPointer<KitchenSinkWindow> kitchenSinkWindow;
    QPointer<MarketClockWindow> marketClockWindow;
    // Whether developer mode is on (engine diagnostics in the duza and its slot); unset,
    // VELTRANE_DEV decides.
    std::function<bool()> developerModeProbe;
    // The panel windows of the simple add-panel slots.
    QPointer<TradeGalleryWindow> tradeGalleryWindow;
    QPointer<PlaybookTreeWindow> playbookTreeWindow;
    QPointer<TavrinYesterdayCard> tavrinYesterdayCard;
    QPointer<WorldMapWindow> worldMapWindow;
    QPointer<BreadthScannerWindow> breadthScannerWindow;
    QPointer<ReplayWindow> replayWindow;
    QPointer<BacktestWindow> backtestWindow;
    // The heatmap, strategy builder, ratio spread and quad chart windows.
    QPointer<SectorHeatmapWindow> sectorHeatmapWindow;
    QPointer<StrategyBuilderWindow> strategyBuilderWindow;
    QPointer<SpreadChartWindow> spreadChartWindow;
    QPointer<MultiChartWindow> multiChartWindow;
    // The trade tool kinds' windows.
    QPointer<RiskParityWindow> riskParityWindow;
    QPointer<WatchlistFilterWindow> watchlistFilterWindow;
    QPointer<StatArbScannerWindow> statArbScannerWindow;
    // Object name of the dock that last took the keyboard focus; empty at start.
    QString lastFocusedPanel;
    // Deferred retranslation walks run so far; one per event-loop pass that made docks.
    int retranslateWalkCount = 0;
};

} // namespace veltrane
