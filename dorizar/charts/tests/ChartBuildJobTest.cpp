#include "charts/ChartBuildJob.h"
#include "studies/ThreadStudyNote.h"
#include "engine/EngineError.h"
#include "studies/StudyRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

struct PlainBar {
    int64_t time = 0;
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
    double volume = 0;
};

using Bars = std::vector<PlainBar>;

// A gentle climb on the 0.25 grid, one bar a minute.
Bars climbingBars(int count, int64_t firstTime = 1'700'000'000)
{
    Bars bars;
    for (int i = 0; i < count; ++i) {
        const double open = 5000.0 + i * 0.5;
        bars.push_back({firstTime + i * 60, open, open + 1.25, open - 0.75, open + 0.25, 100.0 + i});
    }
    return bars;
}

QByteArray chartBody(const Bars& bars)
{
    QJsonArray ohlc;
    for (const PlainBar& bar : bars) {
        ohlc.append(QJsonObject{{"time", qint64(bar.time)},
                                {"open", bar.open},
                                {"high", bar.high},
                                {"low", bar.low},
                                {"close", bar.close},
                                {"volume", bar.volume}});
    }
    return QJsonDocument(QJsonObject{{"ohlc", ohlc}}).toJson(QJsonDocument::Compact);
}

studies::StudySpec studyOf(int64_t id, std::string typeId)
{
    studies::StudySpec made;
    made.id = id;
    made.typeId = std::move(typeId);
    return made;
}

ChartBuildRequest requestFor(const Bars& bars, std::vector<studies::StudySpec> specs = {})
{
    ChartBuildRequest request;
    request.symbol = "ES";
    request.history = chartBody(bars);
    request.tickSize = 0.25;
    request.studySpecs = std::move(specs);
    request.timeframeMs = 60000;
    request.submittedAtMs = 1'700'000'000'000;
    request.useSecondaryPrices = true;
    request.sessionRollHourUtc = 22;
    return request;
}

TEST(ChartBuildJob, RefusesUnusableRequestsByThrowing)
{
    const struct {
        const char* name;
        std::function<void(ChartBuildRequest&)> spoil;
    } cases[] = {
        {"empty body", [](ChartBuildRequest& r) { r.history.clear(); }},
        {"body without bars", [](ChartBuildRequest& r) { r.history = R"({"ohlc":[]})"; }},
        {"body that is not JSON", [](ChartBuildRequest& r) { r.history = "ohlc"; }},
        {"zero tick size", [](ChartBuildRequest& r) { r.tickSize = 0; }},
        {"negative tick size", [](ChartBuildRequest& r) { r.tickSize = -0.25; }},
        {"NaN tick size", [](ChartBuildRequest& r) { r.tickSize = std::numeric_limits<double>::quiet_NaN(); }},
        {"empty symbol", [](ChartBuildRequest& r) { r.symbol.clear(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChartBuildRequest request = requestFor(climbingBars(3), {studyOf(1, "rsi")});
        c.spoil(request);
        EXPECT_THROW(runChartBuildJob(request), EngineError);
    }
}

// Writes what the job handed it into its output, so a test can read the context back.
class ContextEchoStudy final : public studies::Study {
public:
    std::string typeId() const override { return kContextEcho; }
    std::string displayName() const override { return "Echo"; }
    bool ownPane() const override { return true; }
    std::vector<studies::InputSpec> inputs() const override { return {}; }
    void compute(const studies::StudyContext& context, uint64_t, studies::StudyOutput& out) override
    {
        out.clear();
        studies::Subgraph echo;
        echo.name = "context";
        echo.values = {double(context.count),       context.tickSize,
                       context.lastBarClosed ? 1.0 : 0.0, double(context.sessionHour),
                       double(context.barSeconds),
                       context.count > 0 ? context.bars[context.count - 1].close : -1.0};
        out.subgraphs.push_back(std::move(echo));
    }

    static constexpr const char* kContextEcho = "test.buildjob.echo";
};

void registerContextEcho()
{
    static const bool registered = studies::StudyRegistry::instance().registerStudy(
        {.id = ContextEchoStudy::kContextEcho,
         .title = "Echo",
         .category = "Test",
         .factory = [] { return std::make_unique<ContextEchoStudy>(); }},
        false);
    (void)registered;
}

TEST(ChartBuildJob, BuildsTheWorkspaceWithOneResultPerKnownStudy)
{
    const struct {
        const char* name;
        std::vector<studies::StudySpec> specs;
        std::vector<int64_t> resultIds;
    } cases[] = {
        {"no studies", {}, {}},
        {"one study", {studyOf(3, "ema")}, {3}},
        {"unknown types give none", {studyOf(5, "rsi"), studyOf(9, "x"), studyOf(2, "vwap")}, {5, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<ChartComputedSnapshot> snapshot = runChartBuildJob(requestFor(climbingBars(20), c.specs));
        ASSERT_NE(snapshot, nullptr);
        ASSERT_NE(snapshot->workspace, nullptr);
        const ChartV2Result* result = snapshot->workspace->result();
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->bar_count, 20u);
        EXPECT_EQ(result->bars[19].time, 1'700'000'000 + 19 * 60);
        std::vector<int64_t> ids;
        for (const studies::StudyResult& r : snapshot->studyResults)
            ids.push_back(r.id);
        EXPECT_EQ(ids, c.resultIds);
    }
}

TEST(ChartBuildJob, StudiesSeeTheChartsBarsAndContext)
{
    registerContextEcho();
    constexpr int64_t minute = 60000;
    const Bars bars = climbingBars(6);
    const int64_t lastStartMs = (int64_t(1'700'000'000) + 5 * 60) * 1000;
    const struct {
        const char* name;
        int64_t timeframeMs;
        int64_t nowMs;
        bool useSecondary;
        double lastClosed;
        double barSeconds;
    } cases[] = {
        {"forming bar", minute, lastStartMs + 30'000, true, 0, 60},
        {"90 s past the bar's end", minute, lastStartMs + minute + 90'000, true, 1, 60},
        {"clock far behind the bar", minute, lastStartMs - 90'001, true, 1, 60},
        {"interval unknown", 0, lastStartMs + 3'600'000, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChartBuildRequest request = requestFor(bars, {studyOf(1, ContextEchoStudy::kContextEcho)});
        request.timeframeMs = c.timeframeMs;
        request.submittedAtMs = c.nowMs;
        request.useSecondaryPrices = c.useSecondary;

        const std::shared_ptr<ChartComputedSnapshot> snapshot = runChartBuildJob(request);

        ASSERT_EQ(snapshot->studyResults.size(), 1u);
        ASSERT_EQ(snapshot->studyResults[0].output.subgraphs.size(), 1u);
        const std::vector<double>& echo = snapshot->studyResults[0].output.subgraphs[0].values;
        ASSERT_EQ(echo.size(), 6u);
        EXPECT_EQ(echo[0], 6) << "bar count";
        EXPECT_EQ(echo[1], 0.25) << "tick size";
        EXPECT_EQ(echo[2], c.lastClosed) << "last bar closed";
        EXPECT_EQ(echo[3], 22) << "session hour";
        EXPECT_EQ(echo[4], c.barSeconds) << "bar seconds";
        // The plain close of the last bar, or its Heikin-Ashi close.
        EXPECT_EQ(echo[5] == bars.back().close, c.useSecondary);
    }
}

TEST(ChartBuildJob, PutsTheThreadStudyNoteBack)
{
    const QString before = swapThreadStudyNote("NQ");
    runChartBuildJob(requestFor(climbingBars(4), {studyOf(1, "rsi")}));
    EXPECT_EQ(threadStudyNote(), "NQ");
    restoreThreadStudyNote(before);
}

TEST(ChartBuildJob, StudyBarsTakeThePlainPricesOnlyWherePositive)
{
    //                          time  hO  hH  hL  hC  pC  pO  pH  pL  vol buy sell flag
    const double full[13] = {1700, 10, 14, 9, 12, 13, 11, 15, 8, 50, 30, 20, 4};
    const double noPlain[13] = {1700, 10, 14, 9, 12, 0, 0, -1, 0, 50, 30, 20, 4};
    const struct {
        const char* name;
        const double* values;
        bool secondary;
        double open, high, low, close, altClose;
    } cases[] = {
        {"primary prices", full, false, 10, 14, 9, 12, 13},
        {"plain prices", full, true, 11, 15, 8, 13, 13},
        {"plain prices missing fall back", noPlain, true, 10, 14, 9, 12, 0},
        {"primary ignores plain", noPlain, false, 10, 14, 9, 12, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const studies::Bar bar = toStudyBar(c.values, c.secondary);
        EXPECT_EQ(bar.time, 1700);
        EXPECT_EQ(bar.open, c.open);
        EXPECT_EQ(bar.high, c.high);
        EXPECT_EQ(bar.low, c.low);
        EXPECT_EQ(bar.close, c.close);
        EXPECT_EQ(bar.altClose, c.altClose);
        EXPECT_EQ(bar.volume, 50);
        EXPECT_EQ(bar.buyVolume, 30);
        EXPECT_EQ(bar.sellVolume, 20);
        EXPECT_EQ(bar.flag, 4);
    }
}

TEST(ChartBuildJob, FilledStudyBarsFollowTheEngineBars)
{
    const ChartV2Workspace workspace = ChartV2Workspace::computeFromJson("ES", chartBody(climbingBars(5)), 0.25);
    std::vector<studies::Bar> bars(40);
    fillStudyBars(workspace.result(), true, bars);
    ASSERT_EQ(bars.size(), 5u);
    EXPECT_EQ(bars[4].time, 1'700'000'000 + 4 * 60);
    EXPECT_EQ(bars[4].close, 5002.25);
    EXPECT_EQ(bars[4].high, 5003.25);
    fillStudyBars(nullptr, true, bars);
    EXPECT_TRUE(bars.empty());
}

TEST(ChartBuildJob, BarTimesUpToTwelveDigitsAreSeconds)
{
    const struct {
        const char* name;
        double raw;
        int64_t ms;
    } cases[] = {
        {"zero", 0, 0},
        {"one second", 1, 1000},
        {"epoch seconds", 1'700'000'000, 1'700'000'000'000},
        {"largest seconds", 999'999'999'999.0, 999'999'999'999'000},
        {"10^12 is milliseconds", 1e12, 1'000'000'000'000},
        {"epoch milliseconds", 1'700'000'000'000.0, 1'700'000'000'000},
        {"negative stays", -5, -5},
        {"NaN reads as zero", std::numeric_limits<double>::quiet_NaN(), 0},
        {"beyond 64 bits saturates", 1e30, std::numeric_limits<int64_t>::max()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(barTimeMs(c.raw), c.ms);
    }
}

TEST(ChartBuildJob, HistoryOnlyWhenTheLastBarIsOutsideTheFormingWindow)
{
    constexpr int64_t now = 1'700'000'000'000;
    constexpr int64_t minute = 60000;
    const struct {
        const char* name;
        uint64_t bars;
        double lastRaw;
        int64_t timeframeMs;
        bool historyOnly;
    } cases[] = {
        {"forming bar now", 10, 1'700'000'000, minute, false},
        {"no bars", 0, 0, minute, true},
        {"no fixed length", 10, 1'600'000'000, 0, false},
        {"no fixed length, no bars", 0, 0, 0, false},
        {"just inside the slack", 10, double(now - minute - 89'999), minute, false},
        {"exactly at the slack", 10, double(now - minute - 90'000), minute, true},
        {"an hour old", 10, double(now - 3'600'000) / 1000, minute, true},
        {"milliseconds time, current", 10, double(now - 1000), minute, false},
        {"90 s ahead of the clock", 10, double(now + 90'000), minute, false},
        {"more than 90 s ahead", 10, double(now + 90'001), minute, true},
        {"saturated time", 10, 1e30, minute, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isHistoryOnly(c.bars, c.lastRaw, c.timeframeMs, now), c.historyOnly);
    }
}

uint64_t tailHashOf(const Bars& bars, bool useSecondaryPrices)
{
    const ChartV2Workspace workspace = ChartV2Workspace::computeFromJson("ES", chartBody(bars), 0.25);
    return dataTailHash(workspace.result(), useSecondaryPrices);
}

// Two bars: only the first is closed, so it enters once with its prices and once with its time.
TEST(ChartBuildJob, TailHashFoldsTheClosedBarsPricesOfTheChosenSet)
{
    const Bars bars = {{1'700'000'000, 100, 102, 99, 101, 10}, {1'700'000'060, 101, 103, 100, 102, 10}};
    constexpr uint64_t prime = 0x100000001b3ull;
    const auto expected = [&](int64_t close, int64_t high, int64_t low) {
        uint64_t h = (2ull ^ 0x14650fb0739d0383ull) * prime;
        for (const int64_t v : {int64_t(1'700'000'000), close, high, low, int64_t(1'700'000'000)})
            h = (h ^ static_cast<uint64_t>(v)) * prime;
        return h;
    };
    // The Heikin-Ashi close of the first bar is (100 + 102 + 99 + 101) / 4.
    EXPECT_EQ(tailHashOf(bars, false), expected(10050, 10200, 9900));
    EXPECT_EQ(tailHashOf(bars, true), expected(10100, 10200, 9900));
    EXPECT_EQ(dataTailHash(nullptr, true), 0u);
}

TEST(ChartBuildJob, TailHashSeesClosedBarsButNotTheFormingOne)
{
    const Bars base = climbingBars(12);
    const struct {
        const char* name;
        std::function<void(Bars&)> change;
        bool hashChanges;
    } cases[] = {
        {"forming bar's close", [](Bars& b) { b[11].close += 0.5; }, false},
        {"forming bar's range and volume", [](Bars& b) { b[11].high += 3; b[11].low -= 3; b[11].volume += 7; }, false},
        {"last closed bar's close", [](Bars& b) { b[10].close += 0.25; }, true},
        {"oldest bar in the window's low", [](Bars& b) { b[3].low -= 0.25; }, true},
        {"bar just before the window", [](Bars& b) { b[2].high += 0.25; }, false},
        {"first bar's prices", [](Bars& b) { b[0].close += 0.25; }, false},
        {"first bar's time", [](Bars& b) { b[0].time -= 60; }, true},
        {"a sub-cent change", [](Bars& b) { b[10].close += 0.001; }, false},
        {"one more bar", [](Bars& b) { b.push_back({b.back().time + 60, 5010, 5011, 5009, 5010, 1}); }, true},
    };
    const uint64_t before = tailHashOf(base, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bars changed = base;
        c.change(changed);
        EXPECT_EQ(tailHashOf(changed, true) != before, c.hashChanges);
    }
}

} // namespace
} // namespace veltrane
