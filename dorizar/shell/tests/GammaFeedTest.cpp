#include "shell/MainShellWindow.h"
#include "shell/ShellChartState.h"
#include "shell/ShellGammaState.h"
#include "shell/ShellTradeDockState.h"
#include "panels/options/HedgeTapeWindow.h"

#include "alerts/AlertsModel.h"
#include "alerts/AlertsWindow.h"
#include "charts/ChartCanvasV3.h"
#include "charts/ChartGridPanel.h"
#include "dom/DomV2Window.h"
#include "panels/gamma/GexProfileWindow.h"
#include "journal/LevelTouchEngine.h"
#include "journal/LevelsStore.h"
#include "marketdata/DepthBook.h"
#include "marketdata/LiveChartFetcher.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/SymbolSearchDialog.h"
#include "services/AuthManager.h"
#include "services/Logger.h"
#include "shell/ShellContextState.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellFeedHelpers.h"

#include "BackendStandin.h"
#include "StandinOnLoopback.h"
#include "GexReplies.h"
#include "LogTestSupport.h"
#include "ShellTestSupport.h"
#include "TestHttpServer.h"

#include <DockWidget.h>

#include <QTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace veltrane {
namespace {

using testing_support::plainLevel;
using testing_support::waitFor;

// 2026-03-02 15:00 UTC, a Monday in a New York trade day.
constexpr qint64 kGammaFeedNowMs = 1'772'463'600'000;

// Without a query it scripts or counts requests for any root; with "?symbol=ES" appended, a script
// answers that root alone.
constexpr char kGammaPath[] = "/api/gex/public";

// Returns the whole ring, so a test that looks for a line from one step clears the ring before
// that step.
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
    // The chart shows exactly three levels for this reply, the two walls and the flip, and the
    // tests wait for that count. The call wall is a parameter so that a second reply can be told
    // from the first.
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

// A projection of two spots over one horizon.
QJsonObject twoSpotProjection()
{
    // One row of `net_gex` per horizon and one column per spot: one horizon and two spots give a
    // single row of two numbers.
    return {{"spot_axis", QJsonArray{4990.0, 5010.0}}, {"horizons_min", QJsonArray{0}},
            {"net_gex", QJsonArray{QJsonArray{1.0, 2.0}}}};
}

// What the shell keeps of one root's answer, counted.
struct GexFeedStateProbe {
    // Counts are enough here, because these tests ask whether a record was kept or dropped, not
    // what it holds.
    qsizetype strikes = 0;
    qsizetype priors = 0;
    qsizetype maxChanges = 0;
    qsizetype positioningStrikes = 0;
    int32_t delayedMin = 0;
    qsizetype wallTrail = 0;
    bool projectionPresent = false;

    static GexFeedStateProbe of(const MainShellWindow& shell, const char* root)
    {
        // `value` gives defaults for an unknown root, so a root that was dropped and one never
        // answered both read as zeros and false.
        const auto feed = shell.gammaState->gexFeedByRoot.value(QString::fromLatin1(root));
        // Filled by position, so the order must follow the fields above. The projection comes from
        // a map of its own, not from the root's feed record.
        return {feed.strikes.size(),        feed.priors.size(),
                feed.maxChanges.size(),     feed.positioning.strikes.size(),
                feed.positioning.delayedMin, feed.wallTrail.size(),
                shell.gammaState->gexProjections.value(QString::fromLatin1(root)).present};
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
        // Holds values, not references into the chart, so a picture taken earlier stays as it was
        // while the chart goes on changing. A field added to the struct must be added here in the
        // same position.
        return {chart.parts().overlays.market.gexLevels(), chart.parts().overlays.market.strikes(),
                chart.parts().overlays.market.priors(),    chart.parts().overlays.market.topStrikes(),
                chart.parts().overlays.market.summary(),   chart.parts().overlays.market.gexStatus()};
    }
    // Compares all the fields, so one `EXPECT_EQ` covers everything the chart shows of the feed.
    bool operator==(const ChartGammaPicture&) const = default;
};

// A shell without its start-up but with the context wiring and its fetchers, pointed at a
// backend over a real socket. The start-up kicks and the 60 s timer are stopped, so only
// the test starts a cycle; retries of a failed request go out at once.
class GammaFeedTest : public testing_support::ShellFixture, protected testing_support::StandinOnLoopback {
protected:
    // No shell yet: it reads the backend address when built, and each test has its own backend to
    // start first.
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
        stopStandin();
        shutdownLogging();
        ShellFixture::TearDown();
    }

    void makeShell(const QString& backendUrl)
    {
        // Must come before the shell is built, so that its fetchers start out with this address.
        pointTerminalAt(backendUrl);
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        // Reads the fixture's `now` at each call, so the ages the feed reports do not depend on
        // the real time; in the failure test they come out as "0 min ago".
        shell->contextState->contextClock = [this] { return now; };
        // Signed out: a refresh asked for goes nowhere, but the feed's asking is seen.
        shell->authManager = new AuthManager(shell.get());
        wireQuietContext();
    }

    // The context kicks wired but stopped, so each test refreshes when it says; the fetcher's
    // retries run at once.
    void wireQuietContext()
    {
        // The kick timers are looked up by name after the wiring, since they are stopped here and
        // must exist by then. A timer left running could start a cycle in the middle of a test's
        // request count.
        wireContextKicks(shell.get());
        for (const char* kick : {"contextRefreshKick", "chartContextKick"})
            for (QTimer* timer : shell->findChildren<QTimer*>(QLatin1String(kick)))
                timer->stop();
        // The periodic refresh is a separate timer and is stopped separately; one test starts it
        // again by hand.
        shell->contextState->contextRefreshTimer->stop();
        // The charts' bars are not these tests' business: kept out of the process-wide store.
        shell->chartFetcher->setBaseUrlProvider([] { return QUrl(QStringLiteral("http://127.0.0.1:9")); });
        // Drops the delay but still goes through the event loop, so a retry runs after the failed
        // reply's handler has returned, not inside it.
        shell->contextState->gammaLevelsFetcher->setRetryScheduler(
            [](int /*delayMs*/, std::function<void()> action) { QTimer::singleShot(0, std::move(action)); });
    }

    // Starts a cycle and waits until its last request has been answered.
    bool refreshAndSettle()
    {
        // Relies on the in-flight flag being raised within this call; were it raised later, the
        // wait would see the idle state and end at once.
        shell->refreshSymbolContext();
        return cycleEnds();
    }
    // Also true when no cycle was started, so it says that the feed is idle and not that an answer
    // came.
    bool cycleEnds() { return waitFor([this] { return !shell->gammaState->gexFetchInFlight; }); }

    // The symbol goes on the bus first, so the chart opens on it and the gamma cycle that the
    // opening starts already asks for the right root.
    ChartCanvasV3* openMainChart(const char* symbol)
    {
        shell->symbolBus->setSymbol(QString::fromLatin1(symbol));
        shell->onAddChartCanvasV3Panel();
        return shell->chartCanvas;
    }

    // A shell on `backend` whose ES main chart holds the scripted reply's three levels.
    void openEsChartWithItsGamma(test::TestHttpServer& backend, ChartCanvasV3*& chart)
    {
        // The `ASSERT` macros return from this function only, which is why it is void, hands the
        // chart back through a reference and is called inside `ASSERT_NO_FATAL_FAILURE`.
        ASSERT_TRUE(backend.listen());
        backend.script(kGammaPath, {test::replyWithBody(esGammaReply())});
        makeShell(backend.baseUrl());
        chart = openMainChart("ES");
        ASSERT_NE(chart, nullptr);
        // Waits for the levels on the chart and then for the cycle's end, so the caller starts
        // from an idle feed and its own request counts are not mixed with this one.
        ASSERT_TRUE(waitFor([&] { return chart->parts().overlays.market.gexLevels().size() == 3; }));
        ASSERT_TRUE(cycleEnds());
    }

    qint64 now = kGammaFeedNowMs;
    // The clock of a stand-in started in the fixture's lifetime.
    qint64 standinMs = kGammaFeedNowMs;
    // Its clock callback captures the fixture, so TearDown resets it while the fixture is still
    // whole.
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

// Void for the `ASSERT` macros; `name` goes into the trace, since the same checks run on several
// charts in one test.
void expectChartShowsStandinReply(const ChartCanvasV3& chart, const QJsonObject& reply, const char* name)
{
    SCOPED_TRACE(name);
    const QList<DorizarGexLevel>& levels = chart.parts().overlays.market.gexLevels();
    // The count is asserted before the list is indexed, because the checks below read fixed
    // positions up to 6.
    ASSERT_EQ(levels.size(), 9) << "every named level of the reply";
    EXPECT_EQ(levels[0].label, QStringLiteral("CALL WALL"));
    EXPECT_EQ(levels[0].price, reply.value("callWall").toDouble());
    EXPECT_EQ(levels[1].price, reply.value("putWall").toDouble());
    EXPECT_EQ(levels[2].price, reply.value("gexFlip").toDouble());
    EXPECT_EQ(levels[6].label, QString::fromUtf8("EM\xE2\x88\x92"));
    EXPECT_EQ(levels[6].type, DorizarGexLevel::ExpectedMoveDown);
    EXPECT_EQ(levels[6].price, reply.value("emLow").toDouble());
    const QJsonArray strikes = reply.value("strikes").toArray();
    // The sizes must agree before the first strike is read; an empty list on the chart would
    // otherwise be read out of range.
    ASSERT_EQ(chart.parts().overlays.market.strikes().size(), strikes.size());
    const QJsonObject first = strikes.first().toObject();
    EXPECT_EQ(chart.parts().overlays.market.strikes().first().strike, first.value("strike").toDouble());
    EXPECT_EQ(chart.parts().overlays.market.strikes().first().netDexVol, first.value("net_dex_vol").toDouble());
    EXPECT_EQ(chart.parts().overlays.market.strikes().first().callOi, 0.0) << "not the live feed's";
    ASSERT_EQ(chart.parts().overlays.market.priors().size(), 2);
    EXPECT_EQ(chart.parts().overlays.market.priors().first().minutes, 15);
    EXPECT_EQ(chart.parts().overlays.market.priors().first().t,
              reply.value("strikesPrior").toArray().first().toObject().value("t").toDouble());
    EXPECT_EQ(chart.parts().overlays.market.topStrikes().size(), 3);
    EXPECT_EQ(chart.parts().overlays.market.summary().regime, reply.value("regime").toString());
    EXPECT_EQ(chart.parts().overlays.market.summary().spot, reply.value("spot").toDouble());
    EXPECT_EQ(chart.parts().overlays.market.summary().updatedAt, reply.value("updatedAt").toString());
    EXPECT_TRUE(chart.parts().overlays.market.summary().hasTotalGex);
    EXPECT_TRUE(chart.parts().overlays.market.gexStatus().isEmpty());
}

TEST_F(GammaFeedTest, EachRefreshBringsTheStandInsLevelsToTheMainChartAnExtraChartAndAGridCell)
{
    standin::StandinOptions options;
    options.clockMs = [this] { return standinMs; };
    ASSERT_TRUE(startStandin(options));
    makeShell(standinAddress());
    // Written before the grid opens, because the grid takes its cells from this setting; the one
    // cell on GC is what the size check below expects.
    testing_support::TestSettings().setValue(QStringLiteral("studies/chartGrid"), QByteArray(R"([{"symbol":"GC","timeframe":"5m"}])"));

    ChartCanvasV3* mainChart = openMainChart("ES");
    ASSERT_NE(mainChart, nullptr);
    ads::CDockWidget* extraDock = shell->openExtraChartDock(QStringLiteral("NQ"), QString());
    // The cast may give null; it is checked together with the grid two lines on, before either is
    // used.
    auto* extra = qobject_cast<ChartCanvasV3*>(extraDock->widget());
    shell->onAddChartGridPanel();
    ASSERT_TRUE(shell->chartState->chartGridPanel && extra);
    ASSERT_EQ(shell->chartState->chartGridPanel->cells().size(), 1);
    ChartCanvasV3* cell = shell->chartState->chartGridPanel->cells().first();

    // Opening the docks started the cycles; each market is asked for, one request at a time.
    ASSERT_TRUE(waitFor([&] {
        return mainChart->parts().overlays.market.gexLevels().size() == 9
            && extra->parts().overlays.market.gexLevels().size() == 9
            && cell->parts().overlays.market.gexLevels().size() == 9;
    }));
    // The last chart can have its levels while the feed has not yet finished its cycle, so the end
    // is waited for as well.
    ASSERT_TRUE(cycleEnds());
    expectChartShowsStandinReply(*mainChart, standinGammaReply(*backend, "ES"), "main chart");
    expectChartShowsStandinReply(*extra, standinGammaReply(*backend, "NQ"), "extra chart");
    expectChartShowsStandinReply(*cell, standinGammaReply(*backend, "GC"), "grid cell");
    EXPECT_TRUE(shell->gammaState->gexLiveSeen);
    // Opening the charts must also ask for recorded depth. The loop below looks for the cell's own
    // root, since the other charts alone would make this list non-empty.
    EXPECT_FALSE(backend->recorder().requests(QStringLiteral("/replay/depth/episodes")).isEmpty());
    bool cellHeatAsked = false;
    for (const standin::HttpRequest& request : backend->recorder().requests(QStringLiteral("/replay/depth/episodes")))
        cellHeatAsked = cellHeatAsked || request.queryItem(QStringLiteral("symbol")) == QLatin1String("GC");
    EXPECT_TRUE(cellHeatAsked) << "the grid's cell asks for its recorded heat too";

    // Minutes later the 60 s timer's refresh brings the newer picture to every chart.
    standinMs += 5 * 60000;
    const QString earlier = mainChart->parts().overlays.market.summary().updatedAt;
    // Fires the timer's real connection once instead of calling the refresh directly, so the
    // wiring is tested too; single-shot keeps it from starting further cycles.
    shell->contextState->contextRefreshTimer->setSingleShot(true);
    shell->contextState->contextRefreshTimer->start(0);
    ASSERT_TRUE(waitFor([&] {
        return mainChart->parts().overlays.market.summary().updatedAt != earlier
            && extra->parts().overlays.market.summary().updatedAt != earlier
            && cell->parts().overlays.market.summary().updatedAt != earlier;
    }));
    ASSERT_TRUE(cycleEnds());
    expectChartShowsStandinReply(*mainChart, standinGammaReply(*backend, "ES"), "main chart, refreshed");
    expectChartShowsStandinReply(*extra, standinGammaReply(*backend, "NQ"), "extra chart, refreshed");
    expectChartShowsStandinReply(*cell, standinGammaReply(*backend, "GC"), "grid cell, refreshed");
}

// The tape is the only window here, so the root it follows must itself be among those the feed
// asks for; without that no projection would ever arrive.
TEST_F(GammaFeedTest, AnOpenHedgeTapeIsFedItsMarketsProjectionFromTheStandIn)
{
    ASSERT_TRUE(startStandin());
    makeShell(standinAddress());
    // The empty bus is the point of the test: it makes the tape fall back to ES.
    ASSERT_TRUE(shell->symbolBus->symbol().isEmpty());
    ads::CDockWidget* dock = shell->showCatalogPanel(QStringLiteral("hedgeTape"));
    ASSERT_NE(dock, nullptr);
    auto* tape = qobject_cast<HedgeTapeWindow*>(dock->widget());
    ASSERT_NE(tape, nullptr);
    ASSERT_EQ(tape->rootSymbol(), QStringLiteral("ES")) << "with no symbol on the bus the tape follows ES";
    EXPECT_TRUE(gexRootSet(shell.get()).contains(QStringLiteral("ES"))) << "no other window asks for ES";
    ASSERT_TRUE(refreshAndSettle());
    // The tape takes the projection when it pulls, so this comes after the cycle has stored one.
    tape->pullProjection();
    ASSERT_TRUE(tape->curve().usable()) << "the stand-in's projection makes a grid";
    // The middle of the projection's spot axis, so that neither this price nor the one a point
    // above it leaves the grid.
    const double inside = (tape->curve().spot.first() + tape->curve().spot.last()) / 2;
    // The first price only gives the tape a place to start from. The second, one point higher and
    // a second later, is the move that makes the single row expected below.
    tape->onSpotPrice(inside, kGammaFeedNowMs);
    tape->onSpotPrice(inside + 1.0, kGammaFeedNowMs + 1000);
    ASSERT_EQ(tape->rowCount(), 1);
    EXPECT_EQ(tape->rows().last().offGridMoves, 0);
    EXPECT_NE(tape->totalHedge(), 0.0);
}

// -- replies that cannot be read --

struct UnreadableGammaCase {
    const char* name;
    QByteArray body;
};

// A reply is taken whole or not at all: the chart and the cache keep the earlier answer even where
// the bad reply holds a number that could be read.
TEST_F(GammaFeedTest, AnUnreadableReplyChangesNothingAndIsLogged)
{
    test::TestHttpServer backend;
    ChartCanvasV3* chart = nullptr;
    ASSERT_NO_FATAL_FAILURE(openEsChartWithItsGamma(backend, chart));
    const ChartGammaPicture shown = ChartGammaPicture::of(*chart);
    // Makes sure there is something to lose. If the picture were empty, "nothing changed" would
    // hold for a feed that clears everything.
    ASSERT_EQ(shown.strikes.size(), 1);
    ASSERT_EQ(shown.priors.size(), 1);
    ASSERT_EQ(shown.summary.regime, QStringLiteral("negative"));

    // Covers text that is no JSON, numbers that cannot be held, a missing or empty market, and
    // valid JSON of the wrong shape. The call wall of 6000 in some of them would show at once if
    // it got through.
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
        // Cleared for each case, so the log line must come from this reply and not from the one
        // before.
        testing_support::clearLogRing();
        backend.script(kGammaPath, {test::replyWithBody(c.body)});
        // Taken before the refresh; waiting for a request beyond it proves that the bad reply was
        // really fetched before the chart is compared.
        const qsizetype asked = backend.requestsTo(kGammaPath).size();
        shell->refreshSymbolContext();
        ASSERT_TRUE(waitFor([&] { return backend.requestsTo(kGammaPath).size() > asked; }));
        ASSERT_TRUE(cycleEnds());
        EXPECT_EQ(ChartGammaPicture::of(*chart), shown);
        // The cache is checked as well as the chart, since a window opened later would be filled
        // from it.
        EXPECT_EQ(shell->gammaState->gexLevelCache.value(QStringLiteral("ES")), shown.levels);
        EXPECT_TRUE(gammaFeedLog().contains(QStringLiteral("gex ES: unreadable reply"))) << gammaFeedLog().toStdString();
    }
}

// -- failed requests --

TEST_F(GammaFeedTest, FailuresKeepTheLevelsAndSayWhyUntilAReplyWithLevelsComes)
{
    test::TestHttpServer backend;
    ChartCanvasV3* chart = nullptr;
    ASSERT_NO_FATAL_FAILURE(openEsChartWithItsGamma(backend, chart));
    const QList<DorizarGexLevel> levels = chart->parts().overlays.market.gexLevels();

    // `refreshAsked` is the flag's state after the row has run, not whether that row raised it.
    struct Case {
        const char* name;
        int status;
        const char* word;
        bool refreshAsked;
    };
    // The order is part of the test. The rows run on one shell, so the failure count grows from
    // row to row, and the 403 finds the flag already raised by the 401 before it.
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
        ASSERT_TRUE(waitFor([&] { return shell->gammaState->gexStatusText == QLatin1String(c.word); }));
        EXPECT_EQ(shell->contextState->gammaRefreshAsked, c.refreshAsked);
        // The status word and the levels are independent: a failure sets the word but leaves the
        // last good levels in place.
        EXPECT_EQ(chart->parts().overlays.market.gexLevels(), levels) << "the last good levels stay on screen";
        EXPECT_EQ(chart->parts().overlays.market.gexStatus(), QLatin1String(c.word));
    }
    // Four cycles, one per row. The fetcher's own retries inside a cycle do not add to the count.
    EXPECT_EQ(shell->gammaState->gexFailuresByRoot.value(QStringLiteral("ES")), 4);
    const QString log = gammaFeedLog();
    EXPECT_TRUE(log.contains(QStringLiteral("gex ES: fetch failed (status 500, cap 45 s, 1 in a row) — keeping the "
                                            "levels from 0 min ago")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("2 in a row"))) << "only the first and every tenth";

    // The new wall of 5075 tells this reply from the 5050 kept through the failures, so the wait
    // cannot end on the old levels.
    backend.script(kGammaPath, {test::replyWithBody(esGammaReply(5075.0))});
    ASSERT_TRUE(refreshAndSettle());
    ASSERT_TRUE(waitFor([&] { return chart->parts().overlays.market.gexLevels().value(0).price == 5075.0; }));
    EXPECT_TRUE(shell->gammaState->gexStatusText.isEmpty());
    EXPECT_TRUE(chart->parts().overlays.market.gexStatus().isEmpty());
    // A good reply ends the episode: a later refusal may ask for a token refresh again.
    EXPECT_FALSE(shell->contextState->gammaRefreshAsked);
    EXPECT_TRUE(gammaFeedLog().contains(QStringLiteral("gex ES: fetch recovered after 4 failure(s)")));
}

// When the main chart leaves ES, most of what was kept for the root is dropped, while its earlier
// windows and top strikes stay. The three records first added below are needed so that their
// removal can be seen.
TEST_F(GammaFeedTest, AMarketNoWindowShowsAnyMoreLosesItsLevelsStrikesTrailPositioningAndProjectionButKeepsItsPriors)
{
    test::TestHttpServer backend;
    ChartCanvasV3* chart = nullptr;
    ASSERT_NO_FATAL_FAILURE(openEsChartWithItsGamma(backend, chart));
    QJsonObject withProjection = QJsonDocument::fromJson(esGammaReply()).object();
    withProjection.insert("projection", twoSpotProjection());
    withProjection.insert("wallTrail", QJsonArray{QJsonObject{{"t", 1.0e12}, {"callWall", 5050.0}, {"putWall", 4950.0}}});
    withProjection.insert("positioning",
                          QJsonObject{{"strikes", QJsonArray{QJsonObject{{"strike", 5000.0}, {"netSigned", 12.0}}}}});
    backend.script(kGammaPath, {test::replyWithBody(gammaFeedJson(withProjection))});
    ASSERT_TRUE(refreshAndSettle());
    // These three must be there before the change of symbol, or the zeros checked afterwards would
    // prove nothing.
    ASSERT_TRUE(GexFeedStateProbe::of(*shell, "ES").projectionPresent);
    ASSERT_EQ(GexFeedStateProbe::of(*shell, "ES").wallTrail, 1);
    ASSERT_EQ(GexFeedStateProbe::of(*shell, "ES").positioningStrikes, 1);

    // Scripted before the symbol changes, because the change itself starts the cycle that fetches
    // it.
    backend.script(kGammaPath, {test::replyWithBody(R"({"symbol":"NQ","callWall":18500})")});
    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    ASSERT_EQ(chart->symbol(), QStringLiteral("NQ"));
    ASSERT_TRUE(cycleEnds());
    // The cache entry is gone altogether, whereas the feed record below still exists with its
    // strikes emptied.
    EXPECT_FALSE(shell->gammaState->gexLevelCache.contains(QStringLiteral("ES")));
    EXPECT_TRUE(shell->gammaState->gexFeedByRoot.value(QStringLiteral("ES")).strikes.isEmpty());
    EXPECT_EQ(shell->gammaState->gexFeedByRoot.value(QStringLiteral("ES")).priors.size(), 1);
    EXPECT_EQ(shell->gammaState->gexFeedByRoot.value(QStringLiteral("ES")).topStrikes.size(), 1);
    EXPECT_FALSE(shell->gammaState->gexProjections.contains(QStringLiteral("ES")));
    EXPECT_EQ(GexFeedStateProbe::of(*shell, "ES").wallTrail, 0);
    EXPECT_EQ(GexFeedStateProbe::of(*shell, "ES").positioningStrikes, 0);
    // The NQ reply has one level against the three of ES, so a count of 1 shows that the new
    // root's levels have replaced the old ones and were not added to them.
    ASSERT_TRUE(waitFor([&] { return chart->parts().overlays.market.gexLevels().size() == 1; }));
    EXPECT_EQ(chart->parts().overlays.market.gexLevels().first().price, 18500.0);
}

// Each answer replaces every record of its root: what a later answer lacks is gone.
TEST_F(GammaFeedTest, AnAnswerReplacesEveryRecordOfItsRootWhole)
{
    test::TestHttpServer backend;
    ChartCanvasV3* chart = nullptr;
    ASSERT_NO_FATAL_FAILURE(openEsChartWithItsGamma(backend, chart));

    // Has no strikes and no earlier windows, which the first reply had, and brings records the
    // first one lacked. Each of the two replies so shows the other's records being dropped.
    const QByteArray full = gammaFeedJson(
        {{"symbol", "ES"},
         {"callWall", 5050.0},
         {"maxChange", QJsonArray{QJsonObject{{"windowMin", 15}, {"strike", 5000.0}, {"delta", 2.0e8}}}},
         {"positioning", QJsonObject{{"delayedMin", 7.5}, {"source", "SPX"},
                                     {"strikes", QJsonArray{QJsonObject{{"strike", 5000.0}, {"netSigned", 3.0}}}}}},
         {"wallTrail", QJsonArray{QJsonObject{{"t", 1.0e12}, {"callWall", 5050.0}}}},
         {"projection", twoSpotProjection()}});
    backend.script(kGammaPath, {test::replyWithBody(full)});
    ASSERT_TRUE(refreshAndSettle());
    const GexFeedStateProbe es = GexFeedStateProbe::of(*shell, "ES");
    EXPECT_EQ(es.maxChanges, 1);
    EXPECT_EQ(es.positioningStrikes, 1);
    // The reply says 7.5, which is neither rounded to 7 or 8 nor read as 0.
    EXPECT_EQ(es.delayedMin, 15) << "a delay that is not whole reads as the default";
    EXPECT_EQ(es.wallTrail, 1);
    EXPECT_TRUE(es.projectionPresent);
    EXPECT_EQ(es.strikes, 0) << "the earlier answer's strikes are not kept";
    EXPECT_EQ(es.priors, 0);

    // Back to the first reply: the records just stored must go, and the strike and the earlier
    // window must return.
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
    // The two symbols get different kinds of level, a POC and a VAH, so the label alone tells
    // whose answer the chart is showing.
    backend.script("/api/chart/levels?symbol=ES", {test::replyWithBody(R"({"pw":{"poc":5000}})")});
    backend.script("/api/chart/levels?symbol=NQ", {test::replyWithBody(R"({"cw":{"vah":18250}})")});
    backend.script(kGammaPath, {test::replyWithBody(R"({"symbol":"NQ","callWall":18500})")});
    makeShell(backend.baseUrl());
    // One store for the whole process. It is cleared here against leftovers and at the end, so
    // that the next test does not find this one's level.
    LevelsStore& store = LevelsStore::instance();
    store.clearAll();
    // Stored before the chart opens on ES. It must not show until the chart moves to NQ, and its
    // id identifies it there.
    const int64_t nqLevel = store.upsert(plainLevel(QStringLiteral("NQ"), 18100.0));
    ChartCanvasV3* chart = openMainChart("ES");
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(waitFor([&] { return chart->parts().overlays.market.periodLevels().size() == 1; }));
    EXPECT_EQ(chart->parts().overlays.market.periodLevels().first().label, QByteArray("PW POC"));
    // Only growth beyond this count is checked, since opening the chart may already have synced
    // the alert lines.
    const int alertSyncs = shell->marketDockState->chartAlertLineSyncs;

    // Stands in for the user: it fills in the pick and accepts without running a modal dialog,
    // which would block the test.
    SymbolSearchDialog::setExecHookForTests([](SymbolSearchDialog& dialog) {
        dialog.pickedSymbol = QStringLiteral("NQ");
        return int(QDialog::Accepted);
    });
    chart->pickSymbol();

    ASSERT_EQ(chart->symbol(), QStringLiteral("NQ"));
    // The last request is the one checked, because the list also holds the earlier one for ES.
    ASSERT_TRUE(waitFor([&] { return !backend.requestsTo("/api/chart/levels").isEmpty() &&
                                     backend.requestsTo("/api/chart/levels").last().target ==
                                         "/api/chart/levels?symbol=NQ"; }));
    ASSERT_TRUE(
        waitFor([&] { return chart->parts().overlays.market.periodLevels().value(0).label == QByteArray("CW VAH"); }));
    EXPECT_EQ(chart->parts().overlays.market.periodLevels().size(), 1) << "the old symbol's levels are gone";
    ASSERT_EQ(chart->parts().ownerInputs.levels.size(), 1);
    EXPECT_EQ(chart->parts().ownerInputs.levels.first().id, nqLevel);
    EXPECT_GT(shell->marketDockState->chartAlertLineSyncs, alertSyncs);
    // Comes down from 18102 to 18099.75, through the level at 18100, and back up to 18101. The
    // whole visit counts as one touch.
    for (const double price : {18102.0, 18100.25, 18099.75, 18101.0})
        LevelTouchEngine::instance().onTick(QStringLiteral("NQ"), price);
    EXPECT_EQ(store.touchesFor(nqLevel, 10).size(), 1) << "the new market's prints reach its levels";
    ASSERT_TRUE(waitFor([&] { return chart->parts().overlays.market.gexLevels().size() == 1; }))
        << "the new market's gamma";
    bool heatAsked = false;
    // Searches all the requests, since the depth asked for ES is in the same list.
    for (const test::HttpRequestRecord& request : backend.requestsTo("/replay/depth/episodes"))
        heatAsked = heatAsked || request.query.contains("symbol=NQ");
    EXPECT_TRUE(heatAsked);
    store.clearAll();
}


// -- the first reply of a root on every window of the root --

TEST_F(GammaFeedTest, TheFirstReplyOfARootStoresItsNamedLevelsLogsTheFlipAndReachesEveryWindowOfTheRoot)
{
    test::TestHttpServer backend;
    ASSERT_TRUE(backend.listen());
    // The strikes include one at 0 that must be dropped, and they leave a step of 10 between the
    // other two, 4990 and 5000.
    backend.script(kGammaPath, {test::replyWithBody(gammaFeedJson(
                                   {{"symbol", "ES"},
                                    {"callWall", 5100.0},
                                    {"putWall", 4900.0},
                                    {"gexFlip", 5000.0},
                                    {"regime", "positive"},
                                    {"updatedAt", "2026-03-02T14:58:00Z"},
                                    {"strikes", QJsonArray{QJsonObject{{"strike", 4990.0}, {"net_gex", -1.0}},
                                                           QJsonObject{{"strike", 0.0}, {"net_gex", 9.0}},
                                                           QJsonObject{{"strike", 5000.0}, {"net_gex", 2.0}}}}}))});
    makeShell(backend.baseUrl());
    ChartCanvasV3* chart = openMainChart("ES");
    ASSERT_NE(chart, nullptr);
    shell->onAddDomV2Panel();
    ASSERT_TRUE(shell->tradeDockState->domV2Window);
    // Opened on the micro contract while the feed is asked for ES, so the ladder can get levels
    // only if its symbol is resolved to the root.
    ads::CDockWidget* microLadder = shell->createExtraDomV2Dock(QStringLiteral("MESZ5"), QString(), false);
    ads::CDockWidget* gammaDock = shell->openExtraGexDock(QStringLiteral("ES"), QString());
    ASSERT_TRUE(microLadder && gammaDock);
    auto* micro = qobject_cast<DomV2Window*>(microLadder->widget());
    auto* gamma = qobject_cast<GexProfileWindow*>(gammaDock->widget());
    ASSERT_TRUE(micro && gamma);

    // By now the chart has already started a cycle, so the flip has been read at least once
    // before; the log check below depends on that.
    ASSERT_TRUE(refreshAndSettle());
    // Equality covers price, label and type, and the order of the list. The same value is then
    // expected in the cache, the chart, both ladders and the gamma window.
    const QList<DorizarGexLevel> stored{{5100.0, QStringLiteral("CALL WALL"), DorizarGexLevel::CallWall},
                                        {4900.0, QStringLiteral("PUT WALL"), DorizarGexLevel::PutWall},
                                        {5000.0, QStringLiteral("GEX FLIP"), DorizarGexLevel::GammaFlip}};
    EXPECT_EQ(shell->gammaState->gexLevelCache.value(QStringLiteral("ES")), stored);
    const QString log = gammaFeedLog();
    EXPECT_EQ(log.count(QString::fromUtf8("gex ES: flip 5000.00 \xC2\xB7 regime positive \xC2\xB7 walls 5100.00/4900.00 "
                                          "\xC2\xB7 updatedAt 2026-03-02T14:58:00Z")),
              1)
        << "the unchanged flip of later cycles is not logged again\n"
        << log.toStdString();

    EXPECT_EQ(chart->parts().overlays.market.gexLevels(), stored);
    EXPECT_TRUE(chart->parts().overlays.market.gexStatus().isEmpty());
    EXPECT_EQ(shell->tradeDockState->domV2Window->parts().gamma.levels, stored) << "the main ladder";
    EXPECT_TRUE(shell->tradeDockState->domV2Window->parts().gamma.status.isEmpty());
    EXPECT_EQ(micro->parts().gamma.levels, stored) << "a micro contract shows its root's levels";
    EXPECT_EQ(gamma->levels, stored);
    ASSERT_EQ(gamma->strikes.size(), 2) << "a strike of 0 is no strike";
    // The difference between 5000 and 4990. The step is measured on the strikes received, so the
    // strike of 0 must be gone before it is taken.
    EXPECT_EQ(gamma->measuredStrikeStep, 10.0);
    EXPECT_EQ(gamma->summary.regime, QStringLiteral("positive"));
}

// The symbol in the answer goes through the same root lookup as a chart's symbol; stored under its
// own name, it would never be found by windows asking for ES.
TEST_F(GammaFeedTest, AReplyNamingTheMicroContractIsCachedUnderItsRoot)
{
    test::TestHttpServer backend;
    ASSERT_TRUE(backend.listen());
    // Mixes one good level with two that must be ignored: a number given as a string, and a zero.
    // Neither makes the reply as a whole unreadable.
    backend.script(kGammaPath, {test::replyWithBody(R"({"symbol":"MES","callWall":5100,"putWall":"4900","gexFlip":0})")});
    makeShell(backend.baseUrl());
    ChartCanvasV3* chart = openMainChart("ES");
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(refreshAndSettle());
    EXPECT_FALSE(shell->gammaState->gexLevelCache.contains(QStringLiteral("MES")));
    const QList<DorizarGexLevel> levels = shell->gammaState->gexLevelCache.value(QStringLiteral("ES"));
    ASSERT_EQ(levels.size(), 1) << "a wall given as text and a flip of 0 are no levels";
    EXPECT_EQ(levels.first().price, 5100.0);
    // A wall that was not accepted is logged as null, not as 0.
    EXPECT_TRUE(gammaFeedLog().contains(QStringLiteral("walls 5100.00/null"))) << gammaFeedLog().toStdString();
}

// -- the dealer-book rules --

TEST_F(GammaFeedTest, AReplyReachesTheArmedBookRulesOfItsRootAndNoOthers)
{
    test::TestHttpServer backend;
    ASSERT_TRUE(backend.listen());
    // Scripted per symbol, so that each root gets its own wall and a rule fed by the wrong root
    // would take the wrong baseline.
    backend.script(QByteArray(kGammaPath) + "?symbol=ES", {test::replyWithBody(esGammaReply(5050.0))});
    backend.script(QByteArray(kGammaPath) + "?symbol=NQ",
                   {test::replyWithBody(R"({"symbol":"MNQ","callWall":18500,"updatedAt":"2026-03-02T14:59:30Z"})")});
    makeShell(backend.baseUrl());
    // The rules take only a reading younger than five minutes.
    setDepthClockMs(kGammaFeedNowMs);
    shell->onAddAlertsPanel();
    ASSERT_TRUE(shell->marketDockState->alertsWindow && shell->marketDockState->alertsWindow->model());
    AlertsModel* alerts = shell->marketDockState->alertsWindow->model();
    // One rule is set on a contract and one on a root, to show that both are matched by root. They
    // exist before the refresh, since they take their baseline from a reply as it arrives.
    for (const char* symbol : {"ESZ5", "NQ"}) {
        AlertEntry callWallRule;
        callWallRule.symbol = QLatin1String(symbol);
        callWallRule.threshold = 10;
        callWallRule.book_metric = 2;
        alerts->addAlert(callWallRule);
    }
    ASSERT_TRUE(refreshAndSettle());
    // Gives a default state when no entry has the symbol; the checks on `baselineTaken` then fail
    // instead of passing on a stray baseline.
    const auto stateOf = [&](const char* symbol) {
        for (const AlertEntry& entry : alerts->entries())
            if (entry.symbol == QLatin1String(symbol))
                return shell->marketDockState->alertsWindow->bookRuleStates().value(entry.id);
        return BookRuleState{};
    };
    // Both readings are 30 to 60 seconds old on the pinned clock, well inside the five minutes.
    // The states are copied out before the clock is set back.
    const BookRuleState es = stateOf("ESZ5");
    const BookRuleState nq = stateOf("NQ");
    setDepthClockMs(0);
    EXPECT_TRUE(es.baselineTaken);
    EXPECT_EQ(es.baseline, 5050.0) << "a contract's rule reads its root's answer";
    EXPECT_TRUE(nq.baselineTaken);
    EXPECT_EQ(nq.baseline, 18500.0) << "an answer naming the micro contract reaches the root's rule";
}

// -- the status words after the fetcher's own retries --

TEST_F(GammaFeedTest, TwoRefusedTokensAskForOneRefreshAndNoAnswerSaysOfflineWhileTheCacheStays)
{
    // On the heap so that the server can be destroyed in the middle of the test, after which
    // requests find nobody listening.
    auto backend = std::make_unique<test::TestHttpServer>();
    ASSERT_TRUE(backend->listen());
    backend->script(kGammaPath, {test::replyWithBody(esGammaReply())});
    // The refresh itself fails softly, so the sign-in stays and no token change ends the episode.
    backend->script("/api/auth/refresh", {test::replyWithBody("{}", 503)});
    pointTerminalAt(backend->baseUrl());
    const testing_support::ScopedEnv api("VELTRANE_API_URL", backend->baseUrl().toStdString());
    // Built here and not by `makeShell`, because this test needs a signed-in manager in place
    // before the context is wired.
    shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    shell->contextState->contextClock = [this] { return now; };
    auto* auth = new AuthManager(shell.get());
    AuthManager::Timing timing;
    // No waiting time after the sign-in, so the refused token can lead to a refresh at once.
    timing.signInGuardMs = 0;
    auth->setTiming(timing);
    auth->signInWithTokens(QStringLiteral("a.b.c"), QStringLiteral("refresh-1"), 0, QStringLiteral("pro"));
    shell->authManager = auth;
    wireQuietContext();
    ChartCanvasV3* chart = openMainChart("ES");
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(refreshAndSettle());
    const QList<DorizarGexLevel> levels = chart->parts().overlays.market.gexLevels();
    ASSERT_EQ(levels.size(), 3);

    backend->script(kGammaPath, {test::replyWithBody("{}", 401)});
    // The good answer at the start used the same path, so the count below is taken relative to
    // this.
    const qsizetype asked = backend->requestsTo(kGammaPath).size();
    for (int refused = 1; refused <= 2; ++refused) {
        SCOPED_TRACE(refused);
        ASSERT_TRUE(refreshAndSettle());
        // The gamma cycle can end before the token refresh has its answer. Starting the next round
        // while it runs could hide a second refresh.
        ASSERT_TRUE(waitFor([&] { return !auth->refreshInFlight(); }));
        EXPECT_EQ(shell->gammaState->gexStatusText, QStringLiteral("Sign in for GEX"));
        EXPECT_EQ(chart->parts().overlays.market.gexStatus(), QStringLiteral("Sign in for GEX"));
    }
    EXPECT_EQ(backend->requestsTo("/api/auth/refresh").size(), 1) << "one refresh per episode";
    // Two rounds, each with a request and one retry, give four.
    EXPECT_EQ(backend->requestsTo(kGammaPath).size() - asked, 2 * 2) << "each refused request was tried again once";

    // Nobody answers any more: the network error carries no status.
    backend.reset();
    // The server is gone but the cycle must still end: a connection that fails counts as an answer
    // for the in-flight flag.
    ASSERT_TRUE(refreshAndSettle());
    EXPECT_EQ(shell->gammaState->gexStatusText, QStringLiteral("GEX offline"));
    EXPECT_EQ(chart->parts().overlays.market.gexStatus(), QStringLiteral("GEX offline"));
    EXPECT_EQ(chart->parts().overlays.market.gexLevels(), levels) << "the last good levels stay";
    EXPECT_EQ(shell->gammaState->gexLevelCache.value(QStringLiteral("ES")), levels);
    // `api` is a local and ends with this function, before TearDown would reset the shell.
    // Resetting the shell here lets it go while the variable is still set.
    shell.reset();
    qunsetenv("VELTRANE_API_URL");
}

// -- what the user typed stays one query value --

TEST_F(GammaFeedTest, AChartSymbolTheUserTypedIsSentAsOneEncodedQueryValue)
{
    test::TestHttpServer backend;
    ASSERT_TRUE(backend.listen());
    makeShell(backend.baseUrl());
    ChartCanvasV3* chart = openMainChart("ES");
    ASSERT_NE(chart, nullptr);
    chart->setHeatmapEnabled(true);
    // Put into the address unencoded, the `&` would start a second symbol value, NQ, the `#` would
    // cut off the rest and the space would not be valid. The server must get the text back as one
    // value.
    const QString typed = QStringLiteral("ES&symbol=NQ#x y");
    struct Case {
        const char* path;
        // A null pointer stands for the depth history, which the loop calls directly.
        void (MainShellWindow::*fetch)(ChartCanvasV3*, const QString&);
    };
    const Case cases[] = {
        {"/api/chart/levels", &MainShellWindow::fetchPeriodLevels},
        {"/replay/depth/episodes", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Opening the chart has already asked on these paths, so only requests from this index on
        // are looked at.
        const qsizetype before = backend.requestsTo(c.path).size();
        if (c.fetch)
            (shell.get()->*c.fetch)(chart, typed);
        else
            shell->fetchDepthHeatHistory(chart, typed);
        // The chart asks for its own symbol too, in any order with the typed one: every new
        // request carries one symbol value, and one of them is the text as typed.
        const auto symbolValuesSince = [&] {
            // Keeps a list per request, so a value that was split shows up as two entries under
            // one request. Decoding fully gives back the text as typed for the comparison.
            QList<QStringList> values;
            const auto requests = backend.requestsTo(c.path);
            for (qsizetype i = before; i < requests.size(); ++i)
                values.append(QUrlQuery(QString::fromLatin1(requests.at(i).query))
                                  .allQueryItemValues(QStringLiteral("symbol"), QUrl::FullyDecoded));
            return values;
        };
        ASSERT_TRUE(waitFor([&] { return symbolValuesSince().contains(QStringList{typed}); }));
        // Checks the chart's own requests as well as the typed one, and prints the values found
        // when there is more than one.
        for (const QStringList& values : symbolValuesSince())
            EXPECT_EQ(values.size(), 1) << values.join(QLatin1Char('|')).toStdString();
    }
}

// -- one request at a time --

TEST_F(GammaFeedTest, FiveRootsGiveFiveRequestsOneAtATimeAndACycleStartedMeanwhileStartsNoSecond)
{
    // Long enough to tell requests sent in turn from requests sent together; the bounds below use
    // half of it to allow for timer jitter.
    constexpr int kAnswerDelayMs = 200;
    test::TestHttpServer backend;
    ASSERT_TRUE(backend.listen());
    for (const char* root : {"ES", "NQ", "GC", "RTY", "YM"})
        backend.script(QByteArray(kGammaPath) + "?symbol=" + root,
                       {test::replyWithBody(QByteArray(R"({"symbol":")") + root + R"(","callWall":100})", 200,
                                            kAnswerDelayMs)});
    makeShell(backend.baseUrl());
    ASSERT_NE(openMainChart("ES"), nullptr);
    // The contracts stand for roots under other names: GCJ6 for GC, M2KH6 for RTY and MYMM25 for
    // YM. With ES and NQ that makes the five roots scripted above.
    for (const char* symbol : {"NQ", "GCJ6", "M2KH6", "MYMM25"})
        ASSERT_NE(shell->openExtraChartDock(QString::fromLatin1(symbol), QString()), nullptr);
    // Opening the charts starts cycles of its own; they must be over before the requests of a
    // single cycle are counted.
    ASSERT_TRUE(cycleEnds());
    // Lists the roots from a given request on, in the order asked and with repeats, so a root
    // asked twice in one cycle shows.
    const auto rootsAskedSince = [&](qsizetype first) {
        QStringList roots;
        for (const test::HttpRequestRecord& request : backend.requestsTo(kGammaPath).mid(first))
            roots.append(QUrlQuery(QString::fromLatin1(request.query)).queryItemValue(QStringLiteral("symbol")));
        return roots;
    };

    const qsizetype before = backend.requestsTo(kGammaPath).size();
    ASSERT_TRUE(refreshAndSettle());
    QStringList roots = rootsAskedSince(before);
    // Sorted because the order within a cycle is left open; that each root is there once is not.
    roots.sort();
    EXPECT_EQ(roots, (QStringList{"ES", "GC", "NQ", "RTY", "YM"})) << "each root once per cycle";
    const QList<test::HttpRequestRecord> asked = backend.requestsTo(kGammaPath).mid(before);
    // Each answer is held back for 200 ms, so requests sent in turn lie about that far apart,
    // while two sent together would lie close to 0.
    for (qsizetype i = 1; i < asked.size(); ++i)
        EXPECT_GE(asked[i].atMs - asked[i - 1].atMs, kAnswerDelayMs / 2) << "a request waits for the one before";

    // A cycle started while a request waits replaces the queue and sends nothing of its own.
    const qsizetype second = backend.requestsTo(kGammaPath).size();
    shell->refreshSymbolContext();
    // Waits until the first request has reached the server, so the second refresh is sure to come
    // while that one is pending.
    ASSERT_TRUE(waitFor([&] { return backend.requestsTo(kGammaPath).size() == second + 1; }));
    shell->refreshSymbolContext();
    // 100 ms is half the answer's delay: the first request is still unanswered, so any further
    // request would have been sent alongside it by the second cycle.
    QTest::qWait(kAnswerDelayMs / 2);
    EXPECT_EQ(backend.requestsTo(kGammaPath).size(), second + 1);
    ASSERT_TRUE(cycleEnds());
    // One request from the first cycle, then the five roots of the second cycle's queue. Had the
    // first queue been kept as well, there would be more than six.
    EXPECT_EQ(rootsAskedSince(second).size(), 1 + 5) << "the chain went on with the new cycle's queue";
}

} // namespace
} // namespace veltrane
