// The correlated-markets board's model: the complex, quotes, history seeding, live prints,
// the minute series and the correlations, VWAP and flow computed from them.
#include "panels/boards/CorrelatedMarketsWindow.h"

#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "marketdata/CryptoBackendSymbol.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/RelatedMarkets.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/Symbols.h"
#include "services/Logger.h"
#include "ui/Fnv1a64.h"
#include "voice/CrossMarketPartners.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {
namespace {

constexpr int kCorrTimeoutMs = 9000;
constexpr size_t kEngineBarCount = 8192;
constexpr std::int64_t kFlowFreshS = 5400;
constexpr size_t kFlowBars = 240;
constexpr std::int64_t kCorrFlashMs = 120;

double quoteNumber(const QJsonObject& quote, const char* key)
{
    // A missing or non-numeric field reads as 0, as does a non-finite one, so callers test for > 0
    // to tell whether a value is there.
    const double value = quote.value(QLatin1String(key)).toDouble();
    return std::isfinite(value) ? value : 0.0;
}

std::vector<EngineBar> recentBars(EngineHandle* engine, const QString& symbol)
{
    if (!engine)
        return {};
    // An engine error is turned into an empty list, which fails the spacing test in
    // barsAreMinuteSpaced; callers then fall back to the panel's own series or show no figure.
    try {
        return engine->getRecentBars(kEngineBarCount, fnv1a64(symbol));
    } catch (const EngineError&) {
        return {};
    }
}

void trimSeries(MinuteSeries& series)
{
    // A loop rather than a single erase, so the series comes back to 300 entries whatever its size
    // on entry.
    while (series.size() > CorrelatedMarketsWindow::kSeriesCap)
        series.erase(series.begin());
}

std::int32_t pairCount(std::int64_t pairs)
{
    // Clamped while still 64 bits wide, so the narrowing cast cannot wrap to a negative count.
    return std::int32_t(std::clamp<std::int64_t>(pairs, 0, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

QStringList correlatedComplexFor(const QString& seed)
{
    if (QStringList related = relatedMarketsOf(seed); !related.isEmpty())
        return related;
    return {QStringLiteral("SPY"), QStringLiteral("QQQ"), QStringLiteral("VIX"), QStringLiteral("NQ")};
}

const QStringList& correlatedSectorSymbols()
{
    static const QStringList sectors{"XLK", "XLF", "XLE", "XLV", "XLI", "XLY", "XLP", "XLU", "XLB", "XLRE", "XLC"};
    return sectors;
}

bool barsAreMinuteSpaced(const std::vector<EngineBar>& bars)
{
    if (bars.size() < 2)
        return false;
    // The smallest step decides, so a session gap does not disqualify minute bars: times 0, 60 and
    // 3600 give steps 60 and 3540, and 60 passes. Daily bars give 86400 and fail. Two bars with
    // the same time give 0, which fails as well.
    std::int64_t smallest = std::numeric_limits<std::int64_t>::max();
    for (size_t i = 1; i < bars.size(); ++i)
        smallest = std::min(smallest, bars[i].time - bars[i - 1].time);
    return smallest >= 30 && smallest <= 120;
}

CorrelatedMarketsWindow::CorrelatedMarketsWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent)
    : PerfPanel(parent), engine_(engine), symbolBus_(symbolBus)
{
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // Qt no longer clears the background before a paint, so paintContent has to fill the whole
    // rect itself.
    setAttribute(Qt::WA_OpaquePaintEvent);

    quotesFetcher_ = new PanelDataFetcher(this);
    connect(quotesFetcher_, &PanelDataFetcher::fetched, this, &CorrelatedMarketsWindow::onQuotes);
    connect(quotesFetcher_, &PanelDataFetcher::failed, this, &CorrelatedMarketsWindow::onQuotesFailed);
    historyFetcher_ = new PanelDataFetcher(this);
    connect(historyFetcher_, &PanelDataFetcher::fetched, this, &CorrelatedMarketsWindow::readHistoryOnPool);
    connect(historyFetcher_, &PanelDataFetcher::failed, this, &CorrelatedMarketsWindow::onHistoryFailed);

    quotesTimer_ = new QTimer(this);
    connect(quotesTimer_, &QTimer::timeout, this, &CorrelatedMarketsWindow::refreshQuotes);
    quotesTimer_->start(kQuotesMs);
    recomputeTimer_ = new QTimer(this);
    connect(recomputeTimer_, &QTimer::timeout, this, &CorrelatedMarketsWindow::recompute);
    recomputeTimer_->start(kRecomputeMs);
    // Created but not started: onTrade starts it when a print arrives on a visible panel, and
    // paintContent stops it once no painted row is flashing.
    flashTimer_ = new QTimer(this);
    flashTimer_->setInterval(33);
    connect(flashTimer_, &QTimer::timeout, this, [this] { markContentDirty(); });

    if (symbolBus_) {
        activeSymbol_ = symbolBus_->symbol();
        connect(symbolBus_, &SymbolBus::symbolChanged, this, &CorrelatedMarketsWindow::onSymbolChanged);
    }
    if (activeSymbol_.isEmpty())
        activeSymbol_ = QStringLiteral("ES");
    // The rows must exist before any quote request, because the request's symbol list is read from
    // them.
    buildComplex();
    refreshQuotes();
    recompute();
}

CorrelatedMarketsWindow::~CorrelatedMarketsWindow() = default;

std::int64_t CorrelatedMarketsWindow::now() const
{
    return clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch();
}

QStringList CorrelatedMarketsWindow::complexSymbols() const
{
    // Complex rows first, then sectors, the same order in which rowAt numbers them.
    QStringList symbols;
    for (const MarketRow& row : complex_)
        symbols << row.symbol;
    for (const MarketRow& row : sectors_)
        symbols << row.symbol;
    return symbols;
}

double CorrelatedMarketsWindow::lastPrice(const QString& symbol) const
{
    if (anchor_.symbol == symbol)
        return anchor_.last;
    for (const std::vector<MarketRow>* rows : {&complex_, &sectors_}) {
        for (const MarketRow& row : *rows) {
            if (row.symbol == symbol)
                return row.last;
        }
    }
    return 0.0;
}

void CorrelatedMarketsWindow::buildComplex()
{
    // The cached lists hold row positions, which mean nothing once the tables are refilled. The
    // minute series in series_ are keyed by symbol and survive the rebuild, so going back to an
    // earlier symbol finds its minutes again.
    rowsBySymbol_.clear();
    anchor_ = MarketRow{};
    anchor_.symbol = activeSymbol_;
    complex_.clear();
    // The anchor row keeps the active symbol as given, while the seed form picks the related
    // markets, is left out of the tables and is what quotes are requested under.
    const QString seed = crossMarketSeedSymbol(activeSymbol_);
    for (const QString& symbol : correlatedComplexFor(seed)) {
        if (symbol == seed)
            continue;
        MarketRow row;
        row.symbol = symbol;
        complex_.push_back(row);
    }
    sectors_.clear();
    for (const QString& symbol : correlatedSectorSymbols()) {
        // A sector fund already listed in the complex gets no second row, so code that wants the
        // sector funds has to look through both tables.
        const bool taken = symbol == seed || std::any_of(complex_.begin(), complex_.end(),
                                                         [&](const MarketRow& row) { return row.symbol == symbol; });
        if (taken)
            continue;
        MarketRow row;
        row.symbol = symbol;
        sectors_.push_back(row);
    }
    // Emitted after both tables are filled, so listeners receive the full list of the new symbol.
    emit complexChanged(complexSymbols());
}

void CorrelatedMarketsWindow::refreshQuotes()
{
    // A hidden panel sends no requests even though its timer keeps running; showEvent catches up.
    if (!isVisible())
        return;
    QStringList symbols{crossMarketSeedSymbol(activeSymbol_)};
    symbols << complexSymbols();
    // The dollar is quoted even when it has no row, since the context line shows it from dollar_.
    // The check avoids asking twice when the complex already holds it.
    if (!symbols.contains(QStringLiteral("DXY")))
        symbols << QStringLiteral("DXY");
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("symbols"), symbols.join(u','));
    quotesFetcher_->fetch(QStringLiteral("/api/panels/batch-quote?") + query.toString(QUrl::FullyEncoded),
                          kCorrTimeoutMs);
}

void CorrelatedMarketsWindow::writeMinute(const QString& symbol, std::int64_t minute, double price, bool replace)
{
    MinuteSeries& series = series_[symbol];
    // With replace false a minute already present keeps its price, which is how history and late
    // quotes fill gaps without touching what is there.
    if (replace || !series.contains(minute))
        series.insert(minute, price);
    trimSeries(series);
}

void CorrelatedMarketsWindow::applyQuote(MarketRow& row, const QJsonObject& quote, double last)
{
    // A live row keeps its traded price, while the day figures below are still taken from the
    // quote, because prints carry a price and nothing else.
    if (last > 0 && !row.live)
        row.last = last;
    row.change = quoteNumber(quote, "change_pct");
    // Set by the field's presence, so a true 0% move is told apart from a quote without a change.
    row.hasChange = quote.contains(QStringLiteral("change_pct"));
    row.high = quoteNumber(quote, "high");
    row.low = quoteNumber(quote, "low");
    row.volume = quoteNumber(quote, "volume");
    row.avgVolume = quoteNumber(quote, "avg_volume");
    row.open = quoteNumber(quote, "open");
    row.prevClose = quoteNumber(quote, "prev_close");
    if (!(last > 0))
        return;
    // On a live row the prints own the minute: a late quote must not overwrite a traded price.
    const std::int64_t minute = now() / 60000 * 60;
    // The key is the start of the minute in seconds: at 125000 ms it is 125000 / 60000 * 60 = 120.
    // History and engine bars are rounded to the same keys, which lets the series be joined minute
    // by minute.
    writeMinute(row.symbol, minute, last, !row.live);
}

void CorrelatedMarketsWindow::onQuotes(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // A reply that cannot be read leaves the rows and lastQuotesMs_ as they were, so the board
    // goes on showing the previous quotes beside the error.
    if (!document.isObject()) {
        errorText_ = QStringLiteral("bad json");
        markContentDirty();
        return;
    }
    const QString seed = crossMarketSeedSymbol(activeSymbol_);
    for (const QJsonValue& value : document.object().value(QStringLiteral("quotes")).toArray()) {
        const QJsonObject quote = value.toObject();
        const QString symbol = quote.value(QStringLiteral("symbol")).toString();
        const double last = quoteNumber(quote, "last");
        const auto same = [&](const QString& other) { return symbol.compare(other, Qt::CaseInsensitive) == 0; };
        // The request asked for the seed form, so the reply is matched against that and not
        // against the anchor row's own symbol.
        if (same(seed))
            applyQuote(anchor_, quote, last);
        for (std::vector<MarketRow>* rows : {&complex_, &sectors_}) {
            for (MarketRow& row : *rows) {
                if (same(row.symbol))
                    applyQuote(row, quote, last);
            }
        }
        // Kept apart from the rows: if the complex also lists the dollar, its row was updated in
        // the loop above and this copy is updated too.
        if (same(QStringLiteral("DXY"))) {
            dollar_.symbol = QStringLiteral("DXY");
            applyQuote(dollar_, quote, last);
        }
    }
    lastQuotesMs_ = now();
    errorText_.clear();
    markContentDirty();
}

void CorrelatedMarketsWindow::onQuotesFailed(const QString& reason)
{
    errorText_ = reason;
    markContentDirty();
}

void CorrelatedMarketsWindow::onTrade(const QString& symbol, double price)
{
    if (!std::isfinite(price) || price <= 0)
        return;
    const std::int64_t nowMs = now();
    // The reference points into rowsBySymbol_ and holds until the next lookup or rebuild; nothing
    // in the loop below does either.
    const std::vector<int>& matches = rowsMatching(symbol);
    if (matches.empty())
        return;
    for (const int at : matches) {
        MarketRow& row = rowAt(at);
        // The first price of a row and a repeat of the same price do not flash. A repeat also
        // leaves the previous direction and flash end in place.
        if (row.last > 0 && row.last != price) {
            row.tickDirection = price > row.last ? 1 : -1;
            row.flashUntilMs = nowMs + kCorrFlashMs;
        }
        row.last = price;
        // Stays set until buildComplex makes new rows; from here on quotes no longer move this
        // row's price.
        row.live = true;
        // Each print overwrites its minute, so the minute ends up holding its last traded price,
        // like a bar's close.
        writeMinute(row.symbol, nowMs / 60000 * 60, price, true);
    }
    if (isVisible() && !flashTimer_->isActive())
        flashTimer_->start();
    markContentDirty();
}

// The rows a print's symbol matches, in table order (-1 is the anchor), worked out once per
// symbol: matching normalises both symbols, and prints come by the hundred a second.
const std::vector<int>& CorrelatedMarketsWindow::rowsMatching(const QString& symbol)
{
    const auto known = rowsBySymbol_.constFind(symbol);
    if (known != rowsBySymbol_.cend())
        return known.value();
    // Symbols that match no row are stored too, with an empty list, so the table grows with every
    // distinct symbol printed and needs a bound. Clearing before the insert keeps the list about
    // to be returned.
    if (rowsBySymbol_.size() >= kMaxMatchedSymbols)
        rowsBySymbol_.clear();
    std::vector<int> rows;
    for (int at = -1; at < int(complex_.size() + sectors_.size()); ++at) {
        if (symbolsMatch(rowAt(at).symbol, symbol))
            rows.push_back(at);
    }
    return rowsBySymbol_.insert(symbol, std::move(rows)).value();
}

CorrelatedMarketsWindow::MarketRow& CorrelatedMarketsWindow::rowAt(int at)
{
    if (at < 0)
        return anchor_;
    // With 4 complex rows, position 3 is the last of them and position 5 is sectors_[1]. The
    // caller must keep the position below the combined row count.
    return size_t(at) < complex_.size() ? complex_[size_t(at)] : sectors_[size_t(at) - complex_.size()];
}

void CorrelatedMarketsWindow::seedHistory()
{
    // Returns before lastSeedMs_ is touched, so the next showEvent still sees that a seed is due.
    if (!isVisible()) {
        logFormat(LogLevel::Debug, "corr: seedHistory skipped — not visible");
        return;
    }
    QStringList queue{crossMarketSeedSymbol(activeSymbol_)};
    queue << complexSymbols();
    queue.removeDuplicates();
    // Replaces what was left of an earlier queue. A request already in flight is not cancelled;
    // its reply is stored under its own symbol and then moves on to this queue.
    historyQueue_ = queue;
    lastSeedMs_ = now();
    logFormat(LogLevel::Debug, "corr: seeding 1m history for {} symbols", historyQueue_.size());
    fetchNextHistory();
}

void CorrelatedMarketsWindow::fetchNextHistory()
{
    // One request at a time: a non-empty historyInFlight_ marks the fetcher as busy, and the reply
    // or failure handler clears it before calling here again.
    if (!historyInFlight_.isEmpty() || historyQueue_.isEmpty())
        return;
    historyInFlight_ = historyQueue_.takeFirst();
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("symbol"), cryptoBackendSymbol(historyInFlight_));
    query.addQueryItem(QStringLiteral("resolution"), QStringLiteral("1m"));
    query.addQueryItem(QStringLiteral("days"), QStringLiteral("2"));
    historyFetcher_->fetch(QStringLiteral("/api/chart?") + query.toString(QUrl::FullyEncoded), kCorrTimeoutMs);
}

void CorrelatedMarketsWindow::onHistory(const QByteArray& body)
{
    applyHistory(chartReplyCloses(body));
}

// The symbol stays in flight while its reply is read, so the queue waits for it.
void CorrelatedMarketsWindow::readHistoryOnPool(const QByteArray& body)
{
    readChartClosesOnPool(this, body, [this](const std::optional<std::vector<ChartReplyClose>>& closes) {
        applyHistory(closes);
    });
}

void CorrelatedMarketsWindow::applyHistory(const std::optional<std::vector<ChartReplyClose>>& closes)
{
    // Taken out and cleared in one step, because fetchNextHistory below does nothing while a
    // symbol is still marked in flight.
    const QString symbol = std::exchange(historyInFlight_, QString());
    if (closes && !symbol.isEmpty()) {
        if (!closes->empty()) {
            for (const auto& [time, close] : *closes) {
                // Times are in seconds. The bounds also keep the value within what the integer
                // cast below can hold.
                if (!std::isfinite(time) || !std::isfinite(close) || time < 1 || close <= 0 || time > 1e12)
                    continue;
                // Minutes that quotes and prints already wrote win over history.
                writeMinute(symbol, std::int64_t(time) / 60 * 60, close, false);
            }
            logFormat(LogLevel::Debug, "corr: seeded {} minutes for {}", series_.value(symbol).size(),
                      symbol.toStdString());
            markContentDirty();
        }
    }
    // Runs for an unreadable reply as well, so one bad symbol does not stall the rest of the
    // queue.
    fetchNextHistory();
    // Tested after the next fetch was tried, so the correlations are recomputed once, at the end
    // of the queue, and not after every symbol.
    if (historyQueue_.isEmpty() && historyInFlight_.isEmpty())
        recompute();
}

void CorrelatedMarketsWindow::onHistoryFailed(const QString&)
{
    // The failed symbol is not queued again here; it waits for the next seeding, while quotes and
    // prints go on filling its series.
    historyInFlight_.clear();
    fetchNextHistory();
}

MinuteSeries CorrelatedMarketsWindow::minuteSeriesFor(const QString& symbol) const
{
    const std::vector<EngineBar> bars = recentBars(engine_, symbol);
    // Either source is used whole and the two are not mixed, so a correlation does not run across
    // a seam between engine closes and quoted prices.
    if (!barsAreMinuteSpaced(bars))
        return series_.value(symbol);
    MinuteSeries series;
    // Bars 30 s apart share a minute key, and the later bar's close is the one that stays.
    for (const EngineBar& bar : bars)
        series.insert(bar.time / 60 * 60, bar.close);
    return series;
}

void CorrelatedMarketsWindow::recompute()
{
    if (!isVisible())
        return;
    const MinuteSeries anchor = minuteSeriesFor(activeSymbol_);
    for (std::vector<MarketRow>* rows : {&complex_, &sectors_}) {
        for (MarketRow& row : *rows) {
            const MinuteSeries series = minuteSeriesFor(row.symbol);
            // paintContent shows the 2 h value from 30 pairs and the 30 min value from 24, the
            // same numbers as passed here, so change them together.
            const auto [corr2h, pairs2h] = returnCorrelation(&anchor, &series, 120, 30);
            const auto [corr30m, pairs30m] = returnCorrelation(&anchor, &series, 30, 24);
            row.corr2h = corr2h;
            row.pairs2h = pairCount(pairs2h);
            row.corr30m = corr30m;
            row.pairs30m = pairCount(pairs30m);
        }
    }
    // The active symbol comes first, followed by at most six complex rows; sector funds get their
    // place in the table, not in the matrix.
    matrixSymbols_ = {activeSymbol_};
    for (const MarketRow& row : complex_) {
        if (matrixSymbols_.size() >= kMatrixCap)
            break;
        matrixSymbols_ << row.symbol;
    }
    const int n = int(matrixSymbols_.size());
    // Each series is fetched once up front, since 7 symbols make 21 pairs and would otherwise read
    // the engine for both sides of every pair.
    std::vector<MinuteSeries> matrixSeries;
    for (const QString& symbol : std::as_const(matrixSymbols_))
        matrixSeries.push_back(minuteSeriesFor(symbol));
    // Stored row by row as a full square, though just the cells below the diagonal are filled:
    // with n = 7, row 2 and column 1 is cell 15. The others keep 0 pairs, which paintMatrix counts
    // as not joined.
    matrixCells_.assign(size_t(n * n), MatrixCell{});
    for (int i = 1; i < n; ++i) {
        for (int j = 0; j < i; ++j) {
            const auto [correlation, pairs] =
                returnCorrelation(&matrixSeries[size_t(i)], &matrixSeries[size_t(j)], 120, 30);
            matrixCells_[size_t(i * n + j)] = {correlation, pairCount(pairs)};
        }
    }
    computeVwapAndFlow();
    markContentDirty();
}

// Over minute bars only: the last 240 of daily bars would make a "4 h" VWAP of most of a year.
void CorrelatedMarketsWindow::computeVwapAndFlow()
{
    // Reset first, so that each early return below leaves the figures marked as unavailable.
    vwapValid_ = false;
    flowValid_ = false;
    const std::vector<EngineBar> bars = recentBars(engine_, activeSymbol_);
    // The spacing test also guarantees at least two bars, which makes bars.back() valid. Bars
    // whose newest is 5400 s old or more are too stale for these figures.
    if (!barsAreMinuteSpaced(bars) || now() / 1000 - bars.back().time >= kFlowFreshS)
        return;
    double volume = 0;
    double notional = 0;
    double buy = 0;
    double sell = 0;
    // With 1000 bars the sum starts at 760; with 100 it starts at 0. The size is compared first
    // because the subtraction is unsigned and would wrap.
    for (size_t i = bars.size() > kFlowBars ? bars.size() - kFlowBars : 0; i < bars.size(); ++i) {
        volume += bars[i].volume;
        notional += bars[i].close * bars[i].volume;
        buy += bars[i].aux1;
        sell += bars[i].aux2;
    }
    if (!(volume > 0))
        return;
    vwap_ = notional / volume;
    vwapValid_ = true;
    if (buy + sell > 0) {
        // Net buying as a share of total volume: buy 600 and sell 400 out of 1000 gives +20. The
        // divisor is the whole volume, so volume on neither side pulls the figure toward 0.
        flow_ = (buy - sell) / volume * 100.0;
        flowValid_ = true;
    }
}

void CorrelatedMarketsWindow::showEvent(QShowEvent* event)
{
    PerfPanel::showEvent(event);
    refreshQuotes();
    // Zero means never seeded. Hiding and showing the panel within ten minutes does not fetch the
    // history again.
    if (lastSeedMs_ == 0 || now() - lastSeedMs_ > kReseedAfterMs)
        seedHistory();
    recompute();
}

void CorrelatedMarketsWindow::onSymbolChanged(const QString& symbol)
{
    if (symbol.isEmpty() || symbol == activeSymbol_)
        return;
    activeSymbol_ = symbol;
    // The rows must be rebuilt before the three calls that follow, because each of them reads its
    // symbols from the tables. Recomputing at once gives the new symbol figures from engine bars
    // or stored minutes without waiting for the replies.
    buildComplex();
    refreshQuotes();
    seedHistory();
    recompute();
    markContentDirty();
}

} // namespace veltrane
