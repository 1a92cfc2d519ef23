/*
 * Creates, retargets, saves and restores extra chart, ladder and gamma docks beside the main ones.
 * Each opener draws a number, builds the dock pinned to link group 0, appends an entry to
 * extraPanels and returns the dock for the caller to place. The retarget methods find that entry
 * again when the symbol changes, and the dock's destroyed signal removes it and gives back the
 * depth subscription or ticker reference it stood for. Restoring feeds the saved names through the
 * same openers, so both paths must keep the entry complete.
 */
#include "shell/MainShellWindow.h"
#include "shell/ChartStreamHolds.h"
#include "shell/ShellCountTexts.h"
#include "shell/ShellGammaState.h"
#include "shell/ShellPanelHelpers.h"
#include "shell/ShellPanelState.h"

#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "marketdata/BarFeed.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/LiveChartFetcher.h"
#include "marketdata/MarketRoot.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/Symbols.h"
#include "marketdata/TimeframeBus.h"
#include "marketdata/TradeBus.h"
#include "marketdata/WsStreamClient.h"
#include "panels/framework/LinkGroupDock.h"
#include "panels/gamma/GexProfileWindow.h"
#include "paper/PaperZorevavEngine.h"
#include "services/Logger.h"
#include "shell/PanelKeys.h"
#include "shell/RestoreDockStaging.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellWorkspaceState.h"
#include "shell/ShellReplayDockState.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellOrderHelpers.h"
#include "shell/ShellFeedHelpers.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"

#include <DockAreaWidget.h>
#include <DockContainerWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <QAction>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <limits>

namespace veltrane {

namespace {

// The canonical symbol when it is safe to stream (at most 32 of A-Z 0-9 . / : _ -), else empty.
QString streamableSymbol(const QString& symbol);

// The symbol replaces %1. The whole format, placeholder included, is also the text that
// translatedTitle looks up, so changing the wording here changes the translation key.
constexpr char kExtraChartTitle[] = "Chart · %1";
constexpr char kExtraLadderTitle[] = "DOM · %1";
constexpr char kExtraGammaTitle[] = "Gamma Stream · %1";
constexpr char kFallbackSymbol[] = "ES";
// Kind values are also written to the saved JSON as the panel's type. With a changed value, panels
// saved under the old one count as unknown on restore and are skipped.
constexpr char kLadderKind[] = "domV2";
constexpr char kGammaKind[] = "gexProfile";
// Equal in text to kGammaKind but used differently: this is the main gamma dock's key in
// singletonDocks, while kGammaKind marks extra entries and their saved type.
constexpr char kMainGammaKey[] = "gexProfile";
constexpr int kMaxStreamSymbolLength = 32;
constexpr int kSecondContextRefreshMs = 1200;

// Saved extra-panel fields.
constexpr char kTypeField[] = "type";
constexpr char kSymbolField[] = "symbol";
// Identifies the panel on restore: a saved object without a name is skipped, and so is one whose
// name the manager already has.
constexpr char kObjNameField[] = "objName";
constexpr char kMinimalField[] = "minimal";
// A workspace re-creates at most this many extra panels of one kind: each is a live chart,
// ladder or gamma board, and a file asking for more is foreign or damaged.
constexpr int kMaxRecreatedExtrasPerKind = 24;
constexpr int kExtrasToastWarning = 2;
constexpr char kExtrasRefusedTitle[] = "Workspace restore";

// Gives the openers a symbol that is never empty. An empty symbol, or one whose canonical form has
// 33 characters or a forbidden character, becomes ES.
QString openingSymbol(const QString& symbol)
{
    const QString sym = streamableSymbol(symbol);
    return sym.isEmpty() ? QString::fromLatin1(kFallbackSymbol) : sym;
}

QString untranslatedTitle(const char* format, const QString& symbol)
{
    return QString::fromUtf8(format).arg(symbol);
}

// Translates the format while it still holds %1, so one translation entry serves every symbol. The
// retarget methods use this one, the openers use untranslatedTitle.
QString translatedTitle(const char* format, const QString& symbol)
{
    return translate(QString::fromUtf8(format)).arg(symbol);
}

// The number after the last '#' of a key; nothing when absent or too large for an int.
// Far above any real session and far below INT_MAX: a hand-edited dock name can never
// carry the counter to where its next step would overflow.
constexpr int kExtraPanelNumberCeiling = 999999;

// Reads chartV3extra#12 as 12. Both domV2#1234567 and a name without a # number at its end give
// nothing.
std::optional<int> keyNumber(const QString& key)
{
    // Seven digits or more are past the ceiling: such a name keeps its dock but no number.
    static const QRegularExpression pattern(QStringLiteral("#(\\d{1,6})$"));
    const QRegularExpressionMatch match = pattern.match(key);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const int number = match.captured(1).toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

} // namespace

// Shared by all three kinds. While the counter is below the ceiling, numbers only go up and a
// closed panel's number is not looked for; once it is reached, each call searches the names in
// use.
int nextExtraPanelNumber(MainShellWindow* win)
{
    // A counter of -5 would otherwise give the name chartV3extra#-4, from which keyNumber can read
    // no number.
    if (win->extraCounter < 0)
        win->extraCounter = 0;
    if (win->extraCounter < kExtraPanelNumberCeiling)
        return ++win->extraCounter;
    // The counter is spent: the lowest number that no dock of this window carries, placed
    // or only just made.
    QStringList names;
    if (win->dockManager)
        names = win->dockManager->dockWidgetsMap().keys();
    for (const MainShellWindow::ExtraPanel& entry : std::as_const(win->extraPanels)) {
        if (entry.dock)
            names.append(entry.dock->objectName());
    }
    // Numbers are compared across kinds: a ladder named domV2#3 also keeps 3 from a new chart.
    QSet<int> taken;
    for (const QString& name : std::as_const(names)) {
        if (const std::optional<int> number = keyNumber(name))
            taken.insert(*number);
    }
    // With 1, 2 and 4 taken the walk stops at 3. The bound ends it at 999999 even if that number
    // is taken too.
    int number = 1;
    while (taken.contains(number) && number < kExtraPanelNumberCeiling)
        ++number;
    return number;
}

namespace {

// Both checks run on the canonical form, not on the text passed in. A refused symbol and an empty
// one give the same empty result, so callers need only test for empty.
QString streamableSymbol(const QString& symbol)
{
    const QString sym = canonicalSymbol(symbol);
    if (sym.size() > kMaxStreamSymbolLength)
        return {};
    for (const QChar c : sym) {
        const bool allowed = (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'/'
                             || c == u':' || c == u'_' || c == u'-';
        if (!allowed)
            return {};
    }
    return sym;
}

} // namespace

// The call is queued, so it returns at once and the client runs the method from its own thread's
// event loop. Calls posted from one thread keep their order, on which the
// subscribe-before-unsubscribe sequences rely. The method is looked up by name at run time, so the
// string must match an invokable method that takes one QString. An empty symbol is dropped here,
// which lets callers pass one to mean no subscription.
void invokeStreamSymbol(MainShellWindow* win, const char* method, const QString& symbol)
{
    if (win->streamClient && !symbol.isEmpty())
        QMetaObject::invokeMethod(win->streamClient.data(), method, Qt::QueuedConnection, Q_ARG(QString, symbol));
}

// Takes out one matching entry and returns it, so the caller can release what the entry held. A
// call that finds nothing to match returns nothing, and the caller must then release nothing.
std::optional<MainShellWindow::ExtraPanel> forgetExtraPanel(MainShellWindow* win, const QString& kind, QObject* gone)
{
    // When `destroyed` arrives the entry's guarded pointer already reads null; the raw
    // address only matches a direct call.
    for (qsizetype i = 0; i < win->extraPanels.size(); ++i) {
        const MainShellWindow::ExtraPanel& entry = win->extraPanels[i];
        if (entry.kind == kind && (entry.dock.isNull() || entry.dock.data() == gone))
            return win->extraPanels.takeAt(i);
    }
    return std::nullopt;
}

// -- Rithmic ticker references --

QString MainShellWindow::acquireRithmicTicker(const QString& symbol)
{
    // The key is empty when there is no resolver or it names no contract, and nothing is counted.
    // Otherwise the caller keeps the key and hands it back later; keeping the key rather than the
    // symbol makes the release hit the same count even if the symbol has come to mean another
    // contract.
    const QString key = replayDockState->rithmicContractFor ? replayDockState->rithmicContractFor(symbol) : QString();
    if (!key.isEmpty())
        ++replayDockState->rithmicTickerRefs[key];
    return key;
}

// An empty or unknown key is ignored, so a ladder without a contract can release its key like any
// other.
void MainShellWindow::releaseRithmicTicker(const QString& contractKey)
{
    auto it = replayDockState->rithmicTickerRefs.find(contractKey);
    if (contractKey.isEmpty() || it == replayDockState->rithmicTickerRefs.end())
        return;
    // A count of 2 falls to 1 and stays in the map; a count of 1 falls to 0 and its entry is
    // erased, so no contract remains with a zero count.
    if (--it.value() <= 0)
        replayDockState->rithmicTickerRefs.erase(it);
}

// -- extra charts --

ads::CDockWidget* MainShellWindow::openExtraChartDock(const QString& symbol, const QString& objectName)
{
    // A number is drawn even when a saved name is given. The name stays as saved; the number goes
    // into the entry and moves the counter on.
    const int number = nextExtraPanelNumber(this);
    const QString sym = openingSymbol(symbol);
    const QString key = objectName.isEmpty() ? QStringLiteral("chartV3extra#%1").arg(number) : objectName;
    const QString title = untranslatedTitle(kExtraChartTitle, sym);
    auto* dock = new ads::CDockWidget(title);
    dock->setObjectName(key);
    auto* chart = new ChartCanvasV3(engine_, dock);
    // Symbol and timeframe are set before historyRequested and symbolChanged are connected, so
    // these first changes do not reach those handlers. The first fetch, the depth subscription and
    // the entry are therefore made explicitly further down.
    chart->setSymbol(sym);
    if (timeframeBus)
        chart->setTimeframe(timeframeBus->timeframe());

    applyMenuChartOverlays(this, chart);

    applyChartThemeOverride(chart, key);
    connectChartThemeSignals(chart, key);
    connect(chart, &ChartCanvasV3::filmRoomRequested, this,
            [this](const QString& filmSymbol, qint64 fromMs, qint64 toMs, const QString& contextLine) {
                openGameFilmSession(filmSymbol, fromMs, toMs, false, contextLine);
            });
    connectPatternMemory(chart);

    dock->setWidget(chart);
    // Closing destroys the dock instead of hiding it. The destroyed handler below depends on this
    // to forget the entry and to end the depth subscription.
    dock->setFeature(ads::CDockWidget::DockWidgetDeleteOnClose, true);

    if (chartFetcher) {
        // A direct connection runs the fetcher's slot inside the canvas's emit, in the emitting
        // thread.
        connect(chart, &ChartCanvasV3::historyRequested, chartFetcher, &LiveChartFetcher::fetchHistory,
                Qt::DirectConnection);
        wireChartHistoryRequests(chart);
        chartFetcher->fetchHistory(sym, chart->parts().identity.timeframe);
    }
    const QPointer<ChartCanvasV3> guard = chart;
    // Pinned to its own symbol until the user puts it into a group.
    setDockLinkGroup(linkGroupManager, dock, 0);
    // A symbol from the link group is only set on the canvas. The entry, the title and the depth
    // stream are handled by the symbolChanged connection below.
    wireChartDock(this, dock, chart, [guard](const QString& linked) {
        if (guard)
            guard->setSymbol(linked);
    });
    const QStringList toolbarLeaders{QString::fromLatin1(kChartDockName), QString::fromLatin1(kGridDockName)};
    followLinkGroupTimeframe(linkGroupManager, timeframeBus, dock, toolbarLeaders, [guard](const QString& timeframe) {
        if (guard)
            guard->setTimeframe(timeframe);
    });
    invokeStreamSymbol(this, "subscribeDepth", sym);

    // Runs from the event loop after this opener has returned; the guard covers a chart deleted in
    // the meantime.
    QTimer::singleShot(0, this, [this, guard, sym] {
        if (!guard)
            return;
        fetchDepthHeatHistory(guard, sym);
        fetchPeriodLevels(guard, sym);
    });
    // The entry must be in the list before symbolChanged is connected, because retargetExtraChart
    // finds its work there and does nothing for a dock without an entry.
    ExtraPanel entry{dock, chart, QString::fromLatin1(kExtraChartKind), sym, title};
    entry.number = number;
    extraPanels.append(entry);
    pushEconEventsToDocks();

    const QPointer<ads::CDockWidget> dockGuard = dock;
    connect(chart, &ChartCanvasV3::symbolChanged, this, [this, dockGuard, guard](const QString& next) {
        retargetExtraChart(dockGuard, guard, next);
    });
    // Takes the symbol from the removed entry and not from the opener's sym, which stays at the
    // opening symbol although the chart may have changed since.
    connect(dock, &QObject::destroyed, this, [this](QObject* gone) {
        const std::optional<ExtraPanel> entry = forgetExtraPanel(this, QString::fromLatin1(kExtraChartKind), gone);
        if (entry)
            invokeStreamSymbol(this, "unsubscribeDepth", entry->symbol);
    });
    refreshSymbolContext();
    // Slots run in the order they were connected, so this refresh comes after retargetExtraChart
    // has updated the entry and the dock's title.
    connect(chart, &ChartCanvasV3::symbolChanged, this, &MainShellWindow::refreshSymbolContext);
    return dock;
}

void MainShellWindow::retargetExtraChart(ads::CDockWidget* dock, ChartCanvasV3* chart, const QString& symbol)
{
    // A symbol that cannot be streamed leaves the entry, the title and the stream of the previous
    // symbol as they were.
    const QString sym = streamableSymbol(symbol);
    if (sym.isEmpty() || !dock)
        return;
    for (ExtraPanel& entry : extraPanels) {
        if (entry.dock != dock)
            continue;
        // A repeated signal for the stored symbol ends here, without touching the stream or
        // fetching again.
        if (entry.symbol == sym)
            return;
        streamHolds->moveHold(entry.symbol, sym);
        if (chart) {
            fetchDepthHeatHistory(chart, sym);
            fetchPeriodLevels(chart, sym);
        }
        entry.title = translatedTitle(kExtraChartTitle, sym);
        dock->setWindowTitle(entry.title);
        return;
    }
}

void releaseSymbolStream(MainShellWindow* win, QObject* holder)
{
    win->streamHolds->release(holder);
}

void holdSymbolStream(MainShellWindow* win, QObject* holder, const QString& symbol)
{
    // A refused symbol, or a missing stream client, returns before streamHolds is touched: an
    // earlier hold of the same holder stays in place.
    const QString streamable = streamableSymbol(symbol);
    if (!holder || streamable.isEmpty() || !win->streamClient)
        return;
    win->streamHolds->hold(holder, streamable);
}

void holdChartSymbolStream(MainShellWindow* win, ChartCanvasV3* chart)
{
    if (chart)
        holdSymbolStream(win, chart, chart->symbol());
}

void MainShellWindow::openAnotherChart()
{
    if (!dockManager)
        return;
    const QString busSymbol = symbolBus ? symbolBus->symbol() : QString();
    ads::CDockWidget* dock = openExtraChartDock(busSymbol, QString());
    ads::CDockWidget* mainChart = panelState->singletonDocks.value(QString::fromLatin1(kChartDockKey));
    ads::CDockAreaWidget* area = mainChart ? mainChart->dockAreaWidget() : nullptr;
    // A widget is not visible while any parent is hidden, so this also fails when the main chart's
    // area sits in a hidden container; the new chart then gets its own place in the centre.
    if (area && area->isVisible())
        dockManager->addDockWidgetTabToArea(dock, area);
    else
        dockManager->addDockWidget(ads::CenterDockWidgetArea, dock);
    showDock(dock);
    // The area is asked from the dock itself because it may have been created by the placement
    // just above. Unlike isVisible, isHidden looks at the widget's own state, so the area and its
    // container are tested and shown separately.
    if (ads::CDockAreaWidget* placed = dock->dockAreaWidget()) {
        placed->setCurrentDockWidget(dock);
        if (placed->isHidden())
            placed->show();
        if (ads::CDockContainerWidget* container = placed->dockContainer(); container && container->isHidden())
            container->show();
    }
}

void MainShellWindow::onAddAnotherChartV3()
{
    // The first chart asked for becomes the main one. A main chart that exists but is closed still
    // counts as present here, unlike the main gamma dock in openGammaStream.
    if (panelState->singletonDocks.value(QString::fromLatin1(kChartDockKey)))
        openAnotherChart();
    else
        onAddChartCanvasV3Panel();
}

// -- extra ladders --

ads::CDockWidget* MainShellWindow::createExtraDomV2Dock(const QString& symbol, const QString& objectName, bool minimal)
{
    const int number = nextExtraPanelNumber(this);
    const QString sym = openingSymbol(symbol);
    const QString key = objectName.isEmpty() ? QStringLiteral("domV2#%1").arg(number) : objectName;
    const QString title = untranslatedTitle(kExtraLadderTitle, sym);
    auto* dock = new ads::CDockWidget(title);
    dock->setObjectName(key);
    auto* ladder = new DomV2Window(engine_, dock);
    // The minimal flag turns this off and is kept in the entry, so that a saved ladder is restored
    // in the same form.
    ladder->setZorevavEnabled(!minimal);
    prepareLadder(this, ladder, sym);
    dock->setWidget(ladder, ads::CDockWidget::ForceNoScrollArea);
    dock->setFeature(ads::CDockWidget::DockWidgetDeleteOnClose, true);
    // Pinned to its own symbol, as another chart is, until the user puts it into a group.
    setDockLinkGroup(linkGroupManager, dock, 0);
    const QPointer<DomV2Window> guard = ladder;
    joinLinkGroup(dock, [this, guard](const QString& linked) { retargetDomWindow(guard, linked); });
    installLinkGroupMenu(linkGroupManager, dock);

    // Chart orders route through the ladders of this list, so it takes the ladder also
    // while no stream feeds it.
    domWindows.append(ladder);
    if (streamClient) {
        connectDomFeeds();
        invokeStreamSymbol(this, "subscribeDepth", sym);
    }
    ExtraPanel entry{dock, ladder, QString::fromLatin1(kLadderKind), sym, title};
    entry.number = number;
    // The entry owns this one ticker reference: retargetDomWindow exchanges it and
    // onExtraDomClosed gives it back.
    entry.tickerKey = acquireRithmicTicker(sym);
    entry.minimal = minimal;
    extraPanels.append(entry);

    refreshSymbolContext();
    connect(dock, &QObject::destroyed, this, &MainShellWindow::onExtraDomClosed);
    return dock;
}

void MainShellWindow::onExtraDomClosed(QObject* dock)
{
    // Without an entry nothing is released, so the depth subscription and the ticker reference are
    // given back once per entry.
    const std::optional<ExtraPanel> entry = forgetExtraPanel(this, QString::fromLatin1(kLadderKind), dock);
    if (!entry)
        return;
    invokeStreamSymbol(this, "unsubscribeDepth", entry->symbol);
    releaseRithmicTicker(entry->tickerKey);
}

ads::CDockWidget* MainShellWindow::openExtraDomV2(bool minimal)
{
    if (!dockManager)
        return nullptr;
    // createExtraDomV2Dock leaves the dock unplaced so that a restore can stage it; a ladder
    // opened by hand is placed here.
    ads::CDockWidget* dock = createExtraDomV2Dock(symbolBus ? symbolBus->symbol() : QString(), QString(), minimal);
    dockManager->addDockWidget(ads::RightDockWidgetArea, dock);
    showDock(dock);
    return dock;
}

void MainShellWindow::retargetDomWindow(DomV2Window* ladder, const QString& symbol)
{
    if (!ladder)
        return;
    const QString sym = streamableSymbol(symbol);
    // Read before showLadderMarket switches the ladder, because the unsubscribe below still needs
    // the old symbol. Trimming and upper case make it comparable with the canonical form.
    const QString old = ladder->symbol().trimmed().toUpper();
    if (sym.isEmpty() || sym == old)
        return;
    // The new symbol is subscribed before the old one is dropped, so the ladder's feed has no
    // moment without a subscription.
    invokeStreamSymbol(this, "subscribeDepth", sym);
    // Acquired before the old key is released. If both symbols share a contract, its count goes 1,
    // 2, 1 and its entry is not erased in between.
    const QString newKey = acquireRithmicTicker(sym);
    showLadderMarket(this, *ladder, sym);
    invokeStreamSymbol(this, "unsubscribeDepth", old);
    bool registered = false;
    for (ExtraPanel& entry : extraPanels) {
        if (entry.window != ladder)
            continue;
        registered = true;
        entry.symbol = sym;
        const QString oldKey = entry.tickerKey;
        entry.tickerKey = newKey;
        releaseRithmicTicker(oldKey);
        entry.title = translatedTitle(kExtraLadderTitle, sym);
        if (entry.dock)
            entry.dock->setWindowTitle(entry.title);
        break;
    }
    // A ladder without an entry keeps no reference.
    if (!registered)
        releaseRithmicTicker(newKey);
    refreshSymbolContext();
}

// -- extra gamma docks --

ads::CDockWidget* MainShellWindow::openExtraGexDock(const QString& symbol, const QString& objectName)
{
    const int number = nextExtraPanelNumber(this);
    const QString sym = openingSymbol(symbol);
    const QString key = objectName.isEmpty() ? QStringLiteral("gexExtra#%1").arg(number) : objectName;
    const QString title = untranslatedTitle(kExtraGammaTitle, sym);
    auto* dock = new ads::CDockWidget(title);
    dock->setObjectName(key);
    // No symbol bus: an extra gamma dock follows its link group only, pinned to its own
    // symbol, as another chart is, until the user puts it into a group.
    auto* window = new GexProfileWindow(engine_, nullptr, dock);
    window->theme = chartTheme;
    // Pinned before pinnedSymbolChanged is connected, so opening the dock publishes nothing to a
    // link group.
    window->setPinnedSymbol(sym);
    window->update();
    dock->setWidget(window);
    dock->setFeature(ads::CDockWidget::DockWidgetDeleteOnClose, true);
    ExtraPanel entry{dock, window, QString::fromLatin1(kGammaKind), sym, title};
    entry.number = number;
    extraPanels.append(entry);
    // A gamma dock takes neither a depth subscription nor a ticker reference, so dropping the
    // entry is all there is to do.
    connect(dock, &QObject::destroyed, this,
            [this](QObject* gone) { forgetExtraPanel(this, QString::fromLatin1(kGammaKind), gone); });

    // The window is the connection's context object: queued batches run in its thread, and those
    // still pending are discarded when it is destroyed. That is why the lambda can hold a plain
    // pointer.
    if (tradeBus)
        connect(tradeBus, &TradeBus::tradesReceived, window,
                [window](const QList<TradeTick>& batch) { onGammaSpotTrades(window, batch); },
                Qt::QueuedConnection);
    if (barFeed)
        barFeed->watchSymbol(sym);

    const QPointer<ads::CDockWidget> guard = dock;
    setDockLinkGroup(linkGroupManager, dock, 0);
    const QPointer<GexProfileWindow> follower = window;
    joinLinkGroup(dock, [this, guard, follower](const QString& linked) {
        // The window also publishes its own changes to the group, so the same symbol may come back
        // through here; the comparison stops it from being pinned and retitled again.
        if (!follower || linked == follower->symbol())
            return;
        follower->setPinnedSymbol(linked);
        // Titles the dock with the symbol the window reports after pinning, which need not be
        // spelled as the linked one.
        retitleExtraGexDock(guard, follower->symbol());
    });
    installLinkGroupMenu(linkGroupManager, dock);
    connect(window, &GexProfileWindow::pinnedSymbolChanged, this, [this, guard, key](const QString& pinned) {
        retitleExtraGexDock(guard, pinned);
        publishToLinkGroup(linkGroupManager, key, pinned);
    });
    connect(window, &GexProfileWindow::gammaAlertsToggled, this, &MainShellWindow::setGammaAlertsArmed);

    // The armed symbols must be loaded before the lookup. They are looked up under the result of
    // canonicalMarketSymbol, here and in retitleExtraGexDock, so both places must convert the
    // symbol the same way.
    loadGammaArmedSymbols();
    window->alertsArmed = gammaState->gammaArmedSymbols.contains(canonicalMarketSymbol(sym));
    window->update();

    refreshSymbolContext();
    QTimer::singleShot(kSecondContextRefreshMs, this, &MainShellWindow::refreshSymbolContext);
    return dock;
}

void MainShellWindow::retitleExtraGexDock(ads::CDockWidget* dock, const QString& symbol)
{
    if (!dock)
        return;
    // Stays null when the dock has no entry. The title, the bar feed and the preload are still
    // updated then, and only the alert state and the repaint are left out.
    GexProfileWindow* window = nullptr;
    for (ExtraPanel& entry : extraPanels) {
        if (entry.dock != dock)
            continue;
        entry.symbol = symbol;
        entry.title = translatedTitle(kExtraGammaTitle, symbol);
        window = qobject_cast<GexProfileWindow*>(entry.window.data());
        break;
    }
    dock->setWindowTitle(translatedTitle(kExtraGammaTitle, symbol));
    if (barFeed)
        barFeed->watchSymbol(symbol);
    refreshSymbolContext();
    const QString root = canonicalMarketSymbol(symbol);
    preloadChartBars(root);
    if (window) {
        window->alertsArmed = gammaState->gammaArmedSymbols.contains(root);
        window->markContentDirty();
    }
}

void MainShellWindow::openAnotherGexDock()
{
    if (!dockManager)
        return;
    const QString root = canonicalMarketSymbol(symbolBus ? symbolBus->symbol() : QString());
    ads::CDockWidget* dock = openExtraGexDock(root, QString());
    ads::CDockWidget* mainGamma = panelState->singletonDocks.value(QString::fromLatin1(kMainGammaKey));
    ads::CDockAreaWidget* area = mainGamma ? mainGamma->dockAreaWidget() : nullptr;
    // The same choice as in openAnotherChart: a tab beside the main dock if its area is visible,
    // otherwise a place of its own, here on the right.
    if (area && area->isVisible())
        dockManager->addDockWidgetTabToArea(dock, area);
    else
        dockManager->addDockWidget(ads::RightDockWidgetArea, dock);
    showDock(dock);
}

void MainShellWindow::openGammaStream()
{
    ads::CDockWidget* mainGamma = panelState->singletonDocks.value(QString::fromLatin1(kMainGammaKey));
    // A closed main dock is treated like a missing one, so the main panel is asked for first and
    // an extra one is opened only while the main one is open.
    if (!mainGamma || mainGamma->isClosed())
        onAddGexProfilePanel();
    else
        openAnotherGexDock();
}

// -- trade subscriptions of singleton panels --

namespace {

// storedSymbol is the caller's record of its one subscription and is updated in place; empty means
// none. Going from ES to NQ subscribes NQ, unsubscribes ES and stores NQ. A symbol that cannot be
// streamed becomes empty, so only the unsubscribe is sent and the record is cleared.
void retargetStreamSubscription(MainShellWindow* win, QString& storedSymbol, const QString& symbol, const char* subscribe,
                                                 const char* unsubscribe)
{
    const QString sym = streamableSymbol(symbol);
    if (sym == storedSymbol)
        return;
    // Subscribing first keeps the feed gap-free when both symbols share it.
    invokeStreamSymbol(win, subscribe, sym);
    invokeStreamSymbol(win, unsubscribe, storedSymbol);
    storedSymbol = sym;
}

} // namespace

void MainShellWindow::retargetTradeSubscription(QString& storedSymbol, const QString& symbol)
{
    retargetStreamSubscription(this, storedSymbol, symbol, "subscribeTrades", "unsubscribeTrades");
}

void retargetDepthSubscription(MainShellWindow* win, QString& storedSymbol, const QString& symbol)
{
    retargetStreamSubscription(win, storedSymbol, symbol, "subscribeDepth", "unsubscribeDepth");
}

// -- saving and restoring the extras --

QString MainShellWindow::serializeExtraPanels() const
{
    QJsonArray saved;
    for (const ExtraPanel& entry : extraPanels) {
        // Must name the same kinds as the check in recreateExtraPanels, or a panel would be saved
        // and then skipped on restore.
        const bool savable = entry.kind == QLatin1String(kExtraChartKind) || entry.kind == QLatin1String(kLadderKind)
                             || entry.kind == QLatin1String(kGammaKind);
        // Closed docks do not come back with the workspace, and a dock without a name could not be
        // restored, since the name is required there.
        if (!savable || !entry.dock || entry.dock->isClosed() || entry.dock->objectName().isEmpty())
            continue;
        saved.append(QJsonObject{{QLatin1String(kTypeField), entry.kind},
                                 {QLatin1String(kSymbolField), entry.symbol},
                                 {QLatin1String(kObjNameField), entry.dock->objectName()},
                                 {QLatin1String(kMinimalField), entry.minimal}});
    }
    return QString::fromUtf8(QJsonDocument(saved).toJson(QJsonDocument::Compact));
}

void MainShellWindow::restoreExtraPanels(const QString& json)
{
    if (const int made = recreateExtraPanels(this, json); made > 0)
        logFormat(LogLevel::Info, "restore: re-created {} extra panel(s) (DOM/chart)", made);
}

namespace {

void announceRefusedExtras(int refused)
{
    // Called once per restore with the total, so 30 refused panels give one log line and one
    // toast.
    logFormat(LogLevel::Warn, "restore: {} extra panel(s) refused, past {} of one kind", refused,
              kMaxRecreatedExtrasPerKind);
    ToastManager::instance().showToast(
        kExtrasToastWarning, translate(QLatin1String(kExtrasRefusedTitle)),
        refusedExtrasText(refused, kMaxRecreatedExtrasPerKind));
}

} // namespace

int recreateExtraPanels(MainShellWindow* win, const QString& json)
{
    if (!win->dockManager || json.isEmpty())
        return 0;
    int made = 0;
    int refused = 0;
    QHash<QString, int> perKind;
    // Unreadable JSON gives a null document and so an empty array: nothing is made and nothing is
    // reported.
    const QJsonArray saved = QJsonDocument::fromJson(json.toUtf8()).array();
    for (const QJsonValue& value : saved) {
        const QJsonObject object = value.toObject();
        const QString type = object.value(QLatin1String(kTypeField)).toString();
        const QString name = object.value(QLatin1String(kObjNameField)).toString();
        const QString symbol = object.value(QLatin1String(kSymbolField)).toString();
        const bool known = type == QLatin1String(kExtraChartKind) || type == QLatin1String(kLadderKind)
                           || type == QLatin1String(kGammaKind);
        // These are skipped before the count below, so unknown, unnamed or already placed panels
        // do not use up the allowance of their kind.
        if (!known || name.isEmpty() || win->dockManager->findDockWidget(name))
            continue;
        // A kind seen for the first time starts at 0. Its 24th panel is still made and the 25th is
        // refused, whatever the other kinds have used.
        if (++perKind[type] > kMaxRecreatedExtrasPerKind) {
            ++refused;
            continue;
        }
        // Must happen before the opener draws its number. With the counter at 0, a saved
        // chartV3extra#7 raises it to 7 and the opener takes 8, so the next new panel gets 9. The
        // comparison keeps a lower saved number from setting the counter back.
        if (const std::optional<int> number = keyNumber(name); number && *number > win->extraCounter)
            win->extraCounter = *number;
        // Every opener passes the symbol through openingSymbol, so a damaged one opens as ES under
        // its saved name. A missing minimal field reads as false and gives a full ladder.
        ads::CDockWidget* dock = nullptr;
        if (type == QLatin1String(kExtraChartKind))
            dock = win->openExtraChartDock(symbol, name);
        else if (type == QLatin1String(kGammaKind))
            dock = win->openExtraGexDock(symbol, name);
        else
            dock = win->createExtraDomV2Dock(symbol, name, object.value(QLatin1String(kMinimalField)).toBool());
        if (!dock)
            continue;
        const DockPlacer dockRight = [win](ads::CDockWidget* placed) {
            win->dockManager->addDockWidget(ads::RightDockWidgetArea, placed);
        };
        // During a staged restore the dock and its placer go to the staging object and nothing is
        // placed here. Such a dock may be missing from the manager's map, but it already has its
        // entry in extraPanels.
        if (win->workspaceState->restoreStaging)
            win->workspaceState->restoreStaging->hold(dock, dockRight);
        else
            dockRight(dock);
        ++made;
    }
    if (refused > 0)
        announceRefusedExtras(refused);
    return made;
}

// The openers pin each extra to group 0; this moves those with no saved group into the global
// group. Run it after the extras have been recreated and placed, because docks are looked up in
// the manager and a name not found there is passed over.
void rejoinSavedExtrasToGroupOne(MainShellWindow* win, const QString& json, const QJsonObject& groups)
{
    if (!win->linkGroupManager || !win->dockManager || json.isEmpty())
        return;
    for (const QJsonValue& value : QJsonDocument::fromJson(json.toUtf8()).array()) {
        const QString name = value.toObject().value(QLatin1String(kObjNameField)).toString();
        // A name present in groups is left alone whatever its value, so a group the user saved is
        // not overwritten. Docks already in the global group are not set again.
        if (name.isEmpty() || groups.contains(name)
            || win->linkGroupManager->groupOf(name) == LinkGroupManager::kGlobalGroup)
            continue;
        if (ads::CDockWidget* dock = win->dockManager->findDockWidget(name))
            setDockLinkGroup(win->linkGroupManager, dock, LinkGroupManager::kGlobalGroup);
    }
}

} // namespace veltrane
