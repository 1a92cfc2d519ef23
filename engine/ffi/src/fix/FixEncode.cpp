#include "veltrane/fix.h"

#include "Guard.h"
#include "Memory.h"
#include "Text.h"
#include "fix/FixMessage.h"

#include <array>
#include <charconv>
#include <string>
#include <string_view>
#include <utility>

using namespace veltrane;
using ffi::fix::FixHeader;
using ffi::fix::FixMessage;
using ffi::fix::NewOrderSingleFields;
using ffi::fix::NewOrderSingleFrame;

namespace {

// The function name opens every refusal text; the two null texts are the
// ones callers already match on, so some encoders share them.
struct EncoderNames {
    std::string_view function;
    std::string_view nullOutPointer;
    std::string_view nullInput;
};

constexpr EncoderNames kHeartbeat{"fix_encode_heartbeat", "FIX encode: null out-pointer",
                                  "FIX encode: null string input"};
constexpr EncoderNames kHeartbeatWithTestReqId{"fix_encode_heartbeat_with_test_req_id",
                                               "fix_encode_heartbeat_with_test_req_id: null out-pointer",
                                               "fix_encode_heartbeat_with_test_req_id: null string input"};
constexpr EncoderNames kLogon{"fix_encode_logon", "FIX encode: null out-pointer", "FIX encode: null string input"};
constexpr EncoderNames kLogout{"fix_encode_logout", "fix_encode_logout: null out-pointer",
                               "fix_encode_logout: null string input"};
constexpr EncoderNames kTestRequest{"fix_encode_test_request", "fix_encode_test_request: null out-pointer",
                                    "fix_encode_test_request: null string input"};
constexpr EncoderNames kNewOrderSingle{"fix_encode_new_order_single", "fix_encode_new_order_single: null out-pointer",
                                       "fix_encode_new_order_single: null string input"};

enum class Need { NonEmpty, AnyText, MayBeNull };

struct NamedText {
    std::string_view name;
    const char* text;
    Need need;
};

[[noreturn]] void refuse(const EncoderNames& names, std::string_view detail) {
    std::string message;
    message.reserve(names.function.size() + 2 + detail.size());
    message.append(names.function).append(": ").append(detail);
    ffi::fail(ffi::kInvalidArgument, std::move(message));
}

// Nulls, then UTF-8, then content, each over all texts, so the result code
// does not depend on which argument is wrong first. The value is never echoed:
// it may be what an attacker wanted in the log.
template <std::size_t N>
[[gnu::noinline]] std::array<std::string_view, N> checkTextsInFull(const EncoderNames& names,
                                                                   const std::array<NamedText, N>& texts) {
    std::array<std::string_view, N> views;
    for (std::size_t i = 0; i < N; ++i) {
        if (texts[i].text && ffi::checkCString(texts[i].text, views[i]) != ffi::TextCheck::Ok)
            ffi::failSilently(ffi::kInvalidUtf8);
    }
    for (std::size_t i = 0; i < N; ++i) {
        if (views[i].empty() && texts[i].need == Need::NonEmpty) refuse(names, std::string(texts[i].name) + " is empty");
        // A control byte would end the field early and let the rest be read as further tags.
        if (ffi::hasControlByte(views[i])) refuse(names, std::string(texts[i].name) + " contains a control byte");
    }
    return views;
}

// The texts' lengths (0 for a null one) once they passed the checks.
template <std::size_t N>
std::array<std::size_t, N> checkTextLengths(const EncoderNames& names, const std::array<NamedText, N>& texts) {
    for (const NamedText& t : texts) {
        if (!t.text && t.need != Need::MayBeNull) ffi::fail(ffi::kNullPointer, std::string(names.nullInput));
    }
    // Printable ASCII, the usual case, is proven UTF-8 and free of control bytes in one pass;
    // anything else, or an empty text that must not be, is checked in full.
    std::array<std::size_t, N> lengths;
    for (std::size_t i = 0; i < N; ++i) {
        std::string_view view;
        if (texts[i].text && (!ffi::readPrintableAscii(texts[i].text, view) ||
                              (view.empty() && texts[i].need == Need::NonEmpty))) {
            const std::array<std::string_view, N> views = checkTextsInFull(names, texts);
            for (std::size_t k = 0; k < N; ++k) lengths[k] = views[k].size();
            return lengths;
        }
        lengths[i] = view.size();
    }
    return lengths;
}

// The texts themselves, made once from their checked lengths.
template <std::size_t N>
std::array<std::string_view, N> checkTexts(const EncoderNames& names, const std::array<NamedText, N>& texts) {
    const std::array<std::size_t, N> lengths = checkTextLengths(names, texts);
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<std::string_view, N>{std::string_view(texts[I].text, lengths[I])...};
    }(std::make_index_sequence<N>{});
}

template <class... Extra>
std::array<NamedText, 3 + sizeof...(Extra)> withHeaderTexts(const char* sender, const char* target,
                                                            const char* sendingTime, Extra... extra) {
    return {NamedText{"sender_comp_id", sender, Need::NonEmpty}, NamedText{"target_comp_id", target, Need::NonEmpty},
            NamedText{"sending_time", sendingTime, Need::AnyText}, extra...};
}

template <std::size_t N>
FixHeader headerOf(const std::array<std::string_view, N>& views, uint64_t msgSeqNum) {
    return FixHeader{views[0], views[1], msgSeqNum, views[2]};
}

// Out-pointers first, then the outs are cleared, then `build` checks its texts and hands
// the message (a FixMessage or a frame of its own kind) to the `write` it is given, which
// lands it in one buffer of exact size; a message that views what `build` holds is
// written before that goes.
template <class Build>
int32_t encodeFrameFrom(const EncoderNames& names, uint8_t** outMessage, size_t* outLen, Build&& build) {
    return ffi::guarded(ffi::kInternalError, [&] {
        if (!outMessage || !outLen) ffi::fail(ffi::kNullPointer, std::string(names.nullOutPointer));
        *outMessage = nullptr;
        *outLen = 0;
        build([&](const auto& message) {
            const std::size_t size = message.frameSize();
            auto* bytes = static_cast<uint8_t*>(ffi::engineAlloc(size));
            message.writeFrame(reinterpret_cast<char*>(bytes));
            *outMessage = bytes;
            *outLen = size;
        });
        return ffi::kOk;
    });
}

// The same for a `build` that returns the message.
template <class Build>
int32_t encodeFrame(const EncoderNames& names, uint8_t** outMessage, size_t* outLen, Build&& build) {
    return encodeFrameFrom(names, outMessage, outLen, [&](const auto& write) { write(build()); });
}

[[noreturn]] void refuseCode(std::string_view name) {
    refuse(kNewOrderSingle, std::string(name) + " is not a printable character");
}

// Inline: three run for every order, and they nearly never refuse.
inline void checkCode(std::string_view name, uint8_t code) {
    if (code <= 0x20 || code >= 0x7F) refuseCode(name);
}

void checkUsedPrice(std::string_view name, double value) {
    if (!ffi::fix::isSendablePrice(value)) refuse(kNewOrderSingle, std::string(name) + " must be a finite number above 0");
}

std::string signedDecimal(int32_t value) {
    std::array<char, 16> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

}  // namespace

extern "C" int32_t fix_encode_heartbeat(const char* sender_comp_id, const char* target_comp_id, uint64_t msg_seq_num,
                                        const char* sending_time, uint8_t** out_message, size_t* out_len) {
    return encodeFrame(kHeartbeat, out_message, out_len, [&] {
        const auto views = checkTexts(kHeartbeat, withHeaderTexts(sender_comp_id, target_comp_id, sending_time));
        return FixMessage('0', headerOf(views, msg_seq_num));
    });
}

extern "C" int32_t fix_encode_heartbeat_with_test_req_id(const char* sender_comp_id, const char* target_comp_id,
                                                         uint64_t msg_seq_num, const char* sending_time,
                                                         const char* test_req_id, uint8_t** out_message,
                                                         size_t* out_len) {
    return encodeFrame(kHeartbeatWithTestReqId, out_message, out_len, [&] {
        const auto views = checkTexts(kHeartbeatWithTestReqId,
                                      withHeaderTexts(sender_comp_id, target_comp_id, sending_time,
                                                      NamedText{"test_req_id", test_req_id, Need::AnyText}));
        FixMessage message('0', headerOf(views, msg_seq_num));
        message.add(112, views[3]);
        return message;
    });
}

extern "C" int32_t fix_encode_test_request(const char* sender_comp_id, const char* target_comp_id,
                                           uint64_t msg_seq_num, const char* sending_time, const char* test_req_id,
                                           uint8_t** out_message, size_t* out_len) {
    return encodeFrame(kTestRequest, out_message, out_len, [&] {
        const auto views = checkTexts(kTestRequest, withHeaderTexts(sender_comp_id, target_comp_id, sending_time,
                                                                    NamedText{"test_req_id", test_req_id, Need::AnyText}));
        FixMessage message('1', headerOf(views, msg_seq_num));
        message.add(112, views[3]);
        return message;
    });
}

extern "C" int32_t fix_encode_logon(const char* sender_comp_id, const char* target_comp_id, uint64_t msg_seq_num,
                                    const char* sending_time, int32_t heart_bt_int, uint8_t** out_message,
                                    size_t* out_len) {
    return encodeFrame(kLogon, out_message, out_len, [&] {
        const auto views = checkTexts(kLogon, withHeaderTexts(sender_comp_id, target_comp_id, sending_time));
        FixMessage message('A', headerOf(views, msg_seq_num));
        message.add(98, '0').add(108, signedDecimal(heart_bt_int));
        return message;
    });
}

extern "C" int32_t fix_encode_logout(const char* sender_comp_id, const char* target_comp_id, uint64_t msg_seq_num,
                                     const char* sending_time, const char* text, uint8_t** out_message,
                                     size_t* out_len) {
    return encodeFrame(kLogout, out_message, out_len, [&] {
        const auto views = checkTexts(kLogout, withHeaderTexts(sender_comp_id, target_comp_id, sending_time,
                                                               NamedText{"text", text, Need::MayBeNull}));
        FixMessage message('5', headerOf(views, msg_seq_num));
        if (!views[3].empty()) message.add(58, views[3]);
        return message;
    });
}

extern "C" int32_t fix_encode_new_order_single(const char* sender_comp_id, const char* target_comp_id,
                                               uint64_t msg_seq_num, const char* sending_time,
                                               const char* cl_ord_id, const char* symbol, uint8_t side,
                                               uint64_t order_qty, uint8_t order_type, double price,
                                               double stop_price, uint8_t time_in_force,
                                               const char* transact_time, uint8_t** out_message,
                                               size_t* out_len) {
    return encodeFrameFrom(kNewOrderSingle, out_message, out_len, [&](const auto& write) {
        const std::array<NamedText, 6> texts =
            withHeaderTexts(sender_comp_id, target_comp_id, sending_time,
                            NamedText{"cl_ord_id", cl_ord_id, Need::NonEmpty},
                            NamedText{"symbol", symbol, Need::NonEmpty},
                            NamedText{"transact_time", transact_time, Need::AnyText});
        // The texts are viewed straight from their lengths, each part written once where the
        // frame reads it.
        const std::array<std::size_t, 6> lengths = checkTextLengths(kNewOrderSingle, texts);
        checkCode("side", side);
        checkCode("order_type", order_type);
        checkCode("time_in_force", time_in_force);
        if (order_qty == 0) refuse(kNewOrderSingle, "order_qty is 0");

        // Never a limit or stop at 0: such an order would be read as a market order or refused late.
        const bool carriesPrice = order_type == '2' || order_type == '4';
        const bool carriesStop = order_type == '3' || order_type == '4';
        if (carriesPrice) checkUsedPrice("price", price);
        if (carriesStop) checkUsedPrice("stop_price", stop_price);

        const NewOrderSingleFields fields{
            .header = FixHeader{std::string_view(sender_comp_id, lengths[0]), std::string_view(target_comp_id, lengths[1]),
                                msg_seq_num, std::string_view(sending_time, lengths[2])},
            .clOrdId = std::string_view(cl_ord_id, lengths[3]),
            .symbol = std::string_view(symbol, lengths[4]),
            .side = static_cast<char>(side),
            .orderQty = order_qty,
            .orderType = static_cast<char>(order_type),
            .carriesPrice = carriesPrice,
            .price = price,
            .carriesStopPrice = carriesStop,
            .stopPrice = stop_price,
            .timeInForce = static_cast<char>(time_in_force),
            .transactTime = std::string_view(transact_time, lengths[5])};
        write(NewOrderSingleFrame(fields));
    });
}
