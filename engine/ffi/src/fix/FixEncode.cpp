#include "veltrane/fix.h"

#include "Guard.h"
#include "Memory.h"
#include "Text.h"
#include "fix/FixMessage.h"

#include <array>
#include <string>
#include <string_view>

using namespace veltrane;
using ffi::fix::FixHeader;
using ffi::fix::FixMessage;

namespace {

constexpr std::string_view kNewOrderSingle = "fix_encode_new_order_single";

struct NamedText {
    std::string_view name;
    const char* text;
    bool mayBeEmpty;
};

struct NamedCode {
    std::string_view name;
    uint8_t code;
};

[[noreturn]] void refuse(std::string_view detail) {
    ffi::fail(ffi::kInvalidArgument, std::string(kNewOrderSingle) + ": " + std::string(detail));
}

// Each text becomes one field value: a control byte would end the field early
// and let the rest of the text be read as further tags.
template <std::size_t N>
std::array<std::string_view, N> checkTexts(const std::array<NamedText, N>& texts) {
    for (const NamedText& t : texts) {
        if (!t.text) ffi::fail(ffi::kNullPointer, std::string(kNewOrderSingle) + ": null string input");
    }
    std::array<std::string_view, N> views;
    for (std::size_t i = 0; i < N; ++i) {
        if (ffi::checkCString(texts[i].text, views[i]) != ffi::TextCheck::Ok) ffi::failSilently(ffi::kInvalidUtf8);
    }
    for (std::size_t i = 0; i < N; ++i) {
        if (views[i].empty() && !texts[i].mayBeEmpty) refuse(std::string(texts[i].name) + " is empty");
        if (ffi::hasControlByte(views[i])) refuse(std::string(texts[i].name) + " contains a control byte");
    }
    return views;
}

void checkCode(const NamedCode& c) {
    if (c.code <= 0x20 || c.code >= 0x7F) refuse(std::string(c.name) + " is not a printable character");
}

void checkUsedPrice(std::string_view name, double value) {
    if (!ffi::fix::isSendablePrice(value)) refuse(std::string(name) + " must be a finite number above 0");
}

}  // namespace

extern "C" int32_t fix_encode_new_order_single(const char* sender_comp_id, const char* target_comp_id,
                                               uint64_t msg_seq_num, const char* sending_time,
                                               const char* cl_ord_id, const char* symbol, uint8_t side,
                                               uint64_t order_qty, uint8_t order_type, double price,
                                               double stop_price, uint8_t time_in_force,
                                               const char* transact_time, uint8_t** out_message,
                                               size_t* out_len) {
    return ffi::guarded(ffi::kInternalError, [&] {
        if (!out_message || !out_len) ffi::fail(ffi::kNullPointer, std::string(kNewOrderSingle) + ": null out-pointer");
        *out_message = nullptr;
        *out_len = 0;

        const auto [sender, target, sendingTime, clOrdId, sym, transactTime] = checkTexts(std::array{
            NamedText{"sender_comp_id", sender_comp_id, false}, NamedText{"target_comp_id", target_comp_id, false},
            NamedText{"sending_time", sending_time, true}, NamedText{"cl_ord_id", cl_ord_id, false},
            NamedText{"symbol", symbol, false}, NamedText{"transact_time", transact_time, true}});
        checkCode({"side", side});
        checkCode({"order_type", order_type});
        checkCode({"time_in_force", time_in_force});
        if (order_qty == 0) refuse("order_qty is 0");

        const bool carriesPrice = order_type == '2' || order_type == '4';
        const bool carriesStop = order_type == '3' || order_type == '4';
        if (carriesPrice) checkUsedPrice("price", price);
        if (carriesStop) checkUsedPrice("stop_price", stop_price);

        FixMessage message('D', FixHeader{sender, target, msg_seq_num, sendingTime});
        message.add(11, clOrdId).add(55, sym).add(54, static_cast<char>(side)).add(38, order_qty);
        message.add(40, static_cast<char>(order_type));
        if (carriesPrice) message.addPrice(44, price);
        if (carriesStop) message.addPrice(99, stop_price);
        message.add(59, static_cast<char>(time_in_force)).add(60, transactTime);

        const std::size_t size = message.frameSize();
        auto* bytes = static_cast<uint8_t*>(ffi::engineAlloc(size));
        message.writeFrame(reinterpret_cast<char*>(bytes));
        *out_message = bytes;
        *out_len = size;
        return ffi::kOk;
    });
}
