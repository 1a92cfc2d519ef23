// One frame from the gateway's WebSocket, as the depth driver sees it.
#pragma once

#include <string>
#include <string_view>

namespace veltrane::ibkr {

struct GatewayMessage {
    std::string topic;  // "topic" of the frame, empty when it has none
    std::string error;  // the gateway's error text, empty when none
    std::string body;   // the frame's text unchanged (book data is read from it later)
    bool isJson = false;
};

GatewayMessage parse_gateway_message(std::string_view text);

}  // namespace veltrane::ibkr
