#include "charts/ChartCanvasV3.h"

// The options chain under a chart's option studies: asked of the backend, read on the
// workspace's engine, and held as points in the chart's prices.
#include "charts/SessionTemplates.h"
#include "engine/EngineError.h"
#include "engine/OptionsChainV2Workspace.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SnapshotStore.h"
#include "services/BackendAddress.h"
#include "services/Logger.h"
#include "ui/Translate.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QUrl>

#include <cmath>
#include <exception>

namespace veltrane {

namespace {

constexpr char kChainPath[] = "/api/panels/options-chain?symbol=";
constexpr int kChainFetchTimeoutMs = 25000;
constexpr qsizetype kChainReasonChars = 40;
// A chain's expiry date is midnight UTC; its options stop trading 20 hours later.
constexpr int64_t kChainExpiryCloseSec = 72'000;

// The chain's prices in the chart's: chart reference price over the chain's spot.
double chainPriceScale(double reference, double spot)
{
    return reference > 0 && spot > 0 ? reference / spot : 1.0;
}

// The bid and ask average when either is quoted, else the last price.
double chainSideMid(double bid, double ask, double last)
{
    return bid > 0 || ask > 0 ? (bid + ask) / 2 : last;
}

// A value that does not survive scaling reads as not quoted.
double chainFinite(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

ChainPoint chainPointOf(const OptionsChainV2Row& row, double scale)
{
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

void ChartCanvasV3::fetchOptionsChain()
{
    if (!hasOptionStudy() || identity_.symbol.isEmpty() || chain_.fetcher == nullptr)
        return;
    const QString underlying = optionsUnderlyingFor(identity_.symbol);
    chain_.underlying = underlying;
    chain_.status = translate(QStringLiteral("fetching %1...")).arg(underlying);
    ++chain_.generation;
    markFrameDirty();
    logFormat(LogLevel::Info, "chart greeks: fetching chain for {} (chart {})", underlying.toStdString(),
              identity_.symbol.toStdString());
    // Encoded, a symbol cannot add query items; a control byte is refused outright.
    if (hasControlChar(underlying)) {
        onChainFetchFailed(QString::fromLatin1(kControlCharInSymbol));
        return;
    }
    chain_.fetcher->fetch(QLatin1String(kChainPath) + QString::fromLatin1(QUrl::toPercentEncoding(underlying)),
                         kChainFetchTimeoutMs);
}

void ChartCanvasV3::onChainFetchFailed(const QString& reason)
{
    // The points of the last good chain stay.
    chain_.status = translate(QStringLiteral("error: %1")).arg(reason.left(kChainReasonChars));
    logFormat(LogLevel::Warn, "chart greeks chain fetch failed: {}", reason.toStdString());
    ++chain_.generation;
    markFrameDirty();
}

// Stored under the underlying the reply names, which may differ from the one asked for.
void ChartCanvasV3::onChainFetched(const QByteArray& body)
{
    if (body.isEmpty())
        return;
    QString key = chain_.underlying;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject()) {
        const QJsonValue named = document.object().value(QLatin1String("underlying"));
        if (named.isString() && !named.toString().isEmpty())
            key = named.toString().toUpper();
    }
    if (!key.isEmpty())
        SnapshotStore::instance().ingestOptionsChain(key, body);
}

void ChartCanvasV3::reparseOptionsChain()
{
    chain_.points.clear();
    chain_.spot = 0;
    const QString underlying = optionsUnderlyingFor(identity_.symbol);
    const QByteArray body = SnapshotStore::instance().optionsChainJson(underlying);
    if (!body.isEmpty()) {
        QString failure;
        try {
            const OptionsChainV2Workspace chain = OptionsChainV2Workspace::computeFromJson(underlying, body);
            const OptionsChainV2Result& result = *chain.result();
            const int64_t lastBar = loadedBars() - 1;
            const double reference = live_.lastPrice > 0 ? live_.lastPrice : lastBar >= 0 ? tradedClose(lastBar) : 0.0;
            const double scale = chainPriceScale(reference, result.underlying_price);
            chain_.spot = scale * result.underlying_price;
            chain_.expirySec =
                result.expiry_unix_s > 0 ? result.expiry_unix_s + kChainExpiryCloseSec : result.expiry_unix_s;
            chain_.points.reserve(qsizetype(result.row_count));
            for (uint64_t i = 0; i < result.row_count; ++i) {
                const ChainPoint point = chainPointOf(result.rows[i], scale);
                // A strike past the doubles has no place on the price axis.
                if (std::isfinite(point.strike))
                    chain_.points.append(point);
            }
        } catch (const EngineError& error) {
            failure = error.message;
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        if (!failure.isNull()) {
            chain_.points.clear();
            chain_.status = translate(QStringLiteral("%1 parse error")).arg(underlying);
            logFormat(LogLevel::Warn, "chart greeks parse failed for {}: {}", underlying.toStdString(),
                      failure.toStdString());
        }
    }
    if (chain_.points.isEmpty()) {
        // The fetching text or a parse error already shown stays.
        if (!body.isEmpty() && chain_.status.isEmpty())
            chain_.status = translate(QStringLiteral("%1 chain empty")).arg(underlying);
    } else {
        chain_.status = translate(QStringLiteral("%1 strikes (%2)")).arg(QString::number(chain_.points.size()), underlying);
    }
    logFormat(LogLevel::Info, "chart greeks reparse: {} -> {} pts (status: {})", underlying.toStdString(),
              chain_.points.size(), chain_.status.toStdString());
    ++chain_.generation;
    markFrameDirty();
}

} // namespace veltrane
