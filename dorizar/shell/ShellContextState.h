#pragma once

// What the shell keeps for the market context around the symbol: the start-up kicks and
// timers of the context and narration polls, their fetchers and models, and the counts of
// the handlers' runs. Held by the main window; read by its context, narration, gamma and
// news sources.

#include "marketdata/ChartEconEvent.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QTimer;

namespace veltrane {

class CrossMarketModel;
class NewsPanelWindow;
class PanelDataFetcher;
class ShipWatch;

struct ShellContextState {
    // One-shot kicks of the start-up, measured from the wiring.
    static constexpr int kContextRefreshKickMs = 2500;
    static constexpr int kChartContextKickMs = 3000;
    static constexpr int kAutoDuzaKickMs = 4000;
    static constexpr int kNarrationPollMs = 30000;
    static constexpr int kContextRefreshMs = 60000;
    // Owed while nothing refetched the symbol surfaces since construction or the last sign-out.
    bool refetchOwed = true;
    // Set when the gamma failure handling asked for a fresh token; every token change clears it.
    bool gammaRefreshAsked = false;
    // The canonical symbol of the last gamma seed request; cleared when that request fails.
    QString gammaSeedSymbol;
    // Runs of the handlers whose work comes with the market-context panels, counted so
    // their triggers can be checked.
    int surfaceRefetches = 0;
    int headlinesReplies = 0;
    int gammaLevelReplies = 0;
    int gammaSeedReplies = 0;
    int gammaSeedRequests = 0;
    int depthHeatFetches = 0;
    int periodLevelFetches = 0;
    int chartSymbolContexts = 0;
    int tradeTickContextBatches = 0;
    // The closed trades' outcome reads: asked, and landed.
    int tradeOutcomeReads = 0;
    int tradeOutcomeReadsLanded = 0;
    // The closed trades' black box level reads that landed.
    int blackBoxLevelReadsLanded = 0;
    // A chart that shows nothing for this long after a close is drawn for its picture.
    int blackBoxFrameWaitMs = 1000;
    QPointer<ShipWatch> shipWatch;
    QPointer<CrossMarketModel> crossMarketModel;
    QPointer<PanelDataFetcher> econCalendarFetcher;
    QPointer<PanelDataFetcher> headlinesFetcher;
    QPointer<PanelDataFetcher> gammaLevelsFetcher;
    QPointer<PanelDataFetcher> gammaSeedFetcher;
    QTimer* narrationPollTimer = nullptr;
    QTimer* contextRefreshTimer = nullptr;
    // The first narration poll that reached the quiet step; 0 before it.
    qint64 firstQuietPollMs = 0;
    // The clock of the context requests' spacing and buckets (ms since the epoch).
    std::function<qint64()> contextClock;
    // The news panel, null until its dock is made.
    QPointer<NewsPanelWindow> newsPanelWindow;
    // The economic calendar's events as the charts mark them.
    QList<ChartEconEvent> contextEconEvents;
};

} // namespace veltrane
