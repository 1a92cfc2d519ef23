// The shell's side of the assistant's tool calls: each tool opens what it implies and
// hands back either the line the assistant says or the live facts it words.

#include "shell/MainShellWindow.h"
#include "shell/ShellGammaState.h"
#include "shell/ShellTradeDockState.h"

#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "journal/JournalRecords.h"
#include "journal/NormalizedSymbol.h"
#include "journal/TradeStore.h"
#include "marketdata/MarketHours.h"
#include "marketdata/MarketRoot.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/SymbolCatalog.h"
#include "marketdata/Symbols.h"
#include "shell/ForecastBoardReply.h"
#include "shell/ShellStatusStripState.h"
#include "shell/ShellChartHelpers.h"
#include "ui/Fnv1a64.h"
#include "voice/AssistantTime.h"
#include "voice/AssistantToolAnswers.h"
#include "voice/AssistantToolCatalog.h"
#include "voice/ExchangeCalendar.h"
#include "voice/KnowledgeDatabank.h"
#include "voice/SpokenAliases.h"
#include "voice/SpokenRequestRules.h"
#include "voice/VoiceAssistant.h"
#include "zorevav/PositionsModel.h"
#include "zorevav/PositionsWindow.h"
#include "zorevav/WatchlistWindow.h"

#include <DockWidget.h>

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <vector>

namespace veltrane {

namespace {

ads::CDockWidget* openPanelForPhrase(MainShellWindow* win, const QString& phrase);
// The runner's tools that gather facts or open dialogs, one each.
QString runExplainFeatureTool(MainShellWindow* win, const QString& name);
QString runSetAlertTool(MainShellWindow* win, const QString& symbol, const QString& metric);
QString runMyBookTool(MainShellWindow* win, const QString& symbol);

} // namespace

namespace {

constexpr char kSetAlertTool[] = "set_alert";
constexpr char kOpenNamedPanelTool[] = "open_named_panel";
constexpr char kExplainFeatureTool[] = "explain_feature";
constexpr char kAnalyzeSymbolTool[] = "analyze_symbol";
constexpr char kGammaReadTool[] = "gamma_read";
constexpr char kCalendarReadTool[] = "calendar_read";
constexpr char kMyBookTool[] = "my_book";
constexpr char kMacroOutlookTool[] = "macro_outlook";
constexpr char kNoSuchPanelReply[] = "No panel by that name was found.";
constexpr char kPanelOpenedNoFactReply[] =
    " I've opened that panel for you. I don't have a full write-up on it yet, but it's on screen now.";
constexpr char kFeatureFactTemplate[] =
    "FEATURE: %1\nDEFINITION: %2\n\nAnswer the user's question using ONLY this definition. Describe what it is or "
    "does; never give trading advice, a price target, or a prediction.";
constexpr char kAlertOpenedAtLevel[] = "I've opened the alert dialog for %1 at %2 — confirm it to arm the alert.";
constexpr char kAlertOpenedNoLevel[] = "I've opened the alert dialog for %1 — set your level and confirm to arm it.";
constexpr char kNoGammaCoverage[] =
    "No dealer gamma coverage for %1 — it runs on ES, NQ, their micros, SPY, and QQQ. For SPX or NDX, ask on ES or NQ "
    "— same book, futures-scaled.";
constexpr char kNoEngineReply[] = "No instrument was resolved; data unavailable.";
constexpr char kNoBarsReply[] = "No market data is loaded yet for %1.";
constexpr char kGammaPanelKey[] = "gexProfile";
constexpr char kCalendarPanelKey[] = "econCalendar";
constexpr char kPositionsPanelKey[] = "positions";
constexpr char kVolTermPanelKey[] = "volTerm";
constexpr char kQuotePanelKey[] = "symbolQuote";
constexpr char kLiveAccount[] = "LIVE";
// Prices from 100 up are said without cents.
constexpr double kWholeLevelFrom = 100.0;
// The regular US cash session, New York minutes of the day: 09:30 up to 16:00.
constexpr int kCashSessionOpenMinute = 570;
constexpr int kCashSessionCloseMinute = 960;
constexpr std::size_t kStatusBarCount = 5;
constexpr int64_t kSecondsPerUtcDay = 86400;

// The ticker the assistant meant: a spoken market name becomes its ticker; "BOOK" names none.
QString assistantToolSymbol(const QString& argument)
{
    QString symbol = argument.trimmed().toUpper();
    const QHash<QString, QString> aliases = spokenSymbolAliases();
    const auto alias = aliases.constFind(argument.trimmed().toLower());
    if (alias != aliases.constEnd())
        symbol = alias.value();
    return symbol == QLatin1String("BOOK") ? QString() : symbol;
}

// The newest bars of a symbol; none without an engine or on an engine error.
std::vector<EngineBar> recentEngineBars(EngineHandle* engine, const QString& symbol, std::size_t count)
{
    if (!engine)
        return {};
    try {
        return engine->getRecentBars(count, fnv1a64(symbol));
    } catch (const EngineError&) {
        return {};
    }
}

// "closed" outside the symbol's own session: crypto never closes, futures follow their
// week and daily halt, everything else the regular cash session.
QString quoteMarketStatus(const QString& symbol, int64_t nowMs)
{
    if (isCryptoSymbol(symbol))
        return QStringLiteral("open");
    const int64_t nowSec = nowMs / 1000;
    const EasternTime clock = easternClock(nowSec);
    const QDate date(clock.year, clock.month, clock.day);
    const int32_t kind = normalizeImportSymbol(symbol, 0, date).instrumentClass;
    bool closed = false;
    if (kind == int32_t(InstrumentClass::Futures) || kind == int32_t(InstrumentClass::FuturesOption)) {
        const int isoWeekday = clock.weekday == 0 ? 7 : clock.weekday;
        closed = !isFuturesSessionOpen(isoWeekday, clock.minuteOfDay / 60, clock.minuteOfDay % 60,
                                       isExchangeHoliday(clock.year, clock.month, clock.day));
    } else {
        closed = usSessionPhaseAt(nowSec) != UsPhaseRegular;
    }
    return closed ? QStringLiteral("closed") : QStringLiteral("open");
}

// The symbol_status facts over the newest bars (oldest first) for the assistant to word.
QString symbolStatusMetrics(const QString& symbol, const std::vector<EngineBar>& bars, const QString& marketStatus)
{
    const EngineBar& lastBar = bars.back();
    const int64_t day = lastBar.time / kSecondsPerUtcDay;
    const auto earlier = std::find_if(bars.rbegin(), bars.rend(),
                                      [day](const EngineBar& bar) { return bar.time / kSecondsPerUtcDay < day; });
    const double last = lastBar.close;
    const double ref = earlier != bars.rend() ? earlier->close : bars.front().close;
    const double change = last - ref;
    double high = lastBar.high;
    double low = lastBar.low;
    double volume = 0.0;
    double delta = 0.0;
    for (const EngineBar& bar : bars) {
        if (bar.time / kSecondsPerUtcDay != day)
            continue;
        high = std::max(high, bar.high);
        low = std::min(low, bar.low);
        volume += bar.volume;
        delta += bar.aux1 - bar.aux2;
    }
    const double barDelta = lastBar.aux1 - lastBar.aux2;
    QString block;
    const auto line = [&block](const char* key, const QString& value) {
        block += QLatin1String(key) + QLatin1Char('=') + value + QLatin1Char('\n');
    };
    line("symbol", symbol);
    line("market_status", marketStatus);
    line("last", compactNumber(last));
    line("prev_close", compactNumber(ref));
    line("change_abs", compactNumber(change));
    line("change_pct", QString::number(ref > 0.0 ? change / ref * 100.0 : 0.0, 'f', 2));
    line("direction", change >= 0.0 ? QStringLiteral("up") : QStringLiteral("down"));
    line("window_high", compactNumber(high));
    line("window_low", compactNumber(low));
    line("session_volume", QString::number(volume, 'f', 0));
    line("net_delta", QString::number(delta, 'f', 0));
    line("last_bar_delta", QString::number(barDelta, 'f', 0));
    if (high > low) {
        const double position = (last - low) / (high - low) * 100.0;
        line("day_range_position_pct", QString::number(position, 'f', 0));
        line("regime", rangePositionWords(position));
    }
    if (volume > 0.0)
        line("tape", orderFlowWords(delta / volume));
    return block;
}

// Minutes since the feed's ISO 8601 stamp; negative when it is missing, unreadable or ahead.
double gammaDataAgeMinutes(const QString& stamp, int64_t nowMs)
{
    if (stamp.isEmpty())
        return -1.0;
    QDateTime at = QDateTime::fromString(stamp, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(stamp, Qt::ISODate);
    if (!at.isValid() || at.toMSecsSinceEpoch() > nowMs)
        return -1.0;
    return double(nowMs - at.toMSecsSinceEpoch()) / 60000.0;
}

} // namespace

QString MainShellWindow::runAssistantTool(const QString& tool, const QString& symbol, const QString& metric)
{
    if (!isAssistantTool(tool))
        return {};
    if (tool == QLatin1String(kOpenNamedPanelTool))
        return QString::fromLatin1(openPanelForPhrase(this, symbol) ? kOpenedPanelLine : kNoSuchPanelReply);
    if (tool == QLatin1String(kExplainFeatureTool))
        return runExplainFeatureTool(this, symbol);
    if (tool == QLatin1String(kSetAlertTool))
        return runSetAlertTool(this, symbol, metric);
    if (tool == QLatin1String(kAnalyzeSymbolTool)) {
        QString ticker = assistantToolSymbol(symbol);
        if (ticker.isEmpty() && symbolBus)
            ticker = symbolBus->symbol().trimmed().toUpper();
        if (ticker.isEmpty())
            return QString::fromLatin1(kClarifySymbolMarker);
        applyDuzaPreset(forecastPresetFor(ticker), ticker);
        return QString::fromUtf8(kForecastBoardReply).arg(ticker);
    }
    if (tool == QLatin1String(kGammaReadTool))
        return runGammaReadTool(symbol);
    if (tool == QLatin1String(kCalendarReadTool)) {
        QList<CalendarEvent> events;
        for (const EconCountdown& countdown : std::as_const(econCountdowns))
            events.append(CalendarEvent{countdown.spokenName, countdown.atMs});
        openPanelByKey(QLatin1String(kCalendarPanelKey));
        return QLatin1String(kDirectSpeakMarker) + calendarAnswer(events, contextNowMs(this));
    }
    if (tool == QLatin1String(kMyBookTool))
        return runMyBookTool(this, symbol);
    return runQuoteTool(tool, symbol, metric);
}

namespace {

// A panel by command or workspace key, or by the words of its title; null when none opened.
ads::CDockWidget* openPanelForKey(MainShellWindow* win, const QString& key)
{
    ads::CDockWidget* dock = win->openDockForCommand(key);
    return dock ? dock : win->openPanelByKey(key);
}

ads::CDockWidget* openPanelForPhrase(MainShellWindow* win, const QString& phrase)
{
    const QString key = win->panelKeyForPhrase(phrase);
    return key.isEmpty() ? nullptr : openPanelForKey(win, key);
}

QString runExplainFeatureTool(MainShellWindow* win, const QString& name)
{
    if (const KnowledgeEntry* entry = KnowledgeDatabank::instance().find(name)) {
        if (!entry->panelKey.isEmpty()) {
            if (ads::CDockWidget* dock = openPanelForKey(win, entry->panelKey))
                win->spotlightPanel(dock);
        }
        return QString::fromLatin1(kFeatureFactTemplate).arg(entry->title, entry->fact);
    }
    if (!openPanelForPhrase(win, name))
        return {};
    return QString::fromLatin1(kPanelOpenedNoFactMarker) + QString::fromLatin1(kPanelOpenedNoFactReply);
}

QString runSetAlertTool(MainShellWindow* win, const QString& symbol, const QString& metric)
{
    const QString ticker = assistantToolSymbol(symbol);
    if (ticker.isEmpty())
        return QString::fromLatin1(kClarifySymbolMarker);
    bool isNumber = false;
    const double level = metric.trimmed().toDouble(&isNumber);
    const bool usable = isNumber && std::isfinite(level);
    win->openNewAlertDialog(ticker, usable ? level : 0.0);
    if (!usable || !(level > 0))
        return QString::fromUtf8(kAlertOpenedNoLevel).arg(ticker);
    const int decimals = level < kWholeLevelFrom ? 2 : 0;
    return QString::fromUtf8(kAlertOpenedAtLevel).arg(ticker, QString::number(level, 'f', decimals));
}

} // namespace

QString MainShellWindow::runGammaReadTool(const QString& symbolArgument)
{
    QString symbol = assistantToolSymbol(symbolArgument);
    if (symbol.isEmpty() && symbolBus)
        symbol = symbolBus->symbol().trimmed().toUpper();
    if (symbol.isEmpty())
        return QString::fromLatin1(kClarifySymbolMarker);
    const QString root = canonicalMarketSymbol(symbol);
    if (root.isEmpty())
        return QString::fromUtf8(kNoGammaCoverage).arg(symbol);
    if (symbolBus && canonicalMarketSymbol(symbolBus->symbol()) != root)
        symbolBus->setSymbol(symbol);
    openPanelByKey(QLatin1String(kGammaPanelKey));

    const int64_t nowMs = contextNowMs(this);
    GammaReadFacts facts;
    for (const DorizarGexLevel& level : gammaState->gexLevelCache.value(root))
        facts.levels.append(GammaReadLevel{level.price, level.type});
    const auto feed = gammaState->gexFeedByRoot.constFind(root);
    if (feed != gammaState->gexFeedByRoot.cend()) {
        facts.regime = feed->summary.regime;
        facts.zeroDtePct = feed->summary.zeroDtePct;
        facts.spot = feed->summary.spot;
        facts.dataAgeMinutes = gammaDataAgeMinutes(feed->summary.updatedAt, nowMs);
    }
    if (!(facts.spot > 0.0)) {
        const std::vector<EngineBar> bars = recentEngineBars(engine_, symbol, 1);
        if (!bars.empty() && std::isfinite(bars.back().close))
            facts.spot = bars.back().close;
    }
    facts.marketClosed = usSessionPhaseAt(nowMs / 1000) != UsPhaseRegular;
    return dealerGammaAnswer(symbol, facts);
}

namespace {

QString runMyBookTool(MainShellWindow* win, const QString& symbolArgument)
{
    QList<BookPosition> positions;
    double total = 0.0;
    if (win->tradeDockState->positionsWindow && win->tradeDockState->positionsWindow->model()) {
        const PositionsModel& model = *win->tradeDockState->positionsWindow->model();
        total = model.totalOpenPnl();
        const auto cell = [&model](int row, int column) {
            return model.data(model.index(row, column), PositionsModel::SortValueRole);
        };
        for (int row = 0; row < model.rowCount(); ++row) {
            BookPosition position;
            position.symbol = model.data(model.index(row, PositionsModel::SymbolColumn)).toString();
            position.quantity = cell(row, PositionsModel::QtyColumn).toInt();
            position.averagePrice = cell(row, PositionsModel::AvgPriceColumn).toDouble();
            position.openPnl = cell(row, PositionsModel::PnlColumn).toDouble();
            positions.append(position);
        }
    }
    win->openPanelByKey(QLatin1String(kPositionsPanelKey));

    const QString symbol = assistantToolSymbol(symbolArgument);
    if (symbol.isEmpty()) {
        int count = 0;
        const double realized = win->todaySimPnl(&count);
        bool liveOpen = false;
        // The journal is asked only when the paper book has nothing to say.
        if (positions.isEmpty()) {
            TradeFilter filter;
            filter.account = QLatin1String(kLiveAccount);
            const QList<JournalTrade> trades = TradeStore::instance().trades(filter);
            liveOpen = std::any_of(trades.cbegin(), trades.cend(), [](const JournalTrade& trade) { return trade.isOpen(); });
        }
        return QLatin1String(kDirectSpeakMarker) + bookAnswer(positions, total, realized, count, liveOpen);
    }
    QList<BookPosition> onSymbol;
    double sum = 0.0;
    for (const BookPosition& position : std::as_const(positions)) {
        if (symbolsMatch(position.symbol, symbol)) {
            onSymbol.append(position);
            sum += position.openPnl;
        }
    }
    return QLatin1String(kDirectSpeakMarker) + symbolPositionAnswer(symbol, onSymbol, sum);
}

} // namespace

QString MainShellWindow::runQuoteTool(const QString& tool, const QString& symbolArgument, const QString& metric)
{
    const QString symbol = assistantToolSymbol(symbolArgument);
    const bool volatility = tool == QLatin1String(kMacroOutlookTool) || metric == QLatin1String("vix_term_structure")
                            || symbol == QLatin1String("VIX");
    if (!symbol.isEmpty() && symbolBus)
        symbolBus->setSymbol(symbol);
    openPanelByKey(QLatin1String(volatility ? kVolTermPanelKey : kQuotePanelKey));
    if (symbol.isEmpty())
        return QString::fromLatin1(kClarifySymbolMarker);
    if (!engine_)
        return QString::fromLatin1(kNoEngineReply);
    const std::vector<EngineBar> bars = recentEngineBars(engine_, symbol, kStatusBarCount);
    if (bars.empty())
        return QString::fromLatin1(kNoBarsReply).arg(symbol);
    return symbolStatusMetrics(symbol, bars, quoteMarketStatus(symbol, contextNowMs(this)));
}

QString MainShellWindow::resolveClarifySymbol(const QString& heard) const
{
    QSet<QString> known;
    for (const QString& symbol : symbolCatalog())
        known.insert(symbol.toUpper());
    if (tradeDockState->watchlistWindow) {
        for (const QString& symbol : tradeDockState->watchlistWindow->symbols())
            known.insert(symbol.toUpper());
    }
    if (symbolBus && !symbolBus->symbol().trimmed().isEmpty())
        known.insert(symbolBus->symbol().trimmed().toUpper());
    const QHash<QString, QString> aliases = spokenSymbolAliases();
    return resolveClarifiedSymbol(heard, &aliases, &known);
}

QString MainShellWindow::shipStateLine() const
{
    QStringList parts;
    const QString symbol = symbolBus ? symbolBus->symbol().trimmed().toUpper() : QString();
    if (!symbol.isEmpty())
        parts << QStringLiteral("CURRENT SYMBOL: %1.").arg(symbol);
    const int64_t nowMs = stripState->livenessClock ? stripState->livenessClock() : QDateTime::currentMSecsSinceEpoch();
    const EasternTime clock = easternClock(nowMs / 1000);
    const bool weekday = clock.weekday >= 1 && clock.weekday <= 5;
    const bool open = weekday && !isExchangeHoliday(clock.year, clock.month, clock.day)
                      && clock.minuteOfDay >= kCashSessionOpenMinute && clock.minuteOfDay < kCashSessionCloseMinute;
    parts << QStringLiteral("US CASH SESSION: %1.").arg(open ? QStringLiteral("open") : QStringLiteral("closed"));
    return QStringLiteral("SHIP STATE: ") + parts.join(QLatin1Char(' '));
}

} // namespace veltrane
