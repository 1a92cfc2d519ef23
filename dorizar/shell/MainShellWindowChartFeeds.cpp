// The live inputs of every chart, docked or a grid cell: one fan-out each for prints and
// books, the market overlays, and a dock's link group. A chart created before the stream
// exists is fed from the moment the start-up wiring brings it.
#include "shell/MainShellWindow.h"

#include "charts/ChartCanvasV3.h"
#include "journal/LevelBackfiller.h"
#include "journal/LevelObject.h"
#include "journal/LevelsStore.h"
#include "marketdata/CrosshairBus.h"
#include "marketdata/DepthBook.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/TradeBatchSymbols.h"
#include "marketdata/TradeBus.h"
#include "marketdata/WsStreamClient.h"
#include "marketdata/Symbols.h"
#include "panels/framework/LinkGroupDock.h"
#include "paper/PaperZorevavEngine.h"
#include "shell/ShellChartState.h"
#include "shell/ShellChartHelpers.h"
#include "studies/StudyConfigDialog.h"

#include <DockWidget.h>

#include <QScopedValueRollback>

#include <memory>

namespace veltrane {

namespace {

template <typename Feed>
void forEachFedChart(QList<QPointer<ChartCanvasV3>>& charts, Feed feed)
{
    charts.removeIf([](const QPointer<ChartCanvasV3>& chart) { return chart.isNull(); });
    for (const QPointer<ChartCanvasV3>& chart : std::as_const(charts))
        feed(*chart);
}

void shareChartCrosshairAndInterval(MainShellWindow* win, ads::CDockWidget* dock, ChartCanvasV3* chart);
// The store's and the backfiller's news reach the summaries of the charts they concern;
// made once, with the first chart.
void connectLevelSummaries(MainShellWindow* win);
// The paper orders, position and armed price alerts of each chart's own symbol, pushed
// when the chart joins, when its symbol changes and whenever the book or alerts change.
void connectChartTrading(MainShellWindow* win, ChartCanvasV3* chart);
void pushChartTrading(MainShellWindow* win, ChartCanvasV3& chart);

} // namespace

void wireChartDock(MainShellWindow* win, ads::CDockWidget* dock, ChartCanvasV3* chart,
                   const std::function<void(const QString& symbol)>& onLinkSymbol)
{
    if (!chart)
        return;
    // The group answers a symbol the chart gives it in its own spelling (BTC-USDT comes back
    // as BTC-PERP): that answer is the chart's own market and leaves the chart as it is.
    const auto publishing = std::make_shared<bool>(false);
    win->joinLinkGroup(dock, [onLinkSymbol, publishing](const QString& symbol) {
        if (!*publishing)
            onLinkSymbol(symbol);
    });
    installLinkGroupMenu(win->linkGroupManager, dock);
    // The trader's symbol moves the chart's group, as a grid cell's does; a symbol the group
    // gave it is the group's already.
    const QString name = dock->objectName();
    QObject::connect(chart, &ChartCanvasV3::symbolChanged, win, [win, name, publishing](const QString& symbol) {
        const QScopedValueRollback<bool> echo(*publishing, true);
        publishToLinkGroup(win->linkGroupManager, name, symbol);
    });
    shareChartCrosshairAndInterval(win, dock, chart);
    // After the group gave the chart its symbol, so the overlays are that market's.
    connectChartInputs(win, chart);
}

// Every chart dock, main or extra, follows its group's crosshair and, when it syncs its
// timeframe, the group's interval, and publishes its own to the group.
namespace {

void shareChartCrosshairAndInterval(MainShellWindow* win, ads::CDockWidget* dock, ChartCanvasV3* chart)
{
    const QPointer<ChartCanvasV3> guard = chart;
    followLinkGroupCrosshair(win->linkGroupManager, dock, [guard](qint64 ms) {
        if (guard)
            guard->setExternalCrosshairTime(ms);
    });
    followLinkGroupInterval(win->linkGroupManager, dock, [guard](const QString& tf) {
        if (guard)
            guard->setTimeframe(tf);
    });
    const QString name = dock->objectName();
    QObject::connect(chart, &ChartCanvasV3::crosshairTimeChanged, win, [win, name](qint64 ms) {
        if (win->linkGroupManager)
                     win->linkGroupManager->publishCrosshair(win->linkGroupManager->groupOf(name), ms);
    });
    QObject::connect(chart, &ChartCanvasV3::timeframeChanged, win, [win, name](const QString& tf) {
        if (win->linkGroupManager && win->linkGroupManager->syncTf(name))
                     win->linkGroupManager->publishInterval(win->linkGroupManager->groupOf(name), tf);
    });
}

} // namespace

void connectChartInputs(MainShellWindow* win, ChartCanvasV3* chart)
{
    if (!chart || win->chartState->fedCharts.contains(chart))
        return;
    win->chartState->fedCharts.append(chart);
    connectChartFeeds(win);
    // A new chart starts with the overlays the others already show.
    pushMarketOverlays(win, *chart);
    connectChartTrading(win, chart);
    // The hover of any chart is the shared crosshair the quad chart follows; leaving
    // the plot sends -1, the bus's "no crosshair".
    if (win->crosshairBus)
        QObject::connect(chart, &ChartCanvasV3::crosshairFractionChanged, win->crosshairBus, &CrosshairBus::setPosition);
    connectChartDrawingsAndStudies(win, chart);
}

void connectChartDrawingsAndStudies(MainShellWindow* win, ChartCanvasV3* chart)
{
    if (!chart || win->chartState->drawingCharts.contains(chart))
        return;
    win->chartState->drawingCharts.append(chart);
    const QPointer<ChartCanvasV3> guard = chart;
    QObject::connect(chart, &ChartCanvasV3::levelCreateRequested, win, [win, guard](const LevelObject& obj) {
        LevelObject level = obj;
        // A replayed market's level is no price to watch live.
        if (guard && guard->replayMode())
            level.alert_armed = false;
        if (!win->chartAddNote(level) && guard)
            guard->noteDrawingNotStored();
    });
    QObject::connect(chart, &ChartCanvasV3::levelEditRequested, win,
                     [win](const LevelObject& obj) { editChartLevel(win, obj); });
    QObject::connect(chart, &ChartCanvasV3::levelDeleteRequested, win, [win](qint64 id) { deleteChartLevel(win, id); });
    QObject::connect(chart, &ChartCanvasV3::levelDeleteBatchRequested, win, &MainShellWindow::saveChartLevels);
    QObject::connect(chart, &ChartCanvasV3::levelEditBatchRequested, win, &MainShellWindow::onChartLevelsChanged);
    QObject::connect(chart, &ChartCanvasV3::levelMuteToggleRequested, win, [win, guard](qint64 id, bool muted) {
        if (guard)
            win->setLevelMuted(guard->symbol(), id, muted);
    });
    QObject::connect(chart, &ChartCanvasV3::undoRequested, win, [win, guard] {
        if (guard)
            win->undoRedoDrawing(guard->symbol(), false);
    });
    QObject::connect(chart, &ChartCanvasV3::redoRequested, win, [win, guard] {
        if (guard)
            win->undoRedoDrawing(guard->symbol(), true);
    });
    // Any symbol's change re-pushes every chart's own levels: a batch may name another symbol.
    QObject::connect(&LevelsStore::instance(), &LevelsStore::levelsChanged, win, &MainShellWindow::pushChartLevels,
            Qt::UniqueConnection);
    connectLevelSummaries(win);
    QObject::connect(chart, &ChartCanvasV3::symbolChanged, win, [win, guard] {
        if (!guard)
            return;
        guard->setLevels(LevelsStore::instance().forSymbol(guard->symbol()));
        watchChartedLevels(win);
        showChartLevelTouches(win, *guard);
    });
    chart->setLevels(LevelsStore::instance().forSymbol(chart->symbol()));
    watchChartedLevels(win);
    showChartLevelTouches(win, *chart);

    QObject::connect(chart, &ChartCanvasV3::studiesMenuRequested, win, [win, guard](const QPoint& globalPos) {
        if (guard)
            popStudiesMenuFor(win, guard, globalPos);
    });
    // The legend's gear opens the settings of that chart's study.
    QObject::connect(chart, &ChartCanvasV3::studyConfigRequested, win, [win, guard](quint64 id, const QPoint&) {
        if (guard)
            runStudyConfigDialog(win, new StudyConfigDialog(guard, id, win));
    });
}

namespace {

void connectLevelSummaries(MainShellWindow* win)
{
    if (win->chartState->levelSummariesConnected)
        return;
    win->chartState->levelSummariesConnected = true;
    // The stores outlive the shell and the charts may too: the shell is the receiver.
    LevelsStore& store = LevelsStore::instance();
    QObject::connect(&store, &LevelsStore::levelsChanged, win, &MainShellWindow::refreshLevelSummaries);
    QObject::connect(&store, &LevelsStore::touchesChanged, win,
                     [win](const QString& symbol) { refreshLevelSummariesOf(win, symbol); });
    QObject::connect(&LevelBackfiller::instance(), &LevelBackfiller::backfillDone, win,
                     [win](qint64 /*levelId*/, const QString& symbol, int /*rowsInserted*/) {
                         refreshLevelSummariesOf(win, symbol);
                     });
}

} // namespace

// -- paper orders, position and alert lines --

namespace {

void connectChartTrading(MainShellWindow* win, ChartCanvasV3* chart)
{
    // Cancels, moves, disarms and new alerts from any chart take the main chart's road.
    // Made once per chart (connectChartInputs keeps the list), so the cancel needs no
    // unique connection.
    QObject::connect(chart, &ChartCanvasV3::cancelOrderRequested, win,
                     [win](quint64 orderId) { cancelChartOrder(win, orderId); });
    QObject::connect(chart, &ChartCanvasV3::modifyOrderRequested, win, &MainShellWindow::chartMoveOrder,
                     Qt::UniqueConnection);
    QObject::connect(chart, &ChartCanvasV3::alertMoveRequested, win, &MainShellWindow::chartMoveAlert, Qt::UniqueConnection);
    QObject::connect(chart, &ChartCanvasV3::alertAtPriceRequested, win, &MainShellWindow::armPriceAlert,
                     Qt::UniqueConnection);
    QObject::connect(chart, &ChartCanvasV3::alertDisarmRequested, win, &MainShellWindow::chartDisarmAlert,
                     Qt::UniqueConnection);
    const QPointer<ChartCanvasV3> guard = chart;
    QObject::connect(chart, &ChartCanvasV3::symbolChanged, win, [win, guard] {
        if (guard)
                     pushChartTrading(win, *guard);
    });
    pushChartTrading(win, *chart);
}

} // namespace

namespace {

// The live charts of `kept` with the main chart, which may not have joined it.
QList<ChartCanvasV3*> withMainChart(MainShellWindow* win, QList<QPointer<ChartCanvasV3>>& kept)
{
    kept.removeIf([](const QPointer<ChartCanvasV3>& chart) { return chart.isNull(); });
    QList<ChartCanvasV3*> charts;
    for (const QPointer<ChartCanvasV3>& chart : std::as_const(kept))
        charts.append(chart.data());
    if (win->chartCanvas && !charts.contains(win->chartCanvas.data()))
        charts.append(win->chartCanvas.data());
    return charts;
}

} // namespace

QList<ChartCanvasV3*> tradingCharts(MainShellWindow* win)
{
    return withMainChart(win, win->chartState->fedCharts);
}

QList<ChartCanvasV3*> everyChart(MainShellWindow* win)
{
    return withMainChart(win, win->chartState->drawingCharts);
}

namespace {

// Every paper book of the chart's instrument (an ES chart shows ES and ESZ5 alike).
QList<PaperOrder> paperOrdersOfChart(const PaperZorevavEngine* engine, const QString& chartSymbol)
{
    QList<PaperOrder> orders;
    if (!engine)
        return orders;
    for (const QString& book : engine->activeSymbols()) {
        if (symbolsMatch(chartSymbol, book))
            orders.append(engine->ordersFor(book));
    }
    return orders;
}

// The first open paper position of the chart's instrument; flat when there is none.
PaperPosition paperPositionOfChart(const PaperZorevavEngine* engine, const QString& chartSymbol)
{
    if (!engine)
        return {};
    for (const QString& book : engine->activeSymbols()) {
        const PaperPosition position = engine->positionFor(book);
        if (position.qty != 0 && symbolsMatch(chartSymbol, book))
            return position;
    }
    return {};
}

void pushChartTrading(MainShellWindow* win, ChartCanvasV3& chart)
{
    chart.setWorkingOrders(paperOrdersOfChart(win->paperEngine, chart.symbol()));
    chart.setPaperPosition(paperPositionOfChart(win->paperEngine, chart.symbol()));
    win->syncChartAlertLines();
}

} // namespace

void onPaperBookForCharts(MainShellWindow* win, const QString& symbol)
{
    for (ChartCanvasV3* chart : tradingCharts(win)) {
        if (symbolsMatch(chart->symbol(), symbol))
            chart->setWorkingOrders(paperOrdersOfChart(win->paperEngine, chart->symbol()));
    }
}

void onPaperPositionForCharts(MainShellWindow* win, const QString& symbol)
{
    if (!win->paperEngine)
        return;
    const PaperPosition position = win->paperEngine->positionFor(symbol.toUpper());
    for (ChartCanvasV3* chart : tradingCharts(win)) {
        if (symbolsMatch(chart->symbol(), symbol))
            chart->setPaperPosition(position);
    }
}

namespace {

// Each chart keeps only its own symbol's prints and books.
void onTradesForChart(MainShellWindow* win, const QList<TradeTick>& batch)
{
    const TradeBatchSymbols grouped(batch);
    forEachFedChart(win->chartState->fedCharts, [&grouped](ChartCanvasV3& chart) { chart.setGroupedTrades(grouped); });
}

void onDepthForCharts(MainShellWindow* win, const QString& symbol, std::shared_ptr<const DepthBook> book)
{
    if (!book)
        return;
    forEachFedChart(win->chartState->fedCharts, [&](ChartCanvasV3& chart) { chart.ingestDepthBook(symbol, book); });
}

} // namespace

void connectChartFeeds(MainShellWindow* win)
{
    if (win->chartState->chartFeedsConnected)
        return;
    // Without both sources the start-up wiring or the next chart tries again.
    if (!win->streamClient || !win->tradeBus)
        return;
    win->chartState->chartFeedsConnected = true;
    // Both come from the stream's own thread; the charts are the GUI thread's.
    QObject::connect(win->tradeBus, &TradeBus::tradesReceived, win,
                     [win](const QList<TradeTick>& batch) { onTradesForChart(win, batch); }, Qt::QueuedConnection);
    QObject::connect(win->streamClient.data(), &WsStreamClient::depthBookReceived, win,
                     [win](const QString& symbol, std::shared_ptr<const DepthBook> book) {
                         onDepthForCharts(win, symbol, std::move(book));
                     },
            Qt::QueuedConnection);
    // A chart that just took a streamed symbol gets its last book, at the book's own time.
    QObject::connect(win->streamClient.data(), &WsStreamClient::depthBookHandedOver, win,
                     [win](const QString& symbol, std::shared_ptr<const DepthBook> book) {
                         onDepthForCharts(win, symbol, std::move(book));
                     },
            Qt::QueuedConnection);
}

void onDepthSnapshotForCharts(MainShellWindow* win, const QString& symbol, const QJsonObject& depth)
{
    forEachFedChart(win->chartState->fedCharts, [&, win](ChartCanvasV3& chart) { chart.ingestDepthSnapshot(symbol, depth); });
}

} // namespace veltrane
