/*
 * Checks the encoders for FIX 4.4 orders and session messages, comparing finished frames with
 * golden text and refusals with their code and error text. The helpers encode and encodeSession
 * start with garbage outputs, copy a finished message into a string, release the engine's buffer,
 * and check that a refusal left null and 0. Code 0 is success, 1 a null pointer, 2 text that is
 * not UTF-8, and 3 content that a message may not carry. Code 2 stores no error text, so the
 * refusal tests first leave a known one to compare with.
 */
#include "FixFrameCheck.h"

#include "veltrane/fix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

// Its 21 characters are counted in the golden body lengths, twice per order, so a time of another
// length would change those numbers.
constexpr const char* kEncodeTime = "20250102-14:30:00.000";

// The defaults form a valid limit order, so a case names only the fields it changes and a refusal
// can be traced to them. Side, order type and time in force are the raw characters written to the
// message.
struct EncodeArgs {
    const char* sender = "SND";
    const char* target = "TGT";
    uint64_t seq = 42;
    const char* sendingTime = kEncodeTime;
    const char* clOrdId = "ORD-1";
    const char* symbol = "NQ";
    uint8_t side = '2';
    uint64_t qty = 5;
    uint8_t ordType = '2';
    double price = 21000.125;
    double stop = 0.0;
    uint8_t tif = '1';
    const char* transactTime = kEncodeTime;
};

// The code starts at -1, which no test expects from an encoder.
struct Encoded {
    int32_t code = -1;
    std::string message;
};

Encoded encode(const EncodeArgs& a) {
    // Outputs start as garbage: a refusal must still leave them null and 0.
    uint8_t dummy = 0;
    uint8_t* out = &dummy;
    size_t len = 99;
    Encoded result;
    result.code = fix_encode_new_order_single(a.sender, a.target, a.seq, a.sendingTime, a.clOrdId, a.symbol, a.side,
                                              a.qty, a.ordType, a.price, a.stop, a.tif, a.transactTime, &out, &len);
    if (result.code == 0) {
        // Copied by length before the release, because the buffer belongs to the engine and must
        // not be read after fix_free_buffer.
        result.message.assign(reinterpret_cast<const char*>(out), len);
        fix_free_buffer(out, len);
    } else {
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(len, 0u);
    }
    return result;
}

// A failure with a known text, so a refusal that stores nothing can be told apart.
void leaveKnownEncodeError() {
    size_t len = 0;
    // The other arguments are valid, so the null out-pointer is the only reason for the refusal.
    fix_encode_new_order_single("S", "T", 1, kEncodeTime, "C", "ES", '1', 1, '1', 0, 0, '0', kEncodeTime, nullptr, &len);
}

// Must match the text that leaveKnownEncodeError provokes, word for word, or the rows that expect
// an unchanged error will fail.
constexpr const char* kKnownEncodeError = "fix_encode_new_order_single: null out-pointer";

// In the golden text | stands for the SOH byte that ends each field.
struct GoldenCase {
    const char* name;
    EncodeArgs args;
    const char* goldenWithoutChecksum;
};

// BodyLength counts from 35= up to the separator before 10=. For the first case the fields 35 to
// 40 take 80 bytes, 44=21000.125 takes 13, 59=1 takes 5 and field 60 takes 25, which makes 123.
TEST(FixEncodeTest, NewOrderSingleMatchesGoldenMessages) {
    // The order type decides which prices are written: none for '1', only 44 for '2', only 99 for
    // '3', both for '4'. The cases pass the unused prices with real values to show that they are
    // dropped.
    const std::vector<GoldenCase> cases = {
        {"limit_sell_gtc", {},
         "8=FIX.4.4|9=123|35=D|49=SND|56=TGT|34=42|52=20250102-14:30:00.000|11=ORD-1|55=NQ|54=2|38=5|40=2|"
         "44=21000.125|59=1|60=20250102-14:30:00.000|"},
        {"market_ignores_both_prices",
         {.seq = 43, .clOrdId = "ORD-2", .side = '1', .qty = 1, .ordType = '1', .price = 21000.0, .stop = 20990.0,
          .tif = '3'},
         "8=FIX.4.4|9=110|35=D|49=SND|56=TGT|34=43|52=20250102-14:30:00.000|11=ORD-2|55=NQ|54=1|38=1|40=1|59=3|"
         "60=20250102-14:30:00.000|"},
        {"stop_carries_only_stop_price",
         {.seq = 44, .clOrdId = "ORD-3", .side = '5', .qty = 10, .ordType = '3', .price = 21000.0, .stop = 20950.0,
          .tif = '0'},
         "8=FIX.4.4|9=120|35=D|49=SND|56=TGT|34=44|52=20250102-14:30:00.000|11=ORD-3|55=NQ|54=5|38=10|40=3|"
         "99=20950|59=0|60=20250102-14:30:00.000|"},
        {"stop_limit_carries_both",
         {.seq = 45, .clOrdId = "ORD-4", .side = '1', .qty = 1, .ordType = '4', .price = 21001.5, .stop = 21000.0,
          .tif = '4'},
         "8=FIX.4.4|9=130|35=D|49=SND|56=TGT|34=45|52=20250102-14:30:00.000|11=ORD-4|55=NQ|54=1|38=1|40=4|"
         "44=21001.5|99=21000|59=4|60=20250102-14:30:00.000|"},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Encoded encoded = encode(c.args);
        ASSERT_EQ(encoded.code, 0);
        // Both sides go through visible, so a mismatch prints readable separators.
        EXPECT_EQ(fixcheck::visible(encoded.message), fixcheck::visible(fixcheck::withChecksum(c.goldenWithoutChecksum)));
        EXPECT_TRUE(fixcheck::hasCorrectBodyLength(encoded.message));
    }
}

struct EncodeRefusalCase {
    const char* name;
    EncodeArgs args;
    int32_t code;
    const char* lastError;  // kKnownEncodeError: the refusal stores nothing
};

// Only the prices that the order type uses are checked: the default stop of 0 is accepted for a
// limit order, while type '3' refuses NaN and type '4' refuses -1 as a stop.
TEST(FixEncodeTest, RefusalsReturnTheirCodeAndEmptyOutputs) {
    // Literals such as "NQ\x01" "54=1" must stay split, because a hex escape takes in all hex
    // digits that follow it. The price 4e-9 is above 0 but would be written as 0 with eight
    // decimals, so it is refused like 0.
    const std::vector<EncodeRefusalCase> cases = {
        {"null_sender", {.sender = nullptr}, 1, "fix_encode_new_order_single: null string input"},
        {"null_transact_time", {.transactTime = nullptr}, 1, "fix_encode_new_order_single: null string input"},
        {"symbol_not_utf8", {.symbol = "N\xffQ"}, 2, kKnownEncodeError},
        {"sending_time_not_utf8", {.sendingTime = "\xc3"}, 2, kKnownEncodeError},
        {"soh_in_symbol_would_inject_a_side", {.symbol = "NQ\x01" "54=1"}, 3,
         "fix_encode_new_order_single: symbol contains a control byte"},
        {"newline_in_cl_ord_id", {.clOrdId = "ORD\n1"}, 3,
         "fix_encode_new_order_single: cl_ord_id contains a control byte"},
        {"soh_in_transact_time", {.transactTime = "x\x01" "10=000"}, 3,
         "fix_encode_new_order_single: transact_time contains a control byte"},
        {"empty_sender", {.sender = ""}, 3, "fix_encode_new_order_single: sender_comp_id is empty"},
        {"empty_target", {.target = ""}, 3, "fix_encode_new_order_single: target_comp_id is empty"},
        {"empty_symbol", {.symbol = ""}, 3, "fix_encode_new_order_single: symbol is empty"},
        {"side_is_soh", {.side = 0x01}, 3, "fix_encode_new_order_single: side is not a printable character"},
        {"order_type_is_nul", {.ordType = 0}, 3,
         "fix_encode_new_order_single: order_type is not a printable character"},
        {"time_in_force_above_ascii", {.tif = 0xC3}, 3,
         "fix_encode_new_order_single: time_in_force is not a printable character"},
        {"quantity_zero", {.qty = 0}, 3, "fix_encode_new_order_single: order_qty is 0"},
        {"limit_price_zero", {.price = 0.0}, 3, "fix_encode_new_order_single: price must be a finite number above 0"},
        {"limit_price_below_eight_decimals", {.price = 4e-9}, 3,
         "fix_encode_new_order_single: price must be a finite number above 0"},
        {"stop_price_nan", {.ordType = '3', .stop = std::nan("")}, 3,
         "fix_encode_new_order_single: stop_price must be a finite number above 0"},
        {"stop_limit_negative_stop", {.ordType = '4', .stop = -1.0}, 3,
         "fix_encode_new_order_single: stop_price must be a finite number above 0"},
    };
    for (const EncodeRefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each case, so a refusal that stores nothing is compared with this text and
        // not with one left by the case before.
        leaveKnownEncodeError();
        const Encoded encoded = encode(c.args);
        EXPECT_EQ(encoded.code, c.code);
        EXPECT_STREQ(veltrane_last_error(), c.lastError);
    }
}

// Differs from the other refusals: when one out-pointer is null, the other output keeps its old
// value and is not reset to null or 0.
TEST(FixEncodeTest, NullOutPointerIsRefusedWithoutTouchingTheOther) {
    uint8_t dummy = 0;
    uint8_t* out = &dummy;
    size_t len = 7;
    EXPECT_EQ(fix_encode_new_order_single("S", "T", 1, kEncodeTime, "C", "ES", '1', 1, '1', 0, 0, '0', kEncodeTime, &out, nullptr), 1);
    EXPECT_STREQ(veltrane_last_error(), "fix_encode_new_order_single: null out-pointer");
    EXPECT_EQ(out, &dummy);
    EXPECT_EQ(fix_encode_new_order_single("S", "T", 1, kEncodeTime, "C", "ES", '1', 1, '1', 0, 0, '0', kEncodeTime, nullptr, &len), 1);
    EXPECT_EQ(len, 7u);
}

TEST(FixEncodeTest, PricesAreWrittenWithAtMostEightDecimals) {
    // The ninth decimal is rounded, so 0.123456789 ends in 79. Trailing zeros and a bare decimal
    // point are dropped, and 1e20 is written out in full because no exponent is used.
    const std::vector<std::pair<double, const char*>> cases = {
        {5827.25, "5827.25"},     {100.0, "100"},           {0.1, "0.1"},
        {0.123456789, "0.12345679"}, {1e-8, "0.00000001"}, {1e20, "100000000000000000000"},
    };
    for (const auto& [price, written] : cases) {
        SCOPED_TRACE(written);
        const Encoded encoded = encode({.price = price});
        ASSERT_EQ(encoded.code, 0);
        EXPECT_EQ(fixcheck::fieldValue(encoded.message, "44"), std::optional<std::string>(written));
    }
}

// The session messages, each from the same header: SERVER to CLIENT, number 2.
enum class Session { Heartbeat, HeartbeatWithTestReqId, Logon, Logout, TestRequest };

// One set of arguments serves all five messages. The text is ignored by the plain Heartbeat and by
// Logon, and heartBtInt is used by Logon alone.
struct SessionArgs {
    const char* sender = "SERVER";
    const char* target = "CLIENT";
    uint64_t seq = 2;
    const char* sendingTime = "20260807-12:00:00.000";
    const char* text = "tr-1";  // TestReqID, or the Logout's Text
    int32_t heartBtInt = 30;
};

// Maps a kind to its C function, so the golden, refusal and out-pointer tests can each run from
// one table. The outputs are passed on untouched, null included.
int32_t callSession(Session kind, const SessionArgs& a, uint8_t** out, size_t* len) {
    switch (kind) {
    case Session::Heartbeat: return fix_encode_heartbeat(a.sender, a.target, a.seq, a.sendingTime, out, len);
    case Session::HeartbeatWithTestReqId:
        return fix_encode_heartbeat_with_test_req_id(a.sender, a.target, a.seq, a.sendingTime, a.text, out, len);
    case Session::Logon: return fix_encode_logon(a.sender, a.target, a.seq, a.sendingTime, a.heartBtInt, out, len);
    case Session::Logout: return fix_encode_logout(a.sender, a.target, a.seq, a.sendingTime, a.text, out, len);
    case Session::TestRequest:
        return fix_encode_test_request(a.sender, a.target, a.seq, a.sendingTime, a.text, out, len);
    }
    // Reached only for a value outside the enum. A new message kind needs its own case, or its
    // tests will see -1.
    return -1;
}

// Follows the same steps as encode: garbage in the outputs first, then copy and release on
// success, or null and 0 on refusal.
Encoded encodeSession(Session kind, const SessionArgs& a) {
    uint8_t dummy = 0;
    uint8_t* out = &dummy;
    size_t len = 99;
    Encoded result;
    result.code = callSession(kind, a, &out, &len);
    if (result.code == 0) {
        result.message.assign(reinterpret_cast<const char*>(out), len);
        fix_free_buffer(out, len);
    } else {
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(len, 0u);
    }
    return result;
}

struct SessionGoldenCase {
    const char* name;
    Session kind;
    SessionArgs args;
    const char* golden;  // complete, CheckSum included
};

// The checksum is the byte sum modulo 256, so related frames can be checked against each other. A
// TestRequest differs from the answering Heartbeat only in 35=1 against 35=0, hence 112 and 111.
// Logout without text has 35=5 where the Heartbeat has 35=0, hence 094 and 089.
TEST(FixEncodeTest, SessionMessagesMatchGoldenFrames) {
    // Both Logon frames end in 133 by arithmetic, not by copying: sequence number 2 in place of 1
    // adds one, and the characters "-5" (45 + 53 = 98) sum to one less than "30" (51 + 48 = 99).
    const std::vector<SessionGoldenCase> cases = {
        {"heartbeat", Session::Heartbeat, {},
         "8=FIX.4.4|9=55|35=0|49=SERVER|56=CLIENT|34=2|52=20260807-12:00:00.000|10=089|"},
        {"heartbeat_answering_a_test_request", Session::HeartbeatWithTestReqId, {},
         "8=FIX.4.4|9=64|35=0|49=SERVER|56=CLIENT|34=2|52=20260807-12:00:00.000|112=tr-1|10=111|"},
        {"test_request", Session::TestRequest, {},
         "8=FIX.4.4|9=64|35=1|49=SERVER|56=CLIENT|34=2|52=20260807-12:00:00.000|112=tr-1|10=112|"},
        {"logon_at_thirty_seconds", Session::Logon, {.seq = 1},
         "8=FIX.4.4|9=67|35=A|49=SERVER|56=CLIENT|34=1|52=20260807-12:00:00.000|98=0|108=30|10=133|"},
        {"logon_writes_a_signed_interval", Session::Logon, {.heartBtInt = -5},
         "8=FIX.4.4|9=67|35=A|49=SERVER|56=CLIENT|34=2|52=20260807-12:00:00.000|98=0|108=-5|10=133|"},
        {"logout_with_text", Session::Logout, {.text = "unrecovered resend"},
         "8=FIX.4.4|9=77|35=5|49=SERVER|56=CLIENT|34=2|52=20260807-12:00:00.000|58=unrecovered resend|10=080|"},
        {"logout_null_text_writes_no_58", Session::Logout, {.text = nullptr},
         "8=FIX.4.4|9=55|35=5|49=SERVER|56=CLIENT|34=2|52=20260807-12:00:00.000|10=094|"},
        {"logout_empty_text_writes_no_58", Session::Logout, {.text = ""},
         "8=FIX.4.4|9=55|35=5|49=SERVER|56=CLIENT|34=2|52=20260807-12:00:00.000|10=094|"},
    };
    for (const SessionGoldenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Encoded encoded = encodeSession(c.kind, c.args);
        ASSERT_EQ(encoded.code, 0);
        // The golden text already holds its CheckSum, so this one comparison covers the body
        // length and the checksum too.
        EXPECT_EQ(fixcheck::visible(encoded.message), c.golden);
    }
}

struct SessionRefusalCase {
    const char* name;
    Session kind;
    SessionArgs args;
    int32_t code;
    const char* lastError;  // kKnownEncodeError: the refusal stores nothing
};

// Pointers are checked before encoding: a sender that is not UTF-8 together with a null text gives
// code 1, not 2. A null text is refused for the two messages that carry a TestReqID, while Logout
// accepts it and leaves out field 58.
TEST(FixEncodeTest, SessionEncodersRefuseWithTheirCodeAndText) {
    // Heartbeat and Logon report null strings under the shared prefix "FIX encode", yet name their
    // own function when the content is refused. The bytes e2 82 are the start of a three-byte
    // character that is cut off.
    const std::vector<SessionRefusalCase> cases = {
        {"heartbeat_null_sender", Session::Heartbeat, {.sender = nullptr}, 1, "FIX encode: null string input"},
        {"logon_null_sending_time", Session::Logon, {.sendingTime = nullptr}, 1, "FIX encode: null string input"},
        {"heartbeat_id_null_id", Session::HeartbeatWithTestReqId, {.text = nullptr}, 1,
         "fix_encode_heartbeat_with_test_req_id: null string input"},
        {"test_request_null_target", Session::TestRequest, {.target = nullptr}, 1,
         "fix_encode_test_request: null string input"},
        {"logout_null_sender", Session::Logout, {.sender = nullptr}, 1, "fix_encode_logout: null string input"},
        {"null_checked_before_utf8", Session::TestRequest, {.sender = "\xff", .text = nullptr}, 1,
         "fix_encode_test_request: null string input"},
        {"logon_sender_not_utf8_keeps_last_error", Session::Logon, {.sender = "SERV\xc3"}, 2, kKnownEncodeError},
        {"logout_text_not_utf8", Session::Logout, {.text = "\xe2\x82"}, 2, kKnownEncodeError},
        {"heartbeat_sender_with_soh", Session::Heartbeat, {.sender = "SERVER\x01" "56=X"}, 3,
         "fix_encode_heartbeat: sender_comp_id contains a control byte"},
        {"logon_target_with_newline", Session::Logon, {.target = "CLIENT\n"}, 3,
         "fix_encode_logon: target_comp_id contains a control byte"},
        {"test_request_id_with_soh", Session::TestRequest, {.text = "tr\x01" "35=5"}, 3,
         "fix_encode_test_request: test_req_id contains a control byte"},
        {"heartbeat_id_with_tab", Session::HeartbeatWithTestReqId, {.text = "tr\t1"}, 3,
         "fix_encode_heartbeat_with_test_req_id: test_req_id contains a control byte"},
        {"logout_text_with_soh", Session::Logout, {.text = "bye\x01" "141=Y"}, 3,
         "fix_encode_logout: text contains a control byte"},
        {"logout_sending_time_with_soh", Session::Logout, {.sendingTime = "x\x01"}, 3,
         "fix_encode_logout: sending_time contains a control byte"},
        {"heartbeat_empty_target", Session::Heartbeat, {.target = ""}, 3,
         "fix_encode_heartbeat: target_comp_id is empty"},
        {"logon_empty_sender", Session::Logon, {.sender = ""}, 3, "fix_encode_logon: sender_comp_id is empty"},
    };
    for (const SessionRefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        leaveKnownEncodeError();
        const Encoded encoded = encodeSession(c.kind, c.args);
        EXPECT_EQ(encoded.code, c.code);
        EXPECT_STREQ(veltrane_last_error(), c.lastError);
    }
}

// The out-pointers are checked first, and the output whose pointer was valid stays as it was, as
// with the order encoder.
TEST(FixEncodeTest, SessionEncodersNameTheirNullOutPointer) {
    const std::vector<std::pair<Session, const char*>> cases = {
        {Session::Heartbeat, "FIX encode: null out-pointer"},
        {Session::Logon, "FIX encode: null out-pointer"},
        {Session::HeartbeatWithTestReqId, "fix_encode_heartbeat_with_test_req_id: null out-pointer"},
        {Session::Logout, "fix_encode_logout: null out-pointer"},
        {Session::TestRequest, "fix_encode_test_request: null out-pointer"},
    };
    for (const auto& [kind, text] : cases) {
        SCOPED_TRACE(text);
        uint8_t dummy = 0;
        uint8_t* out = &dummy;
        size_t len = 7;
        // Even a null text is not looked at before the out-pointers.
        EXPECT_EQ(callSession(kind, {.sender = nullptr}, &out, nullptr), 1);
        EXPECT_STREQ(veltrane_last_error(), text);
        EXPECT_EQ(out, &dummy);
        // All strings are valid here, so the null out-pointer alone causes the refusal.
        EXPECT_EQ(callSession(kind, {}, nullptr, &len), 1);
        EXPECT_EQ(len, 7u);
    }
}

// Run under ASan, reading the buffer after a zero-length release shows that it
// was not released.
TEST(FixEncodeTest, ReleaseWithZeroLengthOrNullKeepsTheBuffer) {
    uint8_t* out = nullptr;
    size_t len = 0;
    ASSERT_EQ(fix_encode_new_order_single("S", "T", 1, kEncodeTime, "C", "ES", '1', 1, '1', 0, 0, '0', kEncodeTime, &out, &len), 0);
    // A zero length makes the release do nothing, so callers must pass back the length they were
    // given or the buffer stays allocated.
    fix_free_buffer(out, 0);
    fix_free_buffer(nullptr, len);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), 9), "8=FIX.4.4");
    // The real release, with the pointer and length exactly as the encoder returned them.
    fix_free_buffer(out, len);
}

}  // namespace
