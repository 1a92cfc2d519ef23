#include "shell/MainShellWindow.h"

#include "charts/ChartCanvasV3.h"
#include "charts/ChartGridPanel.h"
#include "journal/LevelTouchEngine.h"
#include "journal/LevelsStore.h"
#include "marketdata/LiveChartFetcher.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/SymbolSearchDialog.h"
#include "services/AuthManager.h"
#include "services/Logger.h"

#include "BackendStandin.h"
#include "GexReplies.h"
#include "LogTestSupport.h"
#include "ShellTestSupport.h"
#include "TestHttpServer.h"

#include <DockWidget.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTimer>

#include <memory>

namespace veltrane {
namespace {

using testing_support::plainLevel;
using testing_support::waitFor;

// 2026-03-02 15:00 UTC, a Monday in a New York trade day.
constexpr qint64 kGammaFeedNowMs = 1'772'463'600'000;

constexpr char kGammaPath[] = "/api/gex/public";

QString gammaFeedLog()
{
    return QString::fromStdString(renderLogRing().text);
}

QByteArray gammaFeedJson(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// An ES picture with three named levels, one strike, one earlier window and one top level.
QByteArray esGammaReply(double callWall = 5050.0)
{
    return gammaFeedJson(
        {{"symbol", "ES"},
         {"callWall", callWall},
         {"putWall", 4950.0},
         {"gexFlip", 5000.0},
         {"regime", "negative"},
         {"updatedAt", "2026-03-02T14:59:00.000Z"},
         {"strikes", QJsonArray{QJsonObject{{"strike", 5000.0}, {"net_gex", 1.0e9}, {"call_gex", 2.0e9}}}},
         {"strikesPrior", QJsonArray{QJsonObject{{"windowMin", 15}, {"t", 1.0}, {"strikes", QJsonArray{QJsonObject{{"strike", 5000.0}, {"net_gex", 5.0e8}}}}}}},
         {"topLevels", QJsonArray{QJsonObject{{"price", 5000.0}, {"gamma", 1.0e9}}}},
         {"spot", 5001.0},
         {"totalGex", 1.0e9}});
}

// What the shell keeps of one root's answer, counted.
struct GexFeedStateProbe {
    qsizetype strikes = 0;
    qsizetype priors = 0;
    qsizetype maxChanges = 0;
    qsizetype positioningStrikes = 0;
    int32_t delayedMin = 0;
    qsizetype wallTrail = 0;
    bool projectionPresent = false;

    static GexFeedStateProbe of(const MainShellWindow& shell, const char* root)
    {
        const auto feed = shell.gexFeedByRoot.value(QString::fromLatin1(root));
        return {feed.strikes.size(),        feed.priors.size(),
                feed.maxChanges.size(),     feed.positioning.strikes.size(),
                feed.positioning.delayedMin, feed.wallTrail.size(),
                shell.gexProjections.value(QString::fromLatin1(root)).present};
    }
};

// What the chart holds of the gamma feed, to compare before and after.
struct ChartGammaPicture {
    QList<DorizarGexLevel> levels;
    QList<GexStrike> strikes;
    QList<GexPriorWindow> priors;
    QList<QPointF> tops;
    GexSummary summary;
    QString status;

    static ChartGammaPicture of(const ChartCanvasV3& chart)
    {
        return {chart.gexLevels(), chart.gexStrikes(), chart.gexPriors(), chart.gexTopStrikes(), chart.gexSummary(),
                chart.gexStatus()};
    }
    bool operator==(const ChartGammaPicture&) const = default;
};

// A shell without its start-up but with the context wiring and its fetchers, pointed at a
// backend over a real socket. The start-up kicks and the 60 s timer are stopped, so only
// the test starts a cycle; retries of a failed request go out at once.
class GammaFeedTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        testing_support::clearLogRing();
        initLogging();
    }

    void TearDown() override
    {
        SymbolSearchDialog::setExecHookForTests({});
        shell.reset();
        qunsetenv("VELTRANE_BACKEND_URL");
        shutdownLogging();
        ShellFixture::TearDown();
    }

    void makeShell(const QString& backendUrl)
    {
        qputenv("VELTRANE_BACKEND_URL", backendUrl.toUtf8());
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        shell->contextClock = [this] { return now; };
        // Signed out: a refresh asked for goes nowhere, but the feed's asking is seen.
        shell->authManager = new AuthManager(shell.get());
        shell->wireContextKicks();
        for (const char* kick : {"contextRefreshKick", "chartContextKick"})
            for (QTimer* timer : shell->findChildren<QTimer*>(QLatin1String(kick)))
                timer->stop();
        shell->contextRefreshTimer->stop();
        // The charts' bars are not these tests' business: kept out of the process-wide store.
        shell->chartFetcher->setBaseUrlProvider([] { return QUrl(QStringLiteral("http://127.0.0.1:9")); });
        shell->gammaLevelsFetcher->setRetryScheduler(
            [](int /*delayMs*/, std::function<void()> action) { QTimer::singleShot(0, std::move(action)); });
    }

    // Starts a cycle and waits until its last request has been answered.
    bool refreshAndSettle()
    {
        shell->refreshSymbolContext();
        return cycleEnds();
    }
    bool cycleEnds() { return waitFor([this] { return !shell->gexFetchInFlight; }); }

    ChartCanvasV3* openMainChart(const char* symbol)
    {
        shell->symbolBus->setSymbol(QString::fromLatin1(symbol));
        shell->onAddChartCanvasV3Panel();
        return shell->chartCanvas;
    }

    // A shell on `backend` whose ES main chart holds the scripted reply's three levels.
    void openEsChartWithItsGamma(test::TestHttpServer& backend, ChartCanvasV3*& chart)
    {
        ASSERT_TRUE(backend.listen());
        backend.script(kGammaPath, {test::replyWithBody(esGammaReply())});
        makeShell(backend.baseUrl());
        chart = openMainChart("ES");
        ASSERT_NE(chart, nullptr);
        ASSERT_TRUE(waitFor([&] { return chart->gexLevelCountForTest() == 3; }));
        ASSERT_TRUE(cycleEnds());
    }

    qint64 now = kGammaFeedNowMs;
    std::unique_ptr<MainShellWindow> shell;
};

// -- the stand-in's reply on every chart --

// The stand-in's own answer for a root at its current clock.
QJsonObject standinGammaReply(standin::BackendStandin& backend, const char* root)
{
    standin::HttpRequest request;
    request.method = "GET";
    request.target = QByteArray(kGammaPath) + "?symbol=" + root;
    return QJsonDocument::fromJson(standin::gexPublicReply(backend.market(), request).body).object();
}

void expectChartShowsStandinReply(const ChartCanvasV3& chart, const QJsonObject& reply, const char* name)
{
    SCOPED_TRACE(name);
    const QList<DorizarGexLevel>& levels = chart.gexLevels();
    ASSERT_EQ(levels.size(), 9) << "every named level of the reply";
    EXPECT_EQ(levels[0].label, QStringLiteral("CALL WALL"));
    EXPECT_EQ(levels[0].price, reply.value("callWall").toDouble());
    EXPECT_EQ(levels[1].price, reply.value("putWall").toDouble());
    EXPECT_EQ(levels[2].price, reply.value("gexFlip").toDouble());
    EXPECT_EQ(levels[6].label, QString::fromUtf8("EM\xE2\x88\x92"));
    EXPECT_EQ(levels[6].type, DorizarGexLevel::ExpectedMoveDown);
    EXPECT_EQ(levels[6].price, reply.value("emLow").toDouble());
    const QJsonArray strikes = reply.value("strikes").toArray();
    ASSERT_EQ(chart.gexStrikes().size(), strikes.size());
    const QJsonObject first = strikes.first().toObject();
    EXPECT_EQ(chart.gexStrikes().first().strike, first.value("strike").toDouble());
    EXPECT_EQ(chart.gexStrikes().first().netDexVol, first.value("net_dex_vol").toDouble());
    EXPECT_EQ(chart.gexStrikes().first().callOi, 0.0) << "not the live feed's";
    ASSERT_EQ(chart.gexPriors().size(), 2);
    EXPECT_EQ(chart.gexPriors().first().minutes, 15);
    EXPECT_EQ(chart.gexPriors().first().t, reply.value("strikesPrior").toArray().first().toObject().value("t").toDouble());
    EXPECT_EQ(chart.gexTopStrikes().size(), 3);
    EXPECT_EQ(chart.gexSummary().regime, reply.value("regime").toString());
    EXPECT_EQ(chart.gexSummary().spot, reply.value("spot").toDouble());
    EXPECT_EQ(chart.gexSummary().updatedAt, reply.value("updatedAt").toString());
    EXPECT_TRUE(chart.gexSummary().hasTotalGex);
    EXPECT_TRUE(chart.gexStatus().isEmpty());
}

TEST_F(GammaFeedTest, EachRefreshBringsTheStandInsLevelsToTheMainChartAnExtraChartAndAGridCell)
{
    qint64 standinMs = kGammaFeedNowMs;
    standin::StandinOptions options;
    options.clockMs = [&standinMs] { return standinMs; };
    standin::BackendStandin backend(options);
    ASSERT_TRUE(backend.start()) << backend.errorString().toStdString();
    makeShell(backend.httpUrl().toString(QUrl::StripTrailingSlash));
    QSettings().setValue(QStringLiteral("studies/chartGrid"), QByteArray(R"([{"symbol":"GC","timeframe":"5m"}])"));

    ChartCanvasV3* mainChart = openMainChart("ES");
    ASSERT_NE(mainChart, nullptr);
    ads::CDockWidget* extraDock = shell->openExtraChartDock(QStringLiteral("NQ"), QString());
    auto* extra = qobject_cast<ChartCanvasV3*>(extraDock->widget());
    shell->onAddChartGridPanel();
    ASSERT_TRUE(shell->chartGridPanel && extra);
    ASSERT_EQ(shell->chartGridPanel->cells().size(), 1);
    ChartCanvasV3* cell = shell->chartGridPanel->cells().first();

    // Opening the docks started the cycles; each market is asked for, one request at a time.
    ASSERT_TRUE(waitFor([&] {
        return mainChart->gexLevelCountForTest() == 9 && extra->gexLevelCountForTest() == 9 &&
               cell->gexLevelCountForTest() == 9;
    }));
    ASSERT_TRUE(cycleEnds());
    expectChartShowsStandinReply(*mainChart, standinGammaReply(backend, "ES"), "main chart");
    expectChartShowsStandinReply(*extra, standinGammaReply(backend, "NQ"), "extra chart");
    expectChartShowsStandinReply(*cell, standinGammaReply(backend, "GC"), "grid cell");
    EXPECT_TRUE(shell->gexLiveSeen);
    EXPECT_FALSE(backend.recorder().requests(QStringLiteral("/replay/depth/episodes")).isEmpty());
    bool cellHeatAsked = false;
    for (const standin::HttpRequest& request : backend.recorder().requests(QStringLiteral("/replay/depth/episodes")))
        cellHeatAsked = cellHeatAsked || request.queryItem(QStringLiteral("symbol")) == QLatin1String("GC");
    EXPECT_TRUE(cellHeatAsked) << "the grid's cell asks for its recorded heat too";

    // Minutes later the 60 s timer's refresh brings the newer picture to every chart.
    standinMs += 5 * 60000;
    const QString earlier = mainChart->gexSummary().updatedAt;
    shell->contextRefreshTimer->setSingleShot(true);
    shell->contextRefreshTimer->start(0);
    ASSERT_TRUE(waitFor([&] {
        return mainChart->gexSummary().updatedAt != earlier && extra->gexSummary().updatedAt != earlier &&
               cell->gexSummary().updatedAt != earlier;
    }));
    ASSERT_TRUE(cycleEnds());
    expectChartShowsStandinReply(*mainChart, standinGammaReply(backend, "ES"), "main chart, refreshed");
    expectChartShowsStandinReply(*extra, standinGammaReply(backend, "NQ"), "extra chart, refreshed");
    expectChartShowsStandinReply(*cell, standinGammaReply(backend, "GC"), "grid cell, refreshed");
}

// -- replies that cannot be read --

struct UnreadableGammaCase {
    const char* name;
    QByteArray body;
};

TEST_F(GammaFeedTest, AnUnreadableReplyChangesNothingAndIsLogged)
{
    test::TestHttpServer backend;
    ChartCanvasV3* chart = nullptr;
    ASSERT_NO_FATAL_FAILURE(openEsChartWithItsGamma(backend, chart));
    const ChartGammaPicture shown = ChartGammaPicture::of(*chart);
    ASSERT_EQ(shown.strikes.size(), 1);
    ASSERT_EQ(shown.priors.size(), 1);
    ASSERT_EQ(shown.summary.regime, QStringLiteral("negative"));

    const UnreadableGammaCase cases[] = {
        {"not JSON", "<html>bad gateway</html>"},
        {"an overflowing number", R"({"symbol":"ES","callWall":1e999,"strikes":[]})"},
        {"a NaN", R"({"symbol":"ES","callWall":NaN})"},
        {"no market", R"({"callWall":6000,"strikes":[]})"},
        {"an empty market", R"({"symbol":"","callWall":6000})"},
        {"not an object", R"(["ES",6000])"},
    };
    for (const UnreadableGammaCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::clearLogRing();
        backend.script(kGammaPath, {test::replyWithBody(c.body)});
        const qsizetype asked = backend.requestsTo(kGammaPath).size();
        shell->refreshSymbolContext();
        ASSERT_TRUE(waitFor([&] { return backend.requestsTo(kGammaPath).size() > asked; }));
        ASSERT_TRUE(cycleEnds());
        EXPECT_EQ(ChartGammaPicture::of(*chart), shown);
        EXPECT_EQ(shell->gexLevelCache.value(QStringLiteral("ES")), shown.levels);
        EXPECT_TRUE(gammaFeedLog().contains(QStringLiteral("gex ES: unreadable reply"))) << gammaFeedLog().toStdString();
    }
}

// -- failed requests --

TEST_F(GammaFeedTest, FailuresKeepTheLevelsAndSayWhyUntilAReplyWithLevelsComes)
{
    test::TestHttpServer backend;
    ChartCanvasV3* chart = nullptr;
    ASSERT_NO_FATAL_FAILURE(openEsChartWithItsGamma(backend, chart));
    const QList<DorizarGexLevel> levels = chart->gexLevels();

    struct Case {
        const char* name;
        int status;
        const char* word;
        bool refreshAsked;
    };
    const Case cases[] = {
        {"server error", 500, "GEX offline", false},
        {"not found keeps the word", 404, "GEX offline", false},
        {"refused token", 401, "Sign in for GEX", true},
        {"forbidden, the refresh already asked", 403, "Sign in for GEX", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend.script(kGammaPath, {test::replyWithBody("{}", c.status)});
        ASSERT_TRUE(refreshAndSettle());
        ASSERT_TRUE(waitFor([&] { return shell->gexStatusText == QLatin1String(c.word); }));
        EXPECT_EQ(shell->gammaRefreshAsked, c.refreshAsked);
        EXPECT_EQ(chart->gexLevels(), levels) << "the last good levels stay on screen";
        EXPECT_EQ(chart->gexStatus(), QLatin1String(c.word));
    }
    EXPECT_EQ(shell->gexFailuresByRoot.value(QStringLiteral("ES")), 4);
    const QString log = gammaFeedLog();
    EXPECT_TRUE(log.contains(QStringLiteral("gex ES: fetch failed (status 500, cap 45 s, 1 in a row) — keeping the "
                                            "levels from 0 min ago")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("2 in a row"))) << "only the first and every tenth";

    backend.script(kGammaPath, {test::replyWithBody(esGammaReply(5075.0))});
    ASSERT_TRUE(refreshAndSettle());
    ASSERT_TRUE(waitFor([&] { return chart->gexLevels().value(0).price == 5075.0; }));
    EXPECT_TRUE(shell->gexStatusText.isEmpty());
    EXPECT_TRUE(chart->gexStatus().isEmpty());
    EXPECT_FALSE(shell->gammaRefreshAsked);
    EXPECT_TRUE(gammaFeedLog().contains(QStringLiteral("gex ES: fetch recovered after 4 failure(s)")));
}

TEST_F(GammaFeedTest, AMarketNoWindowShowsAnyMoreLosesItsLevelsAndStrikesButKeepsItsPriors)
{
    test::TestHttpServer backend;
    ChartCanvasV3* chart = nullptr;
    ASSERT_NO_FATAL_FAILURE(openEsChartWithItsGamma(backend, chart));

    backend.script(kGammaPath, {test::replyWithBody(R"({"symbol":"NQ","callWall":18500})")});
    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    ASSERT_EQ(chart->symbol(), QStringLiteral("NQ"));
    ASSERT_TRUE(cycleEnds());
    EXPECT_FALSE(shell->gexLevelCache.contains(QStringLiteral("ES")));
    EXPECT_TRUE(shell->gexFeedByRoot.value(QStringLiteral("ES")).strikes.isEmpty());
    EXPECT_EQ(shell->gexFeedByRoot.value(QStringLiteral("ES")).priors.size(), 1);
    EXPECT_EQ(shell->gexFeedByRoot.value(QStringLiteral("ES")).topStrikes.size(), 1);
    ASSERT_TRUE(waitFor([&] { return chart->gexLevelCountForTest() == 1; }));
    EXPECT_EQ(chart->gexLevels().first().price, 18500.0);
}

// Each answer replaces every record of its root: what a later answer lacks is gone.
TEST_F(GammaFeedTest, AnAnswerReplacesEveryRecordOfItsRootWhole)
{
    test::TestHttpServer backend;
    ChartCanvasV3* chart = nullptr;
    ASSERT_NO_FATAL_FAILURE(openEsChartWithItsGamma(backend, chart));

    const QByteArray full = gammaFeedJson(
        {{"symbol", "ES"},
         {"callWall", 5050.0},
         {"maxChange", QJsonArray{QJsonObject{{"windowMin", 15}, {"strike", 5000.0}, {"delta", 2.0e8}}}},
         {"positioning", QJsonObject{{"delayedMin", 7.5}, {"source", "SPX"},
                                     {"strikes", QJsonArray{QJsonObject{{"strike", 5000.0}, {"netSigned", 3.0}}}}}},
         {"wallTrail", QJsonArray{QJsonObject{{"t", 1.0e12}, {"callWall", 5050.0}}}},
         {"projection", QJsonObject{{"spot_axis", QJsonArray{4990.0, 5010.0}}, {"horizons_min", QJsonArray{0}},
                                    {"net_gex", QJsonArray{QJsonArray{1.0, 2.0}}}}}});
    backend.script(kGammaPath, {test::replyWithBody(full)});
    ASSERT_TRUE(refreshAndSettle());
    const GexFeedStateProbe es = GexFeedStateProbe::of(*shell, "ES");
    EXPECT_EQ(es.maxChanges, 1);
    EXPECT_EQ(es.positioningStrikes, 1);
    EXPECT_EQ(es.delayedMin, 15) << "a delay that is not whole reads as the default";
    EXPECT_EQ(es.wallTrail, 1);
    EXPECT_TRUE(es.projectionPresent);
    EXPECT_EQ(es.strikes, 0) << "the earlier answer's strikes are not kept";
    EXPECT_EQ(es.priors, 0);

    backend.script(kGammaPath, {test::replyWithBody(esGammaReply())});
    ASSERT_TRUE(refreshAndSettle());
    const GexFeedStateProbe after = GexFeedStateProbe::of(*shell, "ES");
    EXPECT_EQ(after.maxChanges, 0);
    EXPECT_EQ(after.positioningStrikes, 0);
    EXPECT_EQ(after.wallTrail, 0);
    EXPECT_FALSE(after.projectionPresent);
    EXPECT_EQ(after.strikes, 1);
    EXPECT_EQ(after.priors, 1);
}

// -- the main chart's own symbol change --

TEST_F(GammaFeedTest, SetSymbolOnTheMainChartTakesTheLinkGroupsRoad)
{
    test::TestHttpServer backend;
    ASSERT_TRUE(backend.listen());
    backend.script("/api/chart/levels?symbol=ES", {test::replyWithBody(R"({"pw":{"poc":5000}})")});
    backend.script("/api/chart/levels?symbol=NQ", {test::replyWithBody(R"({"cw":{"vah":18250}})")});
    backend.script(kGammaPath, {test::replyWithBody(R"({"symbol":"NQ","callWall":18500})")});
    makeShell(backend.baseUrl());
    LevelsStore& store = LevelsStore::instance();
    store.clearAll();
    const int64_t nqLevel = store.upsert(plainLevel(QStringLiteral("NQ"), 18100.0));
    ChartCanvasV3* chart = openMainChart("ES");
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(waitFor([&] { return chart->periodLevels().size() == 1; }));
    EXPECT_EQ(chart->periodLevels().first().label, QByteArray("PW POC"));
    const int alertSyncs = shell->chartAlertLineSyncs;

    SymbolSearchDialog::setExecHookForTests([](SymbolSearchDialog& dialog) {
        dialog.pickedSymbol = QStringLiteral("NQ");
        return int(QDialog::Accepted);
    });
    chart->pickSymbol();

    ASSERT_EQ(chart->symbol(), QStringLiteral("NQ"));
    ASSERT_TRUE(waitFor([&] { return !backend.requestsTo("/api/chart/levels").isEmpty() &&
                                     backend.requestsTo("/api/chart/levels").last().target ==
                                         "/api/chart/levels?symbol=NQ"; }));
    ASSERT_TRUE(waitFor([&] { return chart->periodLevels().value(0).label == QByteArray("CW VAH"); }));
    EXPECT_EQ(chart->periodLevels().size(), 1) << "the old symbol's levels are gone";
    ASSERT_EQ(chart->levels().size(), 1);
    EXPECT_EQ(chart->levels().first().id, nqLevel);
    EXPECT_GT(shell->chartAlertLineSyncs, alertSyncs);
    EXPECT_EQ(LevelTouchEngine::instance().levelsSymbol(), QStringLiteral("NQ"));
    ASSERT_TRUE(waitFor([&] { return chart->gexLevelCountForTest() == 1; })) << "the new market's gamma";
    bool heatAsked = false;
    for (const test::HttpRequestRecord& request : backend.requestsTo("/replay/depth/episodes"))
        heatAsked = heatAsked || request.query.contains("symbol=NQ");
    EXPECT_TRUE(heatAsked);
    store.clearAll();
}

} // namespace
} // namespace veltrane
