/*
 * Builds the docks of the data panels and connects them to the rest of the main window.
 * createWiredKindDock looks a stem up in a table of makers; a maker builds its window inside a
 * dock through makeDataPanelDock, then adds the link group, marks or trade connections that panel
 * needs. Picked symbols flow out through publishToDockGroup, and group symbols flow in through
 * followDockGroup. Marks found by a panel come back to the shell's handlers, which put them as
 * time bands on the charts showing that symbol. The later panel makers return a plain widget for a
 * dock they are given.
 */
#include "shell/MainShellWindow.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/BarFeed.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/MarketRoot.h"
#include "marketdata/Symbols.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TradeBus.h"
#include "panels/boards/CorrelatedMarketsWindow.h"
#include "panels/boards/MarketBoardWindow.h"
#include "panels/boards/PennyScannerWindow.h"
#include "panels/boards/ScannerPanelWindow.h"
#include "panels/economy/MacroSheetWindow.h"
#include "panels/economy/MetricsPanelWindow.h"
#include "panels/gamma/GexExpiriesWindow.h"
#include "panels/options/HedgeTapeWindow.h"
#include "panels/framework/LinkGroupDock.h"
#include "panels/fundamentals/CapitalReturnsWindow.h"
#include "panels/news/CatalystFeedWindow.h"
#include "panels/news/CorpActionsFeedWindow.h"
#include "panels/news/HaltsWindow.h"
#include "panels/news/IntelScreenWindow.h"
#include "panels/news/IpoPipelineWindow.h"
#include "panels/ownership/InsiderActivityWindow.h"
#include "panels/ownership/InstitutionalOwnershipWindow.h"
#include "panels/sectors/DarkPoolWindow.h"
#include "panels/sectors/FtdWindow.h"
#include "panels/sectors/RegShoWindow.h"
#include "panels/sectors/ShortVolumeWindow.h"
#include "shell/PanelKindDocks.h"
#include "shell/PanelKinds.h"
#include "shell/ShellGammaState.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellWorkspaceState.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellPanelHelpers.h"
#include "ui/Translate.h"
#include "voice/CalloutLogWindow.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QDateTime>
#include <QStatusBar>

#include <cmath>

namespace veltrane {

namespace {

// Each marks handler below passes its own source name to setSourceTimeBands, which tells the chart
// whose bands it is being given.
constexpr char kDataPanelBuybackSource[] = "buyback";
constexpr char kDataPanelInsiderSource[] = "insider";
constexpr char kDataPanelOwnershipSource[] = "inst13f";
// Band kinds for buybacks and for holdings added or cut. Insider marks have no constant here,
// since that panel sends the kind with each mark.
constexpr uint32_t kDataPanelBuybackKind = 2;
constexpr uint32_t kDataPanelHoldingsAddedKind = 3;
constexpr uint32_t kDataPanelHoldingsCutKind = 4;
constexpr char kCorrelatedMarketsStem[] = "CorrelatedMarkets";

// The metrics docks: the backend path each reads, its heading and its refresh interval.
struct MetricsDockSpec {
    // Has to equal the stem in wiredKindMakers, because makeMetricsDock finds its row by comparing
    // the two.
    const char* stem;
    const char* endpoint;
    const char* bigTitle;
    int refreshIntervalMs;
};
// One hour in milliseconds. The table multiplies it, so the 6-hour row comes to 21,600,000, which
// still fits an int.
constexpr int kMetricsHourMs = 3'600'000;
constexpr MetricsDockSpec kMetricsDockSpecs[] = {
    {"Energy", "/api/panels/energy", "ENERGY INVENTORIES", kMetricsHourMs},
    {"Recession", "/api/panels/recession", "RECESSION WATCH", 3 * kMetricsHourMs},
    {"MmfMonitor", "/api/panels/mmf-monitor", "MONEY MARKET FUNDS", 6 * kMetricsHourMs},
    {"FederalDebtCost", "/api/panels/federal-debt-cost", "FEDERAL DEBT COST", kMetricsHourMs},
};

// The main chart, when the finding is about the symbol it shows.
// Every chart on the symbol takes a research panel's marks: the main chart, extra chart
// docks and grid cells alike.
QList<ChartCanvasV3*> dataPanelChartsFor(MainShellWindow& shell, const QString& symbol)
{
    // The charts are picked at the moment of the call. A chart that switches to the symbol later
    // gets nothing from it, and no match gives an empty list, so the callers paint nothing.
    QList<ChartCanvasV3*> charts = tradingCharts(&shell);
    charts.removeIf([&symbol](const ChartCanvasV3* chart) { return !symbolsMatch(chart->symbol(), symbol); });
    return charts;
}

// A picked ticker goes to the dock's group (1, the bus, when it has none; 0 publishes
// nothing). The name is the one the dock had when the panel was wired.
template <class Window>
void publishToDockGroup(MainShellWindow& shell, Window* window, ads::CDockWidget* dock)
{
    // Without a manager no connection is made at all, so a manager set later would not pick up
    // this panel's picks.
    if (!shell.linkGroupManager)
        return;
    // Copied by value into the lambda, so a later pick does not have to touch the dock pointer.
    const QString dockName = dock->objectName();
    QObject::connect(window, &Window::symbolActivated, &shell, [&shell, dockName](const QString& symbol) {
        // Looked up on each pick, so a dock moved to another group publishes to the new one. The
        // manager is tested again because the pick comes long after the wiring.
        if (shell.linkGroupManager)
            shell.linkGroupManager->publish(shell.linkGroupManager->groupOf(dockName), symbol);
    });
}

template <class Window>
void followDockGroup(MainShellWindow& shell, Window* window, ads::CDockWidget* dock)
{
    // joinLinkGroup gets a plain callback with no context object that would end it with the
    // window. The guarded pointer turns a call after the window's deletion into a no-op.
    const QPointer<Window> guarded(window);
    shell.joinLinkGroup(dock, [guarded](const QString& symbol) {
        if (guarded)
            guarded->setSymbol(symbol);
    });
}

// Builds the kind's dock around `make`'s window and keeps the window by its stem.
template <class Window, class Make>
ads::CDockWidget* makeDataPanelDock(MainShellWindow& shell, const QString& stem, Make make, Window*& window)
{
    const PanelKind* kind = findPanelKind(stem);
    if (!kind)
        return nullptr;
    // The builder captures by reference and fills the caller's `window`, so it has to run before
    // makeSingletonDock returns: the next statement already reads the pointer.
    ads::CDockWidget* dock = makeSingletonDock(&shell, panelKindObjectName(*kind), QString::fromUtf8(kind->title),
                                                     [&](ads::CDockWidget* parent) -> QWidget* {
                                                         window = make(parent);
                                                         return window;
                                                     });
    // Has to happen before the makers go on with their wiring: seedBarFeedSymbols finds the
    // correlated markets window through this entry.
    shell.panelState->panelKindWindows.insert(stem, window);
    return dock;
}

// Shared maker for panels that only send symbols out. The Window type needs a constructor taking
// the engine and a parent, and a symbolActivated signal carrying the symbol. The dock is tested
// before `window` is used, since an unknown stem leaves both null.
template <class Window>
ads::CDockWidget* makePublishingDock(MainShellWindow& shell, const QString& stem, EngineHandle* engine)
{
    Window* window = nullptr;
    ads::CDockWidget* dock = makeDataPanelDock(
        shell, stem, [engine](ads::CDockWidget* parent) { return new Window(engine, parent); }, window);
    if (!dock)
        return nullptr;
    publishToDockGroup(shell, window, dock);
    installLinkGroupMenu(shell.linkGroupManager, dock);
    return dock;
}

// Takes its symbol from the dock's group and publishes none. The buyback spans it reports go to
// the shell, which paints them on every trading chart matching the symbol, whatever group the
// chart is in.
ads::CDockWidget* makeCapitalReturnsDock(MainShellWindow& shell, const QString& stem, EngineHandle* engine)
{
    CapitalReturnsWindow* window = nullptr;
    ads::CDockWidget* dock = makeDataPanelDock(
        shell, stem, [engine](ads::CDockWidget* parent) { return new CapitalReturnsWindow(engine, parent); }, window);
    if (!dock)
        return nullptr;
    followDockGroup(shell, window, dock);
    QObject::connect(window, &CapitalReturnsWindow::buybackMarksReady, &shell, &MainShellWindow::onBuybackMarksReady);
    installLinkGroupMenu(shell.linkGroupManager, dock);
    return dock;
}

// Wired like the capital returns dock, but its marks are single moments, each with a kind of its
// own.
ads::CDockWidget* makeInsiderActivityDock(MainShellWindow& shell, const QString& stem, EngineHandle* engine)
{
    InsiderActivityWindow* window = nullptr;
    ads::CDockWidget* dock = makeDataPanelDock(
        shell, stem, [engine](ads::CDockWidget* parent) { return new InsiderActivityWindow(engine, parent); }, window);
    if (!dock)
        return nullptr;
    followDockGroup(shell, window, dock);
    QObject::connect(window, &InsiderActivityWindow::insiderMarksReady, &shell, &MainShellWindow::onInsiderMarksReady);
    installLinkGroupMenu(shell.linkGroupManager, dock);
    return dock;
}

// Wired like the two docks above, but it reports one period with a signed change in shares, from
// which onOwnershipMarkReady picks the band kind.
ads::CDockWidget* makeOwnershipDock(MainShellWindow& shell, const QString& stem, EngineHandle* engine)
{
    InstitutionalOwnershipWindow* window = nullptr;
    ads::CDockWidget* dock = makeDataPanelDock(
        shell, stem, [engine](ads::CDockWidget* parent) { return new InstitutionalOwnershipWindow(engine, parent); },
        window);
    if (!dock)
        return nullptr;
    followDockGroup(shell, window, dock);
    QObject::connect(window, &InstitutionalOwnershipWindow::ownershipMarkReady, &shell,
                     &MainShellWindow::onOwnershipMarkReady);
    installLinkGroupMenu(shell.linkGroupManager, dock);
    return dock;
}

// Follows its link group only: the venues are per symbol, and the panel picks nothing.
ads::CDockWidget* makeDarkPoolDock(MainShellWindow& shell, const QString& stem, EngineHandle* engine)
{
    DarkPoolWindow* window = nullptr;
    // Copied out of the shell first, so the builder's lambda needs no reference to the shell
    // itself.
    SymbolBus* bus = shell.symbolBus;
    ads::CDockWidget* dock = makeDataPanelDock(
        shell, stem, [engine, bus](ads::CDockWidget* parent) { return new DarkPoolWindow(engine, bus, parent); },
        window);
    if (!dock)
        return nullptr;
    followDockGroup(shell, window, dock);
    return dock;
}

// Serves four stems from one table. For "Recession" the loop skips the first row, then builds the
// window with the second row's path, heading and interval of 3 x 3,600,000 = 10,800,000 ms.
ads::CDockWidget* makeMetricsDock(MainShellWindow& shell, const QString& stem, EngineHandle* engine)
{
    for (const MetricsDockSpec& spec : kMetricsDockSpecs) {
        if (stem != QLatin1String(spec.stem))
            continue;
        // Not read afterwards; it gives makeDataPanelDock its window type and a place for the
        // builder to store the pointer.
        MetricsPanelWindow* window = nullptr;
        return makeDataPanelDock(
            shell, stem,
            [engine, &spec](ads::CDockWidget* parent) {
                // The row is captured by reference, which holds because the table is a namespace
                // constant that outlives the window.
                return new MetricsPanelWindow(engine, QLatin1String(spec.endpoint), QLatin1String(spec.bigTitle),
                                              spec.refreshIntervalMs, parent);
            },
            window);
    }
    // A stem listed in wiredKindMakers but without a row in kMetricsDockSpecs ends here and gets
    // no dock.
    return nullptr;
}

// The board shows many markets: its pick moves its dock's group (group 1 is the bus).
ads::CDockWidget* makeMarketBoardDock(MainShellWindow& shell, const QString& stem, EngineHandle* engine)
{
    MarketBoardWindow* window = nullptr;
    ads::CDockWidget* dock = makeDataPanelDock(
        shell, stem, [engine](ads::CDockWidget* parent) { return new MarketBoardWindow(engine, parent); }, window);
    if (!dock)
        return nullptr;
    // Kept as a typed pointer in the workspace state, besides the entry makeDataPanelDock stored
    // under the stem.
    shell.workspaceState->marketBoardWindow = window;
    publishToDockGroup(shell, window, dock);
    return dock;
}

// Besides its symbol bus, this panel needs two feeds: live prints from the trade bus, and bars for
// each symbol in its complex. Without a trade bus the dock is still built, just without live
// prices.
ads::CDockWidget* makeCorrelatedMarketsDock(MainShellWindow& shell, const QString& stem, EngineHandle* engine)
{
    CorrelatedMarketsWindow* window = nullptr;
    ads::CDockWidget* dock = makeDataPanelDock(
        shell, stem,
        [&shell, engine](ads::CDockWidget* parent) {
            // The parent passed here is the new dock, so the window gets the bus that belongs to
            // that dock's group.
            return new CorrelatedMarketsWindow(engine, groupSymbolBusFor(shell, parent), parent);
        },
        window);
    if (!dock)
        return nullptr;
    if (shell.tradeBus) {
        // The window is the context object, so the connection ends when the window is deleted and
        // the raw pointer in the lambda is not used after that.
        QObject::connect(
            shell.tradeBus, &TradeBus::tradesReceived, window,
            [window](const QList<TradeTick>& batch) {
                for (const TradeTick& print : batch) {
                    if (print.readable())
                        window->onTrade(print.symbol, print.price);
                }
            },
            Qt::QueuedConnection);
    }
    QObject::connect(window, &CorrelatedMarketsWindow::complexChanged, &shell, &MainShellWindow::seedBarFeedSymbols);
    // The signal reports later changes only. The complex the window already has was set before the
    // connection, so it is seeded by hand.
    shell.seedBarFeedSymbols(window->complexSymbols());
    return dock;
}

using WiredKindMaker = ads::CDockWidget* (*)(MainShellWindow&, const QString&, EngineHandle*);

// Maps a stem to the function that builds its dock. The table is a function-local static, built on
// the first call and shared afterwards. A new metrics panel needs an entry here and a row in
// kMetricsDockSpecs.
const QHash<QString, WiredKindMaker>& wiredKindMakers()
{
    static const QHash<QString, WiredKindMaker> makers{
        {QStringLiteral("PennyScanner"), &makePublishingDock<PennyScannerWindow>},
        {QStringLiteral("Halts"), &makePublishingDock<HaltsWindow>},
        {QStringLiteral("CatalystFeed"), &makePublishingDock<CatalystFeedWindow>},
        {QStringLiteral("IntelScreen"), &makePublishingDock<IntelScreenWindow>},
        {QStringLiteral("ShortVolume"), &makePublishingDock<ShortVolumeWindow>},
        {QStringLiteral("RegSho"), &makePublishingDock<RegShoWindow>},
        {QStringLiteral("Ftd"), &makePublishingDock<FtdWindow>},
        {QStringLiteral("IpoPipeline"), &makePublishingDock<IpoPipelineWindow>},
        {QStringLiteral("CorpActionsFeed"), &makePublishingDock<CorpActionsFeedWindow>},
        {QStringLiteral("DarkPool"), &makeDarkPoolDock},
        {QStringLiteral("Energy"), &makeMetricsDock},
        {QStringLiteral("Recession"), &makeMetricsDock},
        {QStringLiteral("MmfMonitor"), &makeMetricsDock},
        {QStringLiteral("FederalDebtCost"), &makeMetricsDock},
        {QStringLiteral("CapitalReturns"), &makeCapitalReturnsDock},
        {QStringLiteral("InsiderActivity"), &makeInsiderActivityDock},
        {QStringLiteral("InstitutionalOwnership"), &makeOwnershipDock},
        {QStringLiteral("MarketBoard"), &makeMarketBoardDock},
        {QLatin1String(kCorrelatedMarketsStem), &makeCorrelatedMarketsDock},
    };
    return makers;
}

} // namespace

ads::CDockWidget* PanelKindDocks::createWiredKindDock(const QString& stem)
{
    // value() yields a null pointer for a stem that is not in the table, and the caller then gets
    // nullptr in place of a dock.
    const WiredKindMaker make = wiredKindMakers().value(stem);
    return make ? make(shell_, stem, engine_) : nullptr;
}

// Turns an id such as "abc" into "scanner-abc", the name the preset's dock is made under. The
// scannerPresetDocks map uses the bare id instead.
QString scannerPresetKey(const QString& id)
{
    return QStringLiteral("scanner-") + id;
}

// Keeps one dock per id. Asking for the same id again shows the dock already made and ignores the
// new title.
ads::CDockWidget* MainShellWindow::openScannerPreset(const QString& id, const QString& title)
{
    if (ads::CDockWidget* existing = panelState->scannerPresetDocks.value(id)) {
        // A known dock may be closed or hidden behind another tab, so it is opened first and then
        // brought to the front.
        existing->toggleView(true);
        existing->raise();
        existing->setAsCurrentTab();
        return existing;
    }
    if (!dockManager)
        return nullptr;
    // Untranslated title and no first-use note: a preset dock is one list of the scanner,
    // not a panel of its own.
    ScannerPanelWindow* window = nullptr;
    // As in makeDataPanelDock, the builder fills `window` through a reference, and the wiring
    // after this call depends on it.
    ads::CDockWidget* dock = makeSingletonDock(
        this, scannerPresetKey(id), title,
        [&](ads::CDockWidget* parent) -> QWidget* {
            window = new ScannerPanelWindow(engine_, id, title, parent);
            return window;
        },
        false);
    publishToDockGroup(*this, window, dock);
    panelState->scannerPresetDocks.insert(id, dock);
    presentDock(dock);
    // The same three steps as for an existing dock, so both paths leave the preset open and in
    // front.
    dock->toggleView(true);
    dock->raise();
    dock->setAsCurrentTab();
    return dock;
}

// Turns each span into one band: a span from 1000 to 5000 becomes {1000, 5000, 2}. With no spans
// the matching charts are still called, with an empty list for this source.
void MainShellWindow::onBuybackMarksReady(const QString& symbol, const QList<QPair<qint64, qint64>>& spans)
{
    QList<TimeBand> bands;
    bands.reserve(spans.size());
    for (const auto& [fromMs, toMs] : spans)
        bands.append({fromMs, toMs, kDataPanelBuybackKind});
    for (ChartCanvasV3* chart : dataPanelChartsFor(*this, symbol))
        chart->setSourceTimeBands(QLatin1String(kDataPanelBuybackSource), bands);
}

void MainShellWindow::onInsiderMarksReady(const QString& symbol, const QList<QPair<qint64, int>>& marks)
{
    QList<TimeBand> bands;
    bands.reserve(marks.size());
    // A mark is a moment, not a span, so the band carries 0 where an end time would stand. The
    // kind is passed through as the panel gave it.
    for (const auto& [timeMs, kind] : marks)
        bands.append({timeMs, 0, uint32_t(kind)});
    for (ChartCanvasV3* chart : dataPanelChartsFor(*this, symbol))
        chart->setSourceTimeBands(QLatin1String(kDataPanelInsiderSource), bands);
}

// Gives the charts at most one band for the reported period. From 1000 to 5000, a change of 250
// gives kind 3 and a change of -250 gives kind 4.
void MainShellWindow::onOwnershipMarkReady(const QString& symbol, qint64 startMs, qint64 endMs, double netShares)
{
    // An unreadable (non-finite) change is dropped: it neither paints a cut nor clears
    // what the chart shows.
    if (!std::isfinite(netShares))
        return;
    QList<TimeBand> bands;
    // No start, an end not after the start, or a change of exactly zero leaves the list empty, and
    // that empty list is still sent. NaN would pass the zero test and then fail the > 0.0 test,
    // landing on the cut kind, hence the check at the top.
    if (startMs > 0 && endMs > startMs && netShares != 0.0)
        bands.append({startMs, endMs, netShares > 0.0 ? kDataPanelHoldingsAddedKind : kDataPanelHoldingsCutKind});
    for (ChartCanvasV3* chart : dataPanelChartsFor(*this, symbol))
        chart->setSourceTimeBands(QLatin1String(kDataPanelOwnershipSource), bands);
}

// Asks the bar feed to watch the given symbols and the window's own. Nothing here stops watching
// symbols from an earlier complex.
void MainShellWindow::seedBarFeedSymbols(const QStringList& symbols)
{
    // A missing entry or a window of another type both give null, and then no symbol is watched,
    // not even those passed in.
    auto* window = qobject_cast<CorrelatedMarketsWindow*>(panelState->panelKindWindows.value(QLatin1String(kCorrelatedMarketsStem)));
    if (!barFeed || !window)
        return;
    for (const QString& symbol : symbols)
        barFeed->watchSymbol(symbol);
    // Added separately, so the window's own symbol is watched even when the list does not hold it.
    barFeed->watchSymbol(window->symbol());
}

// Moves the bus to the symbol, then puts the crosshair of the window's charts at the moment. An
// empty symbol leaves the bus alone and moves only the time.
void onCalloutJumpRequested(MainShellWindow* win, const QString& symbol, qint64 timeMs)
{
    if (!symbol.isEmpty() && win->symbolBus)
        win->symbolBus->setSymbol(symbol);
    const QList<ChartCanvasV3*> charts = win->findChildren<ChartCanvasV3*>();
    for (ChartCanvasV3* chart : charts) {
        // A chart already at this time is skipped, which spares it a needless repaint.
        if (chart->parts().hover.externalTime() == timeMs)
            continue;
        chart->setExternalCrosshairTime(timeMs);
        chart->markFrameDirty();
    }
}

QWidget* makeCalloutLogPanel(MainShellWindow* win, ads::CDockWidget* dock)
{
    auto* window = new CalloutLogWindow(dock);
    // A called symbol moves the log's own link group; the moment goes to every chart.
    const QString dockName = dock ? dock->objectName() : QString();
    QObject::connect(window, &CalloutLogWindow::jumpRequested, win, [win, dockName](const QString& symbol, qint64 timeMs) {
        // With a manager and a named dock the symbol goes to the log's group; otherwise it falls
        // back to the bus.
        if (win->linkGroupManager && !dockName.isEmpty()) {
            publishToLinkGroup(win->linkGroupManager, dockName, symbol);
            // The symbol is left empty because the group has just received it. Passing it again
            // would also move the bus, whichever group the log is in.
            onCalloutJumpRequested(win, QString(), timeMs);
            return;
        }
        onCalloutJumpRequested(win, symbol, timeMs);
    });
    return window;
}

namespace {

// A panel in a dock follows the dock's link group (group 1 is the bus); one built without a
// dock follows the bus.
void followDockSymbol(MainShellWindow* win, ads::CDockWidget* dock, QObject* context,
                      const std::function<void(const QString&)>& follow)
{
    if (dock) {
        // The callback goes over without `context`, so callers guard their window inside it.
        win->joinLinkGroup(dock, follow);
        return;
    }
    if (!win->symbolBus)
        return;
    // The signal tells of later changes only, so the present symbol is applied by hand. It may be
    // empty, which the callbacks below test for.
    follow(win->symbolBus->symbol());
    QObject::connect(win->symbolBus, &SymbolBus::symbolChanged, context, follow);
}

} // namespace

QWidget* makeGexExpiriesPanel(MainShellWindow* win, ads::CDockWidget* dock)
{
    auto* window = new GexExpiriesWindow(dock);
    // Gamma is per market: a contract or a micro shows its root's book.
    const QPointer<GexExpiriesWindow> guard = window;
    followDockSymbol(win, dock, window, [guard](const QString& symbol) {
        // An empty root is ignored, so the panel keeps the market it was showing.
        const QString root = canonicalMarketSymbol(symbol);
        if (guard && !root.isEmpty())
            guard->setSymbol(root);
    });
    return window;
}

QWidget* makeHedgeTapePanel(MainShellWindow* win, ads::CDockWidget* dock)
{
    auto* window = new HedgeTapeWindow(dock);
    // Gamma is stored per market root; a root nothing has answered for reads empty.
    const QPointer<MainShellWindow> self(win);
    // The window may ask long after this returns, so the shell is held by a guarded pointer. A
    // deleted shell or an unknown root both give a default projection.
    window->projectionProvider = [self](const QString& symbol) {
        return self ? self->gammaState->gexProjections.value(canonicalMarketSymbol(symbol)) : GexProjection{};
    };
    // The tape may already have a root from its construction, in which case it gets its projection
    // at once. The provider has to be set before this call.
    if (!window->rootSymbol().isEmpty())
        window->setProjection(window->projectionProvider(window->rootSymbol()));
    const QPointer<HedgeTapeWindow> guard = window;
    // The symbol is handed over as it is, not reduced to its root: prints are matched against
    // symbol(), while projections are looked up by root.
    followDockSymbol(win, dock, window, [guard](const QString& symbol) {
        if (guard && !symbol.isEmpty())
            guard->setSymbol(symbol);
    });
    // Closed, the tape neither takes prints nor keeps the minutes it had.
    const QPointer<ads::CDockWidget> tapeDock(dock);
    if (dock) {
        QObject::connect(dock, &ads::CDockWidget::viewToggled, window, [window](bool open) {
            if (!open)
                window->clearTape();
        });
    }
    if (win->tradeBus) {
        QObject::connect(
            win->tradeBus, &TradeBus::tradesReceived, window,
            [window, tapeDock](const QList<TradeTick>& batch) {
                // Delivery is queued, so a batch sent before the dock closed can arrive after
                // clearTape; testing the dock here keeps it out. A tape built without a dock has
                // only the root test.
                if (window->rootSymbol().isEmpty() || (tapeDock && tapeDock->isClosed()))
                    return;
                // One stamp for the batch: its prints arrived together.
                const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
                for (const TradeTick& print : batch) {
                    // An unreadable (non-finite) print would poison the running hedge total.
                    if (print.readable() && print.price > 0.0 && symbolsMatch(window->symbol(), print.symbol))
                        window->onSpotPrice(print.price, nowMs);
                }
            },
            Qt::QueuedConnection);
    }
    return window;
}

QWidget* makeSeriesSheetPanel(MainShellWindow* win, EngineHandle* engine, const QString& bigTitle, const QString& source,
                                               const QList<MacroSheetSeries>& series, ads::CDockWidget* dock)
{
    auto* window = new MacroSheetWindow(engine, bigTitle, source, series, dock);
    // Picking a series opens its catalog panel through the shell. With `win` as context, the
    // connection ends when either the window or the shell is deleted.
    QObject::connect(window, &MacroSheetWindow::seriesActivated, win,
            [win](const QString& catalogKey) { win->showCatalogPanel(catalogKey); });
    return window;
}

} // namespace veltrane
