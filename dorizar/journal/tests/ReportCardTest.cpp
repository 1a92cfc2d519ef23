// The figures of a report card: which trades it covers, the tiles and their texts, the R
// distribution, the source-mix line and the fills footer.
#include "journal/ReportCard.h"

#include "JournalStoreFixture.h"
#include "ReportCardTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace veltrane {
namespace {

using testing_support::CardBook;
using testing_support::CardTrip;

constexpr int32_t kCardTag = 41;

class ReportCardTest : public testing_support::JournalStoreFixture {
protected:
    // A default request already means the whole book, so the scope kind and id stay untouched.
    ReportCardRequest wholeBook() const { return {}; }
    ReportCardRequest tagScope() const
    {
        ReportCardRequest request;
        request.scopeKind = ReportCardTag;
        request.scopeId = kCardTag;
        return request;
    }
};

// The whole book reads the store's figures, a tag scope counts its own: both must agree.
TEST_F(ReportCardTest, TilesAndTheirTextsForEitherScope)
{
    // Expectancy is the mean R, profit factor the winners' net over the losers'. The second case
    // gives (2 - 1 + 1 - 1 + 2) / 5 = +0.60R and 90 / 20 = 4.50; the last gives -3.75 / 5 = -0.75R
    // and 10 / 40 = 0.25. A scratch counts but is not decided, so the first case has four decided
    // trades and shows dashes. The third has no R, hence its dash, and no loss to divide by, hence
    // the infinity sign.
    const struct {
        const char* name;
        std::vector<CardTrip> trips;
        int count, decided;
        bool smallSample;
        const char *countText, *winRate, *expectancy, *profitFactor;
    } cases[] = {
        {"four decided and a scratch are a small sample",
         {{10, 1}, {-5, -1}, {10, 1}, {-5, -1}, {0, 0}}, 5, 4, true, "5", "—", "—", "—"},
        {"five decided, three winners",
         {{30, 2}, {-10, -1}, {20, 1}, {-10, -1}, {40, 2}}, 5, 5, false, "5", "60%", "+0.60R", "4.50"},
        {"winners without a loss",
         {{1}, {2}, {3}, {4}, {5}}, 5, 5, false, "5", "100%", "—", "∞"},
        {"a negative expectancy",
         {{10, 0.5}, {-10, -1}, {-10, -1}, {-10, -1}, {-10, -1.25}}, 5, 5, false, "5", "20%", "-0.75R", "0.25"},
    };
    // Generic because the case struct has no name. The expected texts hold a dash and an infinity
    // sign, so they are read as UTF-8.
    const auto expectTiles = [](const ReportCardTiles& tiles, const auto& c) {
        EXPECT_EQ(tiles.count, c.count);
        EXPECT_EQ(tiles.decided, c.decided);
        EXPECT_EQ(tiles.smallSample, c.smallSample);
        EXPECT_FALSE(tiles.empty);
        EXPECT_EQ(tiles.countText, QString::fromUtf8(c.countText));
        EXPECT_EQ(tiles.winRateText, QString::fromUtf8(c.winRate));
        EXPECT_EQ(tiles.expectancyText, QString::fromUtf8(c.expectancy));
        EXPECT_EQ(tiles.profitFactorText, QString::fromUtf8(c.profitFactor));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            SCOPED_TRACE("tag scope");
            CardBook book(*store);
            for (CardTrip trip : c.trips) {
                trip.tags = {kCardTag};
                book.add(trip);
            }
            // Let into the scope, it would add a sixth trade and a loss of 1000 to the figures.
            book.add({-1000}); // outside the scope
            expectTiles(computeReportCardTiles(tagScope()), c);
            // The next block's book starts again at id 1 and expects only its own five trades.
            store->clearTradesForTests();
        }
        {
            SCOPED_TRACE("whole book");
            CardBook book(*store);
            for (const CardTrip& trip : c.trips)
                book.add(trip);
            expectTiles(computeReportCardTiles(wholeBook()), c);
            store->clearTradesForTests();
        }
    }
}

TEST_F(ReportCardTest, SimulatedTradesNeverCountYetTheSourceLineNamesThem)
{
    CardBook book(*store);
    book.addNets({10, -5});
    // A live account with one simulated fill is enough to drop the whole trade, its unmarked fills
    // included.
    book.add({500, kJournalNaN, {}, -1, 0, "LIVE", {QString(), QStringLiteral("SIM_THEO")}});
    book.add({700, kJournalNaN, {}, -1, 0, "SIM"});
    const ReportCardTiles tiles = computeReportCardTiles(wholeBook());
    EXPECT_EQ(tiles.count, 2);
    EXPECT_EQ(reportCardTrades(wholeBook()).size(), 2);
    // Asked for the same scope, the label still sees the two trades that the figures leave out.
    EXPECT_EQ(cardProvenanceLabel(wholeBook()), QStringLiteral("includes simulated"));
    EXPECT_EQ(journaledFillCount(reportCardTrades(wholeBook())), 4);
}

TEST_F(ReportCardTest, SetupScopesKeepTheirOwnSnapshotsTrades)
{
    CardBook book(*store);
    book.add({10, kJournalNaN, {}, 12, 7});
    book.add({20, kJournalNaN, {}, 12, 7});
    book.add({-30, kJournalNaN, {}, 13, 7});
    book.add({40, kJournalNaN, {}, 12, 8});
    // A node id is unique only within its snapshot, so the scope needs both: node 7 has two trades
    // in snapshot 12 and another in 13. Without a snapshot the scope is empty, not wide.
    const struct {
        const char* name;
        int64_t snapshot;
        int node;
        int count;
    } cases[] = {
        {"snapshot 12, node 7", 12, 7, 2},
        {"snapshot 13 reuses node 7", 13, 7, 1},
        {"no snapshot keeps none", -1, 7, 0},
        {"a node no trade has", 12, 9, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReportCardRequest request;
        request.scopeKind = ReportCardSetup;
        request.scopeId = c.node;
        request.snapshotId = c.snapshot;
        const ReportCardTiles tiles = computeReportCardTiles(request);
        EXPECT_EQ(tiles.count, c.count);
        EXPECT_EQ(tiles.empty, c.count == 0) << "never the whole book's figures";
    }
}

TEST_F(ReportCardTest, RMultiplesFallIntoTheirBinsAndMissingStopsApart)
{
    const double inf = std::numeric_limits<double>::infinity();
    CardBook book(*store);
    for (const double r : {3.0, -3.0, -3.01, -0.5, inf, 0.0, 0.99, 2.5})
        book.add({1, r, {kCardTag}});
    book.add({1, kJournalNaN, {kCardTag}});
    book.add({1, kJournalNaN, {kCardTag}});
    // The outer bins are open-ended and a value on an edge goes to the upper bin: -3.01 falls in
    // the first and -3.0 in the second, 0.0 joins 0.99 in the fifth, 2.5 is in the seventh, and
    // 3.0 and infinity share the last.
    const std::array<int32_t, 8> expected{1, 1, 0, 1, 2, 0, 1, 2};
    // Every trade carries the tag, so both scopes must give the same histogram.
    for (const ReportCardRequest& request : {wholeBook(), tagScope()}) {
        SCOPED_TRACE(request.scopeKind == ReportCardTag ? "tag scope" : "whole book");
        const RHistogram histogram = reportCardRHistogram(request);
        EXPECT_EQ(histogram.bins, expected);
        EXPECT_EQ(histogram.noStop, 2);
        EXPECT_EQ(computeReportCardTiles(request).count, 10) << "trades without a stop still count";
    }
}

TEST_F(ReportCardTest, FillsFooterPutsTheCountInTheSentence)
{
    EXPECT_EQ(journaledFillsLine(0), QStringLiteral("Computed from 0 journaled fills · Verified by your Veltrane journal"));
    EXPECT_EQ(journaledFillsLine(1234),
              QStringLiteral("Computed from 1234 journaled fills · Verified by your Veltrane journal"));
    // The two exclusions behind the figures, an account and a fill source; either one alone drops
    // a trade.
    const TradeFilter filter = reportCardFilter(wholeBook());
    EXPECT_EQ(filter.excludeAccount, QStringLiteral("SIM"));
    EXPECT_EQ(filter.excludeFillSource, QStringLiteral("SIM_THEO"));
    // A caller that sets only a scope relies on these defaults, -1 meaning no snapshot.
    ReportCardRequest fresh;
    EXPECT_EQ(fresh.width, 880);
    EXPECT_EQ(fresh.height, 660);
    EXPECT_EQ(fresh.snapshotId, -1);
    EXPECT_FALSE(fresh.scopeColor.isValid());
}

} // namespace
} // namespace veltrane
