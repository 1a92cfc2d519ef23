#include "RithmicTestHandle.h"
#include "rithmic/PlantCommands.h"
#include "rithmic/RithmicHandle.h"

#include "veltrane/boundary.h"
#include "veltrane/orders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace {

using veltrane::ffi::rithmic::BarType;
using veltrane::ffi::rithmic::HistoryPlantCommand;
using veltrane::ffi::rithmic::ManualReconnect;
using veltrane::ffi::rithmic::OrderPlantCommand;
using veltrane::ffi::rithmic::PnlPlantCommand;
using veltrane::ffi::rithmic::RequestBars;
using veltrane::ffi::rithmic::TickerPlantCommand;
using veltrane::ffi::rithmic::TickerSubscribe;
using veltrane::ffi::rithmic::TickerUnsubscribe;
using veltrane::ffi::rithmic::testing::RithmicTestHandle;

std::string lastError() { return veltrane_last_error(); }

template <class Command>
std::vector<Command> drain(const std::shared_ptr<veltrane::ffi::rithmic::CommandQueue<Command>>& queue) {
    std::vector<Command> commands;
    while (auto command = queue->take()) commands.push_back(std::move(*command));
    return commands;
}

// How many manual reconnects each plant's queue holds, in the order ticker, order, history, PnL.
std::vector<std::size_t> reconnectsQueued(RithmicHandle& handle) {
    const auto count = [](const auto& commands) {
        std::size_t n = 0;
        for (const auto& command : commands) n += std::holds_alternative<ManualReconnect>(command) ? 1 : 0;
        return n;
    };
    return {handle.ticker.sender ? count(drain(handle.ticker.sender)) : 0,
            handle.order.sender ? count(drain(handle.order.sender)) : 0,
            handle.history.sender ? count(drain(handle.history.sender)) : 0,
            handle.pnl.sender ? count(drain(handle.pnl.sender)) : 0};
}

struct ReconnectCase {
    const char* name;
    int32_t (*call)(RithmicHandle*);
    std::vector<std::size_t> queued;  // ticker, order, history, PnL
    RithmicTestHandle::Plants without;
    const char* absentText;
    const char* droppedText;
};

const std::vector<ReconnectCase>& reconnectCases() {
    static const std::vector<ReconnectCase> cases = {
        {"order", &veltrane_rithmic_reconnect, {0, 1, 0, 0}, {true, false, true, true, true},
         "Rithmic handle is shut down", "driver task has exited; manual reconnect dropped"},
        {"pnl", &veltrane_rithmic_pnl_reconnect, {0, 0, 0, 1}, {true, true, true, false, true},
         "Rithmic PnL plant not configured", "PnL driver task has exited; manual reconnect dropped"},
        {"ticker", &veltrane_rithmic_ticker_reconnect, {1, 0, 0, 0}, {false, true, true, true, true},
         "Rithmic Ticker plant not configured", "ticker driver task has exited; reconnect dropped"},
        {"history", &veltrane_rithmic_history_reconnect, {0, 0, 1, 0}, {true, true, false, true, true},
         "Rithmic History plant not configured", "history driver task has exited; reconnect dropped"},
    };
    return cases;
}

TEST(RithmicPlantCommandsTest, ReconnectQueuesOnItsOwnPlantOnly) {
    for (const ReconnectCase& c : reconnectCases()) {
        SCOPED_TRACE(c.name);
        RithmicTestHandle handle;
        EXPECT_EQ(c.call(handle.get()), 0);
        EXPECT_EQ(reconnectsQueued(handle.handle()), c.queued);
    }
}

TEST(RithmicPlantCommandsTest, ReconnectRefusalsCarryThePlantsText) {
    for (const ReconnectCase& c : reconnectCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(nullptr), 1);

        RithmicTestHandle unconfigured(c.without);
        EXPECT_EQ(c.call(unconfigured.get()), 4);
        EXPECT_EQ(lastError(), c.absentText);

        // The driver exits: every plant's queue closes and the command is dropped.
        RithmicTestHandle exited;
        RithmicHandle& h = exited.handle();
        h.ticker.sender->close();
        h.order.sender->close();
        h.history.sender->close();
        h.pnl.sender->close();
        EXPECT_EQ(c.call(exited.get()), 100);
        EXPECT_EQ(lastError(), c.droppedText);
    }
}

struct RequestCase {
    const char* name;
    std::string json;
    int32_t result;
    std::string error;  // last error when the result is neither 0 nor 1
};

TEST(RithmicPlantCommandsTest, TickerSubscribeChecksItsRequest) {
    const std::vector<RequestCase> cases = {
        {"unchanged texts", R"({"symbol":" ESZ6","exchange":"CME "})", 0, ""},
        {"empty symbol", R"({"symbol":"","exchange":"CME"})", 3, "ticker_subscribe: symbol required and non-empty"},
        {"empty exchange", R"({"symbol":"ESZ6","exchange":""})", 3,
         "ticker_subscribe: exchange required and non-empty"},
        {"control byte", "{\"symbol\":\"ES\\nZ6\",\"exchange\":\"CME\"}", 3,
         "ticker_subscribe: symbol contains a control byte"},
        {"missing symbol", R"({"exchange":"CME"})", 3, "ticker_subscribe: symbol required and non-empty"},
        {"symbol a number", R"({"symbol":5,"exchange":"CME"})", 3, "ticker_subscribe: symbol required and non-empty"},
        {"an array, not an object", R"(["ESZ6","CME"])", 3, "ticker_subscribe: symbol required and non-empty"},
        {"a string, not an object", R"("ESZ6")", 3, "ticker_subscribe: symbol required and non-empty"},
        {"key spelled in another case", R"({"Symbol":"ESZ6","exchange":"CME"})", 3,
         "ticker_subscribe: symbol required and non-empty"},
        {"not JSON", "symbol=ES", 9, "ticker_subscribe JSON parse error: "},
        {"trailing text", R"({"symbol":"ESZ6","exchange":"CME"} x)", 9, "ticker_subscribe JSON parse error: "},
        {"not UTF-8", "{\"symbol\":\"\xff\",\"exchange\":\"CME\"}", 2, "request_json is not valid UTF-8"},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        RithmicTestHandle handle;
        const int32_t result = veltrane_rithmic_ticker_subscribe(handle.get(), c.json.c_str());
        EXPECT_EQ(result, c.result);
        const auto queued = drain(handle.handle().ticker.sender);
        if (result != 0) {
            EXPECT_EQ(lastError().substr(0, c.error.size()), c.error);
            EXPECT_TRUE(queued.empty());
            continue;
        }
        ASSERT_EQ(queued.size(), 1u);
        const auto* subscribe = std::get_if<TickerSubscribe>(&queued[0]);
        ASSERT_NE(subscribe, nullptr);
        EXPECT_EQ(subscribe->symbol, " ESZ6");
        EXPECT_EQ(subscribe->exchange, "CME ");
    }
}

TEST(RithmicPlantCommandsTest, TickerUnsubscribeAndItsRefusals) {
    RithmicTestHandle handle;
    ASSERT_EQ(veltrane_rithmic_ticker_unsubscribe(handle.get(), R"({"symbol":"NQZ6","exchange":"CME"})"), 0);
    const auto queued = drain(handle.handle().ticker.sender);
    ASSERT_EQ(queued.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<TickerUnsubscribe>(queued[0]));
    EXPECT_EQ(std::get<TickerUnsubscribe>(queued[0]).symbol, "NQZ6");

    EXPECT_EQ(veltrane_rithmic_ticker_unsubscribe(handle.get(), R"({"symbol":"","exchange":"CME"})"), 3);
    EXPECT_EQ(lastError(), "ticker_unsubscribe: symbol required");
    EXPECT_EQ(veltrane_rithmic_ticker_unsubscribe(handle.get(), R"({"symbol":5,"exchange":"CME"})"), 3);
    EXPECT_EQ(lastError(), "ticker_unsubscribe: symbol required");
    EXPECT_EQ(veltrane_rithmic_ticker_unsubscribe(handle.get(), R"({"symbol":"ES","exchange":true})"), 3);
    EXPECT_EQ(lastError(), "ticker_unsubscribe: exchange required");
    EXPECT_EQ(veltrane_rithmic_ticker_unsubscribe(handle.get(), "[1,"), 9);
    EXPECT_EQ(lastError().rfind("ticker_unsubscribe JSON parse error: ", 0), 0u);
    EXPECT_TRUE(drain(handle.handle().ticker.sender).empty());
    EXPECT_EQ(veltrane_rithmic_ticker_unsubscribe(handle.get(), nullptr), 1);
    EXPECT_EQ(veltrane_rithmic_ticker_unsubscribe(nullptr, R"({"symbol":"ES","exchange":"CME"})"), 1);

    RithmicTestHandle noTicker(RithmicTestHandle::Plants{false, true, true, true, true});
    EXPECT_EQ(veltrane_rithmic_ticker_subscribe(noTicker.get(), R"({"symbol":"ES","exchange":"CME"})"), 4);
    EXPECT_EQ(lastError(), "Rithmic Ticker plant not configured");

    handle.handle().ticker.sender->close();
    EXPECT_EQ(veltrane_rithmic_ticker_unsubscribe(handle.get(), R"({"symbol":"ES","exchange":"CME"})"), 100);
    EXPECT_EQ(lastError(), "ticker driver task has exited; unsubscribe dropped");
    EXPECT_EQ(veltrane_rithmic_ticker_subscribe(handle.get(), R"({"symbol":"ES","exchange":"CME"})"), 100);
    EXPECT_EQ(lastError(), "ticker driver task has exited; subscribe dropped");
}

struct BarsCase {
    const char* name;
    std::string json;
    int32_t result;
    std::string error;
    BarType barType = BarType::Minute;
    int32_t period = 1;
    int32_t start = -500;
    int32_t finish = 0;
};

TEST(RithmicPlantCommandsTest, HistoryBarRequestsReadTheirMembers) {
    const std::string base = R"("symbol":"ESZ6","exchange":"CME")";
    const std::vector<BarsCase> cases = {
        {"defaults", "{" + base + "}", 0, "", BarType::Minute, 1, -500, 0},
        {"count wins over indexes", "{" + base + R"(,"count":120,"start_index":-9,"finish_index":-1})", 0, "",
         BarType::Minute, 1, -120, 0},
        {"indexes", "{" + base + R"(,"bar_type":"day","start_index":-30,"finish_index":-2})", 0, "", BarType::Daily,
         1, -30, -2},
        {"second", "{" + base + R"(,"bar_type":"second","bar_type_period":15})", 0, "", BarType::Second, 15},
        {"min", "{" + base + R"(,"bar_type":"min","bar_type_period":5})", 0, "", BarType::Minute, 5},
        {"week", "{" + base + R"(,"bar_type":"weekly"})", 0, "", BarType::Weekly},
        {"bar type in mixed case", "{" + base + R"(,"bar_type":"Min"})", 0, "", BarType::Minute},
        {"DAILY upper case", "{" + base + R"(,"bar_type":"DAILY"})", 0, "", BarType::Daily},
        {"bar type a number", "{" + base + R"(,"bar_type":7})", 0, "", BarType::Minute},
        {"unknown bar type", "{" + base + R"(,"bar_type":"hour"})", 3, "history_request_bars: invalid bar_type hour"},
        {"unknown bar type keeps its case", "{" + base + R"(,"bar_type":"HOUR"})", 3,
         "history_request_bars: invalid bar_type HOUR"},
        {"period 0", "{" + base + R"(,"bar_type_period":0})", 3, "history_request_bars: bar_type_period must be > 0"},
        {"period negative", "{" + base + R"(,"bar_type_period":-3})", 3,
         "history_request_bars: bar_type_period must be > 0"},
        {"period as text is absent", "{" + base + R"(,"bar_type_period":"5"})", 0, "", BarType::Minute, 1},
        {"count 0", "{" + base + R"(,"count":0})", 3, "history_request_bars: count must be > 0"},
        {"count negative", "{" + base + R"(,"count":-4})", 3, "history_request_bars: count must be > 0"},
        {"count with a fraction is absent", "{" + base + R"(,"count":10.0,"start_index":-40,"finish_index":-1})", 0,
         "", BarType::Minute, 1, -40, -1},
        {"count with a fraction, default range", "{" + base + R"(,"count":10.0})", 0, "", BarType::Minute, 1, -500, 0},
        {"count past 64 bits is absent", "{" + base + R"(,"count":18446744073709551615})", 0, "", BarType::Minute, 1,
         -500, 0},
        {"count keeps its low 32 bits", "{" + base + R"(,"count":4294967306})", 0, "", BarType::Minute, 1, -10, 0},
        {"count whose low 32 bits are not positive", "{" + base + R"(,"count":4294967296})", 3,
         "history_request_bars: count must be > 0"},
        {"indexes keep their low 32 bits", "{" + base + R"(,"start_index":-4294967297,"finish_index":4294967296})",
         0, "", BarType::Minute, 1, -1, 0},
        {"repeated key, last wins", R"({"symbol":"NQZ6","symbol":"ESZ6","exchange":"CME"})", 0, ""},
        {"symbol missing", R"({"exchange":"CME"})", 3, "history_request_bars: symbol required and non-empty"},
        {"an array, not an object", R"(["ESZ6","CME"])", 3, "history_request_bars: symbol required and non-empty"},
        {"empty exchange", R"({"symbol":"ESZ6","exchange":""})", 3,
         "history_request_bars: exchange required and non-empty"},
        {"symbol check first", R"({"symbol":"","exchange":"","bar_type":"hour","count":0})", 3,
         "history_request_bars: symbol required and non-empty"},
        {"bar type before period", "{" + base + R"(,"bar_type":"tick","bar_type_period":0})", 3,
         "history_request_bars: invalid bar_type tick"},
        {"not JSON", "{" + base, 9, "history_request_bars JSON parse error: "},
    };
    for (const BarsCase& c : cases) {
        SCOPED_TRACE(c.name);
        RithmicTestHandle handle;
        EXPECT_EQ(veltrane_rithmic_history_request_bars(handle.get(), c.json.c_str()), c.result);
        const auto queued = drain(handle.handle().history.sender);
        if (c.result != 0) {
            EXPECT_EQ(lastError().substr(0, c.error.size()), c.error);
            EXPECT_TRUE(queued.empty());
            continue;
        }
        ASSERT_EQ(queued.size(), 1u);
        const auto* bars = std::get_if<RequestBars>(&queued[0]);
        ASSERT_NE(bars, nullptr);
        EXPECT_EQ(bars->symbol, "ESZ6");
        EXPECT_EQ(bars->exchange, "CME");
        EXPECT_EQ(bars->barType, c.barType);
        EXPECT_EQ(bars->barTypePeriod, c.period);
        EXPECT_EQ(bars->startIndex, c.start);
        EXPECT_EQ(bars->finishIndex, c.finish);
    }

    RithmicTestHandle noHistory(RithmicTestHandle::Plants{true, true, false, true, true});
    EXPECT_EQ(veltrane_rithmic_history_request_bars(noHistory.get(), ("{" + base + "}").c_str()), 4);
    EXPECT_EQ(lastError(), "Rithmic History plant not configured");
    // The plant is looked at only after the checks.
    EXPECT_EQ(veltrane_rithmic_history_request_bars(noHistory.get(), ("{" + base + R"(,"count":0})").c_str()), 3);
    EXPECT_EQ(lastError(), "history_request_bars: count must be > 0");

    RithmicTestHandle exited;
    exited.handle().history.sender->close();
    EXPECT_EQ(veltrane_rithmic_history_request_bars(exited.get(), ("{" + base + "}").c_str()), 100);
    EXPECT_EQ(lastError(), "history driver task has exited; bar request dropped");
    EXPECT_EQ(veltrane_rithmic_history_request_bars(nullptr, ("{" + base + "}").c_str()), 1);
    EXPECT_EQ(veltrane_rithmic_history_request_bars(exited.get(), nullptr), 1);
}

TEST(RithmicPlantCommandsTest, TickerCommandsReachTheDriverInTheOrderQueued) {
    RithmicTestHandle handle;
    ASSERT_EQ(veltrane_rithmic_ticker_subscribe(handle.get(), R"({"symbol":"ESZ6","exchange":"CME"})"), 0);
    ASSERT_EQ(veltrane_rithmic_ticker_reconnect(handle.get()), 0);
    ASSERT_EQ(veltrane_rithmic_ticker_unsubscribe(handle.get(), R"({"symbol":"ESZ6","exchange":"CME"})"), 0);
    const auto queued = drain(handle.handle().ticker.sender);
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<TickerSubscribe>(queued[0]));
    EXPECT_TRUE(std::holds_alternative<ManualReconnect>(queued[1]));
    EXPECT_TRUE(std::holds_alternative<TickerUnsubscribe>(queued[2]));
}

}  // namespace
