/*
 * Drives a simulated ladder's signals through a real shell window and checks what comes out the
 * other end: orders in the paper book, session log events, status bar text and alert entries. One
 * test builds a single shell, ladder and paper engine and runs a table of cases over them, so
 * state a case leaves behind carries into the next unless it is cleared in between. Each case
 * fires one request and then checks its effect, often feeding a live trade to turn a resting order
 * into a fill with its protection legs. A second test builds a new shell per setting value and
 * reads the hedging flag its paper engine starts with.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellTradeDockState.h"

#include "alerts/AlertEntry.h"
#include "alerts/AlertsModel.h"
#include "alerts/AlertsWindow.h"
#include "dom/DomV2Window.h"
#include "marketdata/DepthBook.h"
#include "marketdata/SymbolBus.h"
#include "paper/PaperZorevavEngine.h"
#include "shell/SymbolClassification.h"
#include "services/SettingsBehind.h"

#include "RecordedSession.h"
#include "ShellTestSupport.h"

#include <DockWidget.h>

#include <QSettings>
#include <QStatusBar>

#include <functional>
#include <optional>
#include <vector>

namespace veltrane {
namespace {

// Holds the helpers that reset and read the shared shell. The depth clock is set through free
// functions and is not part of the shell, so it needs its own reset.
class LadderRoutingTest : public testing_support::SkippedStartupShellFixture {
protected:
    void TearDown() override
    {
        // Clearing the fixture's shell would not undo the minutes that forgetHeard adds to the
        // clock, and a later test would start with them.
        setDepthClockMs(0);
        SkippedStartupShellFixture::TearDown();
    }

    // Forgets what earlier requests left behind.
    void forgetHeard()
    {
        // Orders and any position a fill left go, and the clock moves past the freshness of
        // the last price, so the next market order rests.
        shell->paperEngine->flattenAtLast(QStringLiteral("ES"), 0.25);
        // The step is added to the current reading, so the clock keeps moving forward from case to
        // case and the price fed by the previous case is always a minute old.
        setDepthClockMs(depthClockMs() + 60'000);
        shell->statusBar()->clearMessage();
        testing_support::restartTestRecording();
    }

    QList<PaperOrder> esOrders() const { return shell->paperEngine->ordersFor(QStringLiteral("ES")); }

    // The quantities of the protection targets now resting on ES, in book order.
    QList<int> esTargetQtys() const
    {
        QList<int> qtys;
        for (const PaperOrder& order : esOrders()) {
            // The child flag leaves out entry orders, which can be limits too, and the kind leaves
            // out the protective stop.
            if (order.child && order.kind == QStringLiteral("LMT"))
                qtys << order.qty;
        }
        return qtys;
    }

    // Gives nothing both when no event was recorded and when several were, so a request that logs
    // twice fails just like one that logs nothing. Callers assert that it has a value before
    // reading it.
    std::optional<SessionEvent> onlyEvent() const
    {
        const QList<SessionEvent> events = testing_support::recordedEvents();
        if (events.size() != 1)
            return std::nullopt;
        return events.first();
    }
};

TEST_F(LadderRoutingTest, EveryLadderRequestReachesItsHandlerWithItsArgumentsAndTheLadderFollowsHedging)
{
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    shell->onAddDomV2Panel();
    DomV2Window* ladder = shell->tradeDockState->domV2Window;
    ASSERT_NE(ladder, nullptr);
    ASSERT_NE(shell->paperEngine, nullptr) << "wiring a ladder makes the paper book";
    PaperZorevavEngine* engine = shell->paperEngine;
    EXPECT_FALSE(ladder->parts().trading.hedgingAllowed()) << "the book nets until told otherwise";

    // The request and the check are separate so that the loop can clear the old state before both.
    // The lambdas capture the test's locals by reference and so must run inside this test.
    struct Case {
        const char* name;
        std::function<void()> request;
        std::function<void()> expectHeard;
    };
    // Order matters here. The hedge button case expects its first toggle to switch hedging on, so
    // it needs a netting book, while the last case leaves hedging on.
    const std::vector<Case> cases = {
        {"OrderClickIsALimitWhoseTwoTargetBracketSendsBothTargets",
         [&] { emit ladder->orderClickRequested(QStringLiteral("ES"), true, 2, 5000.0, 8, 4, 0.25, 1); },
         [&] {
             ASSERT_EQ(esOrders().size(), 1);
             const PaperOrder order = esOrders().first();
             EXPECT_TRUE(order.buy);
             EXPECT_EQ(order.qty, 2);
             EXPECT_DOUBLE_EQ(order.price, 5000.0);
             EXPECT_EQ(order.kind, QStringLiteral("LMT"));
             const QList<PaperOrder> protection = testing_support::protectionAfterFill(*engine, QStringLiteral("ES"));
             // The stop is 4 ticks of 0.25 under the entry: 5000 - 1 = 4999. The first target is 8
             // ticks above it, 5002, and the second 16 ticks, 5004.
             EXPECT_DOUBLE_EQ(testing_support::protectionPrice(protection, "STP"), 4999.0);
             QList<double> targets;
             for (const PaperOrder& leg : protection) {
                 if (leg.kind == QStringLiteral("LMT"))
                     targets << leg.price;
             }
             EXPECT_EQ(targets, (QList<double>{5002.0, 5004.0})) << "the second target sits twice as far";
             EXPECT_EQ(esTargetQtys(), (QList<int>{1, 1}));
         }},
        {"MarketOrderGoesOutAtMarketAndAModeAboveTwoStillSplits",
         [&] { emit ladder->marketOrderRequested(QStringLiteral("ES"), false, 3, 8, 4, 0.25, 5); },
         [&] {
             ASSERT_EQ(esOrders().size(), 1);
             EXPECT_FALSE(esOrders().first().buy);
             EXPECT_EQ(esOrders().first().qty, 3);
             EXPECT_DOUBLE_EQ(esOrders().first().price, 0.0);
             // The market order is still resting, with price 0, until this trade fills it; the
             // targets exist only after the fill. Three contracts split into 2 and 1.
             engine->onLiveTrade(QStringLiteral("ES"), 5000.0);
             EXPECT_EQ(esTargetQtys(), (QList<int>{2, 1})) << "the first target takes the larger half";
         }},
        {"NegativeModeBecomesASingleTarget",
         [&] { emit ladder->marketOrderRequested(QStringLiteral("ES"), true, 2, 8, 4, 0.25, -1); },
         [&] {
             EXPECT_EQ(esOrders().size(), 1);
             engine->onLiveTrade(QStringLiteral("ES"), 5000.0);
             // Both contracts sit on one target; a split would have given 1 and 1.
             EXPECT_EQ(esTargetQtys(), QList<int>{2});
         }},
        {"StopOrderGoesThroughTheStopRoute",
         [&] { emit ladder->stopOrderRequested(QStringLiteral("ES"), true, 1, 5010.0, 8, 4, 0.25); },
         [&] {
             ASSERT_EQ(esOrders().size(), 1);
             const PaperOrder order = esOrders().first();
             EXPECT_EQ(order.kind, QStringLiteral("STP"));
             EXPECT_DOUBLE_EQ(order.price, 5010.0);
             const QList<PaperOrder> protection = testing_support::protectionAfterFill(*engine, QStringLiteral("ES"));
             // The bracket is measured from the stop's own price: 5010 + 8 x 0.25 = 5012 for the
             // target and 5010 - 4 x 0.25 = 5009 for the stop.
             EXPECT_DOUBLE_EQ(testing_support::protectionPrice(protection, "LMT"), 5012.0);
             EXPECT_DOUBLE_EQ(testing_support::protectionPrice(protection, "STP"), 5009.0);
         }},
        {"CancelTakesTheOrderOffTheBook",
         [&] {
             const uint64_t id =
                 engine->placeTicketOrder(QStringLiteral("ES"), true, 1, 4990.0, false, false, 0, 0, 0.25);
             ASSERT_NE(id, 0u);
             // Drops whatever placing the order recorded, since onlyEvent accepts exactly one
             // event and that has to be the cancel.
             testing_support::restartTestRecording();
             emit ladder->cancelOrderRequested(qint64(id));
         },
         [&] {
             EXPECT_TRUE(esOrders().isEmpty());
             ASSERT_TRUE(onlyEvent().has_value());
             EXPECT_EQ(onlyEvent()->type, SessionEventType::order_cancel);
         }},
        {"ReverseScalesTheWholePositionReversed",
         [&] { emit ladder->reverseRequested(QStringLiteral("ESM6")); },
         [&] {
             // Copied before the direct call below replaces the message. Equal texts show that the
             // signal arrives as a scale of 100 with the reverse flag set.
             const QString heard = shell->statusBar()->currentMessage();
             EXPECT_TRUE(heard.contains(QStringLiteral("ESM6"))) << heard.toStdString();
             shell->onPositionScaleRequested(QStringLiteral("ESM6"), 100, true);
             EXPECT_EQ(heard, shell->statusBar()->currentMessage());
         }},
        {"FlattenClosesTheSymbolsPaperPosition",
         [&] {
             engine->placeOrder(QStringLiteral("ESM6"), true, 2, 0.0, true, 0, 0, 0.25, 0);
             // Fills the market order so that there is a position of 2 to flatten.
             engine->onLiveTrade(QStringLiteral("ESM6"), 5000.0);
             ASSERT_EQ(engine->positionFor(QStringLiteral("ESM6")).qty, 2);
             testing_support::restartTestRecording();
             emit ladder->flattenRequested(QStringLiteral("ESM6"));
         },
         [&] {
             // Fills the closing order if it is still resting. forgetHeard flattens ES only, so
             // this case has to bring ESM6 back to zero itself.
             engine->onLiveTrade(QStringLiteral("ESM6"), 5000.0);
             EXPECT_EQ(engine->positionFor(QStringLiteral("ESM6")).qty, 0);
             // The close may fill at once and log its own fill after the flatten.
             const QList<SessionEvent>& events = testing_support::recordedEvents();
             ASSERT_FALSE(events.isEmpty());
             EXPECT_EQ(events.first().type, SessionEventType::flatten);
             EXPECT_EQ(events.first().symbol, QStringLiteral("ESM6"));
             EXPECT_EQ(events.first().detail, QStringLiteral("flatten"));
         }},
        {"ModifyMovesTheRestingOrder",
         [&] {
             const uint64_t id =
                 engine->placeTicketOrder(QStringLiteral("ES"), true, 1, 4990.0, false, false, 0, 0, 0.25);
             ASSERT_NE(id, 0u);
             testing_support::restartTestRecording();
             emit ladder->modifyOrderRequested(qint64(id), 4988.5);
         },
         [&] {
             ASSERT_EQ(esOrders().size(), 1);
             EXPECT_DOUBLE_EQ(esOrders().first().price, 4988.5);
             ASSERT_TRUE(onlyEvent().has_value());
             EXPECT_EQ(onlyEvent()->type, SessionEventType::order_modify);
             // The id is read back from the book, and the price is expected with two decimals, so
             // 4988.5 appears as 4988.50.
             EXPECT_EQ(onlyEvent()->detail, QStringLiteral("move #%1 -> 4988.50").arg(esOrders().first().id));
         }},
        {"HedgeButtonFlipsTheBooksHedging", [&] { emit ladder->hedgingToggleRequested(); },
         [&] {
             EXPECT_TRUE(engine->hedgingAllowed());
             EXPECT_TRUE(ladder->parts().trading.hedgingAllowed());
             // The second toggle checks the way back and leaves the book netting for the cases
             // that follow.
             emit ladder->hedgingToggleRequested();
             EXPECT_FALSE(engine->hedgingAllowed());
         }},
        {"ArmingGoesToTheSessionLog", [&] { testing_support::setLadderArmed(*ladder, true); },
         [&] {
             ASSERT_TRUE(onlyEvent().has_value());
             EXPECT_EQ(onlyEvent()->type, SessionEventType::arm);
             EXPECT_EQ(onlyEvent()->symbol, QStringLiteral("ES"));
         }},
        {"QuantityGoesToTheSessionLog", [&] { emit ladder->tradeQtyChanged(4); },
         [&] {
             ASSERT_TRUE(onlyEvent().has_value());
             EXPECT_EQ(onlyEvent()->type, SessionEventType::qty_change);
             EXPECT_EQ(onlyEvent()->detail, QStringLiteral("qty 4"));
         }},
        {"AlertAtPriceArmsAPriceAlert",
         [&] { emit ladder->alertAtPriceRequested(QStringLiteral("ES"), 5020.0, false); },
         [&] {
             ASSERT_NE(shell->marketDockState->alertsWindow, nullptr);
             const auto& entries = shell->marketDockState->alertsWindow->model()->entries();
             // forgetHeard does not clear alerts, so the count of one holds only while no earlier
             // case adds an alert.
             ASSERT_EQ(entries.size(), 1u);
             EXPECT_EQ(entries.front().symbol, QStringLiteral("ES"));
             EXPECT_DOUBLE_EQ(entries.front().threshold, 5020.0);
             // The false passed with the request selects the below side.
             EXPECT_EQ(entries.front().op, AlertEntry::Below);
         }},
        {"BookHedgingReachesTheLadderBothWays", [&] { engine->setHedgingAllowed(true); },
         [&] {
             EXPECT_TRUE(ladder->parts().trading.hedgingAllowed());
             engine->setHedgingAllowed(false);
             EXPECT_FALSE(ladder->parts().trading.hedgingAllowed());
             // Hedging goes back on before the new ladder is made, because a ladder that ignored
             // the book would also show false.
             engine->setHedgingAllowed(true);
             ads::CDockWidget* extra = shell->createExtraDomV2Dock(QStringLiteral("NQ"), QString(), false);
             auto* late = qobject_cast<DomV2Window*>(extra->widget());
             ASSERT_NE(late, nullptr);
             EXPECT_TRUE(late->parts().trading.hedgingAllowed()) << "a ladder wired later starts with the book's flag";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs before the request, so that orders and events from the setup or the previous case
        // are not counted. A failed ASSERT inside a lambda leaves only that lambda, so the check
        // and the later cases still run.
        forgetHeard();
        c.request();
        c.expectHeard();
    }
}

TEST_F(LadderRoutingTest, PaperBookStartsWithTheHedgingSetting)
{
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "hedging" : "netting");
        // Written before the window and its engine exist, as the test is about the starting value.
        // Trying both values keeps a fixed default from passing.
        writeSettingBehind(QLatin1String(kPaperHedgingAllowedKey), allowed);
        MainShellWindow fresh(nullptr, nullptr, nullptr, true);
        EXPECT_EQ(fresh.ensurePaperEngine()->hedgingAllowed(), allowed);
    }
}

} // namespace
} // namespace veltrane
