#include "charts/ChartCanvasV3.h"

// The options chain under a chart's option studies: asked of the backend, read on the
// workspace's engine, and held as points in the chart's prices.
#include "charts/SessionTemplates.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SnapshotStore.h"
#include "services/BackendAddress.h"
#include "services/Logger.h"
#include "services/PoolTask.h"

#include <QDateTime>
#include <QUrl>

#include <utility>

namespace veltrane {

namespace {

constexpr char kChainPath[] = "/api/panels/options-chain?symbol=";
constexpr int kChainFetchTimeoutMs = 25000;

} // namespace

void ChartCanvasV3::fetchOptionsChain()
{
    if (!hasOptionStudy() || identity_.symbol.isEmpty() || chain_.fetcher == nullptr)
        return;
    const QString underlying = optionsUnderlyingFor(identity_.symbol);
    chain_.startFetch(underlying);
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
    chain_.fail(reason);
    logFormat(LogLevel::Warn, "chart greeks chain fetch failed: {}", reason.toStdString());
    markFrameDirty();
}

// Stored under the underlying the reply names, which may differ from the one asked for.
// A large chain takes longer to read than a frame lasts: the name is read on a worker.
void ChartCanvasV3::onChainFetched(const QByteArray& body)
{
    if (body.isEmpty())
        return;
    const uint64_t ticket = chain_.beginReplyRead();
    runOnPool(
        this, [body] { return ChartOptionsChain::replyUnderlying(body); },
        [this, ticket, asked = chain_.underlying, body](const QString& named) {
            if (!chain_.isCurrentReplyRead(ticket))
                return;
            const QString key = named.isEmpty() ? asked : named;
            if (!key.isEmpty())
                SnapshotStore::instance().ingestOptionsChain(key, body);
        });
}

void ChartCanvasV3::reparseOptionsChain()
{
    const QString underlying = optionsUnderlyingFor(identity_.symbol);
    const QByteArray body = SnapshotStore::instance().optionsChainJson(underlying);
    const int64_t lastBar = loadedBars() - 1;
    const double reference = live_.lastPrice > 0 ? live_.lastPrice : lastBar >= 0 ? tradedCloseOf(barAt(lastBar)) : 0.0;
    const uint64_t ticket = chain_.beginParse();
    const auto install = [this, ticket, underlying, stored = !body.isEmpty()](ChartOptionsChain::Parsed parsed) {
        if (!parsed.failure.isNull())
            logFormat(LogLevel::Warn, "chart greeks parse failed for {}: {}", underlying.toStdString(),
                      parsed.failure.toStdString());
        if (!chain_.install(ticket, underlying, stored, std::move(parsed)))
            return;
        logFormat(LogLevel::Info, "chart greeks reparse: {} -> {} pts (status: {})", underlying.toStdString(),
                  chain_.points.size(), chain_.status.toStdString());
        markFrameDirty();
    };
    if (body.isEmpty()) {
        install({});
        return;
    }
    // A large chain reads for longer than a frame lasts: on a worker, a newer parse or a
    // new symbol outdating it.
    runOnPool(this, [underlying, body, reference] { return ChartOptionsChain::parse(underlying, body, reference); },
              install);
}

} // namespace veltrane
