/*
 * Keeps a symbol's context current in the main window by deciding when it is asked for again.
 * wireContextKicks creates the two gamma fetchers and a repeating timer, then routes timer ticks,
 * symbol changes, token changes and trade batches to the window's handlers. The fetchers, flags
 * and counters live in contextState, which the handlers share. A new token also leads to
 * requestChartContexts, which asks for depth history and period levels for the main chart and the
 * fed charts.
 */
#include "shell/MainShellWindow.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/Symbols.h"
#include "marketdata/TradeBus.h"
#include "services/AuthManager.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellChartState.h"
#include "shell/ShellContextParts.h"
#include "shell/ShellContextState.h"
#include "shell/ShellFeedHelpers.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

namespace veltrane {

namespace {

// The body goes unread here; an arriving seed reply is only counted.
void onGammaSeedReply(MainShellWindow* win, const QByteArray& /*body*/)
{
    ++win->contextState->gammaSeedReplies;
}

} // namespace

void wireContextKicks(MainShellWindow* win)
{
    win->contextState->gammaLevelsFetcher = new PanelDataFetcher(win);
    QObject::connect(win->contextState->gammaLevelsFetcher, &PanelDataFetcher::fetched, win,
                     [win](const QByteArray& body) { onGexFetched(win, body); });
    QObject::connect(win->contextState->gammaLevelsFetcher, &PanelDataFetcher::failed, win,
                     [win](const QString& reason) { onGammaLevelsFailed(win, reason); });
    win->contextState->gammaSeedFetcher = new PanelDataFetcher(win);
    QObject::connect(win->contextState->gammaSeedFetcher, &PanelDataFetcher::fetched, win,
                     [win](const QByteArray& body) { onGammaSeedReply(win, body); });
    // A failed seed may be asked again by the next failure of the live levels.
    QObject::connect(win->contextState->gammaSeedFetcher, &PanelDataFetcher::failed, win, [win] { win->contextState->gammaSeedSymbol.clear(); });
    win->contextState->contextRefreshTimer = new QTimer(win);
    win->contextState->contextRefreshTimer->setInterval(ShellContextState::kContextRefreshMs);
    QObject::connect(win->contextState->contextRefreshTimer, &QTimer::timeout, win, &MainShellWindow::refreshSymbolContext);
    // The first timeout comes a full interval after this, so start-up does not wait on it: the
    // kick below asks on its own delay.
    win->contextState->contextRefreshTimer->start();

    if (win->symbolBus)
        QObject::connect(win->symbolBus, &SymbolBus::symbolChanged, win, &MainShellWindow::refreshSymbolContext);
    if (win->authManager)
        QObject::connect(win->authManager, &AuthManager::tokenChanged, win, [win] {
            // Lowered before the refresh, so the refresh with the new token runs with the flag
            // already false.
            win->contextState->gammaRefreshAsked = false;
            win->refreshSymbolContext();
        });
    startKick(win, "contextRefreshKick", ShellContextState::kContextRefreshKickMs, [win] { win->refreshSymbolContext(); });
    startKick(win, "chartContextKick", ShellContextState::kChartContextKickMs, [win] {
        // The chart is looked up when the kick runs, not when it is wired, because it may be
        // missing or have no symbol yet.
        if (!win->chartCanvas || win->chartCanvas->symbol().isEmpty())
            return;
        const QString symbol = win->chartCanvas->symbol();
        win->fetchDepthHeatHistory(win->chartCanvas, symbol);
        win->fetchPeriodLevels(win->chartCanvas, symbol);
    });
    // A second slot on the same signal. Qt calls slots in the order they were connected, so the
    // context refresh above comes before the charts ask again.
    if (win->authManager)
        QObject::connect(win->authManager, &AuthManager::tokenChanged, win, &MainShellWindow::onChartSymbolContext);
    // Queued, so the handler runs from the event loop and not inside the trade bus's emit.
    if (win->tradeBus)
        QObject::connect(win->tradeBus, &TradeBus::tradesReceived, win, &MainShellWindow::onTradeTickContext,
                Qt::QueuedConnection);
}

qint64 contextNowMs(const MainShellWindow* win)
{
    // A clock set in contextState replaces the system time, so it has to count in milliseconds
    // since the epoch too.
    return win->contextState->contextClock ? win->contextState->contextClock() : QDateTime::currentMSecsSinceEpoch();
}

void MainShellWindow::onChartSymbolContext()
{
    ++contextState->chartSymbolContexts;
    requestChartContexts(this);
}

void requestChartContexts(MainShellWindow* win)
{
    if (win->chartCanvas && !win->chartCanvas->symbol().isEmpty()) {
        const QString symbol = win->chartCanvas->symbol();
        win->fetchDepthHeatHistory(win->chartCanvas, symbol);
        win->fetchPeriodLevels(win->chartCanvas, symbol);
    }
    // The extra charts and the grid's cells.
    win->chartState->fedCharts.removeIf([](const QPointer<ChartCanvasV3>& chart) { return chart.isNull(); });
    for (const QPointer<ChartCanvasV3>& chart : std::as_const(win->chartState->fedCharts)) {
        // The main chart was handled above. Meeting it in this list gives an empty symbol and the
        // skip below; otherwise its two requests would go out twice.
        const QString symbol = chart == win->chartCanvas ? QString() : canonicalSymbol(chart->symbol());
        if (symbol.isEmpty())
            continue;
        win->fetchDepthHeatHistory(chart, symbol);
        win->fetchPeriodLevels(chart, symbol);
    }
}

} // namespace veltrane
