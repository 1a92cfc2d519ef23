/*
 * Fetches a chart's weekly price levels and hands them to the chart. The request first stamps the
 * chart with a key of symbol and time bucket, so repeated calls within one bucket send nothing.
 * The reply is used only while the chart lives and still fits the symbol, and a failure clears the
 * stamp.
 */
#include "shell/MainShellWindow.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/PanelDataFetcher.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellContextParts.h"
#include "shell/ShellContextState.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>
#include <utility>

namespace veltrane {

namespace {

// The chart's once-per-bucket guard of its period-levels request.
constexpr char kPeriodLevelsProperty[] = "_periodLvlSym";
// Ten minutes: a clock of 1199999 ms falls in bucket 1 and 1200000 in bucket 2, which changes the
// key.
constexpr qint64 kPeriodLevelsBucketMs = 600000;

// A reply for a symbol the chart no longer shows is dropped.
void decodePeriodLevelsReply(ChartCanvasV3* chart, const QString& symbol, const QByteArray& body)
{
    if (!chart || !contextReplyFitsChart(*chart, symbol))
        return;
    // A body that does not parse gives a null document, so the chart keeps the levels it had.
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return;
    const QJsonObject reply = doc.object();
    QList<ChartPeriodLevel> levels;
    const auto take = [&levels](const QJsonValue& value, const QByteArray& label, int32_t kind) {
        // Only positive, finite numbers are levels; anything else is left out.
        if (value.isDouble() && std::isfinite(value.toDouble()) && value.toDouble() > 0)
            levels.append(ChartPeriodLevel{value.toDouble(), label, kind});
    };
    const std::pair<const char*, int32_t> weeks[] = {{"pw", 0}, {"cw", 1}};
    for (const auto& [week, kind] : weeks) {
        // A missing week reads as an empty object, whose values take() then skips. For "pw" the
        // labels become "PW POC", "PW VAH" and "PW VAL".
        const QJsonObject values = reply.value(QLatin1String(week)).toObject();
        const QByteArray prefix = QByteArray(week).toUpper();
        take(values.value(QStringLiteral("poc")), prefix + " POC", kind);
        take(values.value(QStringLiteral("vah")), prefix + " VAH", kind);
        take(values.value(QStringLiteral("val")), prefix + " VAL", kind);
    }
    take(reply.value(QStringLiteral("weekOpen")), QByteArrayLiteral("wk-Op"), 2);
    chart->setPeriodLevels(levels);
}

} // namespace

void MainShellWindow::fetchPeriodLevels(ChartCanvasV3* chart, const QString& symbol)
{
    if (!chart || symbol.isEmpty())
        return;
    const QString key = QStringLiteral("%1@%2").arg(symbol,
                                                    QString::number(contextNowMs(this) / kPeriodLevelsBucketMs));
    // A chart never asked for has no such property; it reads as an empty string, which equals no
    // key.
    if (chart->property(kPeriodLevelsProperty).toString() == key)
        return;
    // Stamped before the request leaves, so calls made while it is under way stop at the check
    // above.
    chart->setProperty(kPeriodLevelsProperty, key);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("symbol"), symbol);

    auto* fetcher = new PanelDataFetcher(this);
    fetcher->runOnNetworkThread();
    // The chart may be deleted before the answer comes; the pointer then reads null, and both
    // handlers allow for that.
    const QPointer<ChartCanvasV3> asker(chart);
    connect(fetcher, &PanelDataFetcher::fetched, this, [fetcher, asker, symbol](const QByteArray& body) {
        fetcher->deleteLater();
        decodePeriodLevelsReply(asker, symbol, body);
    });
    connect(fetcher, &PanelDataFetcher::failed, this, [fetcher, asker, symbol](const QString& reason) {
        qDebug().noquote() << "period-levels fetch failed" << symbol << fetcher->lastStatus() << reason;
        // The next request for this chart asks again.
        if (asker)
            asker->setProperty(kPeriodLevelsProperty, QString());
        fetcher->deleteLater();
    });
    ++contextState->periodLevelFetches;
    fetcher->fetch(QStringLiteral("/api/chart/levels?") + query.query(QUrl::FullyEncoded), kContextFetchTimeoutMs);
}

} // namespace veltrane
