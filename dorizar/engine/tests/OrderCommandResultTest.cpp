/*
 * Checks the wrappers that turn submit, cancel and modify commands into FIX messages, each
 * returning a result that gives access to an engine record. Three kinds of outcome are kept apart:
 * an accepted command has status 0 and a message, a refused one has another status and no message,
 * and invalid arguments throw an EngineError. Messages are copied out of the record, checked for
 * framing and then read field by field. The last test covers the transfer of a record when a
 * result is moved.
 */
#include "CatchEngineError.h"
#include "engine/CancelOrderResult.h"
#include "engine/EngineError.h"
#include "engine/ModifyOrderResult.h"
#include "engine/SubmitOrderResult.h"

#include "FixMessageCheck.h"

#include <gtest/gtest.h>

#include <functional>

namespace veltrane {
namespace {

using test::fixField;
using test::hasValidFraming;

const QByteArray kTime = "20240102-14:30:00.000";
// One order that can still be cancelled and one that is finished. The status words differ in
// letter case, and the upper-case "FILLED" must still be recognised by the cancel test.
const QByteArray kOrders = R"({"orders":[{"id":"veltrane-000007","status":"Working"},
                                         {"id":"veltrane-000003","status":"FILLED"}]})";

using veltrane::enginetest::catchEngineError;

// Copies the bytes by explicit length, so the text does not depend on a terminating NUL and stays
// valid after the result is gone.
QByteArray messageOf(const uint8_t* bytes, uint64_t length)
{
    return QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(length));
}

TEST(SubmitOrderResultTest, EncodesALimitBuyWithTheSequenceInTheClientOrderId)
{
    // The arguments are codes that differ from the FIX values: side 0 becomes 54=1, order type 1
    // becomes 40=2 and time in force 0 becomes 59=0. Sequence number 7 is padded to six digits in
    // the client order id.
    const SubmitOrderResult submitted
        = SubmitOrderResult::call("ES", 0, 2, 5827.25, 0, 1, 0, 7, "SND", "TGT", kTime, kTime);

    const SubmitResultRecord* record = submitted.result();
    // Stops here on a refusal, because the record then has no message or order id to read.
    ASSERT_EQ(record->status, 0);
    EXPECT_EQ(record->msg_seq_num, 7u);
    EXPECT_EQ(QByteArray(record->cl_ord_id, qsizetype(record->cl_ord_id_len)), "veltrane-000007");
    const QByteArray message = messageOf(record->message, record->message_len);
    EXPECT_TRUE(message.startsWith("8=FIX.4.4\x01")) << message.toStdString();
    EXPECT_TRUE(hasValidFraming(message)) << message.toStdString();
    EXPECT_EQ(fixField(message, "35"), "D");
    EXPECT_EQ(fixField(message, "49"), "SND");
    EXPECT_EQ(fixField(message, "56"), "TGT");
    EXPECT_EQ(fixField(message, "54"), "1");
    EXPECT_EQ(fixField(message, "38"), "2");
    EXPECT_EQ(fixField(message, "40"), "2");
    EXPECT_EQ(fixField(message, "44"), "5827.25");
    EXPECT_EQ(fixField(message, "59"), "0");
}

TEST(SubmitOrderResultTest, RefusalsAreRecordsWithoutAMessage)
{
    struct Case {
        const char* name;
        double quantity;
        uint8_t side;
        uint8_t orderType;
        uint8_t timeInForce;
    };
    // Each row spoils one argument of an otherwise acceptable order, so the refusal can only come
    // from that argument. The quantity is rounded before it is checked, which turns 0.4 into 0.
    const Case cases[] = {
        {"quantity 0", 0, 0, 1, 0},
        {"quantity rounding to 0", 0.4, 0, 1, 0},
        {"unknown side", 2, 7, 1, 0},
        {"unknown order type", 2, 0, 9, 0},
        {"unknown time in force", 2, 0, 1, 4},
    };
    for (const Case& c : cases) {
        const SubmitOrderResult submitted = SubmitOrderResult::call(
            "ES", c.side, c.quantity, 5827.25, 0, c.orderType, c.timeInForce, 8, "SND", "TGT", kTime, kTime);
        // A refusal is an ordinary return value: the call does not throw, and the pointers must be
        // null so that nothing can be sent by mistake.
        const SubmitResultRecord* record = submitted.result();
        EXPECT_EQ(record->status, 2) << c.name;
        EXPECT_EQ(record->message, nullptr) << c.name;
        EXPECT_EQ(record->message_len, 0u) << c.name;
        EXPECT_EQ(record->cl_ord_id, nullptr) << c.name;
    }
}

TEST(CancelOrderResultTest, TheCurrentOrdersListDecidesWhetherACancelIsSent)
{
    struct Case {
        const char* name;
        QByteArray orderId;
        QByteArray currentOrders;
        uint8_t status;
    };
    // Only a list that can be read may stop a cancel: an unlisted order gives 1 and a filled one
    // gives 2. With no list or a truncated one the state is unknown, and the cancel is still
    // encoded.
    const Case cases[] = {
        {"working order", "veltrane-000007", kOrders, 0},
        {"order not in the list", "veltrane-000099", kOrders, 1},
        {"filled order", "veltrane-000003", kOrders, 2},
        {"no list given", "veltrane-000007", {}, 0},
        {"unreadable list", "veltrane-000007", "{\"orders\":", 0},
    };
    for (const Case& c : cases) {
        const CancelOrderResult cancelled
            = CancelOrderResult::call(c.orderId, "ES", 0, 2, 9, "SND", "TGT", kTime, kTime, c.currentOrders);
        EXPECT_EQ(cancelled.result()->status, c.status) << c.name;
        // Ties the two together in both directions: a message exists exactly when the status is 0.
        EXPECT_EQ(cancelled.result()->message == nullptr, c.status != 0) << c.name;
    }
}

TEST(CancelOrderResultTest, EncodesAnOrderCancelRequestForAWorkingOrder)
{
    const CancelOrderResult cancelled
        = CancelOrderResult::call("veltrane-000007", "ES", 0, 2, 9, "SND", "TGT", kTime, kTime, kOrders);

    const QByteArray message = messageOf(cancelled.result()->message, cancelled.result()->message_len);
    EXPECT_TRUE(hasValidFraming(message)) << message.toStdString();
    EXPECT_EQ(fixField(message, "35"), "F");
    // The cancel gets an id of its own, built from the original order id and sequence number 9,
    // while tag 41 names the order to be cancelled.
    EXPECT_EQ(fixField(message, "11"), "cxl-veltrane-000007-9");
    EXPECT_EQ(fixField(message, "41"), "veltrane-000007");
    EXPECT_EQ(cancelled.result()->msg_seq_num, 9u);
}

TEST(ModifyOrderResultTest, EncodesAReplaceOrRefusesIt)
{
    const ModifyOrderResult modified
        = ModifyOrderResult::call("veltrane-000007", "ES", 0, 3, 5830.5, 0, 1, 10, "SND", "TGT", kTime, kTime, kOrders);
    ASSERT_EQ(modified.result()->status, 0);
    const QByteArray message = messageOf(modified.result()->message, modified.result()->message_len);
    EXPECT_TRUE(hasValidFraming(message)) << message.toStdString();
    EXPECT_EQ(fixField(message, "35"), "G");
    // Same scheme as for a cancel, with the prefix "rep-" and sequence number 10.
    EXPECT_EQ(fixField(message, "11"), "rep-veltrane-000007-10");
    EXPECT_EQ(fixField(message, "38"), "3");
    EXPECT_EQ(fixField(message, "44"), "5830.5");

    // Quantity 0 is refused here with status 3, whereas a submit reports 2 for it, so status
    // values must be read per command.
    const ModifyOrderResult zero
        = ModifyOrderResult::call("veltrane-000007", "ES", 0, 0, 5830.5, 0, 1, 11, "SND", "TGT", kTime, kTime, kOrders);
    EXPECT_EQ(zero.result()->status, 3);
    EXPECT_EQ(zero.result()->message, nullptr);
}

TEST(OrderCommandResultTest, WrapperChecksThrowBeforeTheEngineIsCalled)
{
    struct Case {
        const char* name;
        // Wrapped in a function so that the call runs inside catchEngineError and not while the
        // table is being built.
        std::function<void()> call;
        const char* message;
    };
    // The message names the first check that fails: a cancel with both order id and symbol empty
    // reports the order id. Arguments with a NUL are built with an explicit length, since
    // construction from a plain C string would stop at the NUL and hide the case.
    const std::vector<Case> cases = {
        {"submit empty symbol", [] { SubmitOrderResult::call("", 0, 1, 1, 0, 1, 0, 1, "S", "T", kTime, kTime); },
         "SubmitOrderResult::call: empty symbol"},
        {"submit empty sender", [] { SubmitOrderResult::call("ES", 0, 1, 1, 0, 1, 0, 1, "", "T", kTime, kTime); },
         "SubmitOrderResult::call: empty sender comp id"},
        {"submit empty target", [] { SubmitOrderResult::call("ES", 0, 1, 1, 0, 1, 0, 1, "S", "", kTime, kTime); },
         "SubmitOrderResult::call: empty target comp id"},
        {"submit symbol cut by a NUL",
         [] { SubmitOrderResult::call(QByteArray("ES\0NQ", 5), 0, 1, 1, 0, 1, 0, 1, "S", "T", kTime, kTime); },
         "SubmitOrderResult::call: embedded NUL in symbol"},
        {"cancel order id before symbol",
         [] { CancelOrderResult::call("", "", 0, 1, 1, "S", "T", kTime, kTime, kOrders); },
         "CancelOrderResult::call: empty order id"},
        {"cancel empty symbol", [] { CancelOrderResult::call("X", "", 0, 1, 1, "S", "T", kTime, kTime, kOrders); },
         "CancelOrderResult::call: empty symbol"},
        {"cancel empty sender", [] { CancelOrderResult::call("X", "ES", 0, 1, 1, "", "T", kTime, kTime, kOrders); },
         "CancelOrderResult::call: empty sender comp id"},
        {"cancel order id cut by a NUL",
         [] { CancelOrderResult::call(QByteArray("A\0B", 3), "ES", 0, 1, 1, "S", "T", kTime, kTime, kOrders); },
         "CancelOrderResult::call: embedded NUL in order id"},
        {"modify empty order id",
         [] { ModifyOrderResult::call("", "ES", 0, 1, 1, 0, 1, 1, "S", "T", kTime, kTime, kOrders); },
         "ModifyOrderResult::call: empty order id"},
        {"modify empty symbol",
         [] { ModifyOrderResult::call("X", "", 0, 1, 1, 0, 1, 1, "S", "T", kTime, kTime, kOrders); },
         "ModifyOrderResult::call: empty symbol"},
        {"modify empty target",
         [] { ModifyOrderResult::call("X", "ES", 0, 1, 1, 0, 1, 1, "S", "", kTime, kTime, kOrders); },
         "ModifyOrderResult::call: empty target comp id"},
        {"modify time cut by a NUL",
         [] {
             // The literal is split because "\02" would be read as one octal escape instead of a
             // NUL followed by the digit 2.
             const QByteArray cut("1\0" "2", 3);
             ModifyOrderResult::call("X", "ES", 0, 1, 1, 0, 1, 1, "S", "T", cut, kTime, kOrders);
         },
         "ModifyOrderResult::call: embedded NUL in sending time"},
    };
    for (const Case& c : cases) {
        const EngineError error = catchEngineError(c.call);
        EXPECT_EQ(error.code, 100) << c.name;
        EXPECT_EQ(error.message, QString::fromUtf8(c.message)) << c.name;
    }
}

TEST(OrderCommandResultTest, NullFromTheEngineThrowsTheClassPrefixAndTheEnginesText)
{
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* message;
    };
    // These arguments are neither empty nor cut by a NUL, so they pass the wrapper and are refused
    // by the engine. SOH separates FIX fields, so a symbol containing it would otherwise add a
    // second side field to the message. That literal is split to keep the digits of 54 out of the
    // hex escape.
    const std::vector<Case> cases = {
        {"cancel sender not UTF-8",
         [] { CancelOrderResult::call("X", "ES", 0, 1, 1, "\xff", "T", kTime, kTime, kOrders); },
         "CancelOrderResult::call: cancel_order: sender_comp_id is null or not UTF-8"},
        {"submit symbol with SOH",
         [] { SubmitOrderResult::call("ES\x01" "54=2", 0, 1, 1, 0, 1, 0, 1, "S", "T", kTime, kTime); },
         "SubmitOrderResult::call: submit_order: symbol contains a control byte"},
        {"modify order id with SOH",
         [] { ModifyOrderResult::call("X\x01", "ES", 0, 1, 1, 0, 1, 1, "S", "T", kTime, kTime, kOrders); },
         "ModifyOrderResult::call: modify_order: order_id contains a control byte"},
    };
    for (const Case& c : cases) {
        const EngineError error = catchEngineError(c.call);
        EXPECT_EQ(error.code, 100) << c.name;
        // The text joins the wrapper's prefix with the engine's own message, so both the class and
        // the rejected argument can be read from it.
        EXPECT_EQ(error.message, QString::fromUtf8(c.message)) << c.name;
    }
}

TEST(OrderCommandResultTest, MovedFromResultHoldsNothing)
{
    SubmitOrderResult submitted
        = SubmitOrderResult::call("ES", 0, 2, 5827.25, 0, 1, 0, 12, "SND", "TGT", kTime, kTime);
    // Remembered before the move, so the check below can show that the same record changed hands
    // and was not copied.
    const SubmitResultRecord* record = submitted.result();

    const SubmitOrderResult moved = std::move(submitted);

    // The source must give up its pointer, so that only one of the two results still refers to the
    // record.
    EXPECT_EQ(submitted.result(), nullptr);
    EXPECT_EQ(moved.result(), record);
}

} // namespace
} // namespace veltrane
