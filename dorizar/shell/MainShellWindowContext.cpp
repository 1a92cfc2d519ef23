#include "shell/MainShellWindow.h"
#include "shell/ShellGammaState.h"
#include "shell/ShellPrintState.h"

#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "journal/LevelObject.h"
#include "journal/LevelsStore.h"
#include "journal/TradeStore.h"
#include "journal/WatchedFolderImport.h"
#include "marketdata/AverageFillPrice.h"
#include "marketdata/BarFeed.h"
#include "marketdata/LiveChartFetcher.h"
#include "marketdata/MarketRoot.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/Symbols.h"
#include "marketdata/TradeBus.h"
#include "marketdata/WsStreamClient.h"
#include "panels/framework/EconCalendarModel.h"
#include "panels/framework/EconCalendarWindow.h"
#include "panels/framework/IndexMarqueeWidget.h"
#include "panels/gamma/GexProfileWindow.h"
#include "paper/AutoDuza.h"
#include "profiles/FootprintV2Window.h"
#include "profiles/TpoV2Window.h"
#include "replay/SessionRecorder.h"
#include "services/Logger.h"
#include "services/SaveFileCommit.h"
#include "settings/PreferenceKeys.h"
#include "services/AuthManager.h"
#include "services/LoginGate.h"
#include "services/PoolTask.h"
#include "services/SettingsBehind.h"
#include "settings/Preferences.h"
#include "shell/FlowLegsJson.h"
#include "shell/ShellBasketState.h"
#include "shell/ShellChartState.h"
#include "shell/ShellContextState.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellStatusStripState.h"
#include "shell/ShellTradeDockState.h"
#include "shell/TradeOutcomeTags.h"
#include "shell/ShellAutoDuzaState.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellFeedHelpers.h"
#include "shell/ShellOrderHelpers.h"
#include "ui/Fnv1a64.h"
#include "ui/PaintPacer.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "voice/CalloutLog.h"
#include "voice/CrossMarketModel.h"
#include "voice/ShipWatch.h"
#include "voice/SquawkEngine.h"
#include "voice/TradeMilestones.h"
#include "zorevav/OrderEntryWindow.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QSaveFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <QDateTime>
#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QTimer>

#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace veltrane {

namespace {

constexpr char kImportToastTitle[] = "Journal auto-import";
// The account the paper book's fills are journaled under.
constexpr char kPaperAccount[] = "PAPER";
constexpr char kYesterdaysHighName[] = "yesterday's high";
constexpr char kYesterdaysLowName[] = "yesterday's low";
constexpr std::size_t kYesterdayBarCount = 5;

// The dealer-gamma levels the narration calls by name; other kinds stay unsaid.
const char* narratedGammaLevelName(int32_t type)
{
    switch (type) {
    case DorizarGexLevel::CallWall:
        return "the call wall";
    case DorizarGexLevel::PutWall:
        return "the put wall";
    case DorizarGexLevel::GammaFlip:
        return "the gamma flip";
    case DorizarGexLevel::VolTrigger:
        return "the volatility trigger";
    default:
        return nullptr;
    }
}

// The high and low of the last bar day before the newest bar's (UTC days); none without one.
void appendYesterdaysRange(const EngineHandle* engine, const QString& symbol, QList<ShipWatchLevel>& levels)
{
    if (!engine)
        return;
    std::vector<EngineBar> bars;
    try {
        bars = engine->getRecentBars(kYesterdayBarCount, fnv1a64(symbol));
    } catch (const EngineError&) {
        return;
    }
    if (bars.empty())
        return;
    const int64_t lastDay = bars.back().time / 86400;
    const auto previous =
        std::find_if(bars.rbegin(), bars.rend(), [&](const EngineBar& bar) { return bar.time / 86400 < lastDay; });
    if (previous == bars.rend())
        return;
    const int64_t prevDay = previous->time / 86400;
    double high = 0.0;
    double low = 0.0;
    bool seen = false;
    for (const EngineBar& bar : bars) {
        if (bar.time / 86400 != prevDay)
            continue;
        high = seen ? std::max(high, bar.high) : bar.high;
        low = seen ? std::min(low, bar.low) : bar.low;
        seen = true;
    }
    if (low > 0.0) {
        levels.append({high, QString::fromLatin1(kYesterdaysHighName)});
        levels.append({low, QString::fromLatin1(kYesterdaysLowName)});
    }
}
constexpr char kJournalToastTitle[] = "Journal";
constexpr char kUnreadableHeldClosesText[] = "%1 held closes could not be read";

// The chart's once-per-bucket guards of its context requests.
constexpr char kHeatSeedProperty[] = "_heatSeedSym";
constexpr char kHeatSeededSuffix[] = "@ok";
constexpr char kPeriodLevelsProperty[] = "_periodLvlSym";
constexpr qint64 kHeatBucketMs = 300000;
constexpr qint64 kPeriodLevelsBucketMs = 600000;
constexpr qint64 kDayMs = 86400000;
constexpr qint64 kWeekMs = 604800000;
constexpr qint64 kHeatShortSpanMs = 86460000;
constexpr int kHeatShortTimeoutMs = 25000;
constexpr int kHeatLongTimeoutMs = 90000;
constexpr int kContextFetchTimeoutMs = 15000;
// A root is preloaded at most once in this span; a failure frees it at once.
constexpr qint64 kSpotPreloadSpacingMs = 55000;
// Bar times at or beyond this (seconds) cannot be held as milliseconds.
constexpr double kLatestBarSeconds = 9.0e15;
// The film is read from a little before the first entry, so that entry's fill is seen.
constexpr qint64 kFilmLeadMs = 5000;
constexpr char kMoveFitThreadName[] = "vitals-move-fit";
// The profile bars every sign-in refetches besides the owning surfaces' symbols.
constexpr const char* kRefetchTpoSymbols[] = {"NQ", "ES", "AAPL", "SPY"};

// A top of book older than this says nothing about the entry.
constexpr qint64 kEntryBookFreshMs = 30000;
// A gamma summary older than this says nothing about the entry.
constexpr double kEntryGammaFreshMin = 15.0;

QString tradeContextDirection(const JournalTrade& trade)
{
    return trade.direction < 0 ? QStringLiteral("short") : QStringLiteral("long");
}

QJsonObject chartContextJson(const ChartCanvasV3& chart)
{
    return QJsonObject{{"symbol", chart.symbol()}, {"timeframe", chart.timeframe()}};
}

// Drill and replay trades and trades without an account keep no market context.
bool isContextAccount(const QString& account)
{
    const QString trimmed = account.trimmed();
    return !trimmed.isEmpty() && trimmed.compare(QLatin1String("SIM"), Qt::CaseInsensitive) != 0 &&
           !trimmed.contains(QLatin1String("REPLAY"), Qt::CaseInsensitive);
}

// Minutes since the summary's stamp; none for no stamp, an unreadable one or one in the future.
std::optional<double> gammaSummaryAgeMin(const QString& updatedAt, qint64 nowMs)
{
    if (updatedAt.isEmpty())
        return std::nullopt;
    QDateTime stamp = QDateTime::fromString(updatedAt, Qt::ISODateWithMs);
    if (!stamp.isValid())
        stamp = QDateTime::fromString(updatedAt, Qt::ISODate);
    if (!stamp.isValid())
        return std::nullopt;
    const qint64 ageMs = nowMs - stamp.toMSecsSinceEpoch();
    if (ageMs < 0)
        return std::nullopt;
    return double(ageMs) / 60000.0;
}

// Drills and replays stay out of the trader's own record.
bool isDrillOrReplayJournalAccount(const QString& account)
{
    const QString trimmed = account.trimmed();
    return trimmed.isEmpty() || trimmed.compare(QLatin1String("SIM"), Qt::CaseInsensitive) == 0
           || trimmed.contains(QLatin1String("REPLAY"), Qt::CaseInsensitive);
}

QString symbolOnBus(const SymbolBus* bus)
{
    return bus ? bus->symbol() : QString();
}

// A context reply asked for another symbol than the chart now shows belongs to none.
bool contextReplyFitsChart(const ChartCanvasV3& chart, const QString& asked)
{
    return canonicalSymbol(chart.symbol()) == canonicalSymbol(asked);
}

// A recorded-heat reply as read off the GUI thread: a day of episodes for a chart takes
// longer to parse and order than a frame.
struct ContextHeatReply {
    // An object with episodes. Without them nothing was recorded yet: the guard stays on
    // this bucket, so the next bucket asks again.
    bool hasEpisodes = false;
    std::vector<HeatSeedEpisode> episodes;
};

ContextHeatReply readContextHeatReply(const QByteArray& body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    const QJsonArray episodes = doc.object().value(QStringLiteral("episodes")).toArray();
    if (!doc.isObject() || episodes.isEmpty())
        return {};
    return ContextHeatReply{true, DepthHeatStore::prepareSeed(episodes)};
}

// A context reply read on the pool and applied back on the GUI thread: the fetcher stays
// until then, so the request still counts as pending.
template <typename Read, typename Apply>
void readFetchedOffGuiThread(PanelDataFetcher* fetcher, QObject* context, Read read, Apply apply)
{
    QObject::connect(fetcher, &PanelDataFetcher::fetched, context, [fetcher, read, apply](const QByteArray& body) {
        runOnPool(
                     fetcher, [read, body] { return read(body); },
                     [fetcher, apply](const auto& result) {
                fetcher->deleteLater();
                apply(result);
            });
    });
}

QList<QPointF> readSpotPreloadReply(const QByteArray& body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return {};
    QList<QPointF> points;
    for (const QJsonValue& bar : doc.object().value(QStringLiteral("ohlc")).toArray()) {
        const double time = bar.toObject().value(QStringLiteral("time")).toDouble();
        const double close = bar.toObject().value(QStringLiteral("close")).toDouble();
        if (std::isfinite(time) && std::isfinite(close) && time > 0 && close > 0 && time < kLatestBarSeconds)
            points.append(QPointF(time * 1000.0, close));
    }
    std::sort(points.begin(), points.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    return points;
}

void applyContextHeatReply(ChartCanvasV3* chart, const QString& symbol, const ContextHeatReply& reply)
{
    if (!chart || !contextReplyFitsChart(*chart, symbol) || !reply.hasEpisodes)
        return;
    chart->seedPreparedHeatHistory(reply.episodes);
    chart->setProperty(kHeatSeedProperty, symbol + QLatin1String(kHeatSeededSuffix));
}

// A named single-shot child timer, so the kick can be found (and hurried) by name.
void startKick(QObject* owner, const char* name, int delayMs, std::function<void()> action)
{
    auto* timer = new QTimer(owner);
    timer->setObjectName(QLatin1String(name));
    timer->setSingleShot(true);
    timer->setInterval(delayMs);
    QObject::connect(timer, &QTimer::timeout, owner, [timer, action = std::move(action)] {
        timer->deleteLater();
        action();
    });
    timer->start();
}

QString importToastBody(int fills, int roundTrips, const QString& fileName)
{
    // One multi-argument pass: a "%1" inside the file name is never substituted again.
    return QStringLiteral("%1 — %2 fill(s), %3 trade(s)")
        .arg(fileName, QString::number(fills), QString::number(roundTrips));
}

// The chart drawn again for the picture, on the GUI thread as every paint of it is.
QImage drawnBlackBoxChart(ChartCanvasV3& chart, qint64 tradeId)
{
    const QImage image = chart.drawnFrame();
    if (image.isNull())
        logFormat(LogLevel::Error, "black box: the chart gave no image for trade {}", tradeId);
    return image;
}

// Runs `work` (painting of `waiter`'s chart that takes about `expectedMs`) once the paint
// budget has room for it, as the charts' paced frames do: done at once, it landed beside
// the desk's heaviest windows and held the GUI thread for 20-30 ms. Never in the turn that
// asked: a hidden chart's recording and its drawing together took 13 ms. Nothing runs once
// `waiter` is gone. An unknown cost (0) is taken to fill the window's budget.
void whenPaced(QObject* waiter, double expectedMs, const char* name, std::function<void()> work)
{
    const QPointer<QObject> waiting(waiter);
    auto paced = [waiting, work = std::move(work)] {
        if (waiting.isNull())
            return;
        work();
        PaintPacer::instance().painted(waiting);
    };
    // A timer, not a posted call: the loop runs a round of posted calls and then its
    // timers in one turn, and the drawing posted from the recording landed in the same one.
    if (PaintPacer::instance().claim(waiter, expectedMs > 0 ? expectedMs : PaintPacer::kBudgetMs, paced))
        startKick(waiter, name, 0, paced);
}

void drawWhenPaced(QObject* waiter, const ChartCanvasV3& chart, std::function<void()> draw)
{
    whenPaced(waiter, chart.perf.expectedFullRenderMs, "blackBoxDraw", std::move(draw));
}

// Hands `done` the main chart as the trader saw it when the trip closed, once. The frame
// on screen when there is one: drawing the chart again took 12-19 ms of the GUI thread
// at every close. Between a resize and its next paint there is none, and that paint is
// a frame or two away, and a chart that shows none within `frameWaitMs` is drawn then; a
// hidden or GL chart is drawn after the close returns, not inside it (a hidden chart's
// first drawing took 8 ms of the desk's first fill), a hidden one once its main layer has
// been made on the pool; that recording and either drawing wait for room in the paint
// budget. A chart deleted while waiting gives no image, and the context is still kept.
void takeBlackBoxChart(ChartCanvasV3& chart, qint64 tradeId, int frameWaitMs, std::function<void(const QImage&)> done)
{
    const QImage shown = chart.presentedFrame();
    if (!shown.isNull()) {
        done(shown);
        return;
    }
    auto answered = std::make_shared<bool>(false);
    auto answer = [answered, done = std::move(done)](const QImage& image) {
        if (std::exchange(*answered, true))
            return;
        done(image);
    };
    auto* waiter = new QObject(&chart);
    QObject::connect(waiter, &QObject::destroyed, [answer] { answer(QImage()); });
    QObject::connect(&chart, &ChartCanvasV3::framePresented, waiter, [waiter, &chart, answer] {
        const QImage frame = chart.presentedFrame();
        if (frame.isNull())
            return;
        answer(frame);
        waiter->deleteLater();
    });
    const auto drawAndAnswer = [waiter, &chart, tradeId, answer] {
        answer(drawnBlackBoxChart(chart, tradeId));
        waiter->deleteLater();
    };
    if (chart.presentsRasterFrames()) {
        QTimer::singleShot(frameWaitMs, waiter,
                           [waiter, &chart, drawAndAnswer] { drawWhenPaced(waiter, chart, drawAndAnswer); });
        return;
    }
    // A chart on no screen gets its main layer made on the pool first: rasterised within
    // the draw, it was most of a hidden chart's 15 ms at the desk's first close. Recording
    // its layers for that took 2-3.5 ms, and beside the ladder's frame after a burst of
    // prints it held the loop past a frame: it waits for room in the budget too.
    const QPointer<QObject> waiting(waiter);
    const double recordingMs = chart.perf.expectedRecordingFrameMs > 0
                                   ? chart.perf.expectedRecordingFrameMs + chart.perf.recordingFrameSpreadMs
                                   : 0;
    // A claim of its own, so that the drawing never joins the recording's window as the
    // same owner painting again.
    whenPaced(new QObject(waiter), recordingMs, "blackBoxRecord", [waiting, &chart, drawAndAnswer] {
        chart.prepareOffscreenDraw([waiting, &chart, drawAndAnswer] {
            if (!waiting.isNull())
                drawWhenPaced(waiting, chart, drawAndAnswer);
        });
    });
}

// "trade_<id>.png" in `folder`, on a pool thread; empty (and an ERROR logged) when it
// could not be written.
QString writeBlackBoxPng(const QImage& image, const QString& folder, qint64 tradeId)
{
    if (!QDir().mkpath(folder)) {
        logFormat(LogLevel::Error, "black box: cannot make the folder {}", folder.toStdString());
        return {};
    }
    const QString path = QDir(folder).filePath(QStringLiteral("trade_%1.png").arg(tradeId));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !commitSaveFile(file, "writeBlackBoxPng")) {
        logFormat(LogLevel::Error, "black box: cannot write {}: {}", path.toStdString(), file.errorString().toStdString());
        return {};
    }
    return path;
}

// Keeps the context, with the picture written on a pool thread when there is one.
void storeBlackBox(qint64 tradeId, const QString& contextJson, const QImage& image)
{
    TradeStore& store = TradeStore::instance();
    if (image.isNull()) {
        store.setCaptureContext(tradeId, {}, contextJson);
        return;
    }
    // Encoding and syncing the PNG takes longer than a frame: the store hears of the
    // capture once the file is written, or failed to be.
    runOnPool(
        &store, [image, folder = TradeStore::blackboxDir(), tradeId] { return writeBlackBoxPng(image, folder, tradeId); },
        [tradeId, contextJson](const QString& path) {
            TradeStore::instance().setCaptureContext(tradeId, path.isEmpty() ? QStringList() : QStringList{path},
                                                     contextJson);
        });
}

// A value the journal could not fill (NaN) is no value.
double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

std::optional<TradeMilestones::ClosedTrade> milestoneTradeFromJournal(qint64 id)
{
    JournalTrade trade;
    if (!TradeStore::instance().tradeById(id, trade))
        return std::nullopt;
    MilestoneTrade summary;
    summary.date = QDateTime::fromMSecsSinceEpoch(trade.closeMs).date();
    summary.net = finiteOrZero(trade.netPnl);
    summary.hasR = std::isfinite(trade.rMultiple) && std::isfinite(trade.initialRisk) && trade.initialRisk > 0.0;
    summary.rMultiple = summary.hasR ? trade.rMultiple : 0.0;
    summary.risk = summary.hasR ? trade.initialRisk : 0.0;
    summary.hasStop = std::isfinite(trade.plannedStop) && trade.plannedStop > 0.0;
    summary.stop = summary.hasStop ? trade.plannedStop : 0.0;
    summary.hasTarget = std::isfinite(trade.plannedTarget) && trade.plannedTarget > 0.0;
    summary.target = summary.hasTarget ? trade.plannedTarget : 0.0;
    summary.exitPrice = finiteOrZero(averageFillPrice(trade.exitFills));
    summary.direction = trade.direction;
    return TradeMilestones::ClosedTrade{trade.account, trade.closeMs, summary};
}

// The process-wide store and squawk box keep the milestones' connections for the run,
// whichever window attached them.
void attachMilestonesOnce()
{
    TradeMilestones& milestones = TradeMilestones::instance();
    if (milestones.attached())
        return;
    milestones.setAttached(true);
    milestones.setTradeLoader(&milestoneTradeFromJournal);
    TradeStore* store = &TradeStore::instance();
    QObject::connect(store, &TradeStore::tradeClosed, store,
                     [](qint64 tradeId) { TradeMilestones::instance().onTradeClosed(tradeId); });
    SquawkEngine* squawk = &SquawkEngine::instance();
    QObject::connect(squawk, &SquawkEngine::sessionMarkReached, squawk,
                     [](const QString& mark) { TradeMilestones::instance().onSessionMark(mark); });
}

// Only a level the market has touched says something about the trader's entry: its price,
// and a zone's other edge too.
QList<double> outcomeLevelPrices(const QList<LevelObject>& touched)
{
    QList<double> prices;
    for (const LevelObject& level : touched) {
        if (level.price1 > 0)
            prices.append(level.price1);
        if (level.kind == LevelObject::kZone && level.price2 > 0)
            prices.append(level.price2);
    }
    return prices;
}

// Adds each outcome tag the trade lacks; a trade gone meanwhile gets none and makes no tag.
// A tag the journal lacks is made by its writer and put on the trade once it landed.
void tagTradeOutcome(qint64 tradeId, const QStringList& names)
{
    TradeStore& store = TradeStore::instance();
    if (names.isEmpty() || !store.tradeById(tradeId))
        return;
    for (const QString& name : names)
        store.addTagNamed(tradeId, name, kOutcomeTagKind, outcomeTagColorIndex(name));
}

// A reply for a symbol the chart no longer shows is dropped.
void decodePeriodLevelsReply(class ChartCanvasV3* chart, const QString& symbol, const QByteArray& body);
void adoptSpotPreload(MainShellWindow* win, const QString& root, const QList<QPointF>& points);

} // namespace

// -- the wiring, in the start-up's order --

void wireJournalStore(MainShellWindow* win)
{
    TradeStore* store = &TradeStore::instance();
    QObject::connect(store, &TradeStore::tradeClosed, win, [win](qint64 tradeId) {
        win->captureBlackBox(tradeId);
        win->classifyTradeOutcome(tradeId);
        if (win->tradeDockState->orderEntryWindow)
            win->tradeDockState->orderEntryWindow->scheduleEdgeRefresh();
    });
    QObject::connect(store, &TradeStore::tradeOpened, win,
            [win](qint64 tradeId) { win->captureEntryContext(tradeId, win->evaluateCockpitVitals(tradeId, true)); });
    QObject::connect(store, &TradeStore::tradeUpdated, win, [win](qint64 tradeId) {
        if (win->evaluatedSizes.contains(tradeId))
            win->evaluateCockpitVitals(tradeId, false);
    });
    QObject::connect(store, &TradeStore::tradeIdChanged, win, [win](qint64 oldId, qint64 newId) {
        // Without a target there is nothing to follow; a re-keyed id 0 must not become one.
        if (win->dictationTargetTradeId != 0 && win->dictationTargetTradeId == oldId)
            win->dictationTargetTradeId = newId;
    });

    QObject::connect(store, &TradeStore::heldClosesUnreadable, win, [](int count) {
        ToastManager::instance().showToast(ToastManager::Warning, translate(QString::fromLatin1(kJournalToastTitle)),
                                           translate(QString::fromLatin1(kUnreadableHeldClosesText)).arg(count));
    });

    WatchedFolderImport* importer = &WatchedFolderImport::instance();
    QObject::connect(importer, &WatchedFolderImport::filesImported, win,
            [](int fills, int roundTrips, int /*duplicates*/, const QString& fileName) {
                ToastManager::instance().showToast(ToastManager::Fill, QString::fromLatin1(kImportToastTitle),
                                                   importToastBody(fills, roundTrips, fileName));
            });
    const QString folder =
        settingValue(QLatin1String(WatchedFolderImport::kFolderSettingsKey), QString()).toString();
    if (folder.isEmpty())
        return;
    importer->restoreFolder(folder);
    importer->rearmWatcher();
    importer->scanSoon();
}

// Runs before the keychain restore: a restored session reaches these handlers while the
// workspace is not ready, so it leaves the refetch owed to the deferred start-up work.
void wireSignIn(MainShellWindow* win)
{
    if (!win->authManager)
        return;
    auto* gate = new LoginGate(win, &translate);
    win->stripState->loginGate = gate;
    QObject::connect(gate, &LoginGate::signInRequested, win, &MainShellWindow::onSignInToVeltrane);
    QObject::connect(gate, &LoginGate::quitRequested, qApp, &QCoreApplication::quit);
    QObject::connect(gate, &LoginGate::manualCodeSubmitted, win, [win](const QString& code) {
        auto* shownGate = qobject_cast<LoginGate*>(win->stripState->loginGate.data());
        if (!win->authManager || !shownGate)
            return;
        const QString message = win->authManager->signInWithCode(code);
        if (!message.isEmpty())
            shownGate->showError(message);
    });
    // Every way in or out (browser, pasted code, restore, refresh, sign-out) changes the token.
    QObject::connect(win->authManager, &AuthManager::tokenChanged, win, [win] { syncLoginGate(win); });
    if (win->chartFetcher) {
        QObject::connect(win->chartFetcher, &LiveChartFetcher::authStale, win->authManager, &AuthManager::refreshNow);
        // A signed-in user is owed real-time history: a delayed reply means the session degraded.
        QObject::connect(win->authManager, &AuthManager::tokenChanged, win->chartFetcher,
                [fetcher = win->chartFetcher](const QString& token) { fetcher->expectLive = !token.isEmpty(); });
    }
    QObject::connect(win->authManager, &AuthManager::signedInChanged, win, [win](bool signedIn, const QString& /*role*/) {
        if (!signedIn) {
            win->contextState->refetchOwed = true;
            return;
        }
        // A session restored from the keychain is owed to the deferred start-up work, as when
        // it was restored before the workspace was ready.
        if (win->workspaceReady && !win->authManager->restoringFromKeychain())
            win->refetchSymbolSurfaces();
    });
    QObject::connect(win->authManager, &AuthManager::accessTokenRefreshed, win, [win] {
        // A session restored from the keychain is owed to the deferred start-up work, as when
        // it was restored before the workspace was ready.
        if (win->workspaceReady && !win->authManager->restoringFromKeychain())
            win->refetchSymbolSurfaces();
    });
}

void wireNarration(MainShellWindow* win)
{
    auto* ship = new ShipWatch(win);
    win->contextState->shipWatch = ship;
    // The narration models take each batch as it is emitted, before the queued consumers;
    // without a trade bus the narration hears the stream's prints one by one.
    if (win->tradeBus)
        QObject::connect(win->tradeBus, &TradeBus::tradesReceived, ship, &ShipWatch::onTrades, Qt::DirectConnection);
    else if (win->streamClient)
        QObject::connect(win->streamClient.data(), &WsStreamClient::tradeReceived, ship, &ShipWatch::onTrade);
    if (win->streamClient)
        QObject::connect(win->streamClient.data(), &WsStreamClient::depthBookReceived, ship, &ShipWatch::onDepthBook);

    auto* cross = new CrossMarketModel(win);
    win->contextState->crossMarketModel = cross;
    if (win->tradeBus)
        QObject::connect(win->tradeBus, &TradeBus::tradesReceived, cross, &CrossMarketModel::ingestTrades);
    cross->setFocus(win->activeSymbol());
    win->feedShipWatchLevels(win->activeSymbol());
    if (win->symbolBus)
        QObject::connect(win->symbolBus, &SymbolBus::symbolChanged, win, [win] { win->feedShipWatchLevels(win->activeSymbol()); });

    win->contextState->econCalendarFetcher = new PanelDataFetcher(win);
    win->statementsFetcher = new PanelDataFetcher(win);
    QObject::connect(win->contextState->econCalendarFetcher, &PanelDataFetcher::fetched, win, &MainShellWindow::onEconCalendarFetched);
    ensureHeadlinesFetcher(win);
    QObject::connect(win->statementsFetcher, &PanelDataFetcher::fetched, win, &MainShellWindow::onStatementsFetched);
    win->contextState->narrationPollTimer = new QTimer(win);
    win->contextState->narrationPollTimer->setInterval(ShellContextState::kNarrationPollMs);
    QObject::connect(win->contextState->narrationPollTimer, &QTimer::timeout, win, &MainShellWindow::pollMarketNarration);
    win->contextState->narrationPollTimer->start();
}

namespace {

void onGammaSeedReply(MainShellWindow* win, const QByteArray& /*body*/)
{
    ++win->contextState->gammaSeedReplies;
}

} // namespace

void wireContextKicks(MainShellWindow* win)
{
    win->contextState->gammaLevelsFetcher = new PanelDataFetcher(win);
    QObject::connect(win->contextState->gammaLevelsFetcher, &PanelDataFetcher::fetched, win,
                     [win](const QByteArray& body) { onGexFetched(win, body); });
    QObject::connect(win->contextState->gammaLevelsFetcher, &PanelDataFetcher::failed, win,
                     [win](const QString& reason) { onGammaLevelsFailed(win, reason); });
    win->contextState->gammaSeedFetcher = new PanelDataFetcher(win);
    QObject::connect(win->contextState->gammaSeedFetcher, &PanelDataFetcher::fetched, win,
                     [win](const QByteArray& body) { onGammaSeedReply(win, body); });
    // A failed seed may be asked again by the next failure of the live levels.
    QObject::connect(win->contextState->gammaSeedFetcher, &PanelDataFetcher::failed, win, [win] { win->contextState->gammaSeedSymbol.clear(); });
    win->contextState->contextRefreshTimer = new QTimer(win);
    win->contextState->contextRefreshTimer->setInterval(ShellContextState::kContextRefreshMs);
    QObject::connect(win->contextState->contextRefreshTimer, &QTimer::timeout, win, &MainShellWindow::refreshSymbolContext);
    win->contextState->contextRefreshTimer->start();

    if (win->symbolBus)
        QObject::connect(win->symbolBus, &SymbolBus::symbolChanged, win, &MainShellWindow::refreshSymbolContext);
    if (win->authManager)
        QObject::connect(win->authManager, &AuthManager::tokenChanged, win, [win] {
            win->contextState->gammaRefreshAsked = false;
            win->refreshSymbolContext();
        });
    startKick(win, "contextRefreshKick", ShellContextState::kContextRefreshKickMs, [win] { win->refreshSymbolContext(); });
    startKick(win, "chartContextKick", ShellContextState::kChartContextKickMs, [win] {
        if (!win->chartCanvas || win->chartCanvas->symbol().isEmpty())
            return;
        const QString symbol = win->chartCanvas->symbol();
        win->fetchDepthHeatHistory(win->chartCanvas, symbol);
        win->fetchPeriodLevels(win->chartCanvas, symbol);
    });
    if (win->authManager)
        QObject::connect(win->authManager, &AuthManager::tokenChanged, win, &MainShellWindow::onChartSymbolContext);
    if (win->tradeBus)
        QObject::connect(win->tradeBus, &TradeBus::tradesReceived, win, &MainShellWindow::onTradeTickContext,
                Qt::QueuedConnection);
}

void wireJournalFollowUps(MainShellWindow* win)
{
    TradeStore::instance().importLegacyEntries();
    restoreSavedPaperBooks(win);
    attachMilestonesOnce();
    if (settingValue(QLatin1String(kAutoDuzaArmedSetting), false).toBool())
        startKick(win, "autoDuzaKick", ShellContextState::kAutoDuzaKickMs, [win] { win->ensureAutoDuza(); });
}

// -- the close-time trade context --

namespace {

// The trade context at the close, all but the trader's levels.
QJsonObject tradeContextWithoutLevels(MainShellWindow* win, const JournalTrade& trade)
{
    QJsonObject ctx{{"v", 2},
                    {"capturedMs", contextNowMs(win)},
                    {"symbol", trade.symbol},
                    {"account", trade.account},
                    {"direction", tradeContextDirection(trade)},
                    {"qty", trade.qtyMax},
                    {"netPnl", trade.netPnl},
                    {"openMs", double(trade.openMs)},
                    {"closeMs", double(trade.closeMs)}};
    if (win->chartCanvas)
        ctx.insert(QStringLiteral("chart"), chartContextJson(*win->chartCanvas));

    const QString root = canonicalMarketSymbol(trade.symbol);
    const QList<DorizarGexLevel> gex =
        root.isEmpty() ? QList<DorizarGexLevel>{} : win->gammaState->gexLevelCache.value(root);
    if (!gex.isEmpty()) {
        QJsonArray walls;
        for (const DorizarGexLevel& level : gex)
            walls.append(QJsonObject{{"label", level.label}, {"price", level.price}, {"kind", int(level.type)}});
        ctx.insert(QStringLiteral("gex"), QJsonObject{{"symbol", root}, {"walls", walls}});
    }
    if (win->basketState->mag7Tracker && win->basketState->mag7Tracker->hasPrints())
        ctx.insert(QStringLiteral("mag7"), flowLegsJson(*win->basketState->mag7Tracker));
    if (win->basketState->eurexTracker && win->basketState->eurexTracker->hasPrints())
        ctx.insert(QStringLiteral("eurex"), flowLegsJson(*win->basketState->eurexTracker));
    return ctx;
}

// The symbols whose levels the context carries, in the order they are searched.
QStringList tradeContextLevelSymbols(const MainShellWindow* win, const JournalTrade& trade)
{
    const QString chartSymbol = win->chartCanvas ? win->chartCanvas->symbol() : QString();
    QStringList symbols{trade.symbol};
    if (!chartSymbol.isEmpty() && !symbols.contains(chartSymbol, Qt::CaseInsensitive))
        symbols.append(chartSymbol);
    return symbols;
}

// `levels` symbol by symbol as the "levels" array, left out when there are none.
void insertTradeContextLevels(QJsonObject& ctx, const QList<LevelObject>& levels)
{
    QJsonArray written;
    QSet<int64_t> ids;
    for (const LevelObject& level : levels) {
        // One level returned for both symbols is written once; unsaved ones never merge.
        if (level.id != 0 && ids.contains(level.id))
            continue;
        if (level.id != 0)
            ids.insert(level.id);
        QJsonObject entry{{"kind", level.kind}, {"price1", level.price1}};
        if (level.kind != LevelObject::kPlainLevel)
            entry.insert(QStringLiteral("price2"), level.price2);
        if (!level.note.isEmpty())
            entry.insert(QStringLiteral("note"), level.note);
        written.append(entry);
    }
    if (!written.isEmpty())
        ctx.insert(QStringLiteral("levels"), written);
}

// A closed trade's black box while its levels are read and its picture taken.
struct PendingBlackBox {
    qint64 tradeId = 0;
    QJsonObject context;
    std::optional<QList<LevelObject>> levels;
    std::optional<QImage> image;
    QMetaObject::Connection follow;
};

// Stores the black box once both halves are in.
void storeBlackBoxWhenComplete(PendingBlackBox& box)
{
    if (!box.levels || !box.image)
        return;
    QObject::disconnect(box.follow);
    insertTradeContextLevels(box.context, *box.levels);
    storeBlackBox(box.tradeId, QString::fromUtf8(QJsonDocument(box.context).toJson(QJsonDocument::Compact)),
                  *box.image);
}

} // namespace

// -- the journal's trades --

void MainShellWindow::captureBlackBox(qint64 tradeId)
{
    TradeStore& store = TradeStore::instance();
    JournalTrade trade;
    if (tradeId <= 0 || !store.tradeById(tradeId, trade) || isDrillOrReplayJournalAccount(trade.account))
        return;
    auto box = std::make_shared<PendingBlackBox>();
    box->tradeId = tradeId;
    box->context = tradeContextWithoutLevels(this, trade);

    // The journal hands the entry picture over once, for the trip it closed last.
    QString entryText;
    bool restoredWithoutEntry = false;
    if (store.lastClosedId() == tradeId) {
        entryText = store.lastClosedEntryJson();
        restoredWithoutEntry = store.lastClosedEntryMissing();
        store.resetLastClosed();
    }
    if (!entryText.isEmpty())
        box->context.insert(QStringLiteral("entry"), QJsonDocument::fromJson(entryText.toUtf8()).object());
    else if (restoredWithoutEntry)
        box->context.insert(QStringLiteral("entry"),
                            QJsonObject{{QStringLiteral("unavailable"), true}, {QStringLiteral("reason"), QStringLiteral("restart")}});

    // Everything else is as at the close; the levels are read off the GUI thread and the
    // picture may wait for a frame. The journal may give the trade another id meanwhile
    // (a refused write): the black box follows it.
    box->follow = connect(&store, &TradeStore::tradeIdChanged, this, [box](qint64 oldId, qint64 newId) {
        if (box->tradeId == oldId)
            box->tradeId = newId;
    });
    LevelsStore::instance().levelsAsync(this, tradeContextLevelSymbols(this, trade),
                                        [this, box](const QList<LevelObject>& levels) {
                                            box->levels = levels;
                                            storeBlackBoxWhenComplete(*box);
                                            ++contextState->blackBoxLevelReadsLanded;
                                        });
    // The context is kept even when no image could be made.
    if (!chartCanvas) {
        box->image = QImage();
        return;
    }
    takeBlackBoxChart(*chartCanvas, tradeId, contextState->blackBoxFrameWaitMs, [box](const QImage& image) {
        box->image = image;
        storeBlackBoxWhenComplete(*box);
    });
}

void MainShellWindow::classifyTradeOutcome(qint64 tradeId)
{
    TradeStore& store = TradeStore::instance();
    JournalTrade trade;
    if (tradeId <= 0 || !store.tradeById(tradeId, trade) || isDrillOrReplayJournalAccount(trade.account))
        return;

    const QString root = canonicalMarketSymbol(trade.symbol);
    QList<double> walls;
    if (!root.isEmpty())
        for (const DorizarGexLevel& level : gammaState->gexLevelCache.value(root))
            if (std::isfinite(level.price) && level.price > 0)
                walls.append(level.price);

    QStringList searched = {trade.symbol, root};
    const QString chartSymbol = chartCanvas ? chartCanvas->symbol() : QString();
    if (!chartSymbol.isEmpty() && !searched.contains(chartSymbol, Qt::CaseInsensitive))
        searched.append(chartSymbol);

    // The levels are read off the GUI thread; the trade, walls and tick are those of the
    // close. The journal may give the trade another id meanwhile (a refused write): the
    // tags follow it.
    ++contextState->tradeOutcomeReads;
    const auto id = std::make_shared<qint64>(tradeId);
    const QMetaObject::Connection follow =
        connect(&store, &TradeStore::tradeIdChanged, this, [id](qint64 oldId, qint64 newId) {
            if (*id == oldId)
                *id = newId;
        });
    const double tick = tickSizeForSymbol(trade.symbol);
    LevelsStore::instance().touchedLevelsAsync(
        this, searched, [this, id, follow, trade, walls, tick](const QList<LevelObject>& touched) {
            disconnect(follow);
            tagTradeOutcome(*id, classifyVitalsOutcome(trade, walls, outcomeLevelPrices(touched), tick));
            ++contextState->tradeOutcomeReadsLanded;
        });
}

QStringList MainShellWindow::evaluateCockpitVitals(qint64 tradeId, bool atEntry)
{
    // The vitals only state: every refusal is silent.
    TradeStore& store = TradeStore::instance();
    if (store.isImporting() || !settingValue(QLatin1String(kRiskVitalsEnabledKey), true).toBool())
        return {};
    if (autoDuzaState->autoDuza && settingValue(QLatin1String(kAutoDuzaArmedSetting), false).toBool())
        return {};
    JournalTrade trade;
    if (!store.tradeById(tradeId, trade) || trade.closeMs >= 1 || !isVitalsCountedAccount(trade))
        return {};
    const qint64 now = contextNowMs(this);
    if (atEntry ? now - trade.openMs > kVitalsEntryWindowMs : !(trade.qtyMax > evaluatedSizes.value(tradeId, 0.0)))
        return {};
    const qint64 dayStart = tradeDayStartMs(now);
    const auto tradeDay = [](int64_t ms) { return newYorkTradeDate(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)); };
    const QDate today = tradeDay(now);
    if (today != baselineDate) {
        evaluatedSizes.clear();
        moveCounts.clear();
    }
    evaluatedSizes.insert(tradeId, trade.qtyMax);

    const VitalsJournalRead read = readVitalsJournal(store, dayStart, today == baselineDate, baselineHistoryCount);
    const int history = read.historyCount;
    const bool recompute = read.withHistory;
    const VitalsTripSet trips = collectVitalsTrips(read.trades, tradeId, dayStart, today, tradeDay, recompute);
    if (recompute) {
        vitalsBaseline = computeVitalsBaseline(trips.history);
        baselineDate = today;
        baselineHistoryCount = history;
        scheduleVitalsMoveFit(trips.history, dayStart, today);
        logFormat(LogLevel::Info, "Cockpit vitals baseline: {} trades over {} sessions, median gap {:.1f} min{}",
                  vitalsBaseline.trades, vitalsBaseline.sessions, vitalsBaseline.medianGapMin,
                  hasVitalsHistory(vitalsBaseline) ? "" : " (not enough history: nothing is stated)");
    }
    const QStringList lines = vitalsSizeAndCadenceLines(vitalsBaseline, trips.today, trips.currentIndex, atEntry,
                                                        [](const QString& english) { return translate(english); });
    showVitalsLines(lines);
    return lines;
}

// -- the market picture around a trade --

QJsonObject MainShellWindow::buildEntryContext(const JournalTrade& trade)
{
    const qint64 now = contextNowMs(this);
    const double entryPx = averageFillPrice(trade.entryFills);
    QJsonObject ctx{{"capturedMs", now},
                    {"entryPx", entryPx},
                    {"direction", tradeContextDirection(trade)},
                    {"openMs", double(trade.openMs)}};
    const QString chartSymbol = chartCanvas ? chartCanvas->symbol() : QString();
    if (chartCanvas)
        ctx.insert(QStringLiteral("chart"), chartContextJson(*chartCanvas));

    QStringList candidates{trade.symbol.toUpper()};
    if (!chartSymbol.isEmpty() && !candidates.contains(chartSymbol.toUpper()))
        candidates.append(chartSymbol.toUpper());
    for (const QString& candidate : std::as_const(candidates)) {
        const auto top = printState->depthTopSummaries.constFind(candidate);
        if (top == printState->depthTopSummaries.constEnd() || top->levels < 1 || top->bidTopN + top->askTopN <= 0)
            continue;
        if (now - top->receivedMs > kEntryBookFreshMs)
            continue;
        const double imbalance = (top->bidTopN - top->askTopN) / (top->bidTopN + top->askTopN);
        ctx.insert(QStringLiteral("book"), QJsonObject{{"bidTopN", top->bidTopN},
                                                       {"askTopN", top->askTopN},
                                                       {"levels", top->levels},
                                                       {"imbalance", std::round(imbalance * 1000.0) / 1000.0},
                                                       {"ageMs", double(now - top->receivedMs)}});
        break;
    }

    if (marketDockState->econCalendarWindow) {
        const EconEvent* next = nullptr;
        qint64 nextMs = 0;
        for (const EconEvent& row : marketDockState->econCalendarWindow->model()->events()) {
            if (!row.time.isValid())
                continue;
            const qint64 at = row.time.toMSecsSinceEpoch();
            if (at > now && (!next || at < nextMs)) {
                next = &row;
                nextMs = at;
            }
        }
        if (next) {
            QJsonObject econ{{"tMinusMin", double((nextMs - now) / 60000)}, {"name", next->name}};
            if (!next->country.isEmpty())
                econ.insert(QStringLiteral("country"), next->country);
            econ.insert(QStringLiteral("importance"), next->importance);
            ctx.insert(QStringLiteral("econ"), econ);
        }
    }

    const QString root = canonicalMarketSymbol(trade.symbol);
    if (root.isEmpty())
        return ctx;
    const QList<DorizarGexLevel> levels = gammaState->gexLevelCache.value(root);
    if (!levels.isEmpty()) {
        QJsonArray walls;
        for (const DorizarGexLevel& level : levels)
            walls.append(QJsonObject{{"label", level.label}, {"price", level.price}});
        ctx.insert(QStringLiteral("gexWalls"), walls);
    }

    const auto feed = gammaState->gexFeedByRoot.constFind(root);
    const GexSummary summary = feed == gammaState->gexFeedByRoot.constEnd() ? GexSummary{} : feed->summary;
    const std::optional<double> ageMin = gammaSummaryAgeMin(summary.updatedAt, now);
    if (!ageMin || *ageMin > kEntryGammaFreshMin)
        return ctx;
    QJsonObject gamma;
    const QString regime = summary.regime.toLower();
    if (regime == QLatin1String("positive") || regime == QLatin1String("negative"))
        gamma.insert(QStringLiteral("regime"), regime);
    if (summary.zeroDtePct >= 0)
        gamma.insert(QStringLiteral("zeroDtePct"), summary.zeroDtePct);
    if (entryPx > 0) {
        std::optional<double> nearest;
        for (const DorizarGexLevel& level : levels) {
            if ((level.type != DorizarGexLevel::CallWall && level.type != DorizarGexLevel::PutWall) || level.price <= 0)
                continue;
            const double distance = std::abs(entryPx - level.price);
            if (!nearest || distance < *nearest)
                nearest = distance;
        }
        if (nearest)
            gamma.insert(QStringLiteral("wallDistPts"), *nearest);
    }
    if (!gamma.isEmpty()) {
        gamma.insert(QStringLiteral("ageMin"), *ageMin);
        ctx.insert(QStringLiteral("gamma"), gamma);
    }
    return ctx;
}

void MainShellWindow::captureEntryContext(qint64 tradeId, const QStringList& vitalsLines)
{
    JournalTrade trade;
    if (!TradeStore::instance().tradeById(tradeId, trade))
        return;
    if (!isContextAccount(trade.account))
        return;
    QJsonObject ctx = buildEntryContext(trade);
    if (!vitalsLines.isEmpty())
        ctx.insert(QStringLiteral("vitals"), QJsonArray::fromStringList(vitalsLines));
    TradeStore::instance().setOpenTripEntryJson(
        tradeId, QString::fromUtf8(QJsonDocument(ctx).toJson(QJsonDocument::Compact)));
}

QJsonObject MainShellWindow::captureTradeContext(const JournalTrade& trade)
{
    QJsonObject ctx = tradeContextWithoutLevels(this, trade);
    QList<LevelObject> levels;
    for (const QString& symbol : tradeContextLevelSymbols(this, trade))
        levels += LevelsStore::instance().forSymbol(symbol);
    insertTradeContextLevels(ctx, levels);
    return ctx;
}

// -- market context and narration --

void MainShellWindow::refetchSymbolSurfaces()
{
    // Once per sign-in: a token refresh between two sign-ins finds nothing owed.
    if (!contextState->refetchOwed)
        return;
    contextState->refetchOwed = false;
    ++contextState->surfaceRefetches;
    // Every surface that owns a symbol, once per instrument.
    QSet<QString> symbols;
    const TpoV2Window* tpo = marketDockState->tpoV2Window;
    const FootprintV2Window* footprint = marketDockState->footprintV2Window;
    const QString owned[] = {symbolOnBus(symbolBus), chartCanvas ? chartCanvas->symbol() : QString(),
                             tpo ? tpo->symbol() : QString(), footprint ? footprint->symbol() : QString()};
    for (const QString& symbol : owned) {
        if (const QString canonical = canonicalSymbol(symbol); !canonical.isEmpty())
            symbols.insert(canonical);
    }
    if (chartFetcher) {
        for (const QString& symbol : std::as_const(symbols))
            chartFetcher->fetchTpo(symbol);
        for (const char* symbol : kRefetchTpoSymbols)
            chartFetcher->fetchTpo(QString::fromLatin1(symbol));
    }
    if (barFeed) {
        for (const QString& symbol : std::as_const(symbols))
            barFeed->watchSymbol(symbol);
    }
    // Ladders made before the sign-in could fetch nothing of their session.
    forEachLadder(this, [](DomV2Window& ladder) { ladder.fetchOwedHistory(); });
    prefetchFdaxTicks();
    startBasketBackfill(this);
    logFormat(LogLevel::Info, "auth-settled refetch fired for {} owning-surface symbol(s)", symbols.size());
}

void MainShellWindow::feedShipWatchLevels(const QString& symbol)
{
    if (!contextState->shipWatch)
        return;
    contextState->shipWatch->setFocusSymbol(symbol);
    const QString sym = symbol.trimmed().toUpper();
    if (sym.isEmpty()) {
        contextState->shipWatch->setLevels(sym, {});
        return;
    }
    if (!settingValue(QLatin1String(kNarrationEnabledKey), true).toBool())
        return;
    QList<ShipWatchLevel> levels;
    if (const QString root = canonicalMarketSymbol(sym); !root.isEmpty()) {
        for (const DorizarGexLevel& level : gammaState->gexLevelCache.value(root)) {
            if (const char* name = narratedGammaLevelName(level.type); name && level.price > 0.0)
                levels.append({level.price, QString::fromLatin1(name)});
        }
    }
    appendYesterdaysRange(engine_, sym, levels);
    contextState->shipWatch->setLevels(sym, levels);
}

qint64 contextNowMs(const MainShellWindow* win)
{
    return win->contextState->contextClock ? win->contextState->contextClock() : QDateTime::currentMSecsSinceEpoch();
}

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
    const QString key = QStringLiteral("%1@%2").arg(symbol, QString::number(now / kHeatBucketMs));
    if (guard == key)
        return;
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
        if (asker)
            asker->setProperty(kHeatSeedProperty, QString());
        fetcher->deleteLater();
    });
    ++contextState->depthHeatFetches;
    fetcher->fetch(QStringLiteral("/replay/depth/episodes?") + query.query(QUrl::FullyEncoded), timeoutMs);
}

void decodeHeatHistoryReply(ChartCanvasV3* chart, const QString& symbol, const QByteArray& body)
{
    if (!chart || !contextReplyFitsChart(*chart, symbol))
        return;
    applyContextHeatReply(chart, symbol, readContextHeatReply(body));
}

void MainShellWindow::fetchPeriodLevels(ChartCanvasV3* chart, const QString& symbol)
{
    if (!chart || symbol.isEmpty())
        return;
    const QString key = QStringLiteral("%1@%2").arg(symbol,
                                                    QString::number(contextNowMs(this) / kPeriodLevelsBucketMs));
    if (chart->property(kPeriodLevelsProperty).toString() == key)
        return;
    chart->setProperty(kPeriodLevelsProperty, key);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("symbol"), symbol);

    auto* fetcher = new PanelDataFetcher(this);
    fetcher->runOnNetworkThread();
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

namespace {

void decodePeriodLevelsReply(ChartCanvasV3* chart, const QString& symbol, const QByteArray& body)
{
    if (!chart || !contextReplyFitsChart(*chart, symbol))
        return;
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

void MainShellWindow::preloadChartBars(const QString& symbol)
{
    const qint64 now = contextNowMs(this);
    if (symbol.isEmpty() || now - gammaState->spotPreloadMs.value(symbol, 0) < kSpotPreloadSpacingMs)
        return;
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

namespace {

void adoptSpotPreload(MainShellWindow* win, const QString& root, const QList<QPointF>& points)
{
    if (points.isEmpty())
        return;
    win->gammaState->gexSpotHistoryByRoot.insert(root, points);
    if (win->marketDockState->gexProfileWindow && canonicalMarketSymbol(win->marketDockState->gexProfileWindow->symbol()) == root)
        win->marketDockState->gexProfileWindow->adoptSpotHistory(points);
    for (const MainShellWindow::ExtraPanel& entry : win->extraPanels) {
        auto* gamma = qobject_cast<GexProfileWindow*>(entry.window.data());
        if (gamma && gamma != win->marketDockState->gexProfileWindow && canonicalMarketSymbol(gamma->symbol()) == root)
            gamma->adoptSpotHistory(points);
    }
}

} // namespace

// -- the order-move habit --

void MainShellWindow::noteVitalsMove(const QString& symbol)
{
    // Imported fills, the automated duza's own trades and a switched-off vitals say nothing.
    if (TradeStore::instance().isImporting() || !settingValue(QLatin1String(kRiskVitalsEnabledKey), true).toBool())
        return;
    if (autoDuzaState->autoDuza && settingValue(QLatin1String(kAutoDuzaArmedSetting), false).toBool())
        return;
    TradeFilter open;
    open.symbol = symbol.trimmed();
    open.excludeAccount = QLatin1String(kVitalsSimAccount);
    open.excludeFillSource = QLatin1String(kTheoFillSource);
    const QList<JournalTrade> trades = TradeStore::instance().trades(open);
    // The open trades come first; a drill, replay or duza trade among them is not the trader's.
    auto openTrade = trades.cend();
    for (auto it = trades.cbegin(); it != trades.cend() && it->isOpen(); ++it) {
        if (isVitalsCountedAccount(*it)) {
            openTrade = it;
            break;
        }
    }
    if (openTrade == trades.cend())
        return;
    const JournalTrade& trade = *openTrade;
    const int moves = ++moveCounts[trade.id];

    // The trade day and the translator the vitals read their lines through.
    const auto tradeDay = [](qint64 ms) { return newYorkTradeDate(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)); };
    const std::function<QString(const QString&)> translator = [](const QString& english) { return translate(english); };
    const qint64 now = contextNowMs(this);
    const QDate today = tradeDay(now);
    if (moveBaselineDate == today) {
        const QString line = vitalsMoveLine(moveBaseline, trade.symbol.trimmed().toUpper(), moves, translator);
        if (!line.isEmpty())
            showVitalsLines({line});
        return;
    }
    // The first move of a trade date states nothing; it fits the habit for the next ones.
    TradeFilter closed = open;
    closed.symbol.clear();
    closed.includeOpen = false;
    const qint64 dayStart = tradeDayStartMs(now);
    const VitalsTripSet trips =
        collectVitalsTrips(TradeStore::instance().trades(closed), 0, dayStart, today, tradeDay, true);
    scheduleVitalsMoveFit(trips.history, dayStart, today);
}

void MainShellWindow::scheduleVitalsMoveFit(const QList<VitalsTrip>& trips, qint64 dayStartMs, const QDate& tradeDate)
{
    // A request while a fit runs is dropped, not queued.
    if (moveFitRunning)
        return;
    moveFitRunning = true;
    qint64 windowStart = dayStartMs;
    for (const VitalsTrip& trip : trips)
        if (trip.openMs > 0)
            windowStart = std::min<qint64>(windowStart, trip.openMs);
    auto result = std::make_shared<VitalsMoveBaseline>();
    const QString folder = SessionRecorder::instance().dir();

    // The worker touches only its own copies and the result, read here after it finished.
    QThread* thread = QThread::create([trips, windowStart, dayStartMs, folder, result] {
        QList<OrderMoveEvent> events;
        for (const SessionEvent& event : loadSessionEvents(folder, windowStart - kFilmLeadMs, dayStartMs))
            events.append(OrderMoveEvent{event.tMs, sessionEventTypeName(event.type), event.symbol, event.detail});
        *result = orderMoveBaseline(trips, buildOrderMoveIndex(events));
    });
    thread->setObjectName(QLatin1String(kMoveFitThreadName));
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, [this, result, tradeDate] {
        moveFitRunning = false;
        moveBaseline = *result;
        moveBaselineDate = tradeDate;
        logFormat(LogLevel::Info, "Cockpit vitals order moves: {} trades the film saw from the entry, 90th percentile {}{}",
                  moveBaseline.trades, moveBaseline.p90, moveBaseline.p90 < 0 ? " (not enough: nothing is stated)" : "");
    });
    thread->start();
}

void MainShellWindow::onChartSymbolContext()
{
    ++contextState->chartSymbolContexts;
    requestChartContexts(this);
}

void requestChartContexts(MainShellWindow* win)
{
    if (win->chartCanvas && !win->chartCanvas->symbol().isEmpty()) {
        const QString symbol = win->chartCanvas->symbol();
        win->fetchDepthHeatHistory(win->chartCanvas, symbol);
        win->fetchPeriodLevels(win->chartCanvas, symbol);
    }
    // The extra charts and the grid's cells.
    win->chartState->fedCharts.removeIf([](const QPointer<ChartCanvasV3>& chart) { return chart.isNull(); });
    for (const QPointer<ChartCanvasV3>& chart : std::as_const(win->chartState->fedCharts)) {
        const QString symbol = chart == win->chartCanvas ? QString() : canonicalSymbol(chart->symbol());
        if (symbol.isEmpty())
            continue;
        win->fetchDepthHeatHistory(chart, symbol);
        win->fetchPeriodLevels(chart, symbol);
    }
}

namespace {

// A broker position's live row reads the figure its other views read: the trip is marked at
// the price at which its own average and size give the open P&L of the panel's rule.
void markBrokerTrips(const MainShellWindow* win, TradeStore& store, const QString& symbol)
{
    double pnl = 0.0;
    if (!brokerOpenPnlOf(win, symbol, &pnl))
        return;
    struct BrokerMark {
        QString account;
        QString book;
        double price;
    };
    // Gathered first: a mark's announcement may change the open trips.
    QList<BrokerMark> marks;
    for (const TradeStore::OpenTrip& trip : store.openTrips()) {
        const JournalTrade& trade = trip.trade;
        if (trade.symbol != symbol || trade.account == QLatin1String(kPaperAccount) ||
            trade.account == QLatin1String("SIM") || trip.posQty == 0 || !(trade.multiplier > 0))
            continue;
        // The open part only: what the trip realized on partial closes stays its own.
        const double mark = trip.avgOpenPx + pnl / (trade.multiplier * trip.posQty);
        if (std::isfinite(mark) && mark > 0)
            marks.append({trade.account, trip.book, mark});
    }
    for (const BrokerMark& mark : std::as_const(marks))
        store.markPrice(symbol, mark.price, mark.account, mark.book);
}

} // namespace

void MainShellWindow::onTradeTickContext(const QList<TradeTick>& batch)
{
    ++contextState->tradeTickContextBatches;
    // One update per symbol and window per batch, whatever the burst. A symbol in another
    // case is the same one, and symbols are visited in the order of their latest print, so
    // whatever several of them share ends at the batch's latest price.
    struct SymbolPrints {
        QString symbol;
        double last = 0.0;
        double high = 0.0;
        double low = 0.0;
        qsizetype lastIndex = 0;
    };
    QVarLengthArray<SymbolPrints, 32> aggregates;
    QHash<QString, qsizetype> slotOf;
    slotOf.reserve(32);
    for (qsizetype i = 0; i < batch.size(); ++i) {
        const TradeTick& print = batch.at(i);
        // An unreadable or empty print moves nothing; a price of 0 is no price.
        if (!print.readable() || print.symbol.isEmpty() || print.price <= 0.0)
            continue;
        const QString key = print.symbol.toUpper();
        const auto found = slotOf.constFind(key);
        if (found == slotOf.constEnd()) {
            slotOf.insert(key, aggregates.size());
            aggregates.append(SymbolPrints{key, print.price, print.price, print.price, i});
            continue;
        }
        SymbolPrints& prints = aggregates[*found];
        prints.last = print.price;
        prints.high = std::max(prints.high, print.price);
        prints.low = std::min(prints.low, print.price);
        prints.lastIndex = i;
    }
    if (aggregates.isEmpty())
        return;
    std::sort(aggregates.begin(), aggregates.end(),
              [](const SymbolPrints& a, const SymbolPrints& b) { return a.lastIndex < b.lastIndex; });

    const qint64 nowMs = contextNowMs(this);
    TradeStore& store = TradeStore::instance();
    const bool anyTrip = !store.openTrips().isEmpty();
    QStringList tripSymbols;
    // The trips of other accounts than the paper book's, marked by name where the book
    // holds the symbol (the simulator's are the replay window's).
    struct OtherTrip {
        QString symbol;
        QString account;
        QString book;
    };
    QList<OtherTrip> otherTrips;
    if (anyTrip)
        for (const TradeStore::OpenTrip& trip : store.openTrips()) {
            if (!tripSymbols.contains(trip.trade.symbol))
                tripSymbols.append(trip.trade.symbol);
            if (trip.trade.account != QLatin1String(kPaperAccount) && trip.trade.account != QLatin1String("SIM"))
                otherTrips.append({trip.trade.symbol, trip.trade.account, trip.book});
        }
    const QString ticketSymbol = tradeDockState->orderEntryWindow ? tradeDockState->orderEntryWindow->currentSymbol().trimmed().toUpper() : QString();

    for (const SymbolPrints& prints : std::as_const(aggregates)) {
        const QString& symbol = prints.symbol;
        const QString& upper = prints.symbol;
        orderState->lastTradePrices.insert(upper, prints.last);
        if (marketDockState->gexProfileWindow && symbolsMatch(marketDockState->gexProfileWindow->symbol(), symbol))
            followGammaSpot(*marketDockState->gexProfileWindow, prints.last);
        if (stripState->indexMarquee) {
            stripState->indexMarquee->livePrice.insert(upper, prints.last);
            stripState->indexMarquee->liveMs.insert(upper, nowMs);
        }
        if (tradeDockState->orderEntryWindow && ticketSymbol == upper)
            tradeDockState->orderEntryWindow->noteLastTrade(prints.last);
        // The batch's extremes reach the trips' excursions; each ends marked at the last price.
        // A trip on ES takes the prints of ESZ5, as the paper book fills from them. A paper
        // trip whose book holds the position ends on the book's one mark (markPaperPositionRow),
        // never on a batch's high, low or last.
        for (const QString& tripSymbol : std::as_const(tripSymbols)) {
            if (!symbolsMatch(tripSymbol, symbol))
                continue;
            store.markExcursion(tripSymbol, prints.high);
            store.markExcursion(tripSymbol, prints.low);
            if (!(paperPositionMark(this, tripSymbol) > 0)) {
                store.markPrice(tripSymbol, prints.last);
                markBrokerTrips(this, store, tripSymbol);
                continue;
            }
            for (const OtherTrip& other : std::as_const(otherTrips)) {
                if (other.symbol == tripSymbol)
                    store.markPrice(tripSymbol, prints.last, other.account, other.book);
            }
            markBrokerTrips(this, store, tripSymbol);
        }
    }
}

} // namespace veltrane
