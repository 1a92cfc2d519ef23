// The gateway's WebSocket, over which market depth flows.
#pragma once

#include "veltrane/core/Expected.h"
#include "veltrane/core/net/WebSocket.h"
#include "veltrane/ibkr/GatewayMessage.h"
#include "veltrane/ibkr/IbkrError.h"
#include "veltrane/ibkr/RestClient.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace veltrane::ibkr {

// https://h:p/v1/api -> wss://h:p/v1/api/ws (first "https://" only).
std::string ws_url(std::string_view baseUrl);
// wss://h:p/v1/api/ws -> h:p
std::string origin_for(std::string_view wsUrl);

// A "+" or a control byte (DEL included) would add or split fields of the command.
bool breaks_subscription_command(std::string_view text) noexcept;

// "sbd+ACCT+CONID[+EXCH]"; refuses an account or exchange holding "+", a
// control byte or nothing, which would change the command.
Expected<std::string, IbkrError> depth_subscription_text(std::string_view account, int64_t conid,
                                                         std::optional<std::string_view> exchange);

// Idle and Closed are both "no message": the idle time passed, or the
// gateway closed or ended the stream.
struct WsOutcome {
    enum class Kind { Message, Idle, Closed, Woken, Error };
    Kind kind = Kind::Idle;
    GatewayMessage message;  // Message; a binary frame that is not UTF-8 is Other "binary N bytes [..]"
    IbkrError error;         // Error (WebSocket)
};

class WsClient {
public:
    static constexpr std::chrono::milliseconds kOpenTimeout{10000};

    static Expected<WsClient, IbkrError> connect(net::EventLoop& loop, const RestClient& rest,
                                                 std::chrono::milliseconds openTimeout = kOpenTimeout);

    Expected<Done, IbkrError> send_text(std::string_view text);
    // The book subscribe and unsubscribe texts; refused when the account or
    // exchange would change the command.
    Expected<Done, IbkrError> subscribe_depth(std::string_view account, int64_t conid,
                                              std::optional<std::string_view> exchange);
    Expected<Done, IbkrError> unsubscribe_depth(std::string_view account);

    // Waits for one outcome until `idle` has passed since the call began.
    WsOutcome recv(std::chrono::milliseconds idle);
    // The same with a fixed deadline; `Woken` when the loop was woken first.
    WsOutcome recv_until(std::chrono::steady_clock::time_point deadline);

    void close();

private:
    explicit WsClient(std::unique_ptr<net::WebSocketClient> socket) : socket_(std::move(socket)) {}
    std::unique_ptr<net::WebSocketClient> socket_;
};

}  // namespace veltrane::ibkr
