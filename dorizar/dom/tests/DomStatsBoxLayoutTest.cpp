// The statistics box's own rules: when the edge is looked up again, and how a box of rows
// and notes fits the room a frame gives it.
#include "dom/DomStatsBox.h"

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

// Everything but the trade count keeps its default, so two results with the same count compare as
// unchanged.
SymbolSessionStats statsSessionOf(int trades)
{
    SymbolSessionStats s;
    s.valid = true;
    s.trades = trades;
    return s;
}

// Only validity and symbol are set; the lookup rules tested here need no figures.
EdgeHint edgeFor(const char* symbol)
{
    EdgeHint e;
    e.valid = true;
    e.symbol = QString::fromLatin1(symbol);
    return e;
}

TEST(DomStatsBox, EdgeIsLookedUpAgainForAnotherSymbolTradeOrMinute)
{
    DomStatsBox fresh;
    EXPECT_TRUE(fresh.edgeDue(QStringLiteral("ES"), 1000)) << "never looked up";

    struct Case {
        const char* name;
        const char* symbol;
        SymbolSessionStats stats;
        int64_t atMs;
        bool due;
    };
    // The edge is taken at 1000, so 60999 is 59,999 ms later and not yet due, while 61000 is
    // exactly 60,000 ms later and due. Symbols match whatever their case, and a differing trade
    // count matters only while the new figures are valid.
    const std::vector<Case> cases = {
        {"same symbol and trades, 59999 ms on", "ES", statsSessionOf(3), 60999, false},
        {"the symbol in another case", "es", statsSessionOf(3), 2000, false},
        {"a minute on", "ES", statsSessionOf(3), 61000, true},
        {"another symbol", "NQ", statsSessionOf(3), 2000, true},
        {"another trade", "ES", statsSessionOf(4), 2000, true},
        {"figures gone: trades do not count", "ES", SymbolSessionStats{}, 2000, false},
    };
    for (const Case& c : cases) {
        DomStatsBox box;
        // Three trades are set before the edge is taken, and the case's figures come after it. The
        // box thus sees a change since the lookup, not merely a first set of figures.
        box.setSessionStats(statsSessionOf(3));
        box.takeEdge(edgeFor("ES"), 1000);
        box.setSessionStats(c.stats);
        EXPECT_EQ(box.edgeDue(QString::fromLatin1(c.symbol), c.atMs), c.due) << c.name;
    }
}

// The setter returns true only if the figures differ from those held. Clearing forgets the edge as
// well as the figures.
TEST(DomStatsBox, SessionFiguresSayWhenTheyChangedAndClearWithTheSymbol)
{
    DomStatsBox box;
    EXPECT_TRUE(box.setSessionStats(statsSessionOf(2)));
    EXPECT_FALSE(box.setSessionStats(statsSessionOf(2)));
    box.takeEdge(edgeFor("ES"), 1000);
    box.clear();
    EXPECT_FALSE(box.sessionStats().valid);
    EXPECT_EQ(box.edgeMs(), 0);
    // Neither the 1 ms since the old lookup nor the 1001 ms since zero makes a minute, so the edge
    // is due because a cleared box counts as never looked up.
    EXPECT_TRUE(box.edgeDue(QStringLiteral("ES"), 1001));
}

// Six pixels a character in every font.
double sixPerChar(const QString& text, DomStatsFont)
{
    // The font is ignored, which makes each expected width a whole number that can be worked out
    // by hand.
    return 6.0 * double(text.size());
}

// Two session rows, one edge row, an edge note of 40 characters (240 px) and a fee note
// of 30 characters with a 5-character alternative.
DomStatsBoxContent sampleBox()
{
    DomStatsBoxContent box;
    box.title = QStringLiteral("ES  SESSION");
    box.rows = {{QStringLiteral("NET"), QStringLiteral("+$1.00"), 0},
                {QStringLiteral("TRADES"), QStringLiteral("3"), 0},
                {QStringLiteral("EDGE LONG"), QStringLiteral("+$5.00  n=6"), 0}};
    // Marks where the edge rows begin: the first two rows are the session's and stay when the edge
    // part is dropped.
    box.sessionRows = 2;
    box.edgeNotes = {QString(40, QLatin1Char('e'))};
    // Alternatives in order of preference: the layout takes the long one if it fits and falls back
    // to the short one.
    box.sessionNotes = {QString(30, QLatin1Char('s')), QStringLiteral("short")};
    return box;
}

TEST(DomStatsBox, BoxFitsTheRoomOrGivesWay)
{
    struct Case {
        const char* name;
        int placement;
        DomStatsBoxRoom room;
        int placed;
        int rows;
        double width;
        double height;
        const char* sessionNote;
    };
    // A box needs 14 px beyond its widest text, 13 px for each row and each note line, and 23 px
    // more in height. All three rows with both notes take 39 + 23 + 26 = 88 px, so a room 80 px
    // high turns the box into placement 3 with nothing dropped. At width 98 the content is 84 px,
    // more than the title's 66 or the short note's 30, so a row sets it.
    const std::vector<Case> cases = {
        // Widest: the edge note, 240 + 14.
        {"roomy box", 1, {1000, 1000, 1000}, 1, 3, 254, 3 * 13 + 23 + 13 + 13,
         "ssssssssssssssssssssssssssssss"},
        // The edge note needs 254: its rows and note go; the long fee note (180 + 14) still fits.
        {"edge too wide for the room", 1, {200, 1000, 1000}, 1, 2, 194, 2 * 13 + 23 + 13,
         "ssssssssssssssssssssssssssssss"},
        {"edge note fits only without its margin", 1, {250, 1000, 1000}, 1, 2, 194, 2 * 13 + 23 + 13,
         "ssssssssssssssssssssssssssssss"},
        {"fee note fits only without its margin", 1, {190, 1000, 1000}, 1, 2, 98, 2 * 13 + 23 + 13, "short"},
        {"long fee note too wide", 1, {150, 1000, 1000}, 1, 2, 98, 2 * 13 + 23 + 13, "short"},
        {"too short for the box", 1, {1000, 80, 1000}, 3, 3, 254, 3 * 13 + 23 + 13 + 13,
         "ssssssssssssssssssssssssssssss"},
        {"a strip stays a strip", 2, {1000, 1000, 1000}, 2, 3, 254, 3 * 13 + 23 + 13 + 13,
         "ssssssssssssssssssssssssssssss"},
    };
    for (const Case& c : cases) {
        // The layout removes edge rows and notes from the content it is given, so each case needs
        // a fresh one.
        DomStatsBoxContent box = sampleBox();
        const DomStatsBoxLayout layout = DomStatsBox::layOut(box, c.placement, c.room, sixPerChar);
        EXPECT_EQ(layout.placement, c.placed) << c.name;
        EXPECT_EQ(box.rows.size(), c.rows) << c.name;
        // Edge rows and edge note leave together: two rows left means no note, three means it is
        // still there.
        EXPECT_EQ(box.edgeNotes.isEmpty(), c.rows == 2) << c.name;
        EXPECT_DOUBLE_EQ(layout.boxWidth, c.width) << c.name;
        EXPECT_DOUBLE_EQ(layout.boxHeight, c.height) << c.name;
        EXPECT_EQ(layout.sessionNote, QString::fromLatin1(c.sessionNote)) << c.name;
    }
}

TEST(DomStatsBox, StripDropsRowsFromItsEndButKeepsTwo)
{
    // Title 66 + 14, short note 30 + 12, edge note 240 + 12; rows NET 18+12+4+36,
    // TRADES 36+12+4+6, EDGE LONG 54+12+4+66.
    const double twoRows = 80 + 42 + 70 + 58;
    // This comes to 250 + 252 + 136 = 638 px. One pixel less drops the third row, and at 10 px two
    // rows stay although they need 250.
    const double allRows = twoRows + 252 + 136;
    struct Case {
        const char* name;
        double stripWidth;
        int shown;
    };
    const std::vector<Case> cases = {
        {"all fit", allRows, 3},
        {"a pixel short of all", allRows - 1, 2},
        {"far too narrow keeps two", 10, 2},
    };
    for (const Case& c : cases) {
        DomStatsBoxContent box = sampleBox();
        const DomStatsBoxLayout layout = DomStatsBox::layOut(box, 3, {1000, 1000, c.stripWidth}, sixPerChar);
        EXPECT_EQ(layout.stripRows, c.shown) << c.name;
        // The note's width is its bare text, without the 12 px gap counted in the sums above, and
        // it is the same however many rows are shown.
        EXPECT_DOUBLE_EQ(layout.edgeNotesWidth, 240) << c.name;
    }
}

} // namespace
} // namespace veltrane
