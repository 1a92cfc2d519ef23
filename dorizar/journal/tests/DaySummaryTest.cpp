/*
 * Checks how a day's trades are folded into a DaySummary, how dollar amounts are signed and
 * masked, and how the journal's summary strip paints its numbers. The summary tests pass hand-made
 * trades to summarizeDay and need no window or store. The strip tests set its public fields,
 * render it to an image and count pixels of exact palette colours. Hiding amounts is a setting
 * shared by the tests, so a test that turns it on turns it off again at its end.
 */
#include "journal/DaySummary.h"
#include "journal/JournalSummaryStrip.h"

#include "ui/UiPalette.h"
#include "ui/UiPrefs.h"

#include "JournalViewsTestSupport.h"

#include <cmath>

namespace veltrane {
namespace {

using testing_support::closedTradeFixture;

// The colour is an index that the summary later resolves to a QColor.
JournalTag tagFixture(int id, const char* name, int colour)
{
    JournalTag tag;
    tag.id = id;
    tag.name = QString::fromLatin1(name);
    tag.colorIndex = colour;
    return tag;
}

// Trades a and c tie at +50 and a closed first, so a must stay the best.
TEST(DaySummaryTest, BestAndWorstKeepTheEarlierTradeOnEqualNets)
{
    JournalTrade a = closedTradeFixture(1, 50.0, 1'000'000);
    a.symbol = QStringLiteral("NQ");
    JournalTrade b = closedTradeFixture(2, -20.0, 2'000'000);
    b.symbol = QStringLiteral("CL");
    b.rMultiple = -1.0;
    JournalTrade c = closedTradeFixture(3, 50.0, 3'000'000);
    c.rMultiple = 2.5;
    c.playbookSnapshotId = 4;
    c.playbookNodeId = 7;
    JournalTrade scratch = closedTradeFixture(4, 0.0, 4'000'000);
    // With no opening time the hold cannot be measured, yet the trade still counts as closed.
    scratch.openMs = 0;
    JournalTrade open = closedTradeFixture(5, 99.0);
    // Its net of 99 would be the day's best if open trades were counted.
    open.closeMs = 0;
    const QDate day(2026, 12, 18);
    const DaySummary s = summarizeDay({a, b, c, scratch, open}, {}, day);
    EXPECT_EQ(s.date, day);
    EXPECT_EQ(s.tradeCount, 4);
    EXPECT_EQ(s.wins, 2);
    EXPECT_EQ(s.losses, 1);
    EXPECT_EQ(s.scratches, 1);
    // 50 - 20 + 50 + 0 gives 80. The four closed trades carry 8 in fees, and gross is net plus
    // fees, 88.
    EXPECT_DOUBLE_EQ(s.net, 80.0);
    EXPECT_DOUBLE_EQ(s.fees, 8.0);
    EXPECT_DOUBLE_EQ(s.gross, 88.0);
    ASSERT_TRUE(s.hasExtremes);
    EXPECT_EQ(s.bestSymbol, QStringLiteral("NQ"));
    EXPECT_EQ(s.bestCloseMs, 1'000'000);
    EXPECT_EQ(s.worstSymbol, QStringLiteral("CL"));
    EXPECT_DOUBLE_EQ(s.worstNet, -20.0);
    // Only b and c have an R value: -1.0 + 2.5 gives 1.5 over a count of 2.
    EXPECT_DOUBLE_EQ(s.rSum, 1.5);
    EXPECT_EQ(s.rCount, 2);
    EXPECT_EQ(s.holdMsTotal, 3 * 90'000) << "the scratch without an open time holds 0";
    // Only c has both a snapshot and a node.
    EXPECT_EQ(s.setupLinkedCount, 1);
    EXPECT_EQ(s.untaggedCount, 4);
}

TEST(DaySummaryTest, OnlyOpenTripsGiveNothing)
{
    JournalTrade open = closedTradeFixture(1, 10.0);
    open.closeMs = 0;
    // The tag is a known one, so an empty tag list shows that the open trade itself was skipped.
    open.tagIds = {1};
    const DaySummary s = summarizeDay({open}, {tagFixture(1, "ORB", 0)}, QDate(2026, 1, 2));
    EXPECT_EQ(s.tradeCount, 0);
    EXPECT_FALSE(s.hasExtremes);
    EXPECT_TRUE(s.tagCounts.isEmpty());
}

TEST(DaySummaryTest, TagsAreCountedMostUsedFirstThenByNameAndDeletedOnesDropped)
{
    const QList<JournalTag> tags = {tagFixture(1, "Zeta", 0), tagFixture(2, "Alpha", 1), tagFixture(3, "Most", 12)};
    JournalTrade t1 = closedTradeFixture(1, 1.0);
    t1.tagIds = {1, 2, 3};
    JournalTrade t2 = closedTradeFixture(2, 1.0);
    // No tag in the list has id 99, so it stands for a deleted tag and must produce no entry.
    t2.tagIds = {1, 2, 3, 99};
    JournalTrade t3 = closedTradeFixture(3, 1.0);
    t3.tagIds = {3};
    JournalTrade t4 = closedTradeFixture(4, 1.0);
    t4.tagIds = {99};
    const DaySummary s = summarizeDay({t1, t2, t3, t4}, tags, QDate(2026, 1, 2));
    // Stops the test here on a wrong size, since the lines below index the list.
    ASSERT_EQ(s.tagCounts.size(), 3);
    EXPECT_EQ(s.tagCounts[0].name, QStringLiteral("Most"));
    EXPECT_EQ(s.tagCounts[0].count, 3);
    EXPECT_EQ(s.tagCounts[0].color, QColor(0x94, 0xa3, 0xb8));
    // Alpha and Zeta are both used twice; the name decides, although Zeta comes first in the
    // input.
    EXPECT_EQ(s.tagCounts[1].name, QStringLiteral("Alpha"));
    EXPECT_EQ(s.tagCounts[2].name, QStringLiteral("Zeta"));
    EXPECT_EQ(s.untaggedCount, 0) << "a trade carrying only a deleted tag is not untagged";
}

class SignedDollarsTest : public testing_support::JournalViewsTest {};

TEST_F(SignedDollarsTest, TheSignFollowsTheValueAndHidingMasksIt)
{
    // The sign comes from the rounded amount: -0.001 rounds to zero cents and shows as $0.00
    // without a minus.
    const std::pair<double, const char*> cases[] = {
        {1.234, "+$1.23"}, {-5.0, "-$5.00"}, {0.0, "$0.00"}, {-0.001, "$0.00"}, {1234.5, "+$1234.50"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(formatSignedDollars(value).toStdString(), text) << value;
    setHideTradeModeLabels(true);
    // A masked amount shows no sign either, so it does not give away a win or a loss.
    EXPECT_EQ(formatSignedDollars(-0.001).toStdString(), "––");
    setHideTradeModeLabels(false);
}

class JournalSummaryStripTest : public testing_support::JournalViewsTest {
protected:
    // The value colour of a statistics cell: the cell row is below the 22-px header.
    static int inkOf(const QImage& shot, const QColor& colour)
    {
        int count = 0;
        // Starts below the header so that its own colours are not counted. Only exact matches
        // count; blended edge pixels do not.
        for (int y = 22; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                count += shot.pixelColor(x, y) == colour;
        return count;
    }
};

TEST_F(JournalSummaryStripTest, NoTradesShowOnlyTheHeader)
{
    JournalSummaryStrip strip;
    EXPECT_EQ(strip.height(), 22);
    EXPECT_EQ(strip.scopeLabel, QStringLiteral("TODAY"));
    // Even at the taller height the owner gives a strip with trades, no statistics row shows.
    strip.setFixedHeight(37);
    // 37 pixels leave 15 below the header for a statistics row; the samples at y 30 lie inside it.
    strip.resize(700, 37);
    const QImage shot = render(strip);
    for (int x = 0; x < 700; x += 7)
        EXPECT_EQ(shot.pixelColor(x, 30), uiPalette().appBackground) << "no statistics row at x " << x;
    int titleInk = 0;
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 200; ++x)
            titleInk += shot.pixelColor(x, y) == uiPalette().accent;
    EXPECT_GT(titleInk, 0) << "TRADE JOURNAL in the accent";
}

TEST_F(JournalSummaryStripTest, NetColourAndStatisticsFollowTheSummary)
{
    JournalSummaryStrip strip;
    strip.setFixedHeight(37);
    strip.resize(900, 37);
    strip.summary.trades = 10;
    strip.summary.winners = 10;
    strip.summary.netPnl = 500.0;
    strip.summary.winSum = 500.0;
    // An R sum of zero over two trades still shows, as 0.00R, and takes the up colour.
    strip.summary.rSum = 0.0;
    strip.summary.rCount = 2;
    const QImage winning = render(strip);
    EXPECT_GT(inkOf(winning, uiPalette().positive), 0) << "net and 0.00R in the up colour";
    EXPECT_EQ(inkOf(winning, uiPalette().negative), 0);

    strip.summary.netPnl = -40.0;
    // Both coloured values turn negative together, so any up colour left would come from a stale
    // cell.
    strip.summary.rSum = -1.0;
    const QImage losing = render(strip);
    EXPECT_GT(inkOf(losing, uiPalette().negative), 0);
    EXPECT_EQ(inkOf(losing, uiPalette().positive), 0);

    setHideTradeModeLabels(true);
    // Without R values only the net could still paint the down colour, which makes the check below
    // about the net alone.
    strip.summary.rCount = 0;
    const QImage hidden = render(strip);
    EXPECT_EQ(inkOf(hidden, uiPalette().negative), 0) << "a hidden net is dim";
    setHideTradeModeLabels(false);
}

} // namespace
} // namespace veltrane
