/*
 * Fills a chart's heatmap with recorded depth episodes from the replay service. A request passes
 * the guard kept as a property on the chart, is fetched and parsed away from the GUI thread, and
 * is applied if the chart still exists and the reply still fits it. The guard moves from empty to
 * symbol and time bucket when a request starts, then to symbol and "@ok" once episodes are seeded;
 * a failure empties it again.
 */
#include "shell/MainShellWindow.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/PanelDataFetcher.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellContextParts.h"
#include "shell/ShellContextState.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <vector>

namespace veltrane {

namespace {

// The chart's once-per-bucket guards of its context requests.
constexpr char kHeatSeedProperty[] = "_heatSeedSym";
constexpr char kHeatSeededSuffix[] = "@ok";
constexpr qint64 kHeatBucketMs = 300000;
constexpr qint64 kDayMs = 86400000;
constexpr qint64 kWeekMs = 604800000;
// A day plus one minute, so the default one-day request falls under the short timeout.
constexpr qint64 kHeatShortSpanMs = 86460000;
constexpr int kHeatShortTimeoutMs = 25000;
constexpr int kHeatLongTimeoutMs = 90000;

// A recorded-heat reply as read off the GUI thread: a day of episodes for a chart takes
// longer to parse and order than a frame.
struct ContextHeatReply {
    // An object with episodes. Without them nothing was recorded yet: the guard stays on
    // this bucket, so the next bucket asks again.
    bool hasEpisodes = false;
    std::vector<HeatSeedEpisode> episodes;
};

// Works on the body alone and touches no chart, which lets it run off the GUI thread. Unreadable
// JSON, a body that is not an object and an empty list all give a reply without episodes.
ContextHeatReply readContextHeatReply(const QByteArray& body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    const QJsonArray episodes = doc.object().value(QStringLiteral("episodes")).toArray();
    if (!doc.isObject() || episodes.isEmpty())
        return {};
    return ContextHeatReply{true, DepthHeatStore::prepareSeed(episodes)};
}

// The chart may have been closed or switched to another symbol while the request ran; such a reply
// is dropped and the guard left alone.
void applyContextHeatReply(ChartCanvasV3* chart, const QString& symbol, const ContextHeatReply& reply)
{
    if (!chart || !contextReplyFitsChart(*chart, symbol) || !reply.hasEpisodes)
        return;
    chart->seedPreparedHeatHistory(reply.episodes);
    chart->setProperty(kHeatSeedProperty, symbol + QLatin1String(kHeatSeededSuffix));
}

} // namespace

// Anything other than a chart with its heatmap on is ignored, so callers may pass a ladder.
void MainShellWindow::fetchDepthHeatHistory(QObject* chartOrLadder, const QString& symbol)
{
    auto* chart = qobject_cast<ChartCanvasV3*>(chartOrLadder);
    if (!chart || symbol.isEmpty() || !chart->isHeatmapEnabled())
        return;
    const QString seeded = symbol + QLatin1String(kHeatSeededSuffix);
    const QString guard = chart->property(kHeatSeedProperty).toString();
    if (guard == seeded)
        return;
    const qint64 now = contextNowMs(this);
    // Buckets are five minutes of clock time: 600000 to 899999 ms is bucket 2, and 900000 starts
    // bucket 3.
    const QString key = QStringLiteral("%1@%2").arg(symbol, QString::number(now / kHeatBucketMs));
    if (guard == key)
        return;
    // Set before the request goes out, so repeated calls while it is running return at the check
    // above.
    chart->setProperty(kHeatSeedProperty, key);

    qint64 from = now - kDayMs;
    const int64_t firstBar = chart->firstBarTimeMs();
    // A chart with older bars gets the heat behind them too, up to a week.
    if (firstBar > 0 && firstBar < from)
        from = std::max<qint64>(firstBar, now - kWeekMs);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("symbol"), symbol);
    query.addQueryItem(QStringLiteral("from"), QString::number(from));
    query.addQueryItem(QStringLiteral("to"), QString::number(now));
    const int timeoutMs = now - from <= kHeatShortSpanMs ? kHeatShortTimeoutMs : kHeatLongTimeoutMs;

    auto* fetcher = new PanelDataFetcher(this);
    fetcher->runOnNetworkThread();
    const QPointer<ChartCanvasV3> asker(chart);
    readFetchedOffGuiThread(fetcher, this, readContextHeatReply, [asker, symbol](const ContextHeatReply& reply) {
        applyContextHeatReply(asker, symbol, reply);
    });
    connect(fetcher, &PanelDataFetcher::failed, this, [fetcher, asker, symbol](const QString& reason) {
        qDebug().noquote() << "heat-history fetch failed" << symbol << fetcher->lastStatus() << reason;
        // Clearing the guard lets the next call retry within the same bucket.
        if (asker)
            asker->setProperty(kHeatSeedProperty, QString());
        fetcher->deleteLater();
    });
    ++contextState->depthHeatFetches;
    fetcher->fetch(QStringLiteral("/replay/depth/episodes?") + query.query(QUrl::FullyEncoded), timeoutMs);
}

// Parses on the calling thread. The fit is tested before the parse, so a reply for another symbol
// costs no parsing.
void decodeHeatHistoryReply(ChartCanvasV3* chart, const QString& symbol, const QByteArray& body)
{
    if (!chart || !contextReplyFitsChart(*chart, symbol))
        return;
    applyContextHeatReply(chart, symbol, readContextHeatReply(body));
}

} // namespace veltrane
