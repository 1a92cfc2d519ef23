// What the self-test modes ask the running shell, and the test input they feed it. None
// of it runs in normal use.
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
#include "shell/ShellPanelState.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <optional>

namespace veltrane {

namespace {

// Key into panelKindWindows; the two dock keys below index singletonDocks. A key that matches no
// entry gives a null pointer, so the probe using it reports empty or false, or does nothing,
// instead of failing.
constexpr char kProbeOverviewKind[] = "Overview";
constexpr char kProbeFootprintDockKey[] = "footprintV2";
constexpr char kProbeLadderDockKey[] = "domV2";
constexpr double kInjectedTradeSize = 1.0;

// In a dock area, open, not collapsed to a side tab, its area shown.
bool dockSurfaced(const ads::CDockWidget* dock)
{
    // Null is accepted, so callers can pass a map lookup straight in and a missing dock counts as
    // not surfaced.
    if (!dock || dock->isClosed() || isAutoHide(dock))
        return false;
    const ads::CDockAreaWidget* area = dock->dockAreaWidget();
    // Visibility is asked of the area, not of the dock, so an open dock tabbed behind another
    // still counts: two charts sharing one shown area are both surfaced.
    return area && area->isVisible();
}

// Pointers to the chart entries in container order. The n taken by the extraChart methods is a
// position in this list, not in extraPanels: with a chart, another kind and a second chart, n = 1
// is the third entry. The pointers refer into the container, so use them before it changes.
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
    for (const auto* entry : extraCharts(entries)) {
        // The first accepted entry decides. If its widget is no chart canvas the search still
        // stops here, even when a later entry would pass.
        if (accepts(*entry))
            return qobject_cast<const ChartCanvasV3*>(entry->window.data());
    }
    return std::nullopt;
}

int gammaWallsOf(std::optional<const ChartCanvasV3*> chart)
{
    // The first test is for a matching entry, the second for a canvas inside it. Either one
    // failing gives -1, which keeps "no chart" apart from 0, a chart without levels.
    return chart && *chart ? static_cast<int>((*chart)->gexLevels().size()) : -1;
}

} // namespace

QString MainShellWindow::primaryChartSymbol() const
{
    return chartCanvas ? chartCanvas->symbol() : QString();
}

QString MainShellWindow::primaryChartTimeframe() const
{
    return chartCanvas ? chartCanvas->timeframe() : QString();
}

QString MainShellWindow::busSymbol() const
{
    return symbolBus ? symbolBus->symbol() : QString();
}

QStringList MainShellWindow::overviewSymbols() const
{
    // The cast gives null both for a missing window and for one of another class, and either comes
    // out as an empty list.
    const auto* overview = qobject_cast<OverviewWindow*>(panelState->panelKindWindows.value(QLatin1String(kProbeOverviewKind)));
    return overview ? overview->symbols() : QStringList();
}

int MainShellWindow::visibleChartDockCount() const
{
    // The main chart adds at most one and each surfaced extra chart one more: main open, one extra
    // open and one closed gives 2.
    int count = dockSurfaced(panelState->singletonDocks.value(QLatin1String(kChartDockKey))) ? 1 : 0;
    for (const ExtraPanel* entry : extraCharts(extraPanels))
        count += dockSurfaced(entry->dock) ? 1 : 0;
    return count;
}

QStringList MainShellWindow::chartAreaDockNames() const
{
    const ads::CDockWidget* chartDock = panelState->singletonDocks.value(QLatin1String(kChartDockKey));
    const ads::CDockAreaWidget* area = chartDock ? chartDock->dockAreaWidget() : nullptr;
    QStringList names;
    if (!area)
        return names;
    // The chart's own dock is in the list too, so a chart alone in its area gives one name, while
    // an empty list means no chart dock or no area.
    for (const ads::CDockWidget* dock : area->dockWidgets())
        names << dock->objectName();
    return names;
}

bool MainShellWindow::hasDockNamed(const QString& objectName) const
{
    return dockManager && dockManager->findDockWidget(objectName);
}

int MainShellWindow::extraChartCount() const
{
    return static_cast<int>(extraCharts(extraPanels).size());
}

QString MainShellWindow::extraChartSymbol(int n) const
{
    const auto charts = extraCharts(extraPanels);
    // Read from the panel entry, not from the canvas that setExtraChartSymbol changes.
    return n >= 0 && n < charts.size() ? charts.at(n)->symbol : QString();
}

void MainShellWindow::setExtraChartSymbol(int n, const QString& symbol)
{
    const auto charts = extraCharts(extraPanels);
    if (n < 0 || n >= charts.size())
        return;
    auto* chart = qobject_cast<ChartCanvasV3*>(charts.at(n)->window.data());
    const QString canonical = canonicalSymbol(symbol);
    // A symbol with no canonical form leaves the chart on its current one.
    if (chart && !canonical.isEmpty())
        chart->setSymbol(canonical);
}

double MainShellWindow::extraChartLastPrice(int n) const
{
    const auto charts = extraCharts(extraPanels);
    const auto* chart = n >= 0 && n < charts.size() ? qobject_cast<ChartCanvasV3*>(charts.at(n)->window.data()) : nullptr;
    // 0.0 also stands for a bad index or a widget that is no chart canvas.
    return chart ? chart->lastPrice() : 0.0;
}

int MainShellWindow::primaryChartGammaWalls() const
{
    return chartCanvas ? static_cast<int>(chartCanvas->gexLevels().size()) : -1;
}

int MainShellWindow::extraChartGammaWalls(const QString& symbol) const
{
    // The symbol is compared exactly as given, with no canonical form taken. When two extra charts
    // show the same symbol only the first is counted; the lookup by dock name tells them apart.
    return gammaWallsOf(extraChartWhere(extraPanels, [&symbol](const auto& entry) { return entry.symbol == symbol; }));
}

int MainShellWindow::extraChartGammaWallsByDock(const QString& objectName) const
{
    return gammaWallsOf(extraChartWhere(
        extraPanels, [&objectName](const auto& entry) { return entry.dock && entry.dock->objectName() == objectName; }));
}

bool MainShellWindow::extraChartGammaOverlayOn(const QString& symbol) const
{
    const std::optional<const ChartCanvasV3*> chart =
        extraChartWhere(extraPanels, [&symbol](const auto& entry) { return entry.symbol == symbol; });
    // False covers both no such chart and an overlay switched off; the wall count, -1 without a
    // chart, separates the two.
    return chart && *chart && (*chart)->isGexEnabled();
}

int MainShellWindow::footprintGammaWalls() const
{
    const FootprintV2Window* footprint = marketDockState->footprintV2Window;
    return footprint ? static_cast<int>(footprint->levelMarkers.size()) : -1;
}

bool MainShellWindow::footprintGammaOverlayOn() const
{
    return marketDockState->footprintV2Window && marketDockState->footprintV2Window->showLevels;
}

QString MainShellWindow::footprintSymbol() const
{
    return marketDockState->footprintV2Window ? marketDockState->footprintV2Window->symbol() : QString();
}

void MainShellWindow::revealFootprintDock()
{
    ads::CDockWidget* dock = panelState->singletonDocks.value(QLatin1String(kProbeFootprintDockKey));
    if (!dock)
        return;
    dock->toggleView(true);
    dock->raise();
    // Makes the dock the current tab of its area, so it isn't left behind a neighbour.
    if (ads::CDockAreaWidget* area = dock->dockAreaWidget())
        area->setCurrentDockWidget(dock);
}

bool MainShellWindow::footprintBodyBuilt() const
{
    // Asks for the window, not its dock.
    return !marketDockState->footprintV2Window.isNull();
}

bool MainShellWindow::tpoBodyBuilt() const
{
    return !marketDockState->tpoV2Window.isNull();
}

int MainShellWindow::tpoGammaWalls() const
{
    return marketDockState->tpoV2Window ? static_cast<int>(marketDockState->tpoV2Window->levelMarkers.size()) : -1;
}

bool MainShellWindow::tpoGammaOverlayOn() const
{
    return marketDockState->tpoV2Window && marketDockState->tpoV2Window->showLevels;
}

QString MainShellWindow::tpoSymbol() const
{
    return marketDockState->tpoV2Window ? marketDockState->tpoV2Window->symbol() : QString();
}

bool MainShellWindow::isDomDockSurfaced() const
{
    return dockSurfaced(panelState->singletonDocks.value(QLatin1String(kProbeLadderDockKey)));
}

int MainShellWindow::cachedGammaWallCount(const QString& symbol) const
{
    const QString root = canonicalMarketSymbol(symbol);
    // -1 means the symbol has no root; 0 means nothing is cached for it or an empty list is.
    return root.isEmpty() ? -1 : static_cast<int>(gammaState->gexLevelCache.value(root).size());
}

void MainShellWindow::injectGammaLevels(const QString& symbol, const QList<DorizarGexLevel>& levels)
{
    const QString root = canonicalMarketSymbol(symbol);
    if (root.isEmpty())
        return;
    // Replaces the whole list held for the root. The fan-out takes no arguments, so the levels
    // have to be in the cache before it is called.
    gammaState->gexLevelCache.insert(root, levels);
    fanOutGexLevels();
}

void MainShellWindow::injectTrade(const QString& symbol, double price)
{
    // The bus's ring has one producer, the stream thread: a print from here goes around it.
    if (tradeBus)
        tradeBus->inject(symbol, price, kInjectedTradeSize, true);
    else if (streamClient)
        emit streamClient->tradeReceived(symbol, price, kInjectedTradeSize, true);
}

} // namespace veltrane
