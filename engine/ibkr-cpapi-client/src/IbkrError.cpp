#include "veltrane/ibkr/IbkrError.h"

namespace veltrane::ibkr {

std::string IbkrError::display() const {
    switch (kind) {
    case Kind::Transport: return "transport: " + text;
    case Kind::WebSocket: return "websocket: " + text;
    case Kind::Json: return "json: " + text;
    case Kind::Url: return "url: " + text;
    case Kind::TlsConfig: return "tls config: " + text;
    case Kind::HttpBuild: return "http build: " + text;
    case Kind::NotAuthenticated: return "session not authenticated";
    case Kind::CompetingSession: return "session kicked by competing login";
    case Kind::Api: return "api error: " + std::to_string(status) + " \u2014 " + text;
    case Kind::RateLimited: return "rate limited: " + text;
    case Kind::UnknownSymbol: return "unknown symbol: " + text;
    case Kind::ChartDataUnavailable: return "chart data unavailable (missing market-data subscription): " + text;
    case Kind::OrderBlocked: return "order blocked: live trading not armed for this session";
    case Kind::Internal: return "internal: " + text;
    }
    return "internal: " + text;
}

}  // namespace veltrane::ibkr
