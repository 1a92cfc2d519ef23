// A fill with a key of its own that turns a position: its close and its new trip each
// store their part, the trip it opened is written when it closes, and the two parts are
// one fill to its order.
#include "journal/JournalDb.h"
#include "journal/TradeStore.h"

#include "JournalStoreFixture.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Books fills that carry a key through the live path, where one fill may close a trip and open the
// opposite one.
class TradeStoreKeyedReversalTest : public testing_support::JournalStoreFixture {
protected:
    // The same text is passed as order and as fill key, so the tests can look a fill up either
    // way.
    bool fill(const char* side, int qty, double price, int64_t ms, const QString& key)
    {
        return store->recordFill(QStringLiteral("RVK"), QString::fromLatin1(side), qty, price, 0.0, key, price,
                                 QStringLiteral("PAPER"), ms, QString(), key, 0, QString());
    }
    // The opening time tells a test's trips apart, and each test starts from its own base time.
    static int storedTradesOpenedAt(int64_t ms)
    {
        int found = 0;
        for (const JournalTrade& trade : JournalDb::instance().loadTrades())
            found += trade.symbol == QLatin1String("RVK") && trade.openMs == ms ? 1 : 0;
        return found;
    }
};

TEST_F(TradeStoreKeyedReversalTest, TheTripAKeyedReversalOpenedIsStoredWhenItCloses)
{
    constexpr int64_t kOpenMs = 1'790'000'300'000;
    ASSERT_TRUE(fill("BUY", 1, 100.0, kOpenMs, QStringLiteral("rvk-entry")));
    // Selling 3 against a long of 1 closes that one and opens a short of 2.
    ASSERT_TRUE(fill("SELL", 3, 101.0, kOpenMs + 10, QStringLiteral("rvk-turn")));
    const TradeStore::OpenTrip* turned = store->openTrip(QStringLiteral("PAPER|RVK"));
    ASSERT_NE(turned, nullptr);
    // Read before the cover below, which closes this trip.
    EXPECT_EQ(turned->posQty, -2);
    ASSERT_TRUE(fill("BUY", 2, 99.0, kOpenMs + 20, QStringLiteral("rvk-cover")));
    store->flushWrites();

    EXPECT_EQ(storedTradesOpenedAt(kOpenMs), 1);
    EXPECT_EQ(storedTradesOpenedAt(kOpenMs + 10), 1) << "the trip the reversal opened was refused";
    EXPECT_TRUE(store->holdsFillKey(QString(), QStringLiteral("rvk-turn")));
    EXPECT_FALSE(fill("SELL", 3, 101.0, kOpenMs + 10, QStringLiteral("rvk-turn"))) << "the key still books once";
}

TEST_F(TradeStoreKeyedReversalTest, BothPartsOfATurningFillAreLeftOutOfItsOrdersBookedQuantity)
{
    constexpr int64_t kOpenMs = 1'790'000'400'000;
    ASSERT_TRUE(fill("BUY", 1, 100.0, kOpenMs, QStringLiteral("rvo-entry")));
    ASSERT_TRUE(fill("SELL", 3, 101.0, kOpenMs + 10, QStringLiteral("rvo-turn")));
    // Given a key, the store leaves that fill out of the order's quantity. The fill was split into
    // 1 and 2; leaving out one part only would give 2 or 1, not 0. Without a key, both add up to
    // 3.
    const auto facts = store->fillFactsOfOrder(QStringLiteral("rvo-turn"), QStringLiteral("rvo-turn"));
    ASSERT_TRUE(facts.has_value());
    EXPECT_DOUBLE_EQ(facts->bookedQty, 0.0);
    const auto all = store->fillFactsOfOrder(QStringLiteral("rvo-turn"));
    ASSERT_TRUE(all.has_value());
    EXPECT_DOUBLE_EQ(all->bookedQty, 3.0);
}

} // namespace
} // namespace veltrane
