/*
 * Carries JSON messages over a WebSocket and turns every outcome into a value or a TtError.
 * connect comes first, since it makes the stream around an open socket; send_json and recv_json
 * then each handle one message. await_type loops over recv_json until the wanted type, an ERROR
 * message, a failure or the deadline. An empty optional from recv_json means that no message came,
 * not that the stream failed. The error kind tells the layers apart: WebSocket for the transport,
 * Json for an unreadable frame, Protocol for a close or an ERROR message.
 */
#include "veltrane/tastytrade/DxlinkStream.h"

#include <string>

namespace veltrane::tastytrade {
namespace {

using Json = nlohmann::json;

TtError dxlinkWebSocketError(std::string text) { return TtError{TtError::Kind::WebSocket, std::move(text)}; }
TtError dxlinkProtocolError(std::string text) { return TtError{TtError::Kind::Protocol, std::move(text)}; }

// One JSON value with only white space after it; the parser is iterative,
// so a deeply nested frame cannot exhaust the stack.
Expected<Json, TtError> parseDxlinkMessage(const std::string& text) {
    // The library reports bad input by throwing; it is caught here so callers see only an
    // Expected.
    try {
        return Json::parse(text);
    } catch (const Json::exception& e) {
        return unexpected(TtError{TtError::Kind::Json, e.what()});
    }
}

// The pointer leads into the message itself and is valid only while that message lives. Null
// covers a non-object, a missing "type" and a "type" that is not text.
const std::string* dxlinkTypeOf(const Json& message) {
    if (!message.is_object()) return nullptr;
    const auto it = message.find("type");
    if (it == message.end() || !it->is_string()) return nullptr;
    return it->get_ptr<const std::string*>();
}

}  // namespace

std::string awaiting_error_text(std::string_view type, const Json& errorMessage) {
    std::string text = "dxlink error while awaiting ";
    text += type;
    text += ": ";
    // get_ref throws on a type mismatch, hence the check. A message of 7, or none, leaves the text
    // ending in ": ".
    if (errorMessage.is_string()) text += errorMessage.get_ref<const std::string&>();
    return text;
}

Expected<DxlinkStream, TtError> DxlinkStream::connect(net::EventLoop& loop, std::string_view url, Clock::time_point deadline) {
    const auto now = Clock::now();
    // The socket takes a span, not a time point. A deadline already past gives 0 ms instead of a
    // negative span, and the cast rounds down, so 1.9 ms becomes 1 ms.
    const auto left = deadline > now ? std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now)
                                     : std::chrono::milliseconds(0);
    auto socket = net::WebSocketClient::connect(loop, url, {}, left);
    if (!socket) return unexpected(dxlinkWebSocketError(std::move(socket).error().text));
    return DxlinkStream(std::move(socket).value());
}

// Invalid UTF-8 in a string is replaced by U+FFFD; the default strict handler would throw out of
// dump instead.
Expected<Done, TtError> DxlinkStream::send_json(Json message) {
    // Objects keep their members sorted by name; dump writes them compactly.
    const std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
    auto sent = socket_->sendText(text);
    if (!sent) return unexpected(dxlinkWebSocketError(std::move(sent).error()));
    return Done{};
}

Expected<std::optional<Json>, TtError> DxlinkStream::recv_json(Clock::time_point deadline) {
    // Pings are answered inside the socket's read and pongs dropped there;
    // a failed pong fails the read.
    net::WsReceived received = socket_->receive(deadline);
    using Kind = net::WsReceived::Kind;
    switch (received.kind) {
    case Kind::Text:
    case Kind::Binary: {
        auto message = parseDxlinkMessage(received.data);
        if (!message) return unexpected(std::move(message).error());
        return std::optional<Json>(std::move(message).value());
    }
    // Both give an empty optional. A caller that must tell them apart compares the clock with its
    // deadline, as await_type does.
    case Kind::Deadline:
    case Kind::Woken: return std::optional<Json>();
    case Kind::Closed: return unexpected(dxlinkProtocolError("dxlink closed"));
    case Kind::Ended: return unexpected(dxlinkProtocolError("dxlink stream ended"));
    // Leaves the switch for the return below, where the received data serves as the error text.
    case Kind::Error: break;
    }
    return unexpected(dxlinkWebSocketError(std::move(received.data)));
}

Expected<bool, TtError> DxlinkStream::await_type(std::string_view type, Clock::time_point deadline) {
    // Each round passes the same absolute deadline, so skipped messages do not lengthen the wait.
    // Skipped messages are dropped, not kept for a later recv_json.
    while (true) {
        auto next = recv_json(deadline);
        if (!next) return unexpected(std::move(next).error());
        if (!next->has_value()) {
            if (Clock::now() >= deadline) return false;
            continue;  // woken early: the deadline still holds
        }
        const Json& message = **next;
        const std::string* got = dxlinkTypeOf(message);
        if (!got) continue;
        // Tested before the ERROR branch, so a caller awaiting "ERROR" itself gets true rather
        // than a failure.
        if (*got == type) return true;
        if (*got == "ERROR") {
            const auto member = message.find("message");
            return unexpected(dxlinkProtocolError(awaiting_error_text(type, member == message.end() ? Json() : *member)));
        }
    }
}

}  // namespace veltrane::tastytrade
