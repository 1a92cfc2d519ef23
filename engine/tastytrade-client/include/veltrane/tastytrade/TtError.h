// The error of every tastytrade operation, with its display text.
#pragma once

#include <cstdint>
#include <string>

namespace veltrane::tastytrade {

struct TtError {
    enum class Kind { Http, WebSocket, Json, Url, Api, Auth, Protocol };

    Kind kind = Kind::Protocol;
    std::string text;     // the layer's description, the body or the message
    uint16_t status = 0;  // Api only

    // "http error: ...", "api error (401): body", "auth error: ..." and so on.
    std::string display() const;
};

using TastytradeError = TtError;

}  // namespace veltrane::tastytrade
