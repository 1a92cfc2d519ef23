/*
 * The tests follow a paper order from the shell to the places where its fill must show: sound,
 * speech, toast, status bar, positions table, journal and ladders. Some place orders on the real
 * paper book, others hand a ready fill straight to the shell to check one kind of report by
 * itself. A fill of the real book is told only once the book is on disk, so those tests call
 * flushState before they look at the reports. The sound, speech, toast and journal objects are
 * shared by the whole process, and the fixture therefore clears them around each test.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellTradeDockState.h"

#include "audio/SoundEngine.h"
#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "journal/TradeStore.h"
#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/DepthBook.h"
#include "panels/options/StrategyBuilderWindow.h"
#include "paper/PaperZorevavEngine.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellPanelState.h"
#include "RecordedSession.h"
#include "shell/SymbolClassification.h"
#include "shell/ShellOrderHelpers.h"
#include "ui/ToastManager.h"
#include "ui/UiPrefs.h"
#include "voice/SquawkEngine.h"
#include "voice/tests/SquawkTestVoice.h"
#include "zorevav/PositionsModel.h"
#include "zorevav/PositionsWindow.h"

#include "ShellTestSupport.h"

#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>

namespace veltrane {
namespace {

using testing_support::kPaperClockMs;

// Fixture with a shell whose start-up steps are skipped, so a test makes the paper book, windows
// and ladders it needs. The shared journal, sound, speech and toast objects outlive a test and are
// brought to a known state here.
class PaperWiringTest : public testing_support::SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        SkippedStartupShellFixture::SetUp();
        // Last prices stay fresh for the whole test.
        setDepthClockMs(kPaperClockMs);
        TradeStore::instance().clearTradesForTests();
        // Sounds are compared as exact lists, so an event left over from an earlier test would
        // make a later comparison fail.
        SoundEngine::instance().clearRaisedEvents();
        SquawkEngine::instance().silence();
        // The recorder is set after the base has built the shell, since the shell installs one of
        // its own and would replace it. Only fill toasts are kept, so a warning or an error does
        // not disturb the exact comparisons.
        ToastManager::instance().setRecorder([this](int level, const QString& text) {
            if (level == ToastManager::Fill)
                toasts.append(text);
        });
        // The probe gets a fixed answer, so no result depends on whether the test's window happens
        // to be in front on the machine.
        shell->orderState->inBackgroundProbe = [] { return false; };
    }

    void TearDown() override
    {
        // The recorder captures this fixture and has to be dropped before the fixture goes.
        ToastManager::instance().setRecorder({});
        TradeStore::instance().clearTradesForTests();
        setDepthClockMs(0);
        SkippedStartupShellFixture::TearDown();
    }

    // A paper book with a fresh last print of ES at 5000, so market orders fill at once.
    PaperZorevavEngine* bookWithPrint()
    {
        // This returns the shell's one book, so a test may also reach it through the shell
        // afterwards and see the same positions.
        PaperZorevavEngine* book = shell->ensurePaperEngine();
        testing_support::givePaperLast(*book, QStringLiteral("ES"), 5000.0);
        return book;
    }

    QStringList toasts;
};

TEST_F(PaperWiringTest, TheBookIsMadeOnceAndWiredOnce)
{
    PaperZorevavEngine* first = shell->ensurePaperEngine();
    // The second call must neither make another book nor connect this one again. A second
    // connection would report the fill below twice, and the exact counts of one sound and one
    // toast would catch it.
    EXPECT_EQ(shell->ensurePaperEngine(), first);
    // The symbol's first market order rests until the next print fills it.
    first->placeOrder(QStringLiteral("ES"), true, 1, 0, true, 0, 0, 0.25, 0);
    first->onLiveTrade(QStringLiteral("ES"), 5000.0);
    EXPECT_TRUE(toasts.isEmpty()) << "a fill is told once the book holding it is on disk";
    // The fill happened at the print, but the toast waits for this save. A user is thus not told
    // of a fill which a crash could still take out of the book.
    first->flushState();
    EXPECT_EQ(SoundEngine::instance().raisedEvents(), QList<SoundEvent>{SoundEvent::order_fill});
    EXPECT_EQ(toasts.size(), 1);
}

TEST_F(PaperWiringTest, EachKindOfFillHasItsSoundSpeechAndToast)
{
    // One fill and the reports it must cause. The kind and the child flag are the input, and the
    // rest is expected. The callout is only the beginning of the spoken text, while the toast is
    // the whole text.
    struct Case {
        const char* name;
        QString kind;
        bool child;
        SoundEvent sound;
        QString callout;
        QString toast;
    };
    // The first and the last case are both stop orders and differ only in the child flag. A stop
    // that belongs to a bracket is announced as a stop-out, while a stop that opens a position is
    // a plain fill.
    const Case cases[] = {
        {"bracket stop", QStringLiteral("STP"), true, SoundEvent::order_stop_hit, QStringLiteral("You're out. Stop — "),
         QStringLiteral("Paper stop-out — SELL 1 ES @ 4990.00")},
        {"bracket target", QStringLiteral("LMT"), true, SoundEvent::order_target_hit,
         QStringLiteral("Target — flat the S and P, "), QStringLiteral("Paper fill — SELL 1 ES @ 4990.00")},
        {"stop entry is a plain fill", QStringLiteral("STP"), false, SoundEvent::order_fill,
         QStringLiteral("Scratched that one."), QStringLiteral("Paper fill — SELL 1 ES @ 4990.00")},
    };
    for (const Case& c : cases) {
        SoundEngine::instance().clearRaisedEvents();
        // A new rig for each case, so the single callout expected below cannot be one left from
        // the case before.
        testing_support::SquawkTestRig squawk;
        toasts.clear();
        // The fill is given to the shell directly. No price, order or save is involved, so the
        // reports can be checked right after the call.
        shell->onPaperFilled(QStringLiteral("ES"), false, 1, 4990.0, c.kind, c.child);
        EXPECT_EQ(SoundEngine::instance().raisedEvents(), QList<SoundEvent>{c.sound}) << c.name;
        const QStringList said = squawk.drain();
        ASSERT_EQ(said.size(), 1) << c.name;
        // Only the start is compared, because the spoken text goes on after it in ways this table
        // does not fix.
        EXPECT_TRUE(said.first().startsWith(c.callout)) << c.name << ": " << said.first().toStdString();
        EXPECT_EQ(toasts, QStringList{c.toast}) << c.name;
        // The status bar shows the same text for the three kinds. Only the sound, the speech and
        // the toast tell them apart.
        EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("PAPER FILL  SELL 1 ES @ 4990.00")) << c.name;
    }
}

TEST_F(PaperWiringTest, AFlatteningFillSpeaksTheResultInTicksPerContract)
{
    PaperZorevavEngine* book = bookWithPrint();
    // Long 2 at 5000.125; sell 2 at 5000.625: 1.0 point in total, 2 ticks a contract.
    book->placeOrder(QStringLiteral("ES"), true, 2, 0, true, 0, 0, 0.25, 0);
    book->flushState(); // the entry is told before the rig listens
    testing_support::SquawkTestRig squawk;
    // Market orders fill half a tick away from the last print. The buy at a last of 5000 cost
    // 5000.125, and after this print the sell gets 5000.75 - 0.125 = 5000.625. The gain is 0.5 a
    // contract, which is two ticks of 0.25, whatever the quantity.
    book->onLiveTrade(QStringLiteral("ES"), 5000.75);
    book->placeOrder(QStringLiteral("ES"), false, 2, 0, true, 0, 0, 0.25, 0);
    book->flushState();
    // Once a window of this process has wired the milestones, the day's first win follows.
    const QStringList said = squawk.drain();
    const QString flat = QStringLiteral("Flat — the S and P, plus two ticks.");
    ASSERT_FALSE(said.isEmpty());
    // The result must come first, and the count after it makes sure that it is spoken once. A
    // second callout is allowed but not required, because it depends on which tests ran earlier in
    // the process.
    EXPECT_EQ(said.first(), flat);
    EXPECT_EQ(said.count(flat), 1);
    EXPECT_LE(said.size(), 2) << said.join(QLatin1String(" | ")).toStdString();
}

TEST_F(PaperWiringTest, AFillThatLeavesAPositionSpeaksTheRemainingSizeAtTheAverage)
{
    PaperZorevavEngine* book = bookWithPrint();
    book->placeOrder(QStringLiteral("ES"), true, 3, 0, true, 0, 0, 0.25, 0);
    book->flushState(); // the entry is told before the rig listens
    testing_support::SquawkTestRig squawk;
    // Selling 1 of the 3 leaves 2. This sell fills at 4999.875, half a tick under the last, but
    // closing part of a position must not move the average of what is left, which stays at
    // 5000.125.
    book->placeOrder(QStringLiteral("ES"), false, 1, 0, true, 0, 0, 0.25, 0);
    book->flushState();
    const QStringList said = squawk.drain();
    ASSERT_EQ(said.size(), 1);
    // The opening is checked only for being a fill callout, and the end is pinned exactly: the
    // remaining size and the average price in words.
    EXPECT_TRUE(testing_support::isFillCallout(said.first())) << said.first().toStdString();
    EXPECT_TRUE(said.first().endsWith(QStringLiteral(" the S and P, two at five thousand point one two five.")))
        << said.first().toStdString();
}

TEST_F(PaperWiringTest, AMarketOrderThatFillsAtOnceIsTakenNotRefused)
{
    PaperZorevavEngine* book = bookWithPrint();

    // The order fills inside the call, so nothing is resting in the book when it returns. The
    // shell must not take the missing resting order for a refusal.
    EXPECT_TRUE(shell->routeTicketToPaper(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 0, 0,
                                          QStringLiteral("MARKET"), 0, 0));
    EXPECT_EQ(book->positionFor(QStringLiteral("ES")).qty, 1);
    EXPECT_FALSE(shell->statusBar()->currentMessage().startsWith(QStringLiteral("Order NOT placed")))
        << shell->statusBar()->currentMessage().toStdString();

    // The first order's report is flushed before the recording starts again. Otherwise its fill
    // would be logged among the events of the ladder's order.
    book->flushState();
    testing_support::restartTestRecording();
    shell->onLadderMarketOrder(QStringLiteral("ES"), true, 1, 0.0, true, 0, 0, 0.25, 0);
    // The book is already at 2 although its second fill has not been reported. Position and report
    // are separate steps, and only the report waits for the save.
    EXPECT_EQ(book->positionFor(QStringLiteral("ES")).qty, 2);
    book->flushState();
    QStringList types;
    for (const SessionEvent& event : testing_support::recordedEvents())
        types << sessionEventTypeName(event.type);
    // The fill is told once the book holding it is on disk, after the order was taken.
    EXPECT_EQ(types, (QStringList{"order_submit", "fill"})) << "the ladder's order is logged as taken";
}

TEST_F(PaperWiringTest, AMarketSellTheBookCannotFillAboveZeroIsReportedRefused)
{
    // An unlisted symbol trades in cents: half a tick under a last of 0.004 would be a fill
    // at -0.001, which the book refuses.
    PaperZorevavEngine* book = shell->ensurePaperEngine();
    testing_support::givePaperLast(*book, QStringLiteral("PENNY"), 0.004);
    // Its master record came and named no tick: cents, its kind's default.
    InstrumentCatalogue::instance().noteRecordMissing(QStringLiteral("PENNY"));

    // The call returns true here just as it does for an order that fills. The result therefore
    // says nothing about a refusal, which shows only in the status text and in the unchanged
    // position.
    EXPECT_TRUE(shell->routeTicketToPaper(QStringLiteral("PENNY"), QStringLiteral("SELL"), 1, 0, 0,
                                          QStringLiteral("MARKET"), 0, 0));
    EXPECT_EQ(book->positionFor(QStringLiteral("PENNY")).qty, 0);
    EXPECT_TRUE(shell->statusBar()->currentMessage().startsWith(QStringLiteral("Order NOT placed")))
        << shell->statusBar()->currentMessage().toStdString();

    // The recording starts again after the ticket's attempt, so the empty list below speaks for
    // the ladder's order alone.
    testing_support::restartTestRecording();
    shell->onLadderMarketOrder(QStringLiteral("PENNY"), false, 1, 0.0, true, 0, 0, 0.25, 0);
    EXPECT_TRUE(testing_support::recordedEvents().isEmpty()) << "a refused order is never logged as submitted";
}

TEST_F(PaperWiringTest, PaperFillsReachThePositionsTableTheJournalAndMatchingLadders)
{
    // The window is created by hand because the start-up is skipped. The shell is its parent and
    // so deletes it, as it does the ladders below.
    shell->tradeDockState->positionsWindow = new PositionsWindow(nullptr, shell.get());
    auto* matching = new DomV2Window(nullptr, shell.get());
    // The lower-case symbol shows that ladders are matched without regard to case. The second
    // ladder shows the root ES and must not be marked by a fill in the contract ESZ5.
    matching->setSymbol(QStringLiteral("esz5"));
    auto* other = new DomV2Window(nullptr, shell.get());
    other->setSymbol(QStringLiteral("ES"));
    // Every ladder the shell opens joins its list, as the extra ladders do.
    shell->domWindows << matching << other;
    // A ladder of the window that is not one of the shell's trading ladders (the replay
    // film's) shows the film, not the account's fills.
    auto* film = new DomV2Window(nullptr, shell.get());
    // This one has exactly the filled symbol but is not in domWindows. The marking has to go by
    // the shell's list and not by searching the shell's child windows.
    film->setSymbol(QStringLiteral("ESZ5"));

    // The second fill has no usable price and must not be counted. The table stays at 2 contracts
    // and does not go to 3, and the ladder keeps a single flash.
    shell->onPaperFilled(QStringLiteral("ESZ5"), true, 2, 5000.25, QStringLiteral("MKT"), false);
    shell->onPaperFilled(QStringLiteral("ESZ5"), true, 1, 0.0, QStringLiteral("MKT"), false);

    PositionsModel* model = shell->tradeDockState->positionsWindow->model();
    ASSERT_GE(model->rowForSymbol(QStringLiteral("ESZ5")), 0);
    EXPECT_EQ(model->row(model->rowForSymbol(QStringLiteral("ESZ5"))).quantity, 2);
    ASSERT_EQ(matching->parts().orders.rowFlashes().size(), 1) << "a fill at price 0 marks nothing";
    EXPECT_DOUBLE_EQ(matching->parts().orders.rowFlashes().front().price, 5000.25);
    EXPECT_TRUE(other->parts().orders.rowFlashes().empty());
    EXPECT_TRUE(film->parts().orders.rowFlashes().empty());
    const QList<JournalTrade> trades = TradeStore::instance().trades(TradeFilter{});
    ASSERT_EQ(trades.size(), 1);
    EXPECT_EQ(trades.first().account, QStringLiteral("PAPER"));
    // A paper fill must not enter the book kept for live fills, or the two kinds of account would
    // be mixed.
    EXPECT_TRUE(shell->liveFillBook.isEmpty());
}

TEST_F(PaperWiringTest, HiddenTradeModeLabelsDropPaperFromTheTexts)
{
    // The switch is a shared preference, so it is set back at the end. Otherwise the tests that
    // expect "Paper" in their texts would fail after this one.
    setHideTradeModeLabels(true);
    shell->onPaperFilled(QStringLiteral("ES"), true, 1, 5000.0, QStringLiteral("STP"), true);
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("FILL  BUY 1 ES @ 5000.00"));
    // Dropping the word also moves the capital letter: "Paper stop-out" becomes "Stop-out".
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Stop-out — BUY 1 ES @ 5000.00")});
    setHideTradeModeLabels(false);
}

TEST_F(PaperWiringTest, BracketLegsGiveTheJournalItsPlannedStopAndTarget)
{
    PaperZorevavEngine* book = shell->ensurePaperEngine();
    // A limit buy at 5000 with its target at 5010 and its stop at 4995. The target is passed
    // before the stop, which is easy to swap by mistake, and the two checks at the end would show
    // it.
    book->placeTicketOrder(QStringLiteral("ES"), true, 1, 5000.0, false, false, 5010.0, 4995.0, 0.25);
    book->onLiveTrade(QStringLiteral("ES"), 5000.0);
    book->flushState();
    // If no trip was written, value(0) gives an empty trade and the comparisons fail, where
    // indexing an empty list would not be allowed.
    const JournalTrade trip = TradeStore::instance().trades(TradeFilter{}).value(0);
    EXPECT_DOUBLE_EQ(trip.plannedStop, 4995.0);
    EXPECT_DOUBLE_EQ(trip.plannedTarget, 5010.0);
}

TEST_F(PaperWiringTest, TheChartShowsTheBookOfItsSymbolAndItsContracts)
{
    shell->chartCanvas = new ChartCanvasV3(nullptr, shell.get());
    // The match works in one direction. A chart of the root ES takes the fills of its contracts,
    // but a chart of the contract ESZ5 does not take those of the root, as the last check shows.
    shell->chartCanvas->setSymbol(QStringLiteral("ES"));
    EXPECT_TRUE(shell->matchesChartSymbol(QStringLiteral("esz5")));
    EXPECT_TRUE(shell->matchesChartSymbol(QStringLiteral("ES")));
    EXPECT_FALSE(shell->matchesChartSymbol(QStringLiteral("NQ")));
    EXPECT_FALSE(shell->matchesChartSymbol(QStringLiteral("ESTC"))) << "a bare prefix is another market";
    shell->chartCanvas->setSymbol(QStringLiteral("ESZ5"));
    EXPECT_FALSE(shell->matchesChartSymbol(QStringLiteral("ES")));
}

TEST_F(PaperWiringTest, TheHedgingSwitchFlipsBothBooksAndTheSetting)
{
    // The options book is made before the switch is used, so the test sees an existing engine
    // being changed and not one created with the new setting.
    PaperZorevavEngine* options = ensureOptionsPaperEngine(shell.get());
    shell->setPaperHedging();
    EXPECT_TRUE(paperHedgingAllowed());
    EXPECT_TRUE(shell->paperEngine->hedgingAllowed());
    EXPECT_TRUE(options->hedgingAllowed());
    EXPECT_EQ(shell->statusBar()->currentMessage(),
              QStringLiteral("Hedging ON — every entry stands alone with its own bracket (account-wide)"));
    // The switch toggles, so the second call undoes the first. The test relies on hedging being
    // off at the start and leaves it off again.
    shell->setPaperHedging();
    EXPECT_FALSE(paperHedgingAllowed());
    EXPECT_FALSE(options->hedgingAllowed());
    EXPECT_TRUE(shell->statusBar()->currentMessage().startsWith(QStringLiteral("Hedging OFF")));
}

TEST_F(PaperWiringTest, OptionFillsJournalAsTheoreticalAndCleanUpFlatLegs)
{
    // The leg's root as stripFuturesMonthCode gives it is the whole leg symbol.
    testing_support::TestSettings().setValue(QStringLiteral("risk/commission_schedule"), QStringLiteral("SPY_PUT_450 = 0.65"));
    PaperZorevavEngine* options = ensureOptionsPaperEngine(shell.get());
    shell->panelState->strategyBuilderWindow = new StrategyBuilderWindow(nullptr, nullptr, shell.get());
    const QString leg = QStringLiteral("SPY_PUT_450");
    // The leg is put both in the shell's list and in the builder's table, so the two clean-up
    // checks at the end have something to see removed.
    shell->optionsPaperSymbols.append(leg);
    shell->panelState->strategyBuilderWindow->chainMidTable().rememberLeg(leg, SubmittedLeg{QStringLiteral("ES"), false, 450, 1});

    // The fill goes to the shell only. The options book has no position and no order in this leg,
    // so the leg counts as flat and the clean-up runs within this call.
    shell->onPaperOptionFill(leg, true, 2, 4.35, QStringLiteral("LMT"), false);
    const JournalTrade trip = TradeStore::instance().trades(TradeFilter{}).value(0);
    ASSERT_EQ(trip.entryFills.size(), 1);
    EXPECT_EQ(trip.entryFills.first().source, QStringLiteral("SIM_THEO"));
    // The schedule set above charges 0.65 a contract, so 2 contracts cost 1.3.
    EXPECT_DOUBLE_EQ(trip.entryFills.first().fee, 1.3);
    EXPECT_EQ(trip.entryFills.first().feeSource, 2);
    EXPECT_DOUBLE_EQ(trip.entryFills.first().intentPrice, 4.35);
    // The status bar names the chain mid as the source of the price, while the toast below leaves
    // it out.
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("PAPER FILL  BUY 2 SPY_PUT_450 @ 4.35 (chain mid)"));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Paper fill — BUY 2 SPY_PUT_450 @ 4.35")});
    EXPECT_TRUE(options->ordersFor(leg).isEmpty());
    EXPECT_FALSE(shell->optionsPaperSymbols.contains(leg)) << "a flat leg with no orders is dropped";
    EXPECT_FALSE(shell->panelState->strategyBuilderWindow->chainMidTable().legTable().contains(leg)) << "the builder forgets it";
}

} // namespace
} // namespace veltrane
