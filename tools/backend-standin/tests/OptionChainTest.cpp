#include "OptionChainReplies.h"
#include "StandinTestSupport.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::endpoint;
using testing::kStartMs;
using testing::startStandin;

// A stand-in on a pinned clock: 2024-06-30, a Sunday.
class OptionChainTest : public ::testing::Test {
protected:
    std::unique_ptr<BackendStandin> pinnedStandin()
    {
        StandinOptions options;
        options.clockMs = [this] { return nowMs; };
        return startStandin(options);
    }

    testing::Response chainOf(BackendStandin& standin, const QString& query)
    {
        return http.get(endpoint(standin, QStringLiteral("/api/panels/options-chain") + query));
    }

    qint64 nowMs = kStartMs;
    HttpClient http;
};

TEST_F(OptionChainTest, TheChainSurroundsTheTapesLastPrintWithPricedStrikes)
{
    const std::unique_ptr<BackendStandin> standin = pinnedStandin();
    const testing::Response response = chainOf(*standin, QStringLiteral("?symbol=spy"));
    ASSERT_EQ(response.status, 200);
    const QJsonObject chain = response.json();

    // The request spelled the symbol in lower case and the tape is found in upper case, so this
    // also holds the endpoint to one spelling.
    const MarketTape* tape = standin->market().existingTape(QStringLiteral("SPY"));
    ASSERT_NE(tape, nullptr);
    const double spot = tape->instrument().priceOfRow(tape->lastPrint().row);
    EXPECT_EQ(chain.value(QStringLiteral("underlying")).toString(), QStringLiteral("SPY"));
    EXPECT_EQ(chain.value(QStringLiteral("underlying_price")).toDouble(), spot);
    // The default of -1 keeps a missing field from passing as index 0.
    EXPECT_EQ(chain.value(QStringLiteral("selected_expiry")).toInt(-1), 0);
    EXPECT_EQ(chain.value(QStringLiteral("last_updated_ms")).toInteger(), kStartMs);
    EXPECT_EQ(chain.value(QStringLiteral("expiries")).toArray().first().toString(), QStringLiteral("2024-07-05"))
        << "the first Friday after the day";
    EXPECT_EQ(chain.value(QStringLiteral("expiries")).toArray().size(), kChainExpiries);

    const QJsonArray entries = chain.value(QStringLiteral("entries")).toArray();
    ASSERT_EQ(entries.size(), 2 * kChainStrikesEachSide + 1);
    // With an equal number of strikes on both sides, the index kChainStrikesEachSide is the middle
    // entry, the strike at the money.
    const double atm = entries[kChainStrikesEachSide].toObject().value(QStringLiteral("strike")).toDouble();
    const double step = entries[1].toObject().value(QStringLiteral("strike")).toDouble()
        - entries[0].toObject().value(QStringLiteral("strike")).toDouble();
    // The middle strike must be the one nearest the spot: with strikes 5 apart and a spot of
    // 543.2, 545 passes at 1.8 away, while 540 fails at 3.2. The 1e-9 absorbs floating-point error
    // at an exact half step.
    EXPECT_LE(std::abs(atm - spot), step / 2 + 1e-9);
    // A call delta stays under 1, so starting there puts the lowest strike through the same check
    // as the rest.
    double previousDelta = 1.0;
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const double callDelta = entry.value(QStringLiteral("call_delta")).toDouble();
        EXPECT_GT(callDelta, 0.0);
        EXPECT_LT(callDelta, previousDelta) << "call delta falls as the strike rises";
        previousDelta = callDelta;
        // Put-call parity without a dividend yield: a call delta of 0.6 pairs with a put delta of
        // -0.4.
        EXPECT_NEAR(entry.value(QStringLiteral("put_delta")).toDouble(), callDelta - 1.0, 2e-6);
        for (const char* side : {"call_", "put_"}) {
            const QString p = QString::fromLatin1(side);
            EXPECT_LE(entry.value(p + QStringLiteral("bid")).toDouble(), entry.value(p + QStringLiteral("ask")).toDouble());
            EXPECT_GT(entry.value(p + QStringLiteral("iv")).toDouble(), 0.0);
            EXPECT_GT(entry.value(p + QStringLiteral("vega")).toDouble(), 0.0);
        }
    }
}

// A listed expiry is the one answered and priced; an unlisted one falls back to the nearest.
TEST_F(OptionChainTest, TheAskedExpiryIsSelectedWhenListed)
{
    const std::unique_ptr<BackendStandin> standin = pinnedStandin();
    const QJsonObject nearest = chainOf(*standin, QStringLiteral("?symbol=SPY")).json();
    const struct {
        const char* expiry;
        // 2024-07-06 is a Saturday between two listed Fridays, so it must select index 0.
        int selected;
    } cases[] = {{"2024-07-05", 0}, {"2024-07-12", 1}, {"2024-07-19", 2}, {"2024-07-06", 0}, {"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expiry);
        const testing::Response response =
            chainOf(*standin, QStringLiteral("?symbol=SPY&expiry=") + QString::fromLatin1(c.expiry));
        ASSERT_EQ(response.status, 200);
        const QJsonObject chain = response.json();
        EXPECT_EQ(chain.value(QStringLiteral("selected_expiry")).toInt(-1), c.selected);
        // Vega at the money grows roughly with the square root of the time left. From 5 days to 12
        // that is about 1.55 times, and to 19 about 1.95, both clear of the 1.2 bound below.
        const double nearestVega =
            nearest.value(QStringLiteral("entries")).toArray()[kChainStrikesEachSide].toObject().value(
                QStringLiteral("call_vega")).toDouble();
        const double vega = chain.value(QStringLiteral("entries")).toArray()[kChainStrikesEachSide].toObject().value(
            QStringLiteral("call_vega")).toDouble();
        if (c.selected > 0)
            EXPECT_GT(vega, 1.2 * nearestVega) << "priced to the later expiry";
        else
            EXPECT_NEAR(vega, nearestVega, 0.1 * nearestVega);
    }
}

TEST_F(OptionChainTest, TheSameSeedAndClockGiveTheSameBytes)
{
    const std::unique_ptr<BackendStandin> first = pinnedStandin();
    const std::unique_ptr<BackendStandin> second = pinnedStandin();
    const QByteArray a = chainOf(*first, QStringLiteral("?symbol=SPY")).body;
    // Two empty bodies would compare equal, so the first is checked for content.
    EXPECT_FALSE(a.isEmpty());
    EXPECT_EQ(a, chainOf(*second, QStringLiteral("?symbol=SPY")).body);
    EXPECT_NE(a, chainOf(*first, QStringLiteral("?symbol=QQQ")).body);
}

TEST_F(OptionChainTest, AMissingOrUnusableSymbolIsRefused)
{
    const std::unique_ptr<BackendStandin> standin = pinnedStandin();
    // The escapes decode to two spaces and to a line feed inside the symbol.
    for (const char* query : {"", "?symbol=", "?symbol=%20%20", "?symbol=A%0AB"})
        EXPECT_EQ(chainOf(*standin, QString::fromLatin1(query)).status, 400) << query;
}

}  // namespace
}  // namespace veltrane::standin
