/*
 * Drives the shell's chart handlers by emitting the chart's request signals, or sending it key and
 * mouse events, and then reading what changed elsewhere. Orders are checked in the paper engine,
 * levels in the level store and on the undo stack, and alerts in the model behind the Alerts
 * panel, which does not exist until a test or a handler opens it. The stores, the sound engine and
 * the toast manager are singletons shared by the tests, so the fixture clears what it relies on
 * before each one. Level tests also compare a revision counter on the chart, which shows whether
 * the handler pushed levels back to it. Tables of cases cover the variants that share one flow.
 */
#include "shell/MainShellWindow.h"

#include "alerts/AlertEntry.h"
#include "alerts/AlertsModel.h"
#include "alerts/AlertsWindow.h"
#include "audio/SoundEngine.h"
#include "charts/ChartCanvasV3.h"
#include "charts/ChartGridPanel.h"
#include "dom/DomV2Window.h"
#include "journal/LevelBackfiller.h"
#include "journal/LevelObject.h"
#include "journal/LevelUndoStack.h"
#include "journal/LevelsStore.h"
#include "journal/TradeStore.h"
#include "marketdata/DepthBook.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/SymbolBus.h"
#include "paper/PaperZorevavEngine.h"
#include "RecordedSession.h"
#include "services/Logger.h"
#include "shell/ShellChartState.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellChartHelpers.h"
#include "ui/ToastManager.h"
#include "voice/SquawkEngine.h"
#include "voice/tests/SquawkTestVoice.h"

#include "LogTestSupport.h"
#include "HeldReplayTicks.h"
#include "ShellTestSupport.h"
#include "TestNumbers.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QAction>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include <algorithm>
#include <limits>
#include <memory>

namespace veltrane {
namespace {

using testing_support::plainLevel;

// Gives each test a shell with one chart already showing ES and a list of the toasts raised. A
// level and its alert are tied together only by the alert's note, "level:" plus the level id, and
// the helpers here depend on that format.
class ChartHandlersTest : public testing_support::SkippedStartupShellFixture {
protected:
    // The base fixture runs first because the lines after it use the shell. Levels, pending
    // backfills, raised sounds and the recording live in singletons, so leftovers from an earlier
    // test would break the exact counts made later.
    void SetUp() override
    {
        SkippedStartupShellFixture::SetUp();
        LevelsStore::instance().clearAll();
        LevelBackfiller::instance().cancelAll();
        SoundEngine::instance().clearRaisedEvents();
        testing_support::restartTestRecording();
        // The recorder is in place before the chart opens and the list is not cleared afterwards,
        // so a test that compares the whole list also requires that opening the chart raises no
        // toast.
        ToastManager::instance().setRecorder([this](int, const QString& text) { toasts.append(text); });
        shell->onAddChartCanvasV3Panel();
        chart = shell->chartCanvas;
        ASSERT_NE(chart, nullptr);
        // The symbol is set on the bus, not on the chart, so the assertion after it also shows
        // that the chart follows the bus.
        shell->symbolBus->setSymbol(QStringLiteral("ES"));
        ASSERT_EQ(chart->symbol(), QStringLiteral("ES"));
    }

    void TearDown() override
    {
        // The recorder holds a pointer to this fixture, while the toast manager outlives it. It is
        // taken out first so that a toast raised during the rest of the teardown cannot reach a
        // fixture that is going away.
        ToastManager::instance().setRecorder({});
        // Puts back the default clock, because one test replaces it with a clock that runs a
        // minute ahead and the backfiller is shared with later tests.
        LevelBackfiller::instance().setClock({});
        SkippedStartupShellFixture::TearDown();
        LevelsStore::instance().clearAll();
    }

    // A ladder placed in the workspace, armed, trading 3 with a bracket of 25 and 15 ticks and
    // a common stop over two targets (preset "2C 25/50"); bookTick 0 gives it no book.
    DomV2Window* armedLadder(const QString& symbol, double bookTick, bool armed = true)
    {
        // The dock is created first and then added to the dock manager by hand, which is what
        // places the ladder in the workspace.
        ads::CDockWidget* dock = shell->createExtraDomV2Dock(symbol, QString(), false);
        shell->dockManager->addDockWidget(ads::RightDockWidgetArea, dock);
        auto* ladder = qobject_cast<DomV2Window*>(dock->widget());
        // With a tick of 0 the ladder receives no depth at all, so a test can see which tick is
        // used when there is no book to read one from.
        if (bookTick > 0)
            ladder->ingestDepthBook(symbol, testing_support::ladderBook(5000.0, bookTick), false);
        ladder->hotkeyQtyPreset(3);
        // Steps through the presets until index 7 is selected, so the starting preset does not
        // matter. The loop ends only if 7 is part of the cycle; a change to the preset list that
        // drops or renumbers it must be followed here.
        while (ladder->parts().trading.bracketPresetIndex() != 7)
            ladder->cycleBracketPreset();
        // Arming comes last, once size and bracket are set. The flag is passed on even when false,
        // so a disarmed ladder is otherwise the same as an armed one.
        testing_support::setLadderArmed(*ladder, armed);
        return ladder;
    }

    // Opens the Alerts panel as a side effect and returns its model, or null when no window came
    // up. Tests that need the panel closed must not call it, and some call it only to have the
    // panel open.
    AlertsModel* alertsModel()
    {
        shell->onAddAlertsPanel();
        return shell->marketDockState->alertsWindow ? shell->marketDockState->alertsWindow->model() : nullptr;
    }

    // The alerts made for the level, in model order.
    QList<AlertEntry> levelAlerts(int64_t levelId) const
    {
        // Without an Alerts panel the result is an empty list, so an empty answer proves that an
        // alert is gone only when the panel is open.
        QList<AlertEntry> found;
        if (!shell->marketDockState->alertsWindow)
            return found;
        for (const AlertEntry& entry : shell->marketDockState->alertsWindow->model()->entries()) {
            // The whole note is compared, not its start, so asking for level 5 does not also
            // return the alert of level 50.
            if (entry.note == QStringLiteral("level:%1").arg(levelId))
                found.append(entry);
        }
        return found;
    }

    // Sends the request as the chart would and then looks the new level up in the store, since the
    // signal returns nothing.
    int64_t createLevel(double price, const QString& symbol = QStringLiteral("ES"))
    {
        emit chart->levelCreateRequested(plainLevel(symbol, price));
        const QList<LevelObject> levels = LevelsStore::instance().forSymbol(symbol);
        // Takes the last level of the symbol as the new one, so it relies on the store listing the
        // newest last. The result is 0 only when the symbol has no level at all, so it shows a
        // failed save only if there were none before.
        return levels.isEmpty() ? 0 : levels.last().id;
    }

    // Lists the type names of the recorded session events in order, so a test can check that a
    // kind of event is absent without looking at the details.
    QStringList recordedTypes() const
    {
        QStringList types;
        for (const SessionEvent& event : testing_support::recordedEvents())
            types << sessionEventTypeName(event.type);
        return types;
    }

    // Borrowed from the shell, which keeps its own pointer to the same chart; the fixture does not
    // delete it.
    ChartCanvasV3* chart = nullptr;
    // Toast texts in the order raised, title and message in one string. Tests compare the whole
    // list, so an extra or repeated toast fails them too.
    QStringList toasts;
};

// -- orders from the chart --

struct ChartOrderCase {
    // Becomes the last part of the generated test name, so it has to be unique within the table
    // and made of characters that are valid in an identifier.
    const char* name;
    const char* ladderSymbol;
    // Price step of the book fed to the ladder, where 0 means no book. It may differ from the tick
    // the order is expected to use.
    double bookTick;
    bool stop;
    double expectedPrice;
    // Tick by which the bracket distances are multiplied when the protective prices are checked.
    double expectedTick;
};

class ChartOrderTest : public ChartHandlersTest, public ::testing::WithParamInterface<ChartOrderCase> {};

// Follows one chart order from the signal to the paper engine, then lets it fill to see the
// protective orders. The chart shows ES in each case, while the ladder may hold a dated contract
// such as ESM6.
TEST_P(ChartOrderTest, GoesOutThroughTheArmedLadderAtItsTickWithItsSizeAndBracket)
{
    const ChartOrderCase& c = GetParam();
    DomV2Window* ladder = armedLadder(QString::fromLatin1(c.ladderSymbol), c.bookTick);

    // The price lies off the grid on purpose. At a tick of 0.25 it is 20004.52 steps, which rounds
    // to 20005 and gives 5001.25. At the sparse book's 0.5 it would round to 5001.00, so the
    // expected price tells which tick was used.
    emit chart->chartOrderRequested(QStringLiteral("ES"), true, 5001.13, c.stop);

    ASSERT_NE(shell->paperEngine, nullptr);
    const QList<PaperOrder> orders = shell->paperEngine->ordersFor(ladder->symbol());
    ASSERT_EQ(orders.size(), 1) << "sent under the ladder's symbol, not the chart's";
    const PaperOrder& order = orders.first();
    EXPECT_DOUBLE_EQ(order.price, c.expectedPrice);
    // The signal carries no quantity. The 3 comes from the ladder's size preset, which shows that
    // the ladder decides the size.
    EXPECT_EQ(order.qty, 3);
    EXPECT_TRUE(order.buy);
    EXPECT_EQ(order.kind, c.stop ? QStringLiteral("STP") : QStringLiteral("LMT"));
    EXPECT_TRUE(toasts.isEmpty());

    // The ladder's bracket, on the ladder's tick, arms when the entry fills.
    const QList<PaperOrder> protection = testing_support::protectionAfterFill(*shell->paperEngine, ladder->symbol());
    // With an entry at 5001.25 and a tick of 0.25, the 25 tick target is 6.25 higher at 5007.50
    // and the 15 tick stop is 3.75 lower at 4997.50.
    EXPECT_DOUBLE_EQ(testing_support::protectionPrice(protection, "LMT"), c.expectedPrice + 25 * c.expectedTick);
    EXPECT_DOUBLE_EQ(testing_support::protectionPrice(protection, "STP"), c.expectedPrice - 15 * c.expectedTick);
    // A limit takes the ladder's two-target mode (2 then 1 of 3, the second twice as far);
    // the stop route carries one target.
    QList<int> targetQtys;
    // Only the limit legs are targets, so the stop leg is skipped. The sizes are kept in list
    // order, which makes 2 then 1 differ from 1 then 2.
    for (const PaperOrder& leg : protection) {
        if (leg.kind == QStringLiteral("LMT"))
            targetQtys << leg.qty;
    }
    // The sizes add up to the entry's 3 on both routes, so the whole position has a target
    // whichever way the order went.
    EXPECT_EQ(targetQtys, c.stop ? QList<int>{3} : (QList<int>{2, 1}));
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, ChartOrderTest,
    ::testing::Values(ChartOrderCase{"DatedContractBookTick", "ESM6", 0.25, false, 5001.25, 0.25},
                      ChartOrderCase{"TheContractsOwnTickOverASparseBook", "ESM6", 0.5, false, 5001.25, 0.25},
                      ChartOrderCase{"InstrumentTickWhenThereIsNoBook", "ESM6", 0.0, false, 5001.25, 0.25},
                      ChartOrderCase{"StopGoesThroughTheStopRoute", "ES", 0.25, true, 5001.25, 0.25}),
    [](const ::testing::TestParamInfo<ChartOrderCase>& info) { return std::string(info.param.name); });

TEST_F(ChartHandlersTest, ChartOrderWithoutAnArmedLadderOfTheInstrumentIsRefusedWithTheToast)
{
    // Two ladders that must both be passed over: one for the right instrument but not armed, the
    // other armed but for a different instrument whose symbol merely begins with the letter asked
    // for.
    armedLadder(QStringLiteral("ES"), 0.25, false);
    armedLadder(QStringLiteral("CL"), 0.01);

    // "C" (corn) is not crude: the armed CL ladder must not take it.
    emit chart->chartOrderRequested(QStringLiteral("C"), false, 450.5, false);
    emit chart->chartOrderRequested(QStringLiteral("ES"), true, 5001.0, false);

    EXPECT_EQ(toasts,
              (QStringList{
                  QStringLiteral("Chart — ARM the ladder for C to trade from the chart - it uses that ladder's size "
                                 "and bracket."),
                  QStringLiteral("Chart — ARM the ladder for ES to trade from the chart - it uses that ladder's size "
                                 "and bracket.")}));
    // A refused order may leave the paper engine uncreated. Both outcomes are accepted, as long as
    // an engine that does exist has no active symbol.
    if (shell->paperEngine) {
        EXPECT_TRUE(shell->paperEngine->activeSymbols().isEmpty());
    }
    EXPECT_FALSE(recordedTypes().contains(QStringLiteral("order_submit")));
}

TEST_F(ChartHandlersTest, CancelFromTheChartNeedsAKnownPaperOrder)
{
    // Sent before anything has asked for the paper engine, so the handler has to cope with a null
    // engine and leave it null.
    emit chart->cancelOrderRequested(1);
    EXPECT_EQ(shell->paperEngine, nullptr) << "a cancel never creates the paper engine";

    PaperZorevavEngine* engine = shell->ensurePaperEngine();
    // Placed on the engine directly rather than through the chart. The empty sound and event lists
    // checked next therefore show two things: this call adds nothing to them, and neither does the
    // cancel of an unknown id.
    const uint64_t id = engine->placeTicketOrder(QStringLiteral("ES"), true, 1, 5000.0, false, false, 0, 0, 0.25);
    ASSERT_NE(id, 0u);
    // Only one order exists, so its id plus 100 belongs to none.
    emit chart->cancelOrderRequested(quint64(id + 100));
    EXPECT_TRUE(SoundEngine::instance().raisedEvents().isEmpty());
    EXPECT_TRUE(testing_support::recordedEvents().isEmpty());

    emit chart->cancelOrderRequested(quint64(id));
    EXPECT_TRUE(engine->ordersFor(QStringLiteral("ES")).isEmpty());
    EXPECT_EQ(SoundEngine::instance().raisedEvents(), QList<SoundEvent>{SoundEvent::order_cancel});
    // Exactly one event is expected although two cancels were sent to this engine, because only
    // the one that hit an order is recorded.
    ASSERT_EQ(testing_support::recordedEvents().size(), 1);
    const SessionEvent event = testing_support::recordedEvents().first();
    EXPECT_EQ(event.type, SessionEventType::order_cancel);
    EXPECT_EQ(event.symbol, QStringLiteral("ES"));
    EXPECT_EQ(event.detail, QStringLiteral("cancel #%1 (chart)").arg(id));
}

// One attempt to move an order. Where a move is refused, a single thing is wrong with it, so each
// refusal is tied to its own reason.
struct MoveCase {
    const char* name;
    bool marketOrder;
    bool knownId;
    double newPrice;
    bool moves;
};

class ChartMoveOrderTest : public ChartHandlersTest, public ::testing::WithParamInterface<MoveCase> {};

// A move that changes nothing must leave no trace: no sound, no session event and no count on the
// trade. A real one must leave exactly one of each.
TEST_P(ChartMoveOrderTest, OnlyARealMoveOfARestingOrderIsHeardAndRecorded)
{
    const MoveCase& c = GetParam();
    PaperZorevavEngine* engine = shell->ensurePaperEngine();
    // The symbol's first order has no last price to fill against, so a market order rests too.
    const uint64_t id =
        engine->placeTicketOrder(QStringLiteral("ES"), true, 1, 5000.0, c.marketOrder, false, 0, 0, 0.25);
    ASSERT_NE(id, 0u);
    // The trader's open ES trade the move belongs to; the day's habit is fitted already.
    TradeStore& store = TradeStore::instance();
    // The trade store is a singleton as well, so it is emptied first. Otherwise the trade read
    // back a few lines later might belong to an earlier test.
    store.clearTradesForTests();
    store.recordFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 5000.0, 0.0, QString(), 0.0,
                     QStringLiteral("PAPER"), 0, QString());
    ASSERT_EQ(store.trades(TradeFilter{}).size(), 1);
    // The id is read back from the store because the move counts are keyed by trade, not by order.
    const qint64 openTradeId = store.trades(TradeFilter{}).first().id;
    // The date is derived from the shell's own notion of now, not straight from the system clock,
    // so that both agree on which New York trade date it is.
    shell->moveBaselineDate = newYorkTradeDate(QDateTime::fromMSecsSinceEpoch(contextNowMs(shell.get()), Qt::UTC));

    emit chart->modifyOrderRequested(quint64(c.knownId ? id : id + 100), c.newPrice);

    // No case removes the order, whether the move is taken or refused, so the list has a first
    // entry.
    const double price = engine->ordersFor(QStringLiteral("ES")).first().price;
    if (!c.moves) {
        // A market order is stored with price 0, not with the 5000 it was placed with, so that is
        // the value which must stay unchanged.
        EXPECT_DOUBLE_EQ(price, c.marketOrder ? 0.0 : 5000.0);
        EXPECT_TRUE(SoundEngine::instance().raisedEvents().isEmpty());
        EXPECT_TRUE(testing_support::recordedEvents().isEmpty());
        EXPECT_TRUE(shell->moveCounts.isEmpty());
        return;
    }
    EXPECT_DOUBLE_EQ(price, c.newPrice);
    // A move is heard with the same sound as a new order, while the session record has a type of
    // its own for it.
    EXPECT_EQ(SoundEngine::instance().raisedEvents(), QList<SoundEvent>{SoundEvent::order_submit});
    ASSERT_EQ(testing_support::recordedEvents().size(), 1);
    // The expected text contains 5002.50 literally, so a case that is meant to move has to use
    // 5002.5; another price would need the text built from the case.
    EXPECT_EQ(testing_support::recordedEvents().first().type, SessionEventType::order_modify);
    EXPECT_EQ(testing_support::recordedEvents().first().detail,
              QStringLiteral("move #%1 -> 5002.50 (chart)").arg(id));
    EXPECT_EQ(shell->moveCounts.value(openTradeId), 1) << "the move counts on the open trade";
}

// A new price equal to the old one, zero or not a number is refused for a limit order. The last
// two cases use a good price, so only the order type or the id can be the cause.
INSTANTIATE_TEST_SUITE_P(Moves, ChartMoveOrderTest,
                         ::testing::Values(MoveCase{"LimitOrderMoves", false, true, 5002.5, true},
                                           MoveCase{"UnchangedPrice", false, true, 5000.0, false},
                                           MoveCase{"ZeroPrice", false, true, 0.0, false},
                                           MoveCase{"UnreadablePrice", false, true, kNaN, false},
                                           MoveCase{"MarketOrder", true, true, 5002.5, false},
                                           MoveCase{"UnknownId", false, false, 5002.5, false}),
                         [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// -- price alerts --

TEST_F(ChartHandlersTest, ChartDrawsOnlyTheArmedUnfiredPriceAlertsOfItsInstrument)
{
    struct Case {
        const char* id;
        const char* symbol;
        bool armed;
        bool fired;
        // Anything but 0 makes the alert watch something other than the price, and then it has no
        // price line to draw.
        int book_metric;
        bool rule;
        bool drawn;
    };
    const Case cases[] = {
        {"plain", "ES", true, false, 0, false, true},
        {"contract", "ESM6", true, false, 0, false, true},
        {"disarmed", "ES", false, false, 0, false, false},
        {"fired", "ES", true, true, 0, false, false},
        {"book", "ES", true, false, 2, false, false},
        {"rule", "ES", true, false, 0, true, false},
        {"otherMarket", "NQ", true, false, 0, false, false},
        {"prefixOnly", "E", true, false, 0, false, false},
    };
    AlertsModel* model = alertsModel();
    ASSERT_NE(model, nullptr);
    for (const Case& c : cases) {
        AlertEntry entry;
        entry.id = QLatin1String(c.id);
        entry.symbol = QLatin1String(c.symbol);
        entry.threshold = 5000.0;
        entry.armed = c.armed;
        entry.fired = c.fired;
        entry.book_metric = c.book_metric;
        // A single default condition is enough to make the alert a rule. Its threshold is still
        // 5000, so the line is held back because of the condition and not for lack of a price.
        if (c.rule)
            entry.conditions = {AlertCondition{}};
        model->addAlert(entry);
    }

    QStringList drawn;
    for (const ChartAlertLine& line : chart->parts().overlays.trading.alertLines())
        drawn << line.id;
    QStringList expected;
    for (const Case& c : cases) {
        if (c.drawn)
            expected << QLatin1String(c.id);
    }
    // Both lists are sorted because the order in which lines are drawn is not part of what is
    // checked.
    drawn.sort();
    expected.sort();
    EXPECT_EQ(drawn, expected);

    // The chart moves on: the lines follow its instrument.
    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    // On NQ just the one NQ alert of the table qualifies, so the ES lines must be gone as well as
    // the new one present.
    ASSERT_EQ(chart->parts().overlays.trading.alertLines().size(), 1);
    EXPECT_EQ(chart->parts().overlays.trading.alertLines().first().id, QStringLiteral("otherMarket"));
}


// The price is where the line was dropped; the threshold and the fired flag are what the alert
// must hold afterwards.
struct AlertMoveCase {
    const char* name;
    double price;
    double threshold;
    bool fired;
};

class ChartAlertMoveTest : public ChartHandlersTest, public ::testing::WithParamInterface<AlertMoveCase> {};

// The alert starts at 5000 and has already fired. A real move must therefore do two things, set
// the new threshold and clear the fired flag, while a refused one must leave both alone.
TEST_P(ChartAlertMoveTest, MovesOnlyToANewPositivePriceAndAlwaysSaysWhere)
{
    const AlertMoveCase& c = GetParam();
    AlertsModel* model = alertsModel();
    ASSERT_NE(model, nullptr);
    AlertEntry entry;
    entry.id = QStringLiteral("a1");
    entry.symbol = QStringLiteral("ES");
    entry.threshold = 5000.0;
    entry.fired = true;
    model->addAlert(entry);
    // Counts how often the alert lines were handed to the chart. It has to grow even for a refused
    // drag, since the line on the chart must return to the stored price.
    const int syncsBefore = shell->marketDockState->chartAlertLineSyncs;

    emit chart->alertMoveRequested(QStringLiteral("a1"), c.price);

    const AlertEntry& row = model->entries().front();
    EXPECT_DOUBLE_EQ(row.threshold, c.threshold);
    EXPECT_EQ(row.fired, c.fired);
    EXPECT_GT(shell->marketDockState->chartAlertLineSyncs, syncsBefore);
    // The text uses the requested price with two decimals, so the first case reads 5010.25.
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Alert moved to %1 — Still armed — drag it again to adjust.")
                                      .arg(QString::number(c.price, 'f', 2))});
}

// Dropping the line on its own price counts as no move, so the alert stays fired. Zero and
// negative prices leave the threshold at 5000.
INSTANTIATE_TEST_SUITE_P(Drags, ChartAlertMoveTest,
                         ::testing::Values(AlertMoveCase{"NewPrice", 5010.25, 5010.25, false},
                                           AlertMoveCase{"OwnPrice", 5000.0, 5000.0, true},
                                           AlertMoveCase{"Zero", 0.0, 5000.0, true},
                                           AlertMoveCase{"Negative", -3.0, 5000.0, true}),
                         [](const ::testing::TestParamInfo<AlertMoveCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ChartHandlersTest, DisarmingFromTheChartKeepsTheAlertAndSaysAtWhichPrice)
{
    AlertsModel* model = alertsModel();
    ASSERT_NE(model, nullptr);
    AlertEntry entry;
    entry.id = QStringLiteral("a1");
    entry.symbol = QStringLiteral("ES");
    entry.threshold = 5000.0;
    model->addAlert(entry);

    // An unknown id is passed over without a toast, and the row count checked later shows that no
    // alert was added or lost through it.
    emit chart->alertDisarmRequested(QStringLiteral("unknown"));
    EXPECT_TRUE(toasts.isEmpty());

    emit chart->alertDisarmRequested(QStringLiteral("a1"));
    ASSERT_EQ(model->rowCount(), 1);
    // The entry was added with its default flag, which is armed, so false here is the work of the
    // handler.
    EXPECT_FALSE(model->entries().front().armed);
    EXPECT_EQ(toasts,
              QStringList{QStringLiteral("Alert at 5000.00 disarmed — Still in the Alerts panel — re-arm it there.")});
}

// Drag requests can arrive while no Alerts panel was ever opened. They must end silently instead
// of creating the panel for an alert that cannot be there.
TEST_F(ChartHandlersTest, AlertDragsWithoutTheAlertsPanelDoNothing)
{
    emit chart->alertMoveRequested(QStringLiteral("a1"), 5010.0);
    emit chart->alertDisarmRequested(QStringLiteral("a1"));
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(shell->marketDockState->alertsWindow, nullptr) << "a drag never opens the Alerts panel";
}

TEST_F(ChartHandlersTest, AlertAtPriceFromTheChartIsArmedInTheAlertsPanel)
{
    // The last argument picks the side: false gives an alert for a price at or below the level,
    // shown as <= in the status bar, and true gives one at or above.
    emit chart->alertAtPriceRequested(QStringLiteral("ES"), 5010.0, false);

    ASSERT_NE(shell->marketDockState->alertsWindow, nullptr);
    const auto& entries = shell->marketDockState->alertsWindow->model()->entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front().symbol, QStringLiteral("ES"));
    EXPECT_EQ(entries.front().op, AlertEntry::Below);
    EXPECT_DOUBLE_EQ(entries.front().threshold, 5010.0);
    EXPECT_TRUE(entries.front().armed);
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Alert armed: ES <= 5010.00"));
}

// Charts other than the main one are created on other paths, a dock and a grid, and each has to be
// wired to the same handler. A chart connected twice would show up as a third entry.
TEST_F(ChartHandlersTest, AlertAtPriceFromAnExtraChartOrAGridCellIsArmedOnceAsWell)
{
    ads::CDockWidget* dock = shell->openExtraChartDock(QStringLiteral("NQ"), QString());
    auto* extra = qobject_cast<ChartCanvasV3*>(dock->widget());
    ASSERT_NE(extra, nullptr);
    shell->onAddChartGridPanel();
    ASSERT_NE(shell->chartState->chartGridPanel, nullptr);
    ChartCanvasV3* cell = shell->chartState->chartGridPanel->cellAt(2);
    ASSERT_NE(cell, nullptr);

    emit extra->alertAtPriceRequested(QStringLiteral("NQ"), 18000.0, true);
    emit cell->alertAtPriceRequested(cell->symbol(), 210.0, false);

    ASSERT_NE(shell->marketDockState->alertsWindow, nullptr);
    const auto& entries = shell->marketDockState->alertsWindow->model()->entries();
    ASSERT_EQ(entries.size(), 2u) << "each request armed once";
    // Looks an alert up by symbol, so the order of the two entries does not matter. When there is
    // none it returns a blank entry, and the comparison of thresholds then fails instead of
    // dereferencing the end iterator.
    const auto entryOf = [&](const QString& symbol) {
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [&](const AlertEntry& entry) { return entry.symbol == symbol; });
        return found == entries.end() ? AlertEntry{} : *found;
    };
    EXPECT_EQ(entryOf(QStringLiteral("NQ")).op, AlertEntry::Above);
    EXPECT_DOUBLE_EQ(entryOf(QStringLiteral("NQ")).threshold, 18000.0);
    EXPECT_EQ(entryOf(cell->symbol()).op, AlertEntry::Below);
    EXPECT_DOUBLE_EQ(entryOf(cell->symbol()).threshold, 210.0);
}

TEST_F(ChartHandlersTest, AGridCellThatCannotJumpToADateSaysWhy)
{
    shell->onAddChartGridPanel();
    ASSERT_NE(shell->chartState->chartGridPanel, nullptr);
    emit shell->chartState->chartGridPanel->cellAt(1)->jumpToDateFailed(QStringLiteral("Use YYYY-MM-DD."));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Jump to date — Use YYYY-MM-DD.")}) << "once, with its reason";
}

// -- drawn levels --

TEST_F(ChartHandlersTest, NewPlainLevelIsStoredAlertedBackfilledAndUndoable)
{
    alertsModel();
    testing_support::HeldReplayTicks replay;
    // The tick source has to be running before the level is drawn, because creating the level is
    // what starts the request for history.
    ASSERT_TRUE(replay.start());
    // A minute on, a level drawn now has a minute of history.
    LevelBackfiller::instance().setClock([] { return QDateTime::currentMSecsSinceEpoch() + 60'000; });
    const int64_t id = createLevel(5020.0);

    ASSERT_GT(id, 0);
    ASSERT_EQ(chart->parts().ownerInputs.levels.size(), 1);
    EXPECT_EQ(chart->parts().ownerInputs.levels.first().id, id);
    const QList<AlertEntry> alerts = levelAlerts(id);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_DOUBLE_EQ(alerts.first().threshold, 5020.0);
    EXPECT_EQ(alerts.first().symbol, QStringLiteral("ES"));
    // The request is sent in the background, so the test waits for it instead of checking at once.
    ASSERT_TRUE(testing_support::waitFor([&] { return !replay.asked().isEmpty(); }));
    // Exactly one request is expected, for the level's symbol and starting at the moment it was
    // created.
    EXPECT_EQ(replay.asked(),
              (QList<QPair<QString, qint64>>{{QStringLiteral("ES"), LevelsStore::instance().byId(id).created_ms}}));
    EXPECT_EQ(levelUndoStack(shell.get()).undo.size(), 1);

    emit chart->undoRequested();
    EXPECT_TRUE(LevelsStore::instance().forSymbol(QStringLiteral("ES")).isEmpty());
    EXPECT_TRUE(chart->parts().ownerInputs.levels.isEmpty());
    EXPECT_TRUE(levelAlerts(id).isEmpty());
    emit chart->redoRequested();
    // Redo brings the level back under its old id. A new id would cut it off from the alert, whose
    // note names the level by number.
    EXPECT_EQ(LevelsStore::instance().byId(id).id, id);
    EXPECT_EQ(levelAlerts(id).size(), 1);
}

TEST_F(ChartHandlersTest, DeletingALevelDropsItsAlertsAndAGoneOneStillRefreshesTheChart)
{
    alertsModel();
    const int64_t id = createLevel(5020.0);
    ASSERT_GT(id, 0);
    ASSERT_EQ(levelAlerts(id).size(), 1);

    emit chart->levelDeleteRequested(id);

    // Looking up an id that is not in the store gives a level with id 0, which the tests use as
    // the sign that it is gone.
    EXPECT_EQ(LevelsStore::instance().byId(id).id, 0);
    EXPECT_TRUE(levelAlerts(id).isEmpty());
    EXPECT_TRUE(chart->parts().ownerInputs.levels.isEmpty());
    EXPECT_EQ(levelUndoStack(shell.get()).undo.size(), 2) << "the create and the delete";

    // The second delete finds nothing in the store. The chart may still be drawing that level, so
    // it must be sent the current list, but no undo step may be added for it.
    const int revision = chart->parts().ownerInputs.levelRevision;
    emit chart->levelDeleteRequested(id);
    EXPECT_GT(chart->parts().ownerInputs.levelRevision, revision) << "the chart is handed its levels even so";
    EXPECT_EQ(levelUndoStack(shell.get()).undo.size(), 2) << "nothing was deleted, nothing to undo";
}

// The answer given to the text prompt and whether a note should come out of it.
struct NoteCase {
    const char* name;
    bool accepted;
    const char* text;
    bool stored;
};

class ChartNoteTest : public ChartHandlersTest, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(ChartNoteTest, NoteIsStoredOnlyWithTextTheTraderConfirmed)
{
    const NoteCase& c = GetParam();
    QStringList asked;
    // Answers the prompt at once instead of opening a dialog that would block the test. It refers
    // to local variables, so it is usable only while this test body runs.
    shell->chartState->chartNotePrompt = [&](const QString& title, const QString& label, bool* ok) {
        asked << title << label;
        *ok = c.accepted;
        return QString::fromUtf8(c.text);
    };
    const int revisionBefore = chart->parts().ownerInputs.levelRevision;
    LevelObject note = plainLevel(QStringLiteral("ES"), 5005.0);
    note.kind = LevelObject::kNote;

    emit chart->levelCreateRequested(note);

    // The prompt must be shown exactly once in every case, including those where nothing is
    // stored.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Chart Note"), QStringLiteral("Note text:")}));
    const QList<LevelObject> stored = LevelsStore::instance().forSymbol(QStringLiteral("ES"));
    if (!c.stored) {
        EXPECT_TRUE(stored.isEmpty());
        EXPECT_EQ(levelUndoStack(shell.get()).undo.size(), 0);
        EXPECT_EQ(chart->parts().ownerInputs.levelRevision, revisionBefore) << "a cancelled note pushes nothing";
        return;
    }
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().note, QString::fromUtf8(c.text)) << "kept as typed";
    EXPECT_EQ(levelUndoStack(shell.get()).undo.size(), 1);
}

// The cancelled case returns usable text, so the confirm flag has to win over it. Spaces alone
// count as no text, yet the spaces around real text are kept.
INSTANTIATE_TEST_SUITE_P(Prompts, ChartNoteTest,
                         ::testing::Values(NoteCase{"Cancelled", false, "buy here", false},
                                           NoteCase{"Blank", true, "   ", false},
                                           NoteCase{"Accepted", true, " buy here ", true}),
                         [](const ::testing::TestParamInfo<NoteCase>& info) { return std::string(info.param.name); });

// Sends a price that is not a number by all three routes: edit, create and batch edit. A good
// level is saved first, so the test can see that it survives each refusal.
TEST_F(ChartHandlersTest, LevelTheStoreRefusesIsReportedAndLeavesNoAlertOrUndo)
{
    alertsModel();
    const int64_t id = createLevel(5020.0);
    ASSERT_GT(id, 0);
    const int undoBefore = levelUndoStack(shell.get()).undo.size();
    const int revisionBefore = chart->parts().ownerInputs.levelRevision;

    // Starts from the stored level, so the edit carries a valid id and only its price is unusable.
    LevelObject unreadable = LevelsStore::instance().byId(id);
    unreadable.price1 = kNaN;
    emit chart->levelEditRequested(unreadable);
    emit chart->levelCreateRequested(plainLevel(QStringLiteral("ES"), kNaN));
    emit chart->levelEditBatchRequested({LevelsStore::instance().byId(id)}, {unreadable});

    const QString refused = QStringLiteral("Chart — I couldn't save that level — nothing was stored.");
    // One toast for each of the three requests, so none is refused silently and none is reported
    // twice.
    EXPECT_EQ(toasts, (QStringList{refused, refused, refused}));
    EXPECT_DOUBLE_EQ(LevelsStore::instance().byId(id).price1, 5020.0);
    EXPECT_EQ(levelAlerts(id).size(), 1) << "the saved level keeps its alert";
    EXPECT_EQ(shell->marketDockState->alertsWindow->model()->rowCount(), 1) << "no alert for an unsaved level";
    EXPECT_EQ(levelUndoStack(shell.get()).undo.size(), undoBefore);
    EXPECT_GT(chart->parts().ownerInputs.levelRevision, revisionBefore)
        << "the chart is handed the stored levels again";
    EXPECT_DOUBLE_EQ(chart->parts().ownerInputs.levels.first().price1, 5020.0);
}

TEST_F(ChartHandlersTest, DeletingThreeLevelsIsOneChangeAndOneUndoStep)
{
    alertsModel();
    // A braced list is evaluated from left to right, so the ids are in the order 5010, 5020, 5030.
    const QList<qint64> ids{createLevel(5010.0), createLevel(5020.0), createLevel(5030.0)};
    ASSERT_EQ(LevelsStore::instance().forSymbol(QStringLiteral("ES")).size(), 3);
    QSignalSpy changes(&LevelsStore::instance(), &LevelsStore::levelsChanged);

    // The id 9999 belongs to no level and sits in the middle on purpose. It must be skipped
    // without ending the batch, so the two ids after it are deleted as well.
    emit chart->levelDeleteBatchRequested(QList<qint64>{ids[0], 9999, ids[1], ids[2]});

    // A batch tells its listeners once. One signal for each level would make them redo their work
    // three times for a single action.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.first().first().toString(), QStringLiteral("ES"));
    EXPECT_TRUE(LevelsStore::instance().forSymbol(QStringLiteral("ES")).isEmpty());
    EXPECT_TRUE(chart->parts().ownerInputs.levels.isEmpty());
    for (const qint64 id : ids)
        EXPECT_TRUE(levelAlerts(id).isEmpty()) << "level " << id;

    emit chart->undoRequested();
    EXPECT_EQ(LevelsStore::instance().forSymbol(QStringLiteral("ES")).size(), 3) << "one undo restores all three";
    EXPECT_EQ(chart->parts().ownerInputs.levels.size(), 3);
    for (const qint64 id : ids)
        EXPECT_EQ(levelAlerts(id).size(), 1) << "level " << id;
    // The stack held three creates, the batch added one step and the undo took it away, which
    // leaves three.
    EXPECT_EQ(levelUndoStack(shell.get()).undo.size(), 3) << "the three creates are still there";
}

// The before list has one level and the after list two, so only the first pair is complete. The
// second level has no earlier state to return to, so it must not be touched.
TEST_F(ChartHandlersTest, EditBatchEditsOnlyTheCommonPrefixAsOneStep)
{
    const int64_t first = createLevel(5010.0);
    const int64_t second = createLevel(5020.0);
    const LevelObject firstBefore = LevelsStore::instance().byId(first);
    LevelObject firstAfter = firstBefore;
    firstAfter.price1 = 5011.0;
    LevelObject secondAfter = LevelsStore::instance().byId(second);
    secondAfter.price1 = 5021.0;
    QSignalSpy changes(&LevelsStore::instance(), &LevelsStore::levelsChanged);

    // The second edit asks for 5021, a valid price, so it is dropped for lack of a partner and not
    // because of its value.
    emit chart->levelEditBatchRequested({firstBefore}, {firstAfter, secondAfter});

    EXPECT_EQ(changes.count(), 1);
    EXPECT_DOUBLE_EQ(LevelsStore::instance().byId(first).price1, 5011.0);
    EXPECT_DOUBLE_EQ(LevelsStore::instance().byId(second).price1, 5020.0);
    EXPECT_DOUBLE_EQ(chart->parts().ownerInputs.levels.first().price1, 5011.0);

    emit chart->undoRequested();
    EXPECT_DOUBLE_EQ(LevelsStore::instance().byId(first).price1, 5010.0);
    EXPECT_EQ(LevelsStore::instance().forSymbol(QStringLiteral("ES")).size(), 2) << "only the edit was undone";
}

// -- undo and redo --

constexpr char kCrossSymbolRefusedLog[] = "drawing undo/redo: op symbol 'NQ' != chart symbol 'ES' — refusing "
                                          "cross-symbol apply (stack kept intact)";

// Uses real key presses, so the chart's own key handling is covered along with the handler. Ctrl+Z
// undoes, while Ctrl+Y and Ctrl+Shift+Z both redo.
TEST_F(ChartHandlersTest, ChartKeysUndoAndRedoAnEditedLevel)
{
    alertsModel();
    const int64_t id = createLevel(5020.0);
    LevelObject moved = LevelsStore::instance().byId(id);
    moved.price1 = 5030.0;
    emit chart->levelEditRequested(moved);
    ASSERT_DOUBLE_EQ(LevelsStore::instance().byId(id).price1, 5030.0);

    QTest::keyClick(chart, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(LevelsStore::instance().byId(id).price1, 5020.0);
    ASSERT_EQ(chart->parts().ownerInputs.levels.size(), 1);
    EXPECT_DOUBLE_EQ(chart->parts().ownerInputs.levels.first().price1, 5020.0) << "the chart shows the level as it was";
    ASSERT_EQ(levelAlerts(id).size(), 1) << "one alert, moved with the level";
    EXPECT_DOUBLE_EQ(levelAlerts(id).first().threshold, 5020.0);

    QTest::keyClick(chart, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(LevelsStore::instance().byId(id).price1, 5030.0);
    EXPECT_DOUBLE_EQ(chart->parts().ownerInputs.levels.first().price1, 5030.0);
    ASSERT_EQ(levelAlerts(id).size(), 1);
    EXPECT_DOUBLE_EQ(levelAlerts(id).first().threshold, 5030.0);

    // The first undo takes back the edit and the second the drawing itself, since each is a step
    // of its own.
    QTest::keyClick(chart, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(chart, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(LevelsStore::instance().byId(id).id, 0) << "the second undo takes back the drawing";
    EXPECT_TRUE(levelAlerts(id).isEmpty());
    QTest::keyClick(chart, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(LevelsStore::instance().byId(id).price1, 5020.0);
    // Only the creation was redone, so the level is back at 5020 and the edit to 5030 still waits
    // on the redo stack.
    EXPECT_EQ(levelUndoStack(shell.get()).redo.size(), 1);
}

TEST_F(ChartHandlersTest, UndoMatchesTheChartSymbolWithoutRegardToCase)
{
    const int64_t id = createLevel(5020.0);
    // Only the letter case differs, so this must not count as another symbol: the undo history is
    // kept and the entry for ES still applies.
    chart->setSymbol(QStringLiteral("es"));

    emit chart->undoRequested();

    EXPECT_EQ(LevelsStore::instance().byId(id).id, 0);
    EXPECT_FALSE(logged("refusing cross-symbol apply"));
}

// An undo for a symbol the chart is not showing would change a level the user cannot see. It must
// be refused with a logged warning, and the entry must stay on the undo stack.
TEST_F(ChartHandlersTest, BatchOfAnotherSymbolIsRefusedAndKept)
{
    alertsModel();
    // Drawn for another symbol while the chart shows ES.
    const int64_t id = createLevel(18000.0, QStringLiteral("NQ"));
    ASSERT_GT(id, 0);
    QSignalSpy changes(&LevelsStore::instance(), &LevelsStore::levelsChanged);
    const int revisionBefore = chart->parts().ownerInputs.levelRevision;

    emit chart->undoRequested();

    EXPECT_EQ(LevelsStore::instance().byId(id).id, id);
    EXPECT_EQ(levelAlerts(id).size(), 1);
    EXPECT_EQ(levelUndoStack(shell.get()).undo.size(), 1);
    EXPECT_EQ(levelUndoStack(shell.get()).redo.size(), 0);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(chart->parts().ownerInputs.levelRevision, revisionBefore) << "the user sees no change";
    const std::string log = logText();
    const std::size_t line = log.find(kCrossSymbolRefusedLog);
    ASSERT_NE(line, std::string::npos) << log;
    // Finds the start of the log line. If no line break comes before it, the search returns the
    // largest value of its type, and adding 1 wraps to 0, the start of the text.
    const std::size_t lineStart = log.rfind('\n', line) + 1;
    // Only the part before the message is searched, so a WARN elsewhere in the log cannot satisfy
    // the check.
    EXPECT_NE(log.substr(lineStart, line - lineStart).find("WARN"), std::string::npos) << "logged as a warning";
}

// Switching away and back must not revive old steps. Otherwise Ctrl+Z could take back something
// drawn long before on a symbol the user has since left.
TEST_F(ChartHandlersTest, AnotherSymbolOnTheChartDropsTheUndoHistory)
{
    const int64_t id = createLevel(5020.0);
    chart->setSymbol(QStringLiteral("NQ"));
    EXPECT_TRUE(levelUndoStack(shell.get()).undo.isEmpty());

    chart->setSymbol(QStringLiteral("ES"));
    emit chart->undoRequested();
    EXPECT_EQ(LevelsStore::instance().byId(id).id, id) << "entries of an earlier symbol are gone for good";
}

TEST_F(ChartHandlersTest, BatchThatRemovesTwoAndPutsOneBackIsOneChange)
{
    alertsModel();
    const int64_t first = createLevel(5010.0);
    const int64_t second = createLevel(5020.0);
    const int64_t third = createLevel(5030.0);
    const LevelObject deleted = LevelsStore::instance().byId(third);
    // Removed in the store directly, which leaves no delete entry on the undo stack; the test adds
    // that entry itself.
    LevelsStore::instance().remove(third);
    LevelUndoStack& stack = levelUndoStack(shell.get());
    // Drops the steps recorded by the three creations, so that the batch built next is the only
    // thing to undo.
    stack.clear();
    // Entries pushed while a batch number is set are undone together. Taking the next counter
    // value keeps this batch apart from others, and the 0 set afterwards ends it.
    stack.currentBatch = ++stack.batchCounter;
    stack.pushCreate(LevelsStore::instance().byId(first));
    stack.pushCreate(LevelsStore::instance().byId(second));
    stack.pushDelete(deleted);
    stack.currentBatch = 0;
    QSignalSpy changes(&LevelsStore::instance(), &LevelsStore::levelsChanged);

    // Undoing two creates and one delete removes the first two levels and restores the third, all
    // within a single change signal.
    emit chart->undoRequested();

    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.first().first().toString(), QStringLiteral("ES"));
    const QList<LevelObject> left = LevelsStore::instance().forSymbol(QStringLiteral("ES"));
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first().id, third);
    EXPECT_EQ(chart->parts().ownerInputs.levels.size(), 1);
    EXPECT_TRUE(levelAlerts(first).isEmpty());
    EXPECT_TRUE(levelAlerts(second).isEmpty());
    EXPECT_EQ(levelAlerts(third).size(), 1);
    EXPECT_TRUE(stack.undo.isEmpty());
    // The redo stack gets each entry back, not one entry for the whole batch.
    EXPECT_EQ(stack.redo.size(), 3);
}

TEST_F(ChartHandlersTest, NothingToUndoOrRedoChangesAndLogsNothing)
{
    struct Case {
        const char* name;
        bool withLevel; // a level drawn and kept, so only the redo side is empty
        bool redo;
    };
    const Case cases[] = {{"redo with an empty redo stack", true, true},
                          {"undo with an empty undo stack", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases run in the same shell, so levels and history are cleared at the start of each
        // pass.
        LevelsStore::instance().clearAll();
        levelUndoStack(shell.get()).clear();
        if (c.withLevel)
            createLevel(5020.0);
        // Measured after the level is drawn, so whatever its creation logs does not count; from
        // here on the log may not grow.
        const std::size_t logSize = logText().size();
        QSignalSpy changes(&LevelsStore::instance(), &LevelsStore::levelsChanged);
        const int revisionBefore = chart->parts().ownerInputs.levelRevision;

        if (c.redo)
            emit chart->redoRequested();
        else
            emit chart->undoRequested();

        EXPECT_EQ(changes.count(), 0);
        EXPECT_EQ(chart->parts().ownerInputs.levelRevision, revisionBefore);
        EXPECT_EQ(LevelsStore::instance().forSymbol(QStringLiteral("ES")).size(), c.withLevel ? 1 : 0);
        EXPECT_EQ(logText().size(), logSize) << logText().substr(logSize);
    }
}

TEST_F(ChartHandlersTest, AlertOfALevelConfirmedGoneIsRetired)
{
    AlertsModel* model = alertsModel();
    const int64_t gone = createLevel(5010.0);
    const int64_t kept = createLevel(5020.0);
    // The only level of its symbol, so removing it later leaves NQ without levels. That is the
    // case in which its alert has to be kept.
    const int64_t last = createLevel(18000.0, QStringLiteral("NQ"));
    AlertEntry userNote;
    userNote.symbol = QStringLiteral("ES");
    userNote.threshold = 5030.0;
    // Has the prefix of a level note but no number after it, so it names no level and must not be
    // treated as a level alert.
    userNote.note = QStringLiteral("level:abc");
    model->addAlert(userNote);

    // Removed behind the chart's back: only the store's change signal tells.
    testing_support::clearLogRing();
    initLogging();
    // Set up before the removal so that its signal cannot be missed.
    QSignalSpy told(&LevelsStore::instance(), &LevelsStore::levelsChanged);
    LevelsStore::instance().remove(gone);
    // Told once the removal is on disk.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty(); }, 5000));
    // The log ring is read before logging is shut down, and it was cleared just before the
    // removal, so the line found comes from this removal.
    const QString log = QString::fromStdString(renderLogRing().text);
    shutdownLogging();
    EXPECT_TRUE(log.contains(QStringLiteral(
        "reconcileLevelAlerts: retired 1 orphaned level alert(s) (backing level positively confirmed gone)")))
        << log.toStdString();
    // With no NQ level left, the store gives the same answer as if its levels had not been loaded,
    // so this is not taken as proof and the alert stays.
    LevelsStore::instance().remove(last);

    EXPECT_TRUE(levelAlerts(gone).isEmpty());
    EXPECT_EQ(levelAlerts(kept).size(), 1);
    EXPECT_EQ(levelAlerts(last).size(), 1) << "a symbol without levels is no proof the level is gone";
    // Runs the same check directly and expects 0 retired, so the result does not hang on the
    // signal for the NQ removal having been handled.
    EXPECT_EQ(shell->reconcileLevelAlerts(), 0);
    // The three are the alert of the level that was kept, the NQ alert and the free-text one.
    EXPECT_EQ(model->rowCount(), 3) << "free-text notes are the trader's own";
}

TEST_F(ChartHandlersTest, MuteDisarmsAndUnmuteRearmsTheSameAlert)
{
    AlertsModel* model = alertsModel();
    const int64_t id = createLevel(5020.0);
    ASSERT_EQ(levelAlerts(id).size(), 1);

    emit chart->levelMuteToggleRequested(id, true);
    EXPECT_TRUE(LevelsStore::instance().byId(id).muted);
    // Muting also clears the level's own alert flag, so that the level and its alert agree.
    EXPECT_FALSE(LevelsStore::instance().byId(id).alert_armed);
    ASSERT_EQ(levelAlerts(id).size(), 1) << "muting keeps the alert";
    EXPECT_FALSE(levelAlerts(id).first().armed);

    emit chart->levelMuteToggleRequested(id, false);
    EXPECT_FALSE(LevelsStore::instance().byId(id).muted);
    ASSERT_EQ(levelAlerts(id).size(), 1) << "unmuting re-arms, it makes none";
    EXPECT_TRUE(levelAlerts(id).first().armed);
    // Counts the rows of the whole model, so a second alert with a different note would be noticed
    // too.
    EXPECT_EQ(model->rowCount(), 1);
}

// The levels go straight into the store and therefore have no alert yet. Unmuting has to create
// one, but only for the first of the three.
TEST_F(ChartHandlersTest, UnmuteCreatesAMissingAlertOnlyForAPlainLevelOfTheChartSymbol)
{
    AlertsModel* model = alertsModel();
    LevelsStore& store = LevelsStore::instance();
    LevelObject mutedHere = plainLevel(QStringLiteral("ES"), 5020.0);
    mutedHere.muted = true;
    LevelObject mutedElsewhere = plainLevel(QStringLiteral("NQ"), 18000.0);
    mutedElsewhere.muted = true;
    // A copy of the muted ES level with another kind, so only the kind can be the reason that it
    // gets no alert.
    LevelObject mutedZone = mutedHere;
    mutedZone.kind = 3;
    const int64_t here = store.upsert(mutedHere);
    const int64_t elsewhere = store.upsert(mutedElsewhere);
    const int64_t zone = store.upsert(mutedZone);

    emit chart->levelMuteToggleRequested(here, false);
    emit chart->levelMuteToggleRequested(elsewhere, false);
    emit chart->levelMuteToggleRequested(zone, false);

    ASSERT_EQ(levelAlerts(here).size(), 1);
    EXPECT_TRUE(levelAlerts(here).first().armed);
    EXPECT_EQ(model->rowCount(), 1) << "no alert for another symbol's level or a zone";
}

// -- edits made on the chart --

TEST_F(ChartHandlersTest, ADragAndAStyleChangeOnTheChartReachTheStoreAndUndo)
{
    chart->resize(800, 600);
    QJsonArray bars;
    // Makes 120 bars one minute apart that climb by 0.25 each, so the closes run from 5000.00 to
    // 5029.75 and the price scale has a range to work with.
    for (int i = 0; i < 120; ++i) {
        const double close = 5000.0 + 0.25 * i;
        bars.append(QJsonObject{{"time", 1772718000.0 + 60.0 * i}, {"open", close - 0.25}, {"high", close + 0.5},
                                {"low", close - 0.75}, {"close", close}, {"volume", 100.0}});
    }
    SnapshotStore::instance().ingestHistory(chart->symbol(), storeTimeframeKey(chart->parts().identity.timeframe),
                                            QJsonDocument(QJsonObject{{"ohlc", bars}}).toJson(QJsonDocument::Compact));
    // Delivers the queued events now, so the history has reached the chart before the loaded bars
    // are counted.
    QCoreApplication::sendPostedEvents();
    ASSERT_GT(chart->parts().workspaceBuild.loadedBars(), 0);
    // Painting brings the price scale up to date before it is read. The level goes to the middle
    // of the shown range, rounded to a quarter: for a range of 4999.0 to 5030.3 the sum is doubled
    // to 20058.6, rounded to 20059 and divided by 4, giving 5014.75.
    chart->grab();
    // Mid-range, whatever history earlier tests left for the symbol.
    const double price
        = std::round((chart->parts().priceScale.displayLow() + chart->parts().priceScale.displayHigh()) * 2) / 4;
    // Without its alert: an alert line at the level's price would take the click.
    LevelObject unalerted = plainLevel(QStringLiteral("ES"), price);
    unalerted.alert_armed = false;
    emit chart->levelCreateRequested(unalerted);
    const QList<LevelObject> created = LevelsStore::instance().forSymbol(QStringLiteral("ES"));
    const int64_t id = created.isEmpty() ? 0 : created.last().id;
    ASSERT_GT(id, 0);
    // Painted again with the new level, so the geometry used for the click belongs to a frame that
    // contains it.
    chart->grab();
    const ChartViewport shown = chart->viewport(chart->parts().timeScale.view(), chart->parts().priceScale.displayLow(),
                                                chart->parts().priceScale.displayHigh());
    // A point on the level's line, 100 pixels in from the left edge of the plot. The half pixel
    // puts it in the middle of a pixel row instead of on the border between two.
    const QPointF at(chart->parts().plotGeometry.left + 100, std::round(shown.priceToY(price)) + 0.5);
    // Sends one mouse event to the chart. The held buttons are the state after the event: a press
    // includes its button, a release no longer does, and a move names no button of its own but
    // reports the left one as held.
    const auto send = [this](QEvent::Type type, const QPointF& pos, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, pos, chart->mapToGlobal(pos), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(chart, &event);
    };
    // The first click only selects the level. The drag starts with a second press on the level
    // that is now selected.
    send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(chart->parts().drawingSelection.primary(), id);
    send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    // Screen coordinates grow downwards, so 40 pixels more in y means a lower price.
    send(QEvent::MouseMove, at + QPointF(0, 40), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at + QPointF(0, 40), Qt::LeftButton, Qt::NoButton);

    const double moved = LevelsStore::instance().byId(id).price1;
    EXPECT_LT(moved, price) << "dragged down, stored lower";
    ASSERT_EQ(chart->parts().ownerInputs.levels.size(), 1);
    EXPECT_DOUBLE_EQ(chart->parts().ownerInputs.levels.first().price1, moved) << "the chart is handed the stored level";

    QMenu menu;
    ChartDrawingStyleMenu::fill(menu, chart->parts().ownerInputs.levels.first(), chart->parts().drawingSelection);
    QAction* width = nullptr;
    // Walks through the menu by its titles, Style and then Line Width, to find the 3 px entry. It
    // depends on these English texts, and the pointer stays null if one of them changes.
    for (QAction* style : menu.actions()) {
        if (!style->menu() || style->menu()->title() != QStringLiteral("Style"))
            continue;
        for (QAction* sub : style->menu()->actions()) {
            if (sub->menu() && sub->menu()->title() == QStringLiteral("Line Width")) {
                for (QAction* choice : sub->menu()->actions()) {
                    if (choice->text() == QStringLiteral("3 px"))
                        width = choice;
                }
            }
        }
    }
    ASSERT_NE(width, nullptr);
    chart->steer().drawingStyleMenu.choose(chart->parts().ownerInputs.levels.first(), width,
                                           chart->parts().drawingSelection, chart->parts().ownerInputs.levels);
    EXPECT_EQ(LevelsStore::instance().byId(id).line_width, 3);
    // The style change must build on the level as dragged. Saving an older copy along with the new
    // width would put the price back.
    EXPECT_DOUBLE_EQ(LevelsStore::instance().byId(id).price1, moved);

    // The steps come off in reverse order, the width first and then the drag. A width of 0 is what
    // the level had before a style was chosen.
    emit chart->undoRequested();
    EXPECT_EQ(LevelsStore::instance().byId(id).line_width, 0);
    emit chart->undoRequested();
    EXPECT_DOUBLE_EQ(LevelsStore::instance().byId(id).price1, price) << "the drag is undone too";
}

// -- price alerts asked for by the trader --

struct RefusedAlertCase {
    const char* name;
    const char* symbol;
    double price;
};

class RefusedPriceAlertTest : public ChartHandlersTest, public ::testing::WithParamInterface<RefusedAlertCase> {};

// Calls the shell directly with input that cannot make an alert. The refusal has to come before
// any side effect, so no panel may open and nothing may be spoken.
TEST_P(RefusedPriceAlertTest, AddsNothingAndOpensNoPanel)
{
    const RefusedAlertCase& c = GetParam();
    testing_support::SquawkTestRig squawk;
    EXPECT_FALSE(shell->armPriceAlert(QLatin1String(c.symbol), c.price, true));
    EXPECT_EQ(shell->marketDockState->alertsWindow, nullptr);
    EXPECT_TRUE(squawk.drain().isEmpty());
}

// Spaces alone count as no symbol. The value that is not a number needs a check that catches it,
// because comparing it with 0 is false both ways.
INSTANTIATE_TEST_SUITE_P(Asks, RefusedPriceAlertTest,
                         ::testing::Values(RefusedAlertCase{"emptySymbol", "", 5000.0},
                                           RefusedAlertCase{"blankSymbol", "  ", 5000.0},
                                           RefusedAlertCase{"zeroPrice", "ES", 0.0},
                                           RefusedAlertCase{"negativePrice", "ES", -2.0},
                                           RefusedAlertCase{"nanPrice", "ES",
                                                            std::numeric_limits<double>::quiet_NaN()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChartHandlersTest, PriceAlertOpensThePanelIsOneShotAndIsReadBack)
{
    // Set up before the alert is armed, so that the spoken confirmation is captured.
    testing_support::SquawkTestRig squawk;
    ASSERT_EQ(shell->marketDockState->alertsWindow, nullptr);

    ASSERT_TRUE(shell->armPriceAlert(QStringLiteral("ES"), 5010.5, true));

    ASSERT_NE(shell->marketDockState->alertsWindow, nullptr) << "the Alerts dock opens for the first alert";
    const auto& entries = shell->marketDockState->alertsWindow->model()->entries();
    ASSERT_EQ(entries.size(), 1u);
    const AlertEntry& entry = entries.front();
    EXPECT_EQ(entry.op, AlertEntry::Above);
    EXPECT_DOUBLE_EQ(entry.threshold, 5010.5);
    EXPECT_TRUE(entry.armed);
    EXPECT_FALSE(entry.fired);
    // No cooldown, together with the empty note, sets this alert apart from one that repeats or
    // belongs to a level.
    EXPECT_EQ(entry.cooldown_secs, 0);
    EXPECT_EQ(entry.timeframe, QStringLiteral("1D"));
    EXPECT_TRUE(entry.note.isEmpty());
    EXPECT_FALSE(entry.id.isEmpty());
    EXPECT_TRUE(entry.created.isValid());
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Alert armed: ES >= 5010.50"));

    // The price is spoken in pairs of digits and the decimals one by one: 5010.50 becomes fifty,
    // ten, point, five, zero.
    EXPECT_EQ(squawk.drain(), QStringList{QStringLiteral("Alert set — ES fifty ten point five zero.")});
}

// Symbols are compared by their root and without regard to letter case. Each way round is tried: a
// contract's alert on the root's chart, then the root's alert on the contract's chart.
TEST_F(ChartHandlersTest, AlertLinesMatchTheContractAndItsRootEitherWay)
{
    AlertsModel* model = alertsModel();
    const auto add = [&](const char* id, const char* symbol) {
        AlertEntry entry;
        entry.id = QLatin1String(id);
        entry.symbol = QLatin1String(symbol);
        entry.threshold = 5000.0;
        model->addAlert(entry);
    };
    add("lower", "es");
    add("contract", "ESZ5");
    add("other", "NQZ5");

    QStringList drawn;
    for (const ChartAlertLine& line : chart->parts().overlays.trading.alertLines())
        drawn << line.id;
    drawn.sort();
    EXPECT_EQ(drawn, (QStringList{QStringLiteral("contract"), QStringLiteral("lower")}));

    shell->symbolBus->setSymbol(QStringLiteral("ESZ5"));
    drawn.clear();
    for (const ChartAlertLine& line : chart->parts().overlays.trading.alertLines())
        drawn << line.id;
    drawn.sort();
    EXPECT_EQ(drawn, (QStringList{QStringLiteral("contract"), QStringLiteral("lower")}))
        << "an alert on the root shows on a chart of its contract";
}

// -- level alerts --

TEST_F(ChartHandlersTest, ANewAlertedLevelOpensTheAlertsPanelForItsAlert)
{
    ASSERT_EQ(shell->marketDockState->alertsWindow, nullptr);
    const int64_t id = createLevel(5020.0);
    ASSERT_GT(id, 0);
    ASSERT_NE(shell->marketDockState->alertsWindow, nullptr);
    EXPECT_EQ(levelAlerts(id).size(), 1);
}

// Each case spoils one property of a level that would otherwise get an alert, so each condition is
// tested alone.
struct UnalertedLevelCase {
    const char* name;
    int32_t kind;
    double price;
    bool alertFlag;
    bool muted;
};

class UnalertedLevelTest : public ChartHandlersTest, public ::testing::WithParamInterface<UnalertedLevelCase> {};

TEST_P(UnalertedLevelTest, GetsNoAlert)
{
    const UnalertedLevelCase& c = GetParam();
    AlertsModel* model = alertsModel();
    LevelObject level = plainLevel(QStringLiteral("ES"), c.price);
    // The level never goes through the store, which would normally number it, so it gets an id by
    // hand.
    level.id = 41;
    level.kind = c.kind;
    level.alert_armed = c.alertFlag;
    level.muted = c.muted;
    shell->armLevelAlert(level);
    EXPECT_EQ(model->rowCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, UnalertedLevelTest,
                         ::testing::Values(UnalertedLevelCase{"zone", LevelObject::kZone, 5000.0, true, false},
                                           UnalertedLevelCase{"note", LevelObject::kNote, 5000.0, true, false},
                                           UnalertedLevelCase{"noPrice", LevelObject::kPlainLevel, 0.0, true, false},
                                           UnalertedLevelCase{"flagOff", LevelObject::kPlainLevel, 5000.0, false,
                                                              false},
                                           UnalertedLevelCase{"muted", LevelObject::kPlainLevel, 5000.0, true,
                                                              true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Level 5 has two alerts and level 50 has one. The shared first digits would catch a comparison
// that looks only at the start of the note.
TEST_F(ChartHandlersTest, DroppingALevelsAlertsTouchesOnlyItsOwnKey)
{
    AlertsModel* model = alertsModel();
    const auto add = [&](const char* note) {
        AlertEntry entry;
        entry.symbol = QStringLiteral("ES");
        entry.threshold = 5000.0;
        entry.note = QLatin1String(note);
        model->addAlert(entry);
    };
    add("level:5");
    add("level:50");
    add("level:5");

    // True only disarms the alerts of the level and keeps their rows, while false removes the
    // rows.
    shell->dropLevelAlerts(5, true);
    ASSERT_EQ(model->rowCount(), 3) << "disarming keeps the rows";
    // Checks both directions at once: the rows of level 5 must be disarmed and the row of level 50
    // must still be armed.
    for (const AlertEntry& entry : model->entries())
        EXPECT_EQ(entry.armed, entry.note == QStringLiteral("level:50")) << entry.note.toStdString();

    shell->dropLevelAlerts(5, false);
    // Both rows of level 5 go, not just the first one found, so one of the three is left.
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->entries().front().note, QStringLiteral("level:50"));
}

} // namespace
} // namespace veltrane
