#include "selftest/JournalShotMode.h"

#include "charts/ChartCanvasV3.h"
#include "engine/EngineHandle.h"
#include "journal/JournalDb.h"
#include "journal/JournalAnalyticsView.h"
#include "journal/JournalBlotterProxy.h"
#include "journal/JournalTagLookup.h"
#include "journal/JournalWindow.h"
#include "journal/TradeStore.h"
#include "marketdata/DepthBook.h"
#include "marketdata/SnapshotStore.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/JournalShotFixtures.h"
#include "selftest/ShotImageCheck.h"
#include "ui/ApplicationStyle.h"
#include "ui/RetranslateWidget.h"
#include "ui/Translate.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <cmath>
#include <memory>
#include <random>

namespace veltrane {

namespace {

constexpr int64_t kJournalShotClockMs = 1719705600000;

void seedJournalShotBook(TradeStore& store, const QList<QDate>& days)
{
    const QString account = QStringLiteral("PAPER");
    for (int i = 0; i < kJournalShotTrades; ++i) {
        const JournalShotTrade t = journalShotTrade(i, days);
        if (t.planned)
            store.setPlannedStopTarget(t.symbol, t.stop, t.target, account, QString());
        const QString open = t.direction > 0 ? QStringLiteral("BUY") : QStringLiteral("SELL");
        const QString close = t.direction > 0 ? QStringLiteral("SELL") : QStringLiteral("BUY");
        store.recordFill(t.symbol, open, t.qty, t.entry, t.fee, QString(), 0.0, account, t.entryMs, QString(),
                         QString(), t.feeSource, QString());
        store.markPrice(t.symbol, t.mark, account);
        store.recordFill(t.symbol, close, t.qty, t.exit, t.fee, QString(), 0.0, account, t.exitMs, QString(),
                         QString(), t.feeSource, QString());
    }
    // A closed trip is in the journal's book once it is stored.
    store.flushWrites();
}

void tagJournalShotTrades(TradeStore& store)
{
    TradeFilter closedOnly;
    closedOnly.includeOpen = false;
    const QList<JournalTrade> closed = store.trades(closedOnly);
    for (int n = 0; n < closed.size(); ++n) {
        for (const QString& name : journalShotTagsFor(n, closed.at(n).netPnl < 0)) {
            const int32_t tagId = tagIdByName(store, name);
            if (tagId >= 1)
                store.toggleTradeTag(closed.at(n).id, tagId);
        }
    }
}

QByteArray journalShotBlackBoxBars()
{
    std::mt19937 twister(424242);
    std::normal_distribution<double> normal(0.0, 1.0);
    QJsonArray bars;
    double previous = 7428.0;
    for (int k = 0; k < 120; ++k) {
        const double z = normal(twister);
        const double close = std::round((z * 3 + previous) * 4) / 4;
        bars.append(QJsonObject{
            {QStringLiteral("time"), double(1700000000000LL + 60000LL * k)},
            {QStringLiteral("open"), previous},
            {QStringLiteral("high"), std::max(previous, close) + 1.25},
            {QStringLiteral("low"), std::min(previous, close) - 1.25},
            {QStringLiteral("close"), close},
            {QStringLiteral("volume"), 800},
        });
        previous = close;
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("ohlc"), bars}}).toJson(QJsonDocument::Compact);
}

QString journalShotContextJson()
{
    const QJsonObject context{
        {QStringLiteral("v"), 1},
        {QStringLiteral("symbol"), QStringLiteral("ES")},
        {QStringLiteral("direction"), QStringLiteral("long")},
        {QStringLiteral("gex"),
         QJsonObject{{QStringLiteral("symbol"), QStringLiteral("ES")},
                     {QStringLiteral("walls"),
                      QJsonArray{QJsonObject{{QStringLiteral("label"), QStringLiteral("CALL WALL")},
                                             {QStringLiteral("price"), 7450}},
                                 QJsonObject{{QStringLiteral("label"), QStringLiteral("PUT WALL")},
                                             {QStringLiteral("price"), 7380}}}}}},
        {QStringLiteral("mag7"),
         QJsonObject{{QStringLiteral("leader"), QStringLiteral("NVDA")}, {QStringLiteral("laggard"), QStringLiteral("TSLA")}}},
        {QStringLiteral("levels"), QJsonArray{QJsonObject{{QStringLiteral("kind"), 0}, {QStringLiteral("price1"), 7440}}}},
        {QStringLiteral("chart"),
         QJsonObject{{QStringLiteral("symbol"), QStringLiteral("ES")}, {QStringLiteral("timeframe"), QStringLiteral("VOL")}}},
    };
    return QString::fromUtf8(QJsonDocument(context).toJson(QJsonDocument::Compact));
}

// The first closed ES trade of the journal's newest-first list gets a chart capture and
// an entry context; 0 when the book has none.
int64_t attachJournalShotCapture(TradeStore& store)
{
    TradeFilter closedOnly;
    closedOnly.includeOpen = false;
    int64_t tradeId = 0;
    for (const JournalTrade& trade : store.trades(closedOnly)) {
        if (trade.symbol == QLatin1String("ES")) {
            tradeId = trade.id;
            break;
        }
    }
    if (tradeId == 0)
        return 0;
    SnapshotStore::instance().ingestHistory(QStringLiteral("ES"), QStringLiteral("tpo"), journalShotBlackBoxBars());
    EngineHandle engine;
    const auto chart = std::make_unique<ChartCanvasV3>(&engine);
    chart->setSymbol(QStringLiteral("ES"));
    chart->resize(520, 300);
    chart->show();
    runEventPasses(12);
    QDir().mkpath(TradeStore::blackboxDir());
    const QString capture = TradeStore::blackboxDir() + QStringLiteral("/trade_%1.png").arg(tradeId);
    chart->grab().save(capture);
    chart->hide();
    store.setCaptureContext(tradeId, {capture}, journalShotContextJson());
    return tradeId;
}

// The picture, then what the shown view holds by its own count.
void saveJournalShotPicture(JournalWindow& window, const QString& path, const char* line, std::FILE* out,
                            const QList<QPair<QString, QString>>& content)
{
    const bool saved = !path.isEmpty() && window.grab().save(path);
    std::fprintf(out, line, saved ? "saved" : "FAILED", qPrintable(path));
    reportShotContent(path, content, out);
}

// The seeded book, an open position and a trade with its capture; the captured trade's id.
int64_t seedJournalShotStore(TradeStore& store)
{
    const QDate clockDay = QDateTime::fromMSecsSinceEpoch(depthClockMs(), QTimeZone::utc()).date();
    seedJournalShotBook(store, recentWeekdays(clockDay, kJournalShotDays));
    tagJournalShotTrades(store);

    const QString account = QStringLiteral("PAPER");
    store.setPlannedStopTarget(QStringLiteral("ES"), 7424.0, 7444.0, account, QString());
    store.recordFill(QStringLiteral("ES"), QStringLiteral("BUY"), 2, 7431.25, 0.0, QString(), 0.0, account, 0,
                     QString());
    store.markPrice(QStringLiteral("ES"), 7434.0, account);
    return attachJournalShotCapture(store);
}

} // namespace

int runJournalShot(QApplication* app, const QString& path, std::FILE* out)
{
    const TemporarySettingsSandbox settings;
    if (enterSeededJournalSandbox(app, QStringLiteral("journalshot"), settings).isEmpty()) {
        std::fprintf(out, "journalshot: FAIL journal is not sandboxed (%s)\n", qPrintable(journalDbPath()));
        std::fflush(out);
        return 1;
    }
    applyApplicationStyle(app);
    TradeStore& store = TradeStore::instance();
    setDepthClockMs(kJournalShotClockMs);

    const int64_t captured = shotBookLeftEmpty() ? 0 : seedJournalShotStore(store);

    JournalWindow window;
    window.resize(1500, 860);
    window.periodCombo->setCurrentIndex(3);
    window.show();
    if (currentLanguage() != QLatin1String("en"))
        retranslateWidgetTree(&window);
    runEventPasses(20);
    if (captured != 0) {
        window.selectTradeForTest(captured);
        runEventPasses(10);
    }
    saveJournalShotPicture(window, path, "journalshot: %s -> %s\n", out,
                           {{QStringLiteral("rows"), QString::number(window.blotterProxy->rowCount())}});

    window.setViewMode(JournalViewAnalytics);
    runEventPasses(20);
    const JournalAnalyticsView& analytics = *window.analyticsView;
    saveJournalShotPicture(window, pictureWithSuffix(path, QStringLiteral("_analytics")),
                           "journalshot[analytics]: %s -> %s\n", out,
                           {{QStringLiteral("trades"), QString::number(analytics.performance.summary.trades)}});

    window.setViewMode(JournalViewExits);
    runEventPasses(20);
    saveJournalShotPicture(window, pictureWithSuffix(path, QStringLiteral("_exits")), "journalshot[exits]: %s -> %s\n",
                           out, {{QStringLiteral("graded"), QString::number(analytics.exitStats.graded)}});
    return 0;
}

} // namespace veltrane
