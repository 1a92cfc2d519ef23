/*
 * Runs the gateway's WebSocket session: connect takes the base URL and cookies from a RestClient
 * and opens the socket, after which depth commands go out as text and frames come back as a
 * WsOutcome. Account and exchange texts are checked before they enter a command, and the finished
 * command leaves through send_text. Receiving waits until a deadline and maps what the socket
 * reports to a message, idle, woken, closed or error outcome. Sending and receiving share socket_
 * and test it before use.
 */
#include "veltrane/ibkr/WsClient.h"

#include "veltrane/core/Utf8.h"
#include "veltrane/ibkr/IbkrOrderBook.h"

#include <algorithm>

namespace veltrane::ibkr {

namespace {

// Describes a frame that cannot be shown as text by its full size and at most its first 32 bytes
// in hex. The two bytes 255 and 10 give "binary 2 bytes [ff0a...]"; the dots are part of the
// format at any length.
std::string binaryFrameText(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < bytes.size() && i < 32; ++i) {
        // As a signed char, a byte from 128 up would be negative and index outside kHex.
        const auto c = static_cast<unsigned char>(bytes[i]);
        hex += kHex[c >> 4];
        hex += kHex[c & 0xf];
    }
    return "binary " + std::to_string(bytes.size()) + " bytes [" + hex + "...]";
}

// Returns nullopt when the value may be used. The blank test comes first, so a lone tab is
// reported as empty and not as a character that breaks the command.
std::optional<IbkrError> checkCommandPart(std::string_view value, std::string_view what) {
    if (value.find_first_not_of(" \t") == std::string_view::npos) {
        return IbkrError::internal(std::string(what) + " is empty");
    }
    if (breaks_subscription_command(value)) {
        return IbkrError::internal(std::string(what) + " contains a character that would change the subscription command");
    }
    return std::nullopt;
}

}  // namespace

bool breaks_subscription_command(std::string_view text) noexcept {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Compared as signed values, the bytes of non-ASCII UTF-8 text would be negative, fall
        // below 0x20 and be refused.
        const auto byte = static_cast<unsigned char>(c);
        return c == '+' || byte < 0x20 || byte == 0x7f;
    });
}

std::string ws_url(std::string_view baseUrl) {
    std::string url(baseUrl);
    if (const auto at = url.find("https://"); at != std::string::npos) url.replace(at, 8, "wss://");
    return url + "/ws";
}

std::string origin_for(std::string_view wsUrl) {
    std::string_view rest = wsUrl;
    if (rest.starts_with("wss://")) {
        rest.remove_prefix(6);
    } else if (rest.starts_with("ws://")) {
        rest.remove_prefix(5);
    }
    // Keeps the host and any port. Without a slash, find gives npos and substr returns all that is
    // left.
    return std::string(rest.substr(0, rest.find('/')));
}

// Builds the command without sending it. An absent exchange is allowed and passed on, but one that
// is present and blank is an error; conid is a number and needs no check.
Expected<std::string, IbkrError> depth_subscription_text(std::string_view account, int64_t conid,
                                                         std::optional<std::string_view> exchange) {
    if (auto bad = checkCommandPart(account, "account id")) return unexpected(std::move(*bad));
    if (exchange) {
        if (auto bad = checkCommandPart(*exchange, "exchange")) return unexpected(std::move(*bad));
    }
    return format_sbd_subscribe(account, conid, exchange);
}

Expected<WsClient, IbkrError> WsClient::connect(net::EventLoop& loop, const RestClient& rest,
                                                std::chrono::milliseconds openTimeout) {
    // The cookies are read once, here, so requests that have to set session cookies must run on
    // rest before this call.
    auto cookie = rest.cookie_header();
    if (!cookie) return unexpected(std::move(cookie).error());
    const std::string url = ws_url(rest.base_url());
    std::vector<net::HttpHeader> headers{{"User-Agent", kBrowserUserAgent}, {"Origin", "https://" + origin_for(url)}};
    // Without cookies the header is left out entirely, not sent with an empty value.
    if (!cookie->empty()) {
        for (unsigned char c : *cookie) {
            if ((c < 0x20 && c != '\t') || c == 0x7f) return unexpected(IbkrError::internal("cookie header contained invalid bytes"));
        }
        headers.push_back({"Cookie", std::move(*cookie)});
    }
    auto socket = net::WebSocketClient::connect(loop, url, headers, openTimeout);
    if (!socket) {
        const net::WsOpenError& error = socket.error();
        // TLS failures get their own error kind, so callers can tell them from other failures to
        // open the socket.
        if (error.stage == net::WsOpenError::Stage::Tls) return unexpected(IbkrError::tlsConfig(error.text));
        return unexpected(IbkrError::webSocket(error.text));
    }
    return WsClient(std::move(*socket));
}

// Success means that the socket took the text, not that the gateway accepted the command; an
// answer would arrive through recv.
Expected<Done, IbkrError> WsClient::send_text(std::string_view text) {
    if (!socket_) return unexpected(IbkrError::webSocket("the socket is closed"));
    auto sent = socket_->sendText(text);
    if (!sent) return unexpected(IbkrError::webSocket(std::move(sent).error()));
    return Done{};
}

Expected<Done, IbkrError> WsClient::subscribe_depth(std::string_view account, int64_t conid,
                                                    std::optional<std::string_view> exchange) {
    auto text = depth_subscription_text(account, conid, exchange);
    if (!text) return unexpected(std::move(text).error());
    return send_text(*text);
}

// The command names only the account, with neither conid nor exchange.
Expected<Done, IbkrError> WsClient::unsubscribe_depth(std::string_view account) {
    if (auto bad = checkCommandPart(account, "account id")) return unexpected(std::move(*bad));
    return send_text(format_ubd_unsubscribe(account));
}

WsOutcome WsClient::recv(std::chrono::milliseconds idle) {
    // Turns the wait into a fixed point on the steady clock, which changes to the system time do
    // not move. A caller that loops on recv_until with one deadline does not lengthen its total
    // wait.
    return recv_until(std::chrono::steady_clock::now() + idle);
}

WsOutcome WsClient::recv_until(std::chrono::steady_clock::time_point deadline) {
    WsOutcome outcome;
    if (!socket_) {
        outcome.kind = WsOutcome::Kind::Closed;
        return outcome;
    }
    net::WsReceived received = socket_->receive(deadline);
    switch (received.kind) {
    case net::WsReceived::Kind::Binary:
        // Binary frames holding valid UTF-8 fall through and are parsed like text frames. Other
        // bytes skip the parser, and only the message text is filled in.
        if (!core::isValidUtf8(received.data)) {
            outcome.kind = WsOutcome::Kind::Message;
            outcome.message.text = binaryFrameText(received.data);
            return outcome;
        }
        [[fallthrough]];
    case net::WsReceived::Kind::Text:
        outcome.kind = WsOutcome::Kind::Message;
        outcome.message = parse_gateway_message(received.data);
        return outcome;
    case net::WsReceived::Kind::Closed:
    case net::WsReceived::Kind::Ended:
        outcome.kind = WsOutcome::Kind::Closed;
        return outcome;
    case net::WsReceived::Kind::Deadline:
        // Reaching the deadline is an ordinary outcome and leaves the error unset.
        outcome.kind = WsOutcome::Kind::Idle;
        return outcome;
    case net::WsReceived::Kind::Woken:
        outcome.kind = WsOutcome::Kind::Woken;
        return outcome;
    case net::WsReceived::Kind::Error:
        break;
    }
    outcome.kind = WsOutcome::Kind::Error;
    // For an error, data holds the socket's error text instead of a frame.
    outcome.error = IbkrError::webSocket(std::move(received.data));
    return outcome;
}

void WsClient::close() {
    // socket_ stays set, so later calls still pass the null checks and depend on the socket's own
    // closed state.
    if (socket_) socket_->close();
}

}  // namespace veltrane::ibkr
