/*
 * Reads an options chain reply into strikes and mids on the chart's price axis and publishes them
 * for the painters. fetch names the underlying and hands the request to the fetcher; takeReply
 * files the reply body in the snapshot store, and reparse takes it from there, parses it on a pool
 * worker and installs the points. Storing a body does not start a parse here: reparse is a
 * separate call. Two counters, one for parses and one for reply reads, turn away results that are
 * no longer the newest, and each change made here to the published fields moves the generation.
 */
#include "charts/ChartOptionsChain.h"

#include "charts/SessionTemplates.h"
#include "engine/EngineError.h"
#include "engine/OptionsChainV2Workspace.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SnapshotStore.h"
#include "services/BackendAddress.h"
#include "services/Logger.h"
#include "services/PoolTask.h"
#include "studies/ChartStudyList.h"
#include "ui/Translate.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <utility>

namespace veltrane {

namespace {

constexpr qsizetype kChainReasonChars = 40;
constexpr char kChainPath[] = "/api/panels/options-chain?symbol=";
constexpr int kChainFetchTimeoutMs = 25000;
// A chain's expiry date is midnight UTC; its options stop trading 20 hours
// later.
constexpr int64_t kChainExpiryCloseSec = 72'000;

// The chain's prices in the chart's: chart reference price over the chain's
// spot.
double chainPriceScale(double reference, double spot)
{
    // A reference of 5020 over a spot of 502 gives 10, so a strike of 505 lands at 5050 on the
    // chart. With either price missing the chain keeps its own prices.
    return reference > 0 && spot > 0 ? reference / spot : 1.0;
}

// The bid and ask average when either is quoted, else the last price.
double chainSideMid(double bid, double ask, double last)
{
    // A one-sided quote is averaged with the zero side: bid 0 and ask 0.10 read as 0.05, whatever
    // the last price was.
    return bid > 0 || ask > 0 ? (bid + ask) / 2 : last;
}

// A value that does not survive scaling reads as not quoted.
double chainFinite(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

ChainPoint chainPointOf(const OptionsChainV2Row& row, double scale)
{
    // Strike and mids move to the chart's prices, while deltas, vegas and volatilities stay as the
    // engine gave them. The strike alone goes in unchecked, because parse drops the whole point
    // when it is not finite.
    return ChainPoint{
        .strike = row.strike * scale,
        .callDelta = chainFinite(row.call_delta),
        .callVega = chainFinite(row.call_vega),
        .callMid = chainFinite(chainSideMid(row.call_bid, row.call_ask, row.call_last) * scale),
        .putMid = chainFinite(chainSideMid(row.put_bid, row.put_ask, row.put_last) * scale),
        .callIv = chainFinite(row.call_iv),
        .putIv = chainFinite(row.put_iv),
    };
}

} // namespace

ChartOptionsChain::Parsed ChartOptionsChain::parse(const QString& underlying, const QByteArray& body, double reference)
{
    Parsed parsed;
    if (body.isEmpty())
        return parsed;
    try {
        const OptionsChainV2Workspace chain = OptionsChainV2Workspace::computeFromJson(underlying, body);
        const OptionsChainV2Result& result = *chain.result();
        const double scale = chainPriceScale(reference, result.underlying_price);
        parsed.read = true;
        // With both prices known this comes back to the reference itself: 10 * 502 = 5020.
        parsed.spot = scale * result.underlying_price;
        // Midnight 1,700,006,400 becomes 1,700,078,400, the close of trading that day. A zero or
        // negative expiry passes through unshifted, so it is not mistaken for a real closing time.
        parsed.expirySec =
            result.expiry_unix_s > 0 ? result.expiry_unix_s + kChainExpiryCloseSec : result.expiry_unix_s;
        parsed.points.reserve(qsizetype(result.row_count));
        for (uint64_t i = 0; i < result.row_count; ++i) {
            const ChainPoint point = chainPointOf(result.rows[i], scale);
            // A strike past the doubles has no place on the price axis.
            if (std::isfinite(point.strike))
                parsed.points.append(point);
        }
    } catch (const EngineError& error) {
        // The reset throws away points already appended and the read flag, so a body that fails
        // halfway leaves nothing but its failure text.
        parsed = Parsed{};
        parsed.failure = error.message;
    } catch (const std::exception& error) {
        parsed = Parsed{};
        parsed.failure = QString::fromUtf8(error.what());
    }
    return parsed;
}

QString ChartOptionsChain::replyUnderlying(const QByteArray& body)
{
    // Text that is not JSON gives a document that is no object, so it ends as an unnamed reply and
    // takeReply falls back to the name asked for.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return {};
    const QJsonValue named = document.object().value(QLatin1String("underlying"));
    return named.isString() ? named.toString().toUpper() : QString();
}

namespace {

// These ids are matched exactly, case included. A new study that reads the chain has to be listed
// here, or wantedBy will not count it.
constexpr std::array<const char*, 4> kChainStudyTypes = {"greeks", "payoff", "deltacone", "vegacone"};

} // namespace

bool ChartOptionsChain::feedsStudy(const QString& typeId)
{
    return std::any_of(kChainStudyTypes.begin(), kChainStudyTypes.end(),
                       [&typeId](const char* type) { return typeId == QLatin1String(type); });
}

bool ChartOptionsChain::wantedBy(const ChartStudyList* list)
{
    if (list == nullptr)
        return false;
    return std::any_of(list->entries().begin(), list->entries().end(),
                       [](const ChartStudyList::Entry& e) { return e.visible && feedsStudy(e.typeId); });
}

bool ChartOptionsChain::refreshActive() const
{
    return timer != nullptr && timer->isActive();
}

void ChartOptionsChain::fetch(const QString& chartSymbol)
{
    // An unset wanted callback counts as not wanted. Returning here leaves the status and the
    // generation as they were.
    if (chartSymbol.isEmpty() || fetcher == nullptr || !(owner.wanted && owner.wanted()))
        return;
    const QString chainUnderlying = optionsUnderlyingFor(chartSymbol);
    // Comes before the control character check, so the underlying is already the new one and the
    // error text replaces the fetching text rather than the other way round.
    startFetch(chainUnderlying);
    if (owner.changed)
        owner.changed();
    logFormat(LogLevel::Info, "chart greeks: fetching chain for {} (chart {})", chainUnderlying.toStdString(),
              chartSymbol.toStdString());
    // Encoded, a symbol cannot add query items; a control byte is refused outright.
    if (hasControlChar(chainUnderlying)) {
        fetchFailed(QString::fromLatin1(kControlCharInSymbol));
        return;
    }
    fetcher->fetch(QLatin1String(kChainPath) + QString::fromLatin1(QUrl::toPercentEncoding(chainUnderlying)),
                   kChainFetchTimeoutMs);
}

void ChartOptionsChain::fetchFailed(const QString& reason)
{
    // The status and generation move before the owner is told, so a repaint it starts from the
    // callback finds the error text. The log gets the whole reason, the status a shortened one.
    fail(reason);
    logFormat(LogLevel::Warn, "chart greeks chain fetch failed: {}", reason.toStdString());
    if (owner.changed)
        owner.changed();
}

// A large chain takes longer to read than a frame lasts.
void ChartOptionsChain::takeReply(const QByteArray& body)
{
    // Leaving before a ticket is drawn keeps an earlier reply that is still being read current.
    if (body.isEmpty())
        return;
    const uint64_t ticket = beginReplyRead();
    runOnPool(
        owner.context, [body] { return replyUnderlying(body); },
        [this, ticket, asked = underlying, body](const QString& named) {
            if (!isCurrentReplyRead(ticket))
                return;
            const QString key = named.isEmpty() ? asked : named;
            if (!key.isEmpty())
                SnapshotStore::instance().ingestOptionsChain(key, body);
        });
}

void ChartOptionsChain::reparse(const QString& chartSymbol, double reference)
{
    const QString chainUnderlying = optionsUnderlyingFor(chartSymbol);
    const QByteArray body = SnapshotStore::instance().optionsChainJson(chainUnderlying);
    // Drawn even when nothing is stored, so that installing the empty result also outdates a parse
    // still running for an older body.
    const uint64_t ticket = beginParse();
    const auto take = [this, ticket, chainUnderlying, stored = !body.isEmpty()](Parsed parsed) {
        if (!parsed.failure.isNull())
            logFormat(LogLevel::Warn, "chart greeks parse failed for {}: {}", chainUnderlying.toStdString(),
                      parsed.failure.toStdString());
        if (!install(ticket, chainUnderlying, stored, std::move(parsed)))
            return;
        logFormat(LogLevel::Info, "chart greeks reparse: {} -> {} pts (status: {})", chainUnderlying.toStdString(),
                  points.size(), status.toStdString());
        if (owner.changed)
            owner.changed();
    };
    if (body.isEmpty()) {
        // Nothing to parse, so the empty result is installed at once, inside this call: points are
        // cleared and the spot goes to 0.
        take({});
        return;
    }
    // On a worker: a newer parse or a new symbol outdating it.
    runOnPool(
        owner.context, [chainUnderlying, body, reference] { return parse(chainUnderlying, body, reference); }, take);
}

void ChartOptionsChain::startFetch(const QString& chainUnderlying)
{
    underlying = chainUnderlying;
    status = translate(QStringLiteral("fetching %1...")).arg(chainUnderlying);
    ++generation;
}

void ChartOptionsChain::fail(const QString& reason)
{
    status = translate(QStringLiteral("error: %1")).arg(reason.left(kChainReasonChars));
    ++generation;
}

bool ChartOptionsChain::install(uint64_t ticket, const QString& chainUnderlying, bool stored, Parsed parsed)
{
    // If parse 4 is still running when parse 5 starts, the result of 4 stops here, whichever
    // finishes first.
    if (ticket != parseTicket_)
        return false;
    points = std::move(parsed.points);
    // An unread body sets the spot to 0 but leaves expirySec at the last value read.
    spot = parsed.read ? parsed.spot : 0;
    if (parsed.read)
        expirySec = parsed.expirySec;
    if (!parsed.failure.isNull()) {
        points.clear();
        status = translate(QStringLiteral("%1 parse error")).arg(chainUnderlying);
    }
    if (points.isEmpty()) {
        // The fetching text or a parse error already shown stays.
        if (stored && status.isEmpty())
            status = translate(QStringLiteral("%1 chain empty")).arg(chainUnderlying);
    } else {
        status = translateCount(QStringLiteral("%1 strike (%2)"), QStringLiteral("%1 strikes (%2)"), qint64(points.size())).arg(chainUnderlying);
    }
    ++generation;
    return true;
}

void ChartOptionsChain::dropPoints()
{
    points.clear();
    spot = 0;
    // Moving both counters stops work on the old symbol at either stage: a body still being read
    // is not stored, and a parse still running is not installed. Status and underlying stay until
    // the next startFetch.
    ++parseTicket_;
    ++replyTicket_;
    ++generation;
}

} // namespace veltrane
