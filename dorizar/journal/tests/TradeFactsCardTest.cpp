/*
 * Checks the card of nine fact rows that sums up one trade, through both the row data and the
 * painted picture. Each test sets a trade, reads factRows() by fixed index, and some then render
 * the card and count pixels of a colour within a row's band. The row order is therefore part of
 * what is checked: adding or moving a row shifts the indexes and the pixel bands alike.
 */
#include "journal/TradeFactsCard.h"

#include "ui/UiPalette.h"

#include "JournalViewsTestSupport.h"

namespace veltrane {
namespace {

using testing_support::closedTradeFixture;

class TradeFactsCardTest : public testing_support::JournalViewsTest {
protected:
    // Pixels of exactly that colour in the value half of fact row i.
    static int valueInk(const QImage& shot, int row, const QColor& colour)
    {
        int count = 0;
        // Rows are 17 px high and start at y = 15, so row 5 covers y 100 to 116. Only the right
        // half is scanned, which keeps the labels out. The match is exact, so blended glyph edges
        // do not count.
        for (int y = 15 + 17 * row; y < 15 + 17 * (row + 1); ++y)
            for (int x = shot.width() / 2; x < shot.width(); ++x)
                count += shot.pixelColor(x, y) == colour;
        return count;
    }
    static JournalTrade priced(const char* symbol, double entry, double exit)
    {
        // Only the first fill on each side gets a price, so the fixture must supply at least one
        // entry and one exit fill.
        JournalTrade trade = closedTradeFixture(1, 10.0);
        trade.symbol = QString::fromLatin1(symbol);
        trade.entryFills[0].price = entry;
        trade.exitFills[0].price = exit;
        return trade;
    }
};

struct PriceCase {
    const char* symbol;
    double entry;
    double exit;
    const char* entryText;
    const char* exitText;
};

TEST_F(TradeFactsCardTest, PricesAreWrittenInTheSymbolsFormat)
{
    // ZB is written in 32nds: 118.53125 is 118 and 17/32, hence 118'17. ES keeps two decimals and
    // NG three, with trailing zeros written out.
    const PriceCase cases[] = {{"ZB", 118.5, 118.53125, "118'16", "118'17"},
                               {"ES", 5000.25, 5010.0, "5000.25", "5010.00"},
                               {"NG", 2.5, 2.512, "2.500", "2.512"}};
    TradeFactsCard card;
    for (const PriceCase& c : cases) {
        card.setTrade(priced(c.symbol, c.entry, c.exit));
        const QList<TradeFactRow> rows = card.factRows();
        // Guards the indexing below; a shorter list ends the test here instead of being read past
        // its end.
        ASSERT_EQ(rows.size(), 9);
        EXPECT_EQ(rows[2].value.toStdString(), c.entryText) << c.symbol;
        EXPECT_EQ(rows[3].value.toStdString(), c.exitText) << c.symbol;
    }
}

struct FeeRowCase {
    const char* name;
    double fees;
    bool missing;
    bool estimated;
    const char* text;
    int colour; // 0 soft text, 1 accent dim, 2 accent
};

TEST_F(TradeFactsCardTest, FeesCarryTheirProvenance)
{
    // A missing fee outranks an estimated one: with both flags set the text says unverified and
    // takes the strong accent, not the dim one. The estimate's own mark appears only when the fee
    // is not missing.
    const FeeRowCase cases[] = {{"unverified", 2.1, true, true, "$2.10  (unverified)", 2},
                                {"no data", 0.0, true, false, "$0.00  (no data)", 2},
                                {"estimated", 4.5, false, true, "$4.50  (est.)", 1},
                                {"broker", 4.5, false, false, "$4.50", 0}};
    const UiPalette& palette = uiPalette();
    // The order must match the numbers in FeeRowCase::colour, which index this array.
    const QColor colours[3] = {palette.textSecondary, palette.accentPressed, palette.accent};
    TradeFactsCard card;
    for (const FeeRowCase& c : cases) {
        JournalTrade trade = closedTradeFixture(1, 10.0);
        trade.fees = c.fees;
        trade.feesMissing = c.missing;
        trade.feesEstimated = c.estimated;
        card.setTrade(trade);
        const TradeFactRow fees = card.factRows().at(8);
        EXPECT_EQ(fees.label, QStringLiteral("FEES")) << c.name;
        EXPECT_EQ(fees.value.toStdString(), c.text) << c.name;
        EXPECT_EQ(fees.color, colours[c.colour]) << c.name;
    }
}

TEST_F(TradeFactsCardTest, AShortLoserPaintsSymbolNetAndRInTheDownColour)
{
    JournalTrade trade = closedTradeFixture(1, -25.0);
    trade.direction = -1;
    trade.rMultiple = -0.5;
    trade.mfe = 12.5;
    trade.mae = -30.0;
    TradeFactsCard card;
    // At this size the value half starts at x = 160, and nine rows of 17 px from y = 15 end at
    // 168, so all of them fit.
    card.resize(320, 172);
    card.setTrade(trade);
    const QList<TradeFactRow> rows = card.factRows();
    EXPECT_EQ(rows[0].value, QStringLiteral("ES  SHORT"));
    EXPECT_EQ(rows[4].value, QStringLiteral("1m 30s"));
    EXPECT_EQ(rows[5].value, QStringLiteral("-$25.00"));
    EXPECT_EQ(rows[6].value, QStringLiteral("-0.50R"));
    EXPECT_EQ(rows[7].value, QStringLiteral("+$12.50 / -$30.00"));
    const QImage shot = render(card);
    const QColor down = uiPalette().negative;
    EXPECT_GT(valueInk(shot, 0, down), 0);
    EXPECT_GT(valueInk(shot, 5, down), 0);
    EXPECT_GT(valueInk(shot, 6, down), 0);
    // Row 1 is the control: it must hold no pixel of the down colour, which shows that the counts
    // above come from their own rows.
    EXPECT_EQ(valueInk(shot, 1, down), 0);
    EXPECT_EQ(card.height(), 172);
}

TEST_F(TradeFactsCardTest, AnOpenScratchWithoutRShowsLiveAndDashes)
{
    JournalTrade trade = closedTradeFixture(1, 0.0);
    // A close time of 0 together with no exit fills makes the trade an open one, so the exit price
    // becomes a dash and the duration reads LIVE.
    trade.closeMs = 0;
    trade.exitFills.clear();
    TradeFactsCard card;
    card.resize(320, 172);
    card.setTrade(trade);
    const QList<TradeFactRow> rows = card.factRows();
    EXPECT_EQ(rows[3].value.toStdString(), "—");
    EXPECT_EQ(rows[4].value, QStringLiteral("LIVE"));
    EXPECT_EQ(rows[4].color, uiPalette().accent);
    EXPECT_EQ(rows[5].color, uiPalette().textPrimary) << "a scratch's net";
    EXPECT_EQ(rows[6].value.toStdString(), "—");
    EXPECT_EQ(rows[6].color, uiPalette().textMuted);
    const QImage shot = render(card);
    EXPECT_GT(valueInk(shot, 4, uiPalette().accent), 0);
}

TEST_F(TradeFactsCardTest, WithoutATradeTheCardAsksForOne)
{
    TradeFactsCard card;
    card.resize(320, 172);
    // A trade is set first so that the empty value has something to clear; a card that merely
    // started out empty would not show that.
    card.setTrade(closedTradeFixture(1, 5.0));
    card.setTrade(std::nullopt);
    EXPECT_FALSE(card.hasTrade);
    const QImage shot = render(card);
    // The notice sits in the middle of the body; no zebra rows are painted.
    int ink = 0;
    // Counts pixels that differ from the background in a 120 by 30 box at the middle of the card,
    // where the notice is expected.
    for (int y = 80; y < 110; ++y)
        for (int x = 100; x < 220; ++x)
            ink += shot.pixelColor(x, y) != uiPalette().appBackground;
    EXPECT_GT(ink, 0);
    // y = 40 lies inside row 1, which spans 32 to 48, and x = 2 is close to the left edge, so a
    // row background would show here.
    EXPECT_EQ(shot.pixelColor(2, 15 + 17 + 8), uiPalette().appBackground) << "no row background";
}

} // namespace
} // namespace veltrane
