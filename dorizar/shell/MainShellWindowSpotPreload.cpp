/*
 * Fetches one day of one-minute bars for a symbol and hands their closes to the gamma profile
 * windows as spot history. A request passes the spacing check, runs through a fetcher, is parsed
 * into time-sorted points, and is then stored per root and pushed to the open windows showing that
 * root. The request stamps and the stored histories both live in gammaState, keyed by the symbol
 * as passed in.
 */
#include "shell/MainShellWindow.h"

#include "marketdata/MarketRoot.h"
#include "marketdata/PanelDataFetcher.h"
#include "panels/gamma/GexProfileWindow.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellContextParts.h"
#include "shell/ShellGammaState.h"
#include "shell/ShellMarketDockState.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// A root is preloaded at most once in this span; a failure frees it at once.
constexpr qint64 kSpotPreloadSpacingMs = 55000;
// Bar times at or beyond this (seconds) cannot be held as milliseconds.
constexpr double kLatestBarSeconds = 9.0e15;

QList<QPointF> readSpotPreloadReply(const QByteArray& body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return {};
    QList<QPointF> points;
    for (const QJsonValue& bar : doc.object().value(QStringLiteral("ohlc")).toArray()) {
        const double time = bar.toObject().value(QStringLiteral("time")).toDouble();
        const double close = bar.toObject().value(QStringLiteral("close")).toDouble();
        // A missing or non-numeric field reads as 0, so the tests above zero drop that bar alone
        // and keep the rest. The upper bound keeps the product in range: 9.0e15 s becomes 9.0e18
        // ms, just under the signed 64-bit limit of about 9.22e18.
        if (std::isfinite(time) && std::isfinite(close) && time > 0 && close > 0 && time < kLatestBarSeconds)
            points.append(QPointF(time * 1000.0, close));
    }
    std::sort(points.begin(), points.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    return points;
}

void adoptSpotPreload(MainShellWindow* win, const QString& root, const QList<QPointF>& points)
{
    // An empty or unreadable reply leaves the earlier history in place.
    if (points.isEmpty())
        return;
    win->gammaState->gexSpotHistoryByRoot.insert(root, points);
    // Windows are matched by canonical symbol, so root must already be in that form or no window
    // takes the points.
    if (win->marketDockState->gexProfileWindow && canonicalMarketSymbol(win->marketDockState->gexProfileWindow->symbol()) == root)
        win->marketDockState->gexProfileWindow->adoptSpotHistory(points);
    for (const MainShellWindow::ExtraPanel& entry : win->extraPanels) {
        auto* gamma = qobject_cast<GexProfileWindow*>(entry.window.data());
        // The cast gives null for panels of other kinds, and the docked window is skipped because
        // it was served above.
        if (gamma && gamma != win->marketDockState->gexProfileWindow && canonicalMarketSymbol(gamma->symbol()) == root)
            gamma->adoptSpotHistory(points);
    }
}

} // namespace

void MainShellWindow::preloadChartBars(const QString& symbol)
{
    const qint64 now = contextNowMs(this);
    if (symbol.isEmpty() || now - gammaState->spotPreloadMs.value(symbol, 0) < kSpotPreloadSpacingMs)
        return;
    // Stamped before the fetch, so a repeat call is refused while the reply is pending: after a
    // request at 100000 ms, the next passes from 155000 ms.
    gammaState->spotPreloadMs.insert(symbol, now);
    // Query values are encoded, so no symbol can add a parameter of its own.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("symbol"), symbol);
    query.addQueryItem(QStringLiteral("resolution"), QStringLiteral("1m"));
    query.addQueryItem(QStringLiteral("days"), QStringLiteral("1"));

    auto* fetcher = new PanelDataFetcher(this);
    fetcher->runOnNetworkThread();
    readFetchedOffGuiThread(fetcher, this, readSpotPreloadReply,
                            [this, symbol](const QList<QPointF>& points) { adoptSpotPreload(this, symbol, points); });
    connect(fetcher, &PanelDataFetcher::failed, this, [this, fetcher, symbol](const QString& reason) {
        qDebug().noquote() << "gex session-path fetch failed" << symbol << fetcher->lastStatus() << reason;
        // A later call may preload the root again at once.
        gammaState->spotPreloadMs.remove(symbol);
        fetcher->deleteLater();
    });
    fetcher->fetch(QStringLiteral("/api/chart?") + query.query(QUrl::FullyEncoded), kContextFetchTimeoutMs);
}

} // namespace veltrane
