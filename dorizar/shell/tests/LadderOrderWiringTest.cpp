#include "shell/MainShellWindow.h"
#include "shell/ShellOrderHelpers.h"
#include "shell/ShellPrintState.h"
#include "shell/ShellTradeDockState.h"

#include "audio/SoundEngine.h"
#include "dom/DomV2Window.h"
#include "fix/FixSession.h"
#include "marketdata/DepthBook.h"
#include "marketdata/SymbolBus.h"
#include "paper/PaperZorevavEngine.h"
#include "RecordedSession.h"
#include "ui/ToastManager.h"
#include "voice/WakeWord.h"

#include "ShellTestSupport.h"

#include <DockWidget.h>

#include <cmath>
#include <vector>

namespace veltrane {
namespace {

class LadderOrderWiringTest : public testing_support::SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        SkippedStartupShellFixture::SetUp();
        ToastManager::instance().setRecorder([this](int, const QString& text) { toasts.append(text); });
        testing_support::restartTestRecording();
        SoundEngine::instance().clearRaisedEvents();
    }

    void TearDown() override
    {
        ToastManager::instance().setRecorder({});
        setDepthClockMs(0);
        SkippedStartupShellFixture::TearDown();
    }

    DomV2Window* extraLadder(const char* symbol)
    {
        ads::CDockWidget* dock = shell->createExtraDomV2Dock(QString::fromLatin1(symbol), QString(), false);
        return dock ? qobject_cast<DomV2Window*>(dock->widget()) : nullptr;
    }

    void forget()
    {
        testing_support::restartTestRecording();
        SoundEngine::instance().clearRaisedEvents();
        toasts.clear();
    }

    QStringList eventTypes() const
    {
        QStringList types;
        for (const SessionEvent& event : testing_support::recordedEvents())
            types << sessionEventTypeName(event.type);
        return types;
    }

    QStringList toasts;
};

struct StopBracketCase {
    const char* name;
    bool buy;
    int tpTicks;
    double takeProfit;  // 0: none rests
    double stopLoss;
};

class LadderStopBracketTest : public LadderOrderWiringTest,
                              public ::testing::WithParamInterface<StopBracketCase> {};

TEST_P(LadderStopBracketTest, RestsAtTheStopWithItsBracketTicksAwayOnTheRightSides)
{
    const StopBracketCase& c = GetParam();
    DomV2Window* ladder = extraLadder("ES");
    ASSERT_NE(ladder, nullptr);
    forget();

    emit ladder->stopOrderRequested(QStringLiteral("ES"), c.buy, 1, 5000.0, c.tpTicks, 4, 0.25);

    const QList<PaperOrder> resting = shell->paperEngine->ordersFor(QStringLiteral("ES"));
    ASSERT_EQ(resting.size(), 1);
    EXPECT_EQ(resting.first().kind, QStringLiteral("STP"));
    EXPECT_DOUBLE_EQ(resting.first().price, 5000.0);
    ASSERT_EQ(testing_support::recordedEvents().size(), 1);
    EXPECT_EQ(testing_support::recordedEvents().first().detail,
              QStringLiteral("%1 1 STP @ 5000").arg(c.buy ? QStringLiteral("BUY") : QStringLiteral("SELL")));
    EXPECT_EQ(SoundEngine::instance().raisedEvents(), QList<SoundEvent>{SoundEvent::order_submit});

    const QList<PaperOrder> protection =
        testing_support::protectionAfterFill(*shell->paperEngine, QStringLiteral("ES"));
    EXPECT_DOUBLE_EQ(testing_support::protectionPrice(protection, "STP"), c.stopLoss);
    EXPECT_DOUBLE_EQ(testing_support::protectionPrice(protection, "LMT"), c.takeProfit);
}

INSTANTIATE_TEST_SUITE_P(Sides, LadderStopBracketTest,
                         ::testing::Values(StopBracketCase{"Buy", true, 8, 5002.0, 4999.0},
                                           StopBracketCase{"Sell", false, 8, 4998.0, 5001.0},
                                           StopBracketCase{"BuyWithoutTarget", true, 0, 0.0, 4999.0}),
                         [](const ::testing::TestParamInfo<StopBracketCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(LadderOrderWiringTest, ALimitIsLoggedWithSixSignificantDigitsButRestsAtItsPrice)
{
    DomV2Window* ladder = extraLadder("NQ");
    ASSERT_NE(ladder, nullptr);
    forget();

    emit ladder->orderClickRequested(QStringLiteral("NQ"), true, 1, 21345.75, 0, 0, 0.25, 0);

    const QList<PaperOrder> resting = shell->paperEngine->ordersFor(QStringLiteral("NQ"));
    ASSERT_EQ(resting.size(), 1);
    EXPECT_DOUBLE_EQ(resting.first().price, 21345.75);
    ASSERT_EQ(testing_support::recordedEvents().size(), 1);
    EXPECT_EQ(testing_support::recordedEvents().first().detail, QStringLiteral("BUY 1 @ 21345.8"));
}

TEST_F(LadderOrderWiringTest, FlattenOfAFlatSymbolOnlySaysSo)
{
    DomV2Window* ladder = extraLadder("ES");
    ASSERT_NE(ladder, nullptr);
    forget();

    emit ladder->flattenRequested(QStringLiteral("esm6"));

    EXPECT_EQ(toasts, QStringList{QStringLiteral("Ladder — Flat — no open position or working orders in esm6.")});
    EXPECT_TRUE(SoundEngine::instance().raisedEvents().isEmpty());
    EXPECT_TRUE(testing_support::recordedEvents().isEmpty());
}

TEST_F(LadderOrderWiringTest, WithALiveBrokerOnlineEntriesAreRefusedButFlattenStillClosesThePaperPosition)
{
    DomV2Window* ladder = extraLadder("ES");
    ASSERT_NE(ladder, nullptr);
    testing_support::holdPaperPosition(*shell->paperEngine, QStringLiteral("ES"), 2, 5000.0);
    ASSERT_EQ(shell->paperEngine->positionFor(QStringLiteral("ES")).qty, 2);
    shell->setupFixSession(FixSessionConfig{}, false);
    emit shell->fixSession->stateChanged(FixSession::Online);
    ASSERT_TRUE(shell->liveBrokerOnline());
    forget();

    emit ladder->marketOrderRequested(QStringLiteral("ES"), true, 1, 0, 0, 0.25, 0);
    EXPECT_TRUE(SoundEngine::instance().raisedEvents().isEmpty());
    EXPECT_TRUE(testing_support::recordedEvents().isEmpty());
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_TRUE(toasts.first().startsWith(QStringLiteral("Ladder — Live broker connected")));
    forget();

    emit ladder->flattenRequested(QStringLiteral("ES"));
    shell->paperEngine->onLiveTrade(QStringLiteral("ES"), 5000.0);

    EXPECT_EQ(shell->paperEngine->positionFor(QStringLiteral("ES")).qty, 0);
    EXPECT_EQ(SoundEngine::instance().raisedEvents().value(0), SoundEvent::flatten);
    EXPECT_EQ(eventTypes().value(0), QStringLiteral("flatten"));
}

TEST_F(LadderOrderWiringTest, CancelMarksTheLaddersOwnOrderOnly)
{
    setDepthClockMs(testing_support::kPaperClockMs);
    DomV2Window* ladder = extraLadder("ES");
    ASSERT_NE(ladder, nullptr);
    PaperZorevavEngine* book = shell->paperEngine;
    const uint64_t own = book->placeTicketOrder(QStringLiteral("ES"), false, 1, 5010.0, false, false, 0, 0, 0.25);
    const uint64_t other = book->placeTicketOrder(QStringLiteral("NQ"), true, 1, 21000.0, false, false, 0, 0, 0.25);
    ASSERT_NE(own, 0u);
    ASSERT_NE(other, 0u);
    forget();

    emit ladder->cancelOrderRequested(qint64(own));

    ASSERT_EQ(ladder->recentOrderMarks.size(), 1u);
    const DomV2Window::OrderMark mark = ladder->recentOrderMarks.back();
    EXPECT_DOUBLE_EQ(mark.price, 5010.0);
    EXPECT_FALSE(mark.buy);
    EXPECT_FALSE(mark.isFill);
    EXPECT_EQ(mark.timeMs, testing_support::kPaperClockMs);
    EXPECT_EQ(ladder->lastOrderMarkMs, testing_support::kPaperClockMs);
    EXPECT_TRUE(ladder->fullRepaint);
    ASSERT_EQ(testing_support::recordedEvents().size(), 1);
    EXPECT_EQ(testing_support::recordedEvents().first().type, SessionEventType::order_cancel);
    EXPECT_EQ(testing_support::recordedEvents().first().detail, QStringLiteral("cancel #%1").arg(own));
    EXPECT_EQ(SoundEngine::instance().raisedEvents(), QList<SoundEvent>{SoundEvent::order_cancel});

    // Another symbol's order is cancelled by its id all the same, with no mark drawn.
    emit ladder->cancelOrderRequested(qint64(other));
    EXPECT_TRUE(book->ordersFor(QStringLiteral("NQ")).isEmpty());
    EXPECT_EQ(ladder->recentOrderMarks.size(), 1u);
    forget();

    // An id the book does not hold leaves nothing behind.
    emit ladder->cancelOrderRequested(qint64(other));
    EXPECT_TRUE(SoundEngine::instance().raisedEvents().isEmpty());
    EXPECT_TRUE(testing_support::recordedEvents().isEmpty());
}

TEST_F(LadderOrderWiringTest, CancelMarksKeepTheNewestSixteen)
{
    DomV2Window* ladder = extraLadder("ES");
    ASSERT_NE(ladder, nullptr);
    for (int i = 0; i < 18; ++i) {
        const uint64_t id =
            shell->paperEngine->placeTicketOrder(QStringLiteral("ES"), true, 1, 4900.0 + i, false, false, 0, 0, 0.25);
        emit ladder->cancelOrderRequested(qint64(id));
    }
    ASSERT_EQ(ladder->recentOrderMarks.size(), 16u);
    EXPECT_DOUBLE_EQ(ladder->recentOrderMarks.front().price, 4902.0);
    EXPECT_DOUBLE_EQ(ladder->recentOrderMarks.back().price, 4917.0);
}

struct CancelFlashCase {
    const char* name;
    bool mainLadder;
    bool buy;
    double price;
};

class LadderCancelFlashTest : public LadderOrderWiringTest,
                              public ::testing::WithParamInterface<CancelFlashCase> {};

TEST_P(LadderCancelFlashTest, ACancelFlashesItsRowThinOnTheLadderItCameFrom)
{
    const CancelFlashCase& c = GetParam();
    setDepthClockMs(testing_support::kPaperClockMs);
    DomV2Window* ladder = nullptr;
    if (c.mainLadder) {
        shell->onAddDomV2Panel();
        ladder = shell->tradeDockState->domV2Window;
    } else {
        ladder = extraLadder("ES");
    }
    ASSERT_NE(ladder, nullptr);
    ASSERT_TRUE(ladder->parts().orders.rowFlashes().empty());
    const uint64_t id =
        shell->paperEngine->placeTicketOrder(ladder->symbol(), c.buy, 1, c.price, false, false, 0, 0, 0.25);
    ASSERT_NE(id, 0u);

    emit ladder->cancelOrderRequested(qint64(id));

    ASSERT_EQ(ladder->parts().orders.rowFlashes().size(), 1u);
    const DomRowFlash& flash = ladder->parts().orders.rowFlashes().back();
    EXPECT_DOUBLE_EQ(flash.price, c.price);
    EXPECT_EQ(flash.buy, c.buy);
    EXPECT_FALSE(flash.strong) << "a fill flashes strong, a cancel thin";
    EXPECT_EQ(flash.timeMs, testing_support::kPaperClockMs);

    // A refused cancel (the id is gone) flashes nothing more.
    emit ladder->cancelOrderRequested(qint64(id));
    EXPECT_EQ(ladder->parts().orders.rowFlashes().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Ladders, LadderCancelFlashTest,
                         ::testing::Values(CancelFlashCase{"main_buy", true, true, 10.0},
                                           CancelFlashCase{"main_sell", true, false, 900000.0},
                                           CancelFlashCase{"extra_buy", false, true, 4990.0},
                                           CancelFlashCase{"extra_sell", false, false, 5010.0}),
                         [](const ::testing::TestParamInfo<CancelFlashCase>& info) { return info.param.name; });

TEST_F(LadderOrderWiringTest, ARefusedMoveLeavesNothingAndAnAcceptedOneIsLoggedForTheLadder)
{
    DomV2Window* ladder = extraLadder("NQ");
    ASSERT_NE(ladder, nullptr);
    forget();
    emit ladder->modifyOrderRequested(999, 21000.0);
    EXPECT_TRUE(SoundEngine::instance().raisedEvents().isEmpty());
    EXPECT_TRUE(testing_support::recordedEvents().isEmpty());

    const uint64_t id =
        shell->paperEngine->placeTicketOrder(QStringLiteral("NQ"), true, 1, 21000.0, false, false, 0, 0, 0.25);
    forget();
    emit ladder->modifyOrderRequested(qint64(id), 20999.25);
    ASSERT_EQ(testing_support::recordedEvents().size(), 1);
    EXPECT_EQ(testing_support::recordedEvents().first().symbol, QStringLiteral("NQ"));
    EXPECT_EQ(testing_support::recordedEvents().first().detail, QStringLiteral("move #%1 -> 20999.25").arg(id));
    EXPECT_EQ(SoundEngine::instance().raisedEvents(), QList<SoundEvent>{SoundEvent::order_submit});
}

TEST_F(LadderOrderWiringTest, BookChangesReachTheLaddersOfTheSameMarketBothWays)
{
    DomV2Window* root = extraLadder("ES");
    DomV2Window* contract = extraLadder("ESZ5");
    DomV2Window* otherMarket = extraLadder("ESTC");
    ASSERT_TRUE(root && contract && otherMarket);
    PaperZorevavEngine* book = shell->paperEngine;

    book->placeTicketOrder(QStringLiteral("ESZ5"), true, 1, 5000.0, false, false, 0, 0, 0.25);
    testing_support::landPaperBook(book);
    EXPECT_EQ(root->parts().orders.workingOrders().size(), 1);
    EXPECT_EQ(contract->parts().orders.workingOrders().size(), 1);
    EXPECT_TRUE(otherMarket->parts().orders.workingOrders().isEmpty());

    contract->setWorkingOrders({});
    book->placeTicketOrder(QStringLiteral("ES"), true, 1, 4990.0, false, false, 0, 0, 0.25);
    testing_support::landPaperBook(book);
    EXPECT_EQ(contract->parts().orders.workingOrders().size(), 2)
        << "a change of ES reaches the ESZ5 ladder, which shows both";
    EXPECT_EQ(root->parts().orders.workingOrders().size(), 2);
    EXPECT_TRUE(otherMarket->parts().orders.workingOrders().isEmpty());
}

TEST_F(LadderOrderWiringTest, TheWakeWordStaysOffWhileAnyLadderIsArmed)
{
    shell->wakeWord = new WakeWord(shell.get());
    DomV2Window* first = extraLadder("ES");
    DomV2Window* second = extraLadder("NQ");
    ASSERT_TRUE(first && second);

    struct Step {
        DomV2Window* ladder;
        bool armed;
        bool wakeTold;
    };
    const std::vector<Step> steps = {
        {first, true, true}, {second, true, true}, {second, false, true}, {first, false, false}};
    for (const Step& step : steps) {
        testing_support::setLadderArmed(*step.ladder, step.armed);
        EXPECT_EQ(shell->wakeWord->ladderArmed(), step.wakeTold);
    }
}

TEST_F(LadderOrderWiringTest, ArmingIsLoggedForTheLadderThatWasArmed)
{
    DomV2Window* ladder = extraLadder("NQ");
    ASSERT_NE(ladder, nullptr);
    forget();
    testing_support::setLadderArmed(*ladder, true);
    testing_support::setLadderArmed(*ladder, false);
    const QList<SessionEvent>& events = testing_support::recordedEvents();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events.at(0).type, SessionEventType::arm);
    EXPECT_EQ(events.at(0).symbol, QStringLiteral("NQ"));
    EXPECT_EQ(events.at(0).detail, QStringLiteral("armed"));
    EXPECT_EQ(events.at(1).type, SessionEventType::disarm);
    EXPECT_EQ(events.at(1).detail, QStringLiteral("disarmed"));
}

TEST_F(LadderOrderWiringTest, LastQuoteTakesTheTopOfBookOnlyWhileItIsFresh)
{
    setDepthClockMs(testing_support::kPaperClockMs);
    noteLastTradePrice(shell.get(), QStringLiteral("es"), 5000.25);
    DepthTopSummary top;
    top.receivedMs = testing_support::kPaperClockMs;
    top.bestBid = 5000.0;
    top.bestAsk = 5000.5;
    shell->printState->depthTopSummaries.insert(QStringLiteral("ES"), top);

    const QuoteSnapshot fresh = shell->lastQuote(QStringLiteral("Es"));
    EXPECT_DOUBLE_EQ(fresh.last, 5000.25);
    EXPECT_DOUBLE_EQ(fresh.bid, 5000.0);
    EXPECT_DOUBLE_EQ(fresh.ask, 5000.5);

    setDepthClockMs(testing_support::kPaperClockMs + 6000);
    const QuoteSnapshot stale = shell->lastQuote(QStringLiteral("ES"));
    EXPECT_DOUBLE_EQ(stale.last, 5000.25);
    EXPECT_TRUE(std::isnan(stale.bid));
    EXPECT_TRUE(std::isnan(stale.ask));

    const QuoteSnapshot unknown = shell->lastQuote(QStringLiteral("NQ"));
    EXPECT_TRUE(std::isnan(unknown.last) && std::isnan(unknown.bid) && std::isnan(unknown.ask));
}

} // namespace
} // namespace veltrane
