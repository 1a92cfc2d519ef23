// The desktop's Rithmic callers over a real engine handle: the engine's exports check
// each request and put the command on the plant's queue, where these tests read it
// as the plant's driver would.
#include "brokers/BackfillWindow.h"
#include "brokers/RithmicSession.h"

#include "BrokersTestApp.h"
#include "RithmicTestHandle.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <variant>
#include <vector>

namespace veltrane {
namespace {

using ffi::rithmic::BarType;
using ffi::rithmic::HistoryPlantCommand;
using ffi::rithmic::ManualReconnect;
using ffi::rithmic::RequestBars;
using ffi::rithmic::TickerPlantCommand;
using ffi::rithmic::TickerSubscribe;
using ffi::rithmic::TickerUnsubscribe;
using ffi::rithmic::testing::RithmicTestHandle;

// Takes commands until the queue yields none, keeping their order. The queue is left empty, so a
// second drain would show only what was added in between.
template <class Command>
std::vector<Command> drainPlant(const std::shared_ptr<ffi::rithmic::CommandQueue<Command>>& queue)
{
    std::vector<Command> commands;
    while (auto command = queue->take())
        commands.push_back(std::move(*command));
    return commands;
}

// The windows under test are widgets, and Qt needs a QApplication before a widget is built.
class RithmicSessionCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApp(); }
};

TEST_F(RithmicSessionCommandsTest, TheBackfillWindowsRequestReachesTheHistoryPlant)
{
    // The session holds the engine's handle and the window holds the session, so they are declared
    // in that order and destroyed in reverse.
    RithmicTestHandle engine;
    RithmicSession session(RithmicSessionConfig{}, engine.get());
    BackfillWindow window(&session);
    // The window trims and upper-cases the symbol, so " esm6 " is queued as "ESM6"; the cleared
    // exchange field is queued as "CME".
    window.symbolEdit->setText(QStringLiteral(" esm6 "));
    window.exchangeEdit->clear();
    window.barTypeCombo->setCurrentText(QStringLiteral("daily"));
    window.periodSpin->setValue(2);
    window.countSpin->setValue(50);
    window.onRequestBars();
    EXPECT_EQ(window.statusLabel->text(), QString::fromUtf8("Requested — awaiting bars"));

    const std::vector<HistoryPlantCommand> queued = drainPlant(engine.handle().history.sender);
    ASSERT_EQ(queued.size(), 1u);
    // The queue holds a variant, and get_if gives null for another kind of command; the assert has
    // to come before the fields are read.
    const auto* bars = std::get_if<RequestBars>(&queued[0]);
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->symbol, "ESM6");
    EXPECT_EQ(bars->exchange, "CME");
    EXPECT_EQ(bars->barType, BarType::Daily);
    EXPECT_EQ(bars->barTypePeriod, 2);
    // Bars are addressed backwards from the newest: a count of 50 becomes the range -50 to 0.
    EXPECT_EQ(bars->startIndex, -50);
    EXPECT_EQ(bars->finishIndex, 0);
}

// Every bar type the window offers is one the engine takes.
TEST_F(RithmicSessionCommandsTest, EveryBarTypeOfTheWindowIsAccepted)
{
    RithmicTestHandle engine;
    RithmicSession session(RithmicSessionConfig{}, engine.get());
    BackfillWindow window(&session);
    window.symbolEdit->setText(QStringLiteral("NQM6"));
    // With an empty combo box the loop would check nothing and the test would still pass.
    ASSERT_GT(window.barTypeCombo->count(), 0);
    for (int i = 0; i < window.barTypeCombo->count(); ++i) {
        window.barTypeCombo->setCurrentIndex(i);
        window.onRequestBars();
        EXPECT_EQ(window.statusLabel->text(), QString::fromUtf8("Requested — awaiting bars"))
            << window.barTypeCombo->currentText().toStdString();
    }
    // The queue is drained only once, after the loop, so its size must equal the number of bar
    // types offered.
    EXPECT_EQ(drainPlant(engine.handle().history.sender).size(), static_cast<std::size_t>(window.barTypeCombo->count()));
}

TEST_F(RithmicSessionCommandsTest, ARefusedRequestShowsTheEnginesReason)
{
    // The third flag is the history plant; with it off, the engine refuses the request and the
    // window has to show why.
    RithmicTestHandle engine(RithmicTestHandle::Plants{true, true, false, true, true});
    RithmicSession session(RithmicSessionConfig{}, engine.get());
    BackfillWindow window(&session);
    window.symbolEdit->setText(QStringLiteral("ESM6"));
    window.onRequestBars();
    // The label is the session's last error behind "Request failed: ", so both texts change
    // together if the engine's wording does.
    EXPECT_EQ(window.statusLabel->text(),
              QStringLiteral("Request failed: veltrane_rithmic_history_request_bars: Rithmic History plant not "
                             "configured"));
    EXPECT_EQ(session.lastError(),
              QStringLiteral("veltrane_rithmic_history_request_bars: Rithmic History plant not configured"));
}

TEST_F(RithmicSessionCommandsTest, TickerSubscriptionsGoAsGivenAndInOrder)
{
    RithmicTestHandle engine;
    RithmicSession session(RithmicSessionConfig{}, engine.get());
    EXPECT_TRUE(session.subscribeTicker(QStringLiteral("ESM6"), QStringLiteral("CME")));
    EXPECT_TRUE(session.unsubscribeTicker(QStringLiteral("ESM6"), QStringLiteral("CME")));
    // An empty symbol is refused before anything is queued, which is why three calls leave two
    // commands below.
    EXPECT_FALSE(session.subscribeTicker(QString(), QStringLiteral("CME")));
    EXPECT_EQ(session.lastError(),
              QStringLiteral("veltrane_rithmic_ticker_subscribe: ticker_subscribe: symbol required and non-empty"));

    const std::vector<TickerPlantCommand> queued = drainPlant(engine.handle().ticker.sender);
    ASSERT_EQ(queued.size(), 2u);
    const auto* subscribe = std::get_if<TickerSubscribe>(&queued[0]);
    ASSERT_NE(subscribe, nullptr);
    EXPECT_EQ(subscribe->symbol, "ESM6");
    EXPECT_EQ(subscribe->exchange, "CME");
    EXPECT_TRUE(std::holds_alternative<TickerUnsubscribe>(queued[1]));
}

// A plant that is not configured refuses its reconnect; the others still take theirs.
TEST_F(RithmicSessionCommandsTest, EachReconnectReachesItsOwnPlant)
{
    // The fourth flag is the PnL plant, the one left out here.
    RithmicTestHandle engine(RithmicTestHandle::Plants{true, true, true, false, true});
    RithmicSession session(RithmicSessionConfig{}, engine.get());
    EXPECT_TRUE(session.reconnect());
    EXPECT_FALSE(session.pnlReconnect());
    // Read straight after the refused call, before the later reconnects can affect the last error.
    EXPECT_EQ(session.lastError(), QStringLiteral("veltrane_rithmic_pnl_reconnect: Rithmic PnL plant not configured"));
    EXPECT_TRUE(session.tickerReconnect());
    EXPECT_TRUE(session.historyReconnect());

    // ManualReconnect is the same type for each plant, so the command alone doesn't tell where it
    // was meant to go. Finding exactly one in each queue shows that none was sent to a neighbour,
    // and that the PnL refusal did not stop the calls after it.
    const auto orders = engine.drainOrders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<ManualReconnect>(orders[0]));
    const auto ticker = drainPlant(engine.handle().ticker.sender);
    ASSERT_EQ(ticker.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<ManualReconnect>(ticker[0]));
    const auto history = drainPlant(engine.handle().history.sender);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<ManualReconnect>(history[0]));
}

} // namespace
} // namespace veltrane
