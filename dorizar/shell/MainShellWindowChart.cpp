// The main chart's dock with its settings, link group, feeds and level wiring; the chart
// grid; the extra charts. The order, alert and level handlers the chart's requests reach
// live in MainShellWindowChartHandlers.cpp.

#include "shell/MainShellWindow.h"
#include "shell/ShellPanelState.h"

#include "charts/ChartCanvasV3.h"
#include "charts/ChartGridPanel.h"
#include "journal/LevelTouchEngine.h"
#include "journal/LevelUndoStack.h"
#include "journal/LevelsStore.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/LiveChartFetcher.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TimeframeBus.h"
#include "panels/duzatools/ObjectTreeWindow.h"
#include "panels/framework/LinkGroupDock.h"
#include "services/SettingsBehind.h"
#include "shell/ChartOverlaySettings.h"
#include "shell/PanelKeys.h"
#include "shell/ShellChartState.h"
#include "shell/ShellContextState.h"
#include "shell/ShellHelpers.h"
#include "shell/WorkspaceCommit.h"
#include "shell/ShellPromptState.h"
#include "shell/ShellChartHelpers.h"
#include "studies/StudyConfigDialog.h"
#include "voice/ShipWatch.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QSettings>

#include <algorithm>

namespace veltrane {

namespace {

constexpr char kChartTitle[] = "Chart";
constexpr char kGridDockKey[] = "chartGrid";
constexpr char kGridTitle[] = "Chart Grid";
constexpr char kObjectTreeDockKey[] = "objectTree";

constexpr char kSnapshotTitle[] = "Chart snapshot copied — %1";
constexpr char kSnapshotBody[] = "Pixel-exact PNG on the clipboard. Paste it anywhere.";

constexpr char kSeededStudy[] = "trendarchitect";
constexpr char kSeedDismissedKey[] = "studies/trendArchitectDismissed";

QString key(const char* name)
{
    return QLatin1String(name);
}

// Candle style and scale mode take 0..3 only; anything else keeps the chart's own.
void applyModeSetting(const SettingsBatch& settings, const char* name, ChartCanvasV3* chart,
                      void (ChartCanvasV3::*apply)(int))
{
    bool ok = false;
    const int value = settings.value(key(name)).toInt(&ok);
    if (ok && value >= 0 && value <= 3)
        (chart->*apply)(value);
}

// A switch the settings store wrote ("true"/"false" in its file); other text keeps the
// chart's own, where a plain toBool would read any word as on.
void applySwitchSetting(const SettingsBatch& settings, const char* name, ChartCanvasV3* chart,
                        void (ChartCanvasV3::*apply)(bool))
{
    const QVariant value = settings.value(key(name));
    if (value.typeId() == QMetaType::Bool) {
        (chart->*apply)(value.toBool());
        return;
    }
    const QString text = value.toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        (chart->*apply)(true);
    else if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        (chart->*apply)(false);
}

void applyChartSettings(const SettingsBatch& settings, ChartCanvasV3* chart)
{
    chart->restoreStudiesJson(settings.value(key(kChartStudiesKey)).toByteArray());
    applyModeSetting(settings, kChartCandleStyleKey, chart, &ChartCanvasV3::setCandleStyle);
    applyModeSetting(settings, kChartScaleModeKey, chart, &ChartCanvasV3::setScaleMode);
    applySwitchSetting(settings, kChartScaleInvertKey, chart, &ChartCanvasV3::setScaleInverted);
    const QString compare = settings.value(key(kChartCompareSymbolKey)).toString();
    if (!compare.isEmpty())
        chart->setCompareSymbol(compare);
    applySwitchSetting(settings, kChartCompareSpreadKey, chart, &ChartCanvasV3::setCompareSpread);
    // Read after the process-wide timeframe, so the user's own interval wins at start.
    const QString timeframe = settings.value(key(kChartTimeframeKey)).toString();
    if (!timeframe.isEmpty())
        chart->setTimeframe(timeframe);
}

// The trend study comes on every main chart until the user first removes it.
void seedTrendStudy(ChartCanvasV3* chart)
{
    // As last set: a removal on its way to the file counts.
    if (settingValue(key(kSeedDismissedKey), false).toBool())
        return;
    const QString study = key(kSeededStudy);
    if (!chart->hasStudy(study))
        chart->addStudy(study);
}

// The saved cells come back on a layout with that many cells (two cells side by side),
// each on its saved symbol, with its studies; anything but an array of cells was not
// written by the grid and keeps it as it opened.
void restoreChartGridCells(ChartGridPanel& grid, const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isArray() || document.array().isEmpty())
        return;
    const QJsonArray saved = document.array();
    if (!std::all_of(saved.begin(), saved.end(), [](const QJsonValue& cell) { return cell.isObject(); }))
        return;
    for (int code = 0; code < ChartGridPanel::kLayoutCount; ++code) {
        if (ChartGridPanel::cellCountOf(code) == saved.size()) {
            if (ChartGridPanel::cellCountOf(grid.gridLayout()) != saved.size())
                grid.setGridLayout(code);
            break;
        }
    }
    QStringList symbols;
    for (const QJsonValue& cell : saved)
        symbols.append(cell.toObject().value(QLatin1String("symbol")).toString().trimmed().toUpper());
    grid.setCellSymbols(symbols);
    grid.restoreCellsJson(json);
}

// Why a chart could not jump to the asked date.
void showJumpToDateFailure(const QString& reason)
{
    ToastManager::instance().showToast(ToastManager::Info, translate(QStringLiteral("Jump to date")), reason);
}

// A dock without a link-group entry counts as group 1.
int linkGroupOf(const LinkGroupManager& manager, const QObject* dock)
{
    return manager.groupOf(dock->objectName());
}

// The main chart's pieces of wiring: the store's changes for the touches of a symbol no
// chart shows any more, the object tree's requests, a symbol pushed by its link group.
void wireMainChartLevels(MainShellWindow* win, class ChartCanvasV3* chart);
void bindObjectTreeToChart(MainShellWindow* win, class ChartCanvasV3* chart);
void onMainChartLinkSymbol(MainShellWindow* win, const QString& symbol);

} // namespace

// -- the main chart --

namespace {

// Every symbol change of the main chart, whoever made it (link group, "Set Symbol…",
// a command): its levels, alert lines and context follow the new symbol; its touches
// and backfills come with every chart's (connectChartDrawingsAndStudies). A move to
// another symbol drops the undo entries.
void onMainChartSymbolChanged(MainShellWindow* win, const QString& symbol)
{
    ChartCanvasV3* chart = win->chartCanvas;
    if (!chart || chart->symbol() != symbol)
        return;
    // Its undo entries cannot be applied to another symbol. The summaries shown are still
    // the old symbol's.
    if (win->chartState->levelSummarySymbol.compare(symbol, Qt::CaseInsensitive) != 0)
        levelUndoStack(win).clear();
    win->syncChartAlertLines();
    win->pushChartLevels();
    watchChartedLevels(win);
    win->fetchDepthHeatHistory(chart, symbol);
    win->fetchPeriodLevels(chart, symbol);
    // Moved by its own symbol chip the chart leaves the bus: it holds its market itself.
    holdChartSymbolStream(win, chart);
    win->refreshSymbolContext();
}

} // namespace

ads::CDockWidget* MainShellWindow::createChartCanvasV3Dock()
{
    if (!dockManager)
        return nullptr;
    if (ads::CDockWidget* existing = dockOf(*this, kChartDockKey))
        return existing;
    ads::CDockWidget* dock = makePanelDock(key(kChartTitle));
    dock->setObjectName(key(kChartDockName));
    auto* chart = new ChartCanvasV3(engine_, dock);
    chartCanvas = chart;
    panelState->singletonDocks.insert(key(kChartDockKey), dock);
    pushEconEventsToDocks();

    // Cancels, moves and alert edits come with every chart's inputs (wireChartDock).
    chart->steer().tradingLines.setClickTrading(true);
    connect(chart, &ChartCanvasV3::chartOrderRequested, this, &MainShellWindow::chartPlaceOrder);

    dock->setWindowTitle(dockTitleWithSymbol(translate(key(kChartTitle)), chart->symbol()));
    connect(chart, &ChartCanvasV3::symbolChanged, dock, [this, dock](const QString& symbol) {
        dock->setWindowTitle(dockTitleWithSymbol(translate(key(kChartTitle)), symbol));
        if (contextState->shipWatch && !symbol.trimmed().isEmpty())
            feedShipWatchLevels(activeSymbol());
    });
    connect(chart, &ChartCanvasV3::symbolChanged, this,
            [this](const QString& symbol) { onMainChartSymbolChanged(this, symbol); });

    applyChartOverlaySettings(chart);

    dock->setWidget(chart, ads::CDockWidget::AutoScrollArea);
    dock->setFeature(ads::CDockWidget::DockWidgetDeleteOnClose, false);

    wireChartDock(this, dock, chart, [this](const QString& symbol) { onMainChartLinkSymbol(this, symbol); });
    holdChartSymbolStream(this, chart);

    if (chartFetcher) {
        connect(chart, &ChartCanvasV3::historyRequested, chartFetcher, &LiveChartFetcher::fetchHistory,
                Qt::DirectConnection);
        wireChartHistoryRequests(chart);
    }

    connect(chart, &ChartCanvasV3::filmRoomRequested, this,
            [this](const QString& symbol, qint64 fromMs, qint64 toMs, const QString& contextLine) {
                openGameFilmSession(symbol, fromMs, toMs, false, contextLine);
            });
    connect(chart, &ChartCanvasV3::patternMemoryRequested, this, &MainShellWindow::openPatternMemoryDock);
    connect(chart, &ChartCanvasV3::snapshotCopied, this, [](const QString& symbol) {
        ToastManager::instance().showToast(ToastManager::Info, translate(utf8(kSnapshotTitle)).arg(symbol),
                                           translate(utf8(kSnapshotBody)));
    });
    syncChartAlertLines();

    connect(chart, &ChartCanvasV3::studyRemoved, this, [](const QString& typeId) {
        if (typeId == key(kSeededStudy))
            writeSettingBehind(key(kSeedDismissedKey), true);
    });

    if (timeframeBus) {
        connect(timeframeBus, &TimeframeBus::timeframeChanged, chart, &ChartCanvasV3::setTimeframe);
        chart->setTimeframe(timeframeBus->timeframe());
    }

    const SettingsBatch settings;
    applyChartSettings(settings, chart);
    seedTrendStudy(chart);
    // The main chart leads the terminal's timeframe: its restored interval, a preset's, a
    // command's or its own pick is what the toolbar and the charts of its group show.
    if (timeframeBus) {
        const auto lead = [this](const QString& timeframe) {
            if (isTableTimeframe(timeframe))
                timeframeBus->setTimeframe(timeframe);
        };
        connect(chart, &ChartCanvasV3::timeframeChanged, timeframeBus, lead);
        lead(chart->parts().identity.timeframe);
    }

    applyChartThemeOverride(chart, key(kChartDockName));
    connectChartThemeSignals(chart, key(kChartDockName));

    wireMainChartLevels(this, chart);
    bindObjectTreeToChart(this, chart);

    pushChartLevels();
    watchChartedLevels(this);
    return dock;
}

namespace {

void wireMainChartLevels(MainShellWindow* win, ChartCanvasV3* /*chart*/)
{
    // The drawings, touch counts and cards come with every chart's inputs
    // (connectChartDrawingsAndStudies). The charted symbols' levels are read again with
    // every chart's (pushChartLevels); a symbol watched since a chart left it is read here.
    QObject::connect(&LevelsStore::instance(), &LevelsStore::levelsChanged, win, [win](const QString& symbol) {
        LevelTouchEngine& touches = LevelTouchEngine::instance();
        if (touches.stateOf(symbol))
            touches.setLevels(symbol, LevelsStore::instance().forSymbol(symbol));
    });
}

void bindObjectTreeToChart(MainShellWindow* win, ChartCanvasV3* chart)
{
    ads::CDockWidget* treeDock = dockOf(*win, kObjectTreeDockKey);
    auto* tree = treeDock ? qobject_cast<ObjectTreeWindow*>(treeDock->widget()) : nullptr;
    if (!tree)
        return;
    tree->bindChart(chart);
    // The tree's edits take the chart's own road to the store.
    QObject::connect(tree, &ObjectTreeWindow::levelEditRequested, chart, &ChartCanvasV3::levelEditRequested,
                     Qt::UniqueConnection);
    QObject::connect(tree, &ObjectTreeWindow::levelDeleteRequested, chart, &ChartCanvasV3::levelDeleteRequested,
                     Qt::UniqueConnection);
    QObject::connect(tree, &ObjectTreeWindow::levelMuteToggleRequested, chart, &ChartCanvasV3::levelMuteToggleRequested,
                     Qt::UniqueConnection);
}

void onMainChartLinkSymbol(MainShellWindow* win, const QString& symbol)
{
    ChartCanvasV3* chart = win->chartCanvas;
    if (!chart)
        return;
    // The chart's own change signal takes the rest, as for every other symbol change.
    chart->setSymbol(symbol);
}

} // namespace

void popStudiesMenuFor(MainShellWindow* win, ChartCanvasV3* chart, const QPoint& globalPos)
{
    if (!win->customStudiesMenu)
        return;
    win->chartState->studiesMenuChart = chart;
    // Plug-ins may have come or gone since the menu was last built.
    win->rebuildChartPresetsMenu();
    win->syncChartMenuChecks();
    win->customStudiesMenu->popup(globalPos);
}

ChartCanvasV3* studiesMenuTarget(MainShellWindow* win, bool openMain)
{
    if (win->chartState->studiesMenuChart)
        return win->chartState->studiesMenuChart;
    if (!win->chartCanvas && openMain)
        win->onAddChartCanvasV3Panel();
    return win->chartCanvas;
}

void addStudyToActiveChart(MainShellWindow* win, const QString& typeId)
{
    ChartCanvasV3* chart = studiesMenuTarget(win, true);
    if (!chart)
        return;
    chart->addStudy(typeId);
    // Asking for the trend study again undoes its earlier removal.
    if (typeId == key(kSeededStudy))
        writeSettingBehind(key(kSeedDismissedKey), false);
}

void runStudyConfigDialog(MainShellWindow* win, StudyConfigDialog* dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (win->promptState->runModalBox) {
        win->promptState->runModalBox(dialog);
        return;
    }
    dialog->open();
}

void MainShellWindow::onAddChartCanvasV3Panel()
{
    if (!dockManager)
        return;
    ads::CDockWidget* dock = dockOf(*this, kChartDockKey);
    if (!dock) {
        dock = createChartCanvasV3Dock();
        dockManager->addDockWidget(ads::CenterDockWidgetArea, dock);
    }
    surfaceSingletonDock(dock, QStringLiteral("chartV3"));
}

// -- the chart grid --

ads::CDockWidget* MainShellWindow::createChartGridDock()
{
    if (!dockManager)
        return nullptr;
    if (ads::CDockWidget* existing = dockOf(*this, kGridDockKey))
        return existing;
    ads::CDockWidget* dock = makePanelDock(key(kGridTitle));
    dock->setObjectName(key(kGridDockName));
    auto* grid = new ChartGridPanel(engine_, dock);
    grid->setTheme(chartTheme);
    chartState->chartGridPanel = grid;
    panelState->singletonDocks.insert(key(kGridDockKey), dock);
    dock->setWidget(grid, ads::CDockWidget::AutoScrollArea);
    dock->setFeature(ads::CDockWidget::DockWidgetDeleteOnClose, false);

    followLinkGroupSymbol(linkGroupManager, dock, [grid](const QString& symbol) {
        if (ChartCanvasV3* cell = grid->targetCell())
            cell->setSymbol(symbol);
    });
    // After the group gave the grid its symbol and before the group hears the grid: the
    // saved symbols are no choice the user makes now.
    restoreChartGridCells(*grid, settingValue(key(kChartGridCellsKey)).toByteArray());
    if (linkGroupManager) {
        connect(grid, &ChartGridPanel::activeSymbolChanged, this, [this, dock](const QString& symbol) {
            if (linkGroupManager)
                linkGroupManager->publish(linkGroupOf(*linkGroupManager, dock), symbol);
        });
    }
    installLinkGroupMenu(linkGroupManager, dock);

    if (chartFetcher) {
        connect(grid, &ChartGridPanel::historyRequested, chartFetcher, &LiveChartFetcher::fetchHistory,
                Qt::DirectConnection);
        connect(grid, &ChartGridPanel::olderHistoryRequested, chartFetcher, &LiveChartFetcher::fetchOlderPage);
        connect(chartFetcher, &LiveChartFetcher::olderHistoryDone, grid, &ChartGridPanel::onOlderHistoryDone);
    }
    // Each cell is fed as every chart is, the grid's first ones too; a cell on a new
    // market holds that market's book and prints and asks for its context.
    const auto feedCell = [this](ChartCanvasV3* cell) {
        applyMenuChartOverlays(this, cell);
        connectChartInputs(this, cell);
        const QPointer<ChartCanvasV3> guard = cell;
        connect(cell, &ChartCanvasV3::symbolChanged, this, [this, guard] {
            if (guard)
                holdChartSymbolStream(this, guard);
        });
        holdChartSymbolStream(this, cell);
        connect(cell, &ChartCanvasV3::symbolChanged, this, &MainShellWindow::refreshSymbolContext);
        connect(cell, &ChartCanvasV3::jumpToDateFailed, this, &showJumpToDateFailure);
    };
    connect(grid, &ChartGridPanel::cellAdded, this, feedCell);
    for (ChartCanvasV3* cell : grid->cells())
        feedCell(cell);
    // The cells share the process-wide timeframe; applying it asks for every cell's history.
    if (timeframeBus)
        connect(timeframeBus, &TimeframeBus::timeframeChanged, grid, &ChartGridPanel::applyTimeframeToAll);
    grid->applyTimeframeToAll(timeframeBus ? timeframeBus->timeframe() : grid->timeframe());
    refreshSymbolContext();
    return dock;
}

void MainShellWindow::onAddChartGridPanel()
{
    if (!dockManager)
        return;
    ads::CDockWidget* grid = dockOf(*this, kGridDockKey);
    if (!grid) {
        grid = createChartGridDock();
        const ads::CDockWidget* chart = dockOf(*this, kChartDockKey);
        if (ads::CDockAreaWidget* area = chart ? chart->dockAreaWidget() : nullptr)
            dockManager->addDockWidgetTabToArea(grid, area);
        else
            dockManager->addDockWidget(ads::CenterDockWidgetArea, grid);
    }
    grid->toggleView(true);
    grid->raise();
    grid->setAsCurrentTab();
}

void MainShellWindow::wireChartHistoryRequests(ChartCanvasV3* chart)
{
    if (!chart || !chartFetcher)
        return;
    connect(chart, &ChartCanvasV3::olderHistoryRequested, chartFetcher, &LiveChartFetcher::fetchOlderPage);
    connect(chart, &ChartCanvasV3::jumpToDateFailed, this, &showJumpToDateFailure);
    // One fetcher serves every chart: each takes only the pages of its own symbol and timeframe.
    connect(chartFetcher, &LiveChartFetcher::olderHistoryDone, chart,
            [chart](const QString& symbol, const QString& timeframe, int added) {
                if (chart->symbol().compare(symbol, Qt::CaseInsensitive) == 0
                    && chart->parts().identity.timeframe == timeframe)
                    chart->noteOlderHistoryResult(added);
            });
}

void collectMainChartSettings(const MainShellWindow* win, QVariantMap& keys)
{
    if (!win->chartCanvas)
        return;
    keys.insert(key(kChartStudiesKey), win->chartCanvas->studiesJson());
    keys.insert(key(kChartCandleStyleKey), win->chartCanvas->parts().seriesPainter.candleStyle());
    keys.insert(key(kChartScaleModeKey), win->chartCanvas->parts().plotGeometry.scaleMode);
    keys.insert(key(kChartScaleInvertKey), win->chartCanvas->parts().plotGeometry.inverted);
    keys.insert(key(kChartCompareSymbolKey), win->chartCanvas->parts().compare.symbol());
    keys.insert(key(kChartCompareSpreadKey), win->chartCanvas->parts().compare.isSpread());
    keys.insert(key(kChartTimeframeKey), win->chartCanvas->parts().identity.timeframe);
}

} // namespace veltrane
