/*
 * Runs chart build jobs on made-up bars and checks what comes back: the workspace, the study
 * results, and the helpers for bar conversion, bar times, the history-only rule and the tail hash.
 * Requests come from requestFor, with a JSON body written by chartBody, and a test then changes
 * the parts it is about. The last test takes two study lists through the same bar changes, one
 * filled by installAsBefore and the other from the job's snapshot, and compares them as text.
 * ContextEchoStudy must be registered before a request names it, since unknown types give no
 * result.
 */
#include "charts/ChartBuildJob.h"
#include "studies/ThreadStudyNote.h"
#include "engine/EngineError.h"
#include "studies/ChartStudyList.h"
#include "studies/SessionStudies.h"
#include "studies/StudyRegistry.h"
#include "studies/SwingStudies.h"
#include "studies/TrendArchitectStudy.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <bit>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Times are in seconds in the series built here; the tests that need milliseconds multiply by 1000
// themselves.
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
        // Later tests rely on these offsets: bar 4 opens at 5002, so its high is 5003.25 and its
        // close 5002.25.
        const double open = 5000.0 + i * 0.5;
        bars.push_back({firstTime + i * 60, open, open + 1.25, open - 0.75, open + 0.25, 100.0 + i});
    }
    return bars;
}

// Writes the bars as the object with an "ohlc" array that both the job and
// ChartV2Workspace::computeFromJson read. An empty vector gives an empty array, not a missing one.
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

// Sets only the id and the type; the inputs stay as a new StudySpec has them.
studies::StudySpec studyOf(int64_t id, std::string typeId)
{
    studies::StudySpec made;
    made.id = id;
    made.typeId = std::move(typeId);
    return made;
}

// A request the job accepts, with a one-minute timeframe. The submit time is the start of the
// first bar climbingBars makes by default, so tests that care whether the last bar is closed set
// their own clock.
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
    // Each case spoils one thing in an otherwise usable request, so the throw can only come from
    // that. The NaN tick needs its own case because NaN compares false with everything, and a
    // plain test for zero or less would let it through.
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
        // Built afresh for each case, so one spoiled field does not carry over into the next.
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
    // Works from the context alone and ignores the start index, so each call writes the whole echo
    // again.
    void compute(const studies::StudyContext& context, uint64_t, studies::StudyOutput& out) override
    {
        // Without this a reused output would gather a second subgraph, and the test expects
        // exactly one.
        out.clear();
        studies::Subgraph echo;
        echo.name = "context";
        // StudiesSeeTheChartsBarsAndContext reads these by position, so a new value belongs at the
        // end. The -1 stands in for a close when there are no bars, which also keeps the index
        // from wrapping below zero.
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
    // A function-local static is initialised once per process, so repeated calls do not register
    // the type again.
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
    // Results keep the order of the specs, and an unknown type leaves no gap: ids 5, 9 and 2 with
    // 9 unknown come back as 5, 2.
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
        // The workspace keeps bar times in the unit they were sent in, here seconds.
        EXPECT_EQ(result->bars[19].time, 1'700'000'000 + 19 * 60);
        // Comparing the whole list of ids checks the count, the order and the match to the specs
        // at once.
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
    // Start of the sixth and last bar, 1'700'000'300 s, in milliseconds like the clock it is
    // compared with.
    const int64_t lastStartMs = (int64_t(1'700'000'000) + 5 * 60) * 1000;
    // The last bar counts as closed once the clock is 90 s past its end, or more than 90 s before
    // its start. With no timeframe it is never taken as closed and the bar length reads 0.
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

        // These assertions stop the test before the indexing below could read past an empty
        // result.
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
    // The note belongs to the thread, and the job runs on this same thread for ES, so anything it
    // left behind would show in place of NQ.
    const QString before = swapThreadStudyNote("NQ");
    runChartBuildJob(requestFor(climbingBars(4), {studyOf(1, "rsi")}));
    EXPECT_EQ(threadStudyNote(), "NQ");
    // Gives the thread back the note it had, so that tests run later on it are not affected.
    restoreThreadStudyNote(before);
}

TEST(ChartBuildJob, StudyBarsTakeThePlainPricesOnlyWherePositive)
{
    //                          time  hO  hH  hL  hC  pC  pO  pH  pL  vol buy sell flag
    const double full[13] = {1700, 10, 14, 9, 12, 13, 11, 15, 8, 50, 30, 20, 4};
    // Zero and negative plain prices both count as missing: the high of -1 falls back to 14 just
    // as the open of 0 falls back to 10.
    const double noPlain[13] = {1700, 10, 14, 9, 12, 0, 0, -1, 0, 50, 30, 20, 4};
    // The alternative close is the plain close as stored, whichever set is chosen, so it stays 0
    // where the plain close is missing even though the close itself falls back to 12.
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
    // Starts longer than the five bars to come, so that leftover entries from an earlier fill
    // would show in the size.
    std::vector<studies::Bar> bars(40);
    fillStudyBars(workspace.result(), true, bars);
    ASSERT_EQ(bars.size(), 5u);
    EXPECT_EQ(bars[4].time, 1'700'000'000 + 4 * 60);
    EXPECT_EQ(bars[4].close, 5002.25);
    EXPECT_EQ(bars[4].high, 5003.25);
    // A null result has to empty the vector, not leave the bars of the previous fill in it.
    fillStudyBars(nullptr, true, bars);
    EXPECT_TRUE(bars.empty());
}

TEST(ChartBuildJob, BarTimesUpToTwelveDigitsAreSeconds)
{
    // The unit is told from the size alone: below 10^12 the value is seconds and is multiplied by
    // 1000, from 10^12 on it is already milliseconds. Negative values are not scaled. NaN and 1e30
    // need handling before the cast, because converting a double that does not fit an int64_t is
    // undefined.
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
    // The forming window runs from 90 s before the bar's start, inclusive, to 90 s after its end,
    // exclusive. A start of now - 150,000 ms puts the end exactly 90,000 ms back, which is
    // history; one millisecond later is still forming. Without a fixed length the answer is false
    // even with no bars, so that rule comes before the one for an empty series. For the saturated
    // time, adding the bar length to the largest int64_t would overflow.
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
    // The workspace lives only for this call, which is enough since the hash is returned by value.
    const ChartV2Workspace workspace = ChartV2Workspace::computeFromJson("ES", chartBody(bars), 0.25);
    return dataTailHash(workspace.result(), useSecondaryPrices);
}

// Two bars: only the first is closed, so it enters once with its prices and once with its time.
TEST(ChartBuildJob, TailHashFoldsTheClosedBarsPricesOfTheChosenSet)
{
    const Bars bars = {{1'700'000'000, 100, 102, 99, 101, 10}, {1'700'000'060, 101, 103, 100, 102, 10}};
    constexpr uint64_t prime = 0x100000001b3ull;
    // Repeats the fold by hand: xor a value in, then multiply, with unsigned wrap-around as part
    // of the result. The order of the values matters, so reordering the fold in dataTailHash fails
    // here even if the same values go in.
    const auto expected = [&](int64_t close, int64_t high, int64_t low) {
        uint64_t h = (2ull ^ 0x14650fb0739d0383ull) * prime;
        for (const int64_t v : {int64_t(1'700'000'000), close, high, low, int64_t(1'700'000'000)})
            h = (h ^ static_cast<uint64_t>(v)) * prime;
        return h;
    };
    // The Heikin-Ashi close of the first bar is (100 + 102 + 99 + 101) / 4.
    EXPECT_EQ(tailHashOf(bars, false), expected(10050, 10200, 9900));
    // Prices enter in hundredths, so the plain close of 101 is 10100, while the Heikin-Ashi close
    // of 100.5 above is 10050. High and low are the same in both sets for this first bar.
    EXPECT_EQ(tailHashOf(bars, true), expected(10100, 10200, 9900));
    EXPECT_EQ(dataTailHash(nullptr, true), 0u);
}

TEST(ChartBuildJob, TailHashSeesClosedBarsButNotTheFormingOne)
{
    const Bars base = climbingBars(12);
    // Of twelve bars, number 11 is forming and the window holds the eight closed ones before it, 3
    // to 10. Bar 2 is just outside, and of bar 0 only the time counts. A change of 0.001 is a
    // tenth of a hundredth and is lost in the rounding.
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
        // Every change is made to a fresh copy, so the hash is compared with that of the unchanged
        // bars and not with the previous case.
        Bars changed = base;
        c.change(changed);
        EXPECT_EQ(tailHashOf(changed, true) != before, c.hashChanges);
    }
}

// A bar series that wanders, so pivots, zones and the trend read-out have something to find.
Bars wanderingBars(int count, int64_t firstTime = 1'700'000'000)
{
    Bars bars;
    double price = 5000;
    // A fixed seed and wrapping 32-bit arithmetic give the same series on every run and platform.
    uint32_t seed = 29;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double open = price;
        // The top byte of the seed becomes a step between -3 and +3, and the price is then rounded
        // to the 0.25 grid. For the first bar the byte is 63, the step about -1.52, and 5000
        // becomes 4998.5. Each bar opens at the close of the one before.
        price = std::round((price + (double(seed >> 24) / 255.0 - 0.5) * 6) * 4) / 4;
        bars.push_back({firstTime + i * 60, open, std::max(open, price) + 0.5, std::min(open, price) - 0.5, price,
                        100.0 + i % 37});
    }
    return bars;
}

// Bit patterns, so NaN equals NaN and nothing else is rounded away.
void appendBits(std::string& out, double value)
{
    // A 64-bit value takes at most 16 hex digits, so with the comma and the terminator 18
    // characters are enough. Zero and negative zero print differently although they compare equal,
    // so the text is stricter than ==.
    char text[32];
    std::snprintf(text, sizeof text, "%llx,", static_cast<unsigned long long>(std::bit_cast<uint64_t>(value)));
    out += text;
}

std::string jobOutputText(const studies::StudyOutput& output)
{
    // One string for the whole output lets a single comparison cover it. A field that is not
    // written here can differ between the two lists without any test noticing, so new output
    // fields need adding.
    std::string text = output.ownPane ? "pane;" : "price;";
    text += output.fixedRange ? "fixed;" : "free;";
    appendBits(text, output.rangeMin);
    appendBits(text, output.rangeMax);
    for (const studies::Subgraph& line : output.subgraphs) {
        text += "|" + line.name + ":" + std::to_string(int(line.style)) + ":" + std::to_string(line.color) + ":";
        appendBits(text, line.width);
        for (const double v : line.values)
            appendBits(text, v);
        // Marks where the second set of values begins; without it a value that moved from the end
        // of one set to the start of the other would give the same text.
        text += "/";
        for (const double v : line.values2)
            appendBits(text, v);
    }
    for (const studies::StudyLevel& level : output.levels) {
        text += "|L" + level.label + ":" + std::to_string(level.color) + ":" + std::to_string(level.dashed) + ":";
        appendBits(text, level.price);
    }
    return text;
}

// What the renderer reads from the study's own members.
std::string jobMemberText(const studies::Study& study)
{
    // For a study of a type not listed below, this flag is all that gets compared.
    std::string text = study.membersReady() ? "ready;" : "blank;";
    if (const auto* trend = dynamic_cast<const studies::TrendArchitectStudy*>(&study)) {
        const studies::TrendPanelState& s = trend->panelState();
        // The members are read in three loops because the elements of a braced list in a range-for
        // must all have one type: doubles as bits, integers in decimal, flags as 0 or 1.
        for (const double v : {s.deltaStrength, s.stochK, s.stochKPrev, s.momentum, s.efficiency, s.hurst,
                               s.bullAlignment, s.bearAlignment, s.trendAcceleration, s.scoreShort, s.scoreMid,
                               s.scoreLong, s.weightShort, s.weightMid, s.weightLong})
            appendBits(text, v);
        for (const int32_t v : {s.effectiveLookback, s.baseLength, s.scaledBase, s.chosenLength, s.gradedShort,
                                s.gradedMid, s.gradedLong})
            text += std::to_string(v) + ",";
        for (const bool v : {s.immediateBull, s.shortBull, s.mediumBull, s.longBull, s.bullRegime, s.bearRegime,
                             s.optimizerActive})
            text += v ? "1" : "0";
    } else if (const auto* swings = dynamic_cast<const studies::SwingStructureStudy*>(&study)) {
        for (const studies::SwingPivot& p : swings->pivots) {
            text += std::to_string(p.bar) + ":" + std::to_string(p.confirmBar) + ":" + std::to_string(p.label) + ":";
            appendBits(text, p.price);
        }
        // The B keeps a break from being read as one more pivot in the joined text.
        for (const studies::StructureBreak& b : swings->breaks) {
            text += "B" + std::to_string(b.bar) + ":" + std::to_string(b.pivotBar) + (b.upward ? "u" : "d");
            appendBits(text, b.level);
        }
    } else if (const auto* zones = dynamic_cast<const studies::SrZonesStudy*>(&study)) {
        for (const studies::SrZone& z : zones->zones) {
            appendBits(text, z.low);
            appendBits(text, z.high);
            text += std::to_string(z.touches) + ";";
        }
    } else if (const auto* sessions = dynamic_cast<const studies::SessionLevelsStudy*>(&study)) {
        for (const double v : {sessions->priorHigh, sessions->priorLow, sessions->priorClose, sessions->todayOpen,
                               sessions->londonHigh, sessions->londonLow, sessions->londonOpen, sessions->asianHigh,
                               sessions->asianLow, sessions->midnightOpen, sessions->overnightHigh,
                               sessions->overnightLow, sessions->ibHigh, sessions->ibLow})
            appendBits(text, v);
    }
    return text;
}

// Takes in the legend and both reasons as well as the numbers, so an entry that was refused for
// another reason also differs. An entry without a study object is written as "none" instead of
// being dereferenced.
std::string jobEntryText(const ChartStudyList::Entry& entry)
{
    return entry.typeId.toStdString() + "#" + std::to_string(entry.id) + " legend=" + entry.legend + " block="
        + entry.blockReason + " graph=" + entry.graphReason + " out=" + jobOutputText(entry.output)
        + " members=" + (entry.study ? jobMemberText(*entry.study) : std::string("none"));
}

// Two lists made alike: the one the chart filled on its GUI thread before, the other from the job.
void addJobStudies(ChartStudyList& list, const std::vector<std::string>& types)
{
    for (const std::string& type : types) {
        // The ids appear in the compared text, so both lists must be filled with the same types in
        // the same order. For "studyma" some other study has to come before it in the types, as
        // its source is the first in the list.
        const quint64 id = list.add(QString::fromStdString(type));
        // A study average reads the first study of the list.
        if (type == "studyma")
            list.setInput(id, "src", {.kind = studies::InputKind::Choice, .i = 1});
    }
}

// The chart's GUI-thread pass of before: the job's outputs installed, then the studies with
// member state computed on the chart's own objects over the same bars.
void installAsBefore(ChartStudyList& list, const ChartBuildRequest& request, bool guiLastBarClosed)
{
    const ChartV2Workspace workspace = ChartV2Workspace::computeFromJson(request.symbol, request.history, request.tickSize);
    std::vector<studies::Bar> bars;
    fillStudyBars(workspace.result(), request.useSecondaryPrices, bars);
    // Points into the local vector, which therefore must not be resized until both passes below
    // are done.
    studies::StudyContext context{
        .bars = bars.data(),
        .count = bars.size(),
        .tickSize = request.tickSize,
        .lastBarClosed = isHistoryOnly(bars.size(), bars.empty() ? 0.0 : double(bars.back().time),
                                       request.timeframeMs, request.submittedAtMs),
        .sessionHour = request.sessionRollHourUtc,
        .barSeconds = int32_t(request.timeframeMs / 1000),
    };
    // The outputs go in first, computed with the history-only rule. The second pass then uses the
    // flag the caller gives, and the two can disagree: in the replay case the clock is an hour
    // past the bar's start, so the rule says closed while the chart says it is not.
    list.installResults(studies::computeStudyOutputs(list.specs(), context));
    context.lastBarClosed = guiLastBarClosed;
    list.computeMemberStudies(context);
}

TEST(ChartBuildJob, StudiesComeBackAsTheChartComputedThemOnItsOwnThread)
{
    const std::vector<std::string> seeded = {"swings", "srzones", "sessions", "vwapbands", "trendarchitect"};
    // A clock 30 s after the bar's start leaves a one-minute bar forming, and one an hour after
    // makes it history. The replay cases combine an old bar with a chart that still treats it as
    // open, which the job can only learn from replayMode.
    const struct {
        const char* name;
        std::vector<std::string> types;
        int bars;
        bool replay;
        int64_t clockAfterLastBarMs; // the clock against the newest bar's start
        bool guiLastBarClosed;       // what the chart's own live rule said
    } cases[] = {
        {"trend study, forming bar", {"trendarchitect"}, 400, false, 30'000, false},
        {"seeded studies, forming bar", seeded, 3000, false, 30'000, false},
        {"seeded studies, history only", seeded, 3000, false, 3'600'000, true},
        {"seeded studies in replay", seeded, 3000, true, 3'600'000, false},
        {"lines only", {"sma", "rsi", "macd"}, 500, false, 30'000, false},
        {"a study reading another, with members", {"sma", "studyma", "swings", "trendarchitect"}, 600, true,
         3'600'000, false},
        {"one bar", {"swings", "trendarchitect", "sma"}, 1, false, 30'000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists live through all the steps of a case, so state that a study carries from one
        // pass to the next is tested too, not just a first computation.
        ChartStudyList before;
        ChartStudyList after;
        addJobStudies(before, c.types);
        addJobStudies(after, c.types);
        Bars bars = wanderingBars(c.bars);
        // The forming bar moves (far enough up to break the structure, which only a closed
        // bar may do), then a new bar opens.
        const std::vector<std::function<void(Bars&)>> steps = {
            [](Bars&) {},
            [](Bars& b) { b.back().close += 40; b.back().high = std::max(b.back().high, b.back().close + 0.25); },
            [](Bars& b) { b.back().low -= 4; b.back().close -= 3; },
            [](Bars& b) {
                // A copy, not a reference: push_back may move the vector's storage, and the values
                // of the old bar are needed to build the new one.
                const PlainBar last = b.back();
                b.push_back({last.time + 60, last.close, last.close + 1.5, last.close - 0.5, last.close + 1, 90});
            },
        };
        for (size_t step = 0; step < steps.size(); ++step) {
            SCOPED_TRACE(step);
            // The steps add up on the same bars. After the third the last close is 37 above where
            // it began, and the fourth opens the next bar there, which turns the moved bar into a
            // closed one.
            steps[step](bars);
            ChartBuildRequest request = requestFor(bars, after.specs());
            // Measured from the newest bar as it is now, so the clock moves on by a minute when
            // the last step adds a bar and the case keeps its meaning.
            request.submittedAtMs = bars.back().time * 1000 + c.clockAfterLastBarMs;
            request.replayMode = c.replay;
            // Both sides get the same request, so the bars, tick size and clock cannot be the
            // cause of a difference.
            installAsBefore(before, request, c.guiLastBarClosed);
            const std::shared_ptr<ChartComputedSnapshot> snapshot = runChartBuildJob(request);
            ASSERT_TRUE(installComputedStudies(after, *snapshot));

            // Equal lengths are required first, because the loop indexes both lists by the
            // positions of one.
            ASSERT_EQ(before.entries().size(), after.entries().size());
            for (size_t i = 0; i < after.entries().size(); ++i)
                EXPECT_EQ(jobEntryText(after.entries()[i]), jobEntryText(before.entries()[i]));
        }
    }
}

} // namespace
} // namespace veltrane
