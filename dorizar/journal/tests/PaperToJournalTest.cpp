// End to end: the paper broker's fills, recorded the way the shell records them, become a
// round trip stored in journal.db.
#include "journal/JournalDb.h"
#include "journal/TradeStore.h"
#include "marketdata/DepthBook.h"
#include "paper/PaperZorevavEngine.h"

#include "JournalTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace veltrane {
namespace {

using testing_support::journalTestStore;

class PaperToJournalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = &journalTestStore();
        QObject::connect(&engine, &PaperZorevavEngine::filled, store,
                         [this](const QString& symbol, bool buy, int qty, double price, const QString&, bool) {
                             store->recordFill(symbol, buy ? QStringLiteral("BUY") : QStringLiteral("SELL"), qty,
                                               price, 0.0, QString(), price, QStringLiteral("PAPER"),
                                               int32_t(FeeSource::None), QString());
                         });
    }
    void TearDown() override
    {
        setDepthClockMs(0);
        store->clearTradesForTests();
    }

    TradeStore* store = nullptr;
    PaperZorevavEngine engine;
};

TEST_F(PaperToJournalTest, APaperRoundTripIsStoredAsAJournalRow)
{
    constexpr int64_t kStartMs = 1767225600000; // 2026-01-01
    QSignalSpy fills(&engine, &PaperZorevavEngine::filled);
    QSignalSpy closed(store, &TradeStore::tradeClosed);

    setDepthClockMs(kStartMs);
    engine.placeOrder(QStringLiteral("es"), true, 2, 0.0, true, 0, 0, 0.0, 0);
    engine.onLiveTrade(QStringLiteral("ESZ5"), 7500.0);
    ASSERT_EQ(fills.size(), 1);
    ASSERT_NE(store->openTrip(QStringLiteral("PAPER|ES")), nullptr);

    setDepthClockMs(kStartMs + 1000);
    engine.placeOrder(QStringLiteral("es"), false, 2, 0.0, true, 0, 0, 0.0, 0);
    ASSERT_EQ(fills.size(), 2);
    const double exitPrice = fills.at(1).at(3).toDouble();
    // The close is told once the journal's writer has it on disk.
    store->flushWrites();
    ASSERT_EQ(closed.size(), 1);
    const int64_t id = closed.at(0).at(0).toLongLong();
    ASSERT_GT(id, 0);
    EXPECT_EQ(store->pendingCloseCount(), 0);
    EXPECT_EQ(store->openTrip(QStringLiteral("PAPER|ES")), nullptr);

    std::optional<JournalTrade> row;
    for (const JournalTrade& trade : JournalDb::instance().loadTrades()) {
        if (trade.id == id)
            row = trade;
    }
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->account, QStringLiteral("PAPER"));
    EXPECT_EQ(row->symbol, QStringLiteral("ES"));
    EXPECT_EQ(row->direction, 1);
    EXPECT_EQ(row->openMs, kStartMs);
    EXPECT_EQ(row->closeMs, kStartMs + 1000);
    EXPECT_DOUBLE_EQ(row->grossPnl, (exitPrice - 7500.0) * 2 * 50);
    EXPECT_DOUBLE_EQ(row->fees, 0.0);
    // No stop was planned: the NULL columns read back as NaN.
    EXPECT_TRUE(std::isnan(row->plannedStop));
    EXPECT_TRUE(std::isnan(row->initialRisk));
    EXPECT_TRUE(std::isnan(row->rMultiple));
    ASSERT_EQ(row->entryFills.size(), 1);
    ASSERT_EQ(row->exitFills.size(), 1);
    EXPECT_EQ(row->entryFills.first().qty, 2);
    EXPECT_DOUBLE_EQ(row->entryFills.first().price, 7500.0);
    EXPECT_DOUBLE_EQ(row->entryFills.first().intentPrice, 7500.0);
    EXPECT_EQ(row->entryFills.first().feeSource, int32_t(FeeSource::None));
    EXPECT_EQ(row->exitFills.first().qty, -2);
    EXPECT_DOUBLE_EQ(row->exitFills.first().price, exitPrice);
    EXPECT_TRUE(row->exitFills.first().orderId.isEmpty());
}

} // namespace
} // namespace veltrane
