// The trade tool kinds the shell builds itself rather than through the kinds table's
// window makers: the risk-parity calculator, the watchlist filter and the stat-arb
// scanner with its hand-off to the spread chart.

#include "shell/MainShellWindow.h"

#include "panels/planning/WatchlistFilterWindow.h"
#include "panels/quant/RiskParityWindow.h"
#include "panels/quant/SpreadChartWindow.h"
#include "panels/quant/StatArbScannerWindow.h"
#include "shell/PanelKinds.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellPanelHelpers.h"
#include "ui/Translate.h"

#include <DockWidget.h>

#include <QLineEdit>
#include <QStatusBar>

namespace veltrane {

namespace {

constexpr char kRiskParityStem[] = "RiskParity";
constexpr char kWatchlistFilterStem[] = "WatchlistFilter";
constexpr char kStatArbScannerStem[] = "StatArbScanner";
constexpr char kStatArbSpreadChartKey[] = "spreadChart";
constexpr char kSpreadChartPairText[] = "Spread Chart: %1/%2";
constexpr int kSpreadChartPairMessageMs = 4000;

// The kind's dock by the builder contract, with the window `make` builds.
ads::CDockWidget* makeTradeToolDock(MainShellWindow& shell, const char* stem, const PanelFactory& make)
{
    const PanelKind* kind = findPanelKind(QLatin1String(stem));
    if (!kind)
        return nullptr;
    return makeSingletonDock(&shell, panelKindObjectName(*kind), QString::fromUtf8(kind->title), make);
}

} // namespace

ads::CDockWidget* MainShellWindow::createRiskParityDock()
{
    return makeTradeToolDock(*this, kRiskParityStem, [this](ads::CDockWidget* dock) -> QWidget* {
        auto* window = new RiskParityWindow(engine_, dock);
        panelState->riskParityWindow = window;
        // The legs are daily series: the bar feed fills whatever the trader types.
        watchOverviewSymbols(this, window->barSymbols());
        connect(window->basketEdit(), &QLineEdit::editingFinished, this,
                [this, window] { watchOverviewSymbols(this, window->barSymbols()); });
        return window;
    });
}

ads::CDockWidget* MainShellWindow::createWatchlistFilterDock()
{
    return makeTradeToolDock(*this, kWatchlistFilterStem, [this](ads::CDockWidget* dock) -> QWidget* {
        auto* window = new WatchlistFilterWindow(engine_, groupSymbolBusFor(*this, dock), dock);
        panelState->watchlistFilterWindow = window;
        // A scan reads the registry's bars: the bar feed keeps the universe loaded.
        watchOverviewSymbols(this, watchlistFilterUniverse());
        return window;
    });
}

namespace {

// The chart takes the picked pair as its legs, so the status line and the chart agree.
void onStatArbPairSelected(MainShellWindow* win, const QString& symA, const QString& symB)
{
    if (!win->panelState->singletonDocks.value(QLatin1String(kStatArbSpreadChartKey)))
        win->onAddSpreadChartPanel();
    if (win->panelState->spreadChartWindow) {
        win->panelState->spreadChartWindow->symbolAEdit->setText(symA);
        win->panelState->spreadChartWindow->symbolBEdit->setText(symB);
        watchOverviewSymbols(win, win->panelState->spreadChartWindow->barSymbols());
        win->panelState->spreadChartWindow->onInputsChanged();
    }
    win->statusBar()->showMessage(translate(QString::fromLatin1(kSpreadChartPairText)).arg(symA, symB),
                                  kSpreadChartPairMessageMs);
}

} // namespace

ads::CDockWidget* MainShellWindow::createStatArbScannerDock()
{
    return makeTradeToolDock(*this, kStatArbScannerStem, [this](ads::CDockWidget* dock) -> QWidget* {
        auto* window = new StatArbScannerWindow(engine_, dock);
        panelState->statArbScannerWindow = window;
        watchOverviewSymbols(this, StatArbScannerWindow::barSymbols());
        connect(window, &StatArbScannerWindow::pairSelected, this,
                [this](const QString& symA, const QString& symB) { onStatArbPairSelected(this, symA, symB); });
        return window;
    });
}

ads::CDockWidget* createTradeToolKindDock(MainShellWindow* win, const QString& stem)
{
    if (stem == QLatin1String(kRiskParityStem))
        return win->createRiskParityDock();
    if (stem == QLatin1String(kWatchlistFilterStem))
        return win->createWatchlistFilterDock();
    if (stem == QLatin1String(kStatArbScannerStem))
        return win->createStatArbScannerDock();
    return nullptr;
}

} // namespace veltrane
