// The session statistics box: which rows a session and an edge give, their words and
// colours, and the box drawn at the ladder's left or as a strip.
#include "dom/DomPalette.h"

#include "DomTestSupport.h"

#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QImage>

namespace veltrane {
namespace {

using testing_support::DomLadderFrameFixture;
using testing_support::makeBook;
using testing_support::sizeLadderSurface;

QStringList labelsOf(const DomStatsBoxContent& box)
{
    QStringList labels;
    for (const PnlCell& row : box.rows)
        labels << row.label;
    return labels;
}

// Gives the value of the first row with this label. A missing row gives a marker text instead of
// an empty string, so a test can tell a row left out from a row shown blank.
QString valueOf(const DomStatsBoxContent& box, const QString& label)
{
    for (const PnlCell& row : box.rows) {
        if (row.label == label)
            return row.value;
    }
    return QStringLiteral("<absent>");
}

// A missing row gives 0, which is fully transparent and so can never equal a colour passed through
// opaque(). An inequality check would pass on a missing row, so it needs a check of the row's
// value beside it.
uint32_t colourOf(const DomStatsBoxContent& box, const QString& label)
{
    for (const PnlCell& row : box.rows) {
        if (row.label == label)
            return row.color;
    }
    return 0;
}

// A session whose figures agree with each other: net 120.5 is gross 130.5 less fees of 10, two
// winners and one loser make three trades, and two wins of 80 against one loss of 40 give a profit
// factor of 160 / 40 = 4. Tests change single fields of it to reach one case at a time.
SymbolSessionStats tradedSession()
{
    SymbolSessionStats s;
    s.valid = true;
    s.trades = 3;
    s.quantity = 5;
    s.net = 120.5;
    s.gross = 130.5;
    s.fees = 10;
    s.winners = 2;
    s.losers = 1;
    s.avgWin = 80;
    s.avgLoss = -40;
    s.winRatePct = 66.7;
    s.profitFactorKind = ProfitFactorKind::Value;
    s.profitFactor = 4;
    s.hasCurve = true;
    s.maxDrawdown = 12.5;
    s.maxRunUp = 150;
    return s;
}

// Sets full alpha, since the box's row colours are compared as opaque values whatever alpha the
// palette colour carries.
uint32_t opaque(QColor color)
{
    color.setAlpha(255);
    return color.rgba();
}

class DomStatsBoxTest : public DomLadderFrameFixture {};

TEST_F(DomStatsBoxTest, AFlatSessionOfAGainAndALossReadsNoMinus)
{
    // A +1 and a -1 tick ES trade: their sum is a hair under zero in binary.
    SymbolSessionStats s = tradedSession();
    // 0.1 * 125 is 12.5, so the net is about -0.0000000001. It rounds to zero cents but keeps its
    // minus sign, and plain formatting would print it as a negative zero in the loss colour.
    s.net = 0.1 * 125 - 12.5000000001;
    s.gross = s.net;
    s.fees = 0;
    // A tenth of a cent. A drawdown is shown with a minus in front, so this row has to drop the
    // sign as well once the amount rounds to zero.
    s.maxDrawdown = 0.001;
    const DomStatsBoxContent box = DomStatsBox::contentFor(s, {}, QStringLiteral("ES"));
    const UiPalette& palette = uiPalette();
    for (const char* label : {"NET", "GROSS", "DRAWDOWN"}) {
        EXPECT_EQ(valueOf(box, QString::fromLatin1(label)), QStringLiteral("$0.00")) << label;
        // A missing row would pass here with colour 0, but the value check on the line above
        // already fails for it.
        EXPECT_NE(colourOf(box, QString::fromLatin1(label)), opaque(palette.negative)) << label;
    }
}

TEST_F(DomStatsBoxTest, SessionRowsFollowWhatTheRecordKnows)
{
    const QString es = QStringLiteral("ES");
    // A default record is not valid yet, so the open P&L is unknown and shown as a dash, and one
    // SESSION row stands in for all the figures.
    const DomStatsBoxContent waiting = DomStatsBox::contentFor({}, {}, es);
    EXPECT_EQ(labelsOf(waiting), (QStringList{"OPEN", "SESSION"}));
    EXPECT_EQ(valueOf(waiting, "OPEN"), QStringLiteral("—"));
    EXPECT_EQ(valueOf(waiting, "SESSION"), QStringLiteral("WAITING"));
    EXPECT_EQ(waiting.title, QStringLiteral("ES  SESSION"));
    // Without a symbol the title drops the separating spaces too, not just the name.
    EXPECT_EQ(DomStatsBox::contentFor({}, {}, QString()).title, QStringLiteral("SESSION"));

    // A valid record with zero trades is a different state from no record: the position is known
    // to be flat, and the session says there were no trades instead of waiting.
    SymbolSessionStats flat;
    flat.valid = true;
    const DomStatsBoxContent noTrades = DomStatsBox::contentFor(flat, {}, es);
    EXPECT_EQ(valueOf(noTrades, "OPEN"), QStringLiteral("FLAT"));
    EXPECT_EQ(valueOf(noTrades, "SESSION"), QStringLiteral("NO TRADES"));

    const UiPalette& palette = uiPalette();
    SymbolSessionStats traded = tradedSession();
    DomStatsBoxContent box = DomStatsBox::contentFor(traded, {}, es);
    EXPECT_EQ(labelsOf(box), (QStringList{"OPEN", "NET", "GROSS", "COMM", "TRADES", "CONTRACTS", "PF", "AVG WIN",
                                          "AVG LOSS", "W / L", "DRAWDOWN", "RUNUP"}));
    EXPECT_EQ(valueOf(box, "NET"), QStringLiteral("+$120.50"));
    EXPECT_EQ(valueOf(box, "AVG LOSS"), QStringLiteral("-$40.00"));
    EXPECT_EQ(valueOf(box, "W / L"), QStringLiteral("2 / 1  66.7%"));
    EXPECT_EQ(valueOf(box, "DRAWDOWN"), QStringLiteral("-$12.50"));
    EXPECT_EQ(colourOf(box, "DRAWDOWN"), opaque(palette.negative));
    // All twelve rows come from the session, because the edge passed in is a default one and adds
    // none.
    EXPECT_EQ(box.sessionRows, 12);

    // From here the same record is changed step by step, so each later check also carries the
    // changes made before it.
    traded.maxDrawdown = 0;
    // With the kind cast from 3 the PF row is left out altogether, not shown with a dash or a
    // zero.
    traded.profitFactorKind = ProfitFactorKind(3);
    // Once some fees are unknown the NET label gains a star while its value stays +$120.50. The
    // row must then be looked up as "NET *", because the plain label no longer exists.
    traded.feesAllReported = false;
    traded.unverifiedFeeTrades = 2;
    box = DomStatsBox::contentFor(traded, {}, es);
    EXPECT_EQ(valueOf(box, "DRAWDOWN"), QStringLiteral("$0.00"));
    EXPECT_EQ(colourOf(box, "DRAWDOWN"), opaque(palette.textMuted));
    EXPECT_EQ(valueOf(box, "PF"), QStringLiteral("<absent>"));
    EXPECT_EQ(valueOf(box, "NET *"), QStringLiteral("+$120.50")) << "fees not known: starred";
    // The notes keep three places even when one has nothing to say: the first is empty here, the
    // second gives the count of trades, and the third is the shortest wording.
    EXPECT_EQ(box.sessionNotes, (QStringList{QString(), "* no fee data on 2 — net is gross", "* net is gross"}));

    // Without a curve, DRAWDOWN and RUNUP give way to a single row that tells how many trades
    // there were, so the reader sees why the figures are missing.
    traded.hasCurve = false;
    box = DomStatsBox::contentFor(traded, {}, es);
    EXPECT_EQ(valueOf(box, "DD / RUNUP"), QStringLiteral("3 TRADE — NO CURVE"));
}

// Runs the journal's own path: computeTradeStats turns one closed trade into session figures, and
// contentFor words them. A single losing trade is the smallest input that leaves the winner's side
// empty, so the average win has to be a dash while the win rate is a real 0.0%.
TEST_F(DomStatsBoxTest, JournalFiguresOfOneTradeShowNoCurveAndTheirCommissionNote)
{
    JournalTrade loss;
    loss.closeMs = 1000;
    // The CONTRACTS row takes its 2 from this quantity, while the trade itself counts as one.
    loss.qtyMax = 2;
    loss.netPnl = -25;
    loss.feesEstimated = true;
    const DomStatsBoxContent box =
        DomStatsBox::contentFor(computeTradeStats({}, {loss}), {}, QStringLiteral("ES"));
    EXPECT_EQ(valueOf(box, "DD / RUNUP"), QStringLiteral("1 TRADE — NO CURVE"));
    EXPECT_EQ(valueOf(box, "AVG WIN"), QStringLiteral("—"));
    EXPECT_EQ(valueOf(box, "W / L"), QStringLiteral("0 / 1  0.0%"));
    EXPECT_EQ(valueOf(box, "CONTRACTS"), QStringLiteral("2"));
    // An estimated commission fills all three places of the notes, unlike the case of missing fee
    // data, where the first stays empty.
    EXPECT_EQ(box.sessionNotes, (QStringList{"Commissions: 1 trade estimated from your schedule",
                                             "* 1 estimated from your schedule", "* fees estimated"}));
}

// "COMM" names the communications sector elsewhere; the ladder's row is the commission paid.
// "OPEN" is a verb, a market's state and a price elsewhere; the ladder's row is the open P&L.
TEST_F(DomStatsBoxTest, TheCommissionRowSaysCommissionInTheLanguage)
{
    const struct {
        const char* language;
        // Position of the row in the box, since its label is the thing under test: 0 is the open
        // P&L and 3 the commission, after NET and GROSS.
        int row;
        const char* label;
    } cases[] = {{"ja", 3, "手数料"},     {"zh", 3, "佣金"},     {"ko", 3, "수수료"},     {"ar", 3, "العمولة"},
                 {"de", 3, "GEB."},       {"ja", 0, "評価損益"}, {"zh", 0, "持仓盈亏"}, {"ko", 0, "평가손익"},
                 {"de", 0, "OFFENE P&L"}, {"fr", 0, "P&L LATENT"}};
    for (const auto& c : cases) {
        setLanguage(QString::fromLatin1(c.language));
        const QStringList labels = labelsOf(DomStatsBox::contentFor(tradedSession(), {}, QStringLiteral("ES")));
        // English is set again before any check runs. A failed ASSERT leaves the test at once, and
        // restoring the language after it would let the wrong one reach later tests. The labels
        // are already built as strings, so the switch does not change them.
        setLanguage(QStringLiteral("en"));
        // Guards the access by index below, which reaches up to row 3.
        ASSERT_GE(labels.size(), 4) << c.language;
        EXPECT_EQ(labels.at(c.row), QString::fromUtf8(c.label)) << c.language;
    }
}

TEST_F(DomStatsBoxTest, EdgeRowsNeedFiveTripsToShowAnExpectancy)
{
    EdgeHint edge;
    edge.valid = true;
    edge.symbol = QStringLiteral("ES");
    // The edge is valid but both sides hold zero trips, so the two sides collapse into a single
    // EDGE row.
    DomStatsBoxContent box = DomStatsBox::contentFor({}, edge, QStringLiteral("ES"));
    EXPECT_EQ(labelsOf(box), (QStringList{"OPEN", "SESSION", "EDGE"}));
    EXPECT_EQ(valueOf(box, "EDGE"), QStringLiteral("NONE CLOSED"));

    // One trip below and one exactly at the limit: a long side of 4 shows only its count, a short
    // side of 5 shows its average of -3.20.
    edge.longSide.n = 4;
    edge.shortSide.n = 5;
    edge.shortSide.avgNet = -3.2;
    // Two of the short side's five trips have estimated fees. That stars the short label alone and
    // gives the second edge note its count.
    edge.shortSide.estimatedFees = 2;
    edge.provenance = QStringLiteral("net of fees");
    box = DomStatsBox::contentFor({}, edge, QStringLiteral("ES"));
    EXPECT_EQ(valueOf(box, "EDGE LONG"), QStringLiteral("NOT ENOUGH  n=4"));
    EXPECT_EQ(valueOf(box, "EDGE SHORT *"), QStringLiteral("-$3.20  n=5"));
    EXPECT_EQ(colourOf(box, "EDGE SHORT *"), opaque(uiPalette().negative));
    // Four rows are in the box, but only OPEN and SESSION count as session rows. The two edge rows
    // come after them and are not included.
    EXPECT_EQ(box.sessionRows, 2);
    EXPECT_EQ(box.edgeNotes, (QStringList{"edge = every ES round trip I have closed — net of fees",
                                          "* edge: 2 estimated from my schedule"}));
}

// Feeds refreshEdge a look-up that counts its own calls, so a test can tell a kept edge from one
// fetched again. The cases run in order on one box, and each starts from the symbol, trade count
// and time the previous one left.
TEST(DomStatsBoxEdge, IsLookedUpAgainOnlyForAnotherSymbolTradeOrAMinute)
{
    DomStatsBox box;
    int lookUps = 0;
    const auto lookUp = [&lookUps](const QString& symbol) {
        ++lookUps;
        EdgeHint edge;
        edge.valid = true;
        edge.symbol = symbol;
        return edge;
    };
    // The trade count is set before the first refresh, so the edge is first looked up with 2
    // trades and the first cases below see no change.
    SymbolSessionStats stats;
    stats.valid = true;
    stats.trades = 2;
    box.setSessionStats(stats);
    constexpr int64_t kStart = 1'000'000;
    ASSERT_TRUE(box.refreshEdge(QStringLiteral("ES"), kStart, lookUp));
    EXPECT_EQ(box.edge().symbol, QStringLiteral("ES"));
    EXPECT_EQ(box.edgeMs(), kStart);

    struct Case {
        const char* name;
        const char* symbol;
        int trades;
        int64_t atMs;
        bool looksUp;
    };
    // An edge exactly kEdgeMaxAgeMs old is still good, and one millisecond more makes it stale.
    // The last two cases come 1 ms after the look-up before them, so age cannot be their cause:
    // one changes only the trades from 2 to 3, the other keeps 3 and changes only the symbol.
    const Case cases[] = {
        {"same symbol and trades within the minute", "ES", 2, kStart + DomStatsBox::kEdgeMaxAgeMs, false},
        {"the symbol in other letters", "es", 2, kStart + 10, false},
        {"a minute old", "ES", 2, kStart + DomStatsBox::kEdgeMaxAgeMs + 1, true},
        {"another trade", "ES", 3, kStart + DomStatsBox::kEdgeMaxAgeMs + 2, true},
        {"another symbol", "NQ", 3, kStart + DomStatsBox::kEdgeMaxAgeMs + 3, true},
    };
    for (const Case& c : cases) {
        stats.trades = c.trades;
        box.setSessionStats(stats);
        const int before = lookUps;
        const int64_t edgeMsBefore = box.edgeMs();
        EXPECT_EQ(box.refreshEdge(QString::fromLatin1(c.symbol), c.atMs, lookUp), c.looksUp) << c.name;
        EXPECT_EQ(lookUps - before, c.looksUp ? 1 : 0) << c.name;
        // A refresh that keeps the edge must leave its time alone. If asking renewed the time, an
        // edge asked for often would never grow a minute old.
        EXPECT_EQ(box.edgeMs(), c.looksUp ? c.atMs : edgeMsBefore) << c.name;
    }
    EXPECT_EQ(box.edge().symbol, QStringLiteral("NQ"));
}

// Draws a whole ladder window and reads single pixels at the place where the box must be, first
// with the box shown and then after the switch that takes it away.
TEST_F(DomStatsBoxTest, TheBoxIsDrawnOnlyWhileTradingAndPlacedAtTheLeft)
{
    auto window = ladder();
    window->setSymbol(QStringLiteral("ES"));
    window->setMag7Enabled(false);
    window->setFootprintEnabled(false);
    frame(*window);
    window->ingestDepthBook(QStringLiteral("ES"), makeBook({{5000.00, 5}}, {{5000.25, 4}}, 1));
    // This switch decides whether the box is drawn; the second half of the test turns it off and
    // keeps everything else as it was. The surface is sized again after each change, so both
    // images have the same frame size.
    window->setZorevavEnabled(true);
    sizeLadderSurface(*window, kFrameWidth, kFrameHeight);
    frame(*window);
    // The image read is that of the second frame after the switch; the first one is drawn and
    // dropped.
    const QImage image = frame(*window);
    // The pixel positions below hold only for placement 1, the box at the left, so another default
    // stops the test here instead of giving puzzling colours.
    ASSERT_EQ(window->parts().settings.statsBoxPlacement, 1);
    // The box's frame at its left edge, just below the ladder top.
    EXPECT_EQ(image.pixel(6, int(window->parts().grid.rowsTop() + 20)), QColor::fromRgba(DomPalette::border).rgb());
    EXPECT_EQ(image.pixel(20, int(window->parts().grid.rowsTop() + 16)), QColor::fromRgba(DomPalette::border).rgb())
        << "the title rule";
    // Between the frame and the title rule at +16 lies the title's own ground, so this point must
    // show the header colour.
    EXPECT_EQ(image.pixel(9, int(window->parts().grid.rowsTop() + 5)), QColor::fromRgba(DomPalette::headerBg).rgb());

    window->setZorevavEnabled(false);
    sizeLadderSurface(*window, kFrameWidth, kFrameHeight);
    frame(*window);
    const QImage off = frame(*window);
    // The top of the rows is asked for again, so the check stays right if the switch has moved it.
    EXPECT_NE(off.pixel(20, int(window->parts().grid.rowsTop() + 16)), QColor::fromRgba(DomPalette::border).rgb());
}

} // namespace
} // namespace veltrane
