// Every print batch of the trade bus, through the shell's context wiring, to what follows the
// last price: the last-price table, open trips, the gamma window, the ticker, the ticket, and
// the footprint and TPO windows, which take every print in order.
#include "shell/MainShellWindow.h"

#include "journal/TradeStore.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TradeTick.h"
#include "panels/framework/IndexMarqueeWidget.h"
#include "panels/gamma/GexProfileWindow.h"
#include "profiles/FootprintV2Window.h"
#include "profiles/TpoV2Window.h"
#include "zorevav/OrderEntryWindow.h"

#include "ShellTestSupport.h"

#include <QComboBox>
#include <QTimer>

#include <limits>
#include <vector>

namespace veltrane {
namespace {

constexpr double kFanOutNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kFanOutInf = std::numeric_limits<double>::infinity();

TradeTick fanOutPrint(const char* symbol, double price, double size = 1.0)
{
    return TradeTick{QString::fromLatin1(symbol), price, size, true, 0};
}

class PrintFanOutTest : public testing_support::StreamSourcesShellFixture {
protected:
    void SetUp() override
    {
        StreamSourcesShellFixture::SetUp();
        TradeStore::instance().clearTradesForTests();
        giveShellItsSources();
        shell->wireContextKicks();
        for (QTimer* timer : shell->findChildren<QTimer*>())
            if (timer->objectName().endsWith(QLatin1String("Kick")))
                timer->stop();
        shell->contextRefreshTimer->stop();
    }
    void TearDown() override
    {
        TradeStore::instance().clearTradesForTests();
        StreamSourcesShellFixture::TearDown();
    }

    const TradeStore::OpenTrip* esTrip() const
    {
        for (const TradeStore::OpenTrip& trip : TradeStore::instance().openTrips())
            if (trip.trade.symbol == QLatin1String("ES"))
                return &trip;
        return nullptr;
    }
};

TEST_F(PrintFanOutTest, ABatchMarksOpenTripsAtItsHighThenLowAndEndsAtTheLastPrice)
{
    TradeStore::instance().recordFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 5000.0, 0.0, QString(), 0.0,
                                      QStringLiteral("PAPER"), 0, QString());
    ASSERT_NE(esTrip(), nullptr);
    // Unreadable, empty and priceless prints are dropped before anything is touched.
    drainThroughBus({fanOutPrint("ES", 5000.0), fanOutPrint("ES", 5003.0), fanOutPrint("ES", 9000.0, kFanOutNaN),
                     fanOutPrint("ES", kFanOutInf), fanOutPrint("", 5100.0), fanOutPrint("ES", 0.0),
                     fanOutPrint("ES", 4999.0), fanOutPrint("ES", 5001.0)});
    const JournalTrade& trade = esTrip()->trade;
    const double point = trade.multiplier;
    ASSERT_GT(point, 0.0);
    EXPECT_DOUBLE_EQ(trade.mfe, 3 * point) << "the batch's high";
    EXPECT_DOUBLE_EQ(trade.mae, -1 * point) << "the batch's low";
    EXPECT_DOUBLE_EQ(trade.grossPnl, 1 * point) << "marked last at the batch's last price";
    EXPECT_EQ(shell->lastTradePrices.value(QStringLiteral("ES")), 5001.0);
    EXPECT_FALSE(shell->lastTradePrices.contains(QString()));
}

TEST_F(PrintFanOutTest, PrintsOfTheSameMarketUnderOtherTextsEndAtTheBatchsLatestPrice)
{
    TradeStore::instance().recordFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 5000.0, 0.0, QString(), 0.0,
                                      QStringLiteral("PAPER"), 0, QString());
    ASSERT_NE(esTrip(), nullptr);
    drainThroughBus({fanOutPrint("ES", 5002.0), fanOutPrint("ESZ5", 5004.0), fanOutPrint("es", 5001.0),
                     fanOutPrint("mqa", 102.0), fanOutPrint("MQA", 103.0)});
    const JournalTrade& trade = esTrip()->trade;
    EXPECT_DOUBLE_EQ(trade.mfe, 4 * trade.multiplier) << "the contract's print counts for the trip";
    EXPECT_DOUBLE_EQ(trade.grossPnl, 1 * trade.multiplier) << "the latest print of the market";
    EXPECT_EQ(shell->lastTradePrices.value(QStringLiteral("ES")), 5001.0);
    EXPECT_EQ(shell->lastTradePrices.value(QStringLiteral("MQA")), 103.0) << "another case is the same symbol";
}

TEST_F(PrintFanOutTest, TheGammaWindowTickerAndTicketFollowTheLastPriceOfTheirSymbol)
{
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    shell->onAddGexProfilePanel();
    ASSERT_TRUE(shell->gexProfileWindow);
    shell->gexProfileWindow->setSymbol(QStringLiteral("ES"));
    auto* marquee = new IndexMarqueeWidget(nullptr, shell.get());
    shell->indexMarquee = marquee;
    auto* ticket = new OrderEntryWindow(nullptr, shell.get());
    ticket->symbolBox()->setEditText(QStringLiteral(" es "));
    shell->orderEntryWindow = ticket;

    drainThroughBus({fanOutPrint("es", 5000.25), fanOutPrint("es", 5001.0), fanOutPrint("NQ", 18000.0)});
    GexProfileWindow& gamma = *shell->gexProfileWindow;
    EXPECT_EQ(gamma.lastLivePrice(), 5001.0) << "the batch's last price of the symbol";
    EXPECT_EQ(gamma.spotTrail().size(), 1u) << "one point per symbol and batch";
    EXPECT_EQ(gamma.currentSpot(), gamma.lastLivePrice());
    EXPECT_EQ(marquee->livePrice.value(QStringLiteral("NQ")), 18000.0);
    EXPECT_EQ(marquee->livePrice.value(QStringLiteral("ES")), 5001.0);
    EXPECT_EQ(ticket->lastTradePrice(), 5001.0) << "the ticket's symbol trimmed and upper-cased";

    drainThroughBus({fanOutPrint("NQ", 18001.0)});
    EXPECT_EQ(ticket->lastTradePrice(), 5001.0) << "another symbol leaves the ticket";
}

TEST_F(PrintFanOutTest, FootprintAndTpoTakeEveryPrintOfTheBatchInOrder)
{
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    shell->show();
    shell->onAddFootprintV2Panel();
    shell->onAddTpoV2Panel();
    ASSERT_TRUE(testing_support::waitFor([this] { return shell->footprintV2Window && shell->tpoV2Window; }));
    shell->footprintV2Window->setSymbol(QStringLiteral("ES"));
    shell->tpoV2Window->setSymbol(QStringLiteral("ES"));
    drainThroughBus({fanOutPrint("ES", 5000.0, 2), fanOutPrint("ES", 5003.0, 3), fanOutPrint("ES", 4999.0, 4)});
    EXPECT_EQ(shell->footprintV2Window->lastPrice(), 4999.0);
    EXPECT_EQ(shell->tpoV2Window->lastPrice(), 4999.0);
    drainThroughBus({fanOutPrint("ES", 5002.0), fanOutPrint("NQ", 18000.0)});
    EXPECT_EQ(shell->footprintV2Window->lastPrice(), 5002.0) << "another symbol's print is not the window's";
}

} // namespace
} // namespace veltrane
