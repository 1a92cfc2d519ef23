// The dealer-gamma feed: which market roots to ask for, one request at a time, the decode
// of each reply into the per-root caches, and the status word a failure leaves. The fan-out
// to the charts is in MainShellWindowChartOverlays.cpp.
#include "shell/MainShellWindow.h"

#include "alerts/AlertsWindow.h"
#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "marketdata/DepthBook.h"
#include "marketdata/MarketRoot.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/Symbols.h"
#include "panels/gamma/GexProfileWindow.h"
#include "profiles/FootprintV2Window.h"
#include "profiles/TpoV2Window.h"
#include "services/AuthManager.h"
#include "services/Logger.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace veltrane {

namespace {

constexpr char kGexPublicPath[] = "/api/gex/public?";
constexpr int kGexFetchTimeoutMs = 45000;
constexpr char kGexSignInWord[] = "Sign in for GEX";
constexpr char kGexOfflineWord[] = "GEX offline";
// A flip that moved less than this is the same flip: no new log line.
constexpr double kGexFlipTolerance = 1e-9;
// After the first, every tenth consecutive failure of a root is logged.
constexpr int kGexFailureLogEvery = 10;
constexpr qint64 kGexMinuteMs = 60000;

struct GexNamedLevelKey {
    const char* key;
    const char* label;  // UTF-8
    int32_t type;
};

// Read in this order; the list keeps it.
constexpr GexNamedLevelKey kGexNamedLevelKeys[] = {
    {"callWall", "CALL WALL", DorizarGexLevel::CallWall},
    {"putWall", "PUT WALL", DorizarGexLevel::PutWall},
    {"gexFlip", "GEX FLIP", DorizarGexLevel::GammaFlip},
    {"maxPain", "MAX PAIN", DorizarGexLevel::MaxPain},
    {"volTrigger", "VOL TRG", DorizarGexLevel::VolTrigger},
    {"emHigh", "EM+", DorizarGexLevel::ExpectedMoveUp},
    {"emLow", "EM\xE2\x88\x92", DorizarGexLevel::ExpectedMoveDown},  // U+2212 minus sign
    {"vannaLevel", "VANNA", DorizarGexLevel::Vanna},
    {"charmLevel", "CHARM", DorizarGexLevel::Charm},
};

struct GexStrikeKey {
    const char* key;
    double GexStrike::*field;
};

// The live feed fills the first fourteen fields; the open interest, vanna and charm stay 0.
constexpr GexStrikeKey kGexStrikeKeys[] = {
    {"strike", &GexStrike::strike},           {"net_gex", &GexStrike::netGex},
    {"call_gex", &GexStrike::callGex},        {"put_gex", &GexStrike::putGex},
    {"call_gex_vol", &GexStrike::callGexVol}, {"put_gex_vol", &GexStrike::putGexVol},
    {"net_gex_vol", &GexStrike::netGexVol},   {"zero_dte_gex", &GexStrike::zeroDteGex},
    {"call_dex", &GexStrike::callDex},        {"put_dex", &GexStrike::putDex},
    {"net_dex", &GexStrike::netDex},          {"call_dex_vol", &GexStrike::callDexVol},
    {"put_dex_vol", &GexStrike::putDexVol},   {"net_dex_vol", &GexStrike::netDexVol},
};

// A finite JSON number; absent members, texts and anything non-finite are none, so no
// unreadable value is ever stored.
std::optional<double> gexNumber(const QJsonValue& value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

double gexNumberOr(const QJsonValue& value, double fallback)
{
    return gexNumber(value).value_or(fallback);
}

// Truncated and saturated to the int range.
int gexWholeNumberOr(const QJsonValue& value, int fallback)
{
    const std::optional<double> number = gexNumber(value);
    if (!number)
        return fallback;
    return int(std::clamp(std::trunc(*number), double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

// "%.2f", or "null" for a value that was not a number.
std::string gexLogNumber(const std::optional<double>& value)
{
    return value ? fmt::format("{:.2f}", *value) : std::string("null");
}

struct GexDecodedReply {
    QString root;
    QList<DorizarGexLevel> levels;
    QList<GexStrike> strikes;
    QList<GexPriorWindow> priors;
    QList<QPointF> topLevels;
    GexSummary summary;
    std::optional<double> flip;
    std::optional<double> callWall;
    std::optional<double> putWall;
};

QList<GexStrike> decodeGexStrikes(const QJsonArray& rows)
{
    QList<GexStrike> strikes;
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        GexStrike strike;
        for (const GexStrikeKey& key : kGexStrikeKeys)
            strike.*key.field = gexNumberOr(row.value(QLatin1String(key.key)), 0.0);
        if (strike.strike > 0)
            strikes.append(strike);
    }
    return strikes;
}

QList<GexPriorWindow> decodeGexPriors(const QJsonArray& windows)
{
    QList<GexPriorWindow> priors;
    for (const QJsonValue& value : windows) {
        const QJsonObject window = value.toObject();
        GexPriorWindow prior;
        prior.minutes = gexWholeNumberOr(window.value(QStringLiteral("windowMin")), 0);
        prior.t = gexNumberOr(window.value(QStringLiteral("t")), 0.0);
        for (const QJsonValue& pointValue : window.value(QStringLiteral("strikes")).toArray()) {
            const QJsonObject point = pointValue.toObject();
            const double strike = gexNumberOr(point.value(QStringLiteral("strike")), 0.0);
            if (strike > 0)
                prior.strikes.append(QPointF(strike, gexNumberOr(point.value(QStringLiteral("net_gex")), 0.0)));
        }
        if (prior.minutes > 0 && !prior.strikes.isEmpty())
            priors.append(prior);
    }
    return priors;
}

QList<QPointF> decodeGexTopLevels(const QJsonArray& levels)
{
    QList<QPointF> points;
    for (const QJsonValue& value : levels) {
        const QJsonObject level = value.toObject();
        const double price = gexNumberOr(level.value(QStringLiteral("price")), 0.0);
        if (price > 0)
            points.append(QPointF(price, gexNumberOr(level.value(QStringLiteral("gamma")), 0.0)));
    }
    return points;
}

GexSummary decodeGexSummary(const QJsonObject& reply)
{
    GexSummary summary;
    summary.regime = reply.value(QStringLiteral("regime")).toString();
    summary.zeroDtePct = gexNumberOr(reply.value(QStringLiteral("zeroDtePct")), -1.0);
    summary.spot = gexNumberOr(reply.value(QStringLiteral("spot")), 0.0);
    summary.updatedAt = reply.value(QStringLiteral("updatedAt")).toString();
    if (const std::optional<double> total = gexNumber(reply.value(QStringLiteral("totalGex")))) {
        summary.totalGex = *total;
        summary.hasTotalGex = true;
    }
    return summary;
}

// Nothing for a body that is no JSON object or names no market.
std::optional<GexDecodedReply> decodeGexReply(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject reply = document.object();
    GexDecodedReply decoded;
    decoded.root = canonicalMarketSymbol(reply.value(QStringLiteral("symbol")).toString());
    if (decoded.root.isEmpty())
        return std::nullopt;
    for (const GexNamedLevelKey& named : kGexNamedLevelKeys) {
        const std::optional<double> price = gexNumber(reply.value(QLatin1String(named.key)));
        if (price && *price > 0)
            decoded.levels.append(DorizarGexLevel{*price, QString::fromUtf8(named.label), named.type});
    }
    decoded.flip = gexNumber(reply.value(QStringLiteral("gexFlip")));
    decoded.callWall = gexNumber(reply.value(QStringLiteral("callWall")));
    decoded.putWall = gexNumber(reply.value(QStringLiteral("putWall")));
    decoded.strikes = decodeGexStrikes(reply.value(QStringLiteral("strikes")).toArray());
    decoded.priors = decodeGexPriors(reply.value(QStringLiteral("strikesPrior")).toArray());
    decoded.topLevels = decodeGexTopLevels(reply.value(QStringLiteral("topLevels")).toArray());
    decoded.summary = decodeGexSummary(reply);
    return decoded;
}

void addGexRoot(QStringList& roots, const QString& symbol)
{
    const QString root = canonicalMarketSymbol(symbol);
    if (!root.isEmpty() && !roots.contains(root))
        roots.append(root);
}

} // namespace

QStringList MainShellWindow::gexRootSet()
{
    QStringList roots;
    if (symbolBus)
        addGexRoot(roots, symbolBus->symbol());
    if (chartCanvas)
        addGexRoot(roots, chartCanvas->symbol());
    if (domV2Window)
        addGexRoot(roots, domV2Window->symbol());
    if (gexProfileWindow)
        addGexRoot(roots, gexProfileWindow->symbol());
    if (footprintV2Window)
        addGexRoot(roots, footprintV2Window->symbol());
    if (tpoV2Window)
        addGexRoot(roots, tpoV2Window->symbol());
    for (const ExtraPanel& entry : std::as_const(extraPanels)) {
        if (const auto* ladder = qobject_cast<const DomV2Window*>(entry.window.data()))
            addGexRoot(roots, ladder->symbol());
        else if (const auto* chart = qobject_cast<const ChartCanvasV3*>(entry.window.data()))
            addGexRoot(roots, chart->symbol());
        else if (const auto* gamma = qobject_cast<const GexProfileWindow*>(entry.window.data()))
            addGexRoot(roots, gamma->symbol());
    }
    // The grid's cells are charts the registry does not hold.
    for (const QPointer<ChartCanvasV3>& chart : std::as_const(fedCharts))
        if (chart)
            addGexRoot(roots, chart->symbol());
    loadGammaArmedSymbols();
    for (const QString& armed : std::as_const(gammaArmedSymbols))
        addGexRoot(roots, armed);
    return roots;
}

void MainShellWindow::startGexCycle(const QStringList& roots)
{
    gexQueue = roots;
    // The priors and top levels of a root that left stay cached; the rest goes.
    for (const QString& root : gexLevelCache.keys()) {
        if (roots.contains(root))
            continue;
        gexLevelCache.remove(root);
        auto feed = gexFeedByRoot.find(root);
        if (feed == gexFeedByRoot.end())
            continue;
        feed->strikes.clear();
        feed->summary = GexSummary{};
    }
    if (!gexFetchInFlight)
        fetchNextGexRoot();
}

void MainShellWindow::fetchNextGexRoot()
{
    if (!gammaLevelsFetcher || gexQueue.isEmpty()) {
        gexFetchInFlight = false;
        return;
    }
    gexFetchInFlight = true;
    gexCurrentRoot = gexQueue.takeFirst();
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("symbol"), gexCurrentRoot);
    gammaLevelsFetcher->fetch(QLatin1String(kGexPublicPath) + query.query(QUrl::FullyEncoded), kGexFetchTimeoutMs);
}

void MainShellWindow::onGammaLevelsReply(const QByteArray& body)
{
    ++gammaLevelReplies;
    const std::optional<GexDecodedReply> reply = decodeGexReply(body);
    if (!reply) {
        logFormat(LogLevel::Warn, "gex {}: unreadable reply ({} bytes) — keeping the cached levels",
                  gexCurrentRoot.toStdString(), body.size());
        fetchNextGexRoot();
        return;
    }
    const QString& root = reply->root;
    const std::string rootText = root.toStdString();
    // The dealer-book alert rules of every armed symbol of this root read the same payload.
    if (alertsWindow)
        alertsWindow->evaluateGammaPayload(QJsonDocument::fromJson(body).object(), depthClockMs());
    gexLevelCache.insert(root, reply->levels);
    gexLastOkMsByRoot.insert(root, contextNowMs());
    if (const int failures = gexFailuresByRoot.value(root); failures > 0) {
        logFormat(LogLevel::Info, "gex {}: fetch recovered after {} failure(s)", rootText, failures);
        gexFailuresByRoot.remove(root);
    }
    const double flip = reply->flip.value_or(0.0);
    if (!gexLastFlipByRoot.contains(root) || std::abs(gexLastFlipByRoot.value(root) - flip) > kGexFlipTolerance) {
        gexLastFlipByRoot.insert(root, flip);
        logFormat(LogLevel::Info, "gex {}: flip {} · regime {} · walls {}/{} · updatedAt {}", rootText,
                  gexLogNumber(reply->flip), reply->summary.regime.toStdString(), gexLogNumber(reply->callWall),
                  gexLogNumber(reply->putWall), reply->summary.updatedAt.toStdString());
    }
    GexFeedState& feed = gexFeedByRoot[root];
    feed.strikes = reply->strikes;
    feed.priors = reply->priors;
    feed.topStrikes = reply->topLevels;
    feed.summary = reply->summary;
    // Only a payload with levels and a spot counts as fresh for the automatic alerts.
    if (!reply->levels.isEmpty() && reply->summary.spot > 0)
        retireStaleGammaAlerts(root, reply->levels);
    // Only a reply with levels says the feed is healthy again.
    if (!reply->levels.isEmpty()) {
        gexStatusText.clear();
        gammaRefreshAsked = false;
        gexLiveSeen = true;
    }
    fanOutGexLevels();
    fetchNextGexRoot();
}

void MainShellWindow::onGammaLevelsFailed(const QString& /*reason*/)
{
    const int status = gammaLevelsFetcher ? gammaLevelsFetcher->lastStatus() : 0;
    if (!gexCurrentRoot.isEmpty()) {
        const int failures = ++gexFailuresByRoot[gexCurrentRoot];
        if (failures == 1 || failures % kGexFailureLogEvery == 0) {
            const auto lastOk = gexLastOkMsByRoot.constFind(gexCurrentRoot);
            const qint64 ageMs = lastOk == gexLastOkMsByRoot.constEnd() ? -1 : contextNowMs() - *lastOk;
            const std::string since = ageMs < 0 ? std::string("no earlier fetch")
                                                : fmt::format("{} min ago", ageMs / kGexMinuteMs);
            logFormat(LogLevel::Warn, "gex {}: fetch failed (status {}, cap {} s, {} in a row) — keeping the levels from {}",
                      gexCurrentRoot.toStdString(), status, kGexFetchTimeoutMs / 1000, failures, since);
        }
    }
    if (status == 401 || status == 403) {
        gexStatusText = QLatin1String(kGexSignInWord);
        // One token refresh per episode; a reply with levels or a new token ends it.
        if (!gammaRefreshAsked && authManager) {
            gammaRefreshAsked = true;
            authManager->refreshNow();
        }
    } else if (status == 0 || status >= 500) {
        gexStatusText = QLatin1String(kGexOfflineWord);
    }
    const QString seedRoot = canonicalSymbol(symbolBus ? symbolBus->symbol() : QString());
    // One seed per market until it fails; its own failure clears the symbol.
    if (!seedRoot.isEmpty() && seedRoot != gammaSeedSymbol) {
        gammaSeedSymbol = seedRoot;
        ++gammaSeedRequests;
    }
    fanOutGexLevels();
    fetchNextGexRoot();
}

} // namespace veltrane
