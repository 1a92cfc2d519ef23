// The records the tastytrade API answers with.
#pragma once

#include "veltrane/core/json/Reader.h"

#include <string>
#include <string_view>
#include <tuple>

namespace veltrane::tastytrade {

// Every answer wraps its record in a "data" member.
template <class T>
struct Envelope {
    T data{};
    static constexpr std::string_view kJsonName = "Envelope";
    static constexpr auto jsonFields() { return std::tuple{json::required("data", &Envelope::data)}; }
};

struct SessionData {
    std::string session_token;
    static constexpr std::string_view kJsonName = "SessionData";
    static constexpr auto jsonFields() {
        return std::tuple{json::required("session-token", &SessionData::session_token)};
    }
};

}  // namespace veltrane::tastytrade
