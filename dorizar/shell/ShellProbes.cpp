// What the self-test modes ask the running shell, and the test input they feed it. None
// of it runs in normal use.
#include "shell/ShellProbes.h"

#include "shell/MainShellWindow.h"
#include "shell/ShellGammaState.h"
#include "shell/ShellMarketDockState.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/MarketRoot.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/Symbols.h"
#include "marketdata/TradeBus.h"
#include "marketdata/WsStreamClient.h"
#include "panels/framework/OverviewWindow.h"
#include "profiles/FootprintV2Window.h"
#include "profiles/TpoV2Window.h"
#include "shell/DockAutoHide.h"
#include "shell/PanelKeys.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellPanelHelpers.h"
#include "shell/ShellPanelState.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <optional>

namespace veltrane {

namespace {

// Answers questions about the live shell by reading its members and docks afresh on each call, and
// offers a few entry points that change it: a chart's symbol, the footprint dock, gamma levels and
// a print. The helpers in the unnamed namespace decide whether a dock counts as surfaced and pick
// the charts out of the shell's mixed list of extra panels. Where walls are counted, -1 means
// there was nothing to ask and 0 means a panel or cache entry without levels, so a test can tell
// the two apart.
constexpr char kProbeOverviewKind[] = "Overview";
constexpr char kProbeFootprintDockKey[] = "footprintV2";
constexpr char kProbeLadderDockKey[] = "domV2";
constexpr double kInjectedTradeSize = 1.0;

// In a dock area, open, not collapsed to a side tab, its area shown.
bool dockSurfaced(const ads::CDockWidget* dock)
{
    // The null test comes first because the other two look into the dock, and lookups by key may
    // find none.
    if (!dock || dock->isClosed() || isAutoHide(dock))
        return false;
    // Being the current tab is not required: a dock behind another tab of a visible area still
    // counts.
    const ads::CDockAreaWidget* area = dock->dockAreaWidget();
    return area && area->isVisible();
}

// The result points into `entries`, so it holds only until that container changes; use it at once
// and do not keep it. The order of the entries is kept. `front()` stands inside decltype and is
// never run, so an empty container is fine.
template <typename Entries>
auto extraCharts(const Entries& entries)
{
    QList<decltype(&entries.front())> charts;
    for (const auto& entry : entries) {
        if (entry.kind == QLatin1String(kExtraChartKind))
            charts << &entry;
    }
    return charts;
}

// The canvas of the first extra chart the test accepts: none when no entry passes, null
// when that entry's widget is no chart canvas.
template <typename Entries, typename Test>
std::optional<const ChartCanvasV3*> extraChartWhere(const Entries& entries, Test accepts)
{
    // The first match ends the search even when its widget is no canvas; a later entry with the
    // same symbol is not tried.
    for (const auto* entry : extraCharts(entries)) {
        if (accepts(*entry))
            return qobject_cast<const ChartCanvasV3*>(entry->window.data());
    }
    return std::nullopt;
}

// Both kinds of nothing, no matching entry and an entry without a canvas, become -1; a canvas
// without levels gives 0.
int gammaWallsOf(std::optional<const ChartCanvasV3*> chart)
{
    return chart && *chart ? static_cast<int>((*chart)->parts().overlays.market.gexLevels().size()) : -1;
}

} // namespace

// Only a reference is kept, so the shell must outlive this object.
ShellProbes::ShellProbes(MainShellWindow& shell) : shell_(shell)
{
}

QString ShellProbes::primaryChartSymbol() const
{
    return shell_.chartCanvas ? shell_.chartCanvas->symbol() : QString();
}

QString ShellProbes::primaryChartTimeframe() const
{
    return shell_.chartCanvas ? shell_.chartCanvas->parts().identity.timeframe : QString();
}

QString ShellProbes::busSymbol() const
{
    return shell_.symbolBus ? shell_.symbolBus->symbol() : QString();
}

QStringList ShellProbes::overviewSymbols() const
{
    // A kind that was never opened yields a null pointer from `value`, which adds no entry to the
    // hash, and the cast passes the null on.
    const auto* overview = qobject_cast<OverviewWindow*>(shell_.panelState->panelKindWindows.value(QLatin1String(kProbeOverviewKind)));
    return overview ? overview->symbols() : QStringList();
}

// Counts docks, not areas: the main chart and two extra charts tabbed together in one visible area
// give 3.
int ShellProbes::visibleChartDockCount() const
{
    int count = dockSurfaced(dockOf(shell_, kChartDockKey)) ? 1 : 0;
    for (const ExtraPanel* entry : extraCharts(shell_.extraPanels))
        count += dockSurfaced(entry->dock) ? 1 : 0;
    return count;
}

QStringList ShellProbes::chartAreaDockNames() const
{
    const ads::CDockWidget* chartDock = dockOf(shell_, kChartDockKey);
    const ads::CDockAreaWidget* area = chartDock ? chartDock->dockAreaWidget() : nullptr;
    QStringList names;
    if (!area)
        return names;
    // The list includes the chart dock itself, and closed docks that still belong to the area.
    for (const ads::CDockWidget* dock : area->dockWidgets())
        names << dock->objectName();
    return names;
}

bool ShellProbes::hasDockNamed(const QString& objectName) const
{
    // Finds a registered dock whether it is open or closed, so this tells existence, not
    // visibility.
    return shell_.dockManager && shell_.dockManager->findDockWidget(objectName);
}

int ShellProbes::extraChartCount() const
{
    return static_cast<int>(extraCharts(shell_.extraPanels).size());
}

// `n` counts charts only, from 0: with a chart, another panel and a chart in the list, 1 is the
// third entry. Closing or adding a panel can shift it.
QString ShellProbes::extraChartSymbol(int n) const
{
    const auto charts = extraCharts(shell_.extraPanels);
    return n >= 0 && n < charts.size() ? charts.at(n)->symbol : QString();
}

// Only the canvas is told; the entry's own symbol, which extraChartSymbol reads, is not written
// here. An index out of range, a widget that is no canvas or a symbol with an empty canonical form
// changes nothing.
void ShellProbes::setExtraChartSymbol(int n, const QString& symbol)
{
    const auto charts = extraCharts(shell_.extraPanels);
    if (n < 0 || n >= charts.size())
        return;
    auto* chart = qobject_cast<ChartCanvasV3*>(charts.at(n)->window.data());
    const QString canonical = canonicalSymbol(symbol);
    if (chart && !canonical.isEmpty())
        chart->setSymbol(canonical);
}

double ShellProbes::extraChartLastPrice(int n) const
{
    const auto charts = extraCharts(shell_.extraPanels);
    const auto* chart = n >= 0 && n < charts.size() ? qobject_cast<ChartCanvasV3*>(charts.at(n)->window.data()) : nullptr;
    // 0.0 stands for a missing chart as well as for a chart whose last price is 0.
    return chart ? chart->parts().liveFeed.lastPrice : 0.0;
}

int ShellProbes::primaryChartGammaWalls() const
{
    return shell_.chartCanvas ? static_cast<int>(shell_.chartCanvas->parts().overlays.market.gexLevels().size()) : -1;
}

int ShellProbes::extraChartGammaWalls(const QString& symbol) const
{
    // The symbol is compared as given, without being made canonical first.
    return gammaWallsOf(extraChartWhere(shell_.extraPanels, [&symbol](const auto& entry) { return entry.symbol == symbol; }));
}

int ShellProbes::extraChartGammaWallsByDock(const QString& objectName) const
{
    // The dock is tested before its name is read, since an entry's dock may be null.
    return gammaWallsOf(extraChartWhere(
        shell_.extraPanels, [&objectName](const auto& entry) { return entry.dock && entry.dock->objectName() == objectName; }));
}

bool ShellProbes::extraChartGammaOverlayOn(const QString& symbol) const
{
    const std::optional<const ChartCanvasV3*> chart =
        extraChartWhere(shell_.extraPanels, [&symbol](const auto& entry) { return entry.symbol == symbol; });
    // Reads the switch, not the levels; false also covers a chart that was not found.
    return chart && *chart && (*chart)->parts().overlaySwitches.isGexEnabled();
}

int ShellProbes::footprintGammaWalls() const
{
    const FootprintV2Window* footprint = shell_.marketDockState->footprintV2Window;
    return footprint ? static_cast<int>(footprint->levelMarkers.size()) : -1;
}

bool ShellProbes::footprintGammaOverlayOn() const
{
    return shell_.marketDockState->footprintV2Window && shell_.marketDockState->footprintV2Window->showLevels;
}

QString ShellProbes::footprintSymbol() const
{
    return shell_.marketDockState->footprintV2Window ? shell_.marketDockState->footprintV2Window->symbol() : QString();
}

// Opens an existing dock but never makes one. The area is asked for after the dock is opened, and
// the dock is then made its current tab, as an open dock can still sit behind another.
void ShellProbes::revealFootprintDock()
{
    ads::CDockWidget* dock = dockOf(shell_, kProbeFootprintDockKey);
    if (!dock)
        return;
    dock->toggleView(true);
    dock->raise();
    if (ads::CDockAreaWidget* area = dock->dockAreaWidget())
        area->setCurrentDockWidget(dock);
}

// The dock can exist while this is false, because the window inside is built later.
bool ShellProbes::footprintBodyBuilt() const
{
    return !shell_.marketDockState->footprintV2Window.isNull();
}

bool ShellProbes::tpoBodyBuilt() const
{
    return !shell_.marketDockState->tpoV2Window.isNull();
}

int ShellProbes::tpoGammaWalls() const
{
    return shell_.marketDockState->tpoV2Window ? static_cast<int>(shell_.marketDockState->tpoV2Window->levelMarkers.size()) : -1;
}

bool ShellProbes::tpoGammaOverlayOn() const
{
    return shell_.marketDockState->tpoV2Window && shell_.marketDockState->tpoV2Window->showLevels;
}

QString ShellProbes::tpoSymbol() const
{
    return shell_.marketDockState->tpoV2Window ? shell_.marketDockState->tpoV2Window->symbol() : QString();
}

ChartDockState ShellProbes::chartDockProbe() const
{
    return probeDock(dockOf(shell_, kChartDockKey));
}

bool ShellProbes::isDomDockSurfaced() const
{
    return dockSurfaced(dockOf(shell_, kProbeLadderDockKey));
}

int ShellProbes::cachedGammaWallCount(const QString& symbol) const
{
    const QString root = canonicalMarketSymbol(symbol);
    // A symbol without a market root gives -1; a root with nothing cached gives 0, as `value`
    // returns an empty list and leaves the cache unchanged.
    return root.isEmpty() ? -1 : static_cast<int>(shell_.gammaState->gexLevelCache.value(root).size());
}

void ShellProbes::injectGammaLevels(const QString& symbol, const QList<DorizarGexLevel>& levels)
{
    const QString root = canonicalMarketSymbol(symbol);
    if (root.isEmpty())
        return;
    // Replaces what the root had, so an empty list clears its levels. The cache is filled before
    // the fan-out, so that the fan-out runs with the new levels in place.
    shell_.gammaState->gexLevelCache.insert(root, levels);
    shell_.fanOutGexLevels();
}

void ShellProbes::injectTrade(const QString& symbol, double price)
{
    // The bus's ring has one producer, the stream thread: a print from here goes around it.
    if (shell_.tradeBus)
        shell_.tradeBus->inject(symbol, price, kInjectedTradeSize, true);
    else if (shell_.streamClient)
        emit shell_.streamClient->tradeReceived(symbol, price, kInjectedTradeSize, true);
}

} // namespace veltrane
