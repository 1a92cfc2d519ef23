#include "rithmic/RithmicHandle.h"

#include "veltrane/orders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace {

using veltrane::ffi::rithmic::CancelOrder;
using veltrane::ffi::rithmic::ModifyOrder;
using veltrane::ffi::rithmic::OrderPlantCommand;
using veltrane::ffi::rithmic::OrderPlantQueue;
using veltrane::ffi::rithmic::OrderSide;
using veltrane::ffi::rithmic::OrderType;
using veltrane::ffi::rithmic::SubmitOrder;
using veltrane::ffi::rithmic::TimeInForce;

// A request's members in order, values as raw JSON; cases change one or two.
class Request {
public:
    Request(std::initializer_list<std::pair<std::string, std::string>> members) : members_(members) {}

    Request with(const std::string& key, const std::string& rawValue) const {
        Request changed = *this;
        const auto it = std::find_if(changed.members_.begin(), changed.members_.end(),
                                     [&](const auto& member) { return member.first == key; });
        if (it != changed.members_.end()) it->second = rawValue;
        else changed.members_.emplace_back(key, rawValue);
        return changed;
    }

    Request withText(const std::string& key, const std::string& text) const { return with(key, '"' + text + '"'); }

    Request without(const std::string& key) const {
        Request changed = *this;
        std::erase_if(changed.members_, [&](const auto& member) { return member.first == key; });
        return changed;
    }

    std::string json() const {
        std::string text = "{";
        for (const auto& [key, value] : members_) {
            if (text.size() > 1) text += ',';
            text += '"' + key + "\":" + value;
        }
        return text + "}";
    }

private:
    std::vector<std::pair<std::string, std::string>> members_;
};

Request submitRequest() {
    return {{"symbol", R"("ESZ5")"},     {"exchange", R"("CME")"},    {"account_id", R"("A1")"},
            {"fcm_id", R"("FCM")"},      {"ib_id", R"("IB")"},        {"side", R"("buy")"},
            {"quantity", "2"},           {"order_type", R"("lmt")"},  {"price", "5827.25"},
            {"time_in_force", R"("day")"}, {"user_tag", R"("tag-1")"}};
}

Request modifyRequest() {
    return {{"basket_id", R"("B-1")"}, {"symbol", R"("ESZ5")"}, {"exchange", R"("CME")"}, {"fcm_id", R"("FCM")"},
            {"ib_id", R"("IB")"},      {"account_id", R"("A1")"}, {"quantity", "3"},       {"order_type", R"("lmt")"},
            {"price", "5830.5"}};
}

constexpr const char* kCancelRequest = R"({"basket_id":"B-1","fcm_id":"FCM","ib_id":"IB","account_id":"A1"})";

class RithmicOrdersTest : public ::testing::Test {
protected:
    std::shared_ptr<OrderPlantQueue> queue = std::make_shared<OrderPlantQueue>();
    RithmicHandle handle{queue};

    std::vector<OrderPlantCommand> drain() {
        std::vector<OrderPlantCommand> commands;
        while (auto command = queue->take()) commands.push_back(std::move(*command));
        return commands;
    }
};

struct CheckCase {
    const char* name;
    std::string request;
    int32_t code;
    const char* lastError;  // nullptr: queued, nothing to read
};

void runCheckCases(RithmicHandle& handle, int32_t (*call)(RithmicHandle*, const char*),
                   const std::vector<CheckCase>& cases, OrderPlantQueue& queue) {
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call(&handle, c.request.c_str()), c.code);
        const bool queued = queue.take().has_value();
        EXPECT_EQ(queued, c.code == 0);
        if (c.lastError) {
            EXPECT_STREQ(veltrane_last_error(), c.lastError);
        }
    }
}

TEST_F(RithmicOrdersTest, SubmitChecksWordsPricesTrailingAndQuantityInOrder) {
    const std::vector<CheckCase> cases = {
        {"limit_with_price", submitRequest().json(), 0, nullptr},
        {"market_with_null_price", submitRequest().withText("order_type", "MKT").with("price", "null").json(), 0, nullptr},
        {"market_with_zero_price", submitRequest().withText("order_type", "MKT").with("price", "0").json(), 3,
         "submit_order validation: Market orders must not carry price or trigger_price"},
        {"market_with_trigger", submitRequest().withText("order_type", "market").without("price").with("trigger_price", "1").json(), 3,
         "submit_order validation: Market orders must not carry price or trigger_price"},
        {"stop_market_with_trigger_only", submitRequest().withText("order_type", "stp").without("price").with("trigger_price", "5800").json(),
         0, nullptr},
        {"limit_with_trigger_only", submitRequest().withText("order_type", "Limit").without("price").with("trigger_price", "5800").json(), 3,
         "submit_order validation: Limit requires price"},
        {"limit_if_touched_with_price", submitRequest().withText("order_type", "LIT").json(), 0, nullptr},
        {"market_if_touched_without_trigger", submitRequest().withText("order_type", "mit").without("price").json(), 3,
         "submit_order validation: MarketIfTouched requires trigger_price"},
        {"stop_limit_without_trigger", submitRequest().withText("order_type", "stop_limit").json(), 3,
         "submit_order validation: StopLimit requires both price and trigger_price"},
        {"stop_is_not_a_type", submitRequest().withText("order_type", "stop").json(), 3,
         "submit_order validation: invalid order_type: stop"},
        {"side_checked_first", submitRequest().withText("side", "short").with("quantity", "0").withText("order_type", "stop").json(), 3,
         "submit_order validation: invalid side: short"},
        {"side_kept_as_written", submitRequest().withText("side", "Sell Short").json(), 3,
         "submit_order validation: invalid side: Sell Short"},
        {"time_in_force_unknown", submitRequest().withText("time_in_force", "GTD").json(), 3,
         "submit_order validation: invalid time_in_force: GTD"},
        {"trailing_before_quantity",
         submitRequest().with("quantity", "0").with("trailing_stop", "true").json(), 3,
         "submit_order validation: trailing_stop=true requires trail_by_ticks"},
        {"trailing_with_ticks", submitRequest().with("trailing_stop", "true").with("trail_by_ticks", "4").json(), 0,
         nullptr},
        {"quantity_zero", submitRequest().with("quantity", "0").json(), 3, "submit_order validation: quantity must be > 0"},
        {"quantity_negative", submitRequest().with("quantity", "-1").json(), 3,
         "submit_order validation: quantity must be > 0"},
        {"quantity_with_fraction",
         R"({"symbol":"ES","exchange":"CME","account_id":"A1","fcm_id":"F","ib_id":"I","side":"buy","quantity":1.5,"order_type":"lmt","price":1,"time_in_force":"day","user_tag":"t"})",
         9, "submit_order JSON parse error: invalid type: floating point `1.5`, expected i32 at line 1 column 102"},
        {"quantity_beyond_i32",
         R"({"symbol":"ES","exchange":"CME","account_id":"A1","fcm_id":"F","ib_id":"I","side":"buy","quantity":3000000000,"order_type":"lmt","price":1,"time_in_force":"day","user_tag":"t"})",
         9, "submit_order JSON parse error: invalid value: integer `3000000000`, expected i32 at line 1 column 109"},
        {"key_case_matters",
         R"({"Symbol":"ES","exchange":"CME","account_id":"A1","fcm_id":"F","ib_id":"I","side":"buy","quantity":1,"order_type":"lmt","price":1,"time_in_force":"day","user_tag":"t"})",
         9, "submit_order JSON parse error: missing field `symbol` at line 1 column 167"},
        {"short_array_form", R"(["ES","CME","A1","F","I","buy",1,"lmt"])", 9,
         "submit_order JSON parse error: invalid length 10, expected struct SubmitOrderJson with 15 elements at line 1 "
         "column 39"},
        {"unknown_keys_are_skipped", submitRequest().with("gateway_url", R"({"a":[1,2,{"b":null}]})").json(), 0,
         nullptr},
    };
    runCheckCases(handle, veltrane_rithmic_submit_order, cases, *queue);
}

TEST_F(RithmicOrdersTest, SubmitQueuesTheParsedOrder) {
    const Request request = submitRequest()
                                .withText("side", "S")
                                .with("quantity", "4")
                                .withText("order_type", "StopLimit")
                                .with("trigger_price", "5827")
                                .withText("time_in_force", "Gtc")
                                .withText("trade_route", "DEFAULT")
                                .with("trail_by_ticks", "6");
    ASSERT_EQ(veltrane_rithmic_submit_order(&handle, request.json().c_str()), 0);
    const std::vector<OrderPlantCommand> commands = drain();
    ASSERT_EQ(commands.size(), 1u);
    const auto* order = std::get_if<SubmitOrder>(&commands[0]);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->symbol, "ESZ5");
    EXPECT_EQ(order->accountId, "A1");
    EXPECT_EQ(order->userTag, "tag-1");
    EXPECT_EQ(order->tradeRoute, "DEFAULT");
    EXPECT_EQ(order->side, OrderSide::Sell);
    EXPECT_EQ(order->orderType, OrderType::StopLimit);
    EXPECT_EQ(order->timeInForce, TimeInForce::Gtc);
    EXPECT_EQ(order->quantity, 4);
    EXPECT_EQ(order->price, 5827.25);
    EXPECT_EQ(order->triggerPrice, 5827.0);
    EXPECT_EQ(order->trailingStop, std::nullopt);
    EXPECT_EQ(order->trailByTicks, 6);
}

TEST_F(RithmicOrdersTest, ModifyChecksTypePricesQuantityThenTrailing) {
    const std::vector<CheckCase> cases = {
        {"limit_with_price", modifyRequest().json(), 0, nullptr},
        {"market_may_carry_price", modifyRequest().withText("order_type", "MKT").json(), 0, nullptr},
        {"limit_without_price", modifyRequest().without("price").json(), 3,
         "modify_order validation: modify to Limit requires price"},
        {"stop_market_without_trigger", modifyRequest().withText("order_type", "stop_market").json(), 3,
         "modify_order validation: modify to StopMarket requires trigger_price"},
        {"stop_limit_without_price", modifyRequest().withText("order_type", "stplmt").without("price").with("trigger_price", "1").json(), 3,
         "modify_order validation: modify to StopLimit requires both price and trigger_price"},
        {"unknown_type", modifyRequest().withText("order_type", "peg").json(), 3, "modify_order validation: invalid order_type: peg"},
        {"quantity_before_trailing", modifyRequest().with("quantity", "0").with("trailing_stop", "true").json(), 3,
         "modify_order validation: quantity must be > 0"},
        {"trailing_without_ticks", modifyRequest().with("trailing_stop", "true").json(), 3,
         "modify_order validation: trailing_stop=true requires trail_by_ticks"},
        {"side_is_not_a_member", modifyRequest().withText("side", "nonsense").json(), 0, nullptr},
        {"duplicate_key", R"({"basket_id":"B","basket_id":"B"})", 9,
         "modify_order JSON parse error: duplicate field `basket_id` at line 1 column 28"},
    };
    runCheckCases(handle, veltrane_rithmic_modify_order, cases, *queue);
}

TEST_F(RithmicOrdersTest, ModifyQueuesTheQuantityItWasGiven) {
    ASSERT_EQ(veltrane_rithmic_modify_order(&handle, modifyRequest().with("quantity", "7").json().c_str()), 0);
    const std::vector<OrderPlantCommand> commands = drain();
    ASSERT_EQ(commands.size(), 1u);
    const auto* order = std::get_if<ModifyOrder>(&commands[0]);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->basketId, "B-1");
    EXPECT_EQ(order->orderType, OrderType::Limit);
    EXPECT_EQ(order->quantity, 7);
    EXPECT_EQ(order->price, 5830.5);
}

TEST_F(RithmicOrdersTest, CancelQueuesWithoutFurtherChecks) {
    const std::vector<CheckCase> cases = {
        {"whole_request", kCancelRequest, 0, nullptr},
        {"empty_basket_id", R"({"basket_id":"","fcm_id":"FCM","ib_id":"IB","account_id":"A1"})", 0, nullptr},
        {"missing_account", R"({"basket_id":"B","fcm_id":"F","ib_id":"I"})", 9,
         "cancel_order JSON parse error: missing field `account_id` at line 1 column 42"},
    };
    runCheckCases(handle, veltrane_rithmic_cancel_order, cases, *queue);

    ASSERT_EQ(veltrane_rithmic_cancel_order(&handle, kCancelRequest), 0);
    const std::vector<OrderPlantCommand> commands = drain();
    ASSERT_EQ(commands.size(), 1u);
    const auto* order = std::get_if<CancelOrder>(&commands[0]);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->basketId, "B-1");
    EXPECT_EQ(order->accountId, "A1");
}

struct Operation {
    const char* name;
    int32_t (*call)(RithmicHandle*, const char*);
    std::string validRequest;
    std::string droppedText;
};

std::vector<Operation> operations() {
    return {{"submit", veltrane_rithmic_submit_order, submitRequest().json(), "driver task has exited; submit dropped"},
            {"modify", veltrane_rithmic_modify_order, modifyRequest().json(), "driver task has exited; modify dropped"},
            {"cancel", veltrane_rithmic_cancel_order, kCancelRequest, "driver task has exited; cancel dropped"}};
}

// A failure that leaves a known text, so code 1 can be seen to keep it.
void leaveKnownLastError() {
    RithmicHandle shutDown;
    veltrane_rithmic_cancel_order(&shutDown, kCancelRequest);
}

TEST_F(RithmicOrdersTest, HandleAndArgumentStatesGiveTheirCodes) {
    for (const Operation& op : operations()) {
        SCOPED_TRACE(op.name);
        leaveKnownLastError();
        EXPECT_EQ(op.call(nullptr, op.validRequest.c_str()), 1);
        EXPECT_EQ(op.call(&handle, nullptr), 1);
        EXPECT_STREQ(veltrane_last_error(), "Rithmic handle is shut down");

        EXPECT_EQ(op.call(&handle, "{\"basket_id\":\"\xff\"}"), 2);
        EXPECT_STREQ(veltrane_last_error(), "request_json is not valid UTF-8");

        RithmicHandle shutDown;
        EXPECT_EQ(op.call(&shutDown, op.validRequest.c_str()), 4);
        EXPECT_STREQ(veltrane_last_error(), "Rithmic handle is shut down");
        EXPECT_EQ(op.call(&shutDown, "[]"), 9) << "the request is judged before the handle";

        RithmicHandle ended{std::make_shared<OrderPlantQueue>()};
        ended.orderPlant->close();
        EXPECT_EQ(op.call(&ended, op.validRequest.c_str()), 100);
        EXPECT_STREQ(veltrane_last_error(), op.droppedText.c_str());
        EXPECT_FALSE(ended.orderPlant->take().has_value());
    }
    EXPECT_TRUE(drain().empty());
}

TEST_F(RithmicOrdersTest, InvalidSubmitOnShutDownHandleReportsTheCheck) {
    RithmicHandle shutDown;
    EXPECT_EQ(veltrane_rithmic_submit_order(&shutDown, submitRequest().withText("side", "short").json().c_str()), 3);
    EXPECT_STREQ(veltrane_last_error(), "submit_order validation: invalid side: short");
}

// Many threads submit at once; every order arrives, each thread's in its own order.
TEST(RithmicOrdersConcurrencyTest, ConcurrentSubmitsAllArriveInPerThreadOrder) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    auto queue = std::make_shared<OrderPlantQueue>();
    RithmicHandle handle{queue};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&handle, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const std::string tag = std::to_string(t) + ":" + std::to_string(i);
                const Request request = submitRequest().withText("trade_route", tag);
                EXPECT_EQ(veltrane_rithmic_submit_order(&handle, request.json().c_str()), 0);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    std::vector<int> nextPerThread(kThreads, 0);
    int total = 0;
    while (auto command = queue->take()) {
        const std::string& tag = *std::get<SubmitOrder>(*command).tradeRoute;
        const int t = std::stoi(tag.substr(0, tag.find(':')));
        EXPECT_EQ(std::stoi(tag.substr(tag.find(':') + 1)), nextPerThread[t]++);
        ++total;
    }
    EXPECT_EQ(total, kThreads * kPerThread);
}

}  // namespace
