/*
 * Sends order requests as JSON through the C calls for submit, modify and cancel, and checks the
 * returned code, the last-error text and what reached the order plant's queue. Most requests start
 * from a valid base with a few members changed. Null arguments give 1, bad UTF-8 2, unreadable
 * JSON 9, a failed request check 3, a shut-down handle 4 and a driver that has ended 100; the
 * request is judged before the state of the handle. The last tests cover plant status queries and
 * the queue itself, with a real thread as driver.
 */
#include "RithmicTestHandle.h"
#include "rithmic/RithmicHandle.h"

#include "veltrane/orders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <optional>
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
using veltrane::ffi::rithmic::Plant;
using veltrane::ffi::rithmic::PlantConnectionState;
using veltrane::ffi::rithmic::TimeInForce;
using veltrane::ffi::rithmic::testing::RithmicTestHandle;

// A request's members in order, values as raw JSON; cases change one or two.
class RithmicRequest {
public:
    RithmicRequest(std::initializer_list<std::pair<std::string, std::string>> members) : members_(members) {}

    // Works on a copy, so a base request can be reused and calls can be chained. A known key keeps
    // its place and gets the new value; an unknown one goes to the end, so a changed key is not
    // written twice.
    RithmicRequest with(const std::string& key, const std::string& rawValue) const {
        RithmicRequest changed = *this;
        const auto it = std::find_if(changed.members_.begin(), changed.members_.end(),
                                     [&](const auto& member) { return member.first == key; });
        if (it != changed.members_.end()) it->second = rawValue;
        else changed.members_.emplace_back(key, rawValue);
        return changed;
    }

    // Adds the quotes and nothing else. The text goes in unescaped, so a caller can pass a JSON
    // escape through it, and a bare quote inside the text would end the value early.
    RithmicRequest withText(const std::string& key, const std::string& text) const { return with(key, '"' + text + '"'); }

    RithmicRequest without(const std::string& key) const {
        RithmicRequest changed = *this;
        std::erase_if(changed.members_, [&](const auto& member) { return member.first == key; });
        return changed;
    }

    std::string json() const {
        std::string text = "{";
        for (const auto& [key, value] : members_) {
            // Length 1 means just the opening brace, so the comma is left out before the first
            // member only.
            if (text.size() > 1) text += ',';
            text += '"' + key + "\":" + value;
        }
        return text + "}";
    }

private:
    // A vector, because json() writes the members in the order given; a sorted map would move
    // them.
    std::vector<std::pair<std::string, std::string>> members_;
};

RithmicRequest submitRequest() {
    // A limit order that passes the checks. It holds 11 of the 15 members; trigger_price,
    // trade_route, trailing_stop and trail_by_ticks are left out for cases to add.
    return {{"symbol", R"("ESZ5")"},     {"exchange", R"("CME")"},    {"account_id", R"("A1")"},
            {"fcm_id", R"("FCM")"},      {"ib_id", R"("IB")"},        {"side", R"("buy")"},
            {"quantity", "2"},           {"order_type", R"("lmt")"},  {"price", "5827.25"},
            {"time_in_force", R"("day")"}, {"user_tag", R"("tag-1")"}};
}

RithmicRequest modifyRequest() {
    // Holds 9 of the 12 members a modify may carry, with trigger_price, trailing_stop and
    // trail_by_ticks left out. The limit type makes price necessary, so dropping price alone turns
    // this into a refused request.
    return {{"basket_id", R"("B-1")"}, {"symbol", R"("ESZ5")"}, {"exchange", R"("CME")"}, {"fcm_id", R"("FCM")"},
            {"ib_id", R"("IB")"},      {"account_id", R"("A1")"}, {"quantity", "3"},       {"order_type", R"("lmt")"},
            {"price", "5830.5"}};
}

constexpr const char* kCancelRequest = R"({"basket_id":"B-1","fcm_id":"FCM","ib_id":"IB","account_id":"A1"})";

class RithmicOrdersTest : public ::testing::Test {
protected:
    // The order of these members matters: plants is built first, then the reference into it, then
    // the pointer reached through that reference. The pointer does not own the queue.
    RithmicTestHandle plants;
    RithmicHandle& handle = plants.handle();
    OrderPlantQueue* queue = handle.order.sender.get();

    std::vector<OrderPlantCommand> drain() { return plants.drainOrders(); }
};

struct CheckCase {
    const char* name;
    std::string request;
    int32_t code;
    const char* lastError;  // nullptr: queued, nothing to read
};

// Runs the cases through one C call on a shared handle. take() removes the command that an
// accepted request left, so the next case begins with an empty queue, and a command found after a
// refusal counts as a failure.
void runCheckCases(RithmicHandle& handle, int32_t (*call)(RithmicHandle*, const char*),
                   const std::vector<CheckCase>& cases, OrderPlantQueue& queue) {
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call(&handle, c.request.c_str()), c.code);
        const bool queued = queue.take().has_value();
        EXPECT_EQ(queued, c.code == 0);
        // A null lastError leaves the text unchecked; refusals such as text_after_the_object use
        // that and are held to code and queue alone.
        if (c.lastError) {
            EXPECT_STREQ(veltrane_last_error(), c.lastError);
        }
    }
}

// The side is judged before the order type, and the trailing stop before the quantity: with side
// short, quantity 0 and type stop together, the side is reported. What counts for a price is
// whether it is present, not its value. A market order with price 0 is refused while null counts
// as absent, and a limit order with price -2 passes.
TEST_F(RithmicOrdersTest, SubmitChecksWordsPricesTrailingAndQuantityInOrder) {
    // Columns count from 1 and name the last character read. In quantity_with_fraction 99
    // characters come before the value, so 1.5 ends at column 102; ten digits in its place end at
    // 109. A missing field is noticed at the closing brace, 167. The array form needs all 15
    // values, with null for an absent optional one. A wrong type is reported where it stands, at
    // 34, before the array is found to be short, and a sixteenth value is refused at its own
    // column, 72.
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
        {"stop_market_without_trigger", submitRequest().withText("order_type", "StopMarket").json(), 3,
         "submit_order validation: StopMarket requires trigger_price"},
        {"limit_if_touched_without_price",
         submitRequest().withText("order_type", "limit_if_touched").without("price").with("trigger_price", "1").json(), 3,
         "submit_order validation: LimitIfTouched requires price"},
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
         "submit_order JSON parse error: invalid length 8, expected struct SubmitOrderJson with 15 elements at line 1 "
         "column 39"},
        {"array_short_of_optional_members", R"(["ES","CME","A1","F","I","buy",1,"lmt",1,null,"day",null,"t"])", 9,
         "submit_order JSON parse error: invalid length 13, expected struct SubmitOrderJson with 15 elements at line 1 "
         "column 61"},
        {"array_type_error_before_its_end", R"(["ES","CME","A1","F","I","buy","1"])", 9,
         "submit_order JSON parse error: invalid type: string \"1\", expected i32 at line 1 column 34"},
        {"whole_array_form", R"(["ES","CME","A1","F","I","buy",1,"lmt",1,null,"day",null,"t",null,null])", 0, nullptr},
        {"array_with_one_value_too_many", R"(["ES","CME","A1","F","I","buy",1,"lmt",1,null,"day",null,"t",null,null,0])",
         9, "submit_order JSON parse error: trailing characters at line 1 column 72"},
        {"text_after_the_object", submitRequest().json() + " x", 9, nullptr},
        {"whitespace_around_the_object", " \n" + submitRequest().json() + "\t ", 0, nullptr},
        {"required_text_is_null", submitRequest().with("exchange", "null").json(), 9, nullptr},
        {"negative_and_zero_prices_pass", submitRequest().with("price", "-2").with("trail_by_ticks", "0").json(), 0,
         nullptr},
        {"unknown_keys_are_skipped", submitRequest().with("gateway_url", R"({"a":[1,2,{"b":null}]})").json(), 0,
         nullptr},
    };
    runCheckCases(handle, veltrane_rithmic_submit_order, cases, *queue);
}

// A control byte in any text would reach the broker's stream; every text member is refused.
TEST_F(RithmicOrdersTest, ControlBytesInTextsAreRefusedAfterTheRequestChecks) {
    struct Case {
        const char* name;
        int32_t (*call)(RithmicHandle*, const char*);
        std::string request;
        const char* lastError;
    };
    // The doubled backslashes put a JSON escape, not a raw byte, into the request, so the control
    // byte appears only once the JSON has been parsed. For the NUL in cancel_account this is the
    // one way in, as a raw NUL would end the C string. A zero quantity is reported ahead of a bad
    // symbol, so this check follows the others.
    const std::vector<Case> cases = {
        {"submit_symbol", veltrane_rithmic_submit_order, submitRequest().withText("symbol", "ES\\u0001Z5").json(),
         "submit_order validation: symbol contains a control byte"},
        {"submit_trade_route", veltrane_rithmic_submit_order, submitRequest().withText("trade_route", "R\\n").json(),
         "submit_order validation: trade_route contains a control byte"},
        {"submit_user_tag", veltrane_rithmic_submit_order, submitRequest().withText("user_tag", "\\u001f").json(),
         "submit_order validation: user_tag contains a control byte"},
        {"submit_checks_come_first", veltrane_rithmic_submit_order,
         submitRequest().withText("symbol", "\\u0001").with("quantity", "0").json(),
         "submit_order validation: quantity must be > 0"},
        {"modify_basket", veltrane_rithmic_modify_order, modifyRequest().withText("basket_id", "B\\t1").json(),
         "modify_order validation: basket_id contains a control byte"},
        {"cancel_account", veltrane_rithmic_cancel_order,
         R"({"basket_id":"B","fcm_id":"F","ib_id":"I","account_id":"A\u0000"})",
         "cancel_order validation: account_id contains a control byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(&handle, c.request.c_str()), 3);
        EXPECT_STREQ(veltrane_last_error(), c.lastError);
    }
    EXPECT_TRUE(drain().empty());
}

TEST_F(RithmicOrdersTest, SubmitQueuesTheParsedOrder) {
    // The words use other spellings than the base request, so the parsed values show that S means
    // Sell and that StopLimit and Gtc are understood. Both prices are given because StopLimit
    // requires them.
    const RithmicRequest request = submitRequest()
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
    // trailing_stop was left out and stays empty even though trail_by_ticks is set; the ticks do
    // not switch it on.
    EXPECT_EQ(order->trailingStop, std::nullopt);
    EXPECT_EQ(order->trailByTicks, 6);
}

TEST_F(RithmicOrdersTest, ModifyChecksTypePricesQuantityThenTrailing) {
    // Differs from submit in two ways: a market modify may keep its price, and the quantity is
    // judged before the trailing stop, so quantity 0 together with a trailing stop that lacks
    // ticks reports the quantity. A side is skipped as an unknown key, whatever its text. The
    // repeated basket_id is refused at column 28, where the second key ends, before the absent
    // members are noticed.
    const std::vector<CheckCase> cases = {
        {"limit_with_price", modifyRequest().json(), 0, nullptr},
        {"market_may_carry_price", modifyRequest().withText("order_type", "MKT").json(), 0, nullptr},
        {"limit_without_price", modifyRequest().without("price").json(), 3,
         "modify_order validation: modify to Limit requires price"},
        {"stop_market_without_trigger", modifyRequest().withText("order_type", "stop_market").json(), 3,
         "modify_order validation: modify to StopMarket requires trigger_price"},
        {"stop_limit_without_price", modifyRequest().withText("order_type", "stplmt").without("price").with("trigger_price", "1").json(), 3,
         "modify_order validation: modify to StopLimit requires both price and trigger_price"},
        {"market_if_touched_without_trigger", modifyRequest().withText("order_type", "MIT").json(), 3,
         "modify_order validation: modify to MarketIfTouched requires trigger_price"},
        {"limit_if_touched_without_price", modifyRequest().withText("order_type", "lit").without("price").json(), 3,
         "modify_order validation: modify to LimitIfTouched requires price"},
        {"stop_limit_with_both", modifyRequest().withText("order_type", "stoplimit").with("trigger_price", "1").json(), 0,
         nullptr},
        {"unknown_type", modifyRequest().withText("order_type", "peg").json(), 3, "modify_order validation: invalid order_type: peg"},
        {"quantity_before_trailing", modifyRequest().with("quantity", "0").with("trailing_stop", "true").json(), 3,
         "modify_order validation: quantity must be > 0"},
        {"trailing_without_ticks", modifyRequest().with("trailing_stop", "true").json(), 3,
         "modify_order validation: trailing_stop=true requires trail_by_ticks"},
        {"side_is_not_a_member", modifyRequest().withText("side", "nonsense").json(), 0, nullptr},
        {"short_array_form", R"(["B","ES","CME","F","I","A",1,"lmt",1,null,null])", 9,
         "modify_order JSON parse error: invalid length 11, expected struct ModifyOrderJson with 12 elements at line 1 "
         "column 48"},
        {"quantity_is_required", modifyRequest().without("quantity").json(), 9, nullptr},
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
    // An empty basket_id is queued as it is, but each of the texts must be present and free of
    // control bytes.
    const std::vector<CheckCase> cases = {
        {"whole_request", kCancelRequest, 0, nullptr},
        {"empty_basket_id", R"({"basket_id":"","fcm_id":"FCM","ib_id":"IB","account_id":"A1"})", 0, nullptr},
        {"missing_account", R"({"basket_id":"B","fcm_id":"F","ib_id":"I"})", 9,
         "cancel_order JSON parse error: missing field `account_id` at line 1 column 42"},
    };
    runCheckCases(handle, veltrane_rithmic_cancel_order, cases, *queue);

    // The helper took each command it caused, so the queue is empty here and drain() returns this
    // one alone.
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
void leaveKnownOrderError() {
    // A default-built handle is answered like a shut-down one, which leaves the text "Rithmic
    // handle is shut down". The code it returns is not needed.
    RithmicHandle shutDown;
    veltrane_rithmic_cancel_order(&shutDown, kCancelRequest);
}

RithmicTestHandle shutDownPlants() {
    RithmicTestHandle plants;
    plants.handle().shutDown();
    return plants;
}

TEST_F(RithmicOrdersTest, HandleAndArgumentStatesGiveTheirCodes) {
    for (const Operation& op : operations()) {
        SCOPED_TRACE(op.name);
        leaveKnownOrderError();
        EXPECT_EQ(op.call(nullptr, op.validRequest.c_str()), 1);
        EXPECT_EQ(op.call(&handle, nullptr), 1);
        EXPECT_STREQ(veltrane_last_error(), "Rithmic handle is shut down");

        // The byte 0xFF occurs in no valid UTF-8 text. The request also lacks members, yet the
        // answer is 2 and not 9, so the encoding is judged before the JSON.
        EXPECT_EQ(op.call(&handle, "{\"basket_id\":\"\xff\"}"), 2);
        EXPECT_STREQ(veltrane_last_error(), "request_json is not valid UTF-8");

        RithmicTestHandle shutDown = shutDownPlants();
        EXPECT_EQ(op.call(shutDown.get(), op.validRequest.c_str()), 4);
        EXPECT_STREQ(veltrane_last_error(), "Rithmic handle is shut down");
        // An empty array is too short for each of the three requests, so it fails as JSON with 9
        // although the handle would give 4.
        EXPECT_EQ(op.call(shutDown.get(), "[]"), 9) << "the request is judged before the handle";
        EXPECT_TRUE(shutDown.drainOrders().empty());

        // Here the handle has not been shut down and just the driver is gone: the request passes
        // its checks, finds nobody to take it and is dropped with 100.
        RithmicTestHandle ended;
        ended.endOrderDriver();
        EXPECT_EQ(op.call(ended.get(), op.validRequest.c_str()), 100);
        EXPECT_STREQ(veltrane_last_error(), op.droppedText.c_str());
        EXPECT_TRUE(ended.drainOrders().empty());
    }
    EXPECT_TRUE(drain().empty());
}

TEST_F(RithmicOrdersTest, InvalidSubmitOnShutDownHandleReportsTheCheck) {
    RithmicTestHandle shutDown = shutDownPlants();
    // The value checks come before the handle as well: side short gives 3, not the 4 of a
    // shut-down handle.
    EXPECT_EQ(veltrane_rithmic_submit_order(shutDown.get(), submitRequest().withText("side", "short").json().c_str()), 3);
    EXPECT_STREQ(veltrane_last_error(), "submit_order validation: invalid side: short");
}

// Many threads submit at once; every order arrives, each thread's in its own order.
TEST(RithmicOrdersConcurrencyTest, ConcurrentSubmitsAllArriveInPerThreadOrder) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    RithmicTestHandle plants;
    RithmicHandle& handle = plants.handle();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value, since the loop goes on changing it while the threads run. The
        // handle can be shared by reference because the threads are joined before it goes away.
        threads.emplace_back([&handle, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // The tag, such as 2:17 for the eighteenth order of thread 2, travels in
                // trade_route, so the order can be traced to its sender after the queue is
                // drained.
                const std::string tag = std::to_string(t) + ":" + std::to_string(i);
                const RithmicRequest request = submitRequest().withText("trade_route", tag);
                EXPECT_EQ(veltrane_rithmic_submit_order(&handle, request.json().c_str()), 0);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    // Holds the number expected next from each thread. Threads may interleave freely, but 2:17
    // must find 17 at index 2 and moves it to 18, so a lost or swapped order fails.
    std::vector<int> nextPerThread(kThreads, 0);
    int total = 0;
    for (const OrderPlantCommand& command : plants.drainOrders()) {
        const std::string& tag = *std::get<SubmitOrder>(command).tradeRoute;
        const int t = std::stoi(tag.substr(0, tag.find(':')));
        EXPECT_EQ(std::stoi(tag.substr(tag.find(':') + 1)), nextPerThread[t]++);
        ++total;
    }
    // Catches orders lost at the end of a thread's run, which leave no gap in the numbers: 4 * 200
    // = 800.
    EXPECT_EQ(total, kThreads * kPerThread);
}

struct StatusCase {
    const char* name;
    RithmicTestHandle::Plants plants;
    // A plain int32_t instead of Plant, so that numbers outside 1 to 4 can be asked for.
    int32_t plant;
    std::optional<PlantConnectionState> state;  // published on that plant first
    int32_t code;
};

TEST(RithmicPlantStatusTest, StatusQueryReportsEachStateAndMissingPlant) {
    const RithmicTestHandle::Plants all;
    RithmicTestHandle::Plants noCells;
    noCells.statusCells = false;
    // Connected and LoggedIn both answer 0, Reconnecting 1 and Disconnected 2. 3 means there is no
    // state to report, whether the plant number is outside 1 to 4 or the plant has no status cell.
    const std::vector<StatusCase> cases = {
        {"order_connected", all, 2, PlantConnectionState::Connected, 0},
        {"order_reconnecting", all, 2, PlantConnectionState::Reconnecting, 1},
        {"order_logged_in", all, 2, PlantConnectionState::LoggedIn, 0},
        {"order_disconnected", all, 2, PlantConnectionState::Disconnected, 2},
        {"ticker_logged_in", all, 1, PlantConnectionState::LoggedIn, 0},
        {"history_reconnecting", all, 3, PlantConnectionState::Reconnecting, 1},
        {"pnl_disconnected", all, 4, PlantConnectionState::Disconnected, 2},
        {"plant_zero", all, 0, std::nullopt, 3},
        {"plant_five", all, 5, std::nullopt, 3},
        {"plant_negative", all, -2, std::nullopt, 3},
        {"plant_without_cell", noCells, 2, std::nullopt, 3},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        RithmicTestHandle plants(c.plants);
        // The rows with an unknown plant or no cell carry no state, so the cast and the
        // dereference happen just for plants that exist.
        if (c.state) plants.status(static_cast<Plant>(c.plant))->publish(*c.state);
        leaveKnownOrderError();
        EXPECT_EQ(veltrane_rithmic_get_plant_status(plants.get(), c.plant), c.code);
        EXPECT_STREQ(veltrane_last_error(), "Rithmic handle is shut down") << "the query stores no text";
    }
    EXPECT_EQ(veltrane_rithmic_get_plant_status(nullptr, 2), -1);
}

// A shut-down handle still answers for its plants' states.
TEST(RithmicPlantStatusTest, ShutDownHandleKeepsItsStatusCells) {
    RithmicTestHandle plants;
    plants.status(Plant::Order)->publish(PlantConnectionState::LoggedIn);
    // The state is published before the shutdown and has to outlast it: the query gives 0, while
    // an order call on such a handle gives 4.
    plants.handle().shutDown();
    EXPECT_EQ(veltrane_rithmic_get_plant_status(plants.get(), 2), 0);
}

// The driver sleeps on its queue; a queued command wakes it, and closing ends its wait.
TEST(RithmicCommandQueueTest, DriverWakesForACommandAndEndsWhenClosed) {
    RithmicTestHandle plants;
    OrderPlantQueue& queue = *plants.handle().order.sender;
    std::vector<std::string> received;
    std::thread driver([&] {
        // waitTake() blocks until there is a command and returns an empty optional once the queue
        // is closed, which ends the loop.
        while (auto command = queue.waitTake()) {
            received.push_back(std::get<CancelOrder>(*command).basketId);
            // Closing is left until both commands are in, as an earlier close could refuse the
            // second cancel with 100 and would discard a command still waiting.
            if (received.size() == 2) queue.close();
        }
    });
    EXPECT_EQ(veltrane_rithmic_cancel_order(plants.get(), kCancelRequest), 0);
    EXPECT_EQ(veltrane_rithmic_cancel_order(plants.get(), kCancelRequest), 0);
    driver.join();
    EXPECT_EQ(received, (std::vector<std::string>{"B-1", "B-1"}));
    EXPECT_TRUE(queue.isClosed());
    EXPECT_EQ(veltrane_rithmic_cancel_order(plants.get(), kCancelRequest), 100);
}

TEST(RithmicCommandQueueTest, ClosedQueueHandsTheCommandBack) {
    veltrane::ffi::rithmic::CommandQueue<std::string> queue;
    // offer() returns nothing when it takes the command and the command itself when it refuses, so
    // the caller can still use it.
    EXPECT_EQ(queue.offer("first"), std::nullopt);
    EXPECT_EQ(queue.offer("second"), std::nullopt);
    EXPECT_EQ(queue.take(), "first");
    queue.close();
    EXPECT_EQ(queue.offer("late"), "late");
    // The text "second" was still waiting when the queue closed and is not handed out any more:
    // closing drops the remaining commands. waitTake() then returns empty instead of blocking.
    EXPECT_EQ(queue.take(), std::nullopt);
    EXPECT_EQ(queue.waitTake(), std::nullopt);
}

}  // namespace
