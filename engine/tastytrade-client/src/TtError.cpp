/*
 * Builds an error's display text from a prefix chosen by its kind and the stored text, adding the
 * status for Api alone.
 */
#include "veltrane/tastytrade/TtError.h"

namespace veltrane::tastytrade {

std::string TtError::display() const {
    switch (kind) {
    case Kind::Http: return "http error: " + text;
    case Kind::WebSocket: return "websocket error: " + text;
    case Kind::Json: return "json error: " + text;
    case Kind::Url: return "url error: " + text;
    case Kind::Api: return "api error (" + std::to_string(status) + "): " + text;
    case Kind::Auth: return "auth error: " + text;
    case Kind::Protocol: return "protocol error: " + text;
    }
    // Reached only when kind holds a value outside the enumerators, which a cast can produce.
    return "protocol error: " + text;
}

}  // namespace veltrane::tastytrade
