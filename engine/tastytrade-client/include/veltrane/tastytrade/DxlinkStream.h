// One WebSocket connection to the DXLink quote service and the three ways
// the feed talks over it. Owned and used by one task at a time.
#pragma once

#include "veltrane/core/Expected.h"
#include "veltrane/core/net/EventLoop.h"
#include "veltrane/core/net/WebSocket.h"
#include "veltrane/tastytrade/TtError.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

namespace veltrane::tastytrade {

class DxlinkStream {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::time_point kNoDeadline = Clock::time_point::max();

    // Opens the socket at `url` with no headers of our own; `deadline` bounds
    // the whole opening. Failures are WebSocket.
    static Expected<DxlinkStream, TtError> connect(net::EventLoop& loop, std::string_view url, Clock::time_point deadline);

    // Compact text, object members in ascending name order, one text frame,
    // returned once the connection took it.
    Expected<Done, TtError> send_json(nlohmann::json message);

    // The next message of a text or binary frame. Pings are answered with the
    // same payload on the way; a close frame is Protocol "dxlink closed", the
    // end of the stream Protocol "dxlink stream ended". Nothing when
    // `deadline` passed (or the loop was woken) first: the read stays pending,
    // so no data that arrived is lost.
    Expected<std::optional<nlohmann::json>, TtError> recv_json(Clock::time_point deadline = kNoDeadline);
    // The same read under the feed's name for it.
    Expected<std::optional<nlohmann::json>, TtError> next_json(Clock::time_point deadline = kNoDeadline) {
        return recv_json(deadline);
    }

    // Reads until a message whose "type" is exactly `type` (discarded; true),
    // failing on an "ERROR" message; false when `deadline` passed first.
    // Skipped messages are lost to later readers.
    Expected<bool, TtError> await_type(std::string_view type, Clock::time_point deadline = kNoDeadline);

private:
    explicit DxlinkStream(std::unique_ptr<net::WebSocketClient> socket) : socket_(std::move(socket)) {}
    std::unique_ptr<net::WebSocketClient> socket_;
};

// "dxlink error while awaiting {type}: {message}", the message empty when
// it is missing or not a text.
std::string awaiting_error_text(std::string_view type, const nlohmann::json& errorMessage);

}  // namespace veltrane::tastytrade
