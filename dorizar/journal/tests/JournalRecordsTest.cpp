/*
 * Checks the journal's in-memory records and the rules worked out from them: which trades a filter
 * lets through, how gamma is read from an entry's JSON, what a default or moved-from trade holds,
 * and how totals become ratios. The filter and gamma tests are table driven, each row running as a
 * test of its own name. A filter row gets a default filter and a fresh sample trade, lets its two
 * callbacks change them, and states the expected answer. The remaining tests build their records
 * by hand, and the last passes round trips to the shared level and re-trade functions. Tests share
 * only constants, so they can run in any order.
 */
#include "journal/JournalDb.h"
#include "journal/JournalRecords.h"
#include "marketdata/LevelExpectancy.h"
#include "marketdata/RetradeWindow.h"

#include <QJsonDocument>
#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>

namespace veltrane {
namespace {

// Milliseconds since the Unix epoch. The sample trade and the round trips open at this moment, so
// filter cases can step one millisecond off it to reach the edges of `from` and `to`.
constexpr int64_t kOpenMs = 1'767'000'000'000;

// Fills made here differ in nothing but their source, so a case that adds one changes the result
// through the source alone.
JournalFill fillFrom(const QString& source)
{
    JournalFill fill;
    fill.unixMs = kOpenMs;
    fill.price = 100.0;
    fill.qty = 1;
    fill.source = source;
    return fill;
}

// A closed ES long on PAPER, rated 3, tagged 3, 5 and 9, with one plain fill each way.
JournalTrade ratedTaggedTrade()
{
    JournalTrade trade;
    trade.id = 7;
    trade.account = QStringLiteral("PAPER");
    trade.symbol = QStringLiteral("ES");
    trade.direction = 1;
    trade.openMs = kOpenMs;
    trade.closeMs = kOpenMs + 60'000;
    trade.rating = 3;
    trade.tagIds = {3, 5, 9};
    trade.entryFills = {fillFrom(QString())};
    // A source that no filter case excludes: excluding SIM_THEO must look at this fill and still
    // keep the trade.
    trade.exitFills = {fillFrom(QStringLiteral("IBKR_FLEX"))};
    return trade;
}

// Builds a filter bound from the same milliseconds the trades carry, so `atMs(kOpenMs + 1)` lies
// exactly one millisecond after the opening whatever zone the machine is in.
QDateTime atMs(int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// One row of the filter table. The name becomes part of the test's name, so it must be unique and
// hold no blanks or punctuation.
struct FilterCase {
    const char* name;
    std::function<void(TradeFilter&)> setFilter;
    std::function<void(JournalTrade&)> setTrade;
    bool passes;
};

// GoogleTest finds this by argument lookup, so it must stay in the type's namespace; without it a
// failing row would be printed as raw bytes.
void PrintTo(const FilterCase& value, std::ostream* out) { *out << value.name; }

// Rows that leave one side alone name these two functions, because calling an empty std::function
// throws.
void noChange(TradeFilter&) {}
void sameTrade(JournalTrade&) {}

// Many rows sit on either side of one rule. Symbol and account ignore case but must match whole:
// "es" finds ES, "E" does not. `from` and `to` are both inclusive, and a close time of 0 or below
// means the trip is still open. An excluded source on a single fill, entry or exit, drops the
// whole trade.
const FilterCase kFilterCases[] = {
    {"DefaultFilterPassesClosedTrade", noChange, sameTrade, true},
    {"DefaultFilterPassesOpenTrip", noChange, [](JournalTrade& t) { t.closeMs = 0; }, true},
    {"ClosedOnlyDropsOpenTrip", [](TradeFilter& f) { f.includeOpen = false; }, [](JournalTrade& t) { t.closeMs = 0; },
     false},
    {"ClosedOnlyDropsNegativeCloseTime", [](TradeFilter& f) { f.includeOpen = false; },
     [](JournalTrade& t) { t.closeMs = -1; }, false},
    {"ClosedOnlyKeepsClosedTrade", [](TradeFilter& f) { f.includeOpen = false; }, sameTrade, true},
    {"ShortOnlyDropsLong", [](TradeFilter& f) { f.direction = -1; }, sameTrade, false},
    {"LongOnlyKeepsLong", [](TradeFilter& f) { f.direction = 1; }, sameTrade, true},
    {"LowerCaseSymbolMatches", [](TradeFilter& f) { f.symbol = QStringLiteral("es"); }, sameTrade, true},
    {"OtherSymbolDrops", [](TradeFilter& f) { f.symbol = QStringLiteral("NQ"); }, sameTrade, false},
    {"SymbolIsNotAPrefix", [](TradeFilter& f) { f.symbol = QStringLiteral("E"); }, sameTrade, false},
    {"LowerCaseAccountMatches", [](TradeFilter& f) { f.account = QStringLiteral("paper"); }, sameTrade, true},
    {"OtherAccountDrops", [](TradeFilter& f) { f.account = QStringLiteral("SIM"); }, sameTrade, false},
    {"ExcludedAccountDrops", [](TradeFilter& f) { f.excludeAccount = QStringLiteral("paper"); }, sameTrade, false},
    {"ExcludingOtherAccountKeeps", [](TradeFilter& f) { f.excludeAccount = QStringLiteral("SIM"); }, sameTrade, true},
    {"ExcludedSourceOnOneExitFillDrops", [](TradeFilter& f) { f.excludeFillSource = QStringLiteral("sim_theo"); },
     [](JournalTrade& t) { t.exitFills.append(fillFrom(QStringLiteral("SIM_THEO"))); }, false},
    {"ExcludedSourceOnOneEntryFillDrops", [](TradeFilter& f) { f.excludeFillSource = QStringLiteral("sim_theo"); },
     [](JournalTrade& t) { t.entryFills.prepend(fillFrom(QStringLiteral("SIM_THEO"))); }, false},
    {"ExcludedSourceAbsentKeeps", [](TradeFilter& f) { f.excludeFillSource = QStringLiteral("SIM_THEO"); }, sameTrade,
     true},
    {"UnratedPassesDefaultMinRating", noChange, [](JournalTrade& t) { t.rating = 0; }, true},
    {"MinRatingDropsUnrated", [](TradeFilter& f) { f.minRating = 4; }, [](JournalTrade& t) { t.rating = 0; }, false},
    {"MinRatingKeepsEqualRating", [](TradeFilter& f) { f.minRating = 3; }, sameTrade, true},
    {"OpenTimeEqualToFromPasses", [](TradeFilter& f) { f.from = atMs(kOpenMs); }, sameTrade, true},
    {"OpenTimeBeforeFromDrops", [](TradeFilter& f) { f.from = atMs(kOpenMs + 1); }, sameTrade, false},
    {"OpenTimeEqualToToPasses", [](TradeFilter& f) { f.to = atMs(kOpenMs); }, sameTrade, true},
    {"OpenTimeAfterToDrops", [](TradeFilter& f) { f.to = atMs(kOpenMs - 1); }, sameTrade, false},
    {"ClosedAfterToStillPasses",
     [](TradeFilter& f) {
         // The trade closes 60 s after it opens, 59 s past `to`, and still passes: the range is
         // held against the opening time only.
         f.from = atMs(kOpenMs - 1000);
         f.to = atMs(kOpenMs + 1000);
     },
     sameTrade, true},
    {"AllTagsPresentPasses",
     [](TradeFilter& f) {
         // The trade also carries tag 9; tags beyond the wanted ones do no harm.
         f.tagIds = {3, 5};
         f.matchAllTags = true;
     },
     sameTrade, true},
    {"AllTagsMissingOneDrops",
     [](TradeFilter& f) {
         f.tagIds = {3, 5};
         f.matchAllTags = true;
     },
     [](JournalTrade& t) { t.tagIds = {3}; }, false},
    {"AllTagsCountsRepeatedTradeTagOnce",
     [](TradeFilter& f) {
         // Tag 3 twice gives two hits for two wanted tags, so a rule that merely counted hits
         // would pass this trade although tag 5 is missing.
         f.tagIds = {3, 5};
         f.matchAllTags = true;
     },
     [](JournalTrade& t) { t.tagIds = {3, 3}; }, false},
    {"AnyTagOneOfTwoPasses", [](TradeFilter& f) { f.tagIds = {3, 5}; }, [](JournalTrade& t) { t.tagIds = {3}; }, true},
    {"AnyTagNoneDrops", [](TradeFilter& f) { f.tagIds = {4}; }, sameTrade, false},
    {"UntaggedTradeFailsTagCondition", [](TradeFilter& f) { f.tagIds = {3}; }, [](JournalTrade& t) { t.tagIds = {}; },
     false},
};

class TradeFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(TradeFilterTest, Matches)
{
    TradeFilter filter;
    GetParam().setFilter(filter);
    // Built anew for each row, so what one row's callback changes never reaches another.
    JournalTrade trade = ratedTaggedTrade();
    GetParam().setTrade(trade);
    EXPECT_EQ(filter.matches(trade), GetParam().passes);
}

// The generator puts the row's name in place of an index, giving for example
// Cases/TradeFilterTest.Matches/ShortOnlyDropsLong, which can be run by itself.
INSTANTIATE_TEST_SUITE_P(Cases, TradeFilterTest, ::testing::ValuesIn(kFilterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One row of the gamma table: the entry's JSON and what must be read from it. A sign of 0 stands
// for no known regime.
struct GammaCase {
    const char* name;
    const char* entryJson;
    int32_t sign;
    double zeroDtePct; // NaN: absent
    double wallDistPts;
};

void PrintTo(const GammaCase& value, std::ostream* out) { *out << value.name; }

// The regime is matched without regard to case or surrounding blanks. An unknown one gives sign 0,
// yet the numbers beside it are still read, and a distance of 0 stays 0.0 rather than absent. A
// number written as a string is not converted.
const GammaCase kGammaCases[] = {
    {"NoGamma", R"({"price": 7500})", 0, NAN, NAN},
    {"GammaNotAnObject", R"({"gamma": "positive"})", 0, NAN, NAN},
    {"EmptyGamma", R"({"gamma": {}})", 0, NAN, NAN},
    {"CapitalRegimeWithBlanks", R"({"gamma": {"regime": "  POSITIVE "}})", 1, NAN, NAN},
    {"NegativeWithNumbers", R"({"gamma": {"regime": "negative", "zeroDtePct": 41.5, "wallDistPts": -12.25}})", -1,
     41.5, -12.25},
    {"UnknownRegime", R"({"gamma": {"regime": "flat", "wallDistPts": 0}})", 0, NAN, 0.0},
    {"NumberAsStringIsAbsent", R"({"gamma": {"regime": "positive", "zeroDtePct": "41"}})", 1, NAN, NAN},
};

class EntryGammaTest : public ::testing::TestWithParam<GammaCase> {};

void expectSameNumber(double actual, double expected)
{
    // NaN equals nothing, itself included, so an expected absence needs its own check.
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << actual;
    else
        EXPECT_DOUBLE_EQ(actual, expected);
}

TEST_P(EntryGammaTest, Reads)
{
    // JSON that fails to parse yields an empty object, which reads like an entry without gamma;
    // keep the table's texts valid or a row expecting absence passes for the wrong reason.
    const QJsonObject entry = QJsonDocument::fromJson(GetParam().entryJson).object();
    const EntryGamma gamma = readEntryGamma(entry);
    EXPECT_EQ(gamma.sign, GetParam().sign);
    expectSameNumber(gamma.zeroDtePct, GetParam().zeroDtePct);
    expectSameNumber(gamma.wallDistPts, GetParam().wallDistPts);
}

INSTANTIATE_TEST_SUITE_P(Cases, EntryGammaTest, ::testing::ValuesIn(kGammaCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JournalTradeTest, DefaultsAreNaNForMissingFiguresAndUnlinked)
{
    const JournalTrade trade;
    EXPECT_EQ(trade.id, 0);
    EXPECT_EQ(trade.direction, 0);
    EXPECT_EQ(trade.multiplier, 1.0);
    // Unlinked is -1 for the snapshot and the color index but 0 for the node id, so one comparison
    // does not serve all three.
    EXPECT_EQ(trade.playbookSnapshotId, -1);
    EXPECT_EQ(trade.playbookColorIndex, -1);
    EXPECT_EQ(trade.playbookNodeId, 0);
    // NaN keeps a figure that was never set apart from a true zero.
    for (const double missing : {trade.plannedStop, trade.plannedTarget, trade.initialRisk, trade.rMultiple,
                                 trade.gammaZeroDtePct, trade.gammaWallDistPts})
        EXPECT_TRUE(std::isnan(missing));
    // These start at zero instead, so amounts can be added straight away; adding to NaN would stay
    // NaN.
    for (const double zero : {trade.qtyMax, trade.grossPnl, trade.fees, trade.netPnl, trade.mfe, trade.mae})
        EXPECT_EQ(zero, 0.0);
    EXPECT_EQ(trade.openMs, 0);
    EXPECT_EQ(trade.closeMs, 0);
    EXPECT_EQ(trade.rating, 0);
    EXPECT_EQ(trade.gammaSign, 0);
    EXPECT_FALSE(trade.feesEstimated);
    EXPECT_FALSE(trade.feesMissing);
    EXPECT_TRUE(trade.entryFills.isEmpty() && trade.exitFills.isEmpty() && trade.tagIds.isEmpty());
    EXPECT_TRUE(trade.screenshots.isEmpty());
}

TEST(JournalTradeTest, MoveTakesListsAndLeavesScalarsAndTexts)
{
    JournalTrade source = ratedTaggedTrade();
    source.screenshots = {QStringLiteral("/a.png")};
    source.note = QStringLiteral("held the runner");
    source.grossPnl = 300.0;

    // The lists go over to the new trade and leave the source empty, while numbers and texts
    // remain readable in both. A plain memberwise move would empty the source's QStrings too and
    // fail the symbol and note checks below.
    const JournalTrade moved(std::move(source));

    EXPECT_EQ(moved.entryFills.size(), 1);
    EXPECT_EQ(moved.exitFills.size(), 1);
    EXPECT_EQ(moved.tagIds, (QList<int32_t>{3, 5, 9}));
    EXPECT_EQ(moved.screenshots, QStringList{QStringLiteral("/a.png")});
    EXPECT_EQ(moved.note, QStringLiteral("held the runner"));
    EXPECT_EQ(moved.grossPnl, 300.0);
    // NOLINTBEGIN(bugprone-use-after-move): the source's state after a move is the contract here.
    EXPECT_TRUE(source.entryFills.isEmpty());
    EXPECT_TRUE(source.exitFills.isEmpty());
    EXPECT_TRUE(source.tagIds.isEmpty());
    EXPECT_TRUE(source.screenshots.isEmpty());
    EXPECT_EQ(source.id, 7);
    EXPECT_EQ(source.symbol, QStringLiteral("ES"));
    EXPECT_EQ(source.note, QStringLiteral("held the runner"));
    EXPECT_EQ(source.grossPnl, 300.0);
    EXPECT_EQ(source.closeMs, kOpenMs + 60'000);
    // NOLINTEND(bugprone-use-after-move)
}

TEST(JournalTextValueTest, NullTextBindsEmptyNonNull)
{
    const QVariant bound = sqlTextValue(QString());
    // This check carries the test: QString compares null and empty as equal, so the next one alone
    // would not tell them apart.
    EXPECT_FALSE(bound.isNull());
    EXPECT_EQ(bound.toString(), QString());
    EXPECT_EQ(sqlTextValue(QStringLiteral("a")).toString(), QStringLiteral("a"));
}

TEST(DefaultTagTaxonomyTest, FourGroupsAndTwentyOneTagsJoinedByListIds)
{
    // Both lists start with a stale entry to show that they are replaced: appending would give 5
    // groups and 22 tags.
    QList<JournalTagGroup> groups{JournalTagGroup{99, QStringLiteral("stale"), false}};
    QList<JournalTag> tags{JournalTag{}};
    defaultTagTaxonomy(groups, tags);

    // The counts are asserted, not just expected, because the indexing below would otherwise run
    // past the end.
    ASSERT_EQ(groups.size(), 4);
    ASSERT_EQ(tags.size(), 21);
    const QStringList names{groups[0].name, groups[1].name, groups[2].name, groups[3].name};
    EXPECT_EQ(names, (QStringList{QStringLiteral("Setup"), QStringLiteral("Mistake"), QStringLiteral("Emotion"),
                                  QStringLiteral("Context")}));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(groups[i].id, i + 1);
        // Only the third group, Emotion, is exclusive.
        EXPECT_EQ(groups[i].exclusive, i == 2) << groups[i].name.toStdString();
    }
    for (int i = 0; i < tags.size(); ++i) {
        EXPECT_EQ(tags[i].id, i + 1);
        EXPECT_EQ(tags[i].level, 0);
        // Each tag's kind is its group's position.
        EXPECT_EQ(tags[i].kind, tags[i].groupId - 1) << tags[i].name.toStdString();
    }
    // Whole records, at least one from each group, pin the remaining fields; a tag inserted or
    // reordered in the list shifts the ids after it and fails here.
    EXPECT_EQ(tags[0], (JournalTag{1, QStringLiteral("Breakout"), 1, 4, 0, 0, 0}));
    EXPECT_EQ(tags[10], (JournalTag{11, QStringLiteral("Moved Stop"), 2, 5, -2, 1, 0}));
    EXPECT_EQ(tags[12], (JournalTag{13, QStringLiteral("Confident"), 3, 0, 1, 2, 0}));
    EXPECT_EQ(tags[15], (JournalTag{16, QStringLiteral("FOMO"), 3, 7, -1, 2, 0}));
    EXPECT_EQ(tags[20], (JournalTag{21, QStringLiteral("News Day"), 4, 10, 0, 3, 0}));
}

TEST(TradeSummaryTest, RatiosOfTheJournalTotals)
{
    TradeSummary summary;
    // With no trades the win rate is a plain 0, but the average R and the profit factor are NaN.
    EXPECT_DOUBLE_EQ(summary.winRate(), 0.0);
    EXPECT_TRUE(std::isnan(summary.avgR()));
    EXPECT_TRUE(std::isnan(summary.profitFactor().first)) << "no losing trade is no number";

    summary.winners = 3;
    summary.losers = 1;
    summary.winSum = 450.0;
    summary.lossSum = 150.0;
    summary.rSum = 2.5;
    summary.rCount = 2;
    // 3 winners of 4 trades make 75 percent. The average R divides by the trades that have an R,
    // 2.5 / 2 = 1.25, not by all four, and the profit factor is 450 / 150 = 3.
    EXPECT_DOUBLE_EQ(summary.winRate(), 75.0);
    EXPECT_DOUBLE_EQ(summary.avgR(), 1.25);
    EXPECT_EQ(summary.profitFactor(), std::make_pair(3.0, 150.0));
}

// The journal's own round trips go through the shared level and re-trade rules.
TEST(TradeSummaryTest, JournalRoundTripsScoreAtLevelsAndGiveARetradeWindow)
{
    // A round trip with a single entry fill, whose price is what gets compared with the levels; a
    // `closeMs` of 0 leaves it open.
    const auto trip = [](const char* symbol, double entry, double net, double r, int64_t closeMs) {
        JournalTrade trade;
        trade.symbol = QString::fromLatin1(symbol);
        JournalFill fill;
        fill.price = entry;
        fill.qty = 2;
        trade.entryFills = {fill};
        trade.netPnl = net;
        trade.rMultiple = r;
        trade.openMs = kOpenMs;
        trade.closeMs = closeMs;
        return trade;
    };
    // Two trades belong at the level and two do not: one entered 50 points away, one never closed.
    // Their large results would visibly shift the averages if either were let in.
    const QList<JournalTrade> trades = {
        trip("ESM6", 5000.25, 100, 2, kOpenMs + 1800000), trip("ES", 5000, -50, -1, kOpenMs + 60000),
        trip("ES", 5050, 999, 5, kOpenMs + 60000), trip("ES", 5000, 500, 3, 0)};

    // The contract ESM6 counts under the root ES, and its entry 0.25 from the level is near
    // enough. That leaves (100 - 50) / 2 = 25 as the expectancy and (2 - 1) / 2 = 0.5 as the
    // average R.
    const LevelExpectancy atLevels = levelExpectancy(trades, {{QStringLiteral("ES"), {5000.0}}}, 3);
    EXPECT_EQ(atLevels.count, 2);
    EXPECT_DOUBLE_EQ(atLevels.expectancy(), 25.0);
    EXPECT_DOUBLE_EQ(atLevels.avgR(), 0.5);

    const RetradeWindow window = retradeWindow(trades.first());
    EXPECT_TRUE(window.valid);
    // The window runs from two minutes before the opening to ten minutes after the close, so a
    // trip without a close has no valid one.
    EXPECT_EQ(window.fromMs, kOpenMs - 120000);
    EXPECT_EQ(window.toMs, kOpenMs + 1800000 + 600000);
    EXPECT_FALSE(retradeWindow(trades.last()).valid);
}

} // namespace
} // namespace veltrane
