/*
 * Keeps a price per minute for the focus root and its partners in one store and hands the series
 * to computeCrossMarketRead on request. Quotes come from a timed poll, chart history from a queue
 * worked through one symbol at a time, and trade prints through ingestTrades; the three meet in
 * storeMinute, which rejects bad prices and trims old minutes. Live prices overwrite their minute,
 * while history only fills gaps. Partners depend on the time of day, so an active poll works them
 * out again before it asks for quotes, and seeds history anew when they changed.
 */
#include "voice/CrossMarketModel.h"

#include "marketdata/CryptoBackendSymbol.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/Symbols.h"
#include "services/Logger.h"
#include "voice/AssistantTime.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QTimer>

#include <cmath>
#include <utility>

namespace veltrane {

CrossMarketModel::CrossMarketModel(QObject* parent)
    : QObject(parent), quoteFetcher_(new PanelDataFetcher(this)), historyFetcher_(new PanelDataFetcher(this)),
      pollTimer_(new QTimer(this))
{
    connect(quoteFetcher_, &PanelDataFetcher::fetched, this, &CrossMarketModel::onQuotes);
    connect(quoteFetcher_, &PanelDataFetcher::failed, this, &CrossMarketModel::onQuotesFailed);
    connect(historyFetcher_, &PanelDataFetcher::fetched, this, &CrossMarketModel::readHistoryOnPool);
    connect(historyFetcher_, &PanelDataFetcher::failed, this, &CrossMarketModel::onHistoryFailed);
    pollTimer_->setInterval(kCrossMarketPollMs);
    connect(pollTimer_, &QTimer::timeout, this, &CrossMarketModel::refreshQuotes);
}

CrossMarketModel::~CrossMarketModel() = default;

int64_t CrossMarketModel::nowMs() const
{
    return clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch();
}

void CrossMarketModel::setFocus(const QString& symbol)
{
    const QString root = crossMarketRoot(symbol);
    if (root == focusRoot_)
        return;
    focusRoot_ = root;
    refreshPartners();
    logFormat(LogLevel::Debug, "xmarket: focus {} -> {} partner(s)", focusRoot_.toStdString(), partners_.size());
    // While inactive only the root and partner list move; fetching waits for setActive.
    if (active_ && !partners_.isEmpty()) {
        refreshQuotes();
        seedHistory();
    }
}

bool CrossMarketModel::refreshPartners()
{
    const int session = crossMarketSessionAt(easternClock(nowMs() / 1000).minuteOfDay);
    const QStringList list = crossMarketPartners(focusRoot_, session);
    // A new session counts as a change even when the list stays the same: ETH keeps BTC and NQ
    // from London into Asia, yet true is returned and an active poll seeds again.
    if (session == session_ && list == partners_)
        return false;
    session_ = session;
    partners_ = list;
    logFormat(LogLevel::Debug, "xmarket: {} partners for {} in the {} session", partners_.size(),
              focusRoot_.toStdString(), crossMarketSessionName(session_).toStdString());
    return true;
}

void CrossMarketModel::setActive(bool on)
{
    if (on == active_)
        return;
    active_ = on;
    if (!on) {
        pollTimer_->stop();
        // Emptying the queue ends the seeding after the request already out. Its reply is still
        // stored, since neither the quote nor the history handler looks at active_.
        historyQueue_.clear();
        return;
    }
    pollTimer_->start();
    if (partners_.isEmpty())
        return;
    refreshQuotes();
    // Zero means no seeding was started yet. Otherwise a quick off and on within ten minutes keeps
    // the stored history and asks only for quotes.
    if (lastSeedingMs_ == 0 || nowMs() - lastSeedingMs_ > kCrossMarketReseedMs)
        seedHistory();
}

void CrossMarketModel::refreshQuotes()
{
    if (!active_ || focusRoot_.isEmpty())
        return;
    // Must run before the symbols are gathered, so the first poll after a session change already
    // asks for the new partners.
    if (refreshPartners())
        seedHistory();
    if (partners_.isEmpty())
        return;
    // Values are encoded one by one and joined afterwards, which leaves the commas as plain
    // separators.
    QStringList symbols{encodedQueryValue(focusRoot_)};
    for (const QString& partner : std::as_const(partners_))
        symbols << encodedQueryValue(partner);
    quoteFetcher_->fetch(QStringLiteral("/api/panels/batch-quote?symbols=%1").arg(symbols.join(QLatin1Char(','))),
                         kCrossMarketFetchTimeoutMs);
}

void CrossMarketModel::onQuotes(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) {
        onQuotesFailed(QStringLiteral("bad json"));
        return;
    }
    const QJsonArray quotes = document.object().value(QLatin1String("quotes")).toArray();
    const int64_t minute = currentMinute();
    for (const QJsonValue& value : quotes) {
        const QJsonObject quote = value.toObject();
        const QString symbol = quote.value(QLatin1String("symbol")).toString().toUpper();
        const double last = quote.value(QLatin1String("last")).toDouble(0.0);
        // A reply can arrive after the focus moved on, so symbols that are neither the focus nor a
        // current partner are dropped. A missing or non-numeric price reads as 0 and is dropped
        // too.
        if (last > 0.0 && (symbol == focusRoot_ || partners_.contains(symbol)))
            storeMinute(symbol, minute, last, false);
    }
}

void CrossMarketModel::onQuotesFailed(const QString& reason)
{
    logFormat(LogLevel::Debug, "xmarket: quote poll failed: {}", reason.toStdString());
}

void CrossMarketModel::seedHistory()
{
    // Symbols still waiting from an earlier focus are discarded, but a request in flight is left
    // to finish, and its reply starts this new queue. The focus goes first because no read is
    // possible without its series.
    historyQueue_.clear();
    historyQueue_.append(focusRoot_);
    for (const QString& partner : std::as_const(partners_)) {
        if (!historyQueue_.contains(partner))
            historyQueue_.append(partner);
    }
    // Stamped when the seeding starts, not when it succeeds, so failed fetches also hold off the
    // next seeding by setActive.
    lastSeedingMs_ = nowMs();
    fetchNextHistory();
}

void CrossMarketModel::fetchNextHistory()
{
    // One request at a time: the reply handler takes its symbol from historyInFlight_, so a second
    // request would file closes under the wrong market.
    if (!historyInFlight_.isEmpty() || historyQueue_.isEmpty())
        return;
    historyInFlight_ = historyQueue_.takeFirst();
    historyFetcher_->fetch(QStringLiteral("/api/chart?symbol=%1&resolution=1m&days=2")
                               .arg(encodedQueryValue(cryptoBackendSymbol(historyInFlight_))),
                           kCrossMarketFetchTimeoutMs);
}

void CrossMarketModel::onHistory(const QByteArray& body)
{
    applyHistory(chartReplyCloses(body));
}

// The symbol stays in flight while its reply is read, so the queue waits for it.
void CrossMarketModel::readHistoryOnPool(const QByteArray& body)
{
    readChartClosesOnPool(this, body, [this](const std::optional<std::vector<ChartReplyClose>>& closes) {
        applyHistory(closes);
    });
}

void CrossMarketModel::applyHistory(const std::optional<std::vector<ChartReplyClose>>& closes)
{
    // Clearing the in-flight symbol here is what lets fetchNextHistory at the end go on; left set,
    // it would block the queue for good. An unreadable reply stores nothing but still moves the
    // queue along.
    const QString symbol = std::exchange(historyInFlight_, QString());
    if (closes && !symbol.isEmpty()) {
        int accepted = 0;
        for (const auto& [time, close] : *closes) {
            // NaN and out-of-range times fail the test before they are cast.
            if (!(time >= 1.0 && time < 9.0e15) || !(close > 0.0) || !std::isfinite(close))
                continue;
            // Rounds seconds down to the start of the minute: 1700000059 becomes 1700000040, the
            // same kind of key currentMinute gives live prices.
            storeMinute(symbol, int64_t(time) / 60 * 60, close, true);
            ++accepted;
        }
        logFormat(LogLevel::Debug, "xmarket: seeded {} minutes for {}", accepted, symbol.toStdString());
    }
    fetchNextHistory();
}

void CrossMarketModel::onHistoryFailed(const QString& /*reason*/)
{
    // The failed symbol is not queued again; it waits for the next seeding, and the rest of the
    // queue carries on.
    historyInFlight_.clear();
    fetchNextHistory();
}

void CrossMarketModel::storeMinute(const QString& symbol, int64_t minute, double price, bool keepExisting)
{
    // Checked before the store is touched, so a rejected price leaves no empty entry behind. NaN
    // fails the first test.
    if (!(price > 0.0) || !std::isfinite(price) || minute < 1)
        return;
    std::shared_ptr<MinuteSeries>& series = store_[symbol];
    if (!series)
        series = std::make_shared<MinuteSeries>();
    // History passes true, so a late chart reply cannot replace a price seen live; of two closes
    // for one minute the first stays.
    if (keepExisting && series->contains(minute))
        return;
    series->insert(minute, price);
    // Drops the lowest minutes, so two days of history shrink to the newest 300 whatever order
    // they arrive in. A minute older than a full series is inserted and erased at once.
    while (series->size() > kCrossMarketSeriesMinutes)
        series->erase(series->begin());
}

void CrossMarketModel::ingestTrades(const QList<TradeTick>& batch)
{
    if (!active_ || focusRoot_.isEmpty())
        return;
    // Prints are filed under the minute they arrive in, by this clock, and the last one in a batch
    // sets that minute's price.
    const int64_t minute = currentMinute();
    for (const TradeTick& tick : batch) {
        if (!(tick.price > 0.0) || !tick.readable())
            continue;
        if (symbolsMatch(focusRoot_, tick.symbol))
            storeMinute(focusRoot_, minute, tick.price, false);
        // A print without a symbol may count for the focus but is never matched against partners.
        if (tick.symbol.isEmpty())
            continue;
        for (const QString& partner : std::as_const(partners_)) {
            if (!partner.isEmpty() && symbolsMatch(partner, tick.symbol))
                storeMinute(partner, minute, tick.price, false);
        }
    }
}

CrossMarketRead CrossMarketModel::currentRead() const
{
    if (focusRoot_.isEmpty() || partners_.isEmpty())
        return CrossMarketRead{};
    QList<PartnerSeries> partners;
    partners.reserve(partners_.size());
    for (const QString& partner : partners_)
        partners.append(PartnerSeries{partner, store_.value(partner)});
    const std::shared_ptr<const MinuteSeries> focus = store_.value(focusRoot_);
    return computeCrossMarketRead(focus.get(), partners);
}

} // namespace veltrane
