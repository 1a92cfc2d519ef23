// The error of every Client Portal operation, with one display text per kind.
#pragma once

#include <cstdint>
#include <string>

namespace veltrane::ibkr {

struct IbkrError {
    enum class Kind {
        Transport,
        WebSocket,
        Json,
        Url,
        TlsConfig,
        HttpBuild,
        NotAuthenticated,
        CompetingSession,
        Api,
        RateLimited,
        UnknownSymbol,
        ChartDataUnavailable,
        OrderBlocked,
        Internal,
    };

    Kind kind = Kind::Internal;
    std::string text;     // what the kind carries (the layer's description, body, symbol ...)
    uint16_t status = 0;  // Api only

    static IbkrError transport(std::string text) { return {Kind::Transport, std::move(text)}; }
    static IbkrError webSocket(std::string text) { return {Kind::WebSocket, std::move(text)}; }
    static IbkrError json(std::string text) { return {Kind::Json, std::move(text)}; }
    static IbkrError url(std::string text) { return {Kind::Url, std::move(text)}; }
    static IbkrError tlsConfig(std::string text) { return {Kind::TlsConfig, std::move(text)}; }
    static IbkrError internal(std::string text) { return {Kind::Internal, std::move(text)}; }
    static IbkrError api(uint16_t status, std::string body) { return {Kind::Api, std::move(body), status}; }

    // "transport: ...", "api error: 401 — body" and so on.
    std::string display() const;
};

}  // namespace veltrane::ibkr
