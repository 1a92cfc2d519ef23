#include "veltrane/ibkr/GatewayMessage.h"

#include "veltrane/core/json/Reader.h"

namespace veltrane::ibkr {

namespace {

// Only the members the depth driver looks at first; the book is read later
// from the body.
struct FrameHead {
    json::RawValue topic;
    json::RawValue error;

    static constexpr std::string_view kJsonName = "GatewayFrame";
    static constexpr auto jsonFields() {
        return std::tuple{json::field("topic", &FrameHead::topic), json::field("error", &FrameHead::error)};
    }
};

std::string textOf(const json::RawValue& value) {
    if (value.text.empty() || value.text.front() != '"') return {};
    return json::read<std::string>(value.text);
}

}  // namespace

GatewayMessage parse_gateway_message(std::string_view text) {
    GatewayMessage message;
    message.body = std::string(text);
    try {
        const auto head = json::read<FrameHead>(text);
        message.isJson = true;
        message.topic = textOf(head.topic);
        message.error = textOf(head.error);
    } catch (const json::ReadError&) {
        try {
            json::read<json::RawValue>(text);  // valid JSON that is not an object
            message.isJson = true;
        } catch (const json::ReadError&) {
        }
    }
    return message;
}

}  // namespace veltrane::ibkr
