/*
 * Checks the C order calls by sending whole argument sets through submit, modify and cancel and
 * reading back the record and its FIX message. Three outcomes matter: unusable text gives a null
 * result with its reason in veltrane_last_error, a refused order gives a record with a non-zero
 * status and no message, and an accepted one gives status 0 and an encoded message. The argument
 * structs start out as a valid order, so a test names just the fields it changes. The wrappers put
 * the returned records into owning pointers, so a failing assertion does not leak them.
 */
#include "FixFrameCheck.h"

#include "veltrane/orders.h"
#include "TestNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Both time fields use this fixed text. The calls take their times from the caller, so the encoded
// output is the same on each run and can be compared byte for byte.
constexpr const char* kCommandTime = "20250102-14:30:00.000";

// Submit and command records have separate free functions, so each gets its own deleter type and
// the two cannot be mixed up by accident. unique_ptr does not run a deleter on null, so tests that
// expect a null result need no guard.
struct SubmitFree {
    void operator()(SubmitResultRecord* r) const { veltrane_free_submit_result(r); }
};
struct CommandFree {
    void operator()(CommandResultRecord* r) const { veltrane_free_command_result(r); }
};
using SubmitResult = std::unique_ptr<SubmitResultRecord, SubmitFree>;
using CommandResult = std::unique_ptr<CommandResultRecord, CommandFree>;

// Takes the length from the record and does not look for a terminator. The returned string is a
// copy and stays valid after the record is freed.
std::string messageOf(const SubmitResultRecord& r) {
    return std::string(reinterpret_cast<const char*>(r.message), r.message_len);
}
std::string messageOf(const CommandResultRecord& r) {
    return std::string(reinterpret_cast<const char*>(r.message), r.message_len);
}

// The example order: buy 2 ES limit 5827.25, day, sequence number 7.
struct SubmitArgs {
    const char* symbol = "ES";
    uint8_t side = 0;
    double quantity = 2.0;
    double price = 5827.25;
    // Zero is accepted here because a limit order does not use the stop. A test that switches
    // orderType to 2 or 3 has to set a stop as well, or the call refuses with status 2.
    double stop = 0.0;
    uint8_t orderType = 1;
    uint8_t tif = 0;
    uint64_t seq = 7;
    const char* sender = "SND";
    const char* target = "TGT";
    const char* sendingTime = kCommandTime;
    const char* transactTime = kCommandTime;
};

// The last four arguments are all plain C strings, so swapping two of them would still compile;
// the golden message is what pins their order. Callers use designated initialisers, which must
// follow the declaration order of SubmitArgs.
SubmitResult submit(const SubmitArgs& a) {
    return SubmitResult(veltrane_submit_order(a.symbol, a.side, a.quantity, a.price, a.stop, a.orderType, a.tif, a.seq,
                                              a.sender, a.target, a.sendingTime, a.transactTime));
}

// Holds one live order and one completed order. The default order id in CommandArgs is the live
// one, so tests about other fields get past the lookup. The second row has no qty, which the
// lookup does not need.
constexpr const char* kWorkingOrders =
    R"({"orders":[{"id":"veltrane-000007","status":"Working","qty":2},{"id":"veltrane-000003","status":"Filled"}]})";

// Modify and cancel share these; quantity 3, stop limit 5830.5 / 5831 for a modify.
struct CommandArgs {
    const char* orderId = "veltrane-000007";
    const char* symbol = "ES";
    uint8_t side = 1;
    double quantity = 3.0;
    double price = 5830.5;
    double stop = 5831.0;
    uint8_t orderType = 3;
    uint64_t seq = 8;
    const char* sender = "SND";
    const char* target = "TGT";
    const char* sendingTime = kCommandTime;
    const char* transactTime = kCommandTime;
    // A null pointer here turns the lookup off, and any order id is then accepted. With a readable
    // list the order has to be in it and still be live.
    const char* currentOrders = kWorkingOrders;
};

CommandResult modify(const CommandArgs& a) {
    return CommandResult(veltrane_modify_order(a.orderId, a.symbol, a.side, a.quantity, a.price, a.stop, a.orderType,
                                               a.seq, a.sender, a.target, a.sendingTime, a.transactTime,
                                               a.currentOrders));
}

// Price, stop and orderType are not passed on, so changing them in CommandArgs has no effect on a
// cancel.
CommandResult cancel(const CommandArgs& a) {
    return CommandResult(veltrane_cancel_order(a.orderId, a.symbol, a.side, a.quantity, a.seq, a.sender, a.target,
                                               a.sendingTime, a.transactTime, a.currentOrders));
}

// A refusal still returns a record, but with everything except the status cleared. The sequence
// number reads 0 even though the caller passed 7, so a refused order does not report a number as
// used.
void expectEmptyRefusal(const SubmitResultRecord& r, uint8_t status) {
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.msg_seq_num, 0u);
    EXPECT_EQ(r.message, nullptr);
    EXPECT_EQ(r.message_len, 0u);
    EXPECT_EQ(r.cl_ord_id, nullptr);
    EXPECT_EQ(r.cl_ord_id_len, 0u);
}

// Command records are checked for the same cleared state, without the client order id fields that
// the submit record has.
void expectEmptyRefusal(const CommandResultRecord& r, uint8_t status) {
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.msg_seq_num, 0u);
    EXPECT_EQ(r.message, nullptr);
    EXPECT_EQ(r.message_len, 0u);
}

TEST(OrderCommandsTest, SubmitEncodesTheGoldenNewOrderSingle) {
    const SubmitResult r = submit({});
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->status, 0);
    EXPECT_EQ(r->msg_seq_num, 7u);
    ASSERT_NE(r->cl_ord_id, nullptr);
    EXPECT_STREQ(r->cl_ord_id, "veltrane-000007");
    // The length leaves out the terminator: 9 characters for "veltrane-" plus 6 digits gives 15.
    EXPECT_EQ(r->cl_ord_id_len, 15u);
    const std::string message = messageOf(*r);
    // The expected text is written with visible separators and without a checksum field, which the
    // helper supplies. The 130 in tag 9 counts from "35=" to the separator after tag 60: the two
    // time fields take 25 bytes each, the order id field 19, and the other nine fields 61
    // together.
    EXPECT_EQ(fixcheck::visible(message),
              fixcheck::visible(fixcheck::withChecksum(
                  "8=FIX.4.4|9=130|35=D|49=SND|56=TGT|34=7|52=20250102-14:30:00.000|11=veltrane-000007|55=ES|54=1|"
                  "38=2|40=2|44=5827.25|59=0|60=20250102-14:30:00.000|")));
    EXPECT_TRUE(fixcheck::hasCorrectBodyLength(message));
}

// The request gets an id of its own, built as "rep-", the order id, "-" and the sequence number,
// while tag 41 carries the id of the order being replaced. A stop limit writes both prices, and
// 5831.0 appears as "5831" without decimals. Tag 59 is 0 although the caller has no time in force
// to pass.
TEST(OrderCommandsTest, ModifyEncodesTheGoldenCancelReplaceRequest) {
    const CommandResult r = modify({});
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->status, 0);
    EXPECT_EQ(r->msg_seq_num, 8u);
    EXPECT_EQ(fixcheck::visible(messageOf(*r)),
              fixcheck::visible(fixcheck::withChecksum(
                  "8=FIX.4.4|9=162|35=G|49=SND|56=TGT|34=8|52=20250102-14:30:00.000|11=rep-veltrane-000007-8|"
                  "41=veltrane-000007|55=ES|54=2|38=3|40=4|44=5830.5|99=5831|59=0|60=20250102-14:30:00.000|")));
}

TEST(OrderCommandsTest, CancelEncodesTheGoldenCancelRequest) {
    // The shared defaults describe a sell of 3, so side and quantity are overridden to match the
    // order being cancelled. The sequence number also ends up in the new id, here as the "-9"
    // after the order id.
    const CommandResult r = cancel({.side = 0, .quantity = 2.0, .seq = 9});
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->status, 0);
    EXPECT_EQ(r->msg_seq_num, 9u);
    EXPECT_EQ(fixcheck::visible(messageOf(*r)),
              fixcheck::visible(fixcheck::withChecksum(
                  "8=FIX.4.4|9=134|35=F|49=SND|56=TGT|34=9|52=20250102-14:30:00.000|11=cxl-veltrane-000007-9|"
                  "41=veltrane-000007|55=ES|54=1|38=2|60=20250102-14:30:00.000|")));
}

struct CodeCase {
    const char* name;
    SubmitArgs args;
    const char* side;
    const char* ordType;
    // An empty optional means the tag must be missing from the message, which is different from
    // being present with the value 0.
    std::optional<std::string> price;
    std::optional<std::string> stop;
    const char* tif;
};

// The FIX values are not the input codes shifted by one. Side 0, 1, 2 becomes 1, 2, 5 and time in
// force 0, 1, 2, 3 becomes 0, 1, 3, 4; only the order type is a plain plus one. The stop order
// keeps the default price of 5827.25 in its arguments, yet tag 44 must be left out.
TEST(OrderCommandsTest, SubmitMapsEachCodeToItsFixValue) {
    const std::vector<CodeCase> cases = {
        {"market_buy_day", {.price = 0.0, .orderType = 0}, "1", "1", std::nullopt, std::nullopt, "0"},
        {"limit_sell_gtc", {.side = 1, .tif = 1}, "2", "2", "5827.25", std::nullopt, "1"},
        {"stop_sell_short_ioc", {.side = 2, .stop = 5800.0, .orderType = 2, .tif = 2}, "5", "3", std::nullopt, "5800",
         "3"},
        {"stop_limit_fok", {.stop = 5826.0, .orderType = 3, .tif = 3}, "1", "4", "5827.25", "5826", "4"},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SubmitResult r = submit(c.args);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->status, 0);
        const std::string message = messageOf(*r);
        EXPECT_EQ(fixcheck::fieldValue(message, "54"), c.side);
        EXPECT_EQ(fixcheck::fieldValue(message, "40"), c.ordType);
        EXPECT_EQ(fixcheck::fieldValue(message, "44"), c.price);
        EXPECT_EQ(fixcheck::fieldValue(message, "99"), c.stop);
        EXPECT_EQ(fixcheck::fieldValue(message, "59"), c.tif);
    }
}

TEST(OrderCommandsTest, SubmitClOrdIdPadsTheSequenceNumberToSixDigits) {
    // Six digits is a minimum width, not a limit. 42 gains four zeros, while 1234567 keeps all
    // seven digits; cutting it to six would give two orders the same id. The largest value checks
    // that the number is written as unsigned 64-bit.
    const std::vector<std::pair<uint64_t, const char*>> cases = {
        {0, "veltrane-000000"},
        {42, "veltrane-000042"},
        {123456, "veltrane-123456"},
        {1234567, "veltrane-1234567"},
        {UINT64_MAX, "veltrane-18446744073709551615"},
    };
    for (const auto& [seq, id] : cases) {
        SCOPED_TRACE(id);
        const SubmitResult r = submit({.seq = seq});
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->cl_ord_id, id);
        EXPECT_EQ(fixcheck::fieldValue(messageOf(*r), "11"), id);
    }
}

// 2.5 tells the rounding rules apart: half away from zero gives 3, half to even would give 2. A
// finite value beyond the 64-bit range, such as 1e30, is held at the maximum and not refused,
// unlike infinity.
TEST(OrderCommandsTest, QuantityRoundsHalfAwayFromZeroAndSaturates) {
    const std::vector<std::pair<double, const char*>> cases = {
        {0.5, "1"}, {1.49, "1"}, {2.5, "3"}, {1e30, "18446744073709551615"}};
    for (const auto& [quantity, written] : cases) {
        SCOPED_TRACE(written);
        const SubmitResult r = submit({.quantity = quantity});
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->status, 0);
        EXPECT_EQ(fixcheck::fieldValue(messageOf(*r), "38"), written);
    }
}

struct SubmitRefusalCase {
    const char* name;
    SubmitArgs args;
};

// Each of these would otherwise send a wrong order: a default side or type,
// 38=0, a limit at 0, or a price the counterparty cannot read.
TEST(OrderCommandsTest, SubmitRefusesWithStatusTwoAndNoMessage) {
    // Each row spoils an otherwise valid order. The rows named "unused" show that a negative or
    // NaN price is refused even when the order type does not send it, whereas an unused 0 is
    // accepted. A quantity of 0.4 fails because the check applies after rounding; 0.5 would pass
    // as 1.
    const std::vector<SubmitRefusalCase> cases = {
        {"quantity_zero", {.quantity = 0.0}},
        {"quantity_rounds_to_zero", {.quantity = 0.4}},
        {"quantity_negative", {.quantity = -1.0}},
        {"quantity_nan", {.quantity = kNaN}},
        {"quantity_infinite", {.quantity = kInf}},
        {"unused_price_negative", {.price = -1.0, .orderType = 0}},
        {"unused_stop_negative", {.stop = -0.5}},
        {"unused_price_nan", {.price = kNaN, .orderType = 0}},
        {"limit_price_zero", {.price = 0.0}},
        {"limit_price_infinite", {.price = kInf}},
        {"stop_price_zero", {.stop = 0.0, .orderType = 2}},
        {"unknown_side", {.side = 3}},
        {"unknown_side_255", {.side = 255}},
        {"unknown_order_type", {.orderType = 4}},
        {"unknown_time_in_force", {.tif = 4}},
    };
    for (const SubmitRefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SubmitResult r = submit(c.args);
        ASSERT_NE(r, nullptr);
        expectEmptyRefusal(*r, 2);
    }
}

enum class Command { Submit, Modify, Cancel };

struct TextCase {
    const char* name;
    Command command;
    // Receives both argument sets so that one function type serves all three commands. A case
    // changes the set its command reads; a change to the other set would have no effect.
    std::function<void(SubmitArgs&, CommandArgs&)> spoil;
    const char* lastError;
};

// The temporary result is released before this returns, also when it is unexpectedly not null. The
// error text is therefore left for the caller to read through veltrane_last_error.
bool returnsNull(Command command, const SubmitArgs& s, const CommandArgs& c) {
    switch (command) {
    case Command::Submit: return submit(s) == nullptr;
    case Command::Modify: return modify(c) == nullptr;
    case Command::Cancel: return cancel(c) == nullptr;
    }
    // The switch has no default, so the compiler can warn when a new command lacks a case. This
    // return covers the path after the switch.
    return false;
}

TEST(OrderCommandsTest, BadTextsReturnNullWithTheirReason) {
    // Literals such as "ES\x01" "54=2" are split on purpose: a hex escape takes in every hex digit
    // that follows, so "\x0154" would not be byte 1 followed by "54". Without the control byte
    // check, that byte would end the symbol field and the rest would be read as a second side
    // field, turning a buy into a sell.
    const std::vector<TextCase> cases = {
        {"submit_symbol_null", Command::Submit, [](SubmitArgs& s, CommandArgs&) { s.symbol = nullptr; },
         "submit_order: symbol is null or not UTF-8"},
        {"submit_symbol_not_utf8", Command::Submit, [](SubmitArgs& s, CommandArgs&) { s.symbol = "E\xffS"; },
         "submit_order: symbol is null or not UTF-8"},
        {"submit_symbol_empty", Command::Submit, [](SubmitArgs& s, CommandArgs&) { s.symbol = ""; },
         "submit_order: symbol is empty"},
        {"submit_symbol_injects_a_sell", Command::Submit,
         [](SubmitArgs& s, CommandArgs&) { s.symbol = "ES\x01" "54=2"; },
         "submit_order: symbol contains a control byte"},
        {"submit_symbol_checked_before_sender", Command::Submit,
         [](SubmitArgs& s, CommandArgs&) { s.symbol = nullptr; s.sender = nullptr; },
         "submit_order: symbol is null or not UTF-8"},
        {"submit_sender_null", Command::Submit, [](SubmitArgs& s, CommandArgs&) { s.sender = nullptr; },
         "submit_order: sender_comp_id is null or not UTF-8"},
        {"submit_sender_empty", Command::Submit, [](SubmitArgs& s, CommandArgs&) { s.sender = ""; },
         "submit_order: sender_comp_id is empty"},
        {"submit_target_empty", Command::Submit, [](SubmitArgs& s, CommandArgs&) { s.target = ""; },
         "submit_order: target_comp_id is empty"},
        {"submit_target_tab", Command::Submit, [](SubmitArgs& s, CommandArgs&) { s.target = "T\tGT"; },
         "submit_order: target_comp_id contains a control byte"},
        {"submit_sending_time_not_utf8", Command::Submit,
         [](SubmitArgs& s, CommandArgs&) { s.sendingTime = "\xc0\xaf"; },
         "submit_order: sending_time is null or not UTF-8"},
        {"submit_sending_time_soh", Command::Submit,
         [](SubmitArgs& s, CommandArgs&) { s.sendingTime = "20250102\x01" "35=5"; },
         "submit_order: sending_time contains a control byte"},
        {"submit_transact_time_null", Command::Submit, [](SubmitArgs& s, CommandArgs&) { s.transactTime = nullptr; },
         "submit_order: transact_time is null or not UTF-8"},
        {"modify_order_id_null", Command::Modify, [](SubmitArgs&, CommandArgs& c) { c.orderId = nullptr; },
         "modify_order: order_id is null or not UTF-8"},
        {"modify_order_id_empty", Command::Modify, [](SubmitArgs&, CommandArgs& c) { c.orderId = ""; },
         "modify_order: order_id is empty"},
        {"modify_order_id_soh", Command::Modify, [](SubmitArgs&, CommandArgs& c) { c.orderId = "A\x01" "41=B"; },
         "modify_order: order_id contains a control byte"},
        {"modify_symbol_empty", Command::Modify, [](SubmitArgs&, CommandArgs& c) { c.symbol = ""; },
         "modify_order: symbol is empty"},
        {"modify_sender_empty", Command::Modify, [](SubmitArgs&, CommandArgs& c) { c.sender = ""; },
         "modify_order: sender_comp_id is empty"},
        {"modify_transact_time_cr", Command::Modify, [](SubmitArgs&, CommandArgs& c) { c.transactTime = "x\r"; },
         "modify_order: transact_time contains a control byte"},
        {"modify_current_orders_not_utf8", Command::Modify,
         [](SubmitArgs&, CommandArgs& c) { c.currentOrders = "{\"orders\":[\xff]}"; },
         "modify_order: current_orders_json is not UTF-8"},
        {"cancel_order_id_not_utf8", Command::Cancel, [](SubmitArgs&, CommandArgs& c) { c.orderId = "\xed\xa0\x80"; },
         "cancel_order: order_id is null or not UTF-8"},
        {"cancel_symbol_soh", Command::Cancel, [](SubmitArgs&, CommandArgs& c) { c.symbol = "ES\x01"; },
         "cancel_order: symbol contains a control byte"},
        {"cancel_target_null", Command::Cancel, [](SubmitArgs&, CommandArgs& c) { c.target = nullptr; },
         "cancel_order: target_comp_id is null or not UTF-8"},
        {"cancel_target_empty", Command::Cancel, [](SubmitArgs&, CommandArgs& c) { c.target = ""; },
         "cancel_order: target_comp_id is empty"},
        {"cancel_current_orders_not_utf8", Command::Cancel,
         [](SubmitArgs&, CommandArgs& c) { c.currentOrders = "\xfe"; },
         "cancel_order: current_orders_json is not UTF-8"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh defaults for each case, so a null or bad text set by one case does not carry over
        // into the next.
        SubmitArgs submitArgs;
        CommandArgs commandArgs;
        c.spoil(submitArgs, commandArgs);
        EXPECT_TRUE(returnsNull(c.command, submitArgs, commandArgs));
        // Has to follow the call directly, since another library call could replace the message.
        // The text names the command and the argument at fault, which also shows which argument
        // was checked first.
        EXPECT_STREQ(veltrane_last_error(), c.lastError);
    }
}

// Marks the edge of the text rules. Byte 0x7f does not count as a control byte, and times may be
// empty although symbol and party ids may not. An empty time still writes tag 52, with nothing
// after the equals sign.
TEST(OrderCommandsTest, EmptyTimesAndDelAreAccepted) {
    const SubmitResult r = submit({.symbol = "ES\x7f", .sendingTime = "", .transactTime = ""});
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->status, 0);
    EXPECT_EQ(fixcheck::fieldValue(messageOf(*r), "52"), "");
}

struct LookupCase {
    const char* name;
    const char* currentOrders;
    const char* orderId;
    // The status expected from both modify and cancel, as the same row is run through each.
    uint8_t status;
};

// Modify and cancel refuse the same way: 1 when a readable list lacks the
// order, 2 when the order is already complete.
TEST(OrderCommandsTest, CurrentOrdersListDecidesModifyAndCancel) {
    // The difference between an empty list and an unreadable one matters: "{}" and "[]" can be
    // read and hold no order, so they give 1, while broken JSON gives 0. One bad row makes the
    // whole list unreadable, so the doubled id lets the command through even though its status is
    // Filled. Final status words match in differing letter case but are not trimmed, so "filled "
    // counts as live.
    const std::vector<LookupCase> cases = {
        {"no_list_skips_the_check", nullptr, "anything", 0},
        {"working_order", kWorkingOrders, "veltrane-000007", 0},
        {"order_not_in_list", kWorkingOrders, "veltrane-000099", 1},
        {"id_compared_byte_for_byte", kWorkingOrders, "VELTRANE-000007", 1},
        {"filled_order", kWorkingOrders, "veltrane-000003", 2},
        {"canceled_lower_case", R"({"orders":[{"id":"A","status":"canceled"}]})", "A", 2},
        {"cancelled_title_case", R"({"orders":[{"id":"A","status":"Cancelled"}]})", "A", 2},
        {"rejected_upper_case", R"({"orders":[{"id":"A","status":"REJECTED"}]})", "A", 2},
        {"partially_filled_is_live", R"({"orders":[{"id":"A","status":"Partially Filled"}]})", "A", 0},
        {"status_with_space_is_live", R"({"orders":[{"id":"A","status":"filled "}]})", "A", 0},
        {"first_matching_row_decides_live", R"({"orders":[{"id":"A","status":"Working"},{"id":"A","status":"Filled"}]})",
         "A", 0},
        {"first_matching_row_decides_final",
         R"({"orders":[{"id":"A","status":"Filled"},{"id":"A","status":"Working"}]})", "A", 2},
        {"row_in_array_form", R"({"orders":[["A","Working"]]})", "A", 0},
        {"row_without_status_is_live", R"({"orders":[{"id":"A"}]})", "A", 0},
        {"empty_object_holds_no_order", "{}", "A", 1},
        {"empty_array_holds_no_order", "[]", "A", 1},
        {"bare_array_of_rows", R"([{"id":"A","status":"Working"}])", "A", 0},
        {"bare_array_filled", R"( [{"id":"A","status":"FILLED"}])", "A", 2},
        {"bare_array_without_the_order", R"([{"id":"B","status":"Working"}])", "A", 1},
        // A snapshot that cannot be read never blocks a cancel or modify.
        {"unreadable_list", R"({"orders":[{"id":"A","status":"Working"})", "A", 0},
        {"not_json", "not json", "A", 0},
        {"null_orders", R"({"orders":null})", "A", 0},
        {"status_not_a_string", R"({"orders":[{"id":"A","status":3}]})", "A", 0},
        {"id_given_twice", R"({"orders":[{"id":"A","id":"A","status":"Filled"}]})", "A", 0},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The remaining fields keep valid defaults, so a non-zero status here can come only from
        // the lookup.
        const CommandArgs args{.orderId = c.orderId, .currentOrders = c.currentOrders};
        const CommandResult modified = modify(args);
        const CommandResult cancelled = cancel(args);
        ASSERT_NE(modified, nullptr);
        ASSERT_NE(cancelled, nullptr);
        EXPECT_EQ(modified->status, c.status);
        EXPECT_EQ(cancelled->status, c.status);
        if (c.status != 0) {
            expectEmptyRefusal(*modified, c.status);
            expectEmptyRefusal(*cancelled, c.status);
        }
    }
}

struct ModifyRefusalCase {
    const char* name;
    CommandArgs args;
    // Modify separates its reasons: 1 for an order missing from the list, 2 for an unknown side or
    // type, 3 for a bad quantity or price. Submit reports 2 for both codes and amounts.
    uint8_t status;
};

TEST(OrderCommandsTest, ModifyRefusesCodesAndAmounts) {
    // The last row has two faults. Order "B" is not in the default list and the quantity is 0, and
    // the answer is 1 and not 3, so the lookup comes before the amount checks.
    const std::vector<ModifyRefusalCase> cases = {
        {"unknown_side", {.side = 3}, 2},
        {"unknown_order_type", {.orderType = 9}, 2},
        {"quantity_zero", {.quantity = 0.0}, 3},
        {"quantity_rounds_to_zero", {.quantity = 0.49}, 3},
        {"quantity_nan", {.quantity = kNaN}, 3},
        {"price_negative", {.price = -1.0}, 3},
        {"limit_price_zero", {.price = 0.0, .orderType = 1}, 3},
        {"stop_nan", {.stop = kNaN}, 3},
        {"unknown_order_wins_over_bad_quantity", {.orderId = "B", .quantity = 0.0}, 1},
    };
    for (const ModifyRefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandResult r = modify(c.args);
        ASSERT_NE(r, nullptr);
        expectEmptyRefusal(*r, c.status);
    }
}

// A quantity that would make submit or modify refuse does not stop a cancel; it is written as 38=0
// and the status stays 0. Infinity also becomes 0 here and is not held at the 64-bit maximum.
// Usable values round as in submit, so 2.5 becomes 3.
TEST(OrderCommandsTest, CancelWritesAnUnusableQuantityAsZero) {
    const std::vector<std::pair<double, const char*>> cases = {
        {2.5, "3"}, {0.0, "0"}, {-1.0, "0"}, {kNaN, "0"}, {kInf, "0"}};
    for (const auto& [quantity, written] : cases) {
        SCOPED_TRACE(written);
        const CommandResult r = cancel({.quantity = quantity});
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->status, 0);
        EXPECT_EQ(fixcheck::fieldValue(messageOf(*r), "38"), written);
    }
}

// The leniency towards quantity does not extend to the side: tag 54 has no fallback value, so an
// unknown code is refused.
TEST(OrderCommandsTest, CancelRefusesAnUnknownSide) {
    const CommandResult r = cancel({.side = 7});
    ASSERT_NE(r, nullptr);
    expectEmptyRefusal(*r, 2);
}

}  // namespace
