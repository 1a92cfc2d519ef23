#include "shell/MainShellWindow.h"

#include "charts/ChartCanvasV3.h"
#include "journal/JournalWindow.h"
#include "marketdata/LiveChartFetcher.h"
#include "marketdata/SymbolBus.h"
#include "shell/ShellHelpers.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <QSettings>

namespace veltrane {

namespace {

constexpr char kChartDockKey[] = "chartCanvas";
constexpr char kChartTitle[] = "Chart";

ads::CDockWidget* dockOf(const MainShellWindow& shell, const char* key)
{
    return shell.singletonDocks.value(QLatin1String(key));
}

// Adds the dock as a tab of the anchor's area, or to `fallback` when the anchor has none.
void tabInto(ads::CDockManager& manager, ads::CDockWidget* dock, const ads::CDockWidget* anchor,
             ads::DockWidgetArea fallback)
{
    if (!dock)
        return;
    if (ads::CDockAreaWidget* area = anchor ? anchor->dockAreaWidget() : nullptr)
        manager.addDockWidgetTabToArea(dock, area);
    else
        manager.addDockWidget(fallback, dock);
}

} // namespace

ads::CDockWidget* MainShellWindow::createChartCanvasV3Dock()
{
    if (!dockManager)
        return nullptr;
    if (ads::CDockWidget* existing = dockOf(*this, kChartDockKey))
        return existing;
    ads::CDockWidget* dock = makePanelDock(QString::fromUtf8(kChartTitle));
    dock->setObjectName(QStringLiteral("chartCanvasV3"));
    dock->setFeature(ads::CDockWidget::DockWidgetDeleteOnClose, false);
    auto* chart = new ChartCanvasV3(engine_, dock);
    dock->setWidget(chart);
    chartCanvas = chart;
    singletonDocks.insert(QLatin1String(kChartDockKey), dock);
    wireChartHistoryRequests(chart);

    if (symbolBus) {
        const auto follow = [chart, dock](const QString& symbol) {
            chart->setSymbol(symbol);
            dock->setWindowTitle(dockTitleWithSymbol(translate(QString::fromUtf8(kChartTitle)), symbol));
        };
        connect(symbolBus, &SymbolBus::symbolChanged, chart, follow);
        if (!symbolBus->symbol().isEmpty())
            follow(symbolBus->symbol());
    }
    return dock;
}

void MainShellWindow::onAddChartCanvasV3Panel()
{
    surfaceSingletonDock(createChartCanvasV3Dock(), QStringLiteral("chartV3"));
}

ads::CDockWidget* MainShellWindow::openExtraChartDock(const QString& symbol, const QString& objectName)
{
    ++extraPanelCounter;
    const QString chartSymbol = symbol.isEmpty() ? QStringLiteral("ES") : symbol;
    const QString title = QStringLiteral("Chart · %1").arg(chartSymbol);
    auto* dock = new ads::CDockWidget(title);
    dock->setObjectName(objectName.isEmpty() ? QStringLiteral("chartV3extra#%1").arg(extraPanelCounter) : objectName);
    dock->setFeature(ads::CDockWidget::DockWidgetDeleteOnClose, false);
    auto* chart = new ChartCanvasV3(engine_, dock);
    chart->setSymbol(chartSymbol);
    dock->setWidget(chart);
    wireChartHistoryRequests(chart);
    extraPanelRegistry.append({dock, chart, QStringLiteral("chartV3"), chartSymbol, title});
    return dock;
}

void MainShellWindow::openAnotherChart()
{
    ads::CDockWidget* dock = openExtraChartDock(symbolBus ? symbolBus->symbol() : QString(), QString());
    presentDock(dock);
    surfaceSingletonDock(dock, QStringLiteral("chartV3extra"));
}

void MainShellWindow::onAddAnotherChartV3()
{
    if (dockOf(*this, kChartDockKey))
        openAnotherChart();
    else
        onAddChartCanvasV3Panel();
}

void MainShellWindow::wireChartHistoryRequests(ChartCanvasV3* chart)
{
    if (!chart)
        return;
    if (chartFetcher)
        connect(chart, &ChartCanvasV3::olderHistoryRequested, chartFetcher, &LiveChartFetcher::fetchOlderPage);
    connect(chart, &ChartCanvasV3::jumpToDateFailed, this, [](const QString& reason) {
        ToastManager::instance().showToast(ToastManager::Info, translate(QStringLiteral("Jump to date")), reason);
    });
    if (chartFetcher)
        connect(chartFetcher, &LiveChartFetcher::olderHistoryDone, chart,
                [chart](const QString& symbol, const QString& timeframe, int added) {
                    if (chart->symbol().compare(symbol, Qt::CaseInsensitive) == 0 && chart->timeframe() == timeframe)
                        chart->noteOlderHistoryResult(added);
                });
}

void MainShellWindow::onAddJournalPanel()
{
    openSingletonPanel(QStringLiteral("journal"), QStringLiteral("Journal"), [this](ads::CDockWidget* dock) {
        auto* journal = new JournalWindow(dock);
        journal->setLiveBook(fixOnline);
        journalWindow = journal;
        return journal;
    });
}

void MainShellWindow::buildDefaultDocks()
{
    if (!dockManager)
        return;
    ads::CDockManager& manager = *dockManager;
    if (QSettings().value(QStringLiteral("prefs/auto_open_chart"), true).toBool()) {
        ads::CDockWidget* chart = createChartCanvasV3Dock();
        manager.addDockWidget(ads::CenterDockWidgetArea, chart);
        runPanelOpener("onAddFootprintV2Panel");
        runPanelOpener("onAddTpoV2Panel");
        tabInto(manager, dockOf(*this, "footprintV2"), chart, ads::CenterDockWidgetArea);
        tabInto(manager, dockOf(*this, "tpoV2"), chart, ads::CenterDockWidgetArea);
        chart->setAsCurrentTab();
    }

    // The trading docks every desk needs; the saved dock state moves them afterwards.
    ads::CDockWidget* clock = openSingletonPanel(QStringLiteral("marketClock"), QStringLiteral("Market Clock"));
    manager.addDockWidget(ads::RightDockWidgetArea, clock);
    runPanelOpener("onAddWatchlistPanel");
    if (ads::CDockWidget* watchlist = dockOf(*this, "watchlist"))
        manager.addDockWidget(ads::LeftDockWidgetArea, watchlist);
    runPanelOpener("onAddOrderEntryPanel");
    tabInto(manager, dockOf(*this, "orderEntry"), clock, ads::RightDockWidgetArea);
    runPanelOpener("onAddPositionsPanel");
    ads::CDockWidget* positions = dockOf(*this, "positions");
    if (positions)
        manager.addDockWidget(ads::BottomDockWidgetArea, positions);
    tabInto(manager, openSingletonPanel(QStringLiteral("account"), QStringLiteral("Account")), positions,
            ads::BottomDockWidgetArea);
    tabInto(manager, openSingletonPanel(QStringLiteral("voice"), QStringLiteral("Voice")), positions,
            ads::BottomDockWidgetArea);
    if (ads::CDockWidget* chart = dockOf(*this, kChartDockKey))
        chart->setAsCurrentTab();
}

} // namespace veltrane
