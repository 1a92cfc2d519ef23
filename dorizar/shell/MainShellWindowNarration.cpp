/*
 * Creates the narration's models and fetchers, connects them to the trade, depth and symbol
 * signals, and starts the timer that polls the slower feeds. The objects belong to the window, and
 * most are stored in its context state, where the other narration methods look for them. Price
 * levels go to the ship watch once at wiring and again on each symbol change: cached dealer-gamma
 * levels first, then the previous bar day's high and low.
 */
#include "shell/MainShellWindow.h"

#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "marketdata/MarketRoot.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TradeBus.h"
#include "marketdata/WsStreamClient.h"
#include "services/SettingsBehind.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellContextState.h"
#include "shell/ShellFeedHelpers.h"
#include "shell/ShellGammaState.h"
#include "ui/Fnv1a64.h"
#include "voice/CrossMarketModel.h"
#include "voice/ShipWatch.h"

#include <QTimer>

#include <algorithm>
#include <vector>

namespace veltrane {

namespace {

constexpr char kYesterdaysHighName[] = "yesterday's high";
constexpr char kYesterdaysLowName[] = "yesterday's low";
// The range covers only the previous day's bars that fall among these last five; if all five share
// one day, there is no range.
constexpr std::size_t kYesterdayBarCount = 5;

// The dealer-gamma levels the narration calls by name; other kinds stay unsaid.
const char* narratedGammaLevelName(int32_t type)
{
    switch (type) {
    case DorizarGexLevel::CallWall:
        return "the call wall";
    case DorizarGexLevel::PutWall:
        return "the put wall";
    case DorizarGexLevel::GammaFlip:
        return "the gamma flip";
    case DorizarGexLevel::VolTrigger:
        return "the volatility trigger";
    default:
        // Null tells feedShipWatchLevels to leave the level out.
        return nullptr;
    }
}

// The high and low of the last bar day before the newest bar's (UTC days); none without one.
void appendYesterdaysRange(const EngineHandle* engine, const QString& symbol, QList<ShipWatchLevel>& levels)
{
    if (!engine)
        return;
    std::vector<EngineBar> bars;
    try {
        // Bars are looked up by a hash of the symbol's exact spelling, so the caller passes it
        // trimmed and upper-cased.
        bars = engine->getRecentBars(kYesterdayBarCount, fnv1a64(symbol));
    } catch (const EngineError&) {
        // An engine failure costs only these two levels; the gamma levels already in the list
        // still go out.
        return;
    }
    if (bars.empty())
        return;
    // Bar times are in seconds, so whole division by 86400 numbers the UTC day: 1700000000 falls
    // in day 19675, and day 19676 starts at 1700006400.
    const int64_t lastDay = bars.back().time / 86400;
    // Searching from the newest end stops at the nearest earlier day that has bars, which after a
    // gap can be several days back.
    const auto previous =
        std::find_if(bars.rbegin(), bars.rend(), [&](const EngineBar& bar) { return bar.time / 86400 < lastDay; });
    if (previous == bars.rend())
        return;
    const int64_t prevDay = previous->time / 86400;
    double high = 0.0;
    double low = 0.0;
    bool seen = false;
    for (const EngineBar& bar : bars) {
        if (bar.time / 86400 != prevDay)
            continue;
        // The first bar of the day sets both values; comparing against the starting 0.0 would hold
        // the low at zero.
        high = seen ? std::max(high, bar.high) : bar.high;
        low = seen ? std::min(low, bar.low) : bar.low;
        seen = true;
    }
    // A low of zero or less drops the high as well, so the pair is given whole or not at all.
    if (low > 0.0) {
        levels.append({high, QString::fromLatin1(kYesterdaysHighName)});
        levels.append({low, QString::fromLatin1(kYesterdaysLowName)});
    }
}

} // namespace

void wireNarration(MainShellWindow* win)
{
    auto* ship = new ShipWatch(win);
    // Stored before feedShipWatchLevels runs below, since that method returns at once without a
    // ship watch.
    win->contextState->shipWatch = ship;
    // The narration models take each batch as it is emitted, before the queued consumers;
    // without a trade bus the narration hears the stream's prints one by one.
    if (win->tradeBus)
        QObject::connect(win->tradeBus, &TradeBus::tradesReceived, ship, &ShipWatch::onTrades, Qt::DirectConnection);
    else if (win->streamClient)
        QObject::connect(win->streamClient.data(), &WsStreamClient::tradeReceived, ship, &ShipWatch::onTrade);
    if (win->streamClient)
        QObject::connect(win->streamClient.data(), &WsStreamClient::depthBookReceived, ship, &ShipWatch::onDepthBook);

    auto* cross = new CrossMarketModel(win);
    win->contextState->crossMarketModel = cross;
    if (win->tradeBus)
        QObject::connect(win->tradeBus, &TradeBus::tradesReceived, cross, &CrossMarketModel::ingestTrades);
    cross->setFocus(win->activeSymbol());
    // The symbol signal reports later changes only, so the symbol already active is fed by hand
    // here.
    win->feedShipWatchLevels(win->activeSymbol());
    if (win->symbolBus)
        QObject::connect(win->symbolBus, &SymbolBus::symbolChanged, win, [win] { win->feedShipWatchLevels(win->activeSymbol()); });

    win->contextState->econCalendarFetcher = new PanelDataFetcher(win);
    win->statementsFetcher = new PanelDataFetcher(win);
    QObject::connect(win->contextState->econCalendarFetcher, &PanelDataFetcher::fetched, win, &MainShellWindow::onEconCalendarFetched);
    // Made through the shared helper because the news panel uses the same fetcher and may have
    // created it already; a second one would deliver each reply twice.
    ensureHeadlinesFetcher(win);
    QObject::connect(win->statementsFetcher, &PanelDataFetcher::fetched, win, &MainShellWindow::onStatementsFetched);
    win->contextState->narrationPollTimer = new QTimer(win);
    win->contextState->narrationPollTimer->setInterval(ShellContextState::kNarrationPollMs);
    QObject::connect(win->contextState->narrationPollTimer, &QTimer::timeout, win, &MainShellWindow::pollMarketNarration);
    // The first timeout comes one full interval after this start, not at once.
    win->contextState->narrationPollTimer->start();
}

void MainShellWindow::feedShipWatchLevels(const QString& symbol)
{
    if (!contextState->shipWatch)
        return;
    // The focus follows the symbol even while the narration is switched off; only the levels
    // depend on the setting.
    contextState->shipWatch->setFocusSymbol(symbol);
    const QString sym = symbol.trimmed().toUpper();
    if (sym.isEmpty()) {
        // A blank symbol clears the levels, so none of the former symbol's stay behind.
        contextState->shipWatch->setLevels(sym, {});
        return;
    }
    if (!settingValue(QLatin1String(kNarrationEnabledKey), true).toBool())
        return;
    QList<ShipWatchLevel> levels;
    // Gamma levels are cached under the canonical market root, while the bars below are read under
    // the symbol itself.
    if (const QString root = canonicalMarketSymbol(sym); !root.isEmpty()) {
        for (const DorizarGexLevel& level : gammaState->gexLevelCache.value(root)) {
            if (const char* name = narratedGammaLevelName(level.type); name && level.price > 0.0)
                levels.append({level.price, QString::fromLatin1(name)});
        }
    }
    appendYesterdaysRange(engine_, sym, levels);
    contextState->shipWatch->setLevels(sym, levels);
}

} // namespace veltrane
