// The configuration text veltrane_tastytrade_client_new reads. The password
// is wiped when a copy of the record goes.
#pragma once

#include "veltrane/core/json/Reader.h"
#include "veltrane/tastytrade/TastytradeClient.h"

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace veltrane::ffi {

struct TtConfigJson {
    std::optional<std::string> base_url;
    std::string login;
    std::string password;

    TtConfigJson() = default;
    TtConfigJson(const TtConfigJson&) = default;
    TtConfigJson& operator=(const TtConfigJson&) = default;
    ~TtConfigJson() { tastytrade::wipe_secret(password); }

    // Declaration order is also the order of the array form, which holds the base's place
    // (null for the default).
    static constexpr std::string_view kJsonName = "TtConfigJson";
    static constexpr auto jsonFields() {
        return std::tuple{json::nullable("base_url", &TtConfigJson::base_url),
                          json::required("login", &TtConfigJson::login),
                          json::required("password", &TtConfigJson::password)};
    }
};

}  // namespace veltrane::ffi
