// The IBKR subscribe functions' checks and queueing, on a handle whose
// drivers are not running: the queued commands are read straight back.
#include "veltrane/brokers.h"

#include "EventRecorder.h"
#include "ibkr/IbkrEvents.h"
#include "ibkr/IbkrHandle.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace {

using namespace veltrane;
using namespace veltrane::ffi;

struct IdleHandle {
    IbkrHandle handle;
    IdleHandle() {
        handle.status = std::make_shared<IbkrStatusCell>(IbkrStatus::Connected);
        handle.depthCommands = std::make_shared<DepthCommandQueue>();
        handle.depthLoop = std::make_shared<net::EventLoop>();
        handle.optionsCommands = std::make_shared<OptionsCommandQueue>();
        handle.optionsLoop = std::make_shared<net::EventLoop>();
    }
    std::optional<DepthCommand> nextDepth() { return handle.depthCommands->tryTake(); }
    std::optional<OptionsCommand> nextOptions() {
        OptionsCommand command;
        if (handle.optionsCommands->receive(std::chrono::steady_clock::now(), command) !=
            OptionsCommandQueue::Wait::Command)
            return std::nullopt;
        return command;
    }
};

struct DepthCase {
    const char* name;
    const char* request;
    int32_t code;
    std::string error;  // the last error's start; on 0 the queued command's symbol, conid and exchange
    std::string symbol;
    int64_t conid = 0;
    std::optional<std::string> exchange;
};

DepthCase queued(const char* name, const char* request, std::string symbol, int64_t conid,
                 std::optional<std::string> exchange) {
    return DepthCase{name, request, 0, "", std::move(symbol), conid, std::move(exchange)};
}
DepthCase refused(const char* name, const char* request, int32_t code, std::string error) {
    return DepthCase{name, request, code, std::move(error), "", 0, std::nullopt};
}

const std::string kConidRequired =
    "subscribe_depth: conid required (or pass a known equity symbol so it can be resolved)";
const std::string kSymbolRequired = "subscribe_depth: symbol required and non-empty";

class IbkrSubscribeDepthTest : public ::testing::TestWithParam<DepthCase> {};

TEST_P(IbkrSubscribeDepthTest, ChecksTheRequestAndQueuesTheResolvedCommand) {
    const DepthCase& c = GetParam();
    IdleHandle idle;
    EXPECT_EQ(veltrane_ibkr_subscribe_depth(&idle.handle, c.request), c.code);
    auto queued = idle.nextDepth();
    if (c.code != 0) {
        EXPECT_EQ(std::string(veltrane_last_error()).substr(0, c.error.size()), c.error);
        EXPECT_FALSE(queued.has_value());
        return;
    }
    ASSERT_TRUE(queued.has_value());
    const auto* subscribe = std::get_if<DepthSubscribe>(&*queued);
    ASSERT_NE(subscribe, nullptr);
    EXPECT_EQ(subscribe->symbol, c.symbol);
    EXPECT_EQ(subscribe->conid, c.conid);
    EXPECT_EQ(subscribe->exchange, c.exchange);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, IbkrSubscribeDepthTest,
    ::testing::Values(
        queued("ConidAndExchange", R"({"symbol":"ES","conid":495512563,"exchange":"CME"})", "ES", 495512563, "CME"),
        queued("KnownEquityResolvesTheConid", R"({"symbol":"AAPL","exchange":"SMART"})", "AAPL", 265598, "SMART"),
        queued("OneLetterKnownEquity", R"({"symbol":"V"})", "V", 81774538, std::nullopt),
        queued("GoogAndGooglAreTwoContracts", R"({"symbol":"GOOG"})", "GOOG", 208813719, std::nullopt),
        queued("ZeroConidFallsBackToTheTable", R"({"symbol":"SPY","conid":0})", "SPY", 756733, std::nullopt),
        queued("NegativeConidFallsBackToTheTable", R"({"symbol":"QQQ","conid":-4})", "QQQ", 320227571, std::nullopt),
        queued("FractionConidFallsBackToTheTable", R"({"symbol":"DIA","conid":5.5})", "DIA", 1637665, std::nullopt),
        queued("TextConidFallsBackToTheTable", R"({"symbol":"AAPL","conid":"12345"})", "AAPL", 265598, std::nullopt),
        queued("ConidBeyondSigned64FallsBack", R"({"symbol":"AAPL","conid":9223372036854775808})", "AAPL", 265598,
               std::nullopt),
        queued("UnknownSymbolWithConid", R"({"symbol":"ZZZZ","conid":12345})", "ZZZZ", 12345, std::nullopt),
        queued("WhiteSpaceAroundTheRequest", " \n{\"symbol\":\"AAPL\"}\t ", "AAPL", 265598, std::nullopt),
        queued("SymbolIsNotTrimmed", R"({"symbol":" es ","conid":7})", " es ", 7, std::nullopt),
        queued("EmptyExchangeMeansNone", R"({"symbol":"MSFT","exchange":""})", "MSFT", 272093, std::nullopt),
        queued("ExchangeNotTextMeansNone", R"({"symbol":"MSFT","exchange":5})", "MSFT", 272093, std::nullopt),
        refused("LowerCaseSymbolIsNotInTheTable", R"({"symbol":"aapl"})", 3, kConidRequired),
        refused("PaddedSymbolIsNotInTheTable", R"({"symbol":" AAPL"})", 3, kConidRequired),
        refused("UnknownSymbolWithoutConid", R"({"symbol":"ZZZZ","conid":-4})", 3, kConidRequired),
        refused("EmptySymbol", R"({"symbol":"","conid":5})", 3, kSymbolRequired),
        refused("MissingSymbol", R"({"conid":5})", 3, kSymbolRequired),
        refused("SymbolNotText", R"({"symbol":5,"conid":5})", 3, kSymbolRequired),
        refused("ArrayRequest", R"(["AAPL",265598])", 3, kSymbolRequired),
        refused("PlusInExchange", R"({"symbol":"AAPL","exchange":"SMART+X"})", 3,
                "subscribe_depth: exchange must not contain \"+\""),
        refused("ControlByteInExchange", R"({"symbol":"AAPL","exchange":"SM\nART"})", 3,
                "subscribe_depth: exchange must not contain \"+\""),
        refused("NotJson", R"({"symbol":AAPL})", 9, "subscribe_depth JSON parse error: "),
        refused("TrailingText", R"({"symbol":"AAPL"} x)", 9, "subscribe_depth JSON parse error: "),
        refused("NotUtf8", "{\"symbol\":\"\xff\"}", 2, "request_json is not valid UTF-8")),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IbkrDepthQueueTest, NullArgumentsAnswerOneAndShutDownOrExitedDriversRefuse) {
    IdleHandle idle;
    EXPECT_EQ(veltrane_ibkr_subscribe_depth(nullptr, R"({"symbol":"AAPL"})"), 1);
    EXPECT_EQ(veltrane_ibkr_subscribe_depth(&idle.handle, nullptr), 1);
    EXPECT_EQ(veltrane_ibkr_unsubscribe_depth(nullptr), 1);

    EXPECT_EQ(veltrane_ibkr_unsubscribe_depth(&idle.handle), 0);
    EXPECT_TRUE(std::holds_alternative<DepthUnsubscribe>(*idle.nextDepth()));

    idle.handle.depthCommands->closeReceiving();  // as the driver does when it ends
    EXPECT_EQ(veltrane_ibkr_subscribe_depth(&idle.handle, R"({"symbol":"AAPL"})"), 100);
    EXPECT_STREQ(veltrane_last_error(), "IBKR driver task has exited; subscribe dropped");
    EXPECT_EQ(veltrane_ibkr_unsubscribe_depth(&idle.handle), 100);
    EXPECT_STREQ(veltrane_last_error(), "IBKR driver task has exited; unsubscribe dropped");

    IdleHandle shutDown;
    shutDownDepthForTesting(shutDown.handle);
    EXPECT_EQ(veltrane_ibkr_subscribe_depth(&shutDown.handle, R"({"symbol":"AAPL"})"), 4);
    EXPECT_STREQ(veltrane_last_error(), "IBKR handle is shut down");
    EXPECT_EQ(veltrane_ibkr_unsubscribe_depth(&shutDown.handle), 4);
    EXPECT_STREQ(veltrane_last_error(), "IBKR handle is shut down");
}

struct OptionsCase {
    const char* name;
    const char* request;
    int32_t code;
    std::string expected;  // the last error's start, or the queued symbol on 0
};

class IbkrSubscribeOptionsTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(IbkrSubscribeOptionsTest, ChecksTheRequestAndQueuesTheSymbolUnchanged) {
    const OptionsCase& c = GetParam();
    IdleHandle idle;
    EXPECT_EQ(veltrane_ibkr_subscribe_options(&idle.handle, c.request), c.code);
    auto queued = idle.nextOptions();
    if (c.code != 0) {
        EXPECT_EQ(std::string(veltrane_last_error()).substr(0, c.expected.size()), c.expected);
        EXPECT_FALSE(queued.has_value());
        return;
    }
    ASSERT_TRUE(queued.has_value());
    const auto* subscribe = std::get_if<OptionsSubscribe>(&queued->value);
    ASSERT_NE(subscribe, nullptr);
    EXPECT_EQ(subscribe->symbol, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, IbkrSubscribeOptionsTest,
    ::testing::Values(OptionsCase{"SymbolKeptExactly", R"({"symbol":" spy "})", 0, " spy "},
                      OptionsCase{"EscapedSymbol", R"({"symbol":"BRK\u0020B"})", 0, "BRK B"},
                      OptionsCase{"EmptySymbol", R"({"symbol":""})", 3, "subscribe_options: symbol required and non-empty"},
                      OptionsCase{"MissingSymbol", R"({})", 3, "subscribe_options: symbol required and non-empty"},
                      OptionsCase{"NumberSymbol", R"({"symbol":5})", 3, "subscribe_options: symbol required and non-empty"},
                      OptionsCase{"ArrayRequest", R"(["SPY"])", 3, "subscribe_options: symbol required and non-empty"},
                      OptionsCase{"NullSymbol", R"({"symbol":null})", 3, "subscribe_options: symbol required and non-empty"},
                      OptionsCase{"ControlByte", R"({"symbol":"SP\tY"})", 3,
                                  "subscribe_options: symbol must not contain control characters"},
                      OptionsCase{"DuplicateKey", R"({"symbol":"SPY","symbol":"QQQ"})", 9,
                                  "subscribe_options JSON parse error: "},
                      OptionsCase{"NotUtf8", "{\"symbol\":\"\xc3\"}", 2, "request_json is not valid UTF-8"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IbkrOptionsQueueTest, UnavailableOrExitedDriverRefusesWithItsText) {
    IdleHandle idle;
    EXPECT_EQ(veltrane_ibkr_subscribe_options(nullptr, R"({"symbol":"SPY"})"), 1);
    EXPECT_EQ(veltrane_ibkr_subscribe_options(&idle.handle, nullptr), 1);
    EXPECT_EQ(veltrane_ibkr_unsubscribe_options(nullptr), 1);

    EXPECT_EQ(veltrane_ibkr_unsubscribe_options(&idle.handle), 0);
    auto queued = idle.nextOptions();
    ASSERT_TRUE(queued.has_value());
    EXPECT_TRUE(std::holds_alternative<OptionsUnsubscribe>(queued->value));

    idle.handle.optionsCommands->closeReceiving();
    EXPECT_EQ(veltrane_ibkr_subscribe_options(&idle.handle, R"({"symbol":"SPY"})"), 100);
    EXPECT_STREQ(veltrane_last_error(), "IBKR options driver task has exited; subscribe dropped");
    EXPECT_EQ(veltrane_ibkr_unsubscribe_options(&idle.handle), 100);
    EXPECT_STREQ(veltrane_last_error(), "IBKR options driver task has exited; unsubscribe dropped");

    IdleHandle withoutOptions;
    withoutOptions.handle.optionsCommands.reset();
    EXPECT_EQ(veltrane_ibkr_subscribe_options(&withoutOptions.handle, R"({"symbol":"SPY"})"), 4);
    EXPECT_STREQ(veltrane_last_error(), "IBKR options driver unavailable (client failed to init)");
    EXPECT_EQ(veltrane_ibkr_unsubscribe_options(&withoutOptions.handle), 4);
    EXPECT_STREQ(veltrane_last_error(), "IBKR options driver unavailable");
}

TEST(IbkrStatusTest, NullHandleIsMinusOneAndALiveHandleReportsItsCell) {
    IdleHandle idle;
    EXPECT_EQ(veltrane_ibkr_client_get_status(nullptr), -1);
    EXPECT_EQ(veltrane_ibkr_client_get_status(&idle.handle), 2);
    idle.handle.status->write(IbkrStatus::Connecting);
    EXPECT_EQ(veltrane_ibkr_client_get_status(&idle.handle), 1);
    EXPECT_EQ(veltrane_ibkr_client_free(nullptr), 0);
}

TEST(IbkrErrorEventTest, PayloadIsCompactWithKindFirstAndEscapedTexts) {
    test::EventRecorder recorder;
    ASSERT_EQ(recorder.registerWithEngine(), 0);
    emit_ibkr_error("ws_recv_error", "websocket: \"closed\"\nby peer\\now");
    emit_ibkr_options_error("no strikes for SPY/FEB25 (check options entitlement)");
    emit_ibkr_status(IbkrStatus::Connecting);
    veltrane_clear_event_callback();

    const auto events = recorder.events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, "ibkr.error");
    EXPECT_EQ(events[0].payload, R"({"kind":"ws_recv_error","error":"websocket: \"closed\"\nby peer\\now"})");
    EXPECT_EQ(events[1].payload,
              R"js({"kind":"options","error":"no strikes for SPY/FEB25 (check options entitlement)"})js");
    EXPECT_EQ(events[2].kind, "ibkr.status");
    EXPECT_EQ(events[2].payload, R"({"status":"connecting"})");
}

}  // namespace
