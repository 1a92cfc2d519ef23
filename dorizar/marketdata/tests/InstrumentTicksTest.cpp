// One tick per instrument: the table's, else the feed's answer, else a cent; and prices
// written with the decimals that tick needs.
#include "marketdata/DepthBook.h"
#include "marketdata/InstrumentTicks.h"
#include "marketdata/PriceFormat.h"
#include "marketdata/Symbols.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>

namespace veltrane {
namespace {

// Ticks learnt from a feed are kept outside the test object, so they are dropped before and after
// each test.
class InstrumentTicksTest : public ::testing::Test {
protected:
    void SetUp() override { forgetFeedTicks(); }
    void TearDown() override { forgetFeedTicks(); }
};

// A feed's book with levels `step` apart, as the stream parses it.
DepthBook bookStepping(double best, double step)
{
    QJsonArray bids;
    QJsonArray asks;
    // Five levels a side, with the first ask one step above the best bid, so the gap across the
    // spread equals the others. From 64000 with a step of 0.5 the bids run down to 63998 and the
    // asks from 64000.5 to 64002.5.
    for (int i = 0; i < 5; ++i) {
        bids.append(QJsonObject{{QStringLiteral("price"), best - i * step}, {QStringLiteral("size"), 3}});
        asks.append(QJsonObject{{QStringLiteral("price"), best + (i + 1) * step}, {QStringLiteral("size"), 3}});
    }
    return parseDepthBook(QJsonObject{{QStringLiteral("bids"), bids}, {QStringLiteral("asks"), asks}});
}

TEST_F(InstrumentTicksTest, EveryInstrumentHasOneTickFromTheTableOrItsFeed)
{
    const struct {
        const char* name;
        // The symbol the feed reports and the one asked for are kept apart, to show when two
        // spellings share a tick (acme and ACME) and when a feed's answer must not reach another
        // instrument (OTHER and ACME).
        const char* fedAs;
        double bookStep;
        const char* askedAs;
        double tick;
    } cases[] = {
        {"a listed future keeps the table's tick over a sparse book", "ESZ5", 0.5, "ES", 0.25},
        {"a crypto perpetual takes its feed's step", "BTC-PERP", 0.5, "BTC-PERP", 0.5},
        {"another spelling of the perpetual reads the same tick", "BTC-PERP", 0.5, "BTC-PERPETUAL", 0.5},
        {"an unlisted stock takes its feed's step", "ACME", 0.05, "acme", 0.05},
        {"an unlisted stock no feed has answered for is on cents", "OTHER", 0.05, "ACME", 0.01},
        {"float noise in the levels is no finer tick", "BTC-PERP", 0.49999999998, "BTC-PERP", 0.5},
    };
    for (const auto& c : cases) {
        // Needed between rows because the finest step is kept: the 0.05 learnt for ACME in one row
        // would otherwise answer the next, which expects the cent of a stock no feed has priced.
        forgetFeedTicks();
        noteFeedTick(QString::fromLatin1(c.fedAs), bookStepping(64000.0, c.bookStep).tickSize);
        EXPECT_DOUBLE_EQ(tickSizeForSymbol(QString::fromLatin1(c.askedAs)), c.tick) << c.name;
    }
}

TEST_F(InstrumentTicksTest, AFeedKeepsTheFinestStepItHasShownAndIgnoresUnreadableOnes)
{
    const QString perp = QStringLiteral("ETH-PERP");
    noteFeedTick(perp, 0.25);
    noteFeedTick(perp, 0.05);
    // A sparse book shows gaps wider than the tick, so a later and coarser step must not replace
    // 0.05.
    noteFeedTick(perp, 0.5);
    // 1e-12 is positive, finite and finer than 0.05, so a plain minimum would take it; it has to
    // fail a lower bound.
    for (const double unreadable : {0.0, -0.05, 1e-12, std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::infinity()})
        noteFeedTick(perp, unreadable);
    EXPECT_DOUBLE_EQ(tickSizeForSymbol(perp), 0.05);
    EXPECT_TRUE(hasInstrumentTick(perp));
    // SOL-PERP would still be priced on a cent, but that is only the fallback and does not count
    // as having a tick. NQZ5 has one from the table with no feed involved.
    EXPECT_FALSE(hasInstrumentTick(QStringLiteral("SOL-PERP")));
    EXPECT_TRUE(hasInstrumentTick(QStringLiteral("NQZ5")));
}

TEST_F(InstrumentTicksTest, PricesReadWithTheDecimalsOfTheInstrumentsTick)
{
    // Without this answer BTC-PERP would be on cents; its rows are meant to be read on a tick of
    // 0.5.
    noteFeedTick(QStringLiteral("BTC-PERP"), 0.5);
    // The tick sets how many decimals are written, not where the price lies: 64694.25 is half a
    // tick off the 0.5 grid and must appear as it was filled, not rounded to a row.
    const struct {
        const char* name;
        const char* symbol;
        double price;
        const char* text;
    } cases[] = {
        {"perpetual rows on halves never read alike", "BTC-PERP", 64847.5, "64847.50"},
        {"perpetual whole row", "BTC-PERP", 64848.0, "64848.00"},
        {"perpetual market fill half a tick off the grid", "BTC-PERP", 64694.25, "64694.25"},
        {"future market fill shows its half tick as booked", "ES", 7500.125, "7500.125"},
        {"future on its grid", "ESZ5", 7500.25, "7500.25"},
        {"average off every grid keeps the tick's decimals", "ES", 7500.3333333, "7500.33"},
        {"unlisted stock on cents", "ACME", 12.5, "12.50"},
        {"currency future", "6E", 1.08455, "1.08455"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatPriceForSymbol(c.price, QString::fromLatin1(c.symbol)).toStdString(), c.text) << c.name;
}

} // namespace
} // namespace veltrane
