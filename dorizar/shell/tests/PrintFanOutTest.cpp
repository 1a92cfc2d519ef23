// Every print batch of the trade bus, through the shell's context wiring, to what follows the
// last price: the last-price table, open trips, the gamma window, the ticker, the ticket, and
// the footprint and TPO windows, which take every print in order.
#include "shell/MainShellWindow.h"

#include "journal/TradeStore.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TradeTick.h"
#include "panels/framework/IndexMarqueeWidget.h"
#include "panels/gamma/GexProfileWindow.h"
#include "profiles/FootprintPaint.h"
#include "profiles/FootprintV2Window.h"
#include "profiles/ProfileFeed.h"
#include "profiles/TpoV2Window.h"
#include "zorevav/OrderEntryWindow.h"

#include "profiles/tests/FootprintTestSupport.h"
#include "shell/ShellContextState.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellStatusStripState.h"
#include "shell/ShellTradeDockState.h"
#include "shell/ShellChartHelpers.h"

#include "ShellTestSupport.h"

#include <QComboBox>
#include <QHash>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace veltrane {
namespace {

// Used as a size to make a print that cannot be read, whatever its price.
constexpr double kFanOutNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kFanOutInf = std::numeric_limits<double>::infinity();

// A buy of one contract unless a size is given; tests that need the sell side build their
// TradeTick directly.
TradeTick fanOutPrint(const char* symbol, double price, double size = 1.0)
{
    return TradeTick{QString::fromLatin1(symbol), price, size, true, 0};
}

class PrintFanOutTest : public testing_support::StreamSourcesShellFixture {
protected:
    void SetUp() override
    {
        // The base comes first because it makes the shell that the later steps use.
        StreamSourcesShellFixture::SetUp();
        // The trade store is a singleton, so a trip left by an earlier test would otherwise be
        // found by esTrip().
        TradeStore::instance().clearTradesForTests();
        giveShellItsSources();
        wireContextKicks(shell.get());
        // Runs after the wiring, so that the kick timers the shell has by now, together with the
        // context refresh timer, do not fire while a test drains the bus. Timers are picked by the
        // end of their object name: one named otherwise, or created later, keeps running.
        for (QTimer* timer : shell->findChildren<QTimer*>())
            if (timer->objectName().endsWith(QLatin1String("Kick")))
                timer->stop();
        shell->contextState->contextRefreshTimer->stop();
    }
    void TearDown() override
    {
        // Both stores outlive the shell, so what a test put in them must go before the next one
        // starts.
        SnapshotStore::instance().clear();
        TradeStore::instance().clearTradesForTests();
        StreamSourcesShellFixture::TearDown();
    }

    // The first open trip whose symbol is exactly "ES", or null when there is none. The tests call
    // it again after a drain instead of holding a pointer across it.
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
    // Long one contract from 5000, the price from which the excursions below are measured.
    TradeStore::instance().recordFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 5000.0, 0.0, QString(), 0.0,
                                      QStringLiteral("PAPER"), 0, QString());
    ASSERT_NE(esTrip(), nullptr);
    // Unreadable, empty and priceless prints are dropped before anything is touched.
    drainThroughBus({fanOutPrint("ES", 5000.0), fanOutPrint("ES", 5003.0), fanOutPrint("ES", 9000.0, kFanOutNaN),
                     fanOutPrint("ES", kFanOutInf), fanOutPrint("", 5100.0), fanOutPrint("ES", 0.0),
                     fanOutPrint("ES", 4999.0), fanOutPrint("ES", 5001.0)});
    // The prints that count are 5000, 5003, 4999 and 5001, so the high is +3 points, the low -1
    // and the last +1. Had the print at 9000 with the NaN size counted, the high would be +4000.
    const JournalTrade& trade = esTrip()->trade;
    const double point = trade.multiplier;
    // A zero multiplier would make the three expectations below compare zeros and prove nothing.
    ASSERT_GT(point, 0.0);
    EXPECT_DOUBLE_EQ(trade.mfe, 3 * point) << "the batch's high";
    EXPECT_DOUBLE_EQ(trade.mae, -1 * point) << "the batch's low";
    EXPECT_DOUBLE_EQ(trade.grossPnl, 1 * point) << "marked last at the batch's last price";
    EXPECT_EQ(shell->orderState->lastTradePrices.value(QStringLiteral("ES")), 5001.0);
    // The print at 5100 without a symbol must not leave an entry under the empty key.
    EXPECT_FALSE(shell->orderState->lastTradePrices.contains(QString()));
}

TEST_F(PrintFanOutTest, PrintsOfTheSameMarketUnderOtherTextsEndAtTheBatchsLatestPrice)
{
    TradeStore::instance().recordFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 5000.0, 0.0, QString(), 0.0,
                                      QStringLiteral("PAPER"), 0, QString());
    ASSERT_NE(esTrip(), nullptr);
    // The three ES texts are one market in arrival order: the high, 5004, comes from the contract
    // text and the last, 5001, from the lower-case one. That makes +4 and +1 points on the long
    // from 5000.
    drainThroughBus({fanOutPrint("ES", 5002.0), fanOutPrint("ESZ5", 5004.0), fanOutPrint("es", 5001.0),
                     fanOutPrint("mqa", 102.0), fanOutPrint("MQA", 103.0)});
    const JournalTrade& trade = esTrip()->trade;
    EXPECT_DOUBLE_EQ(trade.mfe, 4 * trade.multiplier) << "the contract's print counts for the trip";
    EXPECT_DOUBLE_EQ(trade.grossPnl, 1 * trade.multiplier) << "the latest print of the market";
    EXPECT_EQ(shell->orderState->lastTradePrices.value(QStringLiteral("ES")), 5001.0);
    EXPECT_EQ(shell->orderState->lastTradePrices.value(QStringLiteral("MQA")), 103.0) << "another case is the same symbol";
}

TEST_F(PrintFanOutTest, TheGammaWindowTickerAndTicketFollowTheLastPriceOfTheirSymbol)
{
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    shell->onAddGexProfilePanel();
    ASSERT_TRUE(shell->marketDockState->gexProfileWindow);
    // Called directly, so the window is on ES whether or not the symbol bus reached it.
    shell->marketDockState->gexProfileWindow->onSymbolChanged(QStringLiteral("ES"));
    auto* marquee = new IndexMarqueeWidget(nullptr, shell.get());
    shell->stripState->indexMarquee = marquee;
    auto* ticket = new OrderEntryWindow(nullptr, shell.get());
    // Blanks and lower case on purpose: the ticket must still match the prints of ES.
    ticket->symbolBox()->setEditText(QStringLiteral(" es "));
    shell->tradeDockState->orderEntryWindow = ticket;

    // Two prints of one symbol in a batch, followed by another symbol, so the last print of the
    // batch is not the last of ES.
    drainThroughBus({fanOutPrint("es", 5000.25), fanOutPrint("es", 5001.0), fanOutPrint("NQ", 18000.0)});
    GexProfileWindow& gamma = *shell->marketDockState->gexProfileWindow;
    EXPECT_EQ(gamma.liveSpot, 5001.0) << "the batch's last price of the symbol";
    EXPECT_EQ(gamma.spotTicks.size(), 1) << "one point per symbol and batch";
    EXPECT_EQ(gamma.spot, gamma.liveSpot);
    EXPECT_EQ(marquee->livePrice.value(QStringLiteral("NQ")), 18000.0);
    EXPECT_EQ(marquee->livePrice.value(QStringLiteral("ES")), 5001.0);
    EXPECT_EQ(ticket->lastTradePrice(), 5001.0) << "the ticket's symbol trimmed and upper-cased";

    drainThroughBus({fanOutPrint("NQ", 18001.0)});
    EXPECT_EQ(ticket->lastTradePrice(), 5001.0) << "another symbol leaves the ticket";
}

using FanOutVolumes = QHash<int64_t, double>;

// The volume each side of the forming bar should hold, by the window's own row key.
void addFanOutPrints(const std::vector<TradeTick>& prints, const std::function<int64_t(double)>& keyOf,
                     FanOutVolumes& buy, FanOutVolumes& sell)
{
    // The maps are added to and not cleared, so after the second batch they hold the volume of
    // both, as the forming bar does.
    for (const TradeTick& print : prints)
        if (print.symbol == QLatin1String("ES"))
            (print.isBuy ? buy : sell)[keyOf(print.price)] += print.size;
}

TEST_F(PrintFanOutTest, FootprintAndTpoTakeEveryPrintOfTheBatchInOrder)
{
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    shell->show();
    shell->onAddFootprintV2Panel();
    shell->onAddTpoV2Panel();
    // The slots may return before the windows exist, so the test waits for both pointers before
    // using them.
    ASSERT_TRUE(testing_support::waitFor([this] { return shell->marketDockState->footprintV2Window && shell->marketDockState->tpoV2Window; }));
    FootprintV2Window& footprint = *shell->marketDockState->footprintV2Window;
    TpoV2Window& tpo = *shell->marketDockState->tpoV2Window;
    footprint.setSymbol(QStringLiteral("ES"));
    tpo.setSymbol(QStringLiteral("ES"));
    ASSERT_TRUE(SnapshotStore::instance().ingestHistory(QStringLiteral("ES"), profileTimeframe(),
                                                        testing_support::profileHistoryBody(3)));
    ASSERT_TRUE(testing_support::waitFor([&] { return footprint.hasData() && tpo.hasData(); }));
    // No live volume yet, so the sums below can start from empty maps.
    ASSERT_FALSE(footprint.hasLive());
    ASSERT_FALSE(tpo.hasLive());

    const double tick = footprint.workspace()->result()->tick_size;
    ASSERT_GT(tick, 0.0);
    // At least 1, because tpoKey divides by it.
    const int64_t rowTicks = std::max<int64_t>(tpo.workspace()->result()->aggregation, 1);
    const auto footprintKey = [tick](double price) { return tickKey(price, tick); };
    // Whole quarter-point ticks grouped by integer division: with 4 ticks to a row, 5003.0 is tick
    // 20012 and falls in row 5003.
    const auto tpoKey = [rowTicks](double price) { return std::llround(price / 0.25) / rowTicks; };
    FanOutVolumes footprintBuy, footprintSell, tpoBuy, tpoSell;

    // 5000 trades twice in the first batch, 2 bought and 5 sold, so one row must keep its two
    // sides apart.
    const std::vector<TradeTick> batches[] = {
        {TradeTick{QStringLiteral("ES"), 5000.0, 2, true, 0}, TradeTick{QStringLiteral("ES"), 5003.0, 3, false, 0},
         TradeTick{QStringLiteral("ES"), 5000.0, 5, false, 0}, TradeTick{QStringLiteral("ES"), 4999.0, 4, true, 0}},
        {TradeTick{QStringLiteral("ES"), 5002.0, 1, true, 0}, TradeTick{QStringLiteral("NQ"), 18000.0, 7, true, 0}},
    };
    // Neither is the high of its batch by accident of sorting: 4999 is simply the last ES print,
    // and 5002 stays last although an NQ print follows it.
    const double lastOfBatch[] = {4999.0, 5002.0};
    for (int b = 0; b < 2; ++b) {
        SCOPED_TRACE(b);
        drainThroughBus(batches[b]);
        addFanOutPrints(batches[b], footprintKey, footprintBuy, footprintSell);
        addFanOutPrints(batches[b], tpoKey, tpoBuy, tpoSell);
        EXPECT_EQ(footprint.liveBuy(), footprintBuy);
        EXPECT_EQ(footprint.liveSell(), footprintSell);
        EXPECT_EQ(tpo.liveBuy(), tpoBuy);
        EXPECT_EQ(tpo.liveSell(), tpoSell);
        EXPECT_EQ(footprint.lastPrice(), lastOfBatch[b]) << "the batch's prints in their order";
        EXPECT_EQ(tpo.lastPrice(), lastOfBatch[b]);
    }
    // 2 + 3 + 5 + 4 from the first batch and 1 from the second; the NQ print would have made it
    // 22.
    EXPECT_EQ(footprint.liveVolume(), 15.0) << "another symbol's print is not the window's";
    EXPECT_EQ(tpo.liveVolume(), 15.0);
}

} // namespace
} // namespace veltrane
