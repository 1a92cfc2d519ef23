/*
 * Answers the assistant's market questions by collecting facts from the shell's state and the
 * engine's bars and returning them as text. A spoken argument is first turned into a ticker, which
 * then steers the shared symbol bus, the panel that opens and the data that is read. The gamma
 * path looks up cached levels and the feed summary by market root and falls back on the newest bar
 * for a spot price. The quote path reduces a few recent bars to key=value lines. A missing symbol,
 * engine or bar ends in a set reply instead of an error.
 */
#include "shell/AssistantReadTools.h"

#include "shell/MainShellWindow.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellGammaState.h"

#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "journal/NormalizedSymbol.h"
#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/MarketHours.h"
#include "marketdata/MarketRoot.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/Symbols.h"
#include "ui/Fnv1a64.h"
#include "voice/AssistantTime.h"
#include "voice/AssistantToolAnswers.h"
#include "voice/ExchangeCalendar.h"
#include "voice/InstrumentHours.h"
#include "voice/SpokenAliases.h"
#include "voice/VoiceAssistant.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <vector>

namespace veltrane {

namespace {

constexpr char kMacroOutlookTool[] = "macro_outlook";
// Contains a dash outside Latin-1, so this text has to be read with fromUtf8, unlike the other
// replies.
constexpr char kNoGammaCoverage[] =
    "No dealer gamma coverage for %1 — it runs on ES, NQ, their micros, SPY, and QQQ. For SPX or NDX, ask on ES or NQ "
    "— same book, futures-scaled.";
constexpr char kNoEngineReply[] = "No instrument was resolved; data unavailable.";
constexpr char kNoBarsReply[] = "No market data is loaded yet for %1.";
constexpr char kGammaPanelKey[] = "gexProfile";
constexpr char kVolTermPanelKey[] = "volTerm";
constexpr char kQuotePanelKey[] = "symbolQuote";
// Also limits what the quote block can cover: its high, low, volume and delta come from at most
// this many bars.
constexpr std::size_t kStatusBarCount = 5;
constexpr int64_t kSecondsPerUtcDay = 86400;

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

// "closed" outside the symbol's own session as the catalogue gives it: crypto never closes,
// a future off the Globex week keeps its exchange's hours, breaks and holidays, the rest of
// the futures and their options the Globex week shut on a holiday, everything else the
// regular cash session.
QString quoteMarketStatus(const QString& symbol, int64_t nowMs)
{
    const int64_t nowSec = nowMs / 1000;
    const TradingHours hours = InstrumentCatalogue::instance().hoursOf(symbol);
    if (hours.rule == HoursRule::AroundTheClock)
        return QStringLiteral("open");
    bool closed = false;
    const EasternTime clock = easternClock(nowSec);
    const QDate date(clock.year, clock.month, clock.day);
    // The symbol is classified as of the Eastern calendar date, the same clock the session test
    // below uses.
    const int32_t kind = normalizeImportSymbol(symbol, 0, date).instrumentClass;
    // Tested before the instrument class, because a future with its own windows would otherwise be
    // judged by the Globex week in the next branch.
    if (hours.rule == HoursRule::Windows) {
        closed = !instrumentTradesAt(symbol, nowSec);
    } else if (hours.rule == HoursRule::CmeGlobex || kind == int32_t(InstrumentClass::Futures)
               || kind == int32_t(InstrumentClass::FuturesOption)) {
        // The clock counts Sunday as 0 while the session test wants ISO days, so Sunday becomes 7
        // and the others stay. Minute 1110 of the day is passed on as 18 and 30.
        const int isoWeekday = clock.weekday == 0 ? 7 : clock.weekday;
        closed = !isFuturesSessionOpen(isoWeekday, clock.minuteOfDay / 60, clock.minuteOfDay % 60,
                                       isExchangeHoliday(clock.year, clock.month, clock.day));
    } else {
        // Anything but the regular phase counts as closed, so trading before the open or after the
        // close does too.
        closed = usSessionPhaseAt(nowSec) != UsPhaseRegular;
    }
    return closed ? QStringLiteral("closed") : QStringLiteral("open");
}

// The symbol_status facts over the newest bars (oldest first) for the assistant to word.
QString symbolStatusMetrics(const QString& symbol, const std::vector<EngineBar>& bars, const QString& marketStatus)
{
    // Needs at least one bar; runQuoteTool returns before this call when there are none.
    const EngineBar& lastBar = bars.back();
    // Days are cut at midnight UTC, not at the exchange's midnight.
    const int64_t day = lastBar.time / kSecondsPerUtcDay;
    // Walks from the newest bar backwards, so it stops at the last bar of the closest earlier day.
    const auto earlier = std::find_if(bars.rbegin(), bars.rend(),
                                      [day](const EngineBar& bar) { return bar.time / kSecondsPerUtcDay < day; });
    const double last = lastBar.close;
    // When all bars share one day, the oldest close stands in as the reference. Closes of 100, 101
    // and 102 then give a change of 2, and a single bar gives 0.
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
    // A reference of zero or less yields 0.00 instead of a division by it. From 5000 to 5025 the
    // line reads 0.50.
    line("change_pct", QString::number(ref > 0.0 ? change / ref * 100.0 : 0.0, 'f', 2));
    line("direction", change >= 0.0 ? QStringLiteral("up") : QStringLiteral("down"));
    line("window_high", compactNumber(high));
    line("window_low", compactNumber(low));
    line("session_volume", QString::number(volume, 'f', 0));
    line("net_delta", QString::number(delta, 'f', 0));
    line("last_bar_delta", QString::number(barDelta, 'f', 0));
    // A flat window has no range to divide by, so both lines are left out. With a low of 100, a
    // high of 110 and a last of 107.5 the position is 75.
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
    // A stamp this form refuses is tried again as plain ISO. One without a zone offset is read as
    // local time, which shifts the age on a machine outside the feed's zone.
    QDateTime at = QDateTime::fromString(stamp, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(stamp, Qt::ISODate);
    if (!at.isValid() || at.toMSecsSinceEpoch() > nowMs)
        return -1.0;
    // Fractions are kept: a stamp 90 seconds old gives 1.5.
    return double(nowMs - at.toMSecsSinceEpoch()) / 60000.0;
}

} // namespace

// The ticker the assistant meant: a spoken market name becomes its ticker; "BOOK" names none.
QString assistantToolSymbol(const QString& argument)
{
    QString symbol = argument.trimmed().toUpper();
    const QHash<QString, QString> aliases = spokenSymbolAliases();
    // Aliases are looked up in lower case, while a word that is no alias goes on as an upper-case
    // ticker.
    const auto alias = aliases.constFind(argument.trimmed().toLower());
    if (alias != aliases.constEnd())
        symbol = alias.value();
    return symbol == QLatin1String("BOOK") ? QString() : symbol;
}

AssistantReadTools::AssistantReadTools(MainShellWindow& shell, EngineHandle* engine) : shell_(shell), engine_(engine)
{
}

QString AssistantReadTools::runGammaReadTool(const QString& symbolArgument)
{
    QString symbol = assistantToolSymbol(symbolArgument);
    // Falls back on the symbol the bus shows; runQuoteTool asks for one instead.
    if (symbol.isEmpty() && shell_.symbolBus)
        symbol = shell_.symbolBus->symbol().trimmed().toUpper();
    if (symbol.isEmpty())
        return QString::fromLatin1(kClarifySymbolMarker);
    const QString root = canonicalMarketSymbol(symbol);
    if (root.isEmpty())
        return QString::fromUtf8(kNoGammaCoverage).arg(symbol);
    // Compares roots, not tickers, so a bus already on another contract of the same root is left
    // where it is.
    if (shell_.symbolBus && canonicalMarketSymbol(shell_.symbolBus->symbol()) != root)
        shell_.symbolBus->setSymbol(symbol);
    shell_.openPanelByKey(QLatin1String(kGammaPanelKey));

    const int64_t nowMs = contextNowMs(&shell_);
    GammaReadFacts facts;
    for (const DorizarGexLevel& level : shell_.gammaState->gexLevelCache.value(root))
        facts.levels.append(GammaReadLevel{level.price, level.type});
    const auto feed = shell_.gammaState->gexFeedByRoot.constFind(root);
    // Without a feed entry the facts keep their initial values, and the spot may still come from
    // the bars below.
    if (feed != shell_.gammaState->gexFeedByRoot.cend()) {
        facts.regime = feed->summary.regime;
        facts.zeroDtePct = feed->summary.zeroDtePct;
        facts.spot = feed->summary.spot;
        facts.dataAgeMinutes = gammaDataAgeMinutes(feed->summary.updatedAt, nowMs);
    }
    // Written as a negated test so that NaN also leads to the fallback; a plain comparison with <=
    // 0 would let it through.
    if (!(facts.spot > 0.0)) {
        const std::vector<EngineBar> bars = recentEngineBars(engine_, symbol, 1);
        if (!bars.empty() && std::isfinite(bars.back().close))
            facts.spot = bars.back().close;
    }
    // Uses the regular cash session for every root, futures included, unlike quoteMarketStatus.
    facts.marketClosed = usSessionPhaseAt(nowMs / 1000) != UsPhaseRegular;
    return dealerGammaAnswer(symbol, facts);
}

QString AssistantReadTools::runQuoteTool(const QString& tool, const QString& symbolArgument, const QString& metric)
{
    const QString symbol = assistantToolSymbol(symbolArgument);
    // Decides the panel alone. The figures returned are still those of the named symbol, whichever
    // panel opens.
    const bool volatility = tool == QLatin1String(kMacroOutlookTool) || metric == QLatin1String("vix_term_structure")
                            || symbol == QLatin1String("VIX");
    if (!symbol.isEmpty() && shell_.symbolBus)
        shell_.symbolBus->setSymbol(symbol);
    // Opens before the symbol is checked, so macro_outlook without a symbol shows the volatility
    // panel and still returns the marker asking for one.
    shell_.openPanelByKey(QLatin1String(volatility ? kVolTermPanelKey : kQuotePanelKey));
    if (symbol.isEmpty())
        return QString::fromLatin1(kClarifySymbolMarker);
    if (!engine_)
        return QString::fromLatin1(kNoEngineReply);
    const std::vector<EngineBar> bars = recentEngineBars(engine_, symbol, kStatusBarCount);
    if (bars.empty())
        return QString::fromLatin1(kNoBarsReply).arg(symbol);
    return symbolStatusMetrics(symbol, bars, quoteMarketStatus(symbol, contextNowMs(&shell_)));
}

} // namespace veltrane
